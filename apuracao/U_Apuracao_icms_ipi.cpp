/*
 * Builds the SQL of the assessment books, checks what the user typed and sends the ticked books to
 * preview or printer. The constructor sets the query texts once; a run binds their parameters,
 * opens the main row and the state rows, and then emits ICMS, IPI, ICMS ST and DIFAL in that
 * order. Opening Q_Relatorio also opens the ICMS and IPI adjustment lists through its AfterOpen
 * hook. Numbering is shared state: the report bands call Numera during layout, and Emite turns the
 * last page reached into the start of the next book. A refused check ends the run with Abort
 * before the first book is emitted.
 */
#include "apuracao/U_Apuracao_icms_ipi.h"

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "frame/NumEdit.h"
#include "frame/U_Preview.h"
#include "frame/U_RotinasBanco.h"
#include "report/ReportViewer.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvo {

namespace {

// Where the adjustment entries of each book live.
struct FonteAjustes {
    const char* itens;
    // Column of the items table that ties an entry to its assessment. SomasAjustes also reads it
    // under the same name from the state row, so for ST and DIFAL it must exist in both tables.
    const char* chave;
    const char* historico;
    const char* idHistorico;
    // Parameter name without the colon. It must match the name used where it is bound:
    // CarregaParamentros for ICMS and IPI, the state header band for ST, the BeforeOpen hook for
    // DIFAL.
    const char* parametro;
    bool maiusculas;  // every list in upper case (otherwise only the other debits)
    // What else an other debit must be: amounts collected outside the
    // assessment (and, for ICMS, the FEEF entries) are not debits of the
    // balance, as in the period window, the stored totals and the EFD file.
    const char* outrosDebitos;
};

// A null flag counts as 0, so an entry whose history has no value there stays inside the
// assessment.
constexpr const char* kForaDaApuracao = "COALESCE(h.extra_apuracao, 0) = 0";
// A null or empty origin is read as 'M' and kept; only 'F' is dropped. Without the COALESCE a null
// origin compared with 'F' would give null, and the entry would vanish from the list.
constexpr FonteAjustes kIcms{"apuracao_icms_item", "id_apuracao_icms", "historico_icms", "id_historico_icms",
                             "ID_APURACAO_ICMS", false,
                             "COALESCE(h.extra_apuracao, 0) = 0 AND COALESCE(NULLIF(i.origem, ''), 'M') <> 'F'"};
// The IPI lists take their id under the same parameter name as the ICMS ones, which lets
// CarregaParamentros bind all eight in one loop. The condition "true" filters nothing and keeps
// the AND added by SqlAjustes valid.
constexpr FonteAjustes kIpi{"apuracao_ipi_item", "id_apuracao_ipi", "historico_ipi", "id_historico_ipi",
                            "ID_APURACAO_ICMS", false, "true"};
constexpr FonteAjustes kSt{"apuracao_icms_st_item", "id_apuracao_icms_st", "historico_icms", "id_historico_icms",
                           "ID_APURACAO_ICMS_ST", true, kForaDaApuracao};
constexpr FonteAjustes kDifal{"apuracao_difal_item", "id_apuracao_difal", "historico_icms", "id_historico_icms",
                              "id_apuracao_difal", false, "true"};

// The four lists of a book, in the order other debits, credit reversals,
// other credits, debit reversals.
struct TipoAjuste {
    const char* tipo;
    const char* estorno;
    // Adds the book's extra condition, forces upper case and switches the description alias to
    // DESCICAO.
    bool outrosDebitos;
};
// MontaConsultas picks an entry by position modulo 4 and the report layout indexes its lists in
// the same order, so this order cannot change alone.
constexpr TipoAjuste kTipos[4] = {{"D", "0", true}, {"C", "1", false}, {"C", "0", false}, {"D", "1", false}};

// The adjustments of one kind grouped by history. Every piece of the text is
// a constant of this unit.
std::string SqlAjustes(const FonteAjustes& f, const TipoAjuste& t)
{
    // The trim removes the separating space when the history has no subitem code: a null code and
    // "Multa" give "Multa", not " Multa".
    const std::string desc = std::string("btrim(COALESCE(h.codigo_subitem::text, '') || ' ' || h.descricao)");
    const bool upper = f.maiusculas || t.outrosDebitos;
    // The aliases are the field names the report layout asks for, including DESCICAO for the other
    // debits, so a change here needs the same change there. Only the assessment id is a parameter;
    // the COALESCE turns a history whose amounts are all null into 0.
    return std::string("SELECT h.") + f.idHistorico + " AS id_historico,\n       " +
           (upper ? "upper(" + desc + ")" : desc) + " AS " + (t.outrosDebitos ? "DESCICAO" : "DESCRICAO") +
           ",\n       h.descricao_fundamentacao_legal AS DESCRICAO_FUNDAMENTACAO_LEGAL,\n"
           "       COALESCE(sum(i.valor), 0) AS VALOR\n"
           "  FROM korvo_fis." + f.itens + " i\n"
           "  JOIN korvo_fis." + f.historico + " h ON h." + f.idHistorico + " = i." + f.idHistorico + "\n"
           " WHERE i." + f.chave + " = :" + f.parametro + "\n"
           "   AND h.tipo = '" + t.tipo + "' AND h.estorno = " + t.estorno + "\n" +
           (t.outrosDebitos ? std::string("   AND ") + f.outrosDebitos + "\n" : std::string()) +
           " GROUP BY h." + f.idHistorico + ", h.codigo_subitem, h.descricao, h.descricao_fundamentacao_legal\n"
           " ORDER BY h.codigo_subitem, h.descricao";
}

// Sums of a state's adjustments by kind, for the ICMS ST and DIFAL rows.
std::string SomasAjustes(const FonteAjustes& f, const char* linha)
{
    // An aggregate without GROUP BY gives exactly one row, so the cross join keeps a state that
    // has no adjustments and shows zeros for it. The other debits use the same extra condition as
    // their list, which keeps the line's amount equal to the sum of the lines listed under it. The
    // argument linha is the alias of the state row in the outer query.
    return std::string("  CROSS JOIN LATERAL (\n"
                       "    SELECT COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 0 AND ") +
           f.outrosDebitos +
           "), 0) AS od,\n"
           "           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'C' AND h.estorno = 1), 0) AS ec,\n"
           "           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'C' AND h.estorno = 0), 0) AS oc,\n"
           "           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 1), 0) AS ed,\n"
           "           COALESCE(sum(i.valor) FILTER (WHERE h.tipo = 'E' AND h.estorno = 0), 0) AS dd\n"
           "      FROM korvo_fis." +
           f.itens + " i\n      JOIN korvo_fis." + f.historico + " h ON h." + f.idHistorico + " = i." +
           f.idHistorico + "\n     WHERE i." + f.chave + " = " + linha + "." + f.chave + ") aj\n";
}

// Shared by both state queries, which must join the company as e and continue with another column
// after the trailing comma. The state registration loses its punctuation here because the header
// prints it through a digit mask.
const char* const kEmpresa =
    "       e.razao_social AS RAZAO_SOCIAL, e.cgc AS CGC,\n"
    "       translate(e.inscricao_estadual, '.-/\\;', '') AS INSCRICAO_ESTADUAL,\n"
    "       session_user::varchar AS USUARIO,\n";

std::string SqlRelatorioST()
{
    // The inner query names the sums d (debits) and c (credits, including the previous balance) so
    // the outer one can reuse them. With d 1000, c 700 and deductions 50, the debtor balance is
    // 300, the tax due 250 and the credit carried 0. With d 500, c 700 and no deductions, the
    // first two are 0 and 200 is carried. The subtotal leaves the previous balance out; the credit
    // total includes it.
    return std::string(
               "SELECT x.*,\n"
               "       x.VALOR_IMPOSTO_ICMS_DEBITO + x.OUTROS_DEBITOS_ICMS + x.ESTORNOS_CREDITO_ICMS AS TOTAL_DEBITO_IMPOSTO_ICMS,\n"
               "       x.VALOR_IMPOSTO_ICMS_CREDITO + x.VALOR_DEVOLUCAO_ICMS + x.OUTROS_CREDITO_ICMS + x.ESTORNOS_DEBITO_ICMS\n"
               "         AS SUBTOTAL_ICMS,\n"
               "       x.VALOR_IMPOSTO_ICMS_CREDITO + x.OUTROS_CREDITO_ICMS + x.ESTORNOS_DEBITO_ICMS\n"
               "         + x.SALDO_CREDOR_ICMS + x.VALOR_DEVOLUCAO_ICMS AS TOTAL_CREDITO_IMPOSTO_ICMS,\n"
               "       GREATEST(x.d - x.c - x.DEDUCAO_ICMS, 0) AS IMPOSTO_RECOLHER_ICMS,\n"
               "       GREATEST(x.d - x.c, 0) AS SALDO_DEVEDOR_ICMS,\n"
               "       CASE WHEN x.d - x.c - x.DEDUCAO_ICMS > 0 THEN 0 ELSE abs(x.d - x.c - x.DEDUCAO_ICMS) END\n"
               "         AS SALDOCR_TRANS_SEGUINTE_ICMS\n"
               "  FROM (SELECT st.uf AS UF, st.id_apuracao_icms_st AS ID_APURACAO_ICMS_ST,\n") +
           kEmpresa +
           "               COALESCE(st.valor_saida, 0) AS VALOR_IMPOSTO_ICMS_DEBITO,\n"
           "               COALESCE(st.valor_entrada, 0) AS VALOR_IMPOSTO_ICMS_CREDITO,\n"
           "               COALESCE(st.saldo_credor_periodo_anterior, 0) AS SALDO_CREDOR_ICMS,\n"
           "               COALESCE(st.valor_devolucao_icms_st, 0) AS VALOR_DEVOLUCAO_ICMS,\n"
           "               aj.od AS OUTROS_DEBITOS_ICMS, aj.ec AS ESTORNOS_CREDITO_ICMS, aj.oc AS OUTROS_CREDITO_ICMS,\n"
           "               aj.ed AS ESTORNOS_DEBITO_ICMS, aj.dd AS DEDUCAO_ICMS,\n"
           "               COALESCE(st.valor_saida, 0) + aj.od + aj.ec AS d,\n"
           "               COALESCE(st.valor_entrada, 0) + aj.oc + aj.ed + COALESCE(st.saldo_credor_periodo_anterior, 0)\n"
           "                 + COALESCE(st.valor_devolucao_icms_st, 0) AS c\n"
           "          FROM korvo_fis.apuracao_icms_st st\n"
           "          JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = st.id_apuracao_icms\n"
           "          JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa\n" +
           SomasAjustes(kSt, "st") +
           "         WHERE st.id_apuracao_icms = :p_id_apuracao_icms) x\n"
           " ORDER BY x.UF, x.ID_APURACAO_ICMS_ST";
}

std::string SqlRelatorioDifal()
{
    // Unlike ST, the result is not recomputed from the lines: r is the stored imposto_recolher. A
    // positive r is the tax due; a negative one is credit, so r = -80 prints 0 due and 80 carried.
    // A null saldo_devedor falls back to the tax due. ORIGEM is selected because the state header
    // uses it to choose the title.
    return std::string(
               "SELECT x.*,\n"
               "       x.VALOR_DIFAL_DEBITO + x.OUTROS_DEBITOS_DIFAL + x.ESTORNOS_CREDITO_DIFAL AS TOTAL_DEBITO_IMPOSTO_DIFAL,\n"
               "       x.VALOR_DIFAL_CREDITO + x.VALOR_DEVOLUCAO_DIFAL + x.OUTROS_CREDITO_DIFAL + x.ESTORNOS_DEBITO_DIFAL\n"
               "         AS SUBTOTAL_DIFAL,\n"
               "       x.VALOR_DIFAL_CREDITO + x.OUTROS_CREDITO_DIFAL + x.ESTORNOS_DEBITO_DIFAL + x.SALDO_CREDOR_DIFAL\n"
               "         + x.VALOR_DEVOLUCAO_DIFAL AS TOTAL_CREDITO_IMPOSTO_DIFAL,\n"
               "       GREATEST(x.r, 0) AS IMPOSTO_RECOLHER_DIFAL,\n"
               "       COALESCE(x.sd, GREATEST(x.r, 0)) AS SALDO_DEVEDOR_DIFAL,\n"
               "       CASE WHEN x.r > 0 THEN 0 ELSE abs(x.r) END AS SALDOCR_TRANS_SEGUINTE_DIFAL\n"
               "  FROM (SELECT d.uf AS UF, d.origem AS ORIGEM, d.id_apuracao_difal AS ID_APURACAO_DIFAL,\n"
               "               d.id_apuracao_icms AS ID_APURACAO_ICMS,\n") +
           kEmpresa +
           "               COALESCE(d.valor_saida_difal, 0) + COALESCE(d.valor_saida_fcp, 0) AS VALOR_DIFAL_DEBITO,\n"
           "               COALESCE(d.valor_entrada_difal, 0) + COALESCE(d.valor_entrada_fcp, 0) AS VALOR_DIFAL_CREDITO,\n"
           "               COALESCE(d.valor_devolucao_difal, 0) AS VALOR_DEVOLUCAO_DIFAL,\n"
           "               COALESCE(d.saldo_credor_periodo_anterior, 0) AS SALDO_CREDOR_DIFAL,\n"
           "               aj.od AS OUTROS_DEBITOS_DIFAL, aj.ec AS ESTORNOS_CREDITO_DIFAL, aj.oc AS OUTROS_CREDITO_DIFAL,\n"
           "               aj.ed AS ESTORNOS_DEBITO_DIFAL, aj.dd AS DEDUCAO_DIFAL,\n"
           "               COALESCE(d.imposto_recolher, 0) AS r, d.saldo_devedor AS sd\n"
           "          FROM korvo_fis.apuracao_difal d\n"
           "          JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = d.id_apuracao_icms\n"
           "          JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa\n" +
           SomasAjustes(kDifal, "d") +
           "         WHERE d.id_apuracao_icms = :p_id_apuracao_icms) x\n"
           " ORDER BY x.UF, x.ORIGEM, x.ID_APURACAO_DIFAL";
}

std::string SqlResumo(bool saidas, bool ipi)
{
    // The two flags go into the text as literals, which leaves the same three parameters in all
    // four summaries for AbreResumos to bind.
    return std::string("SELECT r.* FROM pkg_apuracao_icms.livro_resumo_cfop(:DATA_INICIAL, :DATA_FINAL, :CODIGO_EMPRESA, ") +
           (saidas ? "true" : "false") + ", " + (ipi ? "true" : "false") + ") r";
}

// The print date as typed; empty when no digit was typed.
std::string TextoData(const QLineEdit* edit)
{
    // With an input mask the text keeps its slashes even when nothing was typed, so an emptiness
    // test on it would not work; a digit has to be looked for.
    const QString t = edit->text();
    for (QChar c : t)
        if (c.isDigit()) return t.trimmed().toStdString();
    return "";
}

std::string Periodo(double inicio, double fim)
{
    return FormatDateTime("dd/mm/yyyy", TDateTime(inicio)) + " a " + FormatDateTime("dd/mm/yyyy", TDateTime(fim));
}

void Legenda(TReport& report, const char* item, const std::string& texto)
{
    // A name the report lacks is skipped, which lets Imprimir_Relatorio offer every label name to
    // all four reports.
    if (TReportItem* it = report.FindItem(item)) it->Caption = texto;
}

const char* const kLegenda = "Apuração ICMS/IPI";

} // namespace

