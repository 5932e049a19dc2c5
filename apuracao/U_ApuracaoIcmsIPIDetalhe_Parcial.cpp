// The period window: its partial sub-periods (list, save, link and delete).
#include "apuracao/U_ApuracaoIcmsIPIDetalhe.h"
#include "apuracao/U_ApuracaoColunas.h"
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "apuracao/U_ApuracaoIcmsIPIDetalheApuracaoParcial.h"
#include "frame/U_RotinasBanco.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QMenu>

#include <string>

namespace korvo {

namespace {

const char* kApuracaoParcialSql =
    "SELECT r.id_apuracao_icms_principal, a.*,\n"
    "       COALESCE(NULLIF(btrim(a.uf), ''), ' <Todos>') AS estado,\n"
    "       COALESCE(x.outros_debitos, 0) AS valor_outros_debitos,\n"
    "       COALESCE(x.outros_creditos, 0) AS valor_outros_creditos,\n"
    "       CASE a.tipo WHEN 'P' THEN 'Operações Próprias' WHEN 'S' THEN 'Substituição Tributária' END AS desc_tipo,\n"
    "       COALESCE(a.valor_entrada, 0) + COALESCE(x.outros_creditos, 0) + COALESCE(a.estorno_debito, 0) AS subtotal_credito\n"
    "  FROM korvo_fis.relacionamento_apuracao_icms r\n"
    "  JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = r.id_apuracao_icms_parcial\n"
    "  JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa\n"
    "  LEFT JOIN LATERAL (\n"
    "       SELECT sum(i.valor) FILTER (WHERE h.tipo = 'D' AND h.estorno = 0) AS outros_debitos,\n"
    "              sum(i.valor) FILTER (WHERE h.tipo = 'C' AND h.estorno = 0) AS outros_creditos\n"
    "         FROM korvo_fis.apuracao_icms_item i\n"
    "         JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"
    "        WHERE i.id_apuracao_icms = a.id_apuracao_icms) x ON true\n"
    " WHERE r.id_apuracao_icms_principal = :id_apuracao_icms_principal\n"
    " ORDER BY a.codigo_empresa, a.ano, a.mes, a.data_inicial, a.id_apuracao_icms";

// The columns the partial's insert writes; the update writes them and the accounting account.
const char* const kColunasParcial[] = {
    "id_apuracao_icms", "codigo_empresa", "estorno_credito", "estorno_debito", "saldo_credor_periodo_anterior",
    "deducao", "imposto_recolher", "saldo_credor_transportar", "valor_saida", "valor_entrada", "saldo_devedor",
    "total_debito", "total_credito", "ano", "mes", "data_inicial", "data_final", "valor_saida_subst",
    "valor_entrada_subst", "tipo", "uf", "tipo_escrituracao", "numero_recibo_anterior", "atividade_preponderante",
    "nome_contador", "cpf_contador", "crc_contador", "id_entidade_escritorio", "usuario_apuracao", "data_apuracao",
    "usuario_fechamento", "data_fechamento", "data_geracao_efd", "usuario_geracao_efd", "data_geracao_sintegra",
    "usuario_geracao_sintegra", "data_geracao_gia", "usuario_geracao_gia", "data_geracao_dma", "usuario_geracao_dma",
    "data_geracao_dime", "usuario_geracao_dime", "data_geracao_pgvat", "usuario_geracao_pgvat",
    "data_vencimento_recolher", "codigo_receita_efd", "id_tabela_obrigacao_icms", "utiliza_data_averbacao_1100",
    "gera_bloco_1400", "gera_bloco_k"};

// Builds the three statements from kColunasParcial, so the column list and the parameter names
// stay in step: "tipo" yields column tipo, value :tipo and set tipo = :tipo. Only the update also
// writes codigo_conta_contabil, and both update and delete find the row by the OLD_ value of its
// id.
void MontaAtualizacoesParcial(TUpdateSQL& upd)
{
    std::string sets, cols, vals;
    for (const char* c : kColunasParcial) {
        std::string col = c;
        // A separator goes before every item except the first, so no list ends with a comma.
        if (!cols.empty()) { cols += ", "; vals += ", "; sets += ",\n       "; }
        // No obligation is stored as none (0 is what an empty choice leaves).
        std::string val = col == "id_tabela_obrigacao_icms" ? "NULLIF(CAST(:" + col + " AS numeric), 0)" : ":" + col;
        cols += col;
        vals += val;
        sets += col + " = " + val;
    }
    sets += ",\n       codigo_conta_contabil = :codigo_conta_contabil";
    upd.InsertSQL.SetText("INSERT INTO korvo_fis.apuracao_icms (" + cols + ")\nVALUES (" + vals + ")");
    upd.ModifySQL.SetText("UPDATE korvo_fis.apuracao_icms\n   SET " + sets +
                          "\n WHERE id_apuracao_icms = :OLD_id_apuracao_icms");
    upd.DeleteSQL.SetText("DELETE FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = :OLD_id_apuracao_icms");
}

// Shows the refusal as an error and aborts. Because it is noreturn, each check in BeforePost can
// call it without an else branch.
[[noreturn]] void Recusa(const std::string& texto)
{
    MessageDlg(texto, TMsgDlgType::Error, mbOK);
    Abort();
}

} // namespace

// Puts the list query in cached-update mode with Upd_ApuracaoParcial as its writer, so a post
// stays local until AfterPost applies it. It wires the dataset events, grid columns with sum
// footers, double-click and context menu. Buttons and menu items share the same include, modify
// and delete handlers. The edit dialog is created last, owned by this window.
void TF_ApuracaoIcmsIPIDetalhe::MontaApuracaoParcial()
{
    Q_ApuracaoParcial.SQL().SetText(kApuracaoParcialSql);
    Q_ApuracaoParcial.CachedUpdates = true;
    Q_ApuracaoParcial.UpdateObject = &Upd_ApuracaoParcial;
    MontaAtualizacoesParcial(Upd_ApuracaoParcial);
    Q_ApuracaoParcial.OnNewRecord = [this](TQuery&) { Q_ApuracaoParcialNewRecord(); };
    Q_ApuracaoParcial.AfterInsert = [this](TQuery&) { Q_ApuracaoParcialAfterInsert(); };
    Q_ApuracaoParcial.BeforePost = [this](TQuery&) { Q_ApuracaoParcialBeforePost(); };
    Q_ApuracaoParcial.AfterPost = [this](TQuery&) { Q_ApuracaoParcialAfterPost(); };
    Q_ApuracaoParcial.BeforeDelete = [this](TQuery&) { Q_ApuracaoParcialBeforeDelete(); };

    auto soma = [](const char* campo, const char* titulo) {
        TColumn c = Coluna(campo, titulo, true, "#,0.00");
        c.Footer = TFooterKind::Sum;
        return c;
    };
    cxGridApuracaoParcial->SetColumns({
        Coluna("ID_APURACAO_ICMS", "Código", true),
        Coluna("TIPO", "Tipo", true),
        Coluna("DATA_INICIAL", "Data Inicial", true),
        Coluna("DATA_FINAL", "Data Final", true),
        soma("VALOR_SAIDA", "Valor Saída"),
        soma("TOTAL_DEBITO", "Total Débito"),
        soma("VALOR_ENTRADA", "Valor Entrada"),
        soma("TOTAL_CREDITO", "Total Crédito"),
        soma("SALDO_DEVEDOR", "Saldo Devedor"),
        soma("DEDUCAO", "Dedução"),
        soma("IMPOSTO_RECOLHER", "Imposto Recolher"),
        Coluna("ESTADO", "Estado", true),
    });
    cxGridApuracaoParcial->OnDblClick = [this] { Application().Guard([this] { B_ModificaApuracaoParcialClick(); }); };
    cxGridApuracaoParcial->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGridApuracaoParcial, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(cxGridApuracaoParcial->mapToGlobal(p)); });
    cxGridApuracaoParcial->addActions({Adiciona1, Modifica1, Exclui1});
    OnClick(B_IncluiApuracaoParcial, [this] { B_IncluiApuracaoParcialClick(); });
    OnClick(B_ModificaApuracaoParcial, [this] { B_ModificaApuracaoParcialClick(); });
    OnClick(B_ExcluiApuracaoParcial, [this] { B_ExcluiApuracaoParcialClick(); });
    OnClick(Adiciona1, [this] { B_IncluiApuracaoParcialClick(); });
    OnClick(Modifica1, [this] { B_ModificaApuracaoParcialClick(); });
    OnClick(Exclui1, [this] { B_ExcluiApuracaoParcialClick(); });

    // Owned by this window, released with it.
    F_ApuracaoIcmsIPIDetalheApuracaoParcial = new TF_ApuracaoIcmsIPIDetalheApuracaoParcial(this);
}

