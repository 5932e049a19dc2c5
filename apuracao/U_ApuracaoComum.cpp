#include "apuracao/U_ApuracaoComum.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "db/Query.h"
#include "ui/DataControls.h"
#include "ui/Grid.h"

#include <QTableView>

#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace korvo {

const char* const kPesquisaHistoricoIcmsSql =
    "SELECT h.id_historico_icms AS \"Código Histórico\", h.descricao AS \"Descrição\",\n"
    "       h.codigo_subitem AS \"Código SubItem\",\n"
    "       CASE h.tipo WHEN 'E' THEN 'Dedução' WHEN 'D' THEN 'Débito' ELSE 'Crédito' END AS \"Tipo\",\n"
    "       CASE WHEN h.estorno = 1 THEN 'Sim' ELSE 'Não' END AS \"Estorno\",\n"
    "       h.descricao_fundamentacao_legal AS \"Fundamentação Legal\"\n"
    "  FROM korvo_fis.historico_icms h\n"
    " ORDER BY h.descricao";

std::string ResumoDifalSql(const char* linhas, const char* saldos)
{
    std::string sql =
        "WITH i AS (\n"
        "  SELECT d.id_apuracao_difal,\n"
        "         COALESCE(sum(it.valor) FILTER (WHERE h.estorno = 0 AND h.tipo = 'D'), 0) AS outros_debitos,\n"
        "         COALESCE(sum(it.valor) FILTER (WHERE h.estorno = 1 AND h.tipo = 'C'), 0) AS estornos_credito,\n"
        "         COALESCE(sum(it.valor) FILTER (WHERE h.estorno = 1 AND h.tipo = 'D'), 0) AS estornos_debito,\n"
        "         COALESCE(sum(it.valor) FILTER (WHERE h.estorno = 0 AND h.tipo = 'C'), 0) AS outros_credito,\n"
        "         COALESCE(sum(it.valor) FILTER (WHERE h.estorno = 0 AND h.tipo = 'E'), 0) AS deducao\n"
        "    FROM korvo_fis.apuracao_difal d\n"
        "    LEFT JOIN korvo_fis.apuracao_difal_item it ON it.id_apuracao_difal = d.id_apuracao_difal\n"
        "    LEFT JOIN korvo_fis.historico_icms h ON h.id_historico_icms = it.id_historico_icms\n"
        "   WHERE d.id_apuracao_icms = :p_id_apuracao_icms AND d.origem = :origem\n"
        "   GROUP BY d.id_apuracao_difal),\n"
        "v AS (\n";
    sql += linhas;
    sql += "),\n"
           "t AS (\n"
           "  SELECT v.*,\n"
           "         v.valor_imposto_difal_credito + v.estornos_debito_difal + v.outros_credito_difal + v.devolucao_difal AS subtotal_difal,\n"
           "         v.valor_imposto_difal_debito + v.estornos_credito_difal + v.outros_debitos_difal AS total_debito_imposto_difal,\n"
           "         v.valor_imposto_difal_credito + v.estornos_debito_difal + v.outros_credito_difal + v.devolucao_difal\n"
           "           + v.saldo_credor_difal AS total_credito_imposto_difal\n"
           "    FROM v)\n"
           "SELECT t.*,\n";
    sql += saldos;
    sql += "\n  FROM t\n"
           " ORDER BY t.uf";
    return sql;
}

namespace {

// The declarations of a single state; the others are filed in every state.
const struct {
    const char* declaracao;
    std::vector<std::string> estados;
} kEstadosDasDeclaracoes[] = {{"DIME", {"SC"}}, {"DMA", {"BA"}}, {"DIEF", {"PA"}}};

} // namespace

std::vector<std::string> EstadosDaDeclaracao(const std::string& declaracao)
{
    for (const auto& d : kEstadosDasDeclaracoes)
        if (declaracao == d.declaracao) return d.estados;
    return {};
}

bool EntregaDeclaracao(const std::string& declaracao, const std::string& uf)
{
    const std::vector<std::string> estados = EstadosDaDeclaracao(declaracao);
    return estados.empty() || std::find(estados.begin(), estados.end(), Trim(uf)) != estados.end();
}

