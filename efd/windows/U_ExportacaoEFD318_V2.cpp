/*
 * Builds the staged form of the export window. The constructor that takes a catalogue hands the
 * base window a new TGeradorEFDEtapas over it; the one that takes a layout row picks the catalogue
 * and window name from the row and delegates to the first.
 */
#include "efd/windows/U_ExportacaoEFD318_V2.h"

#include <memory>

namespace korvo {

// GeradorEtapas casts the base's generator to TGeradorEFDEtapas without a check, so the object
// created here must stay of that type.
TF_ExportacaoEFD318_V2::TF_ExportacaoEFD318_V2(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010,
                                               TDateTime dataInicial, TDateTime dataFinal,
                                               const std::string& caminhoArquivo, const Variant& contaContabil,
                                               const TCatalogoEFD& catalogo, const char* nomeJanela)
    : TF_ExportacaoEFD318(AOwner, CodigoEmpresa, IdApuracao, geraBloco1010, dataInicial, dataFinal, caminhoArquivo,
                          contaContabil, std::make_unique<TGeradorEFDEtapas>(catalogo), nomeJanela)
{
}

TF_ExportacaoEFD318_V2::TF_ExportacaoEFD318_V2(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010,
                                               TDateTime dataInicial, TDateTime dataFinal,
                                               const std::string& caminhoArquivo, const Variant& contaContabil,
                                               const TLeiauteEFD& leiaute)
    : TF_ExportacaoEFD318_V2(AOwner, CodigoEmpresa, IdApuracao, geraBloco1010, dataInicial, dataFinal, caminhoArquivo,
                             contaContabil, CatalogoEFD(leiaute.Codigo, true), leiaute.NomeJanelaEtapas.c_str())
{
}

} // namespace korvo
