/*
 * Provides a small dialog that applies one batch change to the presumed or granted credit columns
 * of the items checked in the parent period window. Each checkbox enables its own edit. Saving
 * asks for confirmation when a checked value is blank, checks the history code against
 * historico_icms, and then runs one server function inside a transaction. After the commit, the
 * dialog asks the parent window to reload and uncheck its marked rows. V_TipoNota chooses which
 * grid is affected; FormCreate and FormClose clear it, so each use needs its own value.
 */
#include "apuracao/U_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito.h"
#include "apuracao/U_ApuracaoComum.h"
#include "apuracao/U_ApuracaoIcmsIPIDetalhe.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/NumEdit.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "db/Database.h"
#include "db/Query.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace korvo {

namespace {

// F3 in the history edit clicks its search button.
class TeclaPesquisa : public QObject {
public:
    // Passing the edit as QObject parent makes the filter die with the edit, which is why the bare
    // new at construction needs no matching delete.
    TeclaPesquisa(QWidget* edit, TSpeedButton* botao) : QObject(edit), botao_(botao) { edit->installEventFilter(this); }
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // F3 is swallowed by returning true, so the edit never receives it; any other event goes
        // to the base filter and reaches the edit as usual.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F3) {
            botao_->click();
            return true;
        }
        return QObject::eventFilter(o, e);
    }
private:
    TSpeedButton* botao_;
};

QCheckBox* Opcao(QWidget* parent, const char* name, const char* caption)
{
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(name);
    return c;
}

// Only a Yes answer returns true; each caller calls Abort on false, so declining cancels the whole
// save.
bool ConfirmaLimpar(const char* campo)
{
    return MessageDlg(std::string("Deseja mesmo limpar o campo \"") + campo +
                          "\" do Credito Presumido ou Outorgado para as linhas selecionadas?",
                      TMsgDlgType::Confirmation, mbYes | mbNo) == mrYes;
}

} // namespace

TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito(
    TF_ApuracaoIcmsIPIDetalhe* periodo)
    : TF_DetailGrid5(periodo, "F_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito"), periodo_(periodo)
{
    SetCaption("Alterar Colunas do grupo Crédito Presumido / Crédito Outorgado dos itens selecionados");
    // The grid has the option checkboxes in column 0, the inputs in column 1, and the history
    // search button and description in columns 2 and 3. Row 5 stretches so rows 0 to 4 stay packed
    // at the top.
    auto* g = new QGridLayout(Client());
    ckbCodAjusteDocFiscal = Opcao(Client(), "ckbCodAjusteDocFiscal", "Código Ajuste Doc. Fiscal");
    Edt_CodigoAjuste = new QLineEdit(Client());
    Edt_CodigoAjuste->setObjectName("Edt_CodigoAjuste");
    Edt_CodigoAjuste->setMaxLength(10);
    ckbCodAjusteApuracaoICMS = Opcao(Client(), "ckbCodAjusteApuracaoICMS", "Código Ajuste Apuração ICMS");
    Edt_CodigoAjusteApuracao = new QLineEdit(Client());
    Edt_CodigoAjusteApuracao->setObjectName("Edt_CodigoAjusteApuracao");
    Edt_CodigoAjusteApuracao->setMaxLength(10);
    ckbHistorico = Opcao(Client(), "ckbHistorico", "Histórico");
    // With zero decimals and no separator, the history edit accepts only a whole code; its Value()
    // is later sent to the server as a double.
    Edt_Historico = new TNumEdit(Client(), "Edt_Historico");
    Edt_Historico->SetDecimals(0);
    Edt_Historico->SetShowSeparator(false);
    Spb_Historico = new TSpeedButton(Client(), "Spb_Historico", "...");
    Lbl_Historico = new QLabel(QString::fromUtf8("<Todos>"), Client());
    Lbl_Historico->setObjectName("Lbl_Historico");
    ckbAliquota = Opcao(Client(), "ckbAliquota", "Alíquota");
    Edt_Aliquota = new TNumEdit(Client(), "Edt_Aliquota");
    Edt_Aliquota->SetDecimals(2);
    Edt_Aliquota->SetShowSeparator(true);
    ckbAtualizaBaseCalculo = Opcao(Client(), "ckbAtualizaBaseCalculo", "  Atualizar Base Cálculo e Valor do Imposto");
    g->addWidget(ckbCodAjusteDocFiscal, 0, 0);
    g->addWidget(Edt_CodigoAjuste, 0, 1);
    g->addWidget(ckbCodAjusteApuracaoICMS, 1, 0);
    g->addWidget(Edt_CodigoAjusteApuracao, 1, 1);
    g->addWidget(ckbHistorico, 2, 0);
    g->addWidget(Edt_Historico, 2, 1);
    g->addWidget(Spb_Historico, 2, 2);
    g->addWidget(Lbl_Historico, 2, 3);
    g->addWidget(ckbAliquota, 3, 0);
    g->addWidget(Edt_Aliquota, 3, 1);
    g->addWidget(ckbAtualizaBaseCalculo, 4, 0, 1, 4);
    g->setRowStretch(5, 1);

    // The dialog has nothing to insert, so New is hidden. All existing B_Grava connections from
    // the base window are dropped before B_GravaClick is attached, so a click runs only this
    // dialog's save.
    B_Novo->hide();
    Novo1->setVisible(false);
    QObject::disconnect(B_Grava, nullptr, nullptr, nullptr);
    OnClick(B_Grava, [this] { B_GravaClick(); });
    OnClick(ckbCodAjusteDocFiscal, [this] { ckbCodAjusteDocFiscalClick(); });
    OnClick(ckbCodAjusteApuracaoICMS, [this] { ckbCodAjusteApuracaoICMSClick(); });
    OnClick(ckbHistorico, [this] { ckbHistoricoClick(); });
    OnClick(ckbAliquota, [this] { ckbAliquotaClick(); });
    OnClick(Spb_Historico, [this] { Spb_HistoricoClick(); });
    // Edt_HistoricoExit can call Abort, so leaving the edit runs it through Application().Guard
    // rather than straight from the signal.
    connect(Edt_Historico, &QLineEdit::editingFinished, this,
            [this] { Application().Guard([this] { Edt_HistoricoExit(); }); });
    new TeclaPesquisa(Edt_Historico, Spb_Historico);
    FormCreate();
}

void TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::FormCreate() { V_TipoNota.clear(); }

void TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::FormShow()
{
    TF_DetailGrid5::FormShow();
    // Every opening starts from blank inputs and unchecked options, even if the dialog object is
    // reused.
    for (QLineEdit* e : {Edt_CodigoAjuste, Edt_CodigoAjusteApuracao, static_cast<QLineEdit*>(Edt_Historico),
                         static_cast<QLineEdit*>(Edt_Aliquota)})
        e->clear();
    Lbl_Historico->clear();
    for (QCheckBox* c : {ckbCodAjusteDocFiscal, ckbCodAjusteApuracaoICMS, ckbHistorico, ckbAliquota, ckbAtualizaBaseCalculo})
        c->setChecked(false);
    // The click handlers are called directly so that the enabled state of each input follows the
    // boxes that were just cleared.
    ckbCodAjusteDocFiscalClick();
    ckbCodAjusteApuracaoICMSClick();
    ckbHistoricoClick();
    ckbAliquotaClick();
}

void TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::FormClose(TCloseAction& action)
{
    TF_DetailGrid5::FormClose(action);
    // The note type is cleared after the base close, so a value from one use never carries over to
    // the next.
    V_TipoNota.clear();
}

void TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::ckbCodAjusteDocFiscalClick()
{
    Edt_CodigoAjuste->setEnabled(ckbCodAjusteDocFiscal->isChecked());
}

void TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::ckbCodAjusteApuracaoICMSClick()
{
    Edt_CodigoAjusteApuracao->setEnabled(ckbCodAjusteApuracaoICMS->isChecked());
}

void TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::ckbHistoricoClick()
{
    Edt_Historico->setEnabled(ckbHistorico->isChecked());
    Spb_Historico->setEnabled(ckbHistorico->isChecked());
}

void TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::ckbAliquotaClick()
{
    Edt_Aliquota->setEnabled(ckbAliquota->isChecked());
    // a new rate always recomputes base and value
    ckbAtualizaBaseCalculo->setChecked(ckbAliquota->isChecked());
    // While a rate is checked, the base option is forced on and locked. Unchecking the rate also
    // unchecks the base option and unlocks it, so updating base and value alone then needs its own
    // check.
    ckbAtualizaBaseCalculo->setEnabled(!ckbAliquota->isChecked());
}

void TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::Spb_HistoricoClick()
{
    // The edit gets focus before the search opens, so input returns to it afterwards.
    Edt_Historico->setFocus();
    TF_PesquisaGlobal5 pesquisa(this);
    Variant v = pesquisa.Open(kPesquisaHistoricoIcmsSql, 1, 1, 1, pgStyle::pgWordSearch, "");
    // A null result means the search was cancelled, and the typed code is left as it was.
    if (v.IsNull()) return;
    Edt_Historico->setText(QString::fromStdString(v.AsString()));
    Edt_Historico->setFocus();
    // The chosen code goes through the same check as typing one, which also fills the description
    // label.
    Edt_HistoricoExit();
}

void TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::Edt_HistoricoExit()
{
    std::string texto = Trim(Edt_Historico->text().toStdString());
    // A blank code is accepted with an empty label; B_GravaClick has already asked whether to
    // clear the field.
    if (texto.empty()) {
        Lbl_Historico->clear();
        return;
    }
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT h.descricao FROM korvo_fis.historico_icms h WHERE h.id_historico_icms = :id_historico_icms");
    q.ParamByName("id_historico_icms").SetValue(Variant(static_cast<double>(Edt_Historico->Value())));
    q.Open();
    if (q.IsEmpty()) {
        MessageDlg("Código Histórico " + texto + " inválido ou não cadastrado.", TMsgDlgType::Warning, mbOK);
        Lbl_Historico->clear();
        Edt_Historico->setFocus();
        // Abort does not come back here. When B_GravaClick reaches this check, an unknown code
        // also stops the save before any server call.
        Abort();
    }
    // The description label is filled only when the code matches a row.
    Lbl_Historico->setText(QString::fromStdString(q.Fields(0).AsString()));
}

void TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::B_GravaClick()
{
    auto vazio = [](QLineEdit* e) { return Trim(e->text().toStdString()).empty(); };
    if (ckbCodAjusteDocFiscal->isChecked() && vazio(Edt_CodigoAjuste) && !ConfirmaLimpar("Código Ajuste Doc. Fiscal"))
        Abort();
    if (ckbCodAjusteApuracaoICMS->isChecked() && vazio(Edt_CodigoAjusteApuracao) &&
        !ConfirmaLimpar("Código Ajuste Apuração ICMS"))
        Abort();
    if (ckbHistorico->isChecked() && vazio(Edt_Historico) && !ConfirmaLimpar("Histórico")) Abort();
    std::string aliquota = Trim(Edt_Aliquota->text().toStdString());
    // For the rate, an empty text or exactly "0" counts as blank and asks for confirmation before
    // the rate is cleared.
    if (ckbAliquota->isChecked() && (aliquota.empty() || aliquota == "0") && !ConfirmaLimpar("Alíquota")) Abort();
    // Base-and-value on its own counts as a valid choice, so the warning appears only when all
    // five boxes are unchecked.
    if (!ckbCodAjusteDocFiscal->isChecked() && !ckbCodAjusteApuracaoICMS->isChecked() && !ckbHistorico->isChecked() &&
        !ckbAliquota->isChecked() && !ckbAtualizaBaseCalculo->isChecked()) {
        MessageDlg("Atenção! Nenhuma opção foi marcada. Por favor verifique!", TMsgDlgType::Warning, mbOK);
        Abort();
    }
    // The history code is checked again just before applying; this catches a code typed without
    // leaving the edit.
    Edt_HistoricoExit();
    AplicaAlteracoesCreditoPresumido(V_TipoNota);
    // The dialog closes only after the change has been committed and the parent has reloaded its
    // rows.
    Close();
}