// The query is closed first so that the new principal id parameter takes effect when it reopens.
void TF_ApuracaoIcmsIPIDetalhe::ReabreApuracaoParcial()
{
    Q_ApuracaoParcial.Close();
    Q_ApuracaoParcial.ParamByName("id_apuracao_icms_principal").SetValue(Campo("ID_APURACAO_ICMS").Value());
    Q_ApuracaoParcial.Open();
}

// Opens the list first when needed, so the dialog receives an active dataset. Afterwards both the
// balance and the list are read again.
void TF_ApuracaoIcmsIPIDetalhe::B_IncluiApuracaoParcialClick()
{
    if (!Q_ApuracaoParcial.Active()) ReabreApuracaoParcial();
    F_ApuracaoIcmsIPIDetalheApuracaoParcial->NovoRegistro(Q_ApuracaoParcial);
    QryResumo.Close();
    QryResumo.Open();
    // The list shows the new row with its computed columns.
    ReabreApuracaoParcial();
}

// Does nothing on a closed or empty list. After the dialog, the balance and the list are reloaded,
// the list through ReabreApuracaoParcial with the current principal id.
void TF_ApuracaoIcmsIPIDetalhe::B_ModificaApuracaoParcialClick()
{
    if (!Q_ApuracaoParcial.Active() || Q_ApuracaoParcial.IsEmpty()) return;
    F_ApuracaoIcmsIPIDetalheApuracaoParcial->AlteraRegistro(Q_ApuracaoParcial);
    QryResumo.Close();
    Q_ApuracaoParcial.Close();
    QryResumo.Open();
    ReabreApuracaoParcial();
}

