#pragma once
#include "slips/engine/slCobRegras.h"

namespace korvo {

KORVO_SL_BANCO(033)

} // namespace korvo