// The order of the last three calls matters: the reports hold the addresses of the queries and
// hooks that capture this form, and FormCreate writes to fields that must already exist.
TF_Apuracao_icms_ipi::TF_Apuracao_icms_ipi(QWidget* owner) : TF_Print_Form5(owner, "F_Apuracao_icms_ipi")
{
    SetCaption(kLegenda);
    resize(420, 260);

    auto* corpo = new QWidget(this);
    corpo->setObjectName("Panel1");
    auto* v = new QVBoxLayout(corpo);
    auto* campos = new QFormLayout;
    dtedtImpressao = new QLineEdit(corpo);
    dtedtImpressao->setObjectName("dtedtImpressao");
    dtedtImpressao->setInputMask("99/99/9999;_");
    NumLivro = new TNumEdit(corpo, "NumLivro");
    NumFolha = new TNumEdit(corpo, "NumFolha");
    for (TNumEdit* n : {NumLivro, NumFolha}) {
        n->SetDecimals(0);
        n->SetShowSeparator(true);
    }
    campos->addRow("Data Impressão", dtedtImpressao);
    campos->addRow("Livro", NumLivro);
    campos->addRow("Folha Inicial", NumFolha);
    v->addLayout(campos);
    GroupBox1 = new QGroupBox("Imprimir", corpo);
    GroupBox1->setObjectName("GroupBox1");
    auto* caixas = new QHBoxLayout(GroupBox1);
    chkICMS = new QCheckBox("ICMS", GroupBox1);
    chkIPI = new QCheckBox("IPI", GroupBox1);
    chkST = new QCheckBox("ICMS ST", GroupBox1);
    chkDifal = new QCheckBox("DIFAL", GroupBox1);
    chkICMS->setObjectName("chkICMS");
    chkIPI->setObjectName("chkIPI");
    chkST->setObjectName("chkST");
    chkDifal->setObjectName("chkDifal");
    for (QCheckBox* c : {chkICMS, chkIPI, chkST, chkDifal}) caixas->addWidget(c);
    v->addWidget(GroupBox1);
    // The base form's layout must be a vertical box; otherwise the panel is never placed in it.
    if (auto* l = qobject_cast<QVBoxLayout*>(layout())) l->insertWidget(1, corpo);

    MontaConsultas();
    MontaRelatorios();
    FormCreate();
}

