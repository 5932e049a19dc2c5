#pragma once
#include "ui/Forms.h"

namespace korvo {

// The assessment period list.
class TF_ApuracaoIcmsIPI : public TForm {
    Q_OBJECT
public:
    explicit TF_ApuracaoIcmsIPI(QWidget* owner);
};

} // namespace korvo
