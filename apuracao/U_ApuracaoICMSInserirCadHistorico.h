#pragma once
#include "frame/C_DetailGrid5.h"
#include "db/Query.h"
#include "ui/DataControls.h"

#include <QPlainTextEdit>

#include <string>

class QGroupBox;
class QLabel;

namespace korvo {

class TDBGrid;
class TF_ApuracaoICMSCadHistorico;

// Writes a query's cached changes at once, in the open transaction or in one
// of its own, and forgets them.
void ArmazenaAlteracoes(TQuery& q);
// Enabled inputs show the window colour, disabled ones the menu colour.
void HabilitaComCor(QWidget* w, bool habilita);

// A multi-line text on a field.
class TDBMemoAjuste : public QPlainTextEdit, public TFieldLink {
    Q_OBJECT
public:
    TDBMemoAjuste(QWidget* parent, const char* name, TDataSource* source, const std::string& field);
    void UpdateRecord();
protected:
    void Reload() override;
    void UpdateData() override { UpdateRecord(); }
    void focusOutEvent(QFocusEvent* e) override;
private:
    bool loading_ = false;
    bool modified_ = false;
};

// The editor of one adjustment entry of a list, with the refund records,
// additional information and documents of an ICMS entry.
class TF_ApuracaoICMSInserirCadHistorico : public TF_DetailGrid5 {
    Q_OBJECT
public:
    TF_ApuracaoICMSInserirCadHistorico(TF_ApuracaoICMSCadHistorico* AOwner, const std::string& Tipo,
                                       const std::string& Detalhe, int CodigoEmpresa, int IdApuracao);
    ~TF_ApuracaoICMSInserirCadHistorico() override;

    TF_ApuracaoICMSCadHistorico* Lista;

    QLabel* lblCodigo;
    TDBEdit* edt_Codigo;
    TSpeedButton* b_Historico;
    TDBText* txt_DescricaoHistorico;
    QLabel* lblObservacao;
    TDBMemoAjuste* memo_Observacao;
    QLabel* lblValor;
    TDBEdit* edt_Valor;
    QLabel* lblCodAjuste;
    TDBEdit* edtCodAjuste;
    QLabel* lblSubItem;
    TDBText* txtSubItem;

    TPageControl* PGC_Informacoes;
    QWidget* TBS_Ressarcimento;
    QWidget* TBS_InfoAdicional;
    QWidget* TBS_Documentos;
    QGroupBox* GroupBox1;
    TDBGrid* DBGrid1;
    TDBEdit* edt_IE;
    TDBEdit* edt_NF;
    TDBDateEdit* dte_Inicial;
    TDBDateEdit* dte_Final;
    TDBEdit* edt_CodAutorizacao;
    TDBEdit* edt_ValorRessarcimento;
    TSpeedButton* B_Adiciona;
    TSpeedButton* B_GravaRessarcimento;
    TSpeedButton* B_Exclui;
    QLabel* lblTabelas;
    TDBGrid* CXG_InfoAdicional;
    TSpeedButton *B_AddInfo, *B_AlteraInfo, *B_ExcluiInfo;
    TDBGrid* CXG_Documentos;
    TSpeedButton *B_AddDoc, *B_AlteraDoc, *B_RemoveDoc;

    TQuery Q_Historico{"Data_Base"};
    TDataSource* DS_Historico;
    TQuery Q_Ressarcimento{"Data_Base"};
    TUpdateSQL Upd_Ressarcimento;
    TDataSource* DS_Ressarcimento;
    TQuery Q_Adicional{"Data_Base"};
    TUpdateSQL UPD_Adicional;
    TDataSource* DS_Adicional;
    TQuery Q_Documentos{"Data_Base"};
    TUpdateSQL UPD_Documentos;
    TDataSource* DS_Documentos;

    // The refund table of the record being added ("Q25" to "Q28"), empty for none.
    const std::string& TipoTabela() const { return Tipo_Tabela; }
    const std::string& TipoHistorico() const { return vTipo; }
    int EstornoHistorico() const { return vEstorno; }
    const std::string& ConsultaHistoricos() const { return SQLConsulta; }

    // Stores an entry that is being edited or inserted and puts it back into
    // edit, so that the rows hanging on it have a stored parent.
    void GravaLancamentoPendente();
    // The entry's amount and id.
    double ValorLancamento();
    Variant IdLancamento();

    void FormCreate();
    void edt_CodigoExit();
    // F3 opens the history search; true when the key was taken.
    bool edt_CodigoKeyDown(int key);
    void b_HistoricoClick();
    void edt_ValorEnter();
    void Q_AdicionalAfterInsert();
    void Q_DocumentosBeforeOpen();
    void Q_DocumentosAfterInsert();
    void Q_DocumentosBeforePost();
    void Q_RessarcimentoAfterOpen();
    void Q_RessarcimentoAfterInsert();
    void Q_RessarcimentoBeforePost();
    void B_AdicionaClick();
    void B_GravaRessarcimentoClick();
    void B_ExcluiClick();
    void B_AddInfoClick();
    void B_AlteraInfoClick();
    void B_ExcluiInfoClick();
    void B_AddDocClick();
    void B_AlteraDocClick();
    void B_RemoveDocClick();

protected:
    void FormShow() override;
    void FormClose(TCloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ExibeAbasDetalhe(const Variant& idApuracaoIcmsItem);
    void MostraColunasRessarcimento(const std::string& tabela, bool habilitaEntradas);
    void HabilitaEntradasRessarcimento(bool ie, bool nf, bool datas, bool autorizacao, bool valor);
    void GravaRessarcimentos();

    std::string vDetalhe, vTipoApuracao;
    int vCodigoEmpresa = 0, vIdApuracao = 0;
    std::string SQLHistorico, SQLConsulta;
    std::string vTipo = "E";
    int vEstorno = 0;
    std::string Tipo_Tabela;
    int64_t CodSubItem = 0;  // hundredths of the sub-item code
};

} // namespace korvo
