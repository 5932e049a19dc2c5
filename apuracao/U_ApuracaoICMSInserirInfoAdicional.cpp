/*
 * Builds and saves the dialog for the additional information of an ICMS entry. Every editor is
 * bound to the owner's DS_Adicional, so the row being edited lives in the owner's Q_Adicional and
 * not here. The only local data is Q_Origens, a fixed list of process origins that feeds the
 * origin combo. Saving checks the row, makes the owner write its pending entry, and then runs the
 * base save.
 */
#include "apuracao/U_ApuracaoICMSInserirInfoAdicional.h"
#include "apuracao/U_ApuracaoICMSInserirCadHistorico.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "ui/Dialogs.h"

#include <QFormLayout>
#include <QLabel>

namespace korvo {

TF_ApuracaoICMSInserirInfoAdicional::TF_ApuracaoICMSInserirInfoAdicional(TF_ApuracaoICMSInserirCadHistorico* AOwner)
    : TF_DetailGrid5(AOwner, "F_ApuracaoICMSInserirInfoAdicional"), Lancamento(AOwner)
{
    SetCaption("Detalhes Informações Adicionais");
    resize(560, 380);
    TDataSource* ds = Lancamento->DS_Adicional;
    DS_Origens = new TDataSource(this, "DS_Origens", &Q_Origens);
    // The origin list is a literal VALUES table, so no database table is read. VALOR is what the
    // row stores in ORIGEM_PROCESSO, and DESCRICAO is what the combo shows.
    Q_Origens.SQL().SetText("SELECT v.valor, v.descricao\n"
                            "  FROM (VALUES ('0', '0 - Sefaz'), ('1', '1 - Justiça Federal'),\n"
                            "               ('2', '2 - Justiça Estadual'), ('9', '9 - Outros')) AS v (valor, descricao)\n"
                            " ORDER BY v.valor");
    Q_Origens.Open();

    auto* f = new QFormLayout(Client());
    auto rotulo = [this](const char* t) { return new QLabel(QString::fromUtf8(t), Client()); };
    DBEDocArrecadacao = new TDBEdit(Client(), "DBEDocArrecadacao", ds, "DOCUMENTO_ARRECADACAO");
    f->addRow(rotulo("Documento Arrecadação"), DBEDocArrecadacao);
    DBENumeroProcesso = new TDBEdit(Client(), "DBENumeroProcesso", ds, "NUMERO_PROCESSO");
    f->addRow(rotulo("Número Processo"), DBENumeroProcesso);
    RxDBCOrigem = new TDBLookupComboBox(Client(), "RxDBCOrigem", ds, "ORIGEM_PROCESSO", DS_Origens, "VALOR", "DESCRICAO");
    f->addRow(rotulo("Origem Processo"), RxDBCOrigem);
    DBMDesc = new TDBMemoAjuste(Client(), "DBMDesc", ds, "DESCRICAO");
    DBMDesc->setToolTip(QString::fromUtf8("Descrição resumida do processo que embasou o lançamento"));
    f->addRow(rotulo("Descrição"), DBMDesc);
    DBMComplementar = new TDBMemoAjuste(Client(), "DBMComplementar", ds, "DESCRICAO_COMPLEMENTAR");
    f->addRow(rotulo("Descrição Complementar"), DBMComplementar);
    FirstTabField = DBEDocArrecadacao;

    // Drops every connection on B_Grava, including the base's own, so a click runs only the checks
    // below. Those checks call the base save themselves once they pass.
    QObject::disconnect(B_Grava, nullptr, nullptr, nullptr);
    OnClick(B_Grava, [this] { B_GravaClick(); });
}

void TF_ApuracaoICMSInserirInfoAdicional::B_GravaClick()
{
    ExecutaOnExit();
    TQuery& q = Lancamento->Q_Adicional;
    // The memo texts are pushed into the row first, so the checks below see what the user typed.
    if (q.Editing()) {
        DBMDesc->UpdateRecord();
        DBMComplementar->UpdateRecord();
    }
    auto texto = [&q](const char* campo) { return Trim(q.FieldByName(campo).AsString()); };
    // At least one of the two identifiers is required. Trim makes a value made only of spaces
    // count as empty.
    if (texto("DOCUMENTO_ARRECADACAO").empty() && texto("NUMERO_PROCESSO").empty()) {
        MessageDlg("É obrigatório preencher o Documento Arrecadação ou o Número do Processo. Por Favor, Verifique!",
                   TMsgDlgType::Warning, mbOK);
        return;
    }
    // A process number needs a description; the focus moves to the description memo so it can be
    // typed.
    if (!texto("NUMERO_PROCESSO").empty() && texto("DESCRICAO").empty()) {
        MessageDlg("É obrigatório informar uma descrição!", TMsgDlgType::Warning, mbOK);
        SetActiveControl(DBMDesc);
        return;
    }
    // The owner writes its pending entry before the base save runs; a failed check above returns
    // before either happens.
    Lancamento->GravaLancamentoPendente();
    TF_DetailGrid5::B_GravaClick();
}

} // namespace korvo
