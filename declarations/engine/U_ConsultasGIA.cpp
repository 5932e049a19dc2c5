/*
 * Builds the SQL texts that the GIA declarations read from. Small functions return fragments of
 * conditions and columns, larger ones join them into whole queries, and ConsultasGIA and
 * ConsultasGIA0210 gather these into one set per version. Nothing is run here: the texts carry
 * named parameters such as :CODIGO_EMPRESA and :DATA_INICIAL for the caller to bind. The fragments
 * rely on fixed aliases (v a note, a an assessment, i its entry, h the entry's history, es a
 * state), so a query must use them too. Some queries detail a row of another and take a value of
 * that row as a parameter.
 */
#include "declarations/engine/U_ConsultasGIA.h"

#include "declarations/engine/U_FormatosDeclaracao.h"
#include "declarations/engine/U_RegistrosGIA.h"

namespace korvo {

namespace {

using namespace declaracao;

// The rules the queries share. A fragment of a condition comes with a blank
// on each side, to go between the words it joins. The company is the first
// window's; its group (NoGrupoDaEmpresa, without the company itself),
// version 0210's; amounts of the text records are 15 digits wide.
std::string SaidaNoPeriodo() { return NosDiasDoPeriodo("v.data_emissao"); }
// Entries are dated by data_saida_entrada and exits by data_emissao, so a purchase issued in one
// month and received in the next is looked for in the month of the second date.
std::string EntradaNoPeriodo() { return NosDiasDoPeriodo("v.data_saida_entrada"); }
// Has a blank at both ends, but queries that take the company as an argument still write "WHERE "
// before it and " AND" after it, so that they work with this fragment and with NoGrupoDaEmpresa
// alike.
std::string DaEmpresa() { return " v.codigo_empresa = :CODIGO_EMPRESA "; }
std::string Valida() { return " " + NotaValida("v") + " "; }
// Joined to exits only: the entry halves of the same queries go without it, and EntradasSaidas
// applies it to neither half.
std::string SemIsenta() { return " " + ValorContabilNaoIsento("v") + " "; }
// trunc removes the decimal subdivision of a CFOP before the comparison, so 5602.1 is left out
// together with 5602.
std::string CfopGia() { return " v.cfop IS NOT NULL AND trunc(v.cfop) NOT IN (1602, 5602, 5927) "; }
// São Paulo keeps its CFOP 5927 notes.
std::string CfopGiaSaoPaulo()
{
    // The parentheses around the OR must stay, because the fragment is joined to others by AND,
    // which binds tighter. A note of CFOP 5927 passes when uf_empresa is SP and fails in another
    // state, while 1602 and 5602 fail in both cases.
    return " v.cfop IS NOT NULL AND trunc(v.cfop) NOT IN (1602, 5602) AND (v.uf_empresa = 'SP' OR trunc(v.cfop) <> 5927) ";
}
// The CFOP as text, with one decimal only when it has a subdivision: 5102 becomes '5102' and
// 5102.25 becomes '5102.2', since trunc cuts instead of rounding. Detalhes14 and Registro18
// compare this text with :CFOP, so the parameter must come in the same form.
std::string CfopTexto()
{
    return " CASE WHEN v.cfop = trunc(v.cfop) THEN to_char(trunc(v.cfop), 'FM0000') ELSE to_char(trunc(v.cfop, 1), 'FM0000.0') END ";
}
std::string Interestadual() { return " ((v.cfop > 2000 AND v.cfop < 3000) OR (v.cfop > 6000 AND v.cfop < 7000)) "; }
// trunc comes before BETWEEN so that a subdivided CFOP at the upper end, such as 5399.5, still
// falls within the range.
std::string CfopDeFrete() { return " (trunc(v.cfop) BETWEEN 5351 AND 5399 OR trunc(v.cfop) BETWEEN 6351 AND 6399) "; }
// Amounts of the text records: 15 digits; of the XML document: with two decimals.
std::string Valor(const std::string& x) { return Centavos(x, 15); }
// NULL becomes '0.00', 0.5 becomes '0.50' and 1234.5 becomes '1234.50': the 0 before the point
// keeps a digit there and FM removes the padding blanks. The point in the pattern is literal, so
// the text does not change with the server's locale.
std::string ValorXml(const std::string& x) { return "to_char(COALESCE(" + x + ", 0), 'FM9999999999999990.00')"; }
// The GIA sub-items whose refunds the records 25 to 28 detail.
const char* const kSubitensQ25 = "'00218', '00219', '00704', '00705', '00706', '00707', '00729', '00730'";
// No sub-item stands in both lists, so one entry can have rows of table Q25 or of Q28 counted, not
// of both. The codes are compared with what korvo_fis.gia_subitem returns and must be written in
// that form.
const char* const kSubitensQ28 = "'00220', '00221', '00740', '00741', '00223', '00744', '00745'";
// The parentheses are added here and not in the constant, so that SubitensDeRessarcimento can join
// the two bare lists into a single IN.
std::string SubitensQ25() { return std::string("(") + kSubitensQ25 + ")"; }
std::string SubitensQ28() { return std::string("(") + kSubitensQ28 + ")"; }
// Rows of tables Q26 and Q27 are counted for the sub-items of either list, hence the joined one.
std::string SubitensDeRessarcimento() { return std::string("(") + kSubitensQ25 + ", " + kSubitensQ28 + ")"; }
// A NULL dief counts as 0, but a NULL efd_gia fails the test: a history has to be marked
// explicitly to pass. Version 0210 hands this to the adjustment queries where the first version
// hands an empty string.
std::string HistoricoDaGia() { return " h.efd_gia = 1 AND COALESCE(h.dief, 0) = 0 "; }
// Finds the assessment by equality on both dates, so a row that covers a longer or a shorter
// stretch than the period asked for is not read. It names the single company, in the queries of
// version 0210 too.
std::string DoPeriodoDaEmpresa()
{
    return " a.codigo_empresa = :CODIGO_EMPRESA AND a.data_inicial = :DATA_INICIAL AND a.data_final = :DATA_FINAL ";
}

// ---- company -----------------------------------------------------------------------

const char* const kEmpresa =
    "SELECT e.codigo_empresa, '(' || to_char(e.codigo_empresa, 'FM00') || ') ' || e.razao_social AS razao_social, e.uf\n"
    "  FROM korvo_fis.empresa e\n"
    " WHERE e.codigo_empresa = :CODIGO_EMPRESA\n"
    "   AND e.codigo_empresa IN (SELECT p.codigo_empresa FROM korvo.empresas_permitidas p)";

// ---- São Paulo layout ----------------------------------------------------------------

const char* const kRegistroMestre =
    "SELECT '01' AS cr_registro_mestre, '01' AS tipodocto,\n"
    "       to_char(CAST(:DATA_INICIAL AS date), 'YYYYMMDD') AS datageracao,\n"
    "       to_char(localtimestamp(0), 'HH24MISS') AS horageracao,\n"
    "       to_char(COALESCE(CAST(korvo.so_numero(e.versao_front_end) AS numeric), 0), 'FM0000') AS versaofrontend,\n"
    "       to_char(COALESCE(CAST(korvo.so_numero(e.versao_pref) AS numeric), 0), 'FM0000') AS versaopref,\n"
    "       '0001' AS q05\n"
    "  FROM korvo_fis.empresa e\n"
    " WHERE e.codigo_empresa = :CODIGO_EMPRESA";

// The header that both versions share. saldoAnterior is pasted as a column, so it must be SQL that
// yields one amount already formatted, and a subquery has to bring its own parentheses.
std::string Cabecalho05(const std::string& saldoAnterior)
{
    // translate with an empty third argument deletes the listed signs. The state registration is
    // then filled with zeros to twelve characters, '123.456-7' becoming '000001234567'. COALESCE
    // turns a missing one into twelve zeros, where lpad alone would give NULL. lpad also cuts a
    // longer text to its first twelve characters.
    return "SELECT '05' AS cr_cabecalho,\n"
           "       lpad(COALESCE(translate(e.inscricao_estadual, '.-', ''), ''), 12, '0') AS ie,\n"
           "       translate(e.cgc, './-', '') AS cgc, '0000000' AS cnae, '01' AS regtrib,\n"
           "       to_char(CAST(:DATA_INICIAL AS date), 'YYYYMM') AS refgia, '000000' AS refinicial,\n"
           "       '01' AS tipo, '1' AS movimento, '0' AS transmitida,\n"
           "       " + saldoAnterior + " AS saldocredperiodoant, " + ZeroEmCentavos(15) + " AS saldocredperiodoantst,\n"
           "       translate(e.cgc, './-', '') AS origemsoftware, '0' AS origempredig,\n"
           "       " + ZeroEmCentavos(15) + " AS icmsfixper, repeat('0', 32) AS chaveinterna\n"
           "  FROM korvo_fis.empresa e\n"
           " WHERE e.codigo_empresa = :CODIGO_EMPRESA";
}

// The first version carries no earlier balance over: it writes zero where version 0210 reads the
// assessments.
std::string CabecalhoDocumentoFiscal() { return Cabecalho05(ZeroEmCentavos(15)); }
// Reads the earlier credit balance from the assessments that lie within the period, a wider test
// than the equal dates of DoPeriodoDaEmpresa: with a quarter asked for, the rows of its three
// months are added up.
std::string CabecalhoDocumentoFiscal0210()
{
    // The sum is cut to two decimals before it is formatted, so 10.009 counts as 10.00 and is not
    // rounded up.
    return Cabecalho05("(SELECT " + Valor("trunc(sum(a.saldo_credor_periodo_anterior), 2)") +
                       " FROM korvo_fis.apuracao_icms a\n"
                       "         WHERE a.codigo_empresa = :CODIGO_EMPRESA AND a.data_inicial >= :DATA_INICIAL AND "
                       "a.data_final <= :DATA_FINAL)");
}

// Record 10: entries and outputs by integer CFOP.
std::string Colunas10()
{
    // The list ends in a comma on purpose: the caller adds the two tax columns that differ by
    // version, the plain CFOP, and a FROM whose rows, under the alias t, offer cfop, vc, bc, icms,
    // isentas, outras and st. rpad fills the CFOP with zeros on the right, so '5102' becomes
    // '510200'.
    return "SELECT '10' AS cr_cfop, rpad(t.cfop, 6, '0') AS codigo_natureza_operacao,\n"
           "       " + Valor("sum(t.vc)") + " AS valor_contabil, " + Valor("sum(t.bc)") + " AS base_calculo,\n"
           "       " + Valor("sum(t.icms)") + " AS imposto, " + Valor("sum(t.isentas)") + " AS isenta,\n"
           "       " + Valor("sum(t.outras)") + " AS outras, " + ZeroEmCentavos(15) + " AS imposto_retido_st,\n"
           "       " + Valor("sum(t.st)") + " AS imp_ret_substituto_st, ";
}

// Adds up exits and entries of the single company by whole CFOP, so 5101 and 5101.1 fall in the
// same row. The last two tax columns are fixed at zero in this version.
std::string CFOP()
{
    // UNION ALL is needed: a UNION would merge two rows with the same CFOP and amounts and lose
    // one of them from the sums. The first half names the columns, so the second must keep their
    // order. Each half drops the rows whose listed amounts add up to zero, and the ST amount takes
    // part in that test for exits but not for entries.
    return Colunas10() + ZeroEmCentavos(15) + " AS imp_ret_substituido, " + ZeroEmCentavos(15) + " AS outros_impostos, t.cfop AS cfop\n"
           "  FROM (SELECT CAST(trunc(v.cfop) AS text) AS cfop, v.valor_contabil AS vc, v.base_calculo_icms AS bc,\n"
           "               v.valor_icms AS icms, v.valor_icms_isentas AS isentas, v.valor_icms_outras AS outras, v.valor_icms_st AS st\n"
           "          FROM korvo_fis.v_nota_saida_icms v\n"
           "         WHERE" + DaEmpresa() + "AND" + SaidaNoPeriodo() + "AND" + Valida() + "AND" + SemIsenta() + "AND" +
           CfopGia() + "\n"
           "           AND " + OuZero("v.valor_contabil") + " + " + OuZero("v.base_calculo_icms") + " + " +
           OuZero("v.valor_icms") + " + " + OuZero("v.valor_icms_isentas") + " + " + OuZero("v.valor_icms_outras") +
           " + " + OuZero("v.valor_icms_st") + " <> 0\n"
           "        UNION ALL\n"
           "        SELECT CAST(trunc(v.cfop) AS text), v.valor_contabil, v.base_calculo_icms, v.valor_icms,\n"
           "               v.valor_icms_isentas, v.valor_icms_outras, v.valor_icms_st\n"
           "          FROM korvo_fis.v_nota_entrada_icms v\n"
           "         WHERE" + DaEmpresa() + "AND" + EntradaNoPeriodo() + "AND" + Valida() + "AND" + CfopGia() + "\n"
           "           AND " + OuZero("v.valor_contabil") + " + " + OuZero("v.base_calculo_icms") + " + " +
           OuZero("v.valor_icms") + " + " + OuZero("v.valor_icms_isentas") + " + " + OuZero("v.valor_icms_outras") +
           " <> 0) t\n"
           " GROUP BY t.cfop\n"
           " ORDER BY 2";
}

// Interstate notes count when their state has a GIA code other than 09, 11
// and 26; an entry from state 26 counts when it is a CT-e of a CFOP "6".
std::string UfGiaSaida() { return " es.codigo_uf_gia NOT IN ('09', '11', '26') "; }
// Widens the test of UfGiaSaida for entries. A CT-e of CFOP 6352 from state 26 passes by the
// second branch, while one of CFOP 2352 from the same state does not. The outer parentheses hold
// the OR together when the fragment is joined to others.
std::string UfGiaEntrada0210()
{
    return " (es.codigo_uf_gia NOT IN ('09', '11', '26') OR (es.codigo_uf_gia = '26' AND upper(v.especie) = 'CTE' AND "
           "CAST(v.cfop AS text) LIKE '6%')) ";
}

// The CFOP query over the company's group, with substituted ST and IPI in the two columns that
// CFOP fills with zeros. The column names are the same in both, so a reader can take either.
std::string CFOP0210()
{
    // The state test binds interstate notes alone: NOT Interestadual lets a 5102 through whatever
    // its GIA code. The inner join to korvo_mat.estado still drops a note whose state is not in
    // that table. For entries the IPI share leaves the other amounts and gets its own column: with
    // valor_icms_outras_gia 100 and valor_ipi_outras_gia 10, outras receives 90 and
    // outros_impostos 10. Exits have no substituted ST here and give 0 for it.
    return Colunas10() + Valor("sum(t.st_subst)") + " AS imp_ret_substituido, " + Valor("sum(t.ipi)") +
           " AS outros_impostos, t.cfop AS cfop\n"
           "  FROM (SELECT CAST(trunc(v.cfop) AS text) AS cfop, v.valor_contabil AS vc, v.base_calculo_icms AS bc,\n"
           "               v.valor_icms AS icms, v.valor_icms_isentas AS isentas, v.valor_icms_outras AS outras,\n"
           "               v.valor_icms_st AS st, 0 AS st_subst, v.vlr_ipi_item AS ipi\n"
           "          FROM korvo_fis.v_nota_saida_icms v\n"
           "          JOIN korvo_mat.estado es ON es.uf = v.uf\n"
           "         WHERE " + NoGrupoDaEmpresa("v.codigo_empresa") + " AND" + SaidaNoPeriodo() + "AND" + Valida() + "AND" + SemIsenta() + "AND" +
           CfopGiaSaoPaulo() + "\n"
           "           AND (NOT" + Interestadual() + "OR" + UfGiaSaida() + ")\n"
           "           AND " + OuZero("v.valor_contabil") + " + " + OuZero("v.base_calculo_icms") + " + " +
           OuZero("v.valor_icms") + " + " + OuZero("v.valor_icms_isentas") + " + " + OuZero("v.valor_icms_outras") +
           " + " + OuZero("v.valor_icms_st") + " <> 0\n"
           "        UNION ALL\n"
           "        SELECT CAST(trunc(v.cfop) AS text), v.valor_contabil, v.base_calculo_icms, v.valor_icms,\n"
           "               v.valor_icms_isentas, " + OuZero("v.valor_icms_outras_gia") + " - " +
           OuZero("v.valor_ipi_outras_gia") + ",\n"
           "               v.valor_icms_st, v.valor_icms_st_substituido, v.valor_ipi_outras_gia\n"
           "          FROM korvo_fis.v_nota_entrada_icms v\n"
           "          JOIN korvo_mat.estado es ON es.uf = v.uf\n"
           "         WHERE " + NoGrupoDaEmpresa("v.codigo_empresa") + " AND" + EntradaNoPeriodo() + "AND" + Valida() + "AND" + CfopGiaSaoPaulo() + "\n"
           "           AND (NOT" + Interestadual() + "OR" + UfGiaEntrada0210() + ")\n"
           "           AND " + OuZero("v.valor_contabil") + " + " + OuZero("v.base_calculo_icms") + " + " +
           OuZero("v.valor_icms") + " + " + OuZero("v.valor_icms_isentas") + " + " + OuZero("v.valor_icms_outras_gia") +
           " - " + OuZero("v.valor_ipi_outras_gia") + " <> 0) t\n"
           " GROUP BY t.cfop\n"
           " ORDER BY 2";
}

// Record 14: the interstate notes of one CFOP (parameter CFOP) by state.
std::string Detalhes14(const std::string& empresa, const std::string& outrasEntrada, const std::string& ufEntrada)
{
    // The filter on :CFOP stands outside the union, where the computed text has a name and can be
    // tested once for both halves. The halves differ in where the ST amount goes: to
    // outros_produtos for entries, to icms_cobrado_st for exits. outrasEntrada must be an
    // aggregate, because its SELECT is grouped. lpad writes a state code '1' as '01', the form in
    // which Registro18 compares :UF.
    return "SELECT t.* FROM (\n"
           "SELECT '14' AS cr_detalhes_interestaduais, lpad(es.codigo_uf_gia, 2, '0') AS uf,\n"
           "       " + Valor("sum(v.valor_contabil)") + " AS valor_contabil_1, " + Valor("sum(v.base_calculo_icms)") +
           " AS base_calculo_1,\n"
           "       " + ZeroEmCentavos(15) + " AS valor_contabil_2, " + ZeroEmCentavos(15) + " AS base_calculo_2, " + Valor("sum(v.valor_icms)") +
           " AS impostos,\n"
           "       " + Valor(outrasEntrada) + " AS outras, " + ZeroEmCentavos(15) + " AS icms_cobrado_st, " + ZeroEmCentavos(15) +
           " AS petroleo_energia,\n"
           "       " + Valor("sum(v.valor_icms_st)") + " AS outros_produtos, '0' AS benef, " + CfopTexto() + " AS cfop\n"
           "  FROM korvo_fis.v_nota_entrada_icms v\n"
           "  JOIN korvo_mat.estado es ON es.uf = v.uf\n"
           " WHERE " + empresa + " AND" + EntradaNoPeriodo() + "AND" + Valida() + "AND" + Interestadual() + "AND" +
           ufEntrada + "\n"
           " GROUP BY" + CfopTexto() + ", es.codigo_uf_gia\n"
           "UNION ALL\n"
           "SELECT '14', lpad(es.codigo_uf_gia, 2, '0'), " + Valor("sum(v.valor_contabil)") + ", " +
           Valor("sum(v.base_calculo_icms)") + ",\n"
           "       " + ZeroEmCentavos(15) + ", " + ZeroEmCentavos(15) + ", " + Valor("sum(v.valor_icms)") + ", " + Valor("sum(v.valor_icms_outras)") +
           ",\n"
           "       " + Valor("sum(v.valor_icms_st)") + ", " + ZeroEmCentavos(15) + ", " + ZeroEmCentavos(15) + ", 'BENEF', " + CfopTexto() + "\n"
           "  FROM korvo_fis.v_nota_saida_icms v\n"
           "  JOIN korvo_mat.estado es ON es.uf = v.uf\n"
           " WHERE " + empresa + " AND" + SaidaNoPeriodo() + "AND" + Valida() + "AND" + SemIsenta() + "AND" +
           Interestadual() + "AND" + UfGiaSaida() + "\n"
           " GROUP BY" + CfopTexto() + ", es.codigo_uf_gia) t\n"
           " WHERE t.cfop = :CFOP\n"
           " ORDER BY t.uf";
}

// Record 18: sales to the free-trade zones under one record 14 (parameters
// CFOP and UF); mascara is the form of the note's number.
std::string Registro18(const std::string& empresa, const std::string& mascara)
{
    // DISTINCT folds the several rows that the view can hold for one note. It is also why
    // v.documento is selected at the end: with DISTINCT, PostgreSQL orders only by what is in the
    // list. The mask sets the width of the number: 'FM000000' writes 1234 as '001234' and
    // 'FM000000000' as '000001234'. The company, date and validity tests repeat those of the exits
    // in Detalhes14, so a change there concerns this query too.
    return "SELECT DISTINCT '18' AS cr_zfm_alc, to_char(v.documento, '" + mascara + "') AS nf,\n"
           "       to_char(v.data_emissao, 'YYYYMMDD') AS data, " + Valor("v.valor_total") + " AS valor,\n"
           "       translate(v.cpf_cnpj, './-', '') AS cnpj_dest,\n"
           "       to_char(COALESCE(en.codigo_domicilio_tributario, 0), 'FM00000') AS municipio_dest, v.documento\n"
           "  FROM korvo_fis.v_nota_saida_icms v\n"
           "  JOIN korvo_mat.estado es ON es.uf = v.uf\n"
           "  JOIN korvo_ven.entidade en ON en.id_entidade = v.id_entidade\n"
           " WHERE " + empresa + " AND" + SaidaNoPeriodo() + "AND" + Valida() + "AND" + SemIsenta() + "\n"
           "   AND v.cfop > 6000 AND v.cfop < 7000 AND substr(CAST(v.cfop AS text), 1, 4) NOT IN ('6107', '6108')\n"
           "   AND es.codigo_uf_gia IN ('01', '03', '04', '23', '24') AND lpad(es.codigo_uf_gia, 2, '0') = :UF\n"
           "   AND en.codigo_domicilio_tributario IN (1, 105, 107, 255, 301, 307, 605, 615, 9841, 9843, 9847, 99998, 99999)\n"
           "   AND " + OuZero("v.valor_icms_isentas") + " > 0 AND" + CfopTexto() + "= :CFOP\n"
           " ORDER BY v.documento";
}

// Record 20: the period's adjustment entries, with their refund counts. The
// counts cover exactly the refund rows written after the record.
std::string OcorrenciasDoPeriodo(const std::string& historicos)
{
    // The inner query of both forms of record 20. Refunds are counted by subqueries and not by
    // joins, since a join would repeat the entry for each refund row and multiply i.valor when it
    // is summed. Every count also tests the sub-item: '00218' can have n25, n26 and n27 but gets 0
    // in n28, and a sub-item outside both lists gets four zeros. historicos is empty or a
    // condition that begins with AND.
    return "SELECT korvo_fis.gia_subitem(h.codigo_subitem) AS codigo_subitem, i.valor, i.id_apuracao_icms_item,\n"
           "       CASE a.tipo WHEN 'P' THEN '0' WHEN 'S' THEN '1' ELSE '' END AS propria_ou_st,\n"
           "       h.descricao, h.descricao_fundamentacao_legal,\n"
           "       (SELECT count(*) FROM korvo_fis.ressarcimento r\n"
           "         WHERE r.id_apuracao_icms_item = i.id_apuracao_icms_item AND r.tipo_tabela = 'Q25'\n"
           "           AND korvo_fis.gia_subitem(h.codigo_subitem) IN " + SubitensQ25() + ") AS n25,\n"
           "       (SELECT count(*) FROM korvo_fis.ressarcimento r\n"
           "         WHERE r.id_apuracao_icms_item = i.id_apuracao_icms_item AND r.tipo_tabela = 'Q26'\n"
           "           AND korvo_fis.gia_subitem(h.codigo_subitem) IN " + SubitensDeRessarcimento() + ") AS n26,\n"
           "       (SELECT count(*) FROM korvo_fis.ressarcimento r\n"
           "         WHERE r.id_apuracao_icms_item = i.id_apuracao_icms_item AND r.tipo_tabela = 'Q27'\n"
           "           AND korvo_fis.gia_subitem(h.codigo_subitem) IN " + SubitensDeRessarcimento() + ") AS n27,\n"
           "       (SELECT count(*) FROM korvo_fis.ressarcimento r\n"
           "         WHERE r.id_apuracao_icms_item = i.id_apuracao_icms_item AND r.tipo_tabela = 'Q28'\n"
           "           AND korvo_fis.gia_subitem(h.codigo_subitem) IN " + SubitensQ28() + ") AS n28\n"
           "  FROM korvo_fis.apuracao_icms a\n"
           "  JOIN korvo_fis.apuracao_icms_item i ON i.id_apuracao_icms = a.id_apuracao_icms\n"
           "  JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"
           " WHERE" + DoPeriodoDaEmpresa() + "AND i.valor > 0 AND h.codigo_subitem IS NOT NULL" + historicos;
}

// The legal basis and the occurrence of a sub-item ending in 99 (the others have none).
std::string FundamentacaoDaOcorrencia()
{
    // Two columns of fixed width, filled with blanks to 100 and 300 characters; a sub-item that
    // does not end in 99 gets blanks alone. COALESCE is needed because rpad of NULL is NULL and
    // the field would lose its width. The rows must come under the alias t.
    return "rpad(CASE WHEN t.codigo_subitem LIKE '%99' THEN COALESCE(btrim(substr(t.descricao, 1, 100)), '') ELSE '' END, 100)"
           " AS flegal,\n"
           "       rpad(CASE WHEN t.codigo_subitem LIKE '%99' THEN COALESCE(btrim(substr(t.descricao_fundamentacao_legal, "
           "1, 300)), '') ELSE '' END, 300) AS ocorrencia";
}

// One record 20 for each adjustment entry. The entry's id goes along in the row because
// Ressarcimento takes it as its parameter to find that entry's refunds.
std::string Ocorrencias()
{
    // count(*) OVER () repeats the total of rows in each of them, so a reader knows it from the
    // first one. The entry's id closes the ORDER BY and keeps entries of the same sub-item and
    // kind in a fixed order.
    return "SELECT '20' AS cr_ocorrencias, t.codigo_subitem, " + Valor("t.valor") + " AS valor, t.propria_ou_st,\n"
           "       " + FundamentacaoDaOcorrencia() + ",\n"
           "       to_char(t.n25, 'FM0000') AS q25, to_char(t.n26, 'FM0000') AS q26,\n"
           "       to_char(t.n27, 'FM0000') AS q27, to_char(t.n28, 'FM0000') AS q28,\n"
           "       t.id_apuracao_icms_item, count(*) OVER () AS quantidade_linhas\n"
           "  FROM (" + OcorrenciasDoPeriodo("") + ") t\n"
           " ORDER BY t.codigo_subitem, t.propria_ou_st, t.id_apuracao_icms_item";
}

// Merges the entries with the same sub-item, kind and texts into one record 20. No single entry id
// is left to hand on, which is why Ressarcimento0210 searches by sub-item and kind instead.
std::string Ocorrencias0210()
{
    // GROUP BY 3, 4 points at the two columns that FundamentacaoDaOcorrencia adds after the
    // sub-item and the kind; a column put before them would shift the numbers. The window count
    // stands in the outer query, after the grouping, and so counts records and not entries. Two
    // entries of 100 and 50 with the same key give one row of 150, with their refund counts added
    // as well.
    return "SELECT '20' AS cr_ocorrencias, g.codigo_subitem, " + Valor("g.valor") +
           " AS valor, g.propria_ou_st, g.flegal, g.ocorrencia,\n"
           "       to_char(g.n25, 'FM0000') AS q25, to_char(g.n26, 'FM0000') AS q26,\n"
           "       to_char(g.n27, 'FM0000') AS q27, to_char(g.n28, 'FM0000') AS q28,\n"
           "       count(*) OVER () AS quantidade_linhas\n"
           "  FROM (SELECT t.codigo_subitem, t.propria_ou_st, " + FundamentacaoDaOcorrencia() + ",\n"
           "               sum(t.valor) AS valor, sum(t.n25) AS n25, sum(t.n26) AS n26, sum(t.n27) AS n27, sum(t.n28) AS n28\n"
           "          FROM (" + OcorrenciasDoPeriodo(" AND" + HistoricoDaGia()) + ") t\n"
           "         GROUP BY t.codigo_subitem, t.propria_ou_st, 3, 4) g\n"
           " ORDER BY g.codigo_subitem, g.propria_ou_st";
}

// Records 25 to 28: the refund rows that record 20 counted.
std::string Ressarcimentos()
{
    // Only the beginning of a query: the text stops inside WHERE and the two callers append their
    // conditions with AND, so the parentheses around the OR group must stay. tipo is taken from
    // the table's name, 'Q25' giving '25'. The cast to numeric and back removes the leading zeros
    // of the state registration, '00123' becoming '123', whereas the note's number is filled to
    // six digits, 123 becoming '000123'.
    return "SELECT substr(r.tipo_tabela, 2, 2) AS tipo, r.tipo_tabela,\n"
           "       CAST(CAST(korvo.so_numero(r.ie) AS numeric) AS text) AS ie,\n"
           "       to_char(CAST(korvo.so_numero(r.nota_fiscal) AS numeric), 'FM000000') AS nota_fiscal,\n"
           "       r.codigo_autorizacao, " + Valor("r.valor") + " AS valor\n"
           "  FROM korvo_fis.ressarcimento r\n"
           "  JOIN korvo_fis.apuracao_icms_item i ON i.id_apuracao_icms_item = r.id_apuracao_icms_item\n"
           "  JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"
           "  JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = i.id_apuracao_icms\n"
           " WHERE (r.tipo_tabela IN ('Q26', 'Q27')\n"
           "        OR (r.tipo_tabela = 'Q25' AND korvo_fis.gia_subitem(h.codigo_subitem) IN " + SubitensQ25() + ")\n"
           "        OR (r.tipo_tabela = 'Q28' AND korvo_fis.gia_subitem(h.codigo_subitem) IN " + SubitensQ28() + "))\n";
}

// The refunds of a single adjustment entry, by the id that a row of Ocorrencias carries.
std::string Ressarcimento()
{
    // The refund's own id comes last so that rows equal in all the other keys keep the same order
    // from run to run.
    return Ressarcimentos() +
           "   AND r.id_apuracao_icms_item = :id_apuracao_icms_item\n"
           " ORDER BY r.tipo_tabela, r.ie, r.nota_fiscal, r.codigo_autorizacao, r.id_ressarcimento";
}

// The refunds behind one merged record of Ocorrencias0210. It has no entry id to go by, so it
// repeats that query's filters (period, value above zero, history) and adds the sub-item and the
// kind; a change to those filters belongs in both queries.
std::string Ressarcimento0210()
{
    // This CASE on a.tipo is the one that makes propria_ou_st in OcorrenciasDoPeriodo, so that
    // column's value can be passed back unchanged as :P_PROPRIA_OU_ST, the empty text included.
    return Ressarcimentos() +
           "   AND" + DoPeriodoDaEmpresa() + "AND i.valor > 0 AND" + HistoricoDaGia() + "\n"
           "   AND korvo_fis.gia_subitem(h.codigo_subitem) = :P_CODIGO_SUBITEM\n"
           "   AND CASE a.tipo WHEN 'P' THEN '0' WHEN 'S' THEN '1' ELSE '' END = :P_PROPRIA_OU_ST\n"
           " ORDER BY korvo_fis.gia_subitem(h.codigo_subitem), r.codigo_autorizacao, r.tipo_tabela, r.ie, r.nota_fiscal,\n"
           "          r.id_ressarcimento";
}

// Record 30, DIPAM-B: values by São Paulo municipality.
std::string CidadeDaNota() { return " LEFT JOIN korvo_fin.cidade ci ON ci.codigo_municipio_ibge = v.codigo_municipio\n"; }
// The freights of the period by their collection city.
std::string DipamFrete(const std::string& empresa, const std::string& extra)
{
    // A branch of the DIPAM-B unions: its seven columns must follow the order of the first branch,
    // which alone names them. With the note's id in the list, DISTINCT folds repeated rows of one
    // note but keeps two notes of equal value. The last column is the note's number when the
    // freight has no CTRC number, else 0; DipamB groups by it, so the former stand by number and
    // the latter are summed by city. extra is empty or begins with AND.
    return "        SELECT DISTINCT '23', v.id_nota_fiscal, v.valor_total, cc.nome, cc.codigo_gia, cc.uf,\n"
           "               CASE WHEN f.numero_ctrc IS NULL THEN v.documento ELSE 0 END\n"
           "          FROM korvo_fis.v_nota_saida_icms v\n"
           "          JOIN korvo_pec.frete_ctrc f ON f.sequencial_nota_saida_frete = v.sequencial_nota\n"
           "          JOIN korvo_fin.cidade cc ON cc.id_cidade = f.id_cidade_coleta\n"
           "         WHERE " + empresa + " AND v.situacao_nfe IN ('D', 'A') AND" + CfopDeFrete() + "AND" + SaidaNoPeriodo() +
           "\n"
           "           AND cc.codigo_gia IS NOT NULL" + extra + "\n";
}
// The transport documents (CT-e) of the period by the note's city.
std::string DipamCte(const std::string& empresa)
{
    // Has the columns of DipamFrete, but takes the city and the state from the note and not from
    // the place of collection. The last column is the document's number in every row, so DipamB
    // keeps different CT-e numbers apart.
    return "        SELECT DISTINCT '23', v.id_nota_fiscal, v.valor_total, ci.nome, ci.codigo_gia, v.uf, v.documento\n"
           "          FROM korvo_fis.v_nota_saida_icms v\n"
           "          JOIN korvo_fis.cte c ON c.sequencial_nota_saida = v.sequencial_nota\n" + CidadeDaNota() +
           "         WHERE " + empresa + " AND v.situacao_nfe IN ('D', 'A') AND" + CfopDeFrete() + "AND" + SaidaNoPeriodo() +
           "\n";
}

// Adds up three sources for the single company: entries of origin 'FE' under code '11', and under
// '23' the freights found through frete_ctrc and those found through cte.
std::string DipamB()
{
    // The test for SP stands after the union and so works on the state each branch supplies, the
    // collection city's for DipamFrete and the note's for the others. Entries carry 0 as documento
    // and are therefore summed by municipality. lpad fills the municipality's code to five
    // characters, '712' becoming '00712'.
    return "SELECT '30' AS cr_dipam_b, t.cod_dip, lpad(t.codigo_gia, 5, '0') AS municipio, " + Valor("sum(t.valor_total)") +
           " AS valor,\n"
           "       t.cidade, t.uf, t.documento\n"
           "  FROM (SELECT DISTINCT '11' AS cod_dip, v.id_nota_fiscal, v.valor_total, ci.nome AS cidade,\n"
           "               nf.codigo_gia_dest AS codigo_gia, v.uf, 0 AS documento\n"
           "          FROM korvo_fis.v_nota_entrada_icms v\n"
           "          JOIN korvo_nfe.nota_fiscal nf ON nf.id_nota_fiscal = v.id_nota_fiscal\n" + CidadeDaNota() +
           "         WHERE" + DaEmpresa() + "AND v.origem = 'FE' AND" + Valida() + "AND ci.codigo_gia IS NOT NULL AND" +
           EntradaNoPeriodo() + "\n"
           "        UNION ALL\n" + DipamFrete(DaEmpresa(), "") +
           "        UNION ALL\n" + DipamCte(DaEmpresa()) +
           "       ) t\n"
           " WHERE t.uf = 'SP'\n"
           " GROUP BY t.cod_dip, t.codigo_gia, t.cidade, t.uf, t.documento\n"
           " ORDER BY t.cod_dip, t.codigo_gia, t.documento";
}

// Expects the note under the alias v. DipamB0210 puts it in the other freight branches, so that a
// freight note with a CT-e comes in through DipamCte alone and its value is not added a second
// time.
std::string SemCte() { return " NOT EXISTS (SELECT 1 FROM korvo_fis.cte c WHERE c.sequencial_nota_saida = v.sequencial_nota) "; }

// Reads the company's group, adds two sources to the three of DipamB and leaves the document
// number out of the grouping, so that a municipality has one row per code. The three freight
// branches exclude one another: notes with a CT-e, notes with a freight record and no CT-e, and
// notes with neither.
std::string DipamB0210()
{
    // For entries the rural property's city goes before the note's. Name, code and state all hang
    // on cp.id_cidade and so come from the same city: a property's city without a GIA code drops
    // the entry instead of falling back. An entity without a producer record counts as 'J' and is
    // kept. Freights with neither record use the note's city within SP; for another state they use
    // the company's own city, found by its CEP, when the company is in SP. Code '25' selects by
    // the CFOP's first three digits or by whole CFOP.
    return "SELECT '30' AS cr_dipam_b, t.cod_dip, lpad(t.codigo_gia, 5, '0') AS municipio, " + Valor("sum(t.valor_total)") +
           " AS valor,\n"
           "       t.cidade, t.uf\n"
           "  FROM (SELECT DISTINCT '11' AS cod_dip, v.id_nota_fiscal, v.valor_total,\n"
           "               CASE WHEN cp.id_cidade IS NOT NULL THEN cp.nome ELSE ci.nome END AS cidade,\n"
           "               CASE WHEN cp.id_cidade IS NOT NULL THEN cp.codigo_gia ELSE nf.codigo_gia_dest END AS codigo_gia,\n"
           "               CASE WHEN cp.id_cidade IS NOT NULL THEN cp.uf ELSE v.uf END AS uf, 0 AS documento\n"
           "          FROM korvo_fis.v_nota_entrada_icms v\n"
           "          JOIN korvo_nfe.nota_fiscal nf ON nf.id_nota_fiscal = v.id_nota_fiscal\n"
           "          LEFT JOIN korvo_pec.propriedade_rural pr ON pr.id_propriedade_rural = nf.id_propriedade_rural\n"
           "          LEFT JOIN korvo_fin.cidade cp ON cp.id_cidade = pr.id_cidade\n" + CidadeDaNota() +
           "          LEFT JOIN korvo_pec.produtor_rural p ON p.id_entidade = v.id_entidade\n"
           "         WHERE " + NoGrupoDaEmpresa("v.codigo_empresa") + " AND v.origem = 'FE' AND" + Valida() + "AND" + EntradaNoPeriodo() + "\n"
           "           AND COALESCE(p.tipo_pessoa, 'J') NOT IN ('A', 'C')\n"
           "           AND CASE WHEN cp.id_cidade IS NOT NULL THEN cp.codigo_gia ELSE nf.codigo_gia_dest END IS NOT NULL\n"
           "        UNION ALL\n" + DipamFrete(NoGrupoDaEmpresa("v.codigo_empresa"), " AND" + SemCte()) +
           "        UNION ALL\n" + DipamCte(NoGrupoDaEmpresa("v.codigo_empresa")) +
           "        UNION ALL\n"
           "        SELECT DISTINCT '23', v.id_nota_fiscal, v.valor_total,\n"
           "               CASE WHEN v.uf = 'SP' THEN ci.nome ELSE ce.nome END,\n"
           "               CASE WHEN v.uf = 'SP' THEN ci.codigo_gia ELSE ce.codigo_gia END,\n"
           "               CASE WHEN v.uf = 'SP' THEN 'SP' ELSE v.uf_empresa END, v.documento\n"
           "          FROM korvo_fis.v_nota_saida_icms v\n" + CidadeDaNota() +
           "          JOIN korvo_fis.empresa em ON em.codigo_empresa = v.codigo_empresa\n"
           "          LEFT JOIN korvo_fin.cep cep ON cep.cep = korvo.so_numero(em.cep)\n"
           "          LEFT JOIN korvo_fin.cidade ce ON ce.id_cidade = cep.id_cidade\n"
           "         WHERE " + NoGrupoDaEmpresa("v.codigo_empresa") + " AND v.situacao_nfe IN ('D', 'A') AND" + CfopDeFrete() + "AND" + SaidaNoPeriodo() +
           "\n"
           "           AND (v.uf = 'SP' OR v.uf_empresa = 'SP') AND" + SemCte() + "\n"
           "           AND NOT EXISTS (SELECT 1 FROM korvo_pec.frete_ctrc f\n"
           "                            WHERE f.sequencial_nota_saida_frete = v.sequencial_nota\n"
           "                               OR (upper(v.especie) = 'CTR' AND f.numero_ctrc = v.documento))\n"
           "        UNION ALL\n"
           "        SELECT DISTINCT '25', v.id_nota_fiscal, v.valor_total, ci.nome, ci.codigo_gia, v.uf, v.documento\n"
           "          FROM korvo_fis.v_nota_saida_icms v\n" + CidadeDaNota() +
           "         WHERE " + NoGrupoDaEmpresa("v.codigo_empresa") + " AND v.situacao_nfe IN ('D', 'A') AND" + SaidaNoPeriodo() + "\n"
           "           AND (substr(CAST(v.cfop AS text), 1, 3) IN ('542', '543', '544', '545', '546', '641', '642', '643', '644', "
           "'645', '646')\n"
           "                OR trunc(v.cfop) IN (5153, 6153, 5251, 5299, 6251, 6299, 7251, 7299))\n"
           "       ) t\n"
           " WHERE t.uf = 'SP'\n"
           " GROUP BY t.cod_dip, t.codigo_gia, t.cidade, t.uf\n"
           " ORDER BY t.cod_dip, t.codigo_gia";
}

// Record 31: export registrations. Letters end the digits that count.
std::string DigitosDoRegistroDeExportacao(const std::string& x)
{
    // The text without '/', '-' and '.' is cut just before the place where strpos finds the
    // letters. In '1234567AB', with 'AB' as the letters, strpos gives 8 and substr keeps the first
    // 7 characters. x is pasted several times into the result, so it has to be an expression that
    // can be evaluated repeatedly.
    return "CASE WHEN korvo.so_caracter(upper(translate(" + x + ", '/-.', ''))) IS NULL THEN korvo.so_numero(" + x + ")\n"
           "            ELSE korvo.so_numero(substr(upper(translate(" + x + ", '/-.', '')), 1,\n"
           "                 strpos(upper(translate(" + x + ", '/-.', '')), korvo.so_caracter(upper(translate(" + x +
           ", '/-.', '')))) - 1)) END";
}

// Lists the distinct registrations behind the period's exit notes. The number is taken from the
// container's product line, else from the container, else from the invoice, whichever is first not
// NULL.
std::string CR31()
{
    // The join to container has no link to the note in its ON; the last condition in WHERE ties
    // them and must not be dropped, or each note would meet every container. A container belongs
    // to a note when one of its product lines has the note's order number, or when it has no
    // product lines at all and its own order number matches. DISTINCT works before the outer
    // count, so quantidade_registro counts registrations and not notes. A missing number becomes
    // fifteen zeros.
    return "SELECT '31' AS cr, lpad(COALESCE(r.re, '0'), 15, '0') AS re, count(*) OVER () AS quantidade_registro\n"
           "  FROM (SELECT DISTINCT " + DigitosDoRegistroDeExportacao("COALESCE(cp.numero_re, c.numero_re, i.numero_re)") +
           " AS re\n"
           "          FROM korvo_mat.nota_saida ns\n"
           "          JOIN korvo_ven.container c ON COALESCE(c.situacao, 'A') NOT IN ('C', 'D')\n"
           "          LEFT JOIN korvo_ven.container_produto cp ON cp.id_container = c.id_container\n"
           "                                                  AND cp.numero_pedido = ns.numero_pedido\n"
           "          JOIN korvo_ven.invoice i ON i.id_invoice = c.id_invoice\n"
           "          JOIN korvo_fis.empresa ef ON ef.codigo_empresa = i.codigo_empresa\n"
           "         WHERE ns.codigo_empresa = :CODIGO_EMPRESA AND COALESCE(ns.situacao, 'N') NOT IN ('C', 'R')\n"
           "           AND" + NosDiasDoPeriodo("ns.data_emissao") + "\n"
           "           AND (cp.id_container_produto IS NOT NULL\n"
           "                OR (c.numero_pedido = ns.numero_pedido\n"
           "                    AND NOT EXISTS (SELECT 1 FROM korvo_ven.container_produto x WHERE x.id_container = "
           "c.id_container)))) r\n"
           " ORDER BY 2";
}

// Starts from the invoice's export declaration number instead of the container's registrations. It
// needs one more parameter, :id_apuracao_icms: without a matching assessment the inner join leaves
// no rows.
std::string CR31_0210()
{
    // The assessment's flag chooses the date that places an invoice in the period: data_bl when it
    // is 0 or NULL, data_averbacao_sd when it is 1. EXISTS only asks for a qualifying note of the
    // group, so an invoice with several containers or notes is not repeated. GROUP BY 1, 2 merges
    // invoices with the same number, and the window count, worked out after the grouping, gives
    // the number of distinct declarations.
    return "SELECT '31' AS cr, lpad(COALESCE(korvo.so_numero(i.numero_declaracao_exp), '0'), 15, '0') AS re,\n"
           "       count(*) OVER () AS quantidade_registro\n"
           "  FROM korvo_ven.invoice i\n"
           "  JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = :id_apuracao_icms\n"
           " WHERE ((COALESCE(a.utiliza_data_averbacao_1100, 0) = 0 AND" + NosDiasDoPeriodo("i.data_bl") + ")\n"
           "     OR (a.utiliza_data_averbacao_1100 = 1 AND" + NosDiasDoPeriodo("i.data_averbacao_sd") + "))\n"
           "   AND EXISTS (SELECT 1\n"
           "                 FROM korvo_ven.container c\n"
           "                 JOIN korvo_ven.pedido p ON p.numero_pedido = c.numero_pedido AND p.situacao = 'F'\n"
           "                 JOIN korvo_mat.nota_saida ns ON ns.numero_pedido = p.numero_pedido\n"
           "                 JOIN korvo_fis.v_nota_saida_icms v ON v.sequencial_nota = ns.sequencial_nota\n"
           "                WHERE c.id_invoice = i.id_invoice AND " + NoGrupoDaEmpresa("v.codigo_empresa") + "\n"
           "                  AND v.cod_sit NOT IN ('02', '03', '04', '05'))\n"
           " GROUP BY 1, 2\n"
           " ORDER BY 1, 2";
}

// ---- Mato Grosso do Sul --------------------------------------------------------------------

// A value of the substitute GIA's fields only in a rectifying one (type 3).
std::string SeRetificadora(const std::string& x, const std::string& senao)
{
    // Both arguments are pasted as SQL, so a literal in senao brings its own quotes. The literals
    // passed below keep the width of the field they stand for: four blanks for a year, two for a
    // month.
    return "CASE WHEN CAST(:TipoGia_Codigo AS text) = '3' THEN " + x + " ELSE " + senao + " END";
}

// The header comes from the company's row and from the options bound as parameters; those about
// the GIA being replaced pass through SeRetificadora and are blank or '0' in any other type.
std::string CabecalhoGia()
{
    // The first reference month is given only when :Gia_FormaEntrSubstituida is '2', else it is
    // '00'. For a period from January to March, '2' gives '01' and '03', another value '00' and
    // '03'. The casts tell PostgreSQL the type of a parameter where nothing else in the query
    // fixes it.
    return "SELECT lpad(COALESCE(translate(e.inscricao_estadual, '.-', ''), ''), 9, '0') AS contrib_inscestad,\n"
           "       to_char(CAST(:DATA_INICIAL AS date), 'YYYY') AS gia_anoref,\n"
           "       CASE WHEN CAST(:Gia_FormaEntrSubstituida AS text) = '2' THEN to_char(CAST(:DATA_INICIAL AS date), 'MM')\n"
           "            ELSE '00' END AS gia_mesiref,\n"
           "       to_char(CAST(:DATA_FINAL AS date), 'MM') AS gia_mesfref,\n"
           "       CAST(:TipoGia_Codigo AS text) AS tipogia_codigo, '00' AS gia_tiponumero,\n"
           "       " + SeRetificadora("CAST(:Gia_TipoGiaSubstituta AS text)", "'0'") + " AS gia_tipogiasubstituta,\n"
           "       " + SeRetificadora("CAST(:Gia_AnoSubstituida AS text)", "'    '") + " AS gia_anosubstituida,\n"
           "       " + SeRetificadora("CAST(:Gia_MesISubstituida AS text)", "'  '") + " AS gia_mesisubstituida,\n"
           "       " + SeRetificadora("CAST(:Gia_MesFSubstituida AS text)", "'  '") + " AS gia_mesfsubstituida,\n"
           "       " + SeRetificadora("CAST(:Gia_TipoGiaSubstituida AS text)", "'0'") + " AS gia_tipogiasubstituida,\n"
           "       CAST(:Gia_FormaEntrSubstituida AS text) AS gia_formaentrsubstituida,\n"
           "       " + SeRetificadora("CAST(:Gia_AnoMudanca AS text)", "'    '") + " AS gia_anomudanca,\n"
           "       " + SeRetificadora("CAST(:Gia_MesMudanca AS text)", "'  '") + " AS gia_mesmudanca,\n"
           "       " + SeRetificadora("CAST(:Justif_Codigo AS text)", "'0'") + " AS justif_codigo\n"
           "  FROM korvo_fis.empresa e\n"
           " WHERE e.codigo_empresa = :CODIGO_EMPRESA";
}

// An operation with a value in any of its columns.
std::string OperacaoComValores()
{
    // Meant for HAVING over rows under the alias v. The test falls on the total of the whole
    // group, so a group goes out or stays as one, whatever its single notes hold.
    return "sum(" + OuZero("v.valor_contabil") + " + " + OuZero("v.base_calculo_icms") + " + " + OuZero("v.valor_icms") +
           " + " + OuZero("v.valor_icms_isentas") + " + " + OuZero("v.valor_icms_outras") + " + " +
           OuZero("v.valor_icms_st") + ") <> 0";
}

// Record 01 has a row for each CFOP, rate and state. Exits and entries are grouped and tested by
// OperacaoComValores separately, before the union, and the outer query then adds and formats what
// is left.
std::string Operacoes01(const std::string& empresa, const std::string& cfop)
{
    // The rate is written in hundredths with five digits: 17 becomes '01700', 7.5 becomes '00750'
    // and a missing one '00000'. A missing state becomes two blanks, which keeps the field's
    // width. ORDER BY goes by position (CFOP, state, rate), so a column inserted before these
    // would change the order silently.
    return "SELECT '01' AS gia_tiponumero, to_char(c.cfop, 'FM0000') AS cfop_codigo,\n"
           "       COALESCE(to_char(round(c.aliquota * 100), 'FM00000'), '00000') AS cargatribliquida,\n"
           "       COALESCE(rpad(c.uf, 2), '  ') AS uf_sigla,\n"
           "       " + Valor("sum(c.vc)") + " AS valorcontabil, " + Valor("sum(c.bc)") + " AS basecalcintegral,\n"
           "       " + Valor("sum(c.icms)") + " AS imposto, " + Valor("sum(c.isentas)") + " AS isentanaotributada,\n"
           "       " + Valor("sum(c.outras)") + " AS outras, " + Valor("sum(c.bcst)") + " AS basecalcsubsttrib,\n"
           "       " + Valor("sum(c.st)") + " AS impostoretidosubsttrib\n"
           "  FROM (SELECT trunc(v.cfop) AS cfop, v.uf, v.aliquota_icms AS aliquota, sum(v.valor_contabil) AS vc,\n"
           "               sum(v.base_calculo_icms) AS bc, sum(v.valor_icms) AS icms, sum(v.valor_icms_isentas) AS isentas,\n"
           "               sum(v.valor_icms_outras) AS outras, sum(v.base_calculo_icms_st) AS bcst, sum(v.valor_icms_st) AS st\n"
           "          FROM korvo_fis.v_nota_saida_icms v\n"
           "         WHERE " + empresa + " AND" + SaidaNoPeriodo() + "AND" + SemIsenta() + "AND" + Valida() + "AND" + cfop + "\n"
           "         GROUP BY trunc(v.cfop), v.uf, v.aliquota_icms\n"
           "        HAVING " + OperacaoComValores() + "\n"
           "        UNION ALL\n"
           "        SELECT trunc(v.cfop), v.uf, v.aliquota_icms, sum(v.valor_contabil), sum(v.base_calculo_icms),\n"
           "               sum(v.valor_icms), sum(v.valor_icms_isentas), sum(v.valor_icms_outras), sum(v.base_calculo_icms_st),\n"
           "               sum(v.valor_icms_st)\n"
           "          FROM korvo_fis.v_nota_entrada_icms v\n"
           "         WHERE " + empresa + " AND" + EntradaNoPeriodo() + "AND" + Valida() + "AND" + cfop + "\n"
           "         GROUP BY trunc(v.cfop), v.uf, v.aliquota_icms\n"
           "        HAVING " + OperacaoComValores() + ") c\n"
           " GROUP BY c.cfop, c.aliquota, c.uf\n"
           " ORDER BY 2, 4, 3";
}

// Records 02 and 03: the principal assessment, also without adjustment entries.
std::string ApuracaoPrincipal(const std::string& historicos)
{
    // The condition on the histories goes into the join in parentheses, and i.valor > 0 into the
    // ON. Moved to WHERE, either would discard an assessment without qualifying entries, because
    // its i and h columns are NULL after the left join. The join gives a row per entry, so callers
    // have to group by a.id_apuracao_icms.
    return "  FROM korvo_fis.apuracao_icms a\n"
           "  LEFT JOIN (korvo_fis.apuracao_icms_item i\n"
           "             JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms" + historicos + ")\n"
           "         ON i.id_apuracao_icms = a.id_apuracao_icms AND i.valor > 0\n"
           " WHERE" + DoPeriodoDaEmpresa() + "AND a.tipo = 'P'\n";
}
// The sum of the adjustment entries of a kind ('D', 'C') and reversal flag.
std::string SomaDosAjustes(const char* tipo, const char* estorno)
{
    // tipo is pasted between quotes and estorno as a bare number. There is no ELSE: entries of
    // another kind give NULL, which sum passes over.
    return std::string("sum(CASE WHEN h.tipo = '") + tipo + "' AND h.estorno = " + estorno + " THEN i.valor END)";
}

// Mixes the totals stored in the assessment with the sums of its entries: 'D' and 'C' with flag 0
// give the other debits and credits, with flag 1 the reversals. historicos therefore narrows the
// entry sums alone and leaves the stored totals as they are.
std::string Apuracao02(const std::string& historicos)
{
    // Columns of a may stand outside an aggregate because PostgreSQL accepts them when the
    // grouping is by the table's primary key. They are for that reason not summed: an assessment
    // with three entries still shows valor_saida once.
    return "SELECT '02' AS gia_tiponumero, " + Valor("a.valor_saida") + " AS saidprestdebimposto,\n"
           "       " + Valor(SomaDosAjustes("D", "0")) + " AS outrosdeb, " + ZeroEmCentavos(15) + " AS estornocredsaidbcecp,\n"
           "       " + Valor(SomaDosAjustes("C", "1")) + " AS estornocred, " + Valor("a.total_debito") + " AS totaldeb,\n"
           "       " + Valor("a.valor_entrada") + " AS entraquiscredimposto,\n"
           "       " + Valor("a.saldo_credor_periodo_anterior") + " AS saldocredorexanterior,\n"
           "       " + Valor(SomaDosAjustes("C", "0")) + " AS outroscred, " + Valor(SomaDosAjustes("D", "1")) +
           " AS estornodeb,\n"
           "       " + Valor("a.total_credito") + " AS totalcred, " + Valor("a.saldo_devedor") + " AS saldodevedor,\n"
           "       " + ZeroEmCentavos(15) + " AS saldocredor, " + Valor("a.deducao") + " AS deducoes, " + Valor("a.imposto_recolher") +
           " AS impostorecolher,\n"
           "       " + Valor("a.saldo_credor_transportar") + " AS saldocredortransportar, " + ZeroEmCentavos(15) +
           " AS saldocredortransferir\n" +
           ApuracaoPrincipal(historicos) +
           " GROUP BY a.id_apuracao_icms\n"
           " ORDER BY a.id_apuracao_icms";
}

// Every amount of record 03 is zero. The assessment is read only to decide whether the record
// exists: a principal assessment gives one row, none gives no row, and GROUP BY undoes the
// repetition that the entries bring.
std::string Apuracao03(const std::string& historicos)
{
    return "SELECT '03' AS gia_tiponumero, " + ZeroEmCentavos(15) + " AS basecalcsubstrib, " + ZeroEmCentavos(15) + " AS icmssubstrib,\n"
           "       " + ZeroEmCentavos(15) + " AS saldocredoranterior, " + ZeroEmCentavos(15) + " AS devolucoes, " + ZeroEmCentavos(15) + " AS impostorecolher,\n"
           "       " + ZeroEmCentavos(15) + " AS saldocredortransportar, " + ZeroEmCentavos(15) + " AS outroscred, " + ZeroEmCentavos(15) + " AS basecalcsttransp,\n"
           "       " + ZeroEmCentavos(15) + " AS impostodevidotransp\n" +
           ApuracaoPrincipal(historicos) +
           " GROUP BY a.id_apuracao_icms\n"
           " ORDER BY a.id_apuracao_icms";
}

// Adds up the other credits of the principal assessment by the first two characters of the
// sub-item, written with two digits.
std::string OutrosCreditos51(const std::string& historicos)
{
    // btrim also removes a point left at the end by the cut: '12.5' gives '12', while '7.25' gives
    // '7.', then '7', and to_char writes '07'. The test for a credit that is no reversal stands in
    // the CASE and not in WHERE, so a code that has only other kinds of entries still gets its
    // row.
    return "SELECT '51' AS gia_tiponumero, t.credito_codigo, " + Valor("sum(t.credito)") + " AS valor\n"
           "  FROM (SELECT to_char(trunc(CAST(btrim(CASE WHEN length(CAST(h.codigo_subitem AS text)) >= 2\n"
           "                                            THEN substr(CAST(h.codigo_subitem AS text), 1, 2)\n"
           "                                            ELSE CAST(h.codigo_subitem AS text) END, ' .') AS numeric)), 'FM00')\n"
           "                   AS credito_codigo,\n"
           "               CASE WHEN h.tipo = 'C' AND h.estorno = 0 THEN i.valor END AS credito\n"
           "          FROM korvo_fis.apuracao_icms a\n"
           "          JOIN korvo_fis.apuracao_icms_item i ON i.id_apuracao_icms = a.id_apuracao_icms\n"
           "          JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"
           "         WHERE" + DoPeriodoDaEmpresa() + "AND a.tipo = 'P' AND i.valor > 0 AND h.codigo_subitem IS NOT NULL" +
           historicos + ") t\n"
           " GROUP BY t.credito_codigo\n"
           " ORDER BY t.credito_codigo";
}

// The states of the differential's lower rate (column X).
std::string UfsDaAliquotaX() { return "('RS', 'SC', 'PR', 'SP', 'RJ', 'MG')"; }

// A single row with the rate differential of the period's entries, split in two columns: X for the
// states of UfsDaAliquotaX, Y for the others.
std::string Diferencial04(const std::string& empresa, const std::string& cfop)
{
    // An entry without a state falls in neither column, since NULL satisfies neither IN nor NOT
    // IN. The rate shown is the highest of its side, in hundredths, so 10 becomes '01000'; a side
    // without entries shows '00000'. An aggregate without GROUP BY returns a row even when nothing
    // matches, and HAVING count(*) > 0 is what withholds it then.
    return "SELECT '04' AS gia_tiponumero,\n"
           "       COALESCE(to_char(round(max(CASE WHEN v.uf IN " + UfsDaAliquotaX() +
           " THEN v.aliquota_icms_diferencial END) * 100), 'FM00000'),\n"
           "                '00000') AS aliquotax,\n"
           "       COALESCE(to_char(round(max(CASE WHEN v.uf NOT IN " + UfsDaAliquotaX() +
           " THEN v.aliquota_icms_diferencial END) * 100), 'FM00000'),\n"
           "                '00000') AS aliquotay,\n"
           "       " + Valor("sum(CASE WHEN v.uf IN " + UfsDaAliquotaX() + " THEN v.base_calculo_icms_diferencial END)") +
           " AS basecalculox,\n"
           "       " + Valor("sum(CASE WHEN v.uf NOT IN " + UfsDaAliquotaX() + " THEN v.base_calculo_icms_diferencial END)") +
           " AS basecalculoy,\n"
           "       " + Valor("sum(CASE WHEN v.uf IN " + UfsDaAliquotaX() + " THEN v.valor_icms_diferencial END)") +
           " AS icmsapuradox,\n"
           "       " + Valor("sum(CASE WHEN v.uf NOT IN " + UfsDaAliquotaX() + " THEN v.valor_icms_diferencial END)") +
           " AS icmsapuradoy\n"
           "  FROM korvo_fis.v_nota_entrada_icms v\n"
           " WHERE " + empresa + " AND" + EntradaNoPeriodo() + "AND" + Valida() + "AND" + cfop + "\n"
           "   AND (" + OuZero("v.base_calculo_icms_diferencial") + " > 0 OR " + OuZero("v.valor_icms_diferencial") +
           " > 0)\n"
           "HAVING count(*) > 0";
}

// ---- Mato Grosso (XML) -----------------------------------------------------------------------

// The fiscal-year settings are the head office's, of the period's year.
const char* const kGERAL =
    "SELECT CAST(CAST(korvo.so_numero(e.inscricao_estadual) AS numeric) AS text) AS campo_03,\n"
    "       to_char(CAST(:DATA_INICIAL AS date), 'DD/MM/YYYY') AS campo_04,\n"
    "       to_char(CAST(:DATA_FINAL AS date), 'DD/MM/YYYY') AS campo_05,\n"
    "       substr(CAST(:tipo AS text), 1, 1) AS campo_06, substr(CAST(:motivo AS text), 1, 1) AS campo_07,\n"
    "       e.tipo_contribuinte AS campo_10, e.razao_social AS campo_11,\n"
    "       '(0XX)' || replace(replace(e.fone, '(', ''), ')', '-') AS campo_12,\n"
    "       e.escrita_contabil_regular AS campo_13, to_char(e.data_jucemat, 'DD/MM/YYYY') AS campo_14,\n"
    "       to_char(e.data_sefaz, 'DD/MM/YYYY') AS campo_15,\n"
    "       substr(CAST(:periodicidade AS text), 1, 1) AS campo_18, ci.codigo_gia AS campo_31,\n"
    "       COALESCE(NULLIF(translate(e.cnae, ' .-', ''), ''), '5154301') AS campo_19,\n"
    "       COALESCE(to_char(CAST(:CaixaInicio AS numeric), 'FM9999999999999990.00'), '0.00') AS campo_20,\n"
    "       COALESCE(to_char(CAST(:CaixaFinal AS numeric), 'FM9999999999999990.00'), '0.00') AS campo_21,\n"
    "       COALESCE(to_char(CAST(:FuncionariosInicio AS numeric), 'FM9999999990'), '0') AS campo_22,\n"
    "       COALESCE(to_char(CAST(:FuncionariosFinal AS numeric), 'FM9999999990'), '0') AS campo_23,\n"
    "       substr(CAST(:TipoContabilista AS text), 1, 1) AS campo_24,\n"
    "       substr(translate(ce.contador_crc, '/-', ''), 1, 11) AS campo_25,\n"
    "       to_char(localtimestamp(0), 'DD/MM/YYYY') AS campo_26,\n"
    "       CAST(:MovimentacaoPeriodo AS text) AS campo_27, CAST(:MovimentacaoExercicio AS text) AS campo_28,\n"
    "       e.versao_front_end AS campo_29, CAST(:MovimentacaoExercicio AS text) AS movimentacaoexercicio\n"
    "  FROM korvo_fis.empresa e\n"
    "  LEFT JOIN korvo_fin.cep cp ON cp.cep = btrim(replace(e.cep, '-', ''))\n"
    "  LEFT JOIN korvo_fin.cidade ci ON ci.id_cidade = cp.id_cidade\n"
    "  LEFT JOIN korvo_fis.configuracao_exercicio ce\n"
    "         ON ce.codigo_empresa = COALESCE((SELECT min(f.codigo_empresa) FROM korvo_fis.filial f\n"
    "                                           WHERE f.codigo_empresa_filial = e.codigo_empresa\n"
    "                                             AND COALESCE(f.coligada, 0) = 0), e.codigo_empresa)\n"
    "        AND ce.ano = EXTRACT(YEAR FROM CAST(:DATA_INICIAL AS date))\n"
    " WHERE e.codigo_empresa = :CODIGO_EMPRESA";

// Stock values by class: initial (before the period) and final (up to its end).
std::string ValorDoEstoque(const char* tipo, const char* valor, const std::string& quando, const std::string& nome)
{
    // Multiplying by sinal adds entries and subtracts exits. With no movement at all the column is
    // NULL; when there is movement but none of this class, COALESCE makes it '0.00'. quando is
    // empty or begins with AND, as it continues the condition inside the CASE.
    return std::string("CASE WHEN count(*) = 0 THEN NULL ELSE to_char(COALESCE(sum(CASE WHEN c.tipo = '") + tipo + "'" +
           quando + " THEN c.sinal * c." + valor + " END), 0), 'FM9999999999999990.00') END AS " + nome;
}
// The fifteen columns of one moment ("i" initial, "f" final).
std::string ColunasDoEstoque(const std::string& quando, const std::string& n)
{
    // The order of this table decides the column names: the first pair becomes letter a and the
    // fourteenth letter n. Moving or inserting a pair renames all the columns after it.
    static const struct {
        // Compared with c.tipo, the class that Estoque finds for the material.
        const char* tipo;
        // Name of the column of c to add up, pasted into the SQL as it stands.
        const char* valor;
    } colunas[14] = {{"PR", "trib"}, {"PR", "isen"}, {"PR", "outr"}, {"ME", "trib"}, {"ME", "isen"},
                     {"ME", "outr"}, {"PA", "trib"}, {"PA", "isen"}, {"PA", "outr"}, {"PE", "trib"},
                     {"PE", "isen"}, {"PE", "outr"}, {"MC", "outr"}, {"BA", "outr"}};
    std::string s;
    char letra = 'a';
    // For "i" the names run from campo_ia (PR, trib) to campo_in (BA, outr). The comma after each
    // column is right even for the last pair, because the fixed column o follows.
    for (const auto& c : colunas) s += ValorDoEstoque(c.tipo, c.valor, quando, "campo_" + n + letra++) + ", ";
    return s + "'0' AS campo_" + n + "o";
}

// Works out the stock from all movements up to the end of the period, entries less exits, and
// gives the initial and the final value in one row. outrasIpiNoPeriodo is the IPI column that
// entries use from the first day of the period on; earlier entries use v.valor_ipi_outras.
std::string Estoque(const std::string& empresa, const std::string& outrasIpiNoPeriodo)
{
    // n lists the movements with their sign, and c adds the material's class and whether the day
    // falls within the period. A classification of the company itself wins over one without a
    // company, as NULLS LAST with LIMIT 1 puts the latter behind. The final columns take no
    // condition on dentro, so they include what came before: an entry of 100 before the period and
    // an exit of 30 in it give 100 as initial and 70 as final.
    return "WITH n AS (\n"
           "  SELECT CAST(v.data_saida_entrada AS date) AS d, 1 AS sinal, v.codigo_material,\n"
           "         " + OuZero("v.base_calculo_icms") + " + " + OuZero("v.base_calculo_ipi") + " AS trib,\n"
           "         " + OuZero("v.valor_icms_isentas") + " + " + OuZero("v.valor_ipi_isentas") + " AS isen,\n"
           "         " + OuZero("v.valor_icms_outras") + " + CASE WHEN CAST(v.data_saida_entrada AS date) < :DATA_INICIAL\n"
           "             THEN " + OuZero("v.valor_ipi_outras") + " ELSE " + OuZero(outrasIpiNoPeriodo) + " END AS outr\n"
           "    FROM korvo_fis.v_nota_entrada_icms v\n"
           "   WHERE " + empresa + " AND CAST(v.data_saida_entrada AS date) <= :DATA_FINAL AND" + Valida() + "\n"
           "  UNION ALL\n"
           "  SELECT CAST(v.data_emissao AS date), -1, v.codigo_material, " + OuZero("v.base_calculo_icms") + ",\n"
           "         " + OuZero("v.valor_icms_isentas") + ", " + OuZero("v.valor_icms_outras") + "\n"
           "    FROM korvo_fis.v_nota_saida_icms v\n"
           "   WHERE " + empresa + " AND CAST(v.data_emissao AS date) <= :DATA_FINAL AND" + Valida() + "\n"
           "), c AS (\n"
           "  SELECT n.*, CASE WHEN n.d < :DATA_INICIAL THEN 0 ELSE 1 END AS dentro,\n"
           "         (SELECT g.tipo FROM korvo_mat.material m\n"
           "            JOIN korvo_fis.classificacao_material_gia g ON g.codigo_familia = m.codigo_familia\n"
           "                 AND (g.codigo_empresa = :CODIGO_EMPRESA OR g.codigo_empresa IS NULL)\n"
           "           WHERE m.codigo_material = n.codigo_material\n"
           "           ORDER BY g.codigo_empresa NULLS LAST LIMIT 1) AS tipo\n"
           "    FROM n)\n"
           "SELECT " + ColunasDoEstoque(" AND c.dentro = 0", "i") + ",\n       " + ColunasDoEstoque("", "f") + "\n"
           "  FROM c";
}

// Gives the assessment by month, the month being that of data_inicial. Reversals and balances are
// read from the assessment's own columns; other debits and other credits are added up from its
// entries.
std::string ApuracaoXml(const std::string& historicos)
{
    // The entries are summed in subqueries so that each assessment stays a single row; joined
    // directly, they would repeat it and multiply valor_saida and the other stored totals in the
    // outer sum. historicos is appended to both subqueries and so has to refer to h or i.
    return "SELECT to_char(a.data_inicial, 'MM') AS campo_01, " + ValorXml("sum(a.valor_saida)") + " AS campo_02,\n"
           "       " + ValorXml("sum(a.valor_entrada)") + " AS campo_03, " + ValorXml("sum(a.outros_debitos)") +
           " AS campo_04,\n"
           "       " + ValorXml("sum(a.outros_creditos)") + " AS campo_05, " + ValorXml("sum(a.estorno_credito)") +
           " AS campo_06,\n"
           "       " + ValorXml("sum(a.estorno_debito)") + " AS campo_07, " +
           ValorXml("sum(a.saldo_credor_periodo_anterior)") + " AS campo_08,\n"
           "       " + ValorXml("sum(a.saldo_credor_transportar)") + " AS campo_09, " + ValorXml("sum(a.saldo_devedor)") +
           " AS campo_10\n"
           "  FROM (SELECT a.*,\n"
           "               (SELECT sum(i.valor) FROM korvo_fis.apuracao_icms_item i\n"
           "                  JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"
           "                 WHERE i.id_apuracao_icms = a.id_apuracao_icms AND h.tipo = 'D' AND h.estorno = 0" +
           historicos + ")\n"
           "                 AS outros_debitos,\n"
           "               (SELECT sum(i.valor) FROM korvo_fis.apuracao_icms_item i\n"
           "                  JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"
           "                 WHERE i.id_apuracao_icms = a.id_apuracao_icms AND h.tipo = 'C' AND h.estorno = 0" +
           historicos + ")\n"
           "                 AS outros_creditos\n"
           "          FROM korvo_fis.apuracao_icms a\n"
           "         WHERE" + DoPeriodoDaEmpresa() + ") a\n"
           " GROUP BY to_char(a.data_inicial, 'MM')\n"
           " ORDER BY 1";
}

// Without a FROM the query gives one row in any case: the month of the period and nineteen amounts
// fixed at '0.00'.
const char* const kRECOLHIMENTO =
    "SELECT to_char(CAST(:DATA_INICIAL AS date), 'MM') AS campo_01,\n"
    "       '0.00' AS campo_02, '0.00' AS campo_03, '0.00' AS campo_04, '0.00' AS campo_05, '0.00' AS campo_06,\n"
    "       '0.00' AS campo_07, '0.00' AS campo_08, '0.00' AS campo_09, '0.00' AS campo_10, '0.00' AS campo_11,\n"
    "       '0.00' AS campo_12, '0.00' AS campo_13, '0.00' AS campo_14, '0.00' AS campo_15, '0.00' AS campo_16,\n"
    "       '0.00' AS campo_17, '0.00' AS campo_18, '0.00' AS campo_19, '0.00' AS campo_20";

// Totals by CFOP for the XML document. Unlike CFOP, it drops neither the CFOPs listed in CfopGia
// nor rows with zero amounts; a note only needs to have a CFOP.
std::string EntradasSaidas(const std::string& empresa)
{
    // Grouping is by the text of CfopTexto, so a subdivided CFOP keeps its own row: 5101 and
    // 5101.1 are not added together. The alias of each half is v, which lets the same expression
    // serve entries and exits.
    return "SELECT t.cfop AS campo_01, " + ValorXml("sum(t.vc)") + " AS campo_02, " + ValorXml("sum(t.bc)") +
           " AS campo_03,\n"
           "       " + ValorXml("sum(t.icms)") + " AS campo_04, " + ValorXml("sum(t.isentas)") + " AS campo_05, " +
           ValorXml("sum(t.outras)") + " AS campo_06,\n"
           "       " + ValorXml("sum(t.bcipi)") + " AS campo_07, '0.00' AS campo_08\n"
           "  FROM (SELECT replace(" + CfopTexto() + ", ' ', '') AS cfop, v.valor_contabil AS vc, v.base_calculo_icms AS bc,\n"
           "               v.valor_icms AS icms, v.valor_icms_isentas AS isentas, v.valor_icms_outras AS outras,\n"
           "               v.base_calculo_ipi AS bcipi\n"
           "          FROM korvo_fis.v_nota_entrada_icms v\n"
           "         WHERE " + empresa + " AND" + EntradaNoPeriodo() + "AND" + Valida() + "AND v.cfop IS NOT NULL\n"
           "        UNION ALL\n"
           "        SELECT replace(" + CfopTexto() + ", ' ', ''), v.valor_contabil, v.base_calculo_icms, v.valor_icms,\n"
           "               v.valor_icms_isentas, v.valor_icms_outras, v.base_calculo_ipi\n"
           "          FROM korvo_fis.v_nota_saida_icms v\n"
           "         WHERE " + empresa + " AND" + SaidaNoPeriodo() + "AND" + Valida() + "AND v.cfop IS NOT NULL) t\n"
           " GROUP BY t.cfop\n"
           " ORDER BY t.cfop";
}

// Adds up freights by the municipality where they began, taken from the collection city of the
// freight record or from the city of the CT-e's note. Only states whose codigo_regiao_uf is 'DE'
// count.
std::string AnexoI(const std::string& empresa)
{
    // UNION without ALL is essential here: a note found both by its freight record and by its CT-e
    // with the same municipality comes out once. The note's id is selected only for this, since
    // without it two different notes of equal value and municipality would be merged too.
    return "SELECT '1' AS campo_2, btrim(t.codigo_gia) AS campo_3, '3' AS campo_4, " + ValorXml("sum(t.valor_total)") +
           " AS campo_5\n"
           "  FROM (SELECT v.id_nota_fiscal, v.valor_total, cc.codigo_gia\n"
           "          FROM korvo_fis.v_nota_saida_icms v\n"
           "          JOIN korvo_pec.frete_ctrc f ON f.sequencial_nota_saida_frete = v.sequencial_nota\n"
           "          JOIN korvo_fin.cidade cc ON cc.id_cidade = f.id_cidade_coleta\n"
           "          JOIN korvo_mat.estado es ON es.uf = cc.uf\n"
           "         WHERE " + empresa + " AND v.situacao_nfe = 'A' AND" + SaidaNoPeriodo() + "\n"
           "           AND cc.codigo_gia IS NOT NULL AND es.codigo_regiao_uf = 'DE'\n"
           "        UNION\n"
           "        SELECT v.id_nota_fiscal, v.valor_total, ci.codigo_gia\n"
           "          FROM korvo_fis.v_nota_saida_icms v\n"
           "          JOIN korvo_fis.cte c ON c.sequencial_nota_saida = v.sequencial_nota\n"
           "          JOIN korvo_mat.estado es ON es.uf = v.uf\n" + CidadeDaNota() +
           "         WHERE " + empresa + " AND v.situacao_nfe = 'A' AND" + SaidaNoPeriodo() + "\n"
           "           AND es.codigo_regiao_uf = 'DE' AND ci.codigo_gia IS NOT NULL) t\n"
           " GROUP BY btrim(t.codigo_gia)\n"
           " ORDER BY 2";
}

// Interstate entries by the state's GIA code. The inner join to korvo_mat.estado gives that code
// and drops a note whose state is not there.
std::string AnexoIIIEntrada(const std::string& empresa)
{
    // The range on v.cfop also removes notes without a CFOP, as NULL fails both comparisons. Two
    // of the amount columns are fixed at '0.00'.
    return "SELECT es.codigo_uf_gia AS campo_2, " + ValorXml("sum(v.valor_contabil)") + " AS campo_3,\n"
           "       " + ValorXml("sum(v.base_calculo_icms)") + " AS campo_4, " + ValorXml("sum(v.valor_icms_outras)") +
           " AS campo_5,\n"
           "       '0.00' AS campo_6, '0.00' AS campo_7, " + ValorXml("sum(v.valor_icms_isentas)") + " AS campo_8\n"
           "  FROM korvo_fis.v_nota_entrada_icms v\n"
           "  JOIN korvo_mat.estado es ON es.uf = v.uf\n"
           " WHERE " + empresa + " AND" + EntradaNoPeriodo() + "AND v.cfop > 2000 AND v.cfop < 3000 AND" + Valida() + "\n"
           " GROUP BY es.codigo_uf_gia\n"
           " ORDER BY 1";
}

// Exits to those who pay no ICMS.
std::string ANaoContribuinte() { return " trunc(v.cfop) IN (6107, 6108, 6258, 6307, 6357) "; }

// Interstate exits by state, with the accounting value and the tax base each split between buyers
// who pay ICMS and those who do not.
std::string AnexoIIISaida(const std::string& empresa)
{
    // Each pair of columns uses the same test with and without NOT, so an exit falls in exactly
    // one of the two: 6107 goes to campo_3 and campo_5, 6102 to campo_4 and campo_6. This holds
    // because the range in WHERE has already removed a NULL CFOP, which would satisfy neither.
    return "SELECT es.codigo_uf_gia AS campo_2,\n"
           "       " + ValorXml("sum(CASE WHEN" + ANaoContribuinte() + "THEN v.valor_contabil END)") + " AS campo_3,\n"
           "       " + ValorXml("sum(CASE WHEN NOT" + ANaoContribuinte() + "THEN v.valor_contabil END)") + " AS campo_4,\n"
           "       " + ValorXml("sum(CASE WHEN" + ANaoContribuinte() + "THEN v.base_calculo_icms END)") + " AS campo_5,\n"
           "       " + ValorXml("sum(CASE WHEN NOT" + ANaoContribuinte() + "THEN v.base_calculo_icms END)") + " AS campo_6,\n"
           "       " + ValorXml("sum(v.valor_icms_outras)") + " AS campo_7, " + ValorXml("sum(v.valor_icms_isentas)") +
           " AS campo_8,\n"
           "       '0.00' AS campo_9\n"
           "  FROM korvo_fis.v_nota_saida_icms v\n"
           "  JOIN korvo_mat.estado es ON es.uf = v.uf\n"
           " WHERE " + empresa + " AND" + SaidaNoPeriodo() + "AND" + SemIsenta() + "AND v.cfop > 6000 AND v.cfop < 7000 AND" +
           Valida() + "\n"
           " GROUP BY es.codigo_uf_gia\n"
           " ORDER BY 1";
}

// The credits that are not reversals, by month and sub-item, from assessments of either kind, as
// a.tipo is not tested.
std::string AnexoVI(const std::string& historicos)
{
    // COALESCE gives a history without a sub-item the code 0, so its credits form a row instead of
    // being lost; OcorrenciasDoPeriodo, by contrast, leaves such histories out. The sum needs no
    // COALESCE, because a group exists only through entries with a value above zero.
    return "SELECT to_char(a.data_inicial, 'MM') AS campo_2,\n"
           "       korvo_fis.gia_subitem(COALESCE(h.codigo_subitem, 0)) AS campo_3,\n"
           "       to_char(sum(i.valor), 'FM999999999990.00') AS campo_4\n"
           "  FROM korvo_fis.apuracao_icms a\n"
           "  JOIN korvo_fis.apuracao_icms_item i ON i.id_apuracao_icms = a.id_apuracao_icms\n"
           "  JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"
           " WHERE" + DoPeriodoDaEmpresa() + "AND i.valor > 0 AND h.tipo = 'C' AND h.estorno = 0" + historicos + "\n"
           " GROUP BY 1, 2\n"
           " ORDER BY 1, 2";
}

} // namespace

// The set for the first version, with the single company in the queries that read notes. It is
// built at the first call and kept until the program ends, so callers can hold the reference.
const TConsultasGIA& ConsultasGIA()
{
    // The values are matched by position with the members of TConsultasGIA, and two query texts
    // that changed places would still compile. A new query has to go in the same place here, in
    // ConsultasGIA0210 and in the type. An empty argument means that no extra condition on the
    // histories is added.
    static const TConsultasGIA c{
        "",
        kEmpresa,
        kRegistroMestre,
        CabecalhoDocumentoFiscal(),
        CR31(),
        CFOP(),
        Detalhes14(DaEmpresa(), "sum(v.valor_icms_outras)", UfGiaSaida()),
        Registro18(DaEmpresa(), "FM000000"),
        Ocorrencias(),
        Ressarcimento(),
        DipamB(),
        &RegistrosGIA().R18,
        CabecalhoGia(),
        Operacoes01(DaEmpresa(), CfopGia()),
        Apuracao02(""),
        Apuracao03(""),
        Diferencial04(DaEmpresa(), CfopGia()),
        OutrosCreditos51(""),
        kGERAL,
        Estoque(DaEmpresa(), "v.valor_ipi_outras"),
        ApuracaoXml(""),
        kRECOLHIMENTO,
        EntradasSaidas(DaEmpresa()),
        AnexoI(DaEmpresa()),
        AnexoIIIEntrada(DaEmpresa()),
        AnexoIIISaida(DaEmpresa()),
        AnexoVI(""),
    };
    return c;
}

// The set for version 0210. Notes are read for the company's group through NoGrupoDaEmpresa, while
// the queries on assessments still go by :CODIGO_EMPRESA alone. The queries without a difference
// between the versions, such as kGERAL and kRECOLHIMENTO, are the same texts in both sets.
const TConsultasGIA& ConsultasGIA0210()
{
    // Detalhes14 here takes the IPI share out of the entries' other amounts, as CFOP0210 does, so
    // that records 10 and 14 treat it alike. Registro18 writes the note's number with nine digits
    // instead of six and goes with its own layout, R18_0210; mask and layout have to change
    // together. ApuracaoXml tests only efd_gia, whereas the other adjustment queries also test
    // dief through HistoricoDaGia.
    static const TConsultasGIA c{
        "0210",
        kEmpresa,
        kRegistroMestre,
        CabecalhoDocumentoFiscal0210(),
        CR31_0210(),
        CFOP0210(),
        Detalhes14(NoGrupoDaEmpresa("v.codigo_empresa"), "sum(" + OuZero("v.valor_icms_outras") + " - " + OuZero("v.valor_ipi_outras_gia") + ")",
                   UfGiaEntrada0210()),
        Registro18(NoGrupoDaEmpresa("v.codigo_empresa"), "FM000000000"),
        Ocorrencias0210(),
        Ressarcimento0210(),
        DipamB0210(),
        &RegistrosGIA().R18_0210,
        CabecalhoGia(),
        Operacoes01(NoGrupoDaEmpresa("v.codigo_empresa"), CfopGiaSaoPaulo()),
        Apuracao02(" AND" + HistoricoDaGia()),
        Apuracao03(" AND" + HistoricoDaGia()),
        Diferencial04(NoGrupoDaEmpresa("v.codigo_empresa"), CfopGiaSaoPaulo()),
        OutrosCreditos51(" AND" + HistoricoDaGia()),
        kGERAL,
        Estoque(NoGrupoDaEmpresa("v.codigo_empresa"), "v.valor_ipi_outras_gia"),
        ApuracaoXml(" AND h.efd_gia = 1"),
        kRECOLHIMENTO,
        EntradasSaidas(NoGrupoDaEmpresa("v.codigo_empresa")),
        AnexoI(NoGrupoDaEmpresa("v.codigo_empresa")),
        AnexoIIIEntrada(NoGrupoDaEmpresa("v.codigo_empresa")),
        AnexoIIISaida(NoGrupoDaEmpresa("v.codigo_empresa")),
        AnexoVI(" AND" + HistoricoDaGia()),
    };
    return c;
}

} // namespace korvo
