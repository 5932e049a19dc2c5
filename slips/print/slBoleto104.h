#pragma once
#include "slips/print/slBoleto5.h"

namespace korvo {

// The slip of bank 104.
class TBoleto104 : public TslLayoutBoleto {
public:
    TBoleto104();
};

} // namespace korvo
