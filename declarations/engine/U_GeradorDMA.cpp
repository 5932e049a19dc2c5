/*
 * Writes the monthly DMA, a fixed-width text file, for a company and the companies declared with
 * it. Executar clears the kept result and calls Gera, which opens the destination, checks the
 * declarant and lets Grava fill the file before it is put in place. Grava pairs a query text with
 * a record layout for each record type, opens all the queries through Abre, checks the required
 * rows and then writes the lines in table order. The SQL formats values to the same widths as the
 * layouts, so a width or a column name must change on both sides together. An incomplete
 * registration comes back as a refusal text in the result, while other errors leave as exceptions.
 */
#include "declarations/engine/U_GeradorDMA.h"

#include "core/Exceptions.h"
#include "core/SafeFile.h"
#include "core/Strings.h"
#include "declarations/engine/U_Declarante.h"
#include "declarations/engine/U_FormatosDeclaracao.h"
#include "declarations/engine/U_MesDeclaracao.h"
#include "frame/dados/U_RegistroFixo.h"
#include "declarations/engine/U_TransacaoDeclaracao.h"

namespace korvo {

namespace {

using namespace declaracao;

// Fields shared by most records: year, month and the state registration.
std::vector<TCampoFixo> Prefixo(const char* tipo)
{
    // These four fields take 2 + 4 + 2 + 8 = 16 characters, the start of records 01 to 22. Records
    // 00 and 99 don't use them. The queries of those records must therefore return ano, mes and
    // inscricao_estadual.
    return {CampoFixo("TIPO", tipo), CampoNumero("ANO", 4), CampoNumero("MES", 2),
            Exige(CampoNumero("INSCRICAO_ESTADUAL", 8), "Informe a inscrição estadual da empresa no seu cadastro.")};
}

// Appends fields to a layout under construction. The order of the calls is the order of the
// columns in the record, so nesting Com and Valores12 the other way round would move fields.
std::vector<TCampoFixo> Com(std::vector<TCampoFixo> a, std::initializer_list<TCampoFixo> b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Adds a run of 12-digit amounts. Record 08, for example, is 16 characters of prefix, 2 of state
// and 5 x 12 of amounts, 78 in all. An amount of another width, like the 11 digits of OUTRAS in
// record 13, has to go through Com.
std::vector<TCampoFixo> Valores12(std::vector<TCampoFixo> a, std::initializer_list<const char*> nomes)
{
    for (const char* n : nomes) a.push_back(CampoValor(n, 12));
    return a;
}

// What the fiscal-year settings of the declarant must give the accountant's records.
const char* const kCpfContador = "Informe o CPF do contabilista na configuração do exercício da empresa.";
// Shared by record 00 and record 21, which both carry the accountant's name.
const char* const kNomeContador = "Informe o nome do contabilista na configuração do exercício da empresa.";
const char* const kCrcContador = "Informe o CRC do contabilista na configuração do exercício da empresa.";
// Used for records 21 and 22 alike, since both read the same fiscal-year row and are missing
// together.
const char* const kExercicio =
    "Informe a configuração do exercício da empresa que vale no mês: o contabilista, o seu escritório e as datas "
    "de início e fim do exercício.";

// Registros fills this aggregate by position and all members have the same type. A layout inserted
// or swapped on one side alone would still compile but give records the wrong fields, so keep both
// lists in the same order.
struct TRegistrosDMA {
    TRegistroFixo R00, R01, R08, R09, R10, R11, R13, R14, R15, R16, R17, R21, R22, R99, R99Vazio;
};

// The layouts are built on the first call and then shared for the rest of the program; callers
// only read them.
const TRegistrosDMA& Registros()
{
    // A CampoFixo holds its constant here. The other fields bear the name of a column in the query
    // paired with the record in Grava. The messages given to Exige belong to the single field they
    // wrap. Records 10 and 11 have the same shape and differ in the fixed STATUS, E for entries
    // and S for exits.
    static const TRegistrosDMA r{
        TRegistroFixo("00", {CampoFixo("TIPO", "00"), CampoFixo("ID_ARQUIVO", "DMA  "), CampoFixo("INF_PADRAO", "O"),
                             Exige(CampoNumero("CPF_RESPONSAVEL", 11), kCpfContador),
                             Exige(CampoTexto("NOME_RESPONSAVEL", 35), kNomeContador),
                             CampoFixo("ANO_LAYOUT", "2000")}),
        TRegistroFixo("01", Com(Prefixo("01"), {CampoFixo("RETIFICACAO", "N"), CampoFixo("BAIXA_EMPRESA", "N"),
                                                CampoFixo("INSC_UNICA", "N"), CampoFixo("MUDANCA_CONDICAO", "N"),
                                                CampoData("DATA_ENCERRACAO_BALANCO", "DDMMYYYY"),
                                                Exige(CampoTexto("RAZAO_SOCIAL", 50),
                                                      "Informe a razão social da empresa no seu cadastro."),
                                                CampoNumero("CODIGO_MUNICIPIO", 5),
                                                CampoFixo("CNAE", "1511301"), CampoFixo("CODIGO_INSPETORIA", "51"),
                                                CampoFixo("CONSOLADACAO_PERIODO", "N")})),
        TRegistroFixo("08", Valores12(Com(Prefixo("08"), {CampoTexto("UF", 2)}),
                                      {"VALOR_CONTABIL", "BASE_ICMS", "OUTRA", "ICMS_ST_PRODUTOS_ESPECIFICOS",
                                       "ICMS_ST_OUTROS_PRODUTOS"})),
        TRegistroFixo("09", Valores12(Com(Prefixo("09"), {CampoTexto("UF", 2)}),
                                      {"VALOR_CONTABIL_NAO_CONTR", "VALOR_CONTABIL_CONTR", "BASE_CALCULO_NAO_CONTRIBUINTE",
                                       "BASE_CALCULO_CONTRIBUINTE", "OUTRA", "ICMS_ST"})),
        TRegistroFixo("10", Valores12(Com(Prefixo("10"), {CampoFixo("STATUS", "E"), CampoNumero("NUMERO_DETALHAMENTO", 1),
                                                          CampoNumero("TIPO_DETALHAMENTO", 2)}),
                                      {"VALOR_CONTABIL", "BASE_CALCULO", "ISENTA", "OUTRA"})),
        TRegistroFixo("11", Valores12(Com(Prefixo("11"), {CampoFixo("STATUS", "S"), CampoNumero("NUMERO_DETALHAMENTO", 1),
                                                          CampoNumero("TIPO_DETALHAMENTO", 2)}),
                                      {"VALOR_CONTABIL", "BASE_CALCULO", "ISENTA", "OUTRA"})),
        TRegistroFixo("13", Com(Valores12(Com(Prefixo("13"), {CampoTexto("STATUS", 1)}),
                                          {"COMPRA_ATIVO_IMOBILIZADO", "AQUISICAO_MATERIAL_USO", "TRANSF_ATIVO_IMOBILIZADO",
                                           "TRANSF_MAT_USO_CONSUMO", "ENTRADA_RETORNO"}),
                                {CampoValor("OUTRAS", 11), CampoValor("TOTAL", 12)})),
        TRegistroFixo("14", Valores12(Prefixo("14"), {"TRIBUTADO_SAIDA", "OUTRAS_SAIDA", "ESTORNO_CREDITO",
                                                      "TRIBUTADO_ENTRADA", "OUTRAS_ENTRADA", "ESTORNO_DEBITO",
                                                      "SALDO_CREDOR_ANTERIOR"})),
        TRegistroFixo("15", Valores12(Prefixo("15"), {"CC_DEDUCOES", "CC_IMPOSTO_RECOLHER", "IMPOSTO_DEBITADO",
                                                      "IMPOSTO_CREDITADO", "SALDO_DEVEDOR", "SALDO_CREDOR",
                                                      "DIFERENCA_ALIQUOTA"})),
        TRegistroFixo("16", Valores12(Prefixo("16"), {"ICMS_ST_ANTECIPACAO", "ICMS_ST_RETENCAO", "ICMS_IMPORT_IND",
                                                      "ICMS_IMPORT_IMOB", "VALOR_INDEFERIMENTO", "IMPOSTO_RECOLHIDO"})),
        TRegistroFixo("17", Valores12(Com(Prefixo("17"), {CampoValor("NUMERO_EMPREGADOS", 6),
                                                          CampoValor("KWH_CONSUMIDOS", 7),
                                                          CampoValor("VALOR_RECOLHIDO_COFINS", 11)}),
                                      {"VALOR_ICMS_ATIVO_7", "VALOR_ICMS_ATIVO_12", "VALOR_ICMS_ATIVO_17",
                                       "VALOR_ICMS_USO_7", "VALOR_ICMS_USO_12"})),
        TRegistroFixo("21", Com(Prefixo("21"), {Exige(CampoTexto("CRC_CONTABILISTA", 7), kCrcContador),
                                                CampoTexto("UF_CONTABILISTA", 2),
                                                Exige(CampoTexto("NOME_CONTABILISTA", 35), kNomeContador),
                                                CampoFixo("TIPO_LOGRADOURO_CONTABILISTA", "   "),
                                                CampoTexto("ENDERECO_CONTABILISTA", 30), CampoTexto("UF_ENDERECO", 2)})),
        TRegistroFixo("22", Com(Prefixo("22"), {CampoTexto("BAIRRO_LOGRADOURO", 16), CampoTexto("NUMERO_LOGRADOURO", 9),
                                                CampoTexto("TELEFONE_CONTABILISTA", 16), CampoTexto("CEP_CONTABILISTA", 8),
                                                CampoTexto("CODIGO_GIA", 5), CampoTexto("MUNICIPIO_CONTABILISTA", 30)})),
        TRegistroFixo("99", {CampoFixo("TIPO", "99"), CampoNumero("QUANTIDADE_DMA", 5)}),
        TRegistroFixo("99", {CampoFixo("TIPO", "99")}),
    };
    return r;
}

// The rules every document query shares: the month of :ano and :mes as the
// period's days (:data_inicial, :data_final), the company group without the
// company itself, amounts of 12 digits, registrations of 8.
std::string AnoEMes()
{
    // FM drops the blank that to_char would otherwise put before the number for the sign, which
    // would make the text one character too long. March 2024 gives '2024' and '03'.
    return "to_char(CAST(:ano AS integer), 'FM0000') AS ano, to_char(CAST(:mes AS integer), 'FM00') AS mes";
}
// The 12 must match the width Valores12 gives the field. This helper and those below run while the
// query constants are initialised at program start, so they must not depend on a global of another
// source file that needs run-time initialisation.
std::string Valor(const std::string& x) { return Centavos(x, 12); }
// Needs the alias emp, which Entradas and Saidas provide.
std::string InscricaoDaNota() { return Inscricao("emp.inscricao_estadual", 8); }
// Needs the alias e, used by the queries that start from the company, the period or the fiscal
// year instead of the notes.
std::string InscricaoDaEmpresa() { return Inscricao("e.inscricao_estadual", 8); }
// The entry items with their company, note and the company's producer parameters.
std::string Entradas()
{
    // The joins to the company and the note are inner, so an item lacking either drops out of the
    // sums. The parameters come by a left join, so a company without them keeps its items. A
    // second parameters row for a company would count its items twice.
    return "  FROM korvo_fis.v_nota_entrada_icms n\n"
           "  JOIN korvo_fis.empresa emp ON emp.codigo_empresa = n.codigo_empresa\n"
           "  JOIN korvo_nfe.nota_fiscal nf ON nf.id_nota_fiscal = n.id_nota_fiscal\n"
           "  LEFT JOIN korvo_pec.parametros pp ON pp.codigo_empresa = n.codigo_empresa\n";
}
std::string Saidas()
{
    // Uses the same aliases n and emp as Entradas, so InscricaoDaNota and the shared filters fit
    // both sides.
    return "  FROM korvo_fis.v_nota_saida_icms n\n"
           "  JOIN korvo_fis.empresa emp ON emp.codigo_empresa = n.codigo_empresa\n";
}
// A producer entry's values count only when the books carry its taxes or it is a return.
std::string EntradaDeProdutorConta()
{
    // The COALESCE makes an item with no origin count; a bare comparison with null would not be
    // true and its values could fall to 0. The outer parentheses keep the OR together wherever the
    // condition is inserted.
    return "(COALESCE(n.origem, '') <> 'FE' OR " + ProdutorLancaImposto() + " <> 0 OR " + NotaDeDevolucao() + " <> 0)";
}

// The accountant of the declarant set's fiscal years: the one valid on the
// first day of the month, else the most recent.
const std::string kTipo00 =
    "SELECT lpad(left(COALESCE(korvo.so_numero(btrim(c.contador_cpf)), ''), 11), 11, '0') AS cpf_responsavel,\n"
    "       rpad(COALESCE(c.contador_nome, ''), 35) AS nome_responsavel\n"
    "  FROM korvo_fis.configuracao_exercicio c\n"
    "  JOIN korvo_fis.empresa e ON e.codigo_empresa = c.codigo_empresa\n"
    "  JOIN korvo_fin.cep cp ON cp.cep = korvo.so_numero(e.cep)\n"
    "  JOIN korvo_fin.cidade ci ON ci.id_cidade = cp.id_cidade\n"
    " WHERE c.codigo_empresa IN (SELECT korvo_fis.empresas_declarantes(:codigo_empresa))\n"
    " ORDER BY CASE WHEN c.data_inicio <= make_date(CAST(:ano AS integer), CAST(:mes AS integer), 1)\n"
    "                AND (date_trunc('month', c.data_final) + interval '1 month - 1 day')::date\n"
    "                    >= make_date(CAST(:ano AS integer), CAST(:mes AS integer), 1) THEN 0 ELSE 1 END,\n"
    "          c.ano DESC, c.codigo_empresa\n"
    " LIMIT 1";

// One row per declared company, with the row total repeated on each as quantidade_dma, so three
// companies give 00003. The inner joins leave out a company whose CEP leads to no city, and the
// count follows. The municipality is the last five of seven digits: 2927408 gives 27408. Code
// 2903201 is first replaced by 3202, which pads to 0003202 and gives 03202. The balance date is
// the first of the month, 01032024 for March 2024.
const std::string kTipo01 =
    "SELECT " + AnoEMes() + ",\n"
    "       " + InscricaoDaEmpresa() + " AS inscricao_estadual,\n"
    "       '01' || to_char(CAST(:mes AS integer), 'FM00') || to_char(CAST(:ano AS integer), 'FM0000')\n"
    "           AS data_encerracao_balanco,\n"
    "       rpad(COALESCE(e.razao_social, ''), 50) AS razao_social,\n"
    "       substr(lpad((CASE WHEN ci.codigo_municipio_ibge = 2903201 THEN 3202\n"
    "                         ELSE ci.codigo_municipio_ibge END)::text, 7, '0'), 3, 5) AS codigo_municipio,\n"
    "       to_char(count(*) OVER (), 'FM00000') AS quantidade_dma\n"
    "  FROM korvo_fis.empresa e\n"
    "  JOIN korvo_fin.cep cp ON cp.cep = korvo.so_numero(e.cep)\n"
    "  JOIN korvo_fin.cidade ci ON ci.id_cidade = cp.id_cidade\n"
    " WHERE e.codigo_empresa IN (SELECT korvo_fis.empresas_declarantes(:codigo_empresa))\n"
    " ORDER BY e.codigo_empresa";

// Entries by registration and state. An 'FE' item whose taxes are not booked and which is not a
// return adds nothing to base_icms. If its valor_icms_outras is not positive, its whole total_item
// goes to outra: an item of 500.00 gives base 0 and outra 500.00. Its valor_contabil is summed
// either way. States with a null region or region 'DE' are left out.
const std::string kTipo08 =
    "SELECT " + AnoEMes() + ", " + InscricaoDaNota() + " AS inscricao_estadual, rpad(n.uf, 2) AS uf,\n"
    "       " + Valor("sum(n.valor_contabil)") + " AS valor_contabil,\n"
    "       " + Valor("sum(CASE WHEN COALESCE(n.origem, '') <> 'FE' OR " + ProdutorLancaImposto() + " = 1\n"
                      "                           THEN n.base_calculo_icms ELSE 0 END)") + " AS base_icms,\n"
    "       " + Valor("sum(CASE WHEN n.valor_icms_outras > 0 THEN n.valor_icms_outras\n"
                      "                           WHEN n.origem = 'FE' AND " + ProdutorLancaImposto() + " = 0 AND " +
                      NotaDeDevolucao() + " = 0\n"
                      "                           THEN n.total_item ELSE 0 END)") + " AS outra,\n"
    "       " + Valor("0") + " AS icms_st_produtos_especificos,\n"
    "       " + Valor("sum(n.valor_icms_st)") + " AS icms_st_outros_produtos\n" +
    Entradas() +
    "  JOIN korvo_mat.estado es ON es.uf = n.uf\n"
    " WHERE " + NoGrupoDaEmpresa("n.codigo_empresa") + "\n"
    "   AND " + NotaValida("n") + "\n"
    "   AND" + NosDiasDoPeriodo(DataDaEntrada("n")) + "\n"
    "   AND es.codigo_regiao_uf IS NOT NULL AND es.codigo_regiao_uf <> 'DE'\n"
    " GROUP BY " + InscricaoDaNota() + ", rpad(n.uf, 2)\n"
    " ORDER BY 3, 4";

// Exits by registration and state. As a line covers a single state, one column of each pair is
// zero: SP fills the _nao_contr and nao_contribuinte columns, BA the other two. The COALESCE keeps
// a state that has no region, which the entries query above excludes.
const std::string kTipo09 =
    "SELECT " + AnoEMes() + ", " + InscricaoDaNota() + " AS inscricao_estadual, rpad(n.uf, 2) AS uf,\n"
    "       " + Valor("sum(CASE WHEN upper(n.uf) <> 'BA' THEN n.valor_contabil ELSE 0 END)") + " AS valor_contabil_nao_contr,\n"
    "       " + Valor("sum(CASE WHEN upper(n.uf) = 'BA' THEN n.valor_contabil ELSE 0 END)") + " AS valor_contabil_contr,\n"
    "       " + Valor("sum(CASE WHEN upper(n.uf) <> 'BA' THEN n.base_calculo_icms ELSE 0 END)") +
    " AS base_calculo_nao_contribuinte,\n"
    "       " + Valor("sum(CASE WHEN upper(n.uf) = 'BA' THEN n.base_calculo_icms ELSE 0 END)") +
    " AS base_calculo_contribuinte,\n"
    "       " + Valor("sum(n.valor_icms_outras)") + " AS outra,\n"
    "       " + Valor("sum(n.valor_icms_st)") + " AS icms_st\n" +
    Saidas() +
    "  JOIN korvo_mat.estado es ON es.uf = n.uf\n"
    " WHERE " + NoGrupoDaEmpresa("n.codigo_empresa") + " AND " + NotaValidaNaoIsenta("n") + "\n"
    "   AND" + NosDiasDoPeriodo("n.data_emissao") + "\n"
    "   AND COALESCE(es.codigo_regiao_uf, ' ') <> 'DE'\n"
    " GROUP BY " + InscricaoDaNota() + ", rpad(n.uf, 2)\n"
    " ORDER BY 3, 4";

// The detail kind of a CFOP is looked up once per CFOP of the month, not per item.
const std::string kTipo10 =
    "SELECT " + AnoEMes() + ", d.inscricao_estadual, d.numero_detalhamento, d.tipo_detalhamento,\n"
    "       " + Valor("sum(d.valor_contabil)") + " AS valor_contabil, " + Valor("sum(d.base_calculo)") + " AS base_calculo,\n"
    "       " + Valor("sum(d.isenta)") + " AS isenta, " + Valor("sum(d.outra)") + " AS outra\n"
    "  FROM (SELECT g.inscricao_estadual, g.numero_detalhamento, korvo_fis.dma_tipo('E', g.cfop) AS tipo_detalhamento,\n"
    "               g.valor_contabil, g.base_calculo, g.isenta, g.outra\n"
    "          FROM (SELECT " + InscricaoDaNota() + " AS inscricao_estadual,\n"
    "                       CASE WHEN upper(n.uf) = 'BA' THEN '0' WHEN upper(n.uf) = 'EX' THEN '2' ELSE '1' END\n"
    "                           AS numero_detalhamento,\n"
    "                       trunc(n.cfop) AS cfop,\n"
    "                       sum(n.valor_contabil) AS valor_contabil,\n"
    "                       sum(CASE WHEN " + EntradaDeProdutorConta() + " THEN n.base_calculo_icms ELSE 0 END) AS base_calculo,\n"
    "                       sum(CASE WHEN " + EntradaDeProdutorConta() + " THEN n.valor_icms_isentas ELSE 0 END) AS isenta,\n"
    "                       sum(CASE WHEN " + EntradaDeProdutorConta() + " THEN n.valor_icms_outras ELSE 0 END) AS outra\n"
    "               " + Entradas() +
    "                 WHERE " + NoGrupoDaEmpresa("n.codigo_empresa") + " AND " + NotaValidaNaoIsenta("n") + "\n"
    "                   AND" + NosDiasDoPeriodo(DataDaEntrada("n")) + "\n"
    "                 GROUP BY 1, 2, 3) g) d\n"
    " GROUP BY d.inscricao_estadual, d.numero_detalhamento, d.tipo_detalhamento\n"
    " ORDER BY d.inscricao_estadual, d.numero_detalhamento, d.tipo_detalhamento";

// Exits by detail kind, built like the entries query before it: sum by CFOP, classify the CFOP,
// then sum by kind. A blank state counts as BA and gets detail number 0, EX gets 2 and the others
// 1. The company is part of the last grouping, so two companies sharing a registration get
// separate lines.
const std::string kTipo11 =
    "SELECT " + AnoEMes() + ", d.inscricao_estadual, d.numero_detalhamento, d.tipo_detalhamento,\n"
    "       " + Valor("sum(d.valor_contabil)") + " AS valor_contabil, " + Valor("sum(d.base_calculo_icms)") +
    " AS base_calculo,\n"
    "       " + Valor("sum(d.valor_icms_isentas)") + " AS isenta, " + Valor("sum(d.valor_icms_outras)") + " AS outra\n"
    "  FROM (SELECT g.inscricao_estadual, g.codigo_empresa, g.numero_detalhamento,\n"
    "               korvo_fis.dma_tipo('S', g.cfop) AS tipo_detalhamento,\n"
    "               g.valor_contabil, g.base_calculo_icms, g.valor_icms_isentas, g.valor_icms_outras\n"
    "          FROM (SELECT " + InscricaoDaNota() + " AS inscricao_estadual, n.codigo_empresa,\n"
    "                       CASE WHEN upper(COALESCE(NULLIF(btrim(n.uf), ''), 'BA')) = 'BA' THEN '0'\n"
    "                            WHEN upper(n.uf) = 'EX' THEN '2' ELSE '1' END AS numero_detalhamento,\n"
    "                       trunc(n.cfop) AS cfop,\n"
    "                       sum(n.valor_contabil) AS valor_contabil, sum(n.base_calculo_icms) AS base_calculo_icms,\n"
    "                       sum(n.valor_icms_isentas) AS valor_icms_isentas, sum(n.valor_icms_outras) AS valor_icms_outras\n"
    "               " + Saidas() +
    "                 WHERE " + NoGrupoDaEmpresa("n.codigo_empresa") + " AND " + NotaValidaNaoIsenta("n") + "\n"
    "                   AND" + NosDiasDoPeriodo("n.data_emissao") + "\n"
    "                 GROUP BY 1, 2, 3, 4) g) d\n"
    " GROUP BY d.inscricao_estadual, d.numero_detalhamento, d.tipo_detalhamento, d.codigo_empresa\n"
    " ORDER BY d.inscricao_estadual, d.numero_detalhamento, d.tipo_detalhamento, d.codigo_empresa";

// The CFOP lists are read once per CFOP of the month, not per item.
const std::string kTipo13 =
    "SELECT " + AnoEMes() + ", d.inscricao_estadual, d.status,\n"
    "       " + Valor("sum(d.ativo)") + " AS compra_ativo_imobilizado, " + Valor("sum(d.uso)") + " AS aquisicao_material_uso,\n"
    "       " + Valor("0") + " AS transf_ativo_imobilizado, " + Valor("0") + " AS transf_mat_uso_consumo,\n"
    "       " + Valor("0") + " AS entrada_retorno, " + Centavos("sum(d.outras)", 11) + " AS outras,\n"
    "       " + Valor("sum(d.ativo) + sum(d.uso) + sum(d.outras)") + " AS total\n"
    "  FROM (SELECT g.inscricao_estadual, 'S' AS status, 0 AS ativo, 0 AS uso,\n"
    "               CASE WHEN korvo_fis.dma_lista('S', '07', g.cfop)\n"
    "                      OR g.cfop IN (7551, 7553, 7556, 7930, 7949) THEN g.valor_contabil ELSE 0 END AS outras\n"
    "          FROM (SELECT " + InscricaoDaNota() + " AS inscricao_estadual, trunc(n.cfop) AS cfop, sum(n.valor_contabil) AS valor_contabil\n"
    "               " + Saidas() +
    "                 WHERE " + NoGrupoDaEmpresa("n.codigo_empresa") + " AND COALESCE(n.situacao_nfe, ' ') NOT IN ('C', 'R')\n"
    "                   AND " + ValorContabilNaoIsento("n") + " AND" + NosDiasDoPeriodo("n.data_emissao") + "\n"
    "                 GROUP BY 1, 2) g\n"
    "        UNION ALL\n"
    "        SELECT g.inscricao_estadual, 'E',\n"
    "               CASE WHEN g.cfop IN (1406, 1551, 1552, 2406, 2551, 2552, 3551) THEN g.valor_contabil ELSE 0 END,\n"
    "               CASE WHEN g.cfop IN (1407, 1556, 1557, 2407, 2556, 2557, 3556) THEN g.valor_contabil ELSE 0 END,\n"
    "               CASE WHEN korvo_fis.dma_lista('E', '09', g.cfop)\n"
    "                      OR g.cfop IN (3553, 3930, 3949) THEN g.valor_contabil ELSE 0 END\n"
    "          FROM (SELECT " + InscricaoDaNota() + " AS inscricao_estadual, trunc(n.cfop) AS cfop, sum(n.valor_contabil) AS valor_contabil\n"
    "               " + Entradas() +
    "                 WHERE " + NoGrupoDaEmpresa("n.codigo_empresa") + " AND " + NotaValidaNaoIsenta("n") + " AND" +
    NosDiasDoPeriodo(DataDaEntrada("n")) + "\n"
    "                 GROUP BY 1, 2) g) d\n"
    " GROUP BY d.inscricao_estadual, d.status\n"
    " ORDER BY d.inscricao_estadual, d.status DESC";

// The period row (:id_apuracao_icms) with its company.
std::string DoPeriodo()
{
    // Ends a query of records 14 and 15, whose columns may use the aliases a and e. An id without
    // a row yields no line for either record. Their year and month still come from
    // Pedido.DataInicial, not from this row.
    return "  FROM korvo_fis.apuracao_icms a\n"
           "  JOIN korvo_fis.empresa e ON e.codigo_empresa = a.codigo_empresa\n"
           " WHERE a.id_apuracao_icms = :id_apuracao_icms";
}
// Refers to the alias a of the outer query, so it can only stand in a SELECT that ends with
// DoPeriodo.
std::string Ajustes(const char* tipo) { return AjustesDoPeriodo(tipo, "a.id_apuracao_icms"); }

// Debits and credits as stored in the period row. Adjustments of kind D go to outras_saida and
// those of kind C to outras_entrada; exchanging the letters would move them to the opposite side
// of the account.
const std::string kTipo14 =
    "SELECT " + AnoEMes() + ", " + InscricaoDaEmpresa() + " AS inscricao_estadual,\n"
    "       " + Valor("a.valor_saida") + " AS tributado_saida, " + Valor(Ajustes("D")) + " AS outras_saida,\n"
    "       " + Valor("a.estorno_credito") + " AS estorno_credito, " + Valor("a.valor_entrada") + " AS tributado_entrada,\n"
    "       " + Valor(Ajustes("C")) + " AS outras_entrada, " + Valor("a.estorno_debito") + " AS estorno_debito,\n"
    "       " + Valor("a.saldo_credor_periodo_anterior") + " AS saldo_credor_anterior\n" +
    DoPeriodo();

// The totals and balances are copied from the period row and not recomputed here, so they are as
// current as the last calculation stored there.
const std::string kTipo15 =
    "SELECT " + AnoEMes() + ", " + InscricaoDaEmpresa() + " AS inscricao_estadual,\n"
    "       " + Valor("a.deducao") + " AS cc_deducoes, " + Valor("a.imposto_recolher") + " AS cc_imposto_recolher,\n"
    "       " + Valor("a.total_debito") + " AS imposto_debitado, " + Valor("a.total_credito") + " AS imposto_creditado,\n"
    "       " + Valor("a.saldo_devedor") + " AS saldo_devedor, " + Valor("a.saldo_credor_transportar") + " AS saldo_credor,\n"
    "       " + Valor("0") + " AS diferenca_aliquota\n" +
    DoPeriodo();

const std::string kTipo16 =
    "SELECT " + AnoEMes() + ", d.inscricao_estadual,\n"
    "       " + Valor("sum(d.antecipacao)") + " AS icms_st_antecipacao, " + Valor("sum(d.retencao)") + " AS icms_st_retencao,\n"
    "       " + Valor("0") + " AS icms_import_ind, " + Valor("0") + " AS icms_import_imob,\n"
    "       " + Valor("0") + " AS valor_indeferimento, " + Valor("0") + " AS imposto_recolhido\n"
    "  FROM (SELECT " + InscricaoDaNota() + " AS inscricao_estadual,\n"
    "               CASE WHEN COALESCE(n.situacao_nfe, ' ') IN ('C', 'G') THEN 0 ELSE n.valor_icms_st END AS antecipacao,\n"
    "               0 AS retencao\n"
    "       " + Entradas() +
    "         WHERE " + NoGrupoDaEmpresa("n.codigo_empresa") + " AND n.valor_icms_st > 0 AND" + NosDiasDoPeriodo(DataDaEntrada("n")) + "\n"
    "        UNION ALL\n"
    "        SELECT " + InscricaoDaNota() + ", 0,\n"
    "               CASE WHEN COALESCE(n.situacao, ' ') IN ('C', 'R') THEN 0 ELSE n.valor_icms_st END\n"
    "       " + Saidas() +
    "         WHERE " + NoGrupoDaEmpresa("n.codigo_empresa") + " AND n.valor_icms_st > 0 AND" + NosDiasDoPeriodo("n.data_emissao") + ") d\n"
    " GROUP BY d.inscricao_estadual\n"
    " ORDER BY d.inscricao_estadual";

// One line per declared company with every amount at zero. The three literals have 6, 7 and 11
// digits, the widths of their fields in record 17, because they don't pass through Valor.
const std::string kTipo17 =
    "SELECT " + AnoEMes() + ", " + InscricaoDaEmpresa() + " AS inscricao_estadual,\n"
    "       '000000' AS numero_empregados, '0000000' AS kwh_consumidos, '00000000000' AS valor_recolhido_cofins,\n"
    "       " + Valor("0") + " AS valor_icms_ativo_7, " + Valor("0") + " AS valor_icms_ativo_12, " + Valor("0") +
    " AS valor_icms_ativo_17,\n"
    "       " + Valor("0") + " AS valor_icms_uso_7, " + Valor("0") + " AS valor_icms_uso_12\n"
    "  FROM korvo_fis.empresa e\n"
    " WHERE e.codigo_empresa IN (SELECT korvo_fis.empresas_declarantes(:codigo_empresa))\n"
    " ORDER BY e.codigo_empresa";

// The accountant's office of the head company's fiscal year valid in the month.
std::string Contabilista()
{
    // The head is the lowest company that has this one as a branch with coligada 0 or null; if
    // there is none, the company itself is used. The year must have begun by the first of the
    // month, and its end counts to the end of its month: one ending on 10 June still covers June,
    // one starting on 2 June does not. Unlike record 00, there is no fallback to another year. The
    // left joins keep the row when the office's CEP is unknown.
    return "  FROM korvo_fis.configuracao_exercicio c\n"
           "  JOIN korvo_fis.empresa e ON e.codigo_empresa = c.codigo_empresa\n"
           "  LEFT JOIN korvo_fin.cep cp ON cp.cep = korvo.so_numero(c.cep_escritorio_contabil)\n"
           "  LEFT JOIN korvo_fin.cidade ci ON ci.id_cidade = cp.id_cidade\n"
           " WHERE c.codigo_empresa = COALESCE((SELECT min(f.codigo_empresa) FROM korvo_fis.filial f\n"
           "                                     WHERE f.codigo_empresa_filial = :codigo_empresa\n"
           "                                       AND COALESCE(f.coligada, 0) = 0), :codigo_empresa)\n"
           "   AND c.data_inicio <= make_date(CAST(:ano AS integer), CAST(:mes AS integer), 1)\n"
           "   AND (date_trunc('month', c.data_final) + interval '1 month - 1 day')::date\n"
           "       >= make_date(CAST(:ano AS integer), CAST(:mes AS integer), 1)\n"
           " ORDER BY c.ano DESC\n"
           " LIMIT 1";
}

// rpad both fills and cuts, so a longer name or address is truncated to its field. Both state
// columns come from the city of the office's CEP and are blank when it is not found.
const std::string kTipo21 =
    "SELECT " + AnoEMes() + ", " + InscricaoDaEmpresa() + " AS inscricao_estadual,\n"
    "       rpad(COALESCE(c.contador_crc, ''), 7) AS crc_contabilista, rpad(COALESCE(ci.uf, ''), 2) AS uf_contabilista,\n"
    "       rpad(COALESCE(c.contador_nome, ''), 35) AS nome_contabilista,\n"
    "       rpad(COALESCE(c.end_escritorio_contabil, ''), 30) AS endereco_contabilista,\n"
    "       rpad(COALESCE(ci.uf, ''), 2) AS uf_endereco\n" +
    Contabilista();

// Phone and CEP are reduced to digits before padding, so punctuation takes no room in the field.
// Without a city, codigo_gia becomes a 0 followed by four blanks and the city name is all blanks.
const std::string kTipo22 =
    "SELECT " + AnoEMes() + ", " + InscricaoDaEmpresa() + " AS inscricao_estadual,\n"
    "       rpad(COALESCE(c.bairro_escritorio_contabil, ''), 16) AS bairro_logradouro,\n"
    "       rpad(COALESCE(c.num_escritorio_contabil, ''), 9) AS numero_logradouro,\n"
    "       rpad(COALESCE(korvo.so_numero(c.fone_escritorio_contabil), ''), 16) AS telefone_contabilista,\n"
    "       rpad(COALESCE(korvo.so_numero(c.cep_escritorio_contabil), ''), 8) AS cep_contabilista,\n"
    "       rpad(COALESCE(ci.codigo_gia, '0'), 5) AS codigo_gia,\n"
    "       rpad(COALESCE(ci.nome, ''), 30) AS municipio_contabilista\n" +
    Contabilista();

} // namespace

// Prepares and opens one query with values from Pedido. It serves all the queries by going through
// the parameters each one has, so a text may use any subset of the names below.
void TGeradorDMA::Abre(TQuery& q, const std::string& sql)
{
    // Closed first, because the text and parameters are about to change and a second run must read
    // the data again.
    q.Close();
    // The text is set only when it differs, so a repeated run keeps the one already in place.
    if (q.SQL().Text() != sql) q.SQL().SetText(sql);
    // Only the year and month of the date matter. A DataInicial of 15 March 2024 gives the days 1
    // to 31 March.
    const TDateParts mes = DecodeDate(Pedido.DataInicial);
    for (int i = 0; i < q.Params().Count(); ++i) {
        TParam& p = q.Params()[i];
        // Compared in upper case, since the SQL writes the parameter names in lower case.
        const std::string nome = UpperCaseAscii(p.Name());
        // A name outside this chain raises a plain Exception, which Gera does not turn into a
        // refusal: it means the SQL gained a parameter without a branch here.
        if (nome == "CODIGO_EMPRESA") p.SetInteger(Pedido.Empresa);
        else if (nome == "ID_APURACAO_ICMS") p.SetInteger(Pedido.IdApuracaoIcms);
        else if (nome == "ANO") p.SetInteger(mes.year);
        else if (nome == "MES") p.SetInteger(mes.month);
        else if (nome == "DATA_INICIAL") p.SetDate(PrimeiroDiaDoMes(mes.year, mes.month));
        else if (nome == "DATA_FINAL") p.SetDate(UltimoDiaDoMes(mes.year, mes.month));
        else throw Exception("Parâmetro " + p.Name() + " sem valor na geração da DMA.");
    }
    q.Open();
}

// Works in three passes: open everything, check the required rows, write. A missing registration
// thus stops the run before a line is written.
void TGeradorDMA::Grava(TEscritorFixo& escritor)
{
    const TRegistrosDMA& r = Registros();
    struct TPasso {
        TQuery* Consulta;
        const std::string& Sql;
        const TRegistroFixo* Registro;
    };
    // The order of this table is the order of the records in the file. Sql is a reference to the
    // constants above, so no text is copied.
    const TPasso passos[] = {
        {&Q_Tipo00, kTipo00, &r.R00}, {&Q_Tipo01, kTipo01, &r.R01}, {&Q_Tipo08, kTipo08, &r.R08},
        {&Q_Tipo09, kTipo09, &r.R09}, {&Q_Tipo10, kTipo10, &r.R10}, {&Q_Tipo11, kTipo11, &r.R11},
        {&Q_Tipo13, kTipo13, &r.R13}, {&Q_Tipo14, kTipo14, &r.R14}, {&Q_Tipo15, kTipo15, &r.R15},
        {&Q_Tipo16, kTipo16, &r.R16}, {&Q_Tipo17, kTipo17, &r.R17}, {&Q_Tipo21, kTipo21, &r.R21},
        {&Q_Tipo22, kTipo22, &r.R22},
    };
    for (const TPasso& p : passos) Abre(*p.Consulta, p.Sql);
    // The records the declaration cannot go without, before any line.
    ExigeLinha(Q_Tipo01, "Informe o CEP da empresa no seu cadastro (um CEP cadastrado, com a sua cidade).");
    // Comes after the check on record 01 because this query also joins the company's CEP. An
    // unknown CEP empties both, and in the reverse order the user would be told to fill in the
    // accountant instead of the CEP.
    ExigeLinha(Q_Tipo00, "Informe o contabilista (CPF e nome) na configuração do exercício da empresa.");
    // The query pads the CPF with zeros to 11 digits, so a missing one arrives as eleven zeros and
    // not as blank text.
    ConfereCpfContador(Q_Tipo00.FieldByName("CPF_RESPONSAVEL").AsString());
    // Can fail even though record 00 was found, because that query falls back to another fiscal
    // year while this one needs a year valid in the month.
    ExigeLinha(Q_Tipo21, kExercicio);
    ExigeLinha(Q_Tipo22, kExercicio);
    // First puts each query back at its start, whatever the checks above did with it. A query
    // without rows writes no line, so records such as 08 or 16 are simply absent in a month
    // without them.
    for (const TPasso& p : passos)
        for (p.Consulta->First(); !p.Consulta->Eof(); p.Consulta->Next()) escritor.Grava(*p.Registro, *p.Consulta);
    // The loop left this query at its end. The count is the same on every row, so the first one
    // serves for the trailer.
    Q_Tipo01.First();
    if (Q_Tipo01.IsEmpty()) escritor.Grava(r.R99Vazio, std::vector<std::string>{"99"});
    else escritor.Grava(r.R99, {"99", Q_Tipo01.FieldByName("QUANTIDADE_DMA").AsString()});
}

// The returned reference points at the member, so the next run overwrites it; a caller that needs
// to keep the result must copy it.
const TResultadoDeclaracao& TGeradorDMA::Executar()
{
    // Cleared before the run, so that when Gera throws the object doesn't still show the previous
    // run's result.
    resultado_ = {};
    resultado_ = Gera();
    return resultado_;
}

// Builds the result locally and turns only EDeclaracaoIncompleta into a refusal. ArquivoGerado is
// set as the last step, after the file is in its place.
TResultadoDeclaracao TGeradorDMA::Gera()
{
    // Declared outside the try so that both handlers can reach it, above all the leftover warning
    // collected so far.
    TResultadoDeclaracao r;
    try {
        TArquivoDestino arquivo(Pedido.Arquivo);
        // Read at once, so the warning is already in the result if a later step fails.
        r.AvisoSobras = arquivo.AvisoSobras();
        TPlanoDeclaracao plano;  // as every declaration's reads, in the caller's transaction or none
        // The declarant is checked before the writer exists, so a refusal here costs no query of
        // the records.
        ConfereDeclarante(Pedido.Empresa, "korvo_fis.empresas_grupo");
        // The writer works on the text of arquivo, which is declared earlier and therefore
        // outlives it.
        TEscritorFixo escritor(arquivo.Texto());
        Grava(escritor);
        // The order matters from here: the file is closed first, then compared with what the
        // writer produced, and only then put in place. Placing it earlier would let a file that
        // fails the comparison replace the previous one.
        arquivo.Fechar();
        escritor.Confere(arquivo);
        ColocaArquivo(arquivo, Pedido.RegistrarArquivo);
        arquivo.Concluir();
        // Read again because the steps since the first reading may have changed the warning.
        r.AvisoSobras = arquivo.AvisoSobras();
        r.ArquivoGerado = true;
    } catch (const EDeclaracaoIncompleta& e) {
        // The message goes to the caller as data, and ArquivoGerado is not set.
        r.Recusa = e.what();
    } catch (...) {
        // Other failures are not refusals; they go on with the leftover warning, which would
        // otherwise be lost with the local result.
        RelancaComAviso(r.AvisoSobras);
    }
    return r;
}

} // namespace korvo