// After the delete dialog only the balance is read again; the list stays as the dataset left it.
void TF_ApuracaoIcmsIPIDetalhe::B_ExcluiApuracaoParcialClick()
{
    if (!Q_ApuracaoParcial.Active() || Q_ApuracaoParcial.IsEmpty()) return;
    int resposta = mrNone;
    F_ApuracaoIcmsIPIDetalheApuracaoParcial->ExcluiRegistro(Q_ApuracaoParcial, true, resposta);
    QryResumo.Close();
    QryResumo.Open();
}

// A new partial takes the next id of the apuracao_icms sequence when the row is created. Its
// amounts are zeroed, it is set as an own-operations period (P), and it starts with the
// principal's dates. BeforePost refuses those dates unless at least one of them is changed.
void TF_ApuracaoIcmsIPIDetalhe::Q_ApuracaoParcialNewRecord()
{
    TQuery& q = Q_ApuracaoParcial;
    q.FieldByName("ID_APURACAO_ICMS")
        .SetValue(Variant(static_cast<int64_t>(ProximoSequencial("KORVO_FIS.SQ_APURACAO_ICMS"))));
    for (const char* c : {"VALOR_SAIDA_SUBST", "VALOR_ENTRADA_SUBST", "ESTORNO_CREDITO", "ESTORNO_DEBITO",
                          "SALDO_CREDOR_PERIODO_ANTERIOR", "DEDUCAO", "IMPOSTO_RECOLHER", "SALDO_CREDOR_TRANSPORTAR",
                          "VALOR_SAIDA", "VALOR_ENTRADA", "TOTAL_DEBITO", "TOTAL_CREDITO", "TIPO_ESCRITURACAO",
                          "SALDO_DEVEDOR", "ATIVIDADE_PREPONDERANTE"})
        q.FieldByName(c).SetValue(Variant(0));
    q.FieldByName("TIPO").SetValue(Variant("P"));
    q.FieldByName("DATA_INICIAL").SetValue(Campo("DATA_INICIAL").Value());
    q.FieldByName("DATA_FINAL").SetValue(Campo("DATA_FINAL").Value());
}