// Members are destroyed in reverse order of declaration. The reports are declared after the
// queries they point to, so they go first.
TF_Apuracao_icms_ipi::~TF_Apuracao_icms_ipi() = default;

void TF_Apuracao_icms_ipi::MontaConsultas()
{
    Q_Relatorio.SQL().SetText(
        "SELECT r.* FROM pkg_apuracao_icms.livro_apuracao(:DATA_INICIAL, :DATA_FINAL, :CODIGO_EMPRESA, :ID_APURACAO) r");
    // Every opening of the main query reloads the ICMS and IPI lists, so no caller has to open
    // them.
    Q_Relatorio.AfterOpen = [this](TQuery& q) { Q_RelatorioAfterOpen(q); };

    // Each group of four follows the order of kTipos. Position 14, Q_OutrosCreditos, gives 14 % 4
    // = 2, the other credits of DIFAL. A query inserted out of step would shift the kind of all
    // those after it.
    const std::pair<TQuery*, const FonteAjustes*> listas[] = {
        {&Q_OutrosDebitosICMS, &kIcms}, {&Q_EstornosCreditoICMS, &kIcms}, {&Q_OutrosCreditosICMS, &kIcms},
        {&Q_EstornosDebitosICMS, &kIcms}, {&Q_OutrosDebitosIPI, &kIpi}, {&Q_EstornosCreditoIPI, &kIpi},
        {&Q_OutrosCreditosIPI, &kIpi}, {&Q_EstornosDebitosIPI, &kIpi}, {&Q_OutrosDebitosST, &kSt},
        {&Q_EstornosCreditoST, &kSt}, {&Q_OutrosCreditosST, &kSt}, {&Q_EstornosDebitosST, &kSt},
        {&Q_OutrosDebitosDifal, &kDifal}, {&Q_EstornosCreditoDifal, &kDifal}, {&Q_OutrosCreditos, &kDifal},
        {&Q_EstornosDebitosDifal, &kDifal}};
    for (size_t i = 0; i < std::size(listas); ++i)
        listas[i].first->SQL().SetText(SqlAjustes(*listas[i].second, kTipos[i % 4]));
    // These four lists bind their own id on opening, which is why the DIFAL book hands the state
    // header no parameter name.
    for (TQuery* q : {&Q_OutrosDebitosDifal, &Q_EstornosCreditoDifal, &Q_OutrosCreditos, &Q_EstornosDebitosDifal})
        q->BeforeOpen = [this](TQuery& lista) { Q_OutrosDebitosDifalBeforeOpen(lista); };

    Q_RelatorioIcmsST.SQL().SetText(SqlRelatorioST());
    Q_RelatorioDifal.SQL().SetText(SqlRelatorioDifal());
    Q_ResumoCFOP.SQL().SetText(SqlResumo(false, false));
    Q_ResumoCFOPSaidas.SQL().SetText(SqlResumo(true, false));
    Q_ResumoCFOPIPI.SQL().SetText(SqlResumo(false, true));
    Q_ResumoCFOPIPISaida.SQL().SetText(SqlResumo(true, true));
}

