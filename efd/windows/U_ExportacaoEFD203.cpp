#include "efd/windows/U_ExportacaoEFD203.h"

namespace korvo {

TF_ExportacaoEFD203* F_ExportacaoEFD203 = nullptr;

TF_ExportacaoEFD203::TF_ExportacaoEFD203(QWidget* AOwner, const TLeiauteEFD& leiaute)
    : TF_ExportacaoEFD(AOwner, leiaute)
{
}

} // namespace korvo
