// The coupon, utility-bill and CF-e groups of block C (C400, C500, C800,
// C860 and their children).
#include "efd/engine/U_GeradorEFD.h"
#include "core/Strings.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"
#include "efd/engine/U_PasseioEFD.h"

#include <memory>
#include <optional>
#include <vector>

namespace korvo {

namespace {

// The equipment that closed the period's coupons: from 2.0.11 also one that
// its coupons name without a reduction Z of their day; `fab` the characters of its serial number.
static std::string RegistroC400(bool semReducao, const std::string& fab)
{
    // An inner join keeps a coupon only when its equipment closed a reduction Z on the coupon's
    // day. The left join lets the coupon through without one, and the equipment then comes from
    // the coupon's own record.
    const std::string reducao = semReducao ? "LEFT JOIN" : "JOIN";
    // With left joins, the equipment named by the coupon (ns) wins, and the one reached through
    // the series and reduction Z (z) is the fallback. When neither exists the value is null, which
    // matches nothing in the outer IN, so such a coupon adds no equipment.
    const std::string equipamento = semReducao ? "COALESCE(ns.sequencial_pdv, z.sequencial_pdv)" : "z.sequencial_pdv";
    // Without a reduction needed, the series finds the equipment only of a coupon that names none.
    const std::string pelaSerie = semReducao ? "ns.sequencial_pdv IS NULL AND pz.serie_nota = v.serie"
                                             : "pz.sequencial_pdv = ns.sequencial_pdv"
                                               " OR (ns.sequencial_pdv IS NULL AND pz.serie_nota = v.serie)";
    // The subquery yields one equipment number per coupon row, with many repeats, and the outer IN
    // reduces them to one line for each row of pdv. The pdv rows are read again here because pz
    // inside the subquery only serves to find the reduction. pelaSerie may hold a bare OR, so a
    // further condition on that join would need it in parentheses. The column sequencial_pdv is
    // not part of the written data: it is the key C405 is linked by.
    return "SELECT 'C400' reg, COALESCE(md.codigo, '2D') cod_mod, substr(p.modelo, 1, 20) ecf_mod,"
    " substr(p.numero_serie, 1, " + fab + ") ecf_fab, substr(p.codigo_pdv, 1, 3) ecf_cx, p.sequencial_pdv"
    "  FROM korvo_fin.pdv p"
    "  LEFT JOIN korvo_fis.modelo_documento_efd md ON md.id_modelo_documento_efd = p.id_modelo_documento_efd"
    " WHERE p.sequencial_pdv IN ("
    "   SELECT " + equipamento +
    "     FROM korvo_fis.v_nota_saida_icms v"
    "     LEFT JOIN korvo_mat.nota_saida ns ON ns.sequencial_nota = v.sequencial_nota"
    "     " + reducao + " korvo_fin.pdv pz ON " + pelaSerie +
    "     " + reducao + " korvo_fis.reducao_z z ON z.sequencial_pdv = pz.sequencial_pdv AND z.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo()
    + "                                    AND CAST(z.data AS date) = " + DiaDaSaida("v")
    + "    WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND v.registro_efd = 'C400' AND" + SaidaNoPeriodo("v") + ")"
    " ORDER BY p.sequencial_pdv";
}
// Current form: coupons without a reduction Z count, and the serial number is cut at 21
// characters.
const std::string kRegistroC400 = RegistroC400(true, "21");
// 2.0.9B and older: only the equipment of a reduction Z, its serial number in 20 characters.
const std::string kRegistroC400_006 = RegistroC400(false, "20");

// The reductions Z of the current C400 equipment, limited to the file's companies and the days of
// the period. An equipment that C400 took only from a coupon may have no row here. The column
// id_reducao_z feeds the C410, C420, C460 and C490 queries through their links, so its name has to
// stay in step with the link text in NosBlocoCCupons.
const std::string kRegistroC405 =
    "SELECT 'C405' reg, " + efd::Data("z.data") + " dt_doc, substr(z.contador_reinicio::text, 1, 3) cro,"
    " substr(z.contador_reducao_z::text, 1, 6) crz, substr(z.numero_coo::text, 1, 6) num_coo_fin,"
    " " + efd::Truncado("z.valor_grande_total", 2) + " gt_fin, " + efd::Truncado("z.valor_venda_bruta", 2) + " vl_brt,"
    " z.id_reducao_z"
    "  FROM korvo_fis.reducao_z z"
    " WHERE z.sequencial_pdv = :sequencial_pdv AND z.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo()
    + "   AND" + efd::NosDiasDoPeriodo("z.data")
    + " ORDER BY z.data, z.numero_coo";

// Condition that ties a row of the sales view v to the current reduction Z. C410, C460 and C490
// share it, so their totals, coupons and analytic lines start from the same set of notes.
static std::string DaReducao()
{
    // The database function returns a set of note ids, hence the SELECT inside IN. The spaces at
    // both ends matter: callers glue WHERE, ON or AND straight onto this text.
    return " v.id_nota_fiscal IN (SELECT korvo_fis.efd_notas_reducao_z(:id_reducao_z)) ";
}

// The validity test stands in the ON clause, not in WHERE, so a reduction whose coupons are all
// void still keeps its z row. With aggregates and no GROUP BY the query returns exactly one row in
// any case, its sums being null when no coupon qualifies.
const std::string kRegistroC410 =
    "SELECT 'C410' reg, " + efd::Truncado("sum(v.valor_pis)", 2) + " vl_pis,"
    " " + efd::Truncado("sum(v.valor_cofins)", 2) + " vl_cofins"
    "  FROM korvo_fis.reducao_z z"
    "  LEFT JOIN korvo_fis.v_nota_saida_icms v ON" + DaReducao() + "AND" + NaoCanceladoDenegadoNemInutilizado("v")
    + " WHERE z.id_reducao_z = :id_reducao_z";

// nr: the totalizer's number (NR_TOT).
static std::string RegistroC420(const std::string& nr)
{
    // One line per totalizer code of the reduction. The grouping is by code alone, so the type's
    // columns have to pass through max(), and nr may use only the code, an aggregate or a window
    // over the groups. The inner join leaves out codes absent from tipo_totalizador_ecf, and a
    // code held there twice would double the sum. NR_TOT and its description are filled only for a
    // totalizer that carries a tax burden.
    return "SELECT 'C420' \"REG\", substr(i.codigo_totalizador, 1, 7) \"COD_TOT_PAR\","
    " " + efd::Truncado("sum(i.valor_acumulado)", 2) + " \"VLR_ACUM_TOT\","
    " CASE WHEN max(t.possui_carga_tributaria) = 1 THEN " + nr + " ELSE ' ' END \"NR_TOT\","
    " CASE WHEN max(t.possui_carga_tributaria) = 1"
    "      THEN " + nr + " || ' - ' || max(t.descricao) ELSE ' ' END \"DESCR_NR_TOT\""
    "  FROM korvo_fis.reducao_z_item i"
    "  JOIN korvo_fis.tipo_totalizador_ecf t ON t.codigo_totalizador = i.codigo_totalizador"
    " WHERE i.id_reducao_z = :id_reducao_z"
    " GROUP BY i.codigo_totalizador ORDER BY i.codigo_totalizador";
}
// The number is the second character of the code: for '01T1700' NR_TOT is '1' and the description
// starts with '1 - '.
const std::string kRegistroC420 = RegistroC420("substr(i.codigo_totalizador, 2, 1)");
// 2.0.9B and older: the number of the reduction's lines of the totalizer's code.
const std::string kRegistroC420_006 = RegistroC420("(count(*) OVER (PARTITION BY i.codigo_totalizador))::text");

// situacao: the situations left out.
static std::string C460(const std::string& situacao)
{
    // The view has one row per item, so the rows are grouped back to one per coupon. The note's
    // total repeats on each item row and is therefore a grouping column: summing it would multiply
    // it by the number of items. PIS and COFINS are cut to cents per item before the sum: 1.019
    // and 2.029 give 1.01 + 2.02 = 3.03, where cutting the sum 3.048 would give 3.04. A cancelled
    // coupon keeps its number, with date and amounts blank.
    return "SELECT 'C460' reg, btrim(v.modelo) cod_mod, v.cod_sit, substr(v.documento::text, 1, 6) num_doc,"
        " " + efd::BrancoNaSituacao(efd::kSituacaoCancelada, efd::Data("v.data_emissao")) + " dt_doc, " + efd::BrancoNaSituacao(efd::kSituacaoCancelada, efd::Truncado("v.valor_total", 2)) + " vl_doc,"
        " " + efd::BrancoNaSituacao(efd::kSituacaoCancelada, efd::Arredondado("sum(trunc(v.valor_pis, 2))", 2)) + " vl_pis,"
        " " + efd::BrancoNaSituacao(efd::kSituacaoCancelada, efd::Arredondado("sum(trunc(v.valor_cofins, 2))", 2)) + " vl_cofins,"
        " ' ' cpf_cnpj, ' ' nom_adq, v.id_nota_fiscal"
        "  FROM korvo_fis.v_nota_saida_icms v"
        " WHERE" + DaReducao() + situacao
        + " GROUP BY v.id_nota_fiscal, v.modelo, v.cod_sit, v.documento, v.data_emissao, v.valor_total"
        " ORDER BY v.documento";
}
// Situations 04 and 05 are dropped whole, while cancelled coupons stay listed with blank amounts.
// The text starts with AND because it follows the condition of DaReducao directly.
const std::string kRegistroC460 = C460("AND v.cod_sit NOT IN ('04', '05')");
// Layouts before "017" list the coupons of every situation.
const std::string kRegistroC460TodasSituacoes = C460("");

// vl_item: the item's amount (its accounting value; the goods total in 2.0.9B and older).
static std::string RegistroC470(const std::string& vl_item)
{
    // Items of the coupon on the current C460 line. Void notes are filtered here as well, so a
    // cancelled coupon that C460 still lists gets no item lines. Items with a zero, negative or
    // null quantity are left out, and the cancelled quantity is the constant '000'.
    return "SELECT 'C470' reg, v.codigo_produto cod_item, " + efd::Arredondado("v.quantidade", 3) + " qtd, '000' qtd_canc,"
    " btrim(v.unidade_medida) unid, " + efd::Arredondado("round(" + vl_item + ", 2)", 2) + " vl_item,"
    " lpad(btrim(v.cst_icms), 3, '0') cst_icms, to_char(v.cfop, 'FM0000') cfop,"
    " " + efd::Arredondado("v.aliquota_icms", 2) + " aliq_icms, " + efd::Truncado("v.valor_pis", 2) + " vl_pis,"
    " " + efd::Truncado("v.valor_cofins", 2) + " vl_cofins, v.id_item_nota"
    "  FROM korvo_fis.v_nota_saida_icms v"
    " WHERE v.id_nota_fiscal = :id_nota_fiscal AND" + NaoCanceladoDenegadoNemInutilizado("v") + " AND v.quantidade > 0"
    " ORDER BY v.numero_item";
}
const std::string kRegistroC470 = RegistroC470("v.valor_contabil");
const std::string kRegistroC470_006 = RegistroC470("v.total_item");

// Opening columns of the analytic lines C490, C850 and C890. vl_opr has to be an aggregate, since
// each line stands for a group of items. Callers add their further columns and the FROM clause
// after this text, and close it with AnaliticoGrupo.
static std::string Analitico(const std::string& reg, const std::string& vl_opr)
{
    // The first four columns have a fixed place, because AnaliticoGrupo sorts by positions 2, 3
    // and 4: situation code, CFOP and rate. New columns belong after them.
    return "SELECT '" + reg + "' \"REG\", lpad(btrim(v.cst_icms), 3, '0') \"CST_ICMS\", to_char(v.cfop, 'FM0000') \"CFOP\","
        " " + efd::Truncado("COALESCE(v.aliquota_icms, 0)", 2) + " \"ALIQ_ICMS\","
        " " + efd::Arredondado(vl_opr, 2) + " \"VL_OPR\", " + efd::Truncado("sum(v.base_calculo_icms)", 2) + " \"VL_BC_ICMS\","
        " " + efd::Truncado("sum(v.valor_icms)", 2) + " \"VL_ICMS\"";
}
// Grouping that goes with Analitico and relies on the alias v.
static std::string AnaliticoGrupo()
{
    // The rate is grouped after it is cut to two decimals, so 18.004 and 18.009 share the line of
    // 18.00, and a null rate joins the rate zero. The raw rate is not a grouping column, so the
    // SQL holds only while this expression matches the one efd::Truncado writes into ALIQ_ICMS.
    // Change both together.
    return " GROUP BY v.cst_icms, v.cfop, trunc(COALESCE(v.aliquota_icms, 0), 2) ORDER BY 2, 3, 4";
}

// Analytic lines over all valid coupons of the reduction, not per coupon. The accounting value of
// each item is rounded to cents before it is summed, as C470 rounds it per item.
const std::string kRegistroC490 =
    Analitico("C490", "sum(round(v.valor_contabil, 2))") + ", ' ' \"COD_OBS\""
    "  FROM korvo_fis.v_nota_saida_icms v"
    " WHERE" + DaReducao() + "AND" + NaoCanceladoDenegadoNemInutilizado("v")
    + AnaliticoGrupo();

// Utility bills; void ones keep only their identification.
// ligacao: the connection type and voltage group (TP_LIGACAO, COD_GRUPO_TENSAO);
// situacao: the situations left out; modelo: COD_MOD.
static std::string C500(const std::string& dia, const std::string& entrada, const std::string& ligacao, const std::string& situacao,
                        const std::string& modelo)
{
    // One side of the bills; dia carries the name of the view to read, and entrada is the literal
    // 1 or 0, so the CASE tests become constants such as 1 = 1. Item amounts are summed, while the
    // bill's own total is a grouping column. GREATEST skips nulls and never lets the entry date
    // fall before the issue date: issued on the 10th and entered on the 8th gives the 10th.
    // ligacao is spliced into the column list and has to end with a comma. A bill with a total of
    // zero is not listed, whatever its situation.
    return "SELECT 'C500' reg, v.tipo_documento ind_oper, " + IndEmitOuEmitente("v") + " ind_emit,"
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladas, "v.cod_part") + " cod_part, " + modelo + " cod_mod, v.cod_sit, substr(v.serie, 1, 3) ser,"
        " ' ' sub, ' ' cod_cons, substr(v.documento::text, 1, 9) num_doc, " + efd::Data("v.data_emissao") + " dt_doc,"
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladas, efd::Data("GREATEST(v.data_saida_entrada, v.data_emissao)")) + " dt_e_s,"
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladas, efd::Truncado("v.valor_total", 2)) + " vl_doc, " + efd::BrancoNaSituacao(efd::kSituacoesCanceladas, efd::Arredondado("sum(v.valor_desconto)", 2)) + " vl_desc,"
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladas, efd::Truncado("v.valor_total", 2)) + " vl_forn, " + efd::BrancoNaSituacao(efd::kSituacoesCanceladas, "'0,00'") + " vl_serv_nt, " + efd::BrancoNaSituacao(efd::kSituacoesCanceladas, "'0,00'") + " vl_terc,"
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladas, efd::Arredondado("sum(v.despesas_acessorias)", 2)) + " vl_da,"
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladas, efd::Arredondado("sum(v.base_calculo_icms)", 2)) + " vl_bc_icms, " + efd::BrancoNaSituacao(efd::kSituacoesCanceladas, efd::Arredondado("sum(v.valor_icms)", 2)) + " vl_icms,"
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladas, "'0,00'") + " vl_bc_icms_st, " + efd::BrancoNaSituacao(efd::kSituacoesCanceladas, "'0,00'") + " vl_icms_st,"
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladas, "CASE WHEN NULLIF(btrim(v.observacoes), '') IS NOT NULL THEN " + CodInfDoId("v.id_nota_fiscal") + " END") + " cod_inf,"
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladas, efd::Arredondado("sum(v.valor_pis)", 2)) + " vl_pis, " + efd::BrancoNaSituacao(efd::kSituacoesCanceladas, efd::Arredondado("sum(v.valor_cofins)", 2)) + " vl_cofins,"
        + ligacao
        + " CASE WHEN v.modelo = '66' THEN v.chave_acesso ELSE ' ' END \"CHV_DOCe\","
        " CASE WHEN v.modelo = '66' THEN '1' ELSE ' ' END \"FIN_DOCe\", ' ' \"CHV_DOCe_REF\","
        " CASE WHEN " + entrada + " = 1 THEN ' ' ELSE '1' END \"IND_DEST\","
        " CASE WHEN " + entrada + " = 1 THEN ' ' ELSE to_char(v.codigo_municipio, 'FM0000000') END \"COD_MUN_DEST\","
        " ' ' \"COD_CTA\", ' ' \"COD_MOD_DOC_REF\", ' ' \"HASH_DOC_REF\", ' ' \"SER_DOC_REF\", ' ' \"NUM_DOC_REF\","
        " ' ' \"MES_DOC_REF\", ' ' \"ENER_INJET\", ' ' \"OUTRAS_DED\", v.id_nota_fiscal"
        "  FROM " + dia + " v JOIN korvo_nfe.nota_fiscal nf ON nf.id_nota_fiscal = v.id_nota_fiscal"
        " WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND v.registro_efd = 'C500' AND v.valor_total > 0"
        + situacao;
}
// From "018" a blank connection and voltage group unless the code is above 0
// and the bill is not an NF3e (model 66) of an input.
static std::string C500Ligacao(const std::string& entrada)
{
    // Both columns hang on the connection code, so a voltage group stored beside a code of zero or
    // null is not written. With code 2 and group 5, a model 66 bill of an output gives '2' and
    // '05', while the same bill as an input gives two blanks, since neither side of the OR holds.
    // The closing comma joins the text to the columns after it in C500.
    return " CASE WHEN nf.codigo_tipo_ligacao > 0 AND (" + entrada + " = 0 OR v.modelo <> '66')"
        "      THEN nf.codigo_tipo_ligacao::text ELSE ' ' END tp_ligacao,"
        " CASE WHEN nf.codigo_tipo_ligacao > 0 AND (" + entrada + " = 0 OR v.modelo <> '66')"
        "      THEN to_char(nf.codigo_grupo_tensao, 'FM00') ELSE ' ' END cod_grupo_tensao,";
}
// Before "018" both as stored, for every model.
static std::string C500LigacaoArmazenada()
{
    // Only a null turns blank here: a stored code of zero is written as '0', which C500Ligacao
    // would leave blank.
    return " COALESCE(nf.codigo_tipo_ligacao::text, ' ') tp_ligacao,"
        " COALESCE(to_char(nf.codigo_grupo_tensao, 'FM00'), ' ') cod_grupo_tensao,";
}
// Filter for the layouts that leave out situations 04 and 05. Passing an empty text to
// RegistroC500 instead keeps every situation.
static std::string C500SemDenegadosNemInutilizados()
{
    // Continues the WHERE clause of C500, so it has to begin with AND.
    return "   AND v.cod_sit NOT IN ('04', '05')";
}
// Grouping for both sides of C500, giving one row per bill.
static std::string C500Grupo()
{
    // Every column that C500 or a connection form reads outside an aggregate has to appear here,
    // also those used only inside a CASE, such as emitente, observacoes and chave_acesso. A plain
    // column added to C500 without an entry here makes the database refuse the query.
    return " GROUP BY v.id_nota_fiscal, v.tipo_documento, v.emitente, v.cod_part, v.modelo, v.cod_sit, v.serie, v.documento,"
        " v.data_emissao, v.data_saida_entrada, v.valor_total, v.observacoes, nf.codigo_tipo_ligacao,"
        " nf.codigo_grupo_tensao, v.chave_acesso, v.codigo_municipio";
}