void TF_Apuracao_icms_ipi::FormCreate()
{
    Q_Relatorio.Close();
    // Cleared rather than set to 0, so that a number never typed gets its own message in
    // Imprimir_Relatorio.
    NumFolha->clear();
    NumLivro->clear();
    dtedtImpressao->setText(QString::fromStdString(FormatDateTime("dd/mm/yyyy", Date())));
}

void TF_Apuracao_icms_ipi::FormShow(QObject* Sender)
{
    TF_Print_Form5::FormShow(Sender);
    // the company is given after construction
    SetCaption(LegendaComEmpresa(kLegenda, Variant(static_cast<int>(FCodigoEmpresa))));
    NumLivro->setFocus();
}

void TF_Apuracao_icms_ipi::B_SairClick(QObject* Sender)
{
    TF_Print_Form5::B_SairClick(Sender);
    close();
}

void TF_Apuracao_icms_ipi::dtedtImpressaoExit()
{
    const std::string texto = TextoData(dtedtImpressao);
    TDateTime d;
    // An empty date passes here, so the user can leave the field blank; Imprimir_Relatorio is what
    // demands one. A partly typed date has digits and is therefore checked.
    if (!texto.empty() && !TryStrToDateTime(texto, d)) {
        ShowMessage("Data inválida.");
        dtedtImpressao->setFocus();
        Abort();
    }
}