void TF_ApuracaoIcmsIPIDetalheAlteraHistoricoCreditoPresumito::AplicaAlteracoesCreditoPresumido(const std::string& tipo)
{
    auto flag = [](QCheckBox* c) { return c->isChecked() ? 1 : 0; };
    // This method repeats the no-option check, so it also does nothing when it is called without
    // going through B_GravaClick.
    if (!(ckbCodAjusteDocFiscal->isChecked() || ckbCodAjusteApuracaoICMS->isChecked() || ckbHistorico->isChecked() ||
          ckbAliquota->isChecked() || ckbAtualizaBaseCalculo->isChecked()))
        return;
    TDatabase& db = TDatabase::Get("Data_Base");
    // A transaction is started only if none is open. The Commit below runs in both cases, so work
    // already pending on "Data_Base" is committed along with this change.
    if (!db.InTransaction()) db.StartTransaction();
    try {
        TQuery q("Data_Base");
        q.SQL().SetText("SELECT pkg_apuracao_icms.altera_credpresumido_outorgado(\n"
                        "       :p_atualiza_cod_ajuste_doc, :p_cod_ajuste_doc, :p_atualiza_cod_ajuste_apura,\n"
                        "       :p_cod_ajuste_apuracao, :p_atualiza_historico, :p_codigo_historico,\n"
                        "       :p_atualiza_aliquota, :p_aliquota, :p_atualiza_base_valor, :tipo)");
        q.ParamByName("p_atualiza_cod_ajuste_doc").SetValue(Variant(flag(ckbCodAjusteDocFiscal)));
        q.ParamByName("p_cod_ajuste_doc").SetValue(Variant(Edt_CodigoAjuste->text().toStdString()));
        q.ParamByName("p_atualiza_cod_ajuste_apura").SetValue(Variant(flag(ckbCodAjusteApuracaoICMS)));
        q.ParamByName("p_cod_ajuste_apuracao").SetValue(Variant(Edt_CodigoAjusteApuracao->text().toStdString()));
        q.ParamByName("p_atualiza_historico").SetValue(Variant(flag(ckbHistorico)));
        // A blank history is sent as 0, with its flag still telling the server whether to use it.
        // Example: history checked and left empty sends p_atualiza_historico=1 and
        // p_codigo_historico=0.
        q.ParamByName("p_codigo_historico").SetValue(Variant(static_cast<double>(Trim(Edt_Historico->text().toStdString()).empty() ? 0 : Edt_Historico->Value())));
        q.ParamByName("p_atualiza_aliquota").SetValue(Variant(flag(ckbAliquota)));
        // The rate follows the same rule: a blank edit sends 0, and the p_atualiza_aliquota flag
        // says whether it applies.
        q.ParamByName("p_aliquota").SetValue(Variant(static_cast<double>(Trim(Edt_Aliquota->text().toStdString()).empty() ? 0 : Edt_Aliquota->Value())));
        q.ParamByName("p_atualiza_base_valor").SetValue(Variant(flag(ckbAtualizaBaseCalculo)));
        q.ParamByName("tipo").SetValue(Variant(tipo));
        // The package function is run as a SELECT, and its result row is not read.
        q.Open();
        db.Commit();
    } catch (...) {
        // On any failure the transaction is rolled back if it is still open, and the exception
        // goes on to the caller; the parent rows are then not refreshed.
        if (db.InTransaction()) db.Rollback();
        throw;
    }
    // "S" refreshes the parent's exit grid, and any other type, including an empty one, refreshes
    // entries. false asks for the presumed-credit columns rather than the relief code.
    periodo_->AtualizaLinhasMarcadas(tipo == "S" ? "S" : "E", false);
}

} // namespace korvo
