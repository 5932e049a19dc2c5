#include "core/Exceptions.h"

namespace korvo {

void Abort() { throw EAbort(); }

} // namespace korvo
