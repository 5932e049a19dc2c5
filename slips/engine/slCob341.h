/*
 * Declares the bank 341 class through the macro variant with file methods.
 */
#pragma once
#include "slips/engine/slCobRegras.h"

namespace korvo {

KORVO_SL_BANCO_ARQUIVOS(341)

} // namespace korvo
