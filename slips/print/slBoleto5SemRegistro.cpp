#include "slips/print/slBoleto5SemRegistro.h"

namespace korvo {

TBoletoSemRegistro::TBoletoSemRegistro() : TslLayoutBoleto(TslModeloLayout::SemRegistro) {}

} // namespace korvo
