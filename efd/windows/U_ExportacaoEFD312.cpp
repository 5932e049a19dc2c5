#include "efd/windows/U_ExportacaoEFD312.h"

namespace korvo {

TF_ExportacaoEFD312* F_ExportacaoEFD312 = nullptr;

TF_ExportacaoEFD312::TF_ExportacaoEFD312(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010,
                                         TDateTime dataInicial, TDateTime dataFinal,
                                         const std::string& caminhoArquivo, const Variant& contaContabil,
                                         const TLeiauteEFD& leiaute)
    : TF_ExportacaoEFD318(AOwner, CodigoEmpresa, IdApuracao, geraBloco1010, dataInicial, dataFinal, caminhoArquivo,
                          contaContabil, CatalogoEFD(leiaute.Codigo), leiaute.NomeJanela.c_str())
{
}

} // namespace korvo
