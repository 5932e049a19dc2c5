#pragma once
#include "frame/C_Filter5.h"

class QTableWidget;

namespace korvo {

// Which block K records each extent option generates.
class TF_ApuracaoIcmsIPIDetalheBlocoK : public TFilter5 {
    Q_OBJECT
public:
    explicit TF_ApuracaoIcmsIPIDetalheBlocoK(QWidget* owner);
    QTableWidget* grdRegistros;
};

} // namespace korvo
