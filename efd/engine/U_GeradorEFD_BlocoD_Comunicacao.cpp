// Block D, communication and telecommunication services: D500 to D590.
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"
#include "efd/engine/U_GeradorEFD_Formatos.h"

namespace korvo {

using efd::ValorTruncadoOuZero;

namespace {

// Denied and invalidated numbers (04, 05) reach only the layouts that list them, blank as the cancelled ones.
const char* const kCancelada = "n.cod_sit IN ('02', '03', '04', '05')";

// The expression must yield text, because the other branch is a blank; COD_PART is cast to varchar
// for that reason. It may hold an aggregate, as cod_sit is among the grouped columns. A null
// cod_sit does not match the list and keeps the value.
std::string SeValida(const std::string& e)
{
    return std::string("CASE WHEN ") + kCancelada + " THEN ' ' ELSE " + e + " END";
}

// Builds the incoming or the outgoing half of D500 by grouping item rows. valor_total is grouped
// and written as it stands, while discounts, bases and taxes are summed over the items.
std::string LadoD500(bool saida, const TLeiauteEFD& l)
{
    // Layouts before "017" list the denied and invalidated documents too.
    const std::string situacao = l.Desde("017") ? " AND n.cod_sit NOT IN ('04', '05') " : " ";
    // Each item is cut to two places before the sum: two items of 1.239 give 1.23 + 1.23 = 2.46,
    // where cutting the total 2.478 would give 2.47. COALESCE keeps a group with nothing but nulls
    // at zero.
    auto somaTrunc = [](const char* c) { return ValorTruncadoOuZero(std::string("SUM(TRUNC(COALESCE(n.") + c + ", 0), 2))"); };
    // An entry belongs to the period of the later date: issued on 30 January and received on 2
    // February, it falls in February. GREATEST skips nulls in PostgreSQL, so without an entry date
    // the issue date decides.
    const std::string data = saida ? "n.data_emissao" : "GREATEST(n.data_saida_entrada, n.data_emissao)";
    // UNION ALL matches the two halves by position, so a column must be present in both, and one
    // that is not aggregated must also enter the GROUP BY. The last column, id_nota_fiscal, is the
    // key that D510 and D590 bind to. Outgoing rows with a null ind_perfil stay in, thanks to the
    // COALESCE.
    return "SELECT 'D500' REG, n.tipo_documento IND_OPER, " + efd::IndEmitOuTerceiros("n.emitente") + " IND_EMIT, " +
           SeValida("CAST(n.cod_part AS varchar)") + " COD_PART, n.modelo COD_MOD, n.cod_sit COD_SIT, "
           "SUBSTR(korvo.retira_espacos(SUBSTR(n.serie, 1, 3)), 1, 3) SER, ' ' SUB, "
           "SUBSTR(CAST(n.documento AS varchar), 1, 9) NUM_DOC, " + efd::Data("n.data_emissao") + " DT_DOC, " +
           SeValida(efd::Data("n.data_saida_entrada")) + " DT_A_P, " + SeValida(ValorTruncadoOuZero("n.valor_total")) + " VL_DOC, " +
           SeValida(somaTrunc("valor_desconto")) + " VL_DESC, " + SeValida(ValorTruncadoOuZero("n.valor_total")) + " VL_SERV, " +
           SeValida("'0,00'") + " VL_SERV_NT, " + SeValida("'0,00'") + " VL_TERC, " + SeValida("'0,00'") + " VL_DA, " +
           SeValida(somaTrunc("base_calculo_icms")) + " VL_BC_ICMS, " + SeValida(somaTrunc("valor_icms")) + " VL_ICMS, " +
           SeValida(CodInfDocumento("n")) + " COD_INF, " + SeValida(somaTrunc("valor_pis")) +
           " VL_PIS, " + SeValida(somaTrunc("valor_cofins")) + " VL_COFINS, "
           "COALESCE(NULLIF(n.cod_cta_item, ''), ' ') COD_CTA, "
           "CASE WHEN COALESCE(n.situacao_nfe, ' ') IN ('C', 'G') THEN ' ' ELSE '1' END TP_ASSINANTE, n.id_nota_fiscal "
           "FROM korvo_fis." + (saida ? "v_nota_saida_icms" : "v_nota_entrada_icms") + " n WHERE " +
           efd::NoPeriodoSemiAberto(data) + (saida ? " AND COALESCE(n.ind_perfil, ' ') <> 'B'" : "") +
           " AND n.registro_efd = 'D500' AND " + efd::EmpresasDoArquivo("n.codigo_empresa") +
           situacao +
           "GROUP BY n.id_nota_fiscal, n.tipo_documento, n.emitente, n.cod_part, n.modelo, n.cod_sit, n.serie, "
           "n.documento, n.data_emissao, n.data_saida_entrada, n.valor_total, n.observacoes, n.cod_cta_item, n.situacao_nfe";
}

} // namespace

// The SQL text is fixed here for the layout the catalogue holds at this moment, so the layout must
// be set beforehand.
void DefinirConsultasBlocoD_Comunicacao(TCatalogoEFD& c)
{
    // NUM_DOC is text, so "10" sorts before "9"; the id and the account settle ties and keep the
    // order stable.
    c.Definir("Q_RegistroD500", "SELECT * FROM (" + LadoD500(false, c.Leiaute()) + " UNION ALL " + LadoD500(true, c.Leiaute()) +
                                    ") x ORDER BY x.NUM_DOC, x.id_nota_fiscal, x.COD_CTA");
    // Items come from the outgoing view alone. Numbering happens after the WHERE, so kept items 3
    // and 7 become 1 and 2. The LEFT JOINs keep an item that has no product, material or class,
    // with COD_CLASS null. A null rate is written empty, apart from a true zero.
    c.Definir("Q_RegistroD510",
              "SELECT 'D510' REG, ROW_NUMBER() OVER (ORDER BY n.numero_item, n.id_item_nota) NUM_ITEM, "
              "n.codigo_produto COD_ITEM, cl.codigo COD_CLASS, " + efd::QuantidadeOuZero("n.quantidade") + " QTD, "
              "TRIM(n.unidade_medida) UNID, " + efd::ValorArredondadoOuZero("n.total_item") + " VL_ITEM, " +
                  ValorTruncadoOuZero("n.valor_desconto") + " VL_DESC, LPAD(TRIM(n.cst_icms), 3, '0') CST_ICMS, "
                  "TO_CHAR(n.cfop, 'FM0000') CFOP, " + ValorTruncadoOuZero("n.base_calculo_icms") + " VL_BC_ICMS, "
                  "CASE WHEN n.aliquota_icms IS NULL THEN '' ELSE " + ValorTruncadoOuZero("n.aliquota_icms") + " END ALIQ_ICMS, " +
                  ValorTruncadoOuZero("n.valor_icms") + " VL_ICMS, " + ValorTruncadoOuZero("n.base_calculo_icms_st") + " VL_BC_ICMS_UF, " +
                  ValorTruncadoOuZero("n.valor_icms_st") + " VL_ICMS_UF, 0 IND_REC, n.cod_part COD_PART, " + ValorTruncadoOuZero("n.valor_pis") +
                  " VL_PIS, " + ValorTruncadoOuZero("n.valor_cofins") + " VL_COFINS, ' ' COD_CTA, n.id_item_nota "
                  "FROM korvo_fis.v_nota_saida_icms n "
                  "LEFT JOIN korvo_ven.produto p ON p.codigo_produto = n.codigo_produto AND p.principal = 1 "
                  "LEFT JOIN korvo_mat.material m ON m.codigo_material = p.codigo_material "
                  "LEFT JOIN korvo_fis.classificacao_item_nfe cl ON cl.id_classificacao_item_nfe = m.id_classificacao_item_nfe "
                  "WHERE n.id_nota_fiscal = :ID_NOTA_FISCAL AND n.geraregistroitem = 1 "
                  "AND COALESCE(n.situacao_nfe, ' ') NOT IN ('C', 'G') ORDER BY 2");
    // Grouping uses the same padded and cut expressions that are selected, so CST "0" and "000",
    // or rates 12.5 and 12.504, fall into one line. Amounts are summed at full precision and
    // converted once, unlike D500, which cuts each item first.
    c.Definir("Q_RegistroD590",
              "SELECT 'D590' REG, LPAD(TRIM(n.cst_icms), 3, '0') CST_ICMS, TO_CHAR(n.cfop, 'FM0000') CFOP, " +
                  ValorTruncadoOuZero("TRUNC(n.aliquota_icms, 2)") + " ALIQ_ICMS, " + ValorTruncadoOuZero("SUM(n.valor_contabil)") + " VL_OPR, " +
                  ValorTruncadoOuZero("SUM(n.base_calculo_icms)") + " VL_BC_ICMS, " + ValorTruncadoOuZero("SUM(n.valor_icms)") + " VL_ICMS, " +
                  ValorTruncadoOuZero("SUM(n.base_calculo_icms_st)") + " VL_BC_ICMS_UF, " + ValorTruncadoOuZero("SUM(n.valor_icms_st)") +
                  " VL_ICMS_UF, " + ValorTruncadoOuZero("SUM(n.valor_reducao_base_calculo)") + " VL_RED_BC, ' ' COD_OBS "
                  "FROM korvo_fis.v_nota_fiscal_icms n WHERE n.id_nota_fiscal = :ID_NOTA_FISCAL "
                  "AND COALESCE(n.situacao_nfe, ' ') NOT IN ('C', 'G') "
                  "GROUP BY LPAD(TRIM(n.cst_icms), 3, '0'), TO_CHAR(n.cfop, 'FM0000'), TRUNC(n.aliquota_icms, 2) "
                  "ORDER BY 2, 3, 4");
}

} // namespace korvo
