#pragma once
#include "frame/C_DetailGrid5.h"
#include "db/Query.h"
#include "ui/DataControls.h"

#include <functional>
#include <string>

class QGroupBox;
class QLabel;

namespace korvo {

class TDBGrid;
class TF_ApuracaoIcmsIPIDetalhe;

// What a detail label of the partial window asks the adjustment entry list.
struct TLancamentosParcial {
    std::string Tipo;          // "ICMS", "IPI", "ST", "DIFAL"
    std::string Detalhe;       // the list's caption
    Variant CodigoEmpresa;
    Variant IdApuracao;        // the partial, or its ST / DIFAL row
    int Parcial = 1;
    Variant MainIdApuracaoICMS;  // the partial, for the ST and DIFAL labels
};

// The record editor of one partial sub-period of the period window: its
// dates, its run, its ICMS/IPI, ICMS-ST and DIFAL balances and the payment
// fields of each tax due. Its main table is the period window's
// Q_ApuracaoParcial, opened through NovoRegistro and AlteraRegistro.
class TF_ApuracaoIcmsIPIDetalheApuracaoParcial : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_ApuracaoIcmsIPIDetalheApuracaoParcial(TF_ApuracaoIcmsIPIDetalhe* periodo);
    ~TF_ApuracaoIcmsIPIDetalheApuracaoParcial() override;

    TF_ApuracaoIcmsIPIDetalhe* Periodo;

    // Opens the adjustment entry list of a detail label (set where that list lives).
    static std::function<void(const TLancamentosParcial&)> AbreLancamentos;
    // Shows the assessment books of the partial (set where the book window lives).
    static std::function<void(QWidget* owner, TDateTime dataInicial, TDateTime dataFinal, const Variant& codigoEmpresa,
                              const Variant& codigoApuracao)>
        ImprimeLivros;

    TDBDateEdit* dtpDataInicial;
    TDBDateEdit* dtpDataFinal;
    TDBText* dbtxtApuracao;
    TDBText* dbtxtApuracaoParcial;
    TDBText* dbtxtUltimaApuracao;
    TDBText* dbtxtDataUltimaApuracao;
    TSpeedButton* btnApurar;
    TSpeedButton* btnImprimirApuracao;

    QGroupBox* GrpResultado;
    QWidget* Panel12;
    TDBLookupComboBox* rcbCodigoObrigacaoIcms;
    TDBEdit* dbeCodigoReceita;
    TDBDateEdit* ddeDataVencimentoIcms;
    TPageControl* cxPageControl1;
    QWidget* TabICMSST;
    QWidget* TabDIFAL;
    QWidget* Panel23;
    QWidget* Panel179;
    TDBGrid* dcgICMSST;
    TDBGrid* dcgDIFAL;
    TDBEdit* dbeCodigoReceitaSt;
    TDBDateEdit* ddeDataVencimentoST;
    TDBLookupComboBox* rcbCodigoObrigacaoSt;
    TDBEdit* edtCodigoReceitaDIFAL;
    TDBDateEdit* edtDataVencimentoDIFAL;
    TDBLookupComboBox* cmbCodigoObrigadoDIFAL;

    // Detail labels
    QLabel *Label15, *Label16, *Label1, *Label2, *Label10, *Label4;
    QLabel *Label17, *Label18, *Label20, *Label21, *Label22;
    QLabel *lblDetalheDebitosST, *lblDetalheEstornoCreditoST, *lblDetalheCreditosST, *lblDetalheEstornoCreditosST,
        *lblDetalheDeducoesST, *Lbl_DetalheExtraApuracaoSt;
    QLabel *lblDetalheDebitoDIFAL, *lblDetalheEstornoCreditoDIFAL, *lblDetalheOutrosCreditosDIFAL,
        *lblDetalheEstornoDebitoDIFAL, *lblDetalheDeducoesDIFAL;

    TQuery QryResumo{"Data_Base"};
    TQuery Q_ResumoIcmsST{"Data_Base"};
    TQuery Q_ResumoDIFAL{"Data_Base"};
    TQuery Q_TabelaObrigacaoIcms{"Data_Base"};
    TQuery Q_TabelaObrigacaoIcmsST{"Data_Base"};
    TUpdateSQL upd_ResumoST, upd_ResumoDIFAL;
    TDataSource* dsResumo;
    TDataSource* DS_ResumoIcmsST;
    TDataSource* DS_ResumoDIFAL;
    TDataSource* ds_TabelaObrigacaoIcms;
    TDataSource* ds_TabelaObrigacaoIcmsST;

    void btnApurarClick();
    void btnImprimirApuracaoClick();
    void GravaAtualizaApuracaoIcmsST();
    void GravaAtualizaApuracaoDIFAL();
    void AtivaDesativaCampos(const std::string& tipo, bool ativa);
    void rcbCodigoObrigacaoStDropDown();
    void cmbCodigoObrigadoDIFALDropDown();
    void dcgICMSSTPaintPanel();
    void dcgDIFALPaintPanel();
    // The partial's ICMS summary into its row (saving and storing the run).
    void CopiaResumoParaParcial();

protected:
    void FormShow() override;

private:
    TQuery& Parcial();
    TField& Campo(const char* nome);
    void AbreResumo();
    void ReabreResumo(TQuery& q);
    void AnoMes();
    void GerarApuracaoIcmsSTParcial(const Variant& idApuracao);
    void GerarApuracaoDIFALParcial(const Variant& idApuracao);
    void GravaAtualizaApuracaoIPIParcial(const Variant& idApuracao, TDateTime dataApuracao);
    void AtualizaTelaParcial();
    void AtualizaListTabelaObrigacaoParcial(TDBLookupComboBox* combo);
    void PassoParcial(const char* sql, const Variant& idApuracao);
    void Detalhe(const char* tipo, const char* detalhe, TQuery* resumo);
    void BuildResultado(QWidget* parent);
};

} // namespace korvo
