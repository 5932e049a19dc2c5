#pragma once
#include "slips/slCobRegras.h"

namespace korvo {

KORVO_SL_BANCO(347)

} // namespace korvo
