#pragma once
#include "slips/engine/slCobRegras.h"

namespace korvo {

KORVO_SL_BANCO(004)

} // namespace korvo
