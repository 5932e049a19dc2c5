#pragma once
#include "slips/engine/slCobRegras.h"

namespace korvo {

KORVO_SL_BANCO(756)
// Weights 3, 1, 9, 7 from the left, modulus 11.
std::string CalcularDigitoPesos3197(const std::string& s);

} // namespace korvo
