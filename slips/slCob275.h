#pragma once
#include "slips/slCobRegras.h"

namespace korvo {

KORVO_SL_BANCO(275)

} // namespace korvo
