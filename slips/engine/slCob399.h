/*
 * Declares the bank 399 class through its own macro, covering DataJuliano.
 */
#pragma once
#include "slips/engine/slCobRegras.h"

namespace korvo {

KORVO_SL_BANCO_399(399)

} // namespace korvo
