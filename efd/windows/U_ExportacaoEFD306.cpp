#include "efd/windows/U_ExportacaoEFD306.h"

namespace korvo {

TF_ExportacaoEFD306* F_ExportacaoEFD306 = nullptr;

TF_ExportacaoEFD306::TF_ExportacaoEFD306(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010,
                                         TDateTime dataInicial, TDateTime dataFinal,
                                         const std::string& caminhoArquivo, const Variant& contaContabil,
                                         const TLeiauteEFD& leiaute)
    : TF_ExportacaoEFD318(AOwner, CodigoEmpresa, IdApuracao, geraBloco1010, dataInicial, dataFinal, caminhoArquivo,
                          contaContabil, CatalogoEFD(leiaute.Codigo), leiaute.NomeJanela.c_str())
{
}

} // namespace korvo
