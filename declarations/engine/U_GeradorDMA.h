#pragma once
#include "db/Query.h"
#include "declarations/engine/U_ArquivoDeclaracao.h"

#include <string>

namespace korvo {

class TEscritorFixo;

// Writes the DMA of Bahia for one company and period. The file takes its
// place only after a complete run; a refusal or a failure leaves an earlier
// file as it was. Knows no window.
// The period is the month of Pedido.DataInicial; the DMA has no options.
class TGeradorDMA : public TGeradorDeclaracao {
public:
    const TResultadoDeclaracao& Executar() override;

    TQuery Q_Tipo00{"Data_Base"}, Q_Tipo01{"Data_Base"}, Q_Tipo08{"Data_Base"}, Q_Tipo09{"Data_Base"},
        Q_Tipo10{"Data_Base"}, Q_Tipo11{"Data_Base"}, Q_Tipo13{"Data_Base"}, Q_Tipo14{"Data_Base"},
        Q_Tipo15{"Data_Base"}, Q_Tipo16{"Data_Base"}, Q_Tipo17{"Data_Base"}, Q_Tipo21{"Data_Base"},
        Q_Tipo22{"Data_Base"};

private:
    TResultadoDeclaracao Gera();
    void Abre(TQuery& q, const std::string& sql);
    void Grava(TEscritorFixo& escritor);

    TResultadoDeclaracao resultado_;
};

} // namespace korvo
