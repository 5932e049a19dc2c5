#include "efd/windows/U_ExportacaoEFD204B.h"

namespace korvo {

TF_ExportacaoEFD204B* F_ExportacaoEFD204B = nullptr;

TF_ExportacaoEFD204B::TF_ExportacaoEFD204B(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, TDateTime dataInicial, TDateTime dataFinal,
                                                       const std::string& caminhoArquivo)
    : TF_ExportacaoEFD318(AOwner, CodigoEmpresa, IdApuracao, 0, dataInicial, dataFinal, caminhoArquivo,
                          Variant(), CatalogoEFD("005"),
                          LinhaLeiauteEFD("005").NomeJanela.c_str())
{
}

} // namespace korvo
