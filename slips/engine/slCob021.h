#pragma once
#include "slips/engine/slCobRegras.h"

namespace korvo {

KORVO_SL_BANCO(021)
// The two check digits of the 23-digit ASBACE key.
int CalcularPrimeiroDigitoASBACE(const std::string& k);
int CalcularSegundoDigitoASBACE(const std::string& k, int& d1);
std::string CalcularDigitosChaveASBACE(const std::string& k);

} // namespace korvo
