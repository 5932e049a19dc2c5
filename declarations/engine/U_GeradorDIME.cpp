/*
 * Writes the DIME of one month as a fixed-width text file, mixing rows computed by SQL with lines
 * typed into the declaration's grids. Executar calls Gera, which fills scratch key 1 with the
 * company, refuses inconsistent input, opens the destination and calls Grava for the body before
 * adding the two closing records itself. Grava opens its queries through Abre, which binds their
 * parameters by name, and sends item lists through GravaItens, which drops amounts that are not
 * positive. The layouts come from Registros(), and their field names and order must stay in step
 * with the SQL columns and the literal lists passed to the writer. The scratch key must be filled
 * before Grava runs, because records 32 and 51 take their companies from it.
 */
#include "declarations/engine/U_GeradorDIME.h"

#include "core/Exceptions.h"
#include "core/SafeFile.h"
#include "core/Strings.h"
#include "core/TextFile.h"
#include "declarations/engine/U_Declarante.h"
#include "declarations/engine/U_FormatosDeclaracao.h"
#include "declarations/engine/U_MesDeclaracao.h"
#include "frame/dados/U_RegistroFixo.h"
#include "declarations/engine/U_TransacaoDeclaracao.h"
#include "frame/dados/U_RotinasBanco.h"

#include <cmath>
#include <cstdio>