namespace {

bool Vazio(const TField& f) { return f.IsNull() || Trim(f.AsString()).empty(); }
bool ZeroOuNulo(const TField& f) { return f.IsNull() || f.AsFloat() == 0; }

} // namespace

void ExigePagamento(TField& obrigacao, TField& receita, TField& vencimento, const std::string& imposto,
                    TDateTime fimPeriodo)
{
    if (ZeroOuNulo(obrigacao))
        throw Exception("Operação não permitida! Por favor informe o Código Obrigação para o " + imposto + ".");
    if (Vazio(receita))
        throw Exception("Operação não permitida! Por favor informe o Código Receita para o " + imposto + ".");
    if (ZeroOuNulo(vencimento))
        throw Exception("Operação não permitida! Por favor informe a Data do Vencimento do recolhimento para o " + imposto + ".");
    if (DateOf(vencimento.AsDateTime()) < DateOf(fimPeriodo))
        throw Exception("Operação não permitida! A Data do Vencimento do recolhimento para o " + imposto + " (" +
                        DateToStr(vencimento.AsDateTime()) + ") é anterior ao fim do período (" + DateToStr(fimPeriodo) +
                        ").");
}

void ExigePagamentoPorUF(TQuery& q, const char* coluna, const std::string& imposto, QWidget* grade, TDateTime fimPeriodo)
{
    if (!q.Active()) return;
    grade->setUpdatesEnabled(false);
    try {
        for (q.First(); !q.Eof(); q.Next())
            if (q.FieldByName(coluna).AsFloat() > 0)
                ExigePagamento(q.FieldByName("ID_TABELA_OBRIGACAO_ICMS"), q.FieldByName("CODIGO_RECEITA_EFD"),
                               q.FieldByName("DATA_VENCIMENTO_RECOLHER"), imposto + " (" + q.FieldByName("UF").AsString() + ")",
                               fimPeriodo);
    } catch (...) {
        // the refusal names this row: it stays current, and in sight on its page
        grade->setUpdatesEnabled(true);
        auto* g = qobject_cast<TDBGrid*>(grade);
        if (g && g->View()->currentIndex().isValid()) {
            g->View()->scrollTo(g->View()->currentIndex());
            const QRect linha = g->View()->visualRect(g->View()->currentIndex());
            BringIntoView(grade, QRect(g->View()->viewport()->mapTo(grade, linha.topLeft()), linha.size()));
        } else {
            BringIntoView(grade);
        }
        throw;
    }
    if (!q.IsEmpty()) q.First();
    grade->setUpdatesEnabled(true);
}

void CorTexto(QWidget* w, const QColor& cor)
{
    QPalette p = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) p.setColor(g, QPalette::Text, cor);
    w->setPalette(p);
}

