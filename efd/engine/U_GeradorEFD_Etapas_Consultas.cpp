// The record queries of the staged generator: the catalogue of layout "019"
// built with the codes of block 0 read from the staging table.
#include "efd/engine/U_GeradorEFD_Etapas.h"

namespace korvo {

const TCatalogoEFD& CatalogoEFD019Etapas() { return CatalogoEFD("019", true); }

} // namespace korvo
