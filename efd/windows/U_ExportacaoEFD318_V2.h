#pragma once
#include "efd/engine/U_GeradorEFD_Etapas.h"
#include "efd/windows/U_ExportacaoEFD318.h"

namespace korvo {

// The window of the staged generator: the reference window over it.
class TF_ExportacaoEFD318_V2 : public TF_ExportacaoEFD318 {
    Q_OBJECT
public:
    TF_ExportacaoEFD318_V2(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010,
                           TDateTime dataInicial, TDateTime dataFinal, const std::string& caminhoArquivo,
                           const Variant& contaContabil, const TCatalogoEFD& catalogo = CatalogoEFD019Etapas(),
                           const char* nomeJanela = "F_ExportacaoEFD318_V2");
    // The staged window of a layout's row, as the dispatcher hands it over.
    TF_ExportacaoEFD318_V2(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010,
                           TDateTime dataInicial, TDateTime dataFinal, const std::string& caminhoArquivo,
                           const Variant& contaContabil, const TLeiauteEFD& leiaute);
    TGeradorEFDEtapas& GeradorEtapas() { return static_cast<TGeradorEFDEtapas&>(Gerador()); }
};

} // namespace korvo