// The bills received and issued in the period: each side's connection form,
// the situations left out, which bills issued are listed and the model written.
static std::string RegistroC500(const std::string& ligacao_e, const std::string& ligacao_s, const std::string& situacao, const std::string& emitidas,
                                const std::string& modelo = "btrim(v.modelo)")
{
    // Both halves come from C500, which keeps their columns equal in number and order as UNION ALL
    // demands. The situation filter applies to both sides, the emitidas condition only to the
    // bills issued. The final ORDER BY covers the whole union and so can name only output columns:
    // position 2 is ind_oper, followed by the id of the note.
    return C500("korvo_fis.v_nota_entrada_icms", "1", ligacao_e, situacao, modelo)
        + "   AND" + EntradaNoPeriodo("v") + C500Grupo()
        + " UNION ALL "
        + C500("korvo_fis.v_nota_saida_icms", "0", ligacao_s, situacao, modelo)
        + "   AND" + SaidaNoPeriodo("v") + " AND " + emitidas
        + C500Grupo()
        + " ORDER BY 2, id_nota_fiscal";
}
// Which issued bills are listed individually under the newer layouts.
static std::string C500EmitidasPerfilA()
{
    // Models 06, 28 and 29 are listed only for profile A; any other model passes whatever the
    // profile. The outer parentheses keep the OR from swallowing the period and company conditions
    // that are joined to it by AND.
    return "(v.modelo NOT IN ('06', '28', '29') OR v.ind_perfil = 'A')";
}

