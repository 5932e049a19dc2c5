#include "efd/windows/U_ExportacaoEFD211.h"

namespace korvo {

TF_ExportacaoEFD211* F_ExportacaoEFD211 = nullptr;

TF_ExportacaoEFD211::TF_ExportacaoEFD211(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010, TDateTime dataInicial,
                                                     TDateTime dataFinal, const std::string& caminhoArquivo,
                                         const TLeiauteEFD& leiaute)
    : TF_ExportacaoEFD318(AOwner, CodigoEmpresa, IdApuracao, geraBloco1010, dataInicial, dataFinal, caminhoArquivo,
                          Variant(), CatalogoEFD(leiaute.Codigo), leiaute.NomeJanela.c_str())
{
}

} // namespace korvo
