#pragma once
#include "declarations/windows/U_GeracaoGIA.h"

namespace korvo {

// The GIA window of every preference version but 0210.
class TF_ExportacaoNovaGIA : public TF_GeracaoGIA {
    Q_OBJECT
public:
    explicit TF_ExportacaoNovaGIA(QWidget* owner = nullptr);
};

} // namespace korvo