// From "018": inputs and outputs get different connection forms, because a model 66 input has to
// leave both fields blank.
const std::string kRegistroC500 =
    RegistroC500(C500Ligacao("1"), C500Ligacao("0"), C500SemDenegadosNemInutilizados(), C500EmitidasPerfilA());

// 3.1.2: the connection as stored, without the denied and invalidated bills.
const std::string kRegistroC500_017 =
    RegistroC500(C500LigacaoArmazenada(), C500LigacaoArmazenada(), C500SemDenegadosNemInutilizados(), C500EmitidasPerfilA());

// 3.0.8: the connection as stored, and bills of every situation.
const std::string kRegistroC500_016 =
    RegistroC500(C500LigacaoArmazenada(), C500LigacaoArmazenada(), "", C500EmitidasPerfilA());

// 3.0.6 and 3.0.3: as 3.0.8, with the bills issued listed only when the profile is not "B".
static std::string C500EmitidasForaDoPerfilB() { return efd::PerfilEfd("v.ind_perfil") + " <> 'B'"; }
// Here the profile decides for every model, unlike C500EmitidasPerfilA, which looks at it for
// three models only.
const std::string kRegistroC500_015 =
    RegistroC500(C500LigacaoArmazenada(), C500LigacaoArmazenada(), "", C500EmitidasForaDoPerfilB());

