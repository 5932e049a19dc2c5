#include "efd/windows/U_ExportacaoEFD316.h"

namespace korvo {

const TCatalogoEFD& CatalogoEFD018() { return CatalogoEFD("018"); }

TF_ExportacaoEFD316::TF_ExportacaoEFD316(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010,
                                         TDateTime dataInicial, TDateTime dataFinal,
                                         const std::string& caminhoArquivo, const Variant& contaContabil,
                                         const TLeiauteEFD& leiaute)
    : TF_ExportacaoEFD318(AOwner, CodigoEmpresa, IdApuracao, geraBloco1010, dataInicial, dataFinal, caminhoArquivo,
                          contaContabil, CatalogoEFD(leiaute.Codigo), leiaute.NomeJanela.c_str())
{
}

} // namespace korvo
