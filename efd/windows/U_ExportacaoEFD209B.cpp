#include "efd/windows/U_ExportacaoEFD209B.h"

namespace korvo {

TF_ExportacaoEFD209B* F_ExportacaoEFD209B = nullptr;

TF_ExportacaoEFD209B::TF_ExportacaoEFD209B(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, TDateTime dataInicial, TDateTime dataFinal,
                                                       const std::string& caminhoArquivo, const TLeiauteEFD& leiaute)
    : TF_ExportacaoEFD318(AOwner, CodigoEmpresa, IdApuracao, 0, dataInicial, dataFinal, caminhoArquivo,
                          Variant(), CatalogoEFD(leiaute.Codigo), leiaute.NomeJanela.c_str())
{
}

} // namespace korvo