// The first layouts (2009 to 2011), as 3.0.6: the models of their Guias (energy 06,
// gas 28, water 29) as stored, any other as an electricity bill.
const std::string kRegistroC500_004 =
    RegistroC500(C500LigacaoArmazenada(), C500LigacaoArmazenada(), "", C500EmitidasForaDoPerfilB(),
                 "CASE WHEN btrim(v.modelo) IN ('06', '28', '29') THEN btrim(v.modelo) ELSE '06' END");

// Column list of the items of a bill, written once because both halves of the UNION in C510 need
// the same columns in the same order.
static std::string C510()
{
    // The item's class is taken from the material behind its product (cp) and, failing that, from
    // the material named on the item itself (cm).
    return " SELECT v.numero_item, v.id_item_nota, " + CodItemSaida("v") + " codigo_produto, COALESCE(cp.codigo, cm.codigo) cod_class, v.quantidade,"
        " v.unidade_medida, v.total_item, v.valor_desconto, v.cst_icms, v.cfop, v.base_calculo_icms, v.aliquota_icms,"
        " v.valor_icms, v.base_calculo_icms_st, v.aliquota_icms_st, v.valor_icms_st, v.cod_part, v.valor_pis, v.valor_cofins";
}
// Source that goes with the column list above: visao is the view of inputs or of outputs, and the
// aliases v, cp and cm are those C510() reads.
static std::string C510De(const std::string& visao)
{
    // All the joins are left joins, so an item with no product, material or class still yields its
    // line, with cod_class null. Only rows the view marks with geraregistroitem = 1 count.
    return " FROM " + visao + " v"
        " LEFT JOIN korvo_ven.produto p ON p.codigo_produto = v.codigo_produto"
        " LEFT JOIN korvo_mat.material mp ON mp.codigo_material = p.codigo_material"
        " LEFT JOIN korvo_fis.classificacao_item_nfe cp ON cp.id_classificacao_item_nfe = mp.id_classificacao_item_nfe"
        " LEFT JOIN korvo_mat.material mi ON mi.codigo_material = v.codigo_material"
        " LEFT JOIN korvo_fis.classificacao_item_nfe cm ON cm.id_classificacao_item_nfe = mi.id_classificacao_item_nfe"
        " WHERE v.id_nota_fiscal = :id_nota_fiscal AND v.geraregistroitem = 1";
}

