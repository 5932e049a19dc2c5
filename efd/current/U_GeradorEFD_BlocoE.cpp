/*
 * Writes block E as an opening and closing pair flagged without movement.
 */
#include "efd/current/U_GeradorEFD.h"
#include "db/Query.h"

namespace korvo {

void DefinirConsultasBlocoE(TCatalogoEFD& c)
{
}

void TGeradorEFD::BlocoE()
{
    Arquivo().AbrirBloco('E', false);
    Arquivo().FecharBloco('E');
}

} // namespace korvo
