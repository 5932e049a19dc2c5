#include "efd/windows/U_ExportacaoEFD204B.h"

namespace korvo {

TF_ExportacaoEFD204B* F_ExportacaoEFD204B = nullptr;

TF_ExportacaoEFD204B::TF_ExportacaoEFD204B(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, TDateTime dataInicial, TDateTime dataFinal,
                                                       const std::string& caminhoArquivo, const TLeiauteEFD& leiaute)
    : TF_ExportacaoEFD318(AOwner, CodigoEmpresa, IdApuracao, 0, dataInicial, dataFinal, caminhoArquivo,
                          Variant(), CatalogoEFD(leiaute.Codigo), leiaute.NomeJanela.c_str())
{
}

} // namespace korvo
