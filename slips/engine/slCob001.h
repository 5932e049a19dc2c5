#pragma once
#include "slips/engine/slCobRegras.h"

namespace korvo {

KORVO_SL_BANCO(001)

} // namespace korvo