// The bill's id is looked up in both views, so the query itself does not depend on the side; the
// rule on its node limits it to outputs. UNION without ALL also merges identical rows, and
// id_item_nota among the columns keeps two distinct items with equal amounts apart. The number is
// counted afresh: stored numbers 1, 3 and 7 become 1, 2 and 3, with id_item_nota settling ties.
const std::string kRegistroC510 =
    "SELECT 'C510' reg, ROW_NUMBER() OVER (ORDER BY i.numero_item, i.id_item_nota) num_item,"
    " i.codigo_produto cod_item, i.cod_class, " + efd::Arredondado("i.quantidade", 3) + " qtd, btrim(i.unidade_medida) unid,"
    " " + efd::Arredondado("round(i.total_item, 2)", 2) + " vl_item, " + efd::Arredondado("i.valor_desconto", 2) + " vl_desc,"
    " lpad(btrim(i.cst_icms), 3, '0') cst_icms, to_char(i.cfop, 'FM0000') cfop,"
    " " + efd::Truncado("i.base_calculo_icms", 2) + " vl_bc_icms, " + efd::Truncado("i.aliquota_icms", 2) + " aliq_icms,"
    " " + efd::Truncado("i.valor_icms", 2) + " vl_icms, " + efd::Truncado("i.base_calculo_icms_st", 2) + " vl_bc_icms_st,"
    " " + efd::Truncado("i.aliquota_icms_st", 2) + " aliq_st, " + efd::Truncado("i.valor_icms_st", 2) + " vl_icms_st,"
    " '0' ind_rec, i.cod_part, " + efd::Truncado("i.valor_pis", 2) + " vl_pis,"
    " " + efd::Truncado("i.valor_cofins", 2) + " vl_cofins, ' ' cod_cta, i.id_item_nota"
    "  FROM (" + C510() + C510De("korvo_fis.v_nota_saida_icms") + " UNION" + C510()
    + C510De("korvo_fis.v_nota_entrada_icms") + ") i"
    " ORDER BY 2";

// Does not use Analitico, since the operation value comes from total_item instead of the
// accounting value and the ST and base reduction columns follow it. Each item is rounded before
// the sum: two items of 1.004 give 2.00, not the 2.01 of the rounded total. It serves bills of
// inputs and outputs alike, and a void bill yields no lines.
const std::string kRegistroC590 =
    "SELECT 'C590' reg, lpad(btrim(v.cst_icms), 3, '0') cst_icms, to_char(v.cfop, 'FM0000') cfop,"
    " " + efd::Truncado("COALESCE(v.aliquota_icms, 0)", 2) + " aliq_icms, " + efd::Arredondado("sum(round(v.total_item, 2))", 2) + " vl_opr,"
    " " + efd::Truncado("sum(v.base_calculo_icms)", 2) + " vl_bc_icms, " + efd::Truncado("sum(v.valor_icms)", 2) + " vl_icms,"
    " " + efd::Truncado("sum(v.base_calculo_icms_st)", 2) + " vl_bc_icms_st,"
    " " + efd::Truncado("sum(v.valor_icms_st)", 2) + " vl_icms_st,"
    " " + efd::Arredondado("sum(v.valor_reducao_base_calculo)", 2) + " vl_red_bc, ' ' cod_obs"
    "  FROM korvo_fis.v_nota_fiscal_icms v"
    " WHERE v.id_nota_fiscal = :id_nota_fiscal AND" + NaoCanceladoDenegadoNemInutilizado("v")
    + " GROUP BY v.cst_icms, v.cfop, trunc(COALESCE(v.aliquota_icms, 0), 2) ORDER BY 2, 3, 4";

