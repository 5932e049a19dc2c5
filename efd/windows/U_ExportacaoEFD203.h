#pragma once
#include "efd/windows/U_ExportacaoEFD.h"

namespace korvo {

// The generator window of the EFD ICMS/IPI file, layout code "004" (layout
// 2.0.3): the window of the first layouts over the catalogue and row of its layout.
class TF_ExportacaoEFD203 : public TF_ExportacaoEFD {
    Q_OBJECT
public:
    TF_ExportacaoEFD203(QWidget* AOwner, const TLeiauteEFD& leiaute);
};

// The window while the dispatcher shows it; null otherwise.
extern TF_ExportacaoEFD203* F_ExportacaoEFD203;

} // namespace korvo
