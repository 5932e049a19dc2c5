/*
 * Builds the slip by handing the Boleto021 model to the shared layout.
 */
#include "slips/print/slBoleto021.h"

namespace korvo {

TBoleto021::TBoleto021() : TslLayoutBoleto(TslModeloLayout::Boleto021) {}

} // namespace korvo
