#pragma once
#include "slips/print/slBoleto5.h"

namespace korvo {

// The slip of bank 399 for a title not registered with the bank.
class TBoletoSemRegistro : public TslLayoutBoleto {
public:
    TBoletoSemRegistro();
};

} // namespace korvo