// Links the row to the principal and copies its block flags, preponderant activity and accountant
// data. The company comes from the list's company query when that query is open and has rows, and
// from the principal otherwise.
void TF_ApuracaoIcmsIPIDetalhe::Q_ApuracaoParcialAfterInsert()
{
    TQuery& q = Q_ApuracaoParcial;
    q.FieldByName("ID_APURACAO_ICMS_PRINCIPAL").SetValue(Campo("ID_APURACAO_ICMS").Value());
    for (const char* c : {"GERA_BLOCO_1400", "GERA_BLOCO_K", "UTILIZA_DATA_AVERBACAO_1100", "ATIVIDADE_PREPONDERANTE",
                          "NOME_CONTADOR", "CPF_CONTADOR", "CRC_CONTADOR"})
        q.FieldByName(c).SetValue(Campo(c).Value());
    TQuery& emp = Lista->QryEmpresa;
    q.FieldByName("CODIGO_EMPRESA").SetValue(emp.Active() && !emp.IsEmpty() ? emp.FieldByName("CODIGO_EMPRESA").Value()
                                                                             : Campo("CODIGO_EMPRESA").Value());
}

void TF_ApuracaoIcmsIPIDetalhe::Q_ApuracaoParcialBeforePost()
{
    TQuery& q = Q_ApuracaoParcial;
    TQuery& m = Lista->MainTable;
    // A pending edit of the principal is saved first, and the principal is left in edit mode.
    if (m.Editing()) {
        MainTable = &m;
        Grava();
        m.Edit();
    }
    // Dates are compared without their time part. With a principal from the 1st to the 30th, the
    // 1st to the 15th passes, the 1st to the 30th is refused as equal, and the 20th to the 10th is
    // refused as inverted. Null dates or dates outside the principal are refused before either of
    // those checks.
    TDateTime ini = DateOf(q.FieldByName("DATA_INICIAL").AsDateTime());
    TDateTime fim = DateOf(q.FieldByName("DATA_FINAL").AsDateTime());
    TDateTime iniPrincipal = DateOf(m.FieldByName("DATA_INICIAL").AsDateTime());
    TDateTime fimPrincipal = DateOf(m.FieldByName("DATA_FINAL").AsDateTime());
    auto dentro = [&](TDateTime d) { return !(d < iniPrincipal) && !(fimPrincipal < d); };
    if (q.FieldByName("DATA_INICIAL").IsNull() || q.FieldByName("DATA_FINAL").IsNull() || !dentro(ini) || !dentro(fim))
        Recusa("Não é permitido informar um período que não esteja dentro do período da Apuração Principal! Por favor, verifique!");
    if (ini == iniPrincipal && fim == fimPrincipal)
        Recusa("Não é permitido informar um período parcial que seja igual ao da Apuração Principal! Por favor, verifique!");
    if (fim < ini) Recusa("Período Inválido! Data Inicial maior que a Data Final! Por favor, verifique!");

    // Counts other own-operations partials of the same company that overlap the new range in any
    // way: either end falls inside the other period, or the other period lies inside this one. The
    // row's own id is excluded, so editing a partial does not clash with itself.
    TQuery sobre("Data_Base");
    sobre.SQL().SetText(
        "SELECT /*PRG# 8794*/ count(1) AS total\n"
        "  FROM korvo_fis.apuracao_icms a\n"
        " WHERE a.codigo_empresa = :CODIGO_EMPRESA\n"
        "   AND a.tipo = 'P'\n"
        "   AND a.id_apuracao_icms <> :id_apuracao_icms\n"
        "   AND EXISTS (SELECT 1 FROM korvo_fis.relacionamento_apuracao_icms r\n"
        "                WHERE r.id_apuracao_icms_parcial = a.id_apuracao_icms)\n"
        "   AND (CAST(:DATA_INICIAL AS timestamp) BETWEEN a.data_inicial AND a.data_final\n"
        "        OR CAST(:DATA_FINAL AS timestamp) BETWEEN a.data_inicial AND a.data_final\n"
        "        OR a.data_inicial BETWEEN CAST(:DATA_INICIAL AS timestamp) AND CAST(:DATA_FINAL AS timestamp)\n"
        "        OR a.data_final BETWEEN CAST(:DATA_INICIAL AS timestamp) AND CAST(:DATA_FINAL AS timestamp))");
    sobre.ParamByName("CODIGO_EMPRESA").SetValue(q.FieldByName("CODIGO_EMPRESA").Value());
    sobre.ParamByName("id_apuracao_icms").SetValue(q.FieldByName("ID_APURACAO_ICMS").Value());
    sobre.ParamByName("DATA_INICIAL").SetDate(ini);
    sobre.ParamByName("DATA_FINAL").SetDate(fim);
    sobre.Open();
    if (sobre.Fields(0).AsInteger() > 0)
        Recusa("Já existe Apuração Parcial para o Período Informado! Por favor, verifique!");

    // Year and month come from the start date. The dialog's CopiaResumoParaParcial runs only for a
    // row that already has a non-zero id.
    TDateParts p = DecodeDate(ini);
    q.FieldByName("ANO").SetValue(Variant(p.year));
    q.FieldByName("MES").SetValue(Variant(p.month));
    if (q.FieldByName("ID_APURACAO_ICMS").AsLargeInt() != 0) F_ApuracaoIcmsIPIDetalheApuracaoParcial->CopiaResumoParaParcial();
}

