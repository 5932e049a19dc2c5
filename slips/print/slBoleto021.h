#pragma once
#include "slips/print/slBoleto5.h"

namespace korvo {

// The slip of bank 021, with its ASBACE key.
class TBoleto021 : public TslLayoutBoleto {
public:
    TBoleto021();
};

} // namespace korvo
