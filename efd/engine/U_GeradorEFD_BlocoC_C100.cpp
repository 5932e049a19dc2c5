// The record queries of the invoice documents of block C (C100 and its children).
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"
#include "efd/engine/U_GeradorEFD_BlocoC_Mes.h"

namespace korvo {

void DefinirConsultasBlocoCFilhos(TCatalogoEFD& c);
void DefinirConsultasBlocoCCupons(TCatalogoEFD& c);

namespace {

// A number already cut to its field's decimals, written from its numeric
// text: as many decimals as its scale, a comma, no width to overflow.
#define EFD_NUMERO(x) "replace(CAST(" x " AS varchar), '.', ',')"
// An amount rounded to two decimals.
#define EFD_VALOR2(x) EFD_NUMERO("round(" x ", 2)")

// Blank for void documents (V) and also for model '65' (V65); denied and
// invalidated numbers (04, 05) only reach the layouts that list them.
#define EFD_V(x) "CASE WHEN v.cod_sit IN ('02', '03', '04', '05') THEN ' ' ELSE " x " END"
#define EFD_V65(x) "CASE WHEN v.cod_sit IN ('02', '03', '04', '05') OR v.modelo = '65' THEN ' ' ELSE " x " END"
#define EFD_MOD_C100 "CASE WHEN btrim(v.modelo) IN ('01', '1B', '04', '55', '65') THEN btrim(v.modelo) ELSE '55' END"
#define EFD_MONO "COALESCE(v.tributacao_monofasica, 0) <> 0"

// The columns of one document, the same for inputs and outputs up to the
// values that the caller gives.
#define EFD_C100(dt_e_s, vl_doc, vl_merc, ind_frt, vl_bc, vl_icms, vl_bc_st, vl_st, vl_pis, vl_cofins, fcp) \
    "SELECT 'C100' \"REG\", v.tipo_documento \"IND_OPER\", " EFD_IND_EMIT("v") " \"IND_EMIT\"," \
    " " EFD_V65("v.cod_part") " \"COD_PART\", " EFD_MOD_C100 " \"COD_MOD\", v.cod_sit \"COD_SIT\"," \
    " substr(korvo.retira_espacos(v.serie), 1, 3) \"SER\", substr(v.documento::text, 1, 9) \"NUM_DOC\"," \
    " CASE WHEN " EFD_MOD_C100 " IN ('55', '65') AND (CAST(:data_inicial AS date) >= DATE '2012-04-01'" \
    "           OR v.emitente = 'P') THEN v.chave_acesso ELSE ' ' END \"CHV_NFE\"," \
    " " EFD_V(EFD_DATA("v.data_emissao")) " \"DT_DOC\", " EFD_V(EFD_DATA(dt_e_s)) " \"DT_E_S\"," \
    " " EFD_V(EFD_VALOR2(vl_doc)) " \"VL_DOC\", " EFD_V("v.forma_pagamento::text") " \"IND_PGTO\"," \
    " " EFD_V(EFD_VALOR2("sum(v.valor_desconto)")) " \"VL_DESC\", " EFD_V("'0,00'") " \"VL_ABAT_NT\"," \
    " " EFD_V(EFD_VALOR2(vl_merc)) " \"VL_MERC\", " EFD_V(ind_frt) " \"IND_FRT\"," \
    " " EFD_V(EFD_VALOR2("max(v.valor_frete)")) " \"VL_FRT\", " EFD_V("'0,00'") " \"VL_SEG\"," \
    " " EFD_V(EFD_VALOR2("sum(v.despesas_acessorias)")) " \"VL_OUT_DA\"," \
    " " EFD_V(EFD_VALOR2(vl_bc)) " \"VL_BC_ICMS\", " EFD_V(EFD_VALOR2(vl_icms)) " \"VL_ICMS\"," \
    " " EFD_V65(EFD_VALOR2(vl_bc_st)) " \"VL_BC_ICMS_ST\", " EFD_V65(EFD_VALOR2(vl_st)) " \"VL_ICMS_ST\"," \
    " " EFD_V65(EFD_VALOR2("sum(v.vlr_ipi_item)")) " \"VL_IPI\", " EFD_V65(EFD_VALOR2(vl_pis)) " \"VL_PIS\"," \
    " " EFD_V65(EFD_VALOR2(vl_cofins)) " \"VL_COFINS\", " EFD_V65("'0,00'") " \"VL_PIS_ST\"," \
    " " EFD_V65("'0,00'") " \"VL_COFINS_ST\"," \
    " v.valor_total \"VALOR_TOTAL\", sum(v.total_item) \"TOTAL_ITEM\", v.id_nota_fiscal \"ID_NOTA_FISCAL\"," \
    " v.id_entidade \"ID_ENTIDADE\", v.uf \"UF\"," \
    " CASE WHEN v.cod_sit IN ('02', '03', '04', '05') THEN NULL ELSE v.data_emissao END data_documento," \
    " max(v.tributacao_monofasica) \"TRIBUTACAO_MONOFASICA\"," \
    " substr(replace(v.observacoes, E'\\r', ' '), 1, 247) \"OBSERVACOES\"," \
    " max(v.geraregistroitem) \"GERAREGISTROITEM\", " fcp " total_fundo_combate_pobreza"

#define EFD_C100_GRUPO \
    " GROUP BY v.id_nota_fiscal, v.tipo_documento, v.emitente, v.cod_part, v.modelo, v.cod_sit, v.serie," \
    " v.documento, v.chave_acesso, v.data_emissao, v.data_saida_entrada, v.valor_total, v.forma_pagamento," \
    " v.origem, v.total_produtos, v.modalidade_frete, v.id_entidade, v.uf, v.observacoes"

// The ICMS totals of a document. MONO: the single-phase fuel rules ("017"
// on); PLANO: the plain sums of the items, with the document's own total.
#define EFD_MONO_DOC_ENTRADA \
    "CASE WHEN bool_or(v.cst_icms = '090' AND v.possui_regime_especial = 1 AND v.valor_desoneracao_icms > 0)" \
    " THEN sum(v.valor_contabil) ELSE trunc(v.valor_total, 2) END"
#define EFD_MONO_BC_ICMS "sum(CASE WHEN " EFD_MONO " THEN 0 ELSE v.base_calculo_icms END)"
#define EFD_MONO_ST_ENTRADA \
    "CASE WHEN sum(v.base_calculo_icms_st) = 0 AND max(COALESCE(v.tributacao_monofasica, 0)) = 0 THEN 0" \
    " ELSE sum(v.valor_icms_st) END"
#define EFD_MONO_ICMS_SAIDA \
    "sum(CASE WHEN " EFD_MONO " THEN CASE WHEN v.cst_icms = '053' AND v.indice_mistura > 0" \
    " THEN v.valor_icms ELSE 0 END ELSE v.valor_icms END)"
#define EFD_MONO_BC_ST_SAIDA "sum(CASE WHEN " EFD_MONO " THEN 0 ELSE v.base_calculo_icms_st END)"
#define EFD_MONO_ST_SAIDA \
    "CASE WHEN sum(v.base_calculo_icms_st) = 0 AND max(COALESCE(v.tributacao_monofasica, 0)) = 0 THEN 0" \
    " ELSE sum(CASE WHEN " EFD_MONO " THEN CASE WHEN v.cst_icms IN ('002', '015')" \
    " THEN v.valor_icms + v.vicmsmonoreten ELSE 0 END ELSE v.valor_icms_st END) END"
#define EFD_PLANO_DOC_ENTRADA "trunc(v.valor_total, 2)"
#define EFD_PLANO_BC_ICMS "sum(v.base_calculo_icms)"
#define EFD_PLANO_ST_ENTRADA "CASE WHEN sum(v.base_calculo_icms_st) = 0 THEN 0 ELSE sum(v.valor_icms_st) END"
#define EFD_PLANO_ICMS_SAIDA "sum(v.valor_icms)"
#define EFD_PLANO_BC_ST_SAIDA "sum(v.base_calculo_icms_st)"
#define EFD_PLANO_ST_SAIDA EFD_PLANO_ST_ENTRADA

// The documents of the period; `fcp_entrada` is the control column of the
// FCP total of inputs, `situacao` the situations left out, `regra` MONO or PLANO.
#define EFD_REGISTRO_C100(fcp_entrada, situacao, regra) \
    EFD_C100("GREATEST(v.data_saida_entrada, v.data_emissao)", \
             EFD_##regra##_DOC_ENTRADA, \
             "CASE WHEN v.origem IN ('FE', 'ES', 'DS') AND sum(v.total_item) <> v.valor_total" \
             " THEN v.total_produtos ELSE v.valor_total END", \
             "v.modalidade_frete::text", \
             EFD_##regra##_BC_ICMS, \
             "sum(v.valor_icms)", \
             "sum(v.base_calculo_icms_st)", \
             EFD_##regra##_ST_ENTRADA, \
             "sum(round(v.valor_pis, 2))", "sum(round(v.valor_cofins, 2))", \
             fcp_entrada) \
    "  FROM korvo_fis.v_nota_entrada_icms v" \
    " WHERE v.codigo_empresa" EFD_EMPRESAS " AND v.registro_efd = 'C100'" situacao \
    "   AND" EFD_ENTRADA_NO_PERIODO("v") \
    EFD_C100_GRUPO \
    " UNION ALL " \
    EFD_C100("v.data_emissao", \
             "trunc(v.valor_total, 2)", \
             "sum(v.total_item)", \
             "CASE WHEN v.modelo = '65' THEN '9' ELSE v.modalidade_frete::text END", \
             EFD_##regra##_BC_ICMS, EFD_##regra##_ICMS_SAIDA, EFD_##regra##_BC_ST_SAIDA, EFD_##regra##_ST_SAIDA, \
             "sum(v.valor_pis)", "sum(v.valor_cofins)", \
             "max(v.vlr_combate_pobreza_tot)") \
    "  FROM korvo_fis.v_nota_saida_icms v" \
    " WHERE v.codigo_empresa" EFD_EMPRESAS " AND v.registro_efd = 'C100'" situacao \
    "   AND" EFD_SAIDA_NO_PERIODO("v") \
    EFD_C100_GRUPO
#define EFD_C100_ORDEM " ORDER BY 2, \"ID_NOTA_FISCAL\""
#define EFD_SEM_04_05 " AND v.cod_sit NOT IN ('04', '05')"

// "019" adds the FCP-ST of the items to the FCP total of inputs.
const char* const kRegistroC100 =
    EFD_REGISTRO_C100("max(v.vlr_combate_pobreza_tot) + sum(v.valor_fcp_st)", EFD_SEM_04_05, MONO) EFD_C100_ORDEM;
const char* const kRegistroC100SemFcpSt = EFD_REGISTRO_C100("max(v.vlr_combate_pobreza_tot)", EFD_SEM_04_05, MONO) EFD_C100_ORDEM;

// Layouts before "017" list the denied documents (04) and the invalidated
// NF-e and NFC-e numbers (05) too: an invalidated number's line carries its
// series and number, blanks elsewhere, and no document, so no child line
// follows it. They have no single-phase rules either.
#define EFD_C100_INUTILIZADO(ind_oper, mod, tabela) \
    "SELECT 'C100', " ind_oper ", '0', ' ', '" mod "', '05', substr(korvo.retira_espacos(u.serie), 1, 3)," \
    " substr(n.numero::text, 1, 9)," \
    " ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '," \
    " NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL" \
    "  FROM " tabela " u" \
    "  CROSS JOIN LATERAL generate_series(u.numero_inicial, u.numero_final) n (numero)" \
    " WHERE u.codigo_empresa" EFD_EMPRESAS \
    "   AND u.data_inutilizacao >= CAST(:data_inicial AS date)" \
    "   AND u.data_inutilizacao < CAST(:data_final AS date) + 1"
// An NF-e range taken without its operation: an entry when its series is the
// company's series of raw-material entries or of returns of its exits.
#define EFD_IND_OPER_INUTILIZADO \
    "COALESCE(NULLIF(btrim(u.ind_oper), ''), CASE WHEN EXISTS (SELECT 1 FROM korvo_ven.parametros pv" \
    " WHERE pv.codigo_empresa = u.codigo_empresa AND btrim(u.serie) IN (btrim(pv.serie_materia_prima)," \
    " btrim(pv.serie_retorno_saida))) THEN '0' ELSE '1' END)"
const char* const kRegistroC100ComInutilizadas =
    EFD_REGISTRO_C100("max(v.vlr_combate_pobreza_tot)", "", PLANO)
    " UNION ALL "
    EFD_C100_INUTILIZADO(EFD_IND_OPER_INUTILIZADO, "55", "korvo_mat.inutilizacao_nfe")
    " UNION ALL "
    EFD_C100_INUTILIZADO("'1'", "65", "korvo_pdv.inutilizacao_nfce")
    // The invalidated numbers, which have no document, by model, series and number.
    EFD_C100_ORDEM ", 5, 7, 8";
#undef EFD_IND_OPER_INUTILIZADO
#undef EFD_C100_INUTILIZADO

// A text without accents; one of plain ASCII is already so.
#define EFD_SEM_ACENTO(x) \
    "CASE WHEN octet_length(" x ") = char_length(" x ") THEN " x " ELSE korvo.tira_acento(" x ") END"

// The item columns of one document; the caller gives the differences: the
// bases, the form of the amounts (A), of the PIS/COFINS rates (A4) and of
// the PIS/COFINS values (PC), rounded or, in "015" and older, truncated.
#define EFD_R(x) EFD_NUMERO("round(" x ", 2)")
#define EFD_R4(x) EFD_NUMERO("round(" x ", 4)")
#define EFD_T(x) EFD_NUMERO("trunc(" x ", 2)")
#define EFD_T4(x) EFD_NUMERO("trunc(" x ", 4)")
#define EFD_C170(cod_item, descr, vl_item, vl_bc, vl_icms, vl_bc_st, vl_st, A, A4, PC) \
    "SELECT 'C170' \"REG\"," \
    " ROW_NUMBER() OVER (PARTITION BY v.tipo_documento, v.id_nota_fiscal ORDER BY v.numero_item, v.id_item_nota)" \
    " \"NUM_ITEM\"," \
    " " cod_item " \"COD_ITEM\"," \
    " btrim(" EFD_SEM_ACENTO("translate(" descr ", E'\\r\\n\\t', '')") ") \"DESCR_COMPL\"," \
    " " EFD_NUMERO("round(trunc(v.quantidade, 3), 5)") " \"QTD\", btrim(v.unidade_medida) \"UNID\"," \
    " " EFD_NUMERO("trunc(" vl_item ", 2)") " \"VL_ITEM\", " A("v.valor_desconto") " \"VL_DESC\"," \
    " COALESCE(v.ind_mov, 1) \"IND_MOV\", lpad(btrim(v.cst_icms), 3, '0') \"CST_ICMS\"," \
    " to_char(v.cfop, 'FM0000') \"CFOP\", to_char(v.cfop, 'FM0000') \"COD_NAT\"," \
    " " A(vl_bc) " \"VL_BC_ICMS\"," \
    " " A("v.aliquota_icms") " \"ALIQ_ICMS\", " A(vl_icms) " \"VL_ICMS\"," \
    " " A(vl_bc_st) " \"VL_BC_ICMS_ST\"," \
    " " A("v.aliquota_icms_st") " \"ALIQ_ST\", " A(vl_st) " \"VL_ICMS_ST\"," \
    " '0' \"IND_APUR\", lpad(btrim(v.cst_ipi), 2, '0') \"CST_IPI\", ' ' \"COD_ENQ\"," \
    " " A("v.base_calculo_ipi") " \"VL_BC_IPI\", " A("v.aliquota_ipi") " \"ALIQ_IPI\"," \
    " " A("v.vlr_ipi_item") " \"VL_IPI\", lpad(btrim(v.cst_pis), 2, '0') \"CST_PIS\"," \
    " " A("v.base_calculo_pis") " \"VL_BC_PIS\", " A4("v.aliquota_pis") " \"ALIQ_PIS\"," \
    " ' ' \"QUANT_BC_PIS\", ' ' \"ALIQ_PIS_QUANT\", " PC("v.valor_pis") " \"VL_PIS\"," \
    " lpad(btrim(v.cst_cofins), 2, '0') \"CST_COFINS\", " A("v.base_calculo_cofins") " \"VL_BC_COFINS\"," \
    " " A4("v.aliquota_cofins") " \"ALIQ_COFINS\", ' ' \"QUANT_BC_COFINS\"," \
    " ' ' \"ALIQ_COFINS_QUANT\", " PC("v.valor_cofins") " \"VL_COFINS\"," \
    " COALESCE(NULLIF(btrim(v.cod_cta_item), ''), ' ') \"COD_CTA\", '0,00' \"VL_ABAT_NT\"," \
    " trunc(v.quantidade, 3) \"QUANTIDADE\", v.id_item_nota \"ID_ITEM_NOTA\", v.numero_item \"NUMERO_ITEM_\"," \
    EFD_CHAVES_DOCUMENTO

// The single-phase rules of the items ("017" on) zero their ICMS and ST.
#define EFD_MONO_ITEM(x) "CASE WHEN v.registro_c100_monofasica = 1 THEN 0 ELSE " x " END"
#define EFD_PLANO_ITEM(x) x

// The items of the documents of a scope (one document, or the month's);
// `regra` MONO or PLANO, A, A4 the amounts' form (see EFD_C170).
#define EFD_REGISTRO_C170(escopo, ordem, regra, A, A4) \
    "SELECT * FROM (" \
    EFD_C170(EFD_COD_ITEM_ENTRADA("v", "pp0"), "COALESCE(pp0.descricao, m.nome, v.descricao)", "v.total_item", \
             EFD_##regra##_ITEM("v.base_calculo_icms"), EFD_##regra##_ITEM("v.valor_icms"), \
             EFD_##regra##_ITEM("v.base_calculo_icms_st"), \
             "CASE WHEN v.base_calculo_icms_st = 0 THEN 0 ELSE v.valor_icms_st END", A, A4, EFD_R) \
    "  FROM korvo_fis.v_nota_entrada_icms v" EFD_PRODUTO_PRINCIPAL("v", "pp0") \
    "  LEFT JOIN korvo_mat.material m ON m.codigo_material = v.codigo_material" \
    " WHERE v.id_nota_fiscal" escopo " AND v.geraregistroitem = 1 AND" EFD_NAO_VOID("v") \
    " UNION ALL " \
    EFD_C170(EFD_COD_ITEM_SAIDA("v"), "COALESCE(p.descricao, m.nome, v.descricao)", "v.total_item", \
             EFD_##regra##_ITEM("v.base_calculo_icms"), "v.valor_icms", EFD_##regra##_ITEM("v.base_calculo_icms_st"), \
             EFD_##regra##_ITEM("CASE WHEN v.base_calculo_icms_st = 0 THEN 0 ELSE v.valor_icms_st END"), A, A4, A) \
    "  FROM korvo_fis.v_nota_saida_icms v" \
    "  LEFT JOIN korvo_ven.produto p ON p.codigo_produto = v.codigo_produto" \
    "  LEFT JOIN korvo_mat.material m ON m.codigo_material = v.codigo_material" \
    " WHERE v.id_nota_fiscal" escopo " AND v.geraregistroitem = 1 AND" EFD_NAO_VOID("v") ") i" \
    " ORDER BY " ordem

// The scope and order pairs below are spread over the query's arguments by one more expansion.
#define EFD_C170_DE(...) EFD_REGISTRO_C170(__VA_ARGS__)
#define EFD_ITEM_DO_DOCUMENTO " = :ID_NOTA_FISCAL", "\"NUM_ITEM\""
// In the numbering's own order, so that the month's items need no further sort.
#define EFD_ITENS_DO_MES EFD_DOCUMENTOS_DO_MES, EFD_ORDEM_DO_MES "\"NUMERO_ITEM_\", \"ID_ITEM_NOTA\""
const char* const kRegistroC170 = EFD_C170_DE(EFD_ITEM_DO_DOCUMENTO, MONO, EFD_R, EFD_R4);
const char* const kRegistroC170Mes = EFD_C170_DE(EFD_ITENS_DO_MES, MONO, EFD_R, EFD_R4);
// "016" has no single-phase rules; "015" and older also truncate the amounts.
const char* const kRegistroC170_016 = EFD_C170_DE(EFD_ITEM_DO_DOCUMENTO, PLANO, EFD_R, EFD_R4);
const char* const kRegistroC170Mes_016 = EFD_C170_DE(EFD_ITENS_DO_MES, PLANO, EFD_R, EFD_R4);
const char* const kRegistroC170_015 = EFD_C170_DE(EFD_ITEM_DO_DOCUMENTO, PLANO, EFD_T, EFD_T4);
const char* const kRegistroC170Mes_015 = EFD_C170_DE(EFD_ITENS_DO_MES, PLANO, EFD_T, EFD_T4);

// The analytical summary per CST, CFOP and rate.
#define EFD_C190(vl_bc, vl_icms, vl_bc_st, vl_st, vl_red, mono) \
    "SELECT 'C190' reg, lpad(btrim(v.cst_icms), 3, '0') cst_icms, to_char(v.cfop, 'FM0000') cfop," \
    " " EFD_NUMERO("trunc(COALESCE(v.aliquota_icms, 0), 2)") " aliq_icms," \
    " " EFD_NUMERO("round(sum(v.valor_contabil), 2)") " vl_opr," \
    " " EFD_NUMERO("trunc(" vl_bc ", 2)") " vl_bc_icms," \
    " " EFD_NUMERO("trunc(" vl_icms ", 2)") " vl_icms, " EFD_NUMERO("trunc(" vl_bc_st ", 2)") " vl_bc_icms_st," \
    " " EFD_NUMERO("trunc(" vl_st ", 2)") " vl_icms_st, " EFD_NUMERO("round(" vl_red ", 2)") " vl_red_bc," \
    " " EFD_NUMERO("trunc(sum(CASE WHEN v.aliquota_ipi > 0 THEN v.vlr_ipi_item ELSE 0 END), 2)") " vl_ipi," \
    " ' ' cod_obs, " mono " monofasica," EFD_CHAVES_DOCUMENTO

// The single-phase rules of the summaries ("017" on): the fuel's own ICMS
// and ST, a line of their own, and the desonerated base in the reduction.
#define EFD_MONO_C190_ICMS_SAIDA EFD_MONO_ICMS_SAIDA
#define EFD_MONO_C190_ST_SAIDA \
    "sum(CASE WHEN " EFD_MONO " THEN CASE WHEN v.cst_icms IN ('002', '015')" \
    " THEN v.valor_icms + v.vicmsmonoreten ELSE 0 END" \
    " WHEN v.base_calculo_icms_st = 0 THEN 0 ELSE v.valor_icms_st END)"
#define EFD_MONO_C190_RED_ENTRADA \
    "sum(v.valor_reducao_base_calculo)" \
    " + sum(COALESCE(v.base_desoneracao_icms, 0) * COALESCE(v.aliquota_desoneracao_icms, 0) / 100)"
#define EFD_MONO_C190_LINHA "CASE WHEN " EFD_MONO " THEN 1 ELSE 0 END"
#define EFD_MONO_C190_GRUPO ", " EFD_MONO_C190_LINHA
#define EFD_PLANO_C190_ICMS_SAIDA "sum(v.valor_icms)"
#define EFD_PLANO_C190_ST_SAIDA "sum(CASE WHEN v.base_calculo_icms_st = 0 THEN 0 ELSE v.valor_icms_st END)"
#define EFD_PLANO_C190_RED_ENTRADA "sum(v.valor_reducao_base_calculo)"
#define EFD_PLANO_C190_LINHA "0"
#define EFD_PLANO_C190_GRUPO ""

// The summaries of the documents of a scope (one document, or the month's).
#define EFD_REGISTRO_C190(escopo, ordem, regra) \
    "SELECT * FROM (" \
    EFD_C190(EFD_##regra##_BC_ICMS, "sum(v.valor_icms)", "sum(v.base_calculo_icms_st)", \
             "sum(CASE WHEN v.base_calculo_icms_st = 0 THEN 0 ELSE v.valor_icms_st END)", \
             EFD_##regra##_C190_RED_ENTRADA, "0") \
    "  FROM korvo_fis.v_nota_entrada_icms v" \
    " WHERE v.id_nota_fiscal" escopo " AND" EFD_NAO_VOID("v") \
    " GROUP BY v.id_nota_fiscal, v.tipo_documento, v.cst_icms, v.cfop, trunc(COALESCE(v.aliquota_icms, 0), 2)" \
    " UNION ALL " \
    EFD_C190(EFD_##regra##_BC_ICMS, EFD_##regra##_C190_ICMS_SAIDA, EFD_##regra##_BC_ST_SAIDA, \
             EFD_##regra##_C190_ST_SAIDA, "sum(v.valor_reducao_base_calculo)", EFD_##regra##_C190_LINHA) \
    "  FROM korvo_fis.v_nota_saida_icms v" \
    " WHERE v.id_nota_fiscal" escopo " AND" EFD_NAO_VOID("v") \
    " GROUP BY v.id_nota_fiscal, v.tipo_documento, v.cst_icms, v.cfop, trunc(COALESCE(v.aliquota_icms, 0), 2)" \
    EFD_##regra##_C190_GRUPO \
    ") r ORDER BY " ordem "cst_icms, cfop, aliq_icms, monofasica"

const char* const kRegistroC190 = EFD_REGISTRO_C190(" = :id_nota_fiscal", "", MONO);
const char* const kRegistroC190Mes = EFD_REGISTRO_C190(EFD_DOCUMENTOS_DO_MES, EFD_ORDEM_DO_MES, MONO);
const char* const kRegistroC190_016 = EFD_REGISTRO_C190(" = :id_nota_fiscal", "", PLANO);
const char* const kRegistroC190Mes_016 = EFD_REGISTRO_C190(EFD_DOCUMENTOS_DO_MES, EFD_ORDEM_DO_MES, PLANO);

// DIFAL and FCP of a document to another state; inputs swap the two totals.
std::string SqlRegistroC101(const std::string& doc)
{
    return std::string() +
    "SELECT DISTINCT 'C101' reg, " EFD_VALOR("nf.vlr_combate_pobreza_tot") " vl_fcp_uf_dest,"
    " " EFD_VALOR("CASE WHEN nf.tipo_nota = 'E' THEN nf.vr_icms_inter_uf_rem_tot ELSE nf.vlr_icms_inter_uf_destino_tot END")
    " vl_icms_uf_dest,"
    " " EFD_VALOR("CASE WHEN nf.tipo_nota = 'E' THEN nf.vlr_icms_inter_uf_destino_tot ELSE nf.vr_icms_inter_uf_rem_tot END")
    " vl_icms_uf_rem,"
    " nf.id_nota_fiscal"
    "  FROM korvo_nfe.nota_fiscal nf"
    "  JOIN korvo_ven.entidade en ON en.id_entidade = nf.id_entidade"
    "  JOIN korvo_fis.empresa em ON em.codigo_empresa = nf.codigo_empresa"
    " WHERE nf.id_nota_fiscal = " + doc + ""
    "   AND COALESCE(nf.situacao_nfe, ' ') NOT IN ('C', 'G')"
    "   AND nf.vlr_icms_inter_uf_destino_tot > 0 AND en.uf <> em.uf"
    "   AND EXISTS (SELECT 1 FROM korvo_nfe.item_nota i"
    "                WHERE i.id_nota_fiscal = nf.id_nota_fiscal AND i.aliq_icms_interna_uf_destino > 0)";
}

} // namespace

void DefinirConsultasBlocoC(TCatalogoEFD& c)
{
    c.Definir("Q_RegistroC100", c.Leiaute().Desde("019")   ? kRegistroC100
                                : c.Leiaute().Desde("017") ? kRegistroC100SemFcpSt
                                                           : kRegistroC100ComInutilizadas);
    c.Definir("Q_RegistroC101", SqlRegistroC101(":id_nota_fiscal"));
    const TLeiauteEFD& l = c.Leiaute();
    c.Definir("Q_RegistroC170", l.Desde("017") ? kRegistroC170 : l.Desde("016") ? kRegistroC170_016 : kRegistroC170_015);
    c.Definir("Q_RegistroC190", l.Desde("017") ? kRegistroC190 : kRegistroC190_016);
    // The month forms that the block reads alongside its documents.
    c.Definir("Q_RegistroC170" EFD_SUFIXO_MES,
              l.Desde("017") ? kRegistroC170Mes : l.Desde("016") ? kRegistroC170Mes_016 : kRegistroC170Mes_015);
    c.Definir("Q_RegistroC190" EFD_SUFIXO_MES, l.Desde("017") ? kRegistroC190Mes : kRegistroC190Mes_016);
    c.Definir("Q_RegistroC101" EFD_SUFIXO_MES, SqlFilhoDoMes(SqlRegistroC101(EFD_DOCUMENTO_DO_MES)));
    // COD_MOD of the first line of Q_RegistroC100 (in its order), without
    // summing the month: the first document of the period that has its view
    // rows, the documents taken in that order so that the search stops there.
    c.Definir("Q_ModeloPrimeiroC100",
              "SELECT " EFD_MOD_C100 " \"COD_MOD\" FROM (" EFD_DOCUMENTOS_C100_DO_MES " ORDER BY 1, 2) d"
              " CROSS JOIN LATERAL (SELECT v.modelo FROM korvo_fis.v_nota_fiscal_icms v"
              " WHERE v.id_nota_fiscal = d.id_ LIMIT 1) v ORDER BY d.oper_, d.id_ LIMIT 1");
    DefinirConsultasBlocoCFilhos(c);
    DefinirConsultasBlocoCCupons(c);
}

} // namespace korvo
