#pragma once
#include "slips/slCobRegras.h"

namespace korvo {

KORVO_SL_BANCO(643)

} // namespace korvo
