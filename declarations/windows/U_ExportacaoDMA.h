#pragma once
#include "core/DateTime.h"
#include "declarations/engine/U_GeradorDMA.h"
#include "frame/C_Print_Form5.h"

#include <string>

namespace korvo {

// The DMA window: never shown; the period window creates it and calls GerarArquivo.
class TF_ExportacaoDMA : public TF_Print_Form5 {
    Q_OBJECT
public:
    TF_ExportacaoDMA(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, TDateTime dataInicial, TDateTime dataFinal,
                     const std::string& caminhoArquivo);

    TGeradorDMA Gerador;
    int& v_CodigoEmpresa = Gerador.Pedido.Empresa;
    int& v_idApuracaoIcms = Gerador.Pedido.IdApuracaoIcms;
    std::string& v_caminhoArquivo = Gerador.Pedido.Arquivo;

    // Writes the file and says so; a failure reaches the caller without the completion message.
    void GerarArquivo();
    bool ArquivoGerado() const { return arquivoGerado_; }

private:
    bool arquivoGerado_ = false;
};

} // namespace korvo