bool TF_Apuracao_icms_ipi::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the field for another control checks it; the buttons take the
    // focus away themselves and check the date in their run, and a window
    // losing the focus leaves it alone.
    if (watched == dtedtImpressao && event->type() == QEvent::FocusOut) {
        // The check may end in Abort, which must not unwind through Qt's event delivery, so it
        // runs inside Guard.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        if (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason ||
            r == Qt::ShortcutFocusReason)
            Application().Guard([this] { dtedtImpressaoExit(); });
    }
    return TF_Print_Form5::eventFilter(watched, event);
}

void TF_Apuracao_icms_ipi::B_VisualizaClick(QObject* Sender)
{
    TF_Print_Form5::B_VisualizaClick(Sender);
    // The sender is passed on because Emite compares it with B_Visualiza to choose between preview
    // and printer.
    Imprimir_Relatorio(Sender);
}

void TF_Apuracao_icms_ipi::B_ImprimeClick(QObject* Sender)
{
    TF_Print_Form5::B_ImprimeClick(Sender);
    Imprimir_Relatorio(Sender);
}

// Does not return, so the checks that call it need no return of their own. The widget may be null
// when there is nothing to focus.
void TF_Apuracao_icms_ipi::Recusa(const std::string& mensagem, QWidget* foco)
{
    ShowMessage(mensagem);
    if (foco) foco->setFocus();
    Abort();
}

