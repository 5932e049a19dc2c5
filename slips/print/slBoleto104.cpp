/*
 * Builds the slip by handing the Boleto104 model to the shared layout.
 */
#include "slips/print/slBoleto104.h"

namespace korvo {

TBoleto104::TBoleto104() : TslLayoutBoleto(TslModeloLayout::Boleto104) {}

} // namespace korvo
