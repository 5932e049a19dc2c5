#include "efd/windows/U_ExportacaoEFD202.h"

namespace korvo {

TF_ExportacaoEFD202* F_ExportacaoEFD202 = nullptr;

TF_ExportacaoEFD202::TF_ExportacaoEFD202(QWidget* AOwner)
    : TF_ExportacaoEFD(AOwner, CatalogoEFD("002"), LinhaLeiauteEFD("002").NomeJanela.c_str())
{
}

} // namespace korvo
