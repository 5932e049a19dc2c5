#include "efd/windows/U_ExportacaoEFD203.h"

namespace korvo {

TF_ExportacaoEFD203* F_ExportacaoEFD203 = nullptr;

TF_ExportacaoEFD203::TF_ExportacaoEFD203(QWidget* AOwner)
    : TF_ExportacaoEFD(AOwner, CatalogoEFD("004"), LinhaLeiauteEFD("004").NomeJanela.c_str())
{
}

} // namespace korvo