namespace {

// Each field is written only when the clerk changed it (:muda_* = 1) and the
// row still holds the value the window read; a field left alone keeps what
// another session may have stored meanwhile. An obligation 0 is stored as none.
constexpr const char* kPagamentoIcmsStSql =
    "UPDATE korvo_fis.apuracao_icms_st\n"
    "   SET data_vencimento_recolher = CASE WHEN :muda_vencimento = 1 THEN CAST(:DATA_VENCIMENTO_RECOLHER AS timestamp)\n"
    "                                       ELSE data_vencimento_recolher END,\n"
    "       codigo_receita_efd = CASE WHEN :muda_receita = 1 THEN CAST(:CODIGO_RECEITA_EFD AS varchar) ELSE codigo_receita_efd END,\n"
    "       id_tabela_obrigacao_icms = CASE WHEN :muda_obrigacao = 1 THEN NULLIF(CAST(:ID_TABELA_OBRIGACAO_ICMS AS numeric), 0)\n"
    "                                       ELSE id_tabela_obrigacao_icms END\n"
    " WHERE id_apuracao_icms_st = :OLD_ID\n"
    "   AND (:muda_vencimento = 0 OR data_vencimento_recolher IS NOT DISTINCT FROM CAST(:OLD_DATA_VENCIMENTO_RECOLHER AS timestamp))\n"
    "   AND (:muda_receita = 0 OR codigo_receita_efd IS NOT DISTINCT FROM CAST(:OLD_CODIGO_RECEITA_EFD AS varchar))\n"
    "   AND (:muda_obrigacao = 0 OR COALESCE(id_tabela_obrigacao_icms, 0) = COALESCE(CAST(:OLD_ID_TABELA_OBRIGACAO_ICMS AS numeric), 0))";
constexpr const char* kPagamentoDifalSql =
    "UPDATE korvo_fis.apuracao_difal\n"
    "   SET data_vencimento_recolher = CASE WHEN :muda_vencimento = 1 THEN CAST(:DATA_VENCIMENTO_RECOLHER AS timestamp)\n"
    "                                       ELSE data_vencimento_recolher END,\n"
    "       codigo_receita_efd = CASE WHEN :muda_receita = 1 THEN CAST(:CODIGO_RECEITA_EFD AS varchar) ELSE codigo_receita_efd END,\n"
    "       id_tabela_obrigacao_icms = CASE WHEN :muda_obrigacao = 1 THEN NULLIF(CAST(:ID_TABELA_OBRIGACAO_ICMS AS numeric), 0)\n"
    "                                       ELSE id_tabela_obrigacao_icms END\n"
    " WHERE id_apuracao_difal = :OLD_ID\n"
    "   AND (:muda_vencimento = 0 OR data_vencimento_recolher IS NOT DISTINCT FROM CAST(:OLD_DATA_VENCIMENTO_RECOLHER AS timestamp))\n"
    "   AND (:muda_receita = 0 OR codigo_receita_efd IS NOT DISTINCT FROM CAST(:OLD_CODIGO_RECEITA_EFD AS varchar))\n"
    "   AND (:muda_obrigacao = 0 OR COALESCE(id_tabela_obrigacao_icms, 0) = COALESCE(CAST(:OLD_ID_TABELA_OBRIGACAO_ICMS AS numeric), 0))";

} // namespace

void GravaPagamentoAoPostar(TQuery& q, TPagamentoUF tabela, const std::string& imposto)
{
    const bool st = tabela == TPagamentoUF::IcmsST;
    const char* sql = st ? kPagamentoIcmsStSql : kPagamentoDifalSql;
    const char* chave = st ? "ID_APURACAO_ICMS_ST" : "ID_APURACAO_DIFAL";
    q.BeforePost = [sql, chave, imposto](TQuery& r) {
        static const struct { const char* campo; const char* muda; } kCampos[] = {
            {"DATA_VENCIMENTO_RECOLHER", "muda_vencimento"},
            {"CODIGO_RECEITA_EFD", "muda_receita"},
            {"ID_TABELA_OBRIGACAO_ICMS", "muda_obrigacao"}};
        TQuery u("Data_Base");
        u.SQL().SetText(sql);
        bool algum = false;
        for (const auto& c : kCampos) {
            TField& f = r.FieldByName(c.campo);
            const Variant antes = f.OldValue();
            const bool muda = !(f.Value() == antes);
            algum = algum || muda;
            u.ParamByName(c.muda).SetInteger(muda ? 1 : 0);
            u.ParamByName(c.campo).SetValue(f.Value());
            u.ParamByName(std::string("OLD_") + c.campo).SetValue(antes);
        }
        if (!algum) return;
        u.ParamByName("OLD_ID").SetValue(r.FieldByName(chave).OldValue());
        u.ExecSQL();
        if (u.RowsAffected() == 0)
            throw EPagamentoAlterado("Operação não permitida! Os dados de pagamento do " + imposto + " (" +
                                     r.FieldByName("UF").AsString() +
                                     ") foram alterados por outro usuário. Por favor, verifique!");
    };
    q.AfterPost = [](TQuery& r) { r.CommitUpdates(); };
}

void SomenteMemoria(TQuery& q, TUpdateSQL& upd)
{
    upd.ModifySQL.SetText("/* gravado pelo BeforePost */");
    upd.InsertSQL.SetText("/* sem inclusão */");
    upd.DeleteSQL.SetText("/* sem exclusão */");
    q.CachedUpdates = true;
    q.UpdateObject = &upd;
}

} // namespace korvo
