// The record queries of layout code "018", made from those of "019": every
// query takes the file's companies from the generating company itself, and a
// few queries carry the older layout's differences, each given as the part of
// the "019" text it replaces.
#include "efd/current/U_ExportacaoEFD316.h"
#include "core/Exceptions.h"
#include "db/Query.h"
#include "efd/current/U_GeradorEFD_Formatos.h"

#include <regex>

namespace korvo {

namespace {

// The generating company and every company whose trimmed CNPJ and state
// registration equal its own.
const char* const kEmpresasDoArquivo =
    "(SELECT ea2.codigo_empresa FROM korvo_fis.empresa ea1 JOIN korvo_fis.empresa ea2 "
    "ON ea2.codigo_empresa = ea1.codigo_empresa OR (TRIM(ea2.cgc) = TRIM(ea1.cgc) "
    "AND TRIM(ea2.inscricao_estadual) = TRIM(ea1.inscricao_estadual)) "
    "WHERE ea1.codigo_empresa = CAST(:codigo_empresa AS numeric))";

// The companies of the same trimmed CNPJ, whatever their state registration.
const char* const kEmpresasDoCnpj =
    "(SELECT ec2.codigo_empresa FROM korvo_fis.empresa ec1 JOIN korvo_fis.empresa ec2 "
    "ON ec2.codigo_empresa = ec1.codigo_empresa OR TRIM(ec2.cgc) = TRIM(ec1.cgc) "
    "WHERE ec1.codigo_empresa = CAST(:codigo_empresa AS numeric))";

// The key-20 list of the "019" queries, in any of the forms they write it.
const std::regex& ListaChave20()
{
    static const std::regex r(R"(\(\s*SELECT\s+(\w+\.)?numero\s+FROM\s+korvo\.clausula_in(\s+\w+)?\s+WHERE\s+(\w+\.)?chave\s*=\s*20\s*\))",
                              std::regex::icase);
    return r;
}

// One difference: the query's text with `de` replaced by `para`, `de` found
// exactly `vezes` times (a text that moved away fails the catalogue at once).
struct TTroca {
    const char* consulta;
    std::string de;
    std::string para;
    int vezes = 1;
};

std::string Trocar(std::string sql, const TTroca& t)
{
    int achados = 0;
    for (size_t p = sql.find(t.de); p != std::string::npos; p = sql.find(t.de, p + t.para.size())) {
        sql.replace(p, t.de.size(), t.para);
        ++achados;
    }
    if (achados != t.vezes)
        throw EDatabaseError(std::string("Consulta ") + t.consulta + ": trecho encontrado " + std::to_string(achados) +
                             " vez(es) em vez de " + std::to_string(t.vezes) + ": " + t.de);
    return sql;
}

// One difference over a stretch: the text from `de` up to (not including)
// `ate` replaced by `para`.
struct TTrecho {
    const char* consulta;
    std::string de;
    std::string ate;
    std::string para;
};

std::string TrocarTrecho(std::string sql, const TTrecho& t)
{
    const size_t ini = sql.find(t.de);
    const size_t fim = ini == std::string::npos ? ini : sql.find(t.ate, ini + t.de.size());
    if (fim == std::string::npos)
        throw EDatabaseError(std::string("Consulta ") + t.consulta + ": trecho não encontrado: " + t.de);
    return sql.replace(ini, fim - ini, t.para);
}

void Redefinir(TCatalogoEFD& c, const std::string& nome, std::string sql)
{
    const auto* evento = c.Evento(nome);
    c.Definir(nome, std::move(sql), evento ? *evento : TCatalogoEFD::AntesDeAbrir{});
}

std::string Empresas(const std::string& coluna) { return coluna + " IN " + kEmpresasDoArquivo; }

// Leftover lots of the period's own orders, per item and day of programming:
// a K230 group gives up the leftover of its item on its own start date.
std::string SqlK230(const std::string& k230)
{
    const std::string ini = "date_trunc('day', CAST(:data_inicial AS timestamp))";
    const std::string fim = "date_trunc('day', CAST(:data_final AS timestamp)) + INTERVAL '1 day'";
    const std::string sobras =
        "SELECT lt.codigo_produto cod_item, date_trunc('day', t.data_programacao) dia, SUM(lt.quantidade) sobra "
        "FROM korvo_pcp.tabela_pcp t "
        "JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = t.id_apuracao_icms AND a.data_inicial = " + ini + " "
        "JOIN korvo_pcp.linha_producao l ON l.id_linha_producao = t.id_linha_producao "
        "JOIN korvo_pcp.lote_entrada lt ON lt.id_ordem_producao = t.id_ordem_producao AND lt.especie = 'SOB' "
        "AND lt.data_producao < " + fim + " "
        "WHERE " + Empresas("t.codigo_empresa") + " AND COALESCE(t.producao_conjunta, 0) = 0 "
        "AND COALESCE(t.operacao, ' ') <> 'C' AND l.tipo_processo <> 'B' "
        "AND t.data_programacao >= " + ini + " AND t.data_programacao < " + fim + " "
        "GROUP BY lt.codigo_produto, date_trunc('day', t.data_programacao)";
    const std::string qtd = "k.qtde - COALESCE(s.sobra, 0)";
    // The group stays when its item has leftovers only on other days.
    return "SELECT k.reg, k.dt_ini_op, k.dt_fin_op, k.cod_doc_op, k.cod_item, " + efd::Quantidade(qtd) +
           " QTD_ENC, k.tipo_processo, k.qtde, COALESCE(s.sobra, 0) QTDE_SOBRA, k.agrupamento, k.dt_inicio, "
           "k.dt_final, " + qtd + " QTDE_ENC FROM (" + k230 + ") k "
           "LEFT JOIN (" + sobras + ") s ON s.cod_item = k.cod_item AND s.dia = date_trunc('day', k.dt_inicio) "
           "ORDER BY k.cod_doc_op, k.dt_inicio, k.cod_item";
}

std::vector<TTroca> Diferencas()
{
    const std::string documentos1710 = "n.codigo_empresa IN " + std::string(kEmpresasDoArquivo);
    return {
        // 0000: the version of the layout by the period's start.
        {"Q_Registro0000", "CASE WHEN CAST(a.data_inicial AS date) >= DATE '2025-01-01' THEN '019' ELSE '018' END",
         "CASE WHEN CAST(a.data_inicial AS date) >= DATE '2024-01-01' THEN '018' ELSE '017' END"},
        // Inventory of the system: the companies compared by trimmed values.
        {"Q_InventarioSistema", "(E2.CGC = E1.CGC AND E2.INSCRICAO_ESTADUAL = E1.INSCRICAO_ESTADUAL)",
         "(TRIM(E2.CGC) = TRIM(E1.CGC) AND TRIM(E2.INSCRICAO_ESTADUAL) = TRIM(E1.INSCRICAO_ESTADUAL))", 2},
        // C100: FCP of inputs without the FCP-ST.
        {"Q_RegistroC100", "max(v.vlr_combate_pobreza_tot) + sum(v.valor_fcp_st)", "max(v.vlr_combate_pobreza_tot)"},
        // D100 outputs: no substitute CT-e type, no referenced key, no foreign city code.
        {"Q_RegistroD100", "CASE WHEN t.tipo_cte = 3 THEN '3' WHEN TRIM(", "CASE WHEN TRIM("},
        {"Q_RegistroD100",
         "CASE WHEN t.tipo_cte = 3 AND t.id_cte_substituido IS NOT NULL THEN COALESCE(t.chave_acesso_referenciado, ' ') "
         "ELSE ' ' END",
         "' '"},
        {"Q_RegistroD100", "CASE WHEN ci.uf = 'EX' THEN '9999999' ELSE ", "CASE WHEN FALSE THEN NULL ELSE "},
        {"Q_RegistroD100", "CASE WHEN cf.uf = 'EX' THEN '9999999' ELSE ", "CASE WHEN FALSE THEN NULL ELSE "},
        // 1400: the CT-e and freight documents only of existing order categories.
        {"Q_Registro1400", "AND n.registro_efd = 'D100' AND ",
         "AND n.registro_efd = 'D100' AND EXISTS (SELECT 1 FROM korvo_ven.categoria_pedido cpd "
         "WHERE cpd.categoria = n.categoria) AND ",
         2},
        // 1601: card receipts per operator and intermediary; the payment form is not read.
        {"Q_Registro1601", "LEFT JOIN korvo_pdv.forma_pagamento fp ON fp.id_forma_pagamento = r.id_forma_pagamento ", ""},
        {"Q_Registro1601", "GROUP BY op.id_entidade, op.codigo_entidade, cp.cnpj_intermediador, fp.cnpj_pagamento ",
         "GROUP BY op.id_entidade, op.codigo_entidade, cp.cnpj_intermediador "},
        // 1710: input documents of contingency from the companies of the same CNPJ.
        {"Q_Registro1710", documentos1710,
         "(n.tipo_nota <> 'E' AND " + documentos1710 + " OR n.tipo_nota = 'E' AND n.codigo_empresa IN " +
             kEmpresasDoCnpj + ")"},
        // Block K consumption: positive weights, quantities and offal, no reprocessing orders.
        {"Q_RegistroK235_DESOSSA", "AND COALESCE(d.lote_sobra, 0) = 0", "AND COALESCE(d.lote_sobra, 0) = 0 AND d.peso > 0"},
        {"Q_RegistroK265_DESOSSA", "AND COALESCE(d.lote_sobra, 0) = 0", "AND COALESCE(d.lote_sobra, 0) = 0 AND d.peso > 0"},
        {"Q_RegistroK235_Insumos", "JOIN korvo_pcp.ordem_producao o ON o.id_ordem_producao = r.id_ordem_producao ",
         "JOIN korvo_pcp.ordem_producao o ON o.id_ordem_producao = r.id_ordem_producao "
         "AND COALESCE(o.operacao, ' ') <> 'R' "},
        {"Q_RegistroK235_TENDAL", "GROUP BY q.codigo_produto_especie ",
         "GROUP BY q.codigo_produto_especie HAVING SUM(q.peso) > 0 "},
        {"Q_RegistroK265_TENDAL", "GROUP BY q.codigo_produto_especie ",
         "GROUP BY q.codigo_produto_especie HAVING SUM(q.peso) > 0 "},
        {"Q_RegistroK235_MIUDOS", "GROUP BY m.codigo_material, m.unidade_medida, rp.codigo_produto ",
         "GROUP BY m.codigo_material, m.unidade_medida, rp.codigo_produto "
         "HAVING SUM(x.carcacas * x.peso / x.rendimento) > 0 "},
        // Inconsistencies: each card receipt once, as the union of both kinds did.
        {"Q_Inscricao", "SELECT CU.ID_CUPOM, CU.NUMERO_CUPOM, CP.DESCRICAO CATEGORIA, ",
         "SELECT DISTINCT CU.ID_CUPOM, CU.NUMERO_CUPOM, CP.DESCRICAO CATEGORIA, "},
    };
}

std::vector<TTrecho> Trechos()
{
    return {
        // 1601: COD_PART is the operator entity's code alone.
        {"Q_Registro1601", "SELECT COALESCE(op.codigo_entidade, ", " cod_part, ", "SELECT op.codigo_entidade"},
        // C191: the FCP of the items only, no FCP-ST part of inputs.
        {"Q_RegistroC191", " UNION ALL ", ") f WHERE ", ""},
        // Inconsistencies: the intermediaries of card receipts only, none of
        // the payment forms integrated with the automation.
        {"Q_Inscricao", " UNION SELECT CU.ID_CUPOM, CU.NUMERO_CUPOM, CP.DESCRICAO, FP.CNPJ_PAGAMENTO ",
         ") X WHERE KORVO.SO_NUMERO(X.CNPJ)", ""},
    };
}

// The C890 and C895 of a C860 line take the companies of that line's company.
void EmpresaDoC860(TQuery& q, TGeradorEFD& g)
{
    if (TParam* p = q.Params().FindParam("codigo_empresa"))
        p->SetValue(Variant(g.Q("Q_RegistroC860").FieldByName("CODIGO_EMPRESA").AsFloat()));
}

} // namespace

const TCatalogoEFD& CatalogoEFD018()
{
    static const TCatalogoEFD catalogo = [] {
        TCatalogoEFD c = CatalogoEFD019();
        c.Remover("Qr_EmpresaInscricao");
        // K292 offal: per joint item with its finished quantity, key 92 holding the items alone.
        Redefinir(c, "Q_RegistroK292_MIUDOS", SqlRegistroK292_MiudosDoItem());
        for (const std::string& nome : c.Nomes()) {
            Redefinir(c, nome, std::regex_replace(c.Sql(nome), ListaChave20(), kEmpresasDoArquivo));
            // The run gives every query the generating company before it opens.
            const auto* evento = c.Evento(nome);
            TCatalogoEFD::AntesDeAbrir antes = evento ? *evento : TCatalogoEFD::AntesDeAbrir{};
            c.Definir(nome, c.Sql(nome), [antes](TQuery& q, TGeradorEFD& g) {
                if (TParam* p = q.Params().FindParam("codigo_empresa")) p->SetInteger(g.Entrada.CodigoEmpresa);
                if (antes) antes(q, g);
            });
        }
        for (const TTroca& t : Diferencas()) Redefinir(c, t.consulta, Trocar(c.Sql(t.consulta), t));
        for (const TTrecho& t : Trechos()) Redefinir(c, t.consulta, TrocarTrecho(c.Sql(t.consulta), t));
        Redefinir(c, "Q_RegistroK230", SqlK230(c.Sql("Q_RegistroK230")));
        for (const char* nome : {"Q_RegistroC890", "Q_RegistroC895"}) {
            const auto antes = *c.Evento(nome);
            c.Definir(nome, c.Sql(nome), [antes](TQuery& q, TGeradorEFD& g) {
                antes(q, g);
                EmpresaDoC860(q, g);
            });
        }
        return c;
    }();
    return catalogo;
}

} // namespace korvo