// CF-e of companies of profile A, one line per coupon.
// cpf_cnpj: the buyer's number; situacao: the situations left out.
static std::string C800(const std::string& cpf_cnpj, const std::string& situacao)
{
    // A coupon counts as cancelled by its cod_sit or by situacao_nfe = 'C', and the last argument
    // of BrancoNaSituacao adds that second test to the amounts. PIS and COFINS stay blank for
    // model 65 too. The access key is written for every issuer when the period starts on
    // 2012-04-01 or later, before that only when emitente is 'P'. The left joins keep a coupon
    // with no equipment, its NR_SAT then null. cnpj_cpf_dest is grouped because cpf_cnpj may read
    // it.
    return "SELECT 'C800' \"REG\", btrim(v.modelo) \"COD_MOD\", v.cod_sit \"COD_SIT\", substr(v.documento::text, 1, 9) \"NUM_CFE\","
        " CASE WHEN v.cod_sit IN ('02', '03') OR v.situacao_nfe = 'C' THEN ' ' ELSE " + efd::Data("v.data_emissao") + " END \"DT_DOC\","
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladasCfe, efd::Truncado("v.valor_total", 2), "v.situacao_nfe = 'C'") + " \"VL_CFE\","
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladasCfe, "CASE WHEN v.modelo = '65' THEN ' ' ELSE " + efd::Arredondado("sum(trunc(v.valor_pis, 2))", 2) + " END", "v.situacao_nfe = 'C'") + " \"VL_PIS\","
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladasCfe, "CASE WHEN v.modelo = '65' THEN ' ' ELSE " + efd::Arredondado("sum(trunc(v.valor_cofins, 2))", 2) + " END", "v.situacao_nfe = 'C'") + " \"VL_COFINS\","
        " " + cpf_cnpj + " \"CNPJ_CPF\", p.sat_numero_serie_equipamento \"NR_SAT\","
        " CASE WHEN CAST(:data_inicial AS date) >= DATE '2012-04-01' OR v.emitente = 'P' THEN v.chave_acesso ELSE ' ' END \"CHV_CFE\","
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladasCfe, efd::Truncado("sum(v.valor_desconto)", 2), "v.situacao_nfe = 'C'") + " \"VL_DESC\","
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladasCfe, efd::Arredondado("sum(v.total_item)", 2), "v.situacao_nfe = 'C'") + " \"VL_MERC\","
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladasCfe, efd::Arredondado("sum(v.despesas_acessorias)", 2), "v.situacao_nfe = 'C'") + " \"VL_OUT_DA\","
        " " + efd::BrancoNaSituacao(efd::kSituacoesCanceladasCfe, efd::Arredondado("sum(v.valor_icms)", 2), "v.situacao_nfe = 'C'") + " \"VL_ICMS\","
        " CASE WHEN v.situacao_nfe = 'C' THEN ' ' ELSE '0,00' END \"VL_PIS_ST\","
        " CASE WHEN v.situacao_nfe = 'C' THEN ' ' ELSE '0,00' END \"VL_COFINS_ST\","
        " '#FIM#' fim, v.id_nota_fiscal \"ID_NOTA_FISCAL\""
        "  FROM korvo_fis.v_nota_saida_icms v"
        "  LEFT JOIN korvo_mat.nota_saida ns ON ns.sequencial_nota = v.sequencial_nota"
        "  LEFT JOIN korvo_fin.pdv p ON p.sequencial_pdv = ns.sequencial_pdv"
        " WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND v.registro_efd = 'C800' AND v.ind_perfil = 'A'"
        "  " + situacao + " AND" + SaidaNoPeriodo("v")
        + " GROUP BY v.id_nota_fiscal, v.modelo, v.cod_sit, v.documento, v.data_emissao, v.valor_total, v.situacao_nfe,"
        " p.sat_numero_serie_equipamento, v.emitente, v.chave_acesso, v.cnpj_cpf_dest"
        " ORDER BY v.documento";
}
// From "017" the buyer's number is blank on every line and situations 04 and 05 are not listed.
const std::string kRegistroC800 = C800("' '", " AND v.cod_sit NOT IN ('04', '05')");
// 3.0.8 and older: the buyer's number, empty for a cancelled coupon, and coupons of every situation.
const std::string kRegistroC800ComComprador =
    C800("CASE WHEN v.cod_sit IN ('02', '03') OR v.situacao_nfe = 'C' THEN ' ' "
             "ELSE COALESCE(NULLIF(korvo.so_numero(v.cnpj_cpf_dest), ''), ' ') END", "");

// Analytic lines of one CF-e. Situations 02 and 03 are excluded, so a coupon cancelled by cod_sit
// appears in C800 without these lines.
const std::string kRegistroC850 =
    Analitico("C850", "sum(round(v.valor_contabil, 2))") + ", ' ' \"COD_OBS\""
    "  FROM korvo_fis.v_nota_saida_icms v"
    " WHERE v.id_nota_fiscal = :ID_NOTA_FISCAL AND v.registro_efd = 'C800' AND v.cod_sit NOT IN ('02', '03')"
    + AnaliticoGrupo();