namespace korvo {

namespace {

using namespace declaracao;

TCampoFixo Tipo(const char* t) { return CampoFixo("TIPO", t); }
TCampoFixo Quadro(const char* q) { return CampoFixo("QUADRO", q); }

// Appends one 17-wide amount field per name to the leading fields given. The count is whatever the
// list holds: records 22, 23 and 49 pass five names and record 50 passes six. The record's leading
// fields stay first, and Grava's state totals rely on exactly three of them standing before the
// amounts.
std::vector<TCampoFixo> Cinco(std::vector<TCampoFixo> a, std::initializer_list<const char*> nomes)
{
    for (const char* n : nomes) a.push_back(CampoValor(n, 17));
    return a;
}

// Item lines: type, quadro, the item's code and its amount.
TRegistroFixo Itens(const char* tipo, const char* quadro)
{
    // GravaItens passes its texts by position, so these four fields must keep this order: type,
    // quadro, item, amount.
    return TRegistroFixo(tipo, {Tipo(tipo), Quadro(quadro), CampoNumero("ITEM", 3), CampoValor("VALOR", 17)});
}

// Filled by position in Registros(), so the order of the members here must match the order of the
// layouts there; the compiler would not notice two swapped records, as they share one type.
struct TRegistrosDIME {
    TRegistroFixo R20, R21, R22, R23, R24, R25, R26, R30, R32, R33, R46, R47, R49, R50, R51, R98, R99;
    std::vector<TRegistroFixo> Anuais;
};

// Each code serves as both record type and quadro. The position matters as well: Grava uses one
// index for this array, for the annual layouts and for the typed lines in Anual, so the three must
// keep the same order and length.
const char* const kAnuais[5] = {"80", "81", "82", "83", "84"};

const TRegistrosDIME& Registros()
{
    // Built once, on the first call, and shared by later runs. Records written from a query select
    // no type or quadro column, so those come from the fixed fields, while the other field names
    // must equal the column aliases of the record's SQL.
    static const TRegistrosDIME r{
        TRegistroFixo("20", {Tipo("20"), Quadro("  "),
                             Exige(CampoNumero("CPF", 11),
                                   "Informe o CPF do contabilista na configuração do exercício da empresa."),
                             Exige(CampoTexto("NOME", 50),
                                   "Informe o nome do contabilista na configuração do exercício da empresa.")}),
        TRegistroFixo("21", {Tipo("21"), Quadro("00"),
                             Exige(CampoNumero("INSCRICAO_ESTADUAL", 9),
                                   "Informe a inscrição estadual da empresa no seu cadastro."),
                             Exige(CampoTexto("RAZAO_SOCIAL", 50), "Informe a razão social da empresa no seu cadastro."), CampoNumero("MES", 2), CampoNumero("ANO", 4),
                             CampoNumero("TIPO_DECLARACAO", 1), CampoNumero("REGIME_APURACAO", 1),
                             CampoNumero("PORTE_EMPRESA", 1), CampoNumero("APURACAO_CONSOLIDADA", 1),
                             CampoNumero("APURACAO_CENTRALIZADA", 1), CampoNumero("TRANSFERENCIA_CREDITO", 1),
                             CampoNumero("CREDITOS_PRESUMIDOS", 1), CampoNumero("CREDITOS_INCENTIVOS_FISCAIS", 1),
                             CampoNumero("MOVIMENTO", 1), CampoNumero("SUBSTITUTO_TRIBUTARIO", 1),
                             CampoNumero("ESCRITA_CONTABIL", 1), CampoNumero("QUANTIDADE_TRABALHADORES", 5)}),
        TRegistroFixo("22", Cinco({Tipo("22"), Quadro("01"), CampoNumero("CFOP", 5)},
                                  {"VALOR_CONTABIL", "BASE_CALCULO", "IMPOSTO_CREDITADO", "ISENTAS", "OUTRAS"})),
        TRegistroFixo("23", Cinco({Tipo("23"), Quadro("02"), CampoNumero("CFOP", 5)},
                                  {"VALOR_CONTABIL", "BASE_CALCULO", "IMPOSTO_DEBITADO", "ISENTAS", "OUTRAS"})),
        Itens("24", "03"), Itens("25", "04"), Itens("26", "05"), Itens("30", "09"), Itens("32", "11"),
        TRegistroFixo("33", {Tipo("33"), Quadro("12"), CampoNumero("ORIGEM", 1), CampoNumero("CODIGO_RECEITA", 4),
                             CampoData("DATA", "DDMMYYYY"), CampoValor("VALOR", 17), CampoNumero("CLASSE", 5),
                             CampoNumero("ACORDO", 15)}),
        TRegistroFixo("46", {Tipo("46"), Quadro("46"), CampoNumero("SEQUENCIAL", 3), CampoNumero("IDENT_COD_REG", 15),
                             CampoValor("VALOR", 17), CampoNumero("ORIGEM", 2)}),
        TRegistroFixo("47", {Tipo("47"), Quadro("47"), CampoNumero("COD_MUNICIPIO", 5), CampoValor("VALOR_COMPRA", 17)}),
        TRegistroFixo("49", Cinco({Tipo("49"), Quadro("49"), CampoTexto("UF", 2)},
                                  {"VALOR_CONTABIL", "BASE_CALCULO", "OUTRAS", "ST_PETR_ENERGIA", "ST_OUTROS_PROD"})),
        TRegistroFixo("50", Cinco({Tipo("50"), Quadro("50"), CampoTexto("UF", 2)},
                                  {"VALOR_CONT_NAO_CONTR", "VALOR_CONTABIL_CONTR", "BASE_CALCULO_NAO_CONTR",
                                   "BASE_CALCULO_CONTR", "OUTRAS", "ICMS_ST"})),
        Itens("51", "51"),
        TRegistroFixo("98", {Tipo("98"), CampoFixo("BRANCOS", "  "), CampoNumero("QUANTIDADE", 5)}),
        TRegistroFixo("99", {Tipo("99"), CampoFixo("BRANCOS", "  "), CampoNumero("QUANTIDADE", 5),
                             CampoNumero("DECLARACOES", 5)}),
        {},
    };
    static const bool anuais = [] {
        auto& a = const_cast<TRegistrosDIME&>(r).Anuais;
        for (const char* t : kAnuais)
            a.emplace_back(t, std::vector<TCampoFixo>{Tipo(t), Quadro(t), CampoNumero("ITEM", 3), CampoValor("CONTEUDO", 17)});
        return true;
    }();
    (void)anuais;
    return r;
}

// The rules the document queries share: the company group without the
// company itself, the month of :ano and :mes as the period's days
// (:data_inicial, :data_final), amounts of 17 digits.
std::string Valor(const std::string& x) { return Centavos(x, 17); }
// The producer-entry rule: a producer entry's taxes count only when the books carry them or it is a return.
std::string SeEntradaDeProdutorConta(const std::string& origem, const std::string& x)
{
    // Wraps an amount so that it becomes zero only when three things hold together: the origin
    // equals the given code, the books carry no producer tax, and the note is not a return. A null
    // origin is read as an empty text and therefore counts. The code is pasted into the SQL, so
    // pass literals only.
    return "CASE WHEN COALESCE(n.origem, '') <> '" + origem + "' OR " + ProdutorLancaImposto() + " <> 0 OR " +
           NotaDeDevolucao() + " = 1 THEN " + x + " ELSE 0 END";
}
// The other values of an entry: its own, or a producer entry's whole value when the books carry no tax of it.
std::string OutrasDaEntrada(const std::string& origem)
{
    // The first branch wins whenever the entry has other values of its own. With 0 or null there,
    // a producer entry of 500.00 whose tax the books do not carry gives 500.00, while an entry of
    // another origin, or with a null one, gives 0.
    return "CASE WHEN n.valor_icms_outras > 0 THEN n.valor_icms_outras\n"
           "     WHEN n.origem = '" + origem + "' AND " + ProdutorLancaImposto() + " = 0 AND " + NotaDeDevolucao() +
           " = 0 THEN n.valor_contabil\n"
           "     ELSE 0 END";
}
// Entries with their note and the company's producer parameters.
std::string Entradas()
{
    // The inner join leaves out entries that have no fiscal note, while a company without a
    // parameter row stays in. The joins and conditions appended by the callers depend on the alias
    // n given here.
    return "  FROM korvo_fis.v_nota_entrada_icms n\n"
           "  JOIN korvo_nfe.nota_fiscal nf ON nf.id_nota_fiscal = n.id_nota_fiscal\n"
           "  LEFT JOIN korvo_pec.parametros pp ON pp.codigo_empresa = n.codigo_empresa\n";
}
// Entries with their place: the rural property's city when the note names one, else the document's state.
std::string LocalDaEntrada()
{
    // Expects the caller to have joined the entry note as ne before this text. The join to the
    // state table is an inner one, so an entry whose resolved state is not registered there leaves
    // the sums.
    return "  LEFT JOIN korvo_pec.propriedade_rural pr ON pr.id_propriedade_rural = ne.id_propriedade_rural\n"
           "  LEFT JOIN korvo_fin.cidade cpr ON cpr.id_cidade = pr.id_cidade\n"
           "  JOIN korvo_mat.estado es ON es.uf = COALESCE(cpr.uf, n.uf)\n";
}
// The month's valid exits of the group that the declaration counts.
std::string SaidasValidas()
{
    // Holds both FROM and WHERE, so a caller can only add conditions, a GROUP BY or a closing
    // parenthesis after it. Codes are truncated before the comparison, so 5602.01 is excluded just
    // like 5602, and exits dated before 2003 do not count even if the requested month is older.
    return "  FROM korvo_fis.v_nota_saida_icms n\n"
           " WHERE " + NoGrupoDaEmpresa("n.codigo_empresa") + " AND " + NotaValidaNaoIsenta("n") +
           " AND n.cfop IS NOT NULL AND trunc(n.cfop) NOT IN (1602, 5602)\n"
           "   AND n.data_emissao >= DATE '2003-01-01' AND" + NosDiasDoPeriodo("n.data_emissao") + "\n";
}

// Finds the accountant in the exercise configuration valid in the month, through the company's
// branch links or, where a configuration's company has none, by that company itself. Validity is
// compared by whole months: a configuration from 15/03 to 10/06 covers March to June. One with a
// null end date is not found. The CPF keeps digits only and is zero-filled on the left, so
// 123456789 becomes 00123456789, and a missing one becomes eleven zeros.
const std::string kTipo20 =
    "SELECT DISTINCT lpad(left(COALESCE(btrim(korvo.so_numero(c.contador_cpf)), ''), 11), 11, '0') AS cpf,\n"
    "       rpad(COALESCE(c.contador_nome, ''), 50) AS nome\n"
    "  FROM korvo_fis.configuracao_exercicio c\n"
    "  LEFT JOIN korvo_fis.filial f ON f.codigo_empresa = c.codigo_empresa\n"
    " WHERE COALESCE(f.codigo_empresa_filial, c.codigo_empresa) = :codigo_empresa\n"
    "   AND date_trunc('month', c.data_inicio) <= make_date(CAST(:ano AS integer), CAST(:mes AS integer), 1)\n"
    "   AND (date_trunc('month', c.data_final) + interval '1 month - 1 day')::date\n"
    "       >= make_date(CAST(:ano AS integer), CAST(:mes AS integer), 1)\n"
    " ORDER BY 1, 2";

// Apart from the registration number and the company name, the columns echo the run's options,
// which Abre binds by name. The casts give the bare parameters a type. Month 3 becomes 03 and 42
// workers become 00042. The function in the WHERE decides which companies declare, with one line
// for each of them found.
const std::string kTipo21 =
    "SELECT " + Inscricao("e.inscricao_estadual", 9) + " AS inscricao_estadual,\n"
    "       rpad(COALESCE(e.razao_social, ''), 50) AS razao_social,\n"
    "       to_char(CAST(:mes AS integer), 'FM00') AS mes, to_char(CAST(:ano AS integer), 'FM0000') AS ano,\n"
    "       CAST(:tipo_declaracao AS integer)::text AS tipo_declaracao,\n"
    "       CAST(:regime_apuracao AS integer)::text AS regime_apuracao,\n"
    "       CAST(:porte_empresa AS integer)::text AS porte_empresa,\n"
    "       CAST(:apuracao_consolidada AS integer)::text AS apuracao_consolidada,\n"
    "       CAST(:apuracao_centralizada AS integer)::text AS apuracao_centralizada,\n"
    "       CAST(:transferencia_credito AS integer)::text AS transferencia_credito,\n"
    "       CAST(:creditos_presumidos AS integer)::text AS creditos_presumidos,\n"
    "       CAST(:creditos_incentivos_fiscais AS integer)::text AS creditos_incentivos_fiscais,\n"
    "       CAST(:movimento AS integer)::text AS movimento,\n"
    "       CAST(:substituto_tributario AS integer)::text AS substituto_tributario,\n"
    "       CAST(:escrita_contabil AS integer)::text AS escrita_contabil,\n"
    "       to_char(abs(CAST(:quantidade_trabalhadores AS integer)), 'FM00000') AS quantidade_trabalhadores\n"
    "  FROM korvo_fis.empresa e\n"
    " WHERE e.codigo_empresa IN (SELECT korvo_fis.empresas_declarantes(:codigo_empresa))\n"
    " ORDER BY e.codigo_empresa";

// The CFOP is cut to its whole part and written in five digits, so 1102 becomes 01102. Grouping
// also by company means that two companies of the group using the same CFOP get a line each. The
// tax is rounded per row before summing: two rows of 0.125 give 0.26, not 0.25. The left join
// keeps entries without an entry note, which then take the document's state.
const std::string kTipo22 =
    "SELECT to_char(trunc(n.cfop), 'FM00000') AS cfop,\n"
    "       " + Valor("sum(n.valor_contabil)") + " AS valor_contabil,\n"
    "       " + Valor("sum(" + SeEntradaDeProdutorConta("FE", "n.base_calculo_icms") + ")") + " AS base_calculo,\n"
    "       " + Valor("sum(" + SeEntradaDeProdutorConta("FE", "round(n.valor_icms, 2)") + ")") + " AS imposto_creditado,\n"
    "       " + Valor("sum(n.valor_icms_isentas)") + " AS isentas,\n"
    "       " + Valor("sum(n.valor_icms_outras)") + " AS outras\n" +
    Entradas() +
    "  LEFT JOIN korvo_mat.nota_entrada ne ON ne.sequencial_nota = n.sequencial_nota\n" +
    LocalDaEntrada() +
    " WHERE " + NoGrupoDaEmpresa("n.codigo_empresa") + " AND " + NotaValidaNaoIsenta("n") + " AND n.cfop IS NOT NULL AND" +
    NosDiasDoPeriodo(DataDaEntrada("n")) + "\n"
    " GROUP BY trunc(n.cfop), n.codigo_empresa\n"
    " ORDER BY trunc(n.cfop), n.codigo_empresa";

// Exits need no producer rule, so the columns are summed as they stand. The rows come from
// SaidasValidas, the same text that feeds items 060 to 100 of record 24; changing the filter there
// moves both records together.
const std::string kTipo23 =
    "SELECT to_char(trunc(n.cfop), 'FM00000') AS cfop,\n"
    "       " + Valor("sum(n.valor_contabil)") + " AS valor_contabil, " + Valor("sum(n.base_calculo_icms)") + " AS base_calculo,\n"
    "       " + Valor("sum(n.valor_icms)") + " AS imposto_debitado, " + Valor("sum(n.valor_icms_isentas)") + " AS isentas,\n"
    "       " + Valor("sum(n.valor_icms_outras)") + " AS outras\n" +
    SaidasValidas() +
    " GROUP BY trunc(n.cfop), n.codigo_empresa\n"
    " ORDER BY trunc(n.cfop), n.codigo_empresa";

// Item records: one row per item, in the order written.
const std::string kTipo24 =
    "SELECT v.item, " + Valor("v.valor") + " AS valor\n"
    "  FROM (SELECT sum(n.valor_contabil) AS vc,\n"
    "               sum(" + SeEntradaDeProdutorConta("FE", "n.base_calculo_icms") + ") AS bc,\n"
    "               sum(" + SeEntradaDeProdutorConta("FE", "round(n.valor_icms, 2)") + ") AS ic,\n"
    "               sum(" + SeEntradaDeProdutorConta("FE", "n.valor_icms_isentas") + ") AS it,\n"
    "               sum(" + OutrasDaEntrada("FE") + ") AS ou\n"
    "       " + Entradas() +
    "          JOIN korvo_mat.nota_entrada ne ON ne.sequencial_nota = n.sequencial_nota\n"
    "       " + LocalDaEntrada() +
    "         WHERE " + NoGrupoDaEmpresa("n.codigo_empresa") + " AND " + NotaValidaNaoIsenta("n") + " AND" + NosDiasDoPeriodo(DataDaEntrada("n")) +
    ") e,\n"
    "       (SELECT sum(n.valor_contabil) AS vc, sum(n.base_calculo_icms) AS bc, sum(n.valor_icms) AS ic,\n"
    "               sum(n.valor_icms_isentas) AS it, sum(n.valor_icms_outras) AS ou\n"
    "       " + SaidasValidas() + ") s\n"
    " CROSS JOIN LATERAL (VALUES (1, '010', e.vc), (2, '020', e.bc), (3, '030', e.ic), (4, '040', e.it),\n"
    "                            (5, '050', e.ou), (6, '060', s.vc), (7, '070', s.bc), (8, '080', s.ic),\n"
    "                            (9, '090', s.it), (10, '100', s.ou)) v(ordem, item, valor)\n"
    " ORDER BY v.ordem";

// Turns the single assessment row of the period into one row per item, ordered by the hidden first
// column. Items with a constant 0 never reach the file, because GravaItens skips zero amounts.
// Without a matching assessment of type P the query is empty and the record has no lines.
const std::string kTipo25 =
    "SELECT v.item, " + Valor("v.valor") + " AS valor\n"
    "  FROM korvo_fis.apuracao_icms a\n"
    " CROSS JOIN LATERAL (VALUES (1, '010', a.valor_saida), (2, '020', 0), (3, '030', 0), (4, '040', 0),\n"
    "                            (5, '050', a.estorno_credito), (6, '060', 0),\n"
    "                            (7, '070', " + AjustesDoPeriodo("D", "a.id_apuracao_icms") + "),\n"
    "                            (8, '990', a.total_debito)) v(ordem, item, valor)\n"
    " WHERE a.tipo = 'P' AND a.id_apuracao_icms = :id_apuracao_icms\n"
    " ORDER BY v.ordem";

// The series fills in the items that have no source: g = 1 gives order 3 and item 030, g = 14
// gives order 16 and item 160. As their amount is 0, GravaItens writes none of them; the file can
// carry only items 010, 020 and 990.
const std::string kTipo26 =
    "SELECT v.item, " + Valor("v.valor") + " AS valor\n"
    "  FROM korvo_fis.apuracao_icms a\n"
    " CROSS JOIN LATERAL (SELECT 1 AS ordem, '010' AS item, a.saldo_credor_periodo_anterior AS valor\n"
    "                     UNION ALL SELECT 2, '020', a.valor_entrada\n"
    "                     UNION ALL SELECT 2 + g, to_char(20 + 10 * g, 'FM000'), 0 FROM generate_series(1, 14) g\n"
    "                     UNION ALL SELECT 99, '990', a.total_credito) v\n"
    " WHERE a.tipo = 'P' AND a.id_apuracao_icms = :id_apuracao_icms\n"
    " ORDER BY v.ordem";

// The balance is worked out in both directions and GravaItens drops the side that is not positive.
// With debits 1000, credits 600, dcip 100 and 400 to collect, items 120 and 999 are both 300,
// while 140 and 190 are -300 and have no line. With debits 500, credits 800, dcip 50 and 300 to
// carry forward, 140, 190 and 998 are 350 instead. Item 998 stays 0 when nothing is carried
// forward, whatever the dcip.
const std::string kTipo30 =
    "SELECT v.item, " + Valor("v.valor") + " AS valor\n"
    "  FROM (SELECT a.total_debito AS d, a.total_credito AS c, CAST(:dcip AS numeric) AS dcip,\n"
    "               a.imposto_recolher AS recolher, a.saldo_credor_transportar AS transportar\n"
    "          FROM korvo_fis.apuracao_icms a WHERE a.id_apuracao_icms = :id_apuracao_icms) a\n"
    " CROSS JOIN LATERAL (VALUES (1, '010', COALESCE(a.d, 0)), (2, '040', COALESCE(a.d, 0)), (3, '075', a.dcip),\n"
    "                            (4, '050', COALESCE(a.c, 0)), (5, '080', COALESCE(a.c, 0) + a.dcip),\n"
    "                            (6, '120', COALESCE(a.d - a.dcip - a.c, 0)),\n"
    "                            (7, '999', COALESCE(a.recolher, 0) - a.dcip),\n"
    "                            (8, '140', COALESCE(a.c + a.dcip - a.d, 0)),\n"
    "                            (9, '190', COALESCE(a.c + a.dcip - a.d, 0)),\n"
    "                            (10, '998', CASE WHEN COALESCE(a.transportar, 0) = 0 THEN 0\n"
    "                                             ELSE a.transportar + a.dcip END)) v(ordem, item, valor)\n"
    " ORDER BY v.ordem";

// Substitution: four kinds of exit lines of the scratch set's companies (the
// returns of purchases, the sale lines, the loose lines, and the complement
// notes, each note's value once whatever its tax rows) and the ST assessment
// rows of their periods of the month.
std::string TributoDaNota(const std::string& coluna, const std::string& condicao)
{
    // A subquery tied to the alias nf of the surrounding query. Being a single value, it cannot
    // multiply the note's row as a join to the tax rows would. It is null when the note has no
    // matching tax row, and the COALESCE around the outer sum turns that into 0.
    return "(SELECT sum(t." + coluna + ") FROM korvo_fis.tributacao_saida t\n"
           "  WHERE t.id_nota_fiscal = nf.id_nota_fiscal AND " + condicao + ")";
}
// Exit notes of the month in the books whose category marks register 54 of the kind.
std::string NotasDoRegistro54(const std::string& tipo)
{
    // Opens the FROM of a branch of record 32. The text must be followed by further joins or by
    // NotasDoMes, which brings the WHERE; the branch of kind C writes its joins out itself.
    return "                  FROM korvo_mat.nota_saida ns\n"
           "                  JOIN korvo_ven.categoria_pedido cp ON cp.categoria = ns.categoria\n"
           "                   AND cp.livro_fiscal = 1 AND cp.registro_54 = 1 AND cp.tipo_registro_54 = '" + tipo + "'\n";
}
// Supplies the WHERE, so it goes after the last join and before SemDevolucao, which only adds a
// condition. The companies are those of scratch key 1, which Gera resets to the one requested. The
// COALESCE keeps notes with a null status: NOT IN over a null would discard them.
std::string NotasDoMes()
{
    return "                 WHERE ns.codigo_empresa IN (SELECT c.numero FROM korvo.clausula_in c WHERE c.chave = 1)\n"
           "                   AND COALESCE(ns.situacao, ' ') NOT IN ('C', 'R')\n"
           "                   AND" + NosDiasDoPeriodo("ns.data_emissao") + "\n";
}
// The fiscal items of a sales note to a customer; a return note's lines come from the return.
std::string ItensDeVenda(const std::string& visao)
{
    // The view chooses which items belong to the branch, but quantities and taxes are read from
    // the item row itself. Notes whose entity is not registered as a customer drop out through the
    // inner join.
    return "                  JOIN korvo_nfe.nota_fiscal nf ON nf.sequencial_nota = ns.sequencial_nota\n"
           "                   AND nf.codigo_empresa = ns.codigo_empresa AND nf.tipo_nota = 'S'\n"
           "                  JOIN korvo_fin.cliente cl ON cl.id_entidade = nf.id_entidade\n"
           "                  JOIN " + visao + " v ON v.id_nota_fiscal = nf.id_nota_fiscal\n"
           "                  JOIN korvo_nfe.item_nota i ON i.id_item_nota = v.id_item_nota\n";
}
// Must accompany both sale branches: a return note already contributes through the first branch of
// record 32, and without this condition its items could be added a second time.
std::string SemDevolucao()
{
    return "                   AND NOT EXISTS (SELECT 1 FROM korvo_mat.nota_devolucao d WHERE d.sequencial_nota_saida = "
           "ns.sequencial_nota)\n";
}
// Both inner selects are sums without GROUP BY, so each gives exactly one row even in a month
// without notes or assessments, and the cross join always has something to turn into items. The
// branches of the union match by position (product, IPI, base, ICMS, ST base), so a new column
// must be added to all four. UNION ALL is needed because two identical lines are both real. A
// previous balance of 200 and other credits of 50 give 250 in item 130.
const std::string kTipo32 =
    "SELECT v.item, " + Valor("v.valor") + " AS valor\n"
    "  FROM (SELECT COALESCE(sum(c.produto), 0) AS produto, COALESCE(sum(c.ipi), 0) AS ipi,\n"
    "               COALESCE(sum(c.base), 0) AS base, COALESCE(sum(c.icms), 0) AS icms,\n"
    "               COALESCE(sum(c.base_st), 0) AS base_st\n"
    "          FROM (SELECT d.quantidade * d.valor_unitario AS produto, d.valor_ipi_nfe AS ipi,\n"
    "                       CASE WHEN COALESCE(d.aliquota_icms_nfe, 0) <> 0 THEN d.base_calculo_icms ELSE 0 END AS base,\n"
    "                       d.valor_icms_nfe AS icms, d.base_calculo_icms_st AS base_st\n" +
    NotasDoRegistro54("I") +
    "                  JOIN korvo_mat.nota_devolucao nd ON nd.sequencial_nota_saida = ns.sequencial_nota\n"
    "                  JOIN korvo_mat.entrada_nota_devolucao ed ON ed.sequencial_nota_devolucao = nd.sequencial_nota_devolucao\n"
    "                  JOIN korvo_mat.item_nota_devolucao d ON d.sequencial_entrada_devolucao = ed.sequencial_entrada_devolucao\n" +
    NotasDoMes() +
    "                UNION ALL\n"
    "                SELECT i.quantidade * i.valor_unitario, i.vlr_ipi_item,\n"
    "                       CASE WHEN COALESCE(i.aliquota_icms, 0) <> 0 THEN i.quantidade * i.valor_unitario ELSE 0 END,\n"
    "                       i.valor_icms, i.base_calculo_icms_st\n" +
    NotasDoRegistro54("I") + ItensDeVenda("korvo_ven.item_saida_produto") + NotasDoMes() + SemDevolucao() +
    "                UNION ALL\n"
    "                SELECT i.total_item, i.vlr_ipi_item,\n"
    "                       CASE WHEN COALESCE(i.aliquota_icms, 0) <> 0 THEN i.total_item ELSE 0 END,\n"
    "                       i.valor_icms, i.base_calculo_icms_st\n" +
    NotasDoRegistro54("I") + ItensDeVenda("korvo_mat.item_nota_servico") + NotasDoMes() + SemDevolucao() +
    "                UNION ALL\n"
    "                SELECT ns.valor_total,\n"
    "                       " + TributoDaNota("imposto_debitado", "t.tipo_imposto = 2 AND t.codigo_tipo_tributacao = 1") + ",\n"
    "                       " + TributoDaNota("base_calculo", "t.tipo_imposto = 1") + ",\n"
    "                       " + TributoDaNota("imposto_debitado", "t.tipo_imposto = 1 AND t.codigo_tipo_tributacao = 1") + ",\n"
    "                       " + TributoDaNota("base_calculo", "t.tipo_imposto = 1 AND t.codigo_tipo_tributacao = 4") + "\n"
    "                  FROM korvo_mat.nota_saida ns\n"
    "                  JOIN korvo_ven.categoria_pedido cp ON cp.categoria = ns.categoria\n"
    "                  LEFT JOIN korvo_nfe.nota_fiscal nf ON nf.sequencial_nota = ns.sequencial_nota\n"
    "                                                    AND nf.codigo_empresa = ns.codigo_empresa AND nf.tipo_nota = 'S'\n"
    "                 WHERE ns.codigo_empresa IN (SELECT c.numero FROM korvo.clausula_in c WHERE c.chave = 1)\n"
    "                   AND COALESCE(ns.situacao, ' ') NOT IN ('C', 'R')\n"
    "                   AND" + NosDiasDoPeriodo("ns.data_emissao") + "\n"
    "                   AND cp.livro_fiscal = 1 AND cp.registro_54 = 1 AND cp.tipo_registro_54 = 'C') c) m,\n"
    "       (SELECT COALESCE(sum(st.valor_saida), 0) AS saida,\n"
    "               COALESCE(sum(st.saldo_credor_periodo_anterior), 0) AS anterior,\n"
    "               COALESCE(sum(" + AjustesDoPeriodo("C", "a.id_apuracao_icms") + "), 0) AS outros,\n"
    "               COALESCE(sum(st.imposto_recolher), 0) AS recolher,\n"
    "               COALESCE(sum(st.saldo_credor_transportar), 0) AS transportar\n"
    "          FROM korvo_fis.apuracao_icms_st st\n"
    "          JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = st.id_apuracao_icms\n"
    "         WHERE a.tipo = 'P' AND a.mes = :mes AND a.ano = :ano\n"
    "           AND a.codigo_empresa IN (SELECT c.numero FROM korvo.clausula_in c WHERE c.chave = 1)) s\n"
    " CROSS JOIN LATERAL (VALUES (1, '010', m.produto), (2, '020', m.ipi), (3, '030', 0), (4, '040', m.base),\n"
    "                            (5, '050', m.icms), (6, '060', m.base_st), (7, '070', s.saida), (8, '080', s.saida),\n"
    "                            (9, '090', s.anterior), (10, '100', 0), (11, '110', 0), (12, '120', s.outros),\n"
    "                            (13, '130', s.outros + s.anterior), (14, '140', 0), (15, '150', 0), (16, '155', 0),\n"
    "                            (17, '160', 0), (18, '999', s.recolher), (19, '998', s.transportar)) v(ordem, item, valor)\n"
    " ORDER BY v.ordem";

// The CFOPs of electric energy and fuels.
std::string CfopDeEnergia()
{
    // Record 49 tests this list twice, with the result on opposite branches, so an entry's ST goes
    // to exactly one of its two ST columns. A null CFOP does not match the list and lands in the
    // column for other products.
    return "trunc(n.cfop) IN (1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 2250, 2251, 2252, 2253, 2254,\n"
           "                  2255, 2256, 2257, 3250, 3251, 1651, 1652, 1653, 1658, 1659, 1660, 1661, 1662,\n"
           "                  1663, 1664, 2651, 2652, 2653, 2658, 2659, 2660, 2661, 2662, 2663, 2664)";
}

// The states records read a side's month by its dates, as records 22 to 24 do:
// bounded besides by a list of the month's documents, which the planner takes
// for a few rows, they joined each document's place by nested loops (record
// 50 took 5.3 s instead of 3.1 with two years of history).
const std::string kTipo49 =
    "SELECT d.uf, " + Valor("d.vc") + " AS valor_contabil, " + Valor("d.bc") + " AS base_calculo, " + Valor("d.ou") +
    " AS outras,\n"
    "       " + Valor("d.en") + " AS st_petr_energia, " + Valor("d.st") + " AS st_outros_prod\n"
    "  FROM (SELECT rpad(COALESCE(cpr.uf, n.uf), 2) AS uf, sum(n.valor_contabil) AS vc,\n"
    "               sum(round(" + SeEntradaDeProdutorConta("F", "n.base_calculo_icms") + ", 2)) AS bc,\n"
    "               sum(round(" + SeEntradaDeProdutorConta("F", "n.valor_icms_isentas") + ", 2) + round(" +
    OutrasDaEntrada("F") + ", 2)) AS ou,\n"
    "               sum(CASE WHEN " + CfopDeEnergia() + " THEN n.valor_icms_st ELSE 0 END) AS en,\n"
    "               sum(CASE WHEN " + CfopDeEnergia() + " THEN 0 ELSE n.valor_icms_st END) AS st\n"
    "       " + Entradas() +
    "          JOIN korvo_mat.nota_entrada ne ON ne.sequencial_nota = n.sequencial_nota\n"
    "          LEFT JOIN korvo_pec.propriedade_rural pr ON pr.id_propriedade_rural = ne.id_propriedade_rural\n"
    "          LEFT JOIN korvo_fin.cidade cpr ON cpr.id_cidade = pr.id_cidade\n"
    "         WHERE " + NoGrupoDaEmpresa("n.codigo_empresa") + " AND " + NotaValidaNaoIsenta("n") + " AND" + NosDiasDoPeriodo("n.data_emissao") + "\n"
    "         GROUP BY rpad(COALESCE(cpr.uf, n.uf), 2)) d\n"
    " ORDER BY d.uf";

// The condition nao splits value and base between two pairs of columns: true for entity types F
// and E or a registration text starting with I, and false when both are null. The state comes
// first from the note's property, then from the sale's, then from the exit. LIMIT 1 keeps one row
// per exit; a note linked to several sales would otherwise be summed once per sale. The rows do
// not pass through SaidasValidas, so its CFOP exclusions do not apply here.
const std::string kTipo50 =
    "SELECT d.uf, " + Valor("d.vcn") + " AS valor_cont_nao_contr, " + Valor("d.vcc") + " AS valor_contabil_contr,\n"
    "       " + Valor("d.bcn") + " AS base_calculo_nao_contr, " + Valor("d.bcc") + " AS base_calculo_contr,\n"
    "       " + Valor("d.ou") + " AS outras, " + Valor("d.st") + " AS icms_st\n"
    "  FROM (SELECT rpad(COALESCE(prn.uf, pdv.uf, n.uf), 2) AS uf,\n"
    "               sum(CASE WHEN x.nao THEN n.valor_contabil ELSE 0 END) AS vcn,\n"
    "               sum(CASE WHEN x.nao THEN 0 ELSE n.valor_contabil END) AS vcc,\n"
    "               sum(CASE WHEN x.nao THEN n.base_calculo_icms ELSE 0 END) AS bcn,\n"
    "               sum(CASE WHEN x.nao THEN 0 ELSE n.base_calculo_icms END) AS bcc,\n"
    "               sum(COALESCE(n.valor_icms_isentas, 0) + COALESCE(n.valor_icms_outras, 0)) AS ou,\n"
    "               sum(n.valor_icms_st) AS st\n"
    "          FROM korvo_fis.v_nota_saida_icms n\n"
    // The state of the rural property the note or its point-of-sale sale names, else the exit's.
    "          LEFT JOIN korvo_mat.nota_saida ns ON ns.sequencial_nota = n.sequencial_nota\n"
    "                                           AND ns.codigo_empresa = n.codigo_empresa\n"
    "          LEFT JOIN korvo_coop.propriedade_rural prn ON prn.id_propriedade_rural = ns.id_propriedade_rural\n"
    "          LEFT JOIN LATERAL (SELECT pr.uf FROM korvo_fin.venda_pdv_nota vn\n"
    "                               JOIN korvo_fin.venda_pdv vp ON vp.id_venda_pdv = vn.id_venda_pdv\n"
    "                               JOIN korvo_coop.propriedade_rural pr ON pr.id_propriedade_rural = vp.id_propriedade_rural\n"
    "                              WHERE vn.sequencial_nota_saida = ns.sequencial_nota\n"
    "                              ORDER BY vp.id_venda_pdv LIMIT 1) pdv ON true\n"
    "         CROSS JOIN LATERAL (SELECT COALESCE(n.tipo_entidade IN ('F', 'E'), false)\n"
    "                                    OR upper(COALESCE(n.rg_inscricao, '')) LIKE 'I%' AS nao) x\n"
    "         WHERE " + NoGrupoDaEmpresa("n.codigo_empresa") + " AND " + NotaValidaNaoIsenta("n") + " AND" + NosDiasDoPeriodo("n.data_emissao") + "\n"
    "         GROUP BY rpad(COALESCE(prn.uf, pdv.uf, n.uf), 2)) d\n"
    " ORDER BY d.uf";

// Tax rows of the scratch set's entry notes of the month, each distinct row once per note.
const std::string kTipo51 =
    "SELECT v.item, " + Valor("v.valor") + " AS valor\n"
    "  FROM (SELECT COALESCE(sum(CASE WHEN t.tipo_imposto = 11 AND t.codigo_tipo_tributacao = 1\n"
    "                                 THEN t.base_calculo END), 0) AS i010,\n"
    "               COALESCE(sum(CASE WHEN t.tipo_imposto = 2 AND t.codigo_tipo_tributacao = 1\n"
    "                                 THEN t.imposto_creditado END), 0) AS i030,\n"
    "               COALESCE(sum(CASE WHEN t.tipo_imposto = 1 AND t.codigo_tipo_tributacao = 5\n"
    "                                 THEN t.imposto_creditado END), 0) AS i040\n"
    "          FROM (SELECT DISTINCT t.sequencial_nota_entrada, t.codigo_tipo_tributacao, t.tipo_imposto,\n"
    "                       t.base_calculo, t.imposto_creditado\n"
    "                  FROM korvo_mat.tributacao_entrada t\n"
    "                  JOIN korvo_mat.nota_entrada ne ON ne.sequencial_nota = t.sequencial_nota_entrada\n"
    "                  JOIN korvo_mat.categoria_nota_entrada cat ON cat.sequencial_categoria_entrada = ne.categoria\n"
    "                  LEFT JOIN korvo_pec.propriedade_rural pr ON pr.id_propriedade_rural = ne.id_propriedade_rural\n"
    "                  LEFT JOIN korvo_fin.cidade cpr ON cpr.id_cidade = pr.id_cidade\n"
    "                  JOIN korvo_mat.estado es ON es.uf = COALESCE(cpr.uf, ne.uf)\n"
    "                 WHERE ne.codigo_empresa IN (SELECT c.numero FROM korvo.clausula_in c WHERE c.chave = 1)\n"
    "                   AND COALESCE(ne.situacao, ' ') NOT IN ('C', 'R')\n"
    "                   AND" + NosDiasDoPeriodo("ne.data_livro") + "\n"
    "                   AND COALESCE(cat.livro_fiscal, 0) = 1 AND COALESCE(cat.isenta_valor_contabil, 0) <> 1\n"
    "                   AND (COALESCE(ne.base_icms, 0) + COALESCE(ne.valor_icms, 0) <> 0\n"
    "                        OR COALESCE(ne.valor_total, 0) = 0)) t) s\n"
    " CROSS JOIN LATERAL (VALUES (1, '010', s.i010), (2, '020', 0), (3, '030', s.i030), (4, '040', s.i040),\n"
    "                            (5, '050', 0), (6, '980', s.i010 + s.i030 + s.i040), (7, '060', 0), (8, '070', 0),\n"
    "                            (9, '080', 0), (10, '090', 0), (11, '990', 0)) v(ordem, item, valor)\n"
    " ORDER BY v.ordem";

// An empty grid cell arrives as null and counts as zero, so the sums and formatted fields below
// need no test of their own.
double Numero(const Variant& v) { return v.IsNull() ? 0.0 : v.AsDouble(); }

// Pads with zeros to at least the given width and does not cut a longer number: 33 in width 4
// gives 0033, while 123456 in width 5 stays at six digits.
std::string Digitos(const Variant& v, int largura)
{
    // The value passes through a double, which holds whole numbers exactly up to about 9 times 10
    // to the 15th. The widest field requested here has 15 digits and fits within that.
    const long long n = std::llround(Numero(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", largura, n);
    return buf;
}

// Four places, as the currency sum of the window keeps them.
double Arredonda4(double v) { return std::round(v * 10000.0) / 10000.0; }

// The length test accepts only a full ten-character date, so a two-digit year or a date followed
// by a time is refused even if it could be parsed. Gera uses the answer to refuse the run; Grava
// uses only the date.
bool TemDataValida(const std::string& texto, TDateTime& data)
{
    const std::string t = Trim(texto);
    return t.size() == 10 && TryStrToDateTime(t, data);
}

} // namespace

// Formats a typed amount as cents in 17 digits: 1234.56 becomes 00000000000123456. Null gives 17
// zeros.
std::string ValorDigitadoDIME(const Variant& v)
{
    // Rounding is needed because a product such as 1.15 * 100 falls just below 115 in floating
    // point, and plain truncation would lose a cent.
    const long long centavos = std::llround(Numero(v) * 100.0);
    char buf[40];
    // The sign is written apart because the padding width would otherwise count it as a digit;
    // -1.50 becomes a minus followed by 17 digits.
    if (centavos < 0) std::snprintf(buf, sizeof buf, "-%017lld", -centavos);
    else std::snprintf(buf, sizeof buf, "%017lld", centavos);
    return buf;
}

// Single way in for the declaration's queries. It walks the parameters the SQL really has and
// looks each one up by name, so a query may use any subset of the known names. The dcip argument
// matters only to record 30, the one text that names it.
void TGeradorDIME::Abre(TQuery& q, const std::string& sql, double dcip)
{
    q.Close();
    // The text is replaced only when it differs, so opening the same query again, as happens with
    // record 20, just binds and runs it.
    if (q.SQL().Text() != sql) q.SQL().SetText(sql);
    const TOpcoesDIME& o = Opcoes;
    // Only the start date of the request decides the month. A start of 15/03/2024 gives year 2024,
    // month 3, and a period from 01/03 to 31/03.
    const TDateParts mes = DecodeDate(Pedido.DataInicial);
    const std::pair<const char*, int> opcoes[] = {
        {"TIPO_DECLARACAO", o.TipoDeclaracao}, {"REGIME_APURACAO", o.RegimeApuracao},
        {"PORTE_EMPRESA", o.PorteEmpresa}, {"APURACAO_CONSOLIDADA", o.ApuracaoConsolidada},
        {"APURACAO_CENTRALIZADA", o.ApuracaoCentralizada}, {"TRANSFERENCIA_CREDITO", o.TransferenciaCredito},
        {"CREDITOS_PRESUMIDOS", o.CreditosPresumidos}, {"CREDITOS_INCENTIVOS_FISCAIS", o.CreditosIncentivosFiscais},
        {"MOVIMENTO", o.Movimento}, {"SUBSTITUTO_TRIBUTARIO", o.SubstitutoTributario},
        {"ESCRITA_CONTABIL", o.EscritaContabil}, {"QUANTIDADE_TRABALHADORES", o.QuantidadeTrabalhadores},
        {"CODIGO_EMPRESA", Pedido.Empresa}, {"ID_APURACAO_ICMS", Pedido.IdApuracaoIcms}, {"ANO", mes.year}, {"MES", mes.month}};
    for (int i = 0; i < q.Params().Count(); ++i) {
        TParam& p = q.Params()[i];
        // The SQL writes its parameters in lower case and the table above has them in upper case,
        // so the names are brought to one case before comparing.
        const std::string nome = UpperCaseAscii(p.Name());
        bool achou = false;
        for (const auto& [n, valor] : opcoes)
            if (nome == n) {
                p.SetInteger(valor);
                achou = true;
            }
        if (nome == "DCIP") {
            p.SetFloat(dcip);
            achou = true;
        } else if (nome == "DATA_INICIAL" || nome == "DATA_FINAL") {
            p.SetDate(nome == "DATA_INICIAL" ? PrimeiroDiaDoMes(mes.year, mes.month) : UltimoDiaDoMes(mes.year, mes.month));
            achou = true;
        }
        // A parameter added to a SQL text without a value here stops the run with its name,
        // instead of opening the query with an unbound value.
        if (!achou) throw Exception("Parâmetro " + p.Name() + " sem valor na geração da DIME.");
    }
    q.Open();
}

// Writes the item lines of one record type in the order the query returns them. It also drops
// empty and zero amounts, which is why the SQL can list items with a constant 0 without affecting
// the file.
void TGeradorDIME::GravaItens(TEscritorFixo& escritor, TQuery& q, const std::string& sql, const char* tipo,
                              const char* quadro, double dcip)
{
    const TRegistrosDIME& r = Registros();
    // The type must be one of the six item layouts listed below, as the pointer stays null for any
    // other. A new item record needs its layout added to this list as well as to Registros().
    const TRegistroFixo* reg = nullptr;
    for (const TRegistroFixo* x : {&r.R24, &r.R25, &r.R26, &r.R30, &r.R32, &r.R51})
        if (x->Nome() == tipo) reg = x;
    Abre(q, sql, dcip);
    for (q.First(); !q.Eof(); q.Next()) {
        const std::string valor = q.FieldByName("VALOR").AsString();
        // Only amounts above zero are declared; a negative one has no line.
        if (valor.empty() || valor[0] == '-' || valor.find_first_not_of('0') == std::string::npos) continue;
        escritor.Grava(*reg, {tipo, quadro, q.FieldByName("ITEM").AsString(), valor});
    }
    q.Close();
}

// Writes the body in file order, from record 20 to the annual ones. It relies on Gera having
// validated the typed lines and filled the scratch key, and leaves the closing records to Gera
// because their counts depend on what was written here.
void TGeradorDIME::Grava(TEscritorFixo& escritor)
{
    const TRegistrosDIME& r = Registros();
    // Opens a query and writes one line per row without filtering, so zero amounts are written
    // here, unlike in GravaItens. The column names must match the record's field names.
    auto todas = [&](TQuery& q, const std::string& sql, const TRegistroFixo& reg) {
        Abre(q, sql);
        for (q.First(); !q.Eof(); q.Next()) escritor.Grava(reg, q);
        q.Close();
    };
    // Summed before anything is written because record 30 comes ahead of record 46 in the file but
    // deducts its total. Lines of 100.10 and 49.90 give 150.00, which becomes item 075 of record
    // 30. Rounding at each step keeps binary residue from building up.
    double dcip = 0;
    for (const TLinhaQuadro46& l : Quadro46) dcip = Arredonda4(dcip + Numero(l.Valor));

    // With this option off, records 20 to 50 are left out and their queries are not opened; record
    // 51 and the annual records do not depend on it.
    if (DeclaracaoIcms) {
        Abre(Q_Tipo20, kTipo20);
        // The accountant is checked before the first line is written: there must be a row, and the
        // CPF of each row returned is tested, not just the first one.
        ExigeLinha(Q_Tipo20, "Informe o contabilista (CPF e nome) na configuração do exercício da empresa que vale "
                             "no mês de referência.");
        for (Q_Tipo20.First(); !Q_Tipo20.Eof(); Q_Tipo20.Next())
            ConfereCpfContador(Q_Tipo20.FieldByName("CPF").AsString());
        // The loop above left the query at its end, so the record is written from a fresh opening
        // of the same SQL.
        todas(Q_Tipo20, kTipo20, r.R20);
        todas(Q_Tipo21, kTipo21, r.R21);
        todas(Q_Tipo22, kTipo22, r.R22);
        todas(Q_Tipo23, kTipo23, r.R23);
        GravaItens(escritor, Q_Tipo24, kTipo24, "24", "03");
        GravaItens(escritor, Q_Tipo25, kTipo25, "25", "04");
        GravaItens(escritor, Q_Tipo26, kTipo26, "26", "05");
        GravaItens(escritor, Q_Tipo30, kTipo30, "30", "09", dcip);
        // The value 2 is the only one that leaves record 32 out; any other value, including 0,
        // runs its query.
        if (Opcoes.SubstitutoTributario != 2) GravaItens(escritor, Q_Tipo32, kTipo32, "32", "11");

        for (const TLinhaQuadro12& l : Quadro12) {
            TDateTime data;
            // The answer can be ignored because Gera has already refused the run if a date in this
            // quadro did not parse. Without that earlier check the line would be written with an
            // unset date.
            TemDataValida(l.Data, data);
            escritor.Grava(r.R33, {"33", "12", Digitos(l.Origem, 1), Digitos(l.CodigoReceita, 4),
                                   FormatDateTime("ddmmyyyy", data), ValorDigitadoDIME(l.Valor), Digitos(l.Classe, 5),
                                   Digitos(l.Acordo, 15)});
        }
        double total46 = 0;
        int sequencia = 0;
        for (const TLinhaQuadro46& l : Quadro46) {
            char seq[16];
            // Lines are numbered in grid order from 001, not by a typed number, so reordering the
            // grid changes the sequence in the file.
            std::snprintf(seq, sizeof seq, "%03d", ++sequencia);
            escritor.Grava(r.R46, {"46", "46", seq, Digitos(l.IdentCodReg, 15), ValorDigitadoDIME(l.Valor),
                                   Digitos(l.Origem, 2)});
            total46 = Arredonda4(total46 + Numero(l.Valor));
        }
        // The closing line uses the fixed sequence 990, a zeroed code and origin 00. Its amount is
        // the same running sum that gave dcip, so it agrees with item 075 of record 30; the two
        // loops must go on adding in the same way. A sum of zero or less writes no total line.
        if (total46 > 0)
            escritor.Grava(r.R46, {"46", "46", "990", std::string(15, '0'), ValorDigitadoDIME(Variant(total46)), "00"});
        double total47 = 0;
        for (const TLinhaQuadro47& l : Quadro47) {
            escritor.Grava(r.R47, {"47", "47", Digitos(l.CodMunicipio, 5), ValorDigitadoDIME(l.ValorCompra)});
            total47 = Arredonda4(total47 + Numero(l.ValorCompra));
        }
        // The total takes the place of a municipality under the code 99999 and, like that of
        // record 46, is written only when positive.
        if (total47 > 0) escritor.Grava(r.R47, {"47", "47", "99999", ValorDigitadoDIME(Variant(total47))});

        // Totals of the state lines: the sum of the cents written.
        auto porEstado = [&](TQuery& q, const std::string& sql, const TRegistroFixo& reg, int valores) {
            // Adds up the texts of the amount columns while writing them, then writes a line for
            // state TT. Rows of 100.00 and 50.25 add 10000 and 5025, giving 00000000000015025.
            Abre(q, sql);
            std::vector<long long> total(valores, 0);
            for (q.First(); !q.Eof(); q.Next()) {
                escritor.Grava(reg, q);
                // The offset of 3 skips type, quadro and state. The number of amounts passed in
                // must match the layout: 5 for record 49 and 6 for record 50. Sums of cents in
                // long long stay exact, which doubles of this size would not guarantee.
                for (int i = 0; i < valores; ++i) total[i] += std::stoll(q.FieldByName(reg.Campos()[3 + i].Nome).AsString());
            }
            // The test is on rows and not on the amount, so states whose values are all zero still
            // get a total line, while a month without rows gets none.
            if (!q.IsEmpty()) {
                std::vector<std::string> linha = {reg.Nome(), reg.Nome(), "TT"};
                for (long long t : total) {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "%017lld", t);
                    linha.push_back(buf);
                }
                escritor.Grava(reg, linha);
            }
            q.Close();
        };
        porEstado(Q_Tipo49, kTipo49, r.R49, 5);
        porEstado(Q_Tipo50, kTipo50, r.R50, 6);
    }
    // Stands outside the condition above, so it is written for either setting of DeclaracaoIcms.
    // Item 980 is the sum of items 010, 030 and 040; amounts of 100, 20 and 5 give 125.
    GravaItens(escritor, Q_Tipo51, kTipo51, "51", "51");

    // A quadro without typed lines simply adds nothing. Gera has already made sure that at least
    // one of the five has a line when this option is on.
    if (ComplementarAnual)
        for (int q = 0; q < 5; ++q)
            for (const TLinhaAnual& l : Anual[q])
                escritor.Grava(r.Anuais[q], {kAnuais[q], kAnuais[q], Digitos(l.Item, 3), ValorDigitadoDIME(l.Conteudo)});
}

const TResultadoDeclaracao& TGeradorDIME::Executar()
{
    // Cleared first so that, if Gera throws, the member does not keep the result of an earlier
    // run. The reference returned points to this member, so the next run overwrites what the
    // caller sees.
    resultado_ = {};
    resultado_ = Gera();
    return resultado_;
}

// Ends in one of three ways: a refusal, returned with its text and no generated file; success,
// with ArquivoGerado set; or an exception for any other failure. The checks on the typed data come
// before the destination is opened, so those refusals do not involve the file.
TResultadoDeclaracao TGeradorDIME::Gera()
{
    TResultadoDeclaracao r;
    // Returns a copy of r, so a refusal raised after the destination was opened still carries the
    // warning already stored in it. The flag tells the caller whether to treat the text as an
    // error or as a notice.
    auto recusa = [&r](const std::string& texto, bool erro) {
        r.Recusa = texto;
        r.RecusaErro = erro;
        return r;
    };
    // The key is emptied before the insert; companies left by an earlier use would otherwise be
    // added to records 32 and 51.
    LimpaClausulaIN(1);
    InsereClausulaIN(1, Variant(Pedido.Empresa));

    // The annual option and the annual lines must agree. The option without lines and lines
    // without the option are both refused, so typed data is not left out of the file in silence.
    bool algumAnual = false;
    for (const auto& a : Anual) algumAnual = algumAnual || !a.empty();
    if (ComplementarAnual && !algumAnual) return recusa("Por favor Preencher a Declaração Complementar Anual", false);
    if (!ComplementarAnual && algumAnual)
        return recusa("Por favor selecionar a Declaração Complementar Anual e Excluir os Lançamentos \n"
                      "Realizados Caso Não Queira Entregar a Declaração Anual.",
                      false);
    // The dates are checked whatever DeclaracaoIcms says, so a bad date in this quadro refuses the
    // run even when its lines would not be written.
    for (const TLinhaQuadro12& l : Quadro12) {
        TDateTime data;
        if (!TemDataValida(l.Data, data))
            return recusa("Por favor verifique a data de vencimento informada nos registros do quadro 12!", true);
    }

    try {
        TArquivoDestino arquivo(Pedido.Arquivo);
        // Copied into r at once because the destination object no longer exists when the outer
        // catch runs, and that handler needs the warning.
        r.AvisoSobras = arquivo.AvisoSobras();
        TEscritorFixo escritor(arquivo.Texto());
        // Its reads plan as every declaration's do: with history, the month read by index
        // was estimated dear enough that compiling the expressions took seconds.
        TPlanoDeclaracao plano;
        // Only incomplete registration data becomes a refusal here; other exceptions go on to the
        // outer catch. Returning from this handler skips Fechar, ColocaArquivo and Concluir, so a
        // partly written body is not put in place.
        try {
            ConfereDeclarante(Pedido.Empresa, "korvo_fis.empresas_grupo");
            Grava(escritor);
        } catch (const EDeclaracaoIncompleta& e) {
            return recusa(e.what(), false);
        }
        const TRegistrosDIME& d = Registros();
        char n[16];
        std::snprintf(n, sizeof n, "%05d", escritor.Linhas());
        escritor.Grava(d.R98, {"98", "  ", n});
        std::snprintf(n, sizeof n, "%05d", escritor.Linhas() + 1);
        escritor.Grava(d.R99, {"99", "  ", n, "00001"});
        // The order matters: the text is closed before it is checked against the writer, and the
        // file is handed over and concluded only after that check. A failure in any of these steps
        // leaves ArquivoGerado false, because it is set last.
        arquivo.Fechar();
        escritor.Confere(arquivo);
        ColocaArquivo(arquivo, Pedido.RegistrarArquivo);
        arquivo.Concluir();
        // Read again because concluding the destination comes after the first copy was taken; the
        // result should carry the warning as it stands at the end.
        r.AvisoSobras = arquivo.AvisoSobras();
        r.ArquivoGerado = true;
        return r;
    } catch (...) {
        // Must be called inside the handler, while the exception is still active. It is expected
        // to leave by throwing, as no value is returned after it.
        RelancaComAviso(r.AvisoSobras);
    }
}

} // namespace korvo
