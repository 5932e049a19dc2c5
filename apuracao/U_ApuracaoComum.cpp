#include "apuracao/U_ApuracaoComum.h"
#include "core/Exceptions.h"
#include "core/Strings.h"
#include "db/Query.h"

#include <QWidget>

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

bool Vazio(const TField& f) { return f.IsNull() || Trim(f.AsString()).empty(); }
bool ZeroOuNulo(const TField& f) { return f.IsNull() || f.AsFloat() == 0; }

} // namespace

void ExigePagamento(TField& obrigacao, TField& receita, TField& vencimento, const std::string& imposto)
{
    if (ZeroOuNulo(obrigacao))
        throw Exception("Operação não permitida! Por favor informe o Código Obrigação para o " + imposto + ".");
    if (Vazio(receita))
        throw Exception("Operação não permitida! Por favor informe o Código Receita para o " + imposto + ".");
    if (ZeroOuNulo(vencimento))
        throw Exception("Operação não permitida! Por favor informe a Data do Vencimento do recolhimento para o " + imposto + ".");
}

void ExigePagamentoPorUF(TQuery& q, const char* coluna, const std::string& imposto, QWidget* grade)
{
    if (!q.Active()) return;
    grade->setUpdatesEnabled(false);
    struct Volta {
        TQuery& q; QWidget* g;
        ~Volta()
        {
            if (!q.IsEmpty()) q.First();
            g->setUpdatesEnabled(true);
        }
    } volta{q, grade};
    for (q.First(); !q.Eof(); q.Next())
        if (q.FieldByName(coluna).AsFloat() > 0)
            ExigePagamento(q.FieldByName("ID_TABELA_OBRIGACAO_ICMS"), q.FieldByName("CODIGO_RECEITA_EFD"),
                           q.FieldByName("DATA_VENCIMENTO_RECOLHER"), imposto + " (" + q.FieldByName("UF").AsString() + ")");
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