void TF_Apuracao_icms_ipi::Q_RelatorioAfterOpen(TQuery&) { CarregaParamentros(); }

void TF_Apuracao_icms_ipi::Q_OutrosDebitosDifalBeforeOpen(TQuery& DataSet)
{
    // Reads the id from the current DIFAL row, so the list has to be reopened after each move to
    // another state. With the main query closed it binds 0 instead of reading a field.
    DataSet.ParamByName("id_apuracao_difal")
        .SetValue(Q_RelatorioDifal.Active() ? Q_RelatorioDifal.FieldByName("ID_APURACAO_DIFAL").Value() : Variant(0));
}

void TF_Apuracao_icms_ipi::CarregaParamentros()
{
    const Variant id = Q_Relatorio.FieldByName("ID_APURACAO_ICMS").Value();
    for (TQuery* q : {&Q_OutrosDebitosICMS, &Q_EstornosCreditoICMS, &Q_OutrosCreditosICMS, &Q_EstornosDebitosICMS,
                      &Q_OutrosDebitosIPI, &Q_EstornosCreditoIPI, &Q_OutrosCreditosIPI, &Q_EstornosDebitosIPI}) {
        // Closed first so that the list runs again with the new id instead of keeping the rows of
        // the previous assessment.
        q->Close();
        q->ParamByName("ID_APURACAO_ICMS").SetValue(id);
        q->Open();
    }
}

void TF_Apuracao_icms_ipi::AbreResumos(TQuery& entradas, TQuery& saidas)
{
    // Called just before the book that prints the pair, with the same period and company as the
    // main query.
    for (TQuery* q : {&entradas, &saidas}) {
        q->Close();
        q->ParamByName("DATA_INICIAL").SetDate(TDateTime(FDataInicial));
        q->ParamByName("DATA_FINAL").SetDate(TDateTime(FDataFinal));
        q->ParamByName("CODIGO_EMPRESA").SetValue(Variant(static_cast<int>(FCodigoEmpresa)));
        q->Open();
    }
}