// The inner join means that a coupon with no observation produces no line. The code is built by
// CodInfDoId from the id of the observation, not from that of the note.
const std::string kRegistroC855 =
    "SELECT 'C855' \"REG\", " + CodInfDoId("o.id_observacao_livro") + " \"COD_OBS\", " + TextoEmUmaLinha("o.descricao", "247")
    + " \"TXT_COMPL\", '#FIM#' fim"
    "  FROM korvo_nfe.nota_fiscal nf JOIN korvo_fis.observacao_livro o ON o.id_observacao_livro = nf.id_observacao_livro"
    " WHERE nf.id_nota_fiscal = :ID_NOTA_FISCAL AND" + NaoCanceladoDenegadoNemInutilizado("nf")
    + " ORDER BY o.id_observacao_livro";

// CF-e of companies of profile B or C, summarised per equipment and day.
const std::string kRegistroC860 =
    "SELECT 'C860' \"REG\", btrim(v.modelo) \"COD_MOD\", p.sat_numero_serie_equipamento \"NR_SAT\","
    " CASE WHEN bool_and(v.cod_sit IN ('02', '03')) THEN ' ' ELSE " + efd::Data("CAST(v.data_emissao AS date)") + " END \"DT_DOC\","
    " substr(min(v.documento)::text, 1, 9) \"DOC_INI\", substr(max(v.documento)::text, 1, 9) \"DOC_FIM\","
    " CAST(v.data_emissao AS date) \"DATA_EMISSAO\", v.codigo_empresa \"CODIGO_EMPRESA\""
    "  FROM korvo_fis.v_nota_saida_icms v"
    "  LEFT JOIN korvo_mat.nota_saida ns ON ns.sequencial_nota = v.sequencial_nota"
    "  LEFT JOIN korvo_fin.pdv p ON p.sequencial_pdv = ns.sequencial_pdv"
    " WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND v.registro_efd = 'C800' AND v.ind_perfil IN ('B', 'C')"
    "   AND" + SaidaNoPeriodo("v")
    + "GROUP BY v.modelo, p.sat_numero_serie_equipamento, CAST(v.data_emissao AS date), v.codigo_empresa"
    " ORDER BY 7, 3";

// Analytic lines of one daily summary, found again by the date and serial number of the current
// C860 row. The serial is compared by equality, so the equipment has to be known and inner joins
// suffice, where C860 uses left joins.
const std::string kRegistroC890 =
    Analitico("C890", "sum(round(v.valor_contabil, 2))") + ", ' ' \"COD_OBS\""
    "  FROM korvo_fis.v_nota_saida_icms v"
    "  JOIN korvo_mat.nota_saida ns ON ns.sequencial_nota = v.sequencial_nota"
    "  JOIN korvo_fin.pdv p ON p.sequencial_pdv = ns.sequencial_pdv"
    " WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND v.registro_efd = 'C800'"
    "   AND CAST(v.data_emissao AS date) = CAST(:DATA_EMISSAO AS date)"
    "   AND p.sat_numero_serie_equipamento = :SAT_NUMERO_SERIE_EQUIPAMENTO AND" + NaoCanceladoDenegadoNemInutilizado("v")
    + AnaliticoGrupo();

// Grouped by the text as written, so coupons that repeat an observation give one line. If ids 12
// and 40 hold the same text, a single line comes out with its code built from 40. The company is
// joined only to read its profile, which has to be B or C as in C860.
const std::string kRegistroC895 =
    "SELECT 'C895' \"REG\", " + CodInfDoId("max(o.id_observacao_livro)") + " \"COD_OBS\","
    " " + TextoEmUmaLinha("o.descricao", "247") + " \"TXT_COMPL\", '#FIM#' fim"
    "  FROM korvo_nfe.nota_fiscal nf"
    "  JOIN korvo_fis.empresa em ON em.codigo_empresa = nf.codigo_empresa"
    "  JOIN korvo_fis.observacao_livro o ON o.id_observacao_livro = nf.id_observacao_livro"
    " WHERE nf.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND nf.tipo_nota = 'S' AND nf.registro_efd = 'C800'"
    "   AND em.perfil_efd IN ('B', 'C') AND btrim(nf.modelo) = :COD_MOD"
    "   AND CAST(nf.data_emissao AS date) = CAST(:DATA_EMISSAO AS date) AND" + NaoCanceladoDenegadoNemInutilizado("nf")
    + " GROUP BY " + TextoEmUmaLinha("o.descricao", "247") + " ORDER BY max(o.id_observacao_livro)";

} // namespace

