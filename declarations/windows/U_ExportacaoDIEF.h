#pragma once
#include "db/Query.h"
#include "declarations/engine/U_GeradorDIEF.h"
#include "frame/C_Print_Form5.h"
#include "ui/DataControls.h"

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace korvo {

class TDBGrid;
class TPageControl;
class TSpeedButton;

// What the DIEF window reads from the assessment windows whenever it needs it:
// the period dataset (its current row is the period), the company chosen in
// the period list and the output path of the period window.
struct TContextoDIEF {
    TQuery* Periodo = nullptr;
    std::function<int()> EmpresaEscolhida;
    std::function<std::string()> Caminho;
};

// The DIEF window: the declaration parameters, the period's assessment in the
// declaration's presentation, the annex III rows, the previous year's
// expenses and stocks (February), and the generation of the file.
class TF_ExportacaoDIEF : public TF_Print_Form5 {
    Q_OBJECT
public:
    TF_ExportacaoDIEF(QWidget* AOwner, TContextoDIEF contexto);

    TContextoDIEF Contexto;
    TGeradorDIEF Gerador;

    QLineEdit* edtVersao;
    QComboBox *cbxTipoDeclaracao, *cbxTributacaoImposto, *cbxFormaTributacao, *cbxTipoContribuinte;
    QCheckBox* cbxTrocaMunicipio;
    QGroupBox* grpResponsavel;
    QLineEdit *dbeContador, *dbeCpf, *dbeCRC, *dbeEmail, *dbeTelefone, *dbeUF;
    TPageControl* pgcImpostos;
    QWidget *tbsAnoAnterior, *tbsAnexoIII, *tbsApuracaoICMS;
    QCheckBox* cbxGeraDados;
    TDBGrid *grdDespesas, *grdEstoque, *grdAnexoIII, *grdDebitos, *grdCreditos, *grdApuracao;
    TSpeedButton *btnIncluirAnexoIII, *btnAlteraAnexoIII, *btnExcluirAnexoIII;

    TQuery Q_Dief{"Data_Base"}, Q_VerificaParametros{"Data_Base"}, Q_Contador{"Data_Base"};
    TQuery Q_Despesas{"Data_Base"}, Q_Estoque{"Data_Base"};
    TQuery Q_88_Subtipo18_B{"Data_Base"}, Q_88_Subtipo19_B{"Data_Base"}, Q_88_Subtipo20_B{"Data_Base"};
    TQuery Q_AnexoIII{"Data_Base"};
    TUpdateSQL upd_AnexoIII;
    TDataSource *DS_AnexoIII, *DS_Despesas, *DS_Estoque, *DS_Debitos, *DS_Creditos, *DS_Apuracao;

    void FormShow(QObject* Sender) override;
    void B_VisualizaClick(QObject* Sender) override;
    void cbxGeraDadosClick();
    void pgcImpostosChange();
    void btnIncluirAnexoIIIClick();
    void btnAlteraAnexoIIIClick();
    void btnExcluirAnexoIIIClick();
    void SetaValoresDefault();

    // The period row's values the window works on.
    int IdApuracao() const;
    TDateTime DataInicial() const;
    TDateTime DataFinal() const;

    // Whether a run of this window wrote the file.
    bool ArquivoGerado() const { return arquivoGerado_; }

private:
    void Q_AnexoIIIBeforeOpen();
    void Q_AnexoIIINewRecord();
    void Q_AnexoIIIBeforePost();
    void AnoAnteriorBeforeOpen(TQuery& q);
    void Reabre(TQuery& q);
    void MostraParametros();
    TOpcoesDIEF LeParametros() const;
    bool arquivoGerado_ = false;
};

} // namespace korvo
