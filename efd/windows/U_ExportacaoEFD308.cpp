#include "efd/windows/U_ExportacaoEFD308.h"

namespace korvo {

TF_ExportacaoEFD308* F_ExportacaoEFD308 = nullptr;

TF_ExportacaoEFD308::TF_ExportacaoEFD308(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010,
                                         TDateTime dataInicial, TDateTime dataFinal,
                                         const std::string& caminhoArquivo, const Variant& contaContabil,
                                         const TLeiauteEFD& leiaute)
    : TF_ExportacaoEFD318(AOwner, CodigoEmpresa, IdApuracao, geraBloco1010, dataInicial, dataFinal, caminhoArquivo,
                          contaContabil, CatalogoEFD(leiaute.Codigo), leiaute.NomeJanela.c_str())
{
}

} // namespace korvo