// Registers one query per record under the name Q_Registro plus the record's code. The texts are
// already complete constants; the layout only decides which variant is taken, so a new layout
// difference needs a constant above and a choice here.
void DefinirConsultasBlocoCCupons(TCatalogoEFD& c)
{
    // True for layouts "006" and older, which take the _006 variants of C400, C420 and C470.
    const bool ate006 = !c.Leiaute().Desde("007");
    c.Definir("Q_RegistroC400", ate006 ? kRegistroC400_006 : kRegistroC400);
    c.Definir("Q_RegistroC405", kRegistroC405);
    c.Definir("Q_RegistroC410", kRegistroC410);
    c.Definir("Q_RegistroC420", ate006 ? kRegistroC420_006 : kRegistroC420);
    // C460 and C800 both change at "017": from there on situations 04 and 05 are left out.
    c.Definir("Q_RegistroC460", c.Leiaute().Desde("017") ? kRegistroC460 : kRegistroC460TodasSituacoes);
    c.Definir("Q_RegistroC470", ate006 ? kRegistroC470_006 : kRegistroC470);
    c.Definir("Q_RegistroC490", kRegistroC490);
    // The tests run from newest to oldest, because Desde also holds for every later layout: "016"
    // fails the first two and takes _016, "010" falls through to "005" and takes _015, and "004"
    // matches none and takes _004. Testing "005" first would catch all the newer ones.
    c.Definir("Q_RegistroC500", c.Leiaute().Desde("018")   ? kRegistroC500
                                : c.Leiaute().Desde("017") ? kRegistroC500_017
                                : c.Leiaute().Desde("016") ? kRegistroC500_016
                                : c.Leiaute().Desde("005") ? kRegistroC500_015
                                                           : kRegistroC500_004);
    c.Definir("Q_RegistroC510", kRegistroC510);
    c.Definir("Q_RegistroC590", kRegistroC590);
    c.Definir("Q_RegistroC800", c.Leiaute().Desde("017") ? kRegistroC800 : kRegistroC800ComComprador);
    c.Definir("Q_RegistroC850", kRegistroC850);
    c.Definir("Q_RegistroC855", kRegistroC855);
    c.Definir("Q_RegistroC860", kRegistroC860);
    c.Definir("Q_RegistroC890", kRegistroC890);
    c.Definir("Q_RegistroC895", kRegistroC895);
}

// The coupons by equipment and reduction Z (C400), the utility bills (C500),
// the CF-e lines of profile A (C800) and the daily CF-e summaries (C860).
void NosBlocoCCupons(std::vector<TNoEFD>& nos)
{
    // Links have the form parameter=RECORD.column:type. The left side is the bind name in the
    // child's query and the right side a column of a record above it, so renaming either in the
    // SQL means changing the link too.
    const std::string periodo = "data_inicial=:data_inicial data_final=:data_final";
    const std::string reducao = "id_reducao_z=C405.id_reducao_z:i";
    // Written in capitals to agree with the quoted alias in C800 and the bind name in C850 and
    // C855; the C500 group uses lower case on both sides.
    const std::string cfe = "ID_NOTA_FISCAL=C800.ID_NOTA_FISCAL:i";
    // Each record stands after the one its link reads from: C405 after C400, C470 after C460, C895
    // after C860. Keep that order when adding a record.
    const std::vector<TNoEFD> cupons = {
        {.Registro = "C400", .Vinculo = periodo},
        {.Registro = "C405", .Vinculo = "sequencial_pdv=C400.sequencial_pdv:i periodo"},
        {.Registro = "C410", .Vinculo = reducao},
        {.Registro = "C420", .Vinculo = reducao},
        {.Registro = "C460", .Vinculo = reducao},
        {.Registro = "C470", .Vinculo = "id_nota_fiscal=C460.id_nota_fiscal:i"},
        {.Registro = "C490", .Vinculo = reducao},
        {.Registro = "C500", .Vinculo = periodo},
        {.Registro = "C510", .Vinculo = "id_nota_fiscal=C500.id_nota_fiscal:i", .Regra = "conta_de_saida"},
        {.Registro = "C590", .Vinculo = "id_nota_fiscal=C500.id_nota_fiscal:i"},
        {.Registro = "C800", .Vinculo = periodo},
        {.Registro = "C850", .Vinculo = cfe},
        {.Registro = "C855", .Vinculo = cfe},
        {.Registro = "C860", .Vinculo = periodo},
        {.Registro = "C890", .Vinculo = "DATA_EMISSAO=C860.DATA_EMISSAO:d SAT_NUMERO_SERIE_EQUIPAMENTO=C860.NR_SAT:s"},
        {.Registro = "C895", .Vinculo = "COD_MOD=C860.COD_MOD:t DATA_EMISSAO=C860.DATA_EMISSAO:d"},
    };
    // Appends, because the list is shared with the other groups of the block and may already hold
    // their records.
    nos.insert(nos.end(), cupons.begin(), cupons.end());
}

// Fills the table of named conditions. A node refers to one by the text in its Regra field, as
// C510 does with "conta_de_saida", so the two spellings have to agree.
void RegrasBlocoCCupons(TRegrasEFD& r)
{
    // The authority takes item lines only under a bill of an output.
    r.Condicoes["conta_de_saida"] = [](TPasseioEFD& p) { return p.Texto("C500", "ind_oper") == "1"; };
    // Reads the C500 line the walk currently stands on, so it makes sense only for records below a
    // bill.
    r.Condicoes["nao_cancelada"] = [](TPasseioEFD& p) {
        const std::string s = p.Texto("C500", "cod_sit");
        // Only the two cancelled situations fail; any other value, an empty one included, passes.
        return s != "02" && s != "03";
    };
    // Told once, as the block opens: the documents' query is read away by the time the groups after it come.
    auto comC100 = std::make_shared<std::optional<bool>>();
    // The shared pointer is captured by value, so copies of the condition share one answer, and
    // that answer outlives this function. It also lasts as long as the condition: a set of rules
    // used for a second walk would repeat the result of the first, so each walk needs a fresh call
    // of this function.
    r.Condicoes["com_c100"] = [comC100](TPasseioEFD& p) {
        // An empty optional means not asked yet, which differs from a stored false. The first call
        // therefore has to come while the C100 lines can still be read; later calls never touch
        // the query again.
        if (!comC100->has_value()) *comC100 = p.TemLinhas("C100");
        // The first star reaches the optional behind the shared pointer, the second its value,
        // which the line above has made sure exists.
        return **comC100;
    };
}

} // namespace korvo