void TF_Apuracao_icms_ipi::Imprimir_Relatorio(QObject* Sender)
{
    // The checks run in the order of the fields and stop at the first failure, with the focus on
    // the field to correct. A blank number is told apart from a zero one only for the message.
    if (NumLivro->text().trimmed().isEmpty()) Recusa("Número do Livro deve ser informado.", NumLivro);
    if (NumLivro->Value() <= 0) Recusa("Número do Livro deve ser maior que 0 (zero).", NumLivro);
    if (NumFolha->text().trimmed().isEmpty()) Recusa("Número da Folha deve ser informada.", NumFolha);
    // Page 1 is refused, so the lowest starting page is 2.
    if (NumFolha->Value() <= 1) Recusa("Número da Folha deve ser maior que 1 (um).", NumFolha);
    const std::string data = TextoData(dtedtImpressao);
    if (data.empty()) Recusa("Data da Impressão deve ser informada.", dtedtImpressao);
    // Reuses the check made on leaving the field, since a button click does not trigger it; an
    // invalid date aborts the run here.
    dtedtImpressaoExit();

    if (!chkICMS->isChecked() && !chkIPI->isChecked() && !chkST->isChecked() && !chkDifal->isChecked()) {
        MessageBoxDlg("Informe um relatório para imprimir.", ".:: Advertência ::.", TMsgDlgType::Warning, mbOK);
        chkICMS->setFocus();
        Abort();
    }

    Q_Relatorio.Close();
    Q_Relatorio.ParamByName("DATA_INICIAL").SetDate(TDateTime(FDataInicial));
    Q_Relatorio.ParamByName("DATA_FINAL").SetDate(TDateTime(FDataFinal));
    Q_Relatorio.ParamByName("ID_APURACAO").SetValue(Variant(static_cast<int>(FCodigoApuracao)));
    Q_Relatorio.ParamByName("CODIGO_EMPRESA").SetValue(Variant(static_cast<int>(FCodigoEmpresa)));
    Q_Relatorio.Open();

    const std::string periodo = Periodo(FDataInicial, FDataFinal);
    // Every name is offered to every report, since each has only some of them. The period has two
    // labels in the ICMS and IPI books because the exits summary repeats the page header.
    for (TReport* r : {ppReportIcms.get(), ppReportIPI.get(), ppReportST.get(), ppReportDifal.get()}) {
        for (const char* item : {"ppLblDataImpressao", "ppLbl_DataIPI", "ppLblDataImpressaoST", "ppDBTextDifal_data"})
            Legenda(*r, item, data);
        for (const char* item : {"ppLbl_PeriodoIPI", "ppLbl_PeriodoIPI1", "ppLbl_PeriodoICMS", "ppLbl_PeriodoICMS1",
                                 "ppLbl_PeriodoST", "ppTextDifal_periodo"})
            Legenda(*r, item, periodo);
    }

    // Both are opened whatever is ticked, so the tests below can ask them whether they are empty.
    for (TQuery* q : {&Q_RelatorioIcmsST, &Q_RelatorioDifal}) {
        q->Close();
        q->ParamByName("p_id_apuracao_icms").SetValue(Variant(static_cast<int>(FCodigoApuracao)));
        q->Open();
    }

    // Each book prints from its own rows: the run is refused only when no
    // ticked book has any.
    const bool icmsIpi = (chkICMS->isChecked() || chkIPI->isChecked()) && !Q_Relatorio.IsEmpty();
    const bool st = chkST->isChecked() && !Q_RelatorioIcmsST.IsEmpty();
    const bool difal = chkDifal->isChecked() && !Q_RelatorioDifal.IsEmpty();
    if (!icmsIpi && !st && !difal) {
        MessageBoxDlg("Nenhum registro para o período.", ".:: Informação ::.", TMsgDlgType::Information, mbOK);
        NumLivro->setFocus();
        Abort();
    }

    // Set only after all the checks. From here Emite advances both values, and so the order of the
    // four calls below is the order of the page numbers.
    folha_inicio_rel = NumFolha->Value();
    livro_rel = NumLivro->Value();

    if (chkICMS->isChecked() && !Q_Relatorio.IsEmpty()) {
        AbreResumos(Q_ResumoCFOP, Q_ResumoCFOPSaidas);
        Emite(Sender, *ppReportIcms);
    }
    if (chkIPI->isChecked() && !Q_Relatorio.IsEmpty()) {
        AbreResumos(Q_ResumoCFOPIPI, Q_ResumoCFOPIPISaida);
        Emite(Sender, *ppReportIPI);
    }
    if (st) Emite(Sender, *ppReportST);
    if (difal) Emite(Sender, *ppReportDifal);
}

