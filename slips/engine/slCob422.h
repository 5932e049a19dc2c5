#pragma once
#include "slips/engine/slCobRegras.h"

namespace korvo {

KORVO_SL_BANCO(422)

} // namespace korvo