void TF_ApuracaoIcmsIPIDetalhe::Q_ApuracaoParcialAfterPost()
{
    // The row and its link are written together, so that a partial never
    // exists without its link (it would show as a principal period).
    TQuery& q = Q_ApuracaoParcial;
    // A transaction is opened only when none is running, and a caller's transaction is neither
    // committed nor rolled back here. A failure in the apply or the link rolls back only a
    // transaction opened here and rethrows.
    TDatabase& db = q.Database();
    bool propria = !db.InTransaction();
    if (propria) db.StartTransaction();
    try {
        q.ApplyUpdates();
        TQuery l("Data_Base");
        l.SQL().SetText("SELECT korvo_fis.grava_relacionamento_apuracao(:id_apuracao_icms_parcial, :id_apuracao_icms_principal)");
        l.ParamByName("id_apuracao_icms_parcial").SetValue(q.FieldByName("ID_APURACAO_ICMS").Value());
        l.ParamByName("id_apuracao_icms_principal").SetValue(Campo("ID_APURACAO_ICMS").Value());
        l.ExecSQL();
        if (propria) db.Commit();
    } catch (...) {
        if (propria && db.InTransaction()) db.Rollback();
        throw;
    }
    // CommitUpdates is reached only after both writes succeeded.
    q.CommitUpdates();
}

// Before the row leaves the dataset, the database function is called with the partial's id and its
// principal's id.
void TF_ApuracaoIcmsIPIDetalhe::Q_ApuracaoParcialBeforeDelete()
{
    TQuery& q = Q_ApuracaoParcial;
    TQuery x("Data_Base");
    x.SQL().SetText("SELECT korvo_fis.exclui_apuracao_parcial(:P_ID_APURACAO_PARCIAL, :P_ID_APURACAO_ICMS)");
    x.ParamByName("P_ID_APURACAO_PARCIAL").SetValue(q.FieldByName("ID_APURACAO_ICMS").Value());
    x.ParamByName("P_ID_APURACAO_ICMS").SetValue(q.FieldByName("ID_APURACAO_ICMS_PRINCIPAL").Value());
    x.ExecSQL();
}

} // namespace korvo