void TF_Apuracao_icms_ipi::Emite(QObject* Sender, TReport& report)
{
    if (Sender == static_cast<QObject*>(B_Visualiza)) {
        // Laid out here as well, so that the next book numbers on from this one
        // whatever the user does in the preview.
        report.Prepare();
        auto preview = std::make_unique<TF_Preview>(this);
        preview->Execute(report);
    } else {
        PrintReport(report, this);
    }
    // A book that starts on page 2 and takes three pages ends with folha at 4, so the next one
    // starts on 5, in whatever book number the last page reached.
    folha_inicio_rel = folha + 1;
    livro_rel = livro;
}

// ---- numbering -------------------------------------------------------------------

void TF_Apuracao_icms_ipi::ppReportIcmsBeforePrint()
{
    // Serves the ICMS and the IPI report. The summary flags must be cleared for each run, or the
    // second book would find them set by the first and print no summaries.
    ppReportSTBeforePrint();
    ImprimiuResumoEntrada = 0;
    ImprimiuResumoSaida = 0;
    cabecalhoSaidas_ = false;
}

void TF_Apuracao_icms_ipi::ppReportSTBeforePrint()
{
    // A zero book number tells Numera that the run is starting and that it must take livro_rel.
    // The limits are read again for each run.
    folha = 0;
    livro = 0;
    numero_pagina_livro_entrada = ValorConfig("numero_pagina_livro_entrada").AsDouble();
    pagina_inicial_livro_entrada = ValorConfig("pagina_inicial_livro_entrada").AsDouble();
}

void TF_Apuracao_icms_ipi::Numera(TReport& report, TReportItem* livroLabel, TReportItem* folhaLabel)
{
    const double npl = numero_pagina_livro_entrada;
    const double pil = pagina_inicial_livro_entrada;
    if (livro == 0) livro = livro_rel;
    folha = (report.AbsolutePageNo() - 1) + folha_inicio_rel;
    // When page npl + 1 is reached and pil is 2, a new book starts on page 2. With npl 50 and a
    // start at 49, the third page gives 51, becomes page 2 of the next book, and the start becomes
    // 2 - 50 - 1 + 49 = 0, so the fourth page gives 3. Repeating the call on the third page gives
    // 2 again without adding another book. An npl of 0 turns this off.
    if (folha > npl && npl != 0 && pil == 2) livro = livro + 1;
    // With pil above 2 the book number stays and the pages jump: npl 50 and pil 100 turn 51 into
    // 100. The test folha < pil stops 101, also above 50, from jumping again.
    if (folha > npl && npl != 0 && (pil == 2 || (pil > 2 && folha < pil))) {
        folha = pil;
        folha_inicio_rel = pil - npl - 1 + folha_inicio_rel;
    }
    // Padded to three digits, so 7 prints as 007.
    if (livroLabel) livroLabel->Caption = FormatFloat("###,000", livro);
    if (folhaLabel) folhaLabel->Caption = FormatFloat("###,000", folha);
}

void TF_Apuracao_icms_ipi::ppHeaderBand1BeforePrint(TReportBand& band)
{
    Numera(*ppReportIcms, band.FindItem("ppLbl_Livro"), band.FindItem("ppLbl_Folha"));
}

void TF_Apuracao_icms_ipi::ppHeaderBand2BeforePrint(TReportBand& band)
{
    Numera(*ppReportIPI, band.FindItem("ppLbl_LivroIPI"), band.FindItem("ppLbl_FolhaIPI"));
}

void TF_Apuracao_icms_ipi::ppGroupHeaderBand48BeforePrint(TReportBand& band)
{
    // The exits summary numbers its page itself, because the page header stays hidden there and
    // skips its own numbering.
    Numera(*ppReportIcms, band.FindItem("ppLbl_Livro2"), band.FindItem("ppLbl_Folha2"));
}

void TF_Apuracao_icms_ipi::ppGroupHeaderBand47BeforePrint(TReportBand& band)
{
    Numera(*ppReportIPI, band.FindItem("ppLbl_LivroIPI2"), band.FindItem("ppLbl_FolhaIPI2"));
}

void TF_Apuracao_icms_ipi::ppGroupHeaderBand34BeforePrint(TReportBand& band)
{
    Numera(*ppReportST, band.FindItem("ppLbl_LivroST"), band.FindItem("ppLbl_FolhaST"));
}

void TF_Apuracao_icms_ipi::DIFALppGroupHeaderBand53BeforePrint(TReportBand& band)
{
    Numera(*ppReportDifal, band.FindItem("ppTextDifal_livro"), band.FindItem("ppTextDifal_folha"));
}

} // namespace korvo
