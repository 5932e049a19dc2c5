#pragma once
#include "efd/windows/U_ExportacaoEFD.h"

namespace korvo {

// The generator window of the EFD ICMS/IPI file, layout code "002" (layout
// 2.0.2): the window of the first layouts over the catalogue and row of its layout.
class TF_ExportacaoEFD202 : public TF_ExportacaoEFD {
    Q_OBJECT
public:
    explicit TF_ExportacaoEFD202(QWidget* AOwner);
};

// The window while the dispatcher shows it; null otherwise.
extern TF_ExportacaoEFD202* F_ExportacaoEFD202;

} // namespace korvo
