#pragma once
#include "frame/C_DetailGrid5.h"

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace korvo {

class TF_ApuracaoIcmsIPIDetalhe;
class TNumEdit;
class TSpeedButton;

// Changes in one server call the presumed or granted credit columns of the
// items checked in the period window's exit ("S") or entry ("E") grid; the
// window lists them under key 99 of the scratch table before showing it.
class TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito(TF_ApuracaoIcmsIPIDetalhe* periodo);

    QCheckBox* ckbCodAjusteDocFiscal;
    QLineEdit* Edt_CodigoAjuste;
    QCheckBox* ckbCodAjusteApuracaoICMS;
    QLineEdit* Edt_CodigoAjusteApuracao;
    QCheckBox* ckbHistorico;
    TNumEdit* Edt_Historico;
    TSpeedButton* Spb_Historico;
    QLabel* Lbl_Historico;
    QCheckBox* ckbAliquota;
    TNumEdit* Edt_Aliquota;
    QCheckBox* ckbAtualizaBaseCalculo;

    std::string V_TipoNota;

    void FormCreate();
    void B_GravaClick();
    void ckbCodAjusteDocFiscalClick();
    void ckbCodAjusteApuracaoICMSClick();
    void ckbHistoricoClick();
    void ckbAliquotaClick();
    void Edt_HistoricoExit();
    void Spb_HistoricoClick();

protected:
    void FormShow() override;
    void FormClose(TCloseAction& action) override;

private:
    void AplicaAlteracoesCreditoPresumido(const std::string& tipo);
    TF_ApuracaoIcmsIPIDetalhe* periodo_;
};

} // namespace korvo
