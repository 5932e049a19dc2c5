#pragma once
#include <string>
#include "frame/C_DetailGrid5.h"
#include "ui/DataControls.h"

class QLabel;

namespace korvo {

class TF_ExportacaoDIEF;

// One annex III row of the DIEF window: revenue code, value, refund and total.
// Its controls edit the current row of the window's annex III dataset.
class TF_ExportarDIEFDetImpostosDevidos : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_ExportarDIEFDetImpostosDevidos(TF_ExportacaoDIEF* AOwner);

    TF_ExportacaoDIEF* Dief;
    TDBText* lblReferencia;
    TDBEdit* dbeReceita;
    TSpeedButton* btnBuscaReceita;
    TDBText* lblDescricao;
    TDBEdit* dbeValor;
    TDBEdit* dbeRessarcimento;
    TDBText* lblTotal;

    void btnBuscaReceitaClick();
    void dbeReceitaExit();
    void dbeValorExit() { CalculaValorTotal(); }
    void dbeRessarcimentoExit() { CalculaValorTotal(); }
    void B_GravaClick();

protected:
    void FormClose(TCloseAction& action) override;

private:
    bool fechando_ = false;  // leaving the editor: a refused code must not hold it open
    std::string recusado_;   // the code last refused as already in the period: told once, not again on the save
    void CalculaValorTotal();
    void ValidaCodigoReceita();
    TQuery& Anexo();
};

} // namespace korvo
