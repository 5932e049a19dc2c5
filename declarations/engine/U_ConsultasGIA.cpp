#include "declarations/engine/U_ConsultasGIA.h"

#include "declarations/engine/U_RegistrosGIA.h"

namespace korvo {

namespace {

// Pieces the queries share; each text below is fixed when the program is built.
// A column within the period's days, the last day whole, as a range an index on it serves.
#define NO_PERIODO(col) " " col " >= CAST(:DATA_INICIAL AS date) AND " col " < CAST(:DATA_FINAL AS date) + 1 "
#define SAIDA_NO_PERIODO NO_PERIODO("v.data_emissao")
#define ENTRADA_NO_PERIODO NO_PERIODO("v.data_saida_entrada")
#define DA_EMPRESA " v.codigo_empresa = :CODIGO_EMPRESA "
#define DO_GRUPO " v.codigo_empresa IN (SELECT korvo_fis.empresas_grupo(:CODIGO_EMPRESA)) "
#define VALIDA " COALESCE(v.situacao_nfe, ' ') NOT IN ('C', 'G') "
#define SEM_ISENTA " COALESCE(v.isenta_valor_contabil, 0) <> 1 "
#define CFOP_GIA " v.cfop IS NOT NULL AND trunc(v.cfop) NOT IN (1602, 5602, 5927) "
// São Paulo keeps its CFOP 5927 notes.
#define CFOP_GIA_SP " v.cfop IS NOT NULL AND trunc(v.cfop) NOT IN (1602, 5602) AND (v.uf_empresa = 'SP' OR trunc(v.cfop) <> 5927) "
#define CFOP_TEXTO \
    " CASE WHEN v.cfop = trunc(v.cfop) THEN to_char(trunc(v.cfop), 'FM0000') ELSE to_char(trunc(v.cfop, 1), 'FM0000.0') END "
#define INTERESTADUAL " ((v.cfop > 2000 AND v.cfop < 3000) OR (v.cfop > 6000 AND v.cfop < 7000)) "
#define FRETE_CFOP " (trunc(v.cfop) BETWEEN 5351 AND 5399 OR trunc(v.cfop) BETWEEN 6351 AND 6399) "
#define C15(x) "korvo_fis.gia_centavos(" x ", 15)"
#define Z15 "'000000000000000'"
#define XV(x) "to_char(COALESCE(" x ", 0), 'FM9999999999999990.00')"
#define N0(x) "COALESCE(" x ", 0)"
#define COD_Q25 "('00218', '00219', '00704', '00705', '00706', '00707', '00729', '00730')"
#define COD_Q28 "('00220', '00221', '00740', '00741', '00223', '00744', '00745')"
#define COD_RESSARCIMENTO \
    "('00218', '00219', '00704', '00705', '00706', '00707', '00729', '00730', '00220', '00221', '00740', '00741', " \
    "'00223', '00744', '00745')"
#define HISTORICO_GIA " h.efd_gia = 1 AND COALESCE(h.dief, 0) = 0 "
#define DO_PERIODO_A " a.codigo_empresa = :CODIGO_EMPRESA AND a.data_inicial = :DATA_INICIAL AND a.data_final = :DATA_FINAL "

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

#define CABECALHO_05(saldoAnterior)                                                                 \
    "SELECT '05' AS cr_cabecalho,\n"                                                                 \
    "       lpad(COALESCE(translate(e.inscricao_estadual, '.-', ''), ''), 12, '0') AS ie,\n"          \
    "       translate(e.cgc, './-', '') AS cgc, '0000000' AS cnae, '01' AS regtrib,\n"               \
    "       to_char(CAST(:DATA_INICIAL AS date), 'YYYYMM') AS refgia, '000000' AS refinicial,\n"     \
    "       '01' AS tipo, '1' AS movimento, '0' AS transmitida,\n"                                     \
    "       " saldoAnterior " AS saldocredperiodoant, " Z15 " AS saldocredperiodoantst,\n"          \
    "       translate(e.cgc, './-', '') AS origemsoftware, '0' AS origempredig,\n"                    \
    "       " Z15 " AS icmsfixper, repeat('0', 32) AS chaveinterna\n"                                 \
    "  FROM korvo_fis.empresa e\n"                                                                    \
    " WHERE e.codigo_empresa = :CODIGO_EMPRESA"

const char* const kCabecalhoDocumentoFiscal = CABECALHO_05(Z15);
const char* const kCabecalhoDocumentoFiscal0210 = CABECALHO_05(
    "(SELECT " C15("trunc(sum(a.saldo_credor_periodo_anterior), 2)") " FROM korvo_fis.apuracao_icms a\n"
    "         WHERE a.codigo_empresa = :CODIGO_EMPRESA AND a.data_inicial >= :DATA_INICIAL AND a.data_final <= :DATA_FINAL)");

// Record 10: entries and outputs by integer CFOP.
#define CFOP_10_SELECT                                                                                       \
    "SELECT '10' AS cr_cfop, rpad(t.cfop, 6, '0') AS codigo_natureza_operacao,\n"                            \
    "       " C15("sum(t.vc)") " AS valor_contabil, " C15("sum(t.bc)") " AS base_calculo,\n"                 \
    "       " C15("sum(t.icms)") " AS imposto, " C15("sum(t.isentas)") " AS isenta,\n"                        \
    "       " C15("sum(t.outras)") " AS outras, " Z15 " AS imposto_retido_st,\n"                              \
    "       " C15("sum(t.st)") " AS imp_ret_substituto_st, "

const char* const kCFOP =
    CFOP_10_SELECT Z15 " AS imp_ret_substituido, " Z15 " AS outros_impostos, t.cfop AS cfop\n"
    "  FROM (SELECT CAST(trunc(v.cfop) AS text) AS cfop, v.valor_contabil AS vc, v.base_calculo_icms AS bc,\n"
    "               v.valor_icms AS icms, v.valor_icms_isentas AS isentas, v.valor_icms_outras AS outras, v.valor_icms_st AS st\n"
    "          FROM korvo_fis.v_nota_saida_icms v\n"
    "         WHERE" DA_EMPRESA "AND" SAIDA_NO_PERIODO "AND" VALIDA "AND" SEM_ISENTA "AND" CFOP_GIA "\n"
    "           AND " N0("v.valor_contabil") " + " N0("v.base_calculo_icms") " + " N0("v.valor_icms") " + "
    N0("v.valor_icms_isentas") " + " N0("v.valor_icms_outras") " + " N0("v.valor_icms_st") " <> 0\n"
    "        UNION ALL\n"
    "        SELECT CAST(trunc(v.cfop) AS text), v.valor_contabil, v.base_calculo_icms, v.valor_icms,\n"
    "               v.valor_icms_isentas, v.valor_icms_outras, v.valor_icms_st\n"
    "          FROM korvo_fis.v_nota_entrada_icms v\n"
    "         WHERE" DA_EMPRESA "AND" ENTRADA_NO_PERIODO "AND" VALIDA "AND" CFOP_GIA "\n"
    "           AND " N0("v.valor_contabil") " + " N0("v.base_calculo_icms") " + " N0("v.valor_icms") " + "
    N0("v.valor_icms_isentas") " + " N0("v.valor_icms_outras") " <> 0) t\n"
    " GROUP BY t.cfop\n"
    " ORDER BY 2";

// Interstate notes count when their state has a GIA code other than 09, 11
// and 26; an entry from state 26 counts when it is a CT-e of a CFOP "6".
#define UF_GIA_SAIDA " es.codigo_uf_gia NOT IN ('09', '11', '26') "
#define UF_GIA_ENTRADA_0210 \
    " (es.codigo_uf_gia NOT IN ('09', '11', '26') OR (es.codigo_uf_gia = '26' AND upper(v.especie) = 'CTE' AND CAST(v.cfop AS text) LIKE '6%')) "

const char* const kCFOP0210 =
    CFOP_10_SELECT C15("sum(t.st_subst)") " AS imp_ret_substituido, " C15("sum(t.ipi)") " AS outros_impostos, t.cfop AS cfop\n"
    "  FROM (SELECT CAST(trunc(v.cfop) AS text) AS cfop, v.valor_contabil AS vc, v.base_calculo_icms AS bc,\n"
    "               v.valor_icms AS icms, v.valor_icms_isentas AS isentas, v.valor_icms_outras AS outras,\n"
    "               v.valor_icms_st AS st, 0 AS st_subst, v.vlr_ipi_item AS ipi\n"
    "          FROM korvo_fis.v_nota_saida_icms v\n"
    "          JOIN korvo_mat.estado es ON es.uf = v.uf\n"
    "         WHERE" DO_GRUPO "AND" SAIDA_NO_PERIODO "AND" VALIDA "AND" SEM_ISENTA "AND" CFOP_GIA_SP "\n"
    "           AND (NOT" INTERESTADUAL "OR" UF_GIA_SAIDA ")\n"
    "           AND " N0("v.valor_contabil") " + " N0("v.base_calculo_icms") " + " N0("v.valor_icms") " + "
    N0("v.valor_icms_isentas") " + " N0("v.valor_icms_outras") " + " N0("v.valor_icms_st") " <> 0\n"
    "        UNION ALL\n"
    "        SELECT CAST(trunc(v.cfop) AS text), v.valor_contabil, v.base_calculo_icms, v.valor_icms,\n"
    "               v.valor_icms_isentas, " N0("v.valor_icms_outras_gia") " - " N0("v.valor_ipi_outras_gia") ",\n"
    "               v.valor_icms_st, v.valor_icms_st_substituido, v.valor_ipi_outras_gia\n"
    "          FROM korvo_fis.v_nota_entrada_icms v\n"
    "          JOIN korvo_mat.estado es ON es.uf = v.uf\n"
    "         WHERE" DO_GRUPO "AND" ENTRADA_NO_PERIODO "AND" VALIDA "AND" CFOP_GIA_SP "\n"
    "           AND (NOT" INTERESTADUAL "OR" UF_GIA_ENTRADA_0210 ")\n"
    "           AND " N0("v.valor_contabil") " + " N0("v.base_calculo_icms") " + " N0("v.valor_icms") " + "
    N0("v.valor_icms_isentas") " + " N0("v.valor_icms_outras_gia") " - " N0("v.valor_ipi_outras_gia") " <> 0) t\n"
    " GROUP BY t.cfop\n"
    " ORDER BY 2";

// Record 14: the interstate notes of one CFOP (parameter CFOP) by state.
#define DETALHES_14(empresa, outrasEntrada, ufEntrada)                                                          \
    "SELECT t.* FROM (\n"                                                                                       \
    "SELECT '14' AS cr_detalhes_interestaduais, lpad(es.codigo_uf_gia, 2, '0') AS uf,\n"                         \
    "       " C15("sum(v.valor_contabil)") " AS valor_contabil_1, " C15("sum(v.base_calculo_icms)") " AS base_calculo_1,\n" \
    "       " Z15 " AS valor_contabil_2, " Z15 " AS base_calculo_2, " C15("sum(v.valor_icms)") " AS impostos,\n"      \
    "       " C15(outrasEntrada) " AS outras, " Z15 " AS icms_cobrado_st, " Z15 " AS petroleo_energia,\n"           \
    "       " C15("sum(v.valor_icms_st)") " AS outros_produtos, '0' AS benef, " CFOP_TEXTO " AS cfop\n"              \
    "  FROM korvo_fis.v_nota_entrada_icms v\n"                                                                  \
    "  JOIN korvo_mat.estado es ON es.uf = v.uf\n"                                                              \
    " WHERE" empresa "AND" ENTRADA_NO_PERIODO "AND" VALIDA "AND" INTERESTADUAL "AND" ufEntrada "\n"             \
    " GROUP BY" CFOP_TEXTO ", es.codigo_uf_gia\n"                                                                \
    "UNION ALL\n"                                                                                               \
    "SELECT '14', lpad(es.codigo_uf_gia, 2, '0'), " C15("sum(v.valor_contabil)") ", " C15("sum(v.base_calculo_icms)") ",\n" \
    "       " Z15 ", " Z15 ", " C15("sum(v.valor_icms)") ", " C15("sum(v.valor_icms_outras)") ",\n"                \
    "       " C15("sum(v.valor_icms_st)") ", " Z15 ", " Z15 ", 'BENEF', " CFOP_TEXTO "\n"                             \
    "  FROM korvo_fis.v_nota_saida_icms v\n"                                                                    \
    "  JOIN korvo_mat.estado es ON es.uf = v.uf\n"                                                              \
    " WHERE" empresa "AND" SAIDA_NO_PERIODO "AND" VALIDA "AND" SEM_ISENTA "AND" INTERESTADUAL "AND" UF_GIA_SAIDA "\n" \
    " GROUP BY" CFOP_TEXTO ", es.codigo_uf_gia) t\n"                                                             \
    " WHERE t.cfop = :CFOP\n"                                                                                    \
    " ORDER BY t.uf"

const char* const kDetalhesInterestaduais = DETALHES_14(DA_EMPRESA, "sum(v.valor_icms_outras)", UF_GIA_SAIDA);
const char* const kDetalhesInterestaduais0210 =
    DETALHES_14(DO_GRUPO, "sum(" N0("v.valor_icms_outras") " - " N0("v.valor_ipi_outras_gia") ")", UF_GIA_ENTRADA_0210);

// Record 18: sales to the free-trade zones under one record 14 (parameters CFOP and UF).
#define CR18(empresa, nota)                                                                                      \
    "SELECT DISTINCT '18' AS cr_zfm_alc, to_char(v.documento, '" nota "') AS nf,\n"                               \
    "       to_char(v.data_emissao, 'YYYYMMDD') AS data, " C15("v.valor_total") " AS valor,\n"                    \
    "       translate(v.cpf_cnpj, './-', '') AS cnpj_dest,\n"                                                    \
    "       to_char(COALESCE(en.codigo_domicilio_tributario, 0), 'FM00000') AS municipio_dest, v.documento\n"       \
    "  FROM korvo_fis.v_nota_saida_icms v\n"                                                                    \
    "  JOIN korvo_mat.estado es ON es.uf = v.uf\n"                                                              \
    "  JOIN korvo_ven.entidade en ON en.id_entidade = v.id_entidade\n"                                          \
    " WHERE" empresa "AND" SAIDA_NO_PERIODO "AND" VALIDA "AND" SEM_ISENTA "\n"                                  \
    "   AND v.cfop > 6000 AND v.cfop < 7000 AND substr(CAST(v.cfop AS text), 1, 4) NOT IN ('6107', '6108')\n"    \
    "   AND es.codigo_uf_gia IN ('01', '03', '04', '23', '24') AND lpad(es.codigo_uf_gia, 2, '0') = :UF\n"       \
    "   AND en.codigo_domicilio_tributario IN (1, 105, 107, 255, 301, 307, 605, 615, 9841, 9843, 9847, 99998, 99999)\n" \
    "   AND " N0("v.valor_icms_isentas") " > 0 AND" CFOP_TEXTO "= :CFOP\n"                                        \
    " ORDER BY v.documento"

const char* const kCR18 = CR18(DA_EMPRESA, "FM000000");
const char* const kCR18_0210 = CR18(DO_GRUPO, "FM000000000");

// Record 20: the period's adjustment entries, with their refund counts. The
// counts cover exactly the refund rows written after the record.
#define OCORRENCIA_ENTRADA(historicos)                                                                         \
    "SELECT korvo_fis.gia_subitem(h.codigo_subitem) AS codigo_subitem, i.valor, i.id_apuracao_icms_item,\n"     \
    "       CASE a.tipo WHEN 'P' THEN '0' WHEN 'S' THEN '1' ELSE '' END AS propria_ou_st,\n"                     \
    "       h.descricao, h.descricao_fundamentacao_legal,\n"                                                     \
    "       (SELECT count(*) FROM korvo_fis.ressarcimento r\n"                                                    \
    "         WHERE r.id_apuracao_icms_item = i.id_apuracao_icms_item AND r.tipo_tabela = 'Q25'\n"                \
    "           AND korvo_fis.gia_subitem(h.codigo_subitem) IN " COD_Q25 ") AS n25,\n"                             \
    "       (SELECT count(*) FROM korvo_fis.ressarcimento r\n"                                                    \
    "         WHERE r.id_apuracao_icms_item = i.id_apuracao_icms_item AND r.tipo_tabela = 'Q26'\n"                \
    "           AND korvo_fis.gia_subitem(h.codigo_subitem) IN " COD_RESSARCIMENTO ") AS n26,\n"                   \
    "       (SELECT count(*) FROM korvo_fis.ressarcimento r\n"                                                    \
    "         WHERE r.id_apuracao_icms_item = i.id_apuracao_icms_item AND r.tipo_tabela = 'Q27'\n"                \
    "           AND korvo_fis.gia_subitem(h.codigo_subitem) IN " COD_RESSARCIMENTO ") AS n27,\n"                   \
    "       (SELECT count(*) FROM korvo_fis.ressarcimento r\n"                                                    \
    "         WHERE r.id_apuracao_icms_item = i.id_apuracao_icms_item AND r.tipo_tabela = 'Q28'\n"                \
    "           AND korvo_fis.gia_subitem(h.codigo_subitem) IN " COD_Q28 ") AS n28\n"                              \
    "  FROM korvo_fis.apuracao_icms a\n"                                                                          \
    "  JOIN korvo_fis.apuracao_icms_item i ON i.id_apuracao_icms = a.id_apuracao_icms\n"                         \
    "  JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"                            \
    " WHERE" DO_PERIODO_A "AND i.valor > 0 AND h.codigo_subitem IS NOT NULL" historicos

#define FLEGAL_OCORRENCIA                                                                                        \
    "rpad(CASE WHEN t.codigo_subitem LIKE '%99' THEN COALESCE(btrim(substr(t.descricao, 1, 100)), '') ELSE '' END, 100)" \
    " AS flegal,\n"                                                                                              \
    "       rpad(CASE WHEN t.codigo_subitem LIKE '%99' THEN COALESCE(btrim(substr(t.descricao_fundamentacao_legal, 1, 300)), '')" \
    " ELSE '' END, 300) AS ocorrencia"

const char* const kOcorrencias =
    "SELECT '20' AS cr_ocorrencias, t.codigo_subitem, " C15("t.valor") " AS valor, t.propria_ou_st,\n"
    "       " FLEGAL_OCORRENCIA ",\n"
    "       to_char(t.n25, 'FM0000') AS q25, to_char(t.n26, 'FM0000') AS q26,\n"
    "       to_char(t.n27, 'FM0000') AS q27, to_char(t.n28, 'FM0000') AS q28,\n"
    "       t.id_apuracao_icms_item, count(*) OVER () AS quantidade_linhas\n"
    "  FROM (" OCORRENCIA_ENTRADA("") ") t\n"
    " ORDER BY t.codigo_subitem, t.propria_ou_st, t.id_apuracao_icms_item";

const char* const kOcorrencias0210 =
    "SELECT '20' AS cr_ocorrencias, g.codigo_subitem, " C15("g.valor") " AS valor, g.propria_ou_st, g.flegal, g.ocorrencia,\n"
    "       to_char(g.n25, 'FM0000') AS q25, to_char(g.n26, 'FM0000') AS q26,\n"
    "       to_char(g.n27, 'FM0000') AS q27, to_char(g.n28, 'FM0000') AS q28,\n"
    "       count(*) OVER () AS quantidade_linhas\n"
    "  FROM (SELECT t.codigo_subitem, t.propria_ou_st, " FLEGAL_OCORRENCIA ",\n"
    "               sum(t.valor) AS valor, sum(t.n25) AS n25, sum(t.n26) AS n26, sum(t.n27) AS n27, sum(t.n28) AS n28\n"
    "          FROM (" OCORRENCIA_ENTRADA(" AND" HISTORICO_GIA) ") t\n"
    "         GROUP BY t.codigo_subitem, t.propria_ou_st, 3, 4) g\n"
    " ORDER BY g.codigo_subitem, g.propria_ou_st";

// Records 25 to 28: the refund rows that record 20 counted.
#define RESSARCIMENTO_SELECT                                                                                    \
    "SELECT substr(r.tipo_tabela, 2, 2) AS tipo, r.tipo_tabela,\n"                                              \
    "       CAST(CAST(korvo.so_numero(r.ie) AS numeric) AS text) AS ie,\n"                                       \
    "       to_char(CAST(korvo.so_numero(r.nota_fiscal) AS numeric), 'FM000000') AS nota_fiscal,\n"              \
    "       r.codigo_autorizacao, " C15("r.valor") " AS valor\n"                                                   \
    "  FROM korvo_fis.ressarcimento r\n"                                                                        \
    "  JOIN korvo_fis.apuracao_icms_item i ON i.id_apuracao_icms_item = r.id_apuracao_icms_item\n"              \
    "  JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"                          \
    "  JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = i.id_apuracao_icms\n"                             \
    " WHERE (r.tipo_tabela IN ('Q26', 'Q27')\n"                                                                 \
    "        OR (r.tipo_tabela = 'Q25' AND korvo_fis.gia_subitem(h.codigo_subitem) IN " COD_Q25 ")\n"            \
    "        OR (r.tipo_tabela = 'Q28' AND korvo_fis.gia_subitem(h.codigo_subitem) IN " COD_Q28 "))\n"

const char* const kRessarcimento =
    RESSARCIMENTO_SELECT
    "   AND r.id_apuracao_icms_item = :id_apuracao_icms_item\n"
    " ORDER BY r.tipo_tabela, r.ie, r.nota_fiscal, r.codigo_autorizacao, r.id_ressarcimento";

const char* const kRessarcimento0210 =
    RESSARCIMENTO_SELECT
    "   AND" DO_PERIODO_A "AND i.valor > 0 AND" HISTORICO_GIA "\n"
    "   AND korvo_fis.gia_subitem(h.codigo_subitem) = :P_CODIGO_SUBITEM\n"
    "   AND CASE a.tipo WHEN 'P' THEN '0' WHEN 'S' THEN '1' ELSE '' END = :P_PROPRIA_OU_ST\n"
    " ORDER BY korvo_fis.gia_subitem(h.codigo_subitem), r.codigo_autorizacao, r.tipo_tabela, r.ie, r.nota_fiscal,\n"
    "          r.id_ressarcimento";

// Record 30, DIPAM-B: values by São Paulo municipality.
#define CIDADE_DA_NOTA " LEFT JOIN korvo_fin.cidade ci ON ci.codigo_municipio_ibge = v.codigo_municipio\n"
#define DIPAM_FRETE(empresa, extra)                                                                            \
    "        SELECT DISTINCT '23', v.id_nota_fiscal, v.valor_total, cc.nome, cc.codigo_gia, cc.uf,\n"           \
    "               CASE WHEN f.numero_ctrc IS NULL THEN v.documento ELSE 0 END\n"                             \
    "          FROM korvo_fis.v_nota_saida_icms v\n"                                                           \
    "          JOIN korvo_pec.frete_ctrc f ON f.sequencial_nota_saida_frete = v.sequencial_nota\n"              \
    "          JOIN korvo_fin.cidade cc ON cc.id_cidade = f.id_cidade_coleta\n"                                 \
    "         WHERE" empresa "AND v.situacao_nfe IN ('D', 'A') AND" FRETE_CFOP "AND" SAIDA_NO_PERIODO "\n"     \
    "           AND cc.codigo_gia IS NOT NULL" extra "\n"
#define DIPAM_CTE(empresa)                                                                                      \
    "        SELECT DISTINCT '23', v.id_nota_fiscal, v.valor_total, ci.nome, ci.codigo_gia, v.uf, v.documento\n" \
    "          FROM korvo_fis.v_nota_saida_icms v\n"                                                           \
    "          JOIN korvo_fis.cte c ON c.sequencial_nota_saida = v.sequencial_nota\n" CIDADE_DA_NOTA            \
    "         WHERE" empresa "AND v.situacao_nfe IN ('D', 'A') AND" FRETE_CFOP "AND" SAIDA_NO_PERIODO "\n"

const char* const kDipamB =
    "SELECT '30' AS cr_dipam_b, t.cod_dip, lpad(t.codigo_gia, 5, '0') AS municipio, " C15("sum(t.valor_total)") " AS valor,\n"
    "       t.cidade, t.uf, t.documento\n"
    "  FROM (SELECT DISTINCT '11' AS cod_dip, v.id_nota_fiscal, v.valor_total, ci.nome AS cidade,\n"
    "               nf.codigo_gia_dest AS codigo_gia, v.uf, 0 AS documento\n"
    "          FROM korvo_fis.v_nota_entrada_icms v\n"
    "          JOIN korvo_nfe.nota_fiscal nf ON nf.id_nota_fiscal = v.id_nota_fiscal\n" CIDADE_DA_NOTA
    "         WHERE" DA_EMPRESA "AND v.origem = 'FE' AND" VALIDA "AND ci.codigo_gia IS NOT NULL AND" ENTRADA_NO_PERIODO "\n"
    "        UNION ALL\n" DIPAM_FRETE(DA_EMPRESA, "")
    "        UNION ALL\n" DIPAM_CTE(DA_EMPRESA)
    "       ) t\n"
    " WHERE t.uf = 'SP'\n"
    " GROUP BY t.cod_dip, t.codigo_gia, t.cidade, t.uf, t.documento\n"
    " ORDER BY t.cod_dip, t.codigo_gia, t.documento";

#define SEM_CTE " NOT EXISTS (SELECT 1 FROM korvo_fis.cte c WHERE c.sequencial_nota_saida = v.sequencial_nota) "

const char* const kDipamB0210 =
    "SELECT '30' AS cr_dipam_b, t.cod_dip, lpad(t.codigo_gia, 5, '0') AS municipio, " C15("sum(t.valor_total)") " AS valor,\n"
    "       t.cidade, t.uf\n"
    "  FROM (SELECT DISTINCT '11' AS cod_dip, v.id_nota_fiscal, v.valor_total,\n"
    "               CASE WHEN cp.id_cidade IS NOT NULL THEN cp.nome ELSE ci.nome END AS cidade,\n"
    "               CASE WHEN cp.id_cidade IS NOT NULL THEN cp.codigo_gia ELSE nf.codigo_gia_dest END AS codigo_gia,\n"
    "               CASE WHEN cp.id_cidade IS NOT NULL THEN cp.uf ELSE v.uf END AS uf, 0 AS documento\n"
    "          FROM korvo_fis.v_nota_entrada_icms v\n"
    "          JOIN korvo_nfe.nota_fiscal nf ON nf.id_nota_fiscal = v.id_nota_fiscal\n"
    "          LEFT JOIN korvo_pec.propriedade_rural pr ON pr.id_propriedade_rural = nf.id_propriedade_rural\n"
    "          LEFT JOIN korvo_fin.cidade cp ON cp.id_cidade = pr.id_cidade\n" CIDADE_DA_NOTA
    "          LEFT JOIN korvo_pec.produtor_rural p ON p.id_entidade = v.id_entidade\n"
    "         WHERE" DO_GRUPO "AND v.origem = 'FE' AND" VALIDA "AND" ENTRADA_NO_PERIODO "\n"
    "           AND COALESCE(p.tipo_pessoa, 'J') NOT IN ('A', 'C')\n"
    "           AND CASE WHEN cp.id_cidade IS NOT NULL THEN cp.codigo_gia ELSE nf.codigo_gia_dest END IS NOT NULL\n"
    "        UNION ALL\n" DIPAM_FRETE(DO_GRUPO, " AND" SEM_CTE)
    "        UNION ALL\n" DIPAM_CTE(DO_GRUPO)
    "        UNION ALL\n"
    "        SELECT DISTINCT '23', v.id_nota_fiscal, v.valor_total,\n"
    "               CASE WHEN v.uf = 'SP' THEN ci.nome ELSE ce.nome END,\n"
    "               CASE WHEN v.uf = 'SP' THEN ci.codigo_gia ELSE ce.codigo_gia END,\n"
    "               CASE WHEN v.uf = 'SP' THEN 'SP' ELSE v.uf_empresa END, v.documento\n"
    "          FROM korvo_fis.v_nota_saida_icms v\n" CIDADE_DA_NOTA
    "          JOIN korvo_fis.empresa em ON em.codigo_empresa = v.codigo_empresa\n"
    "          LEFT JOIN korvo_fin.cep cep ON cep.cep = korvo.so_numero(em.cep)\n"
    "          LEFT JOIN korvo_fin.cidade ce ON ce.id_cidade = cep.id_cidade\n"
    "         WHERE" DO_GRUPO "AND v.situacao_nfe IN ('D', 'A') AND" FRETE_CFOP "AND" SAIDA_NO_PERIODO "\n"
    "           AND (v.uf = 'SP' OR v.uf_empresa = 'SP') AND" SEM_CTE "\n"
    "           AND NOT EXISTS (SELECT 1 FROM korvo_pec.frete_ctrc f\n"
    "                            WHERE f.sequencial_nota_saida_frete = v.sequencial_nota\n"
    "                               OR (upper(v.especie) = 'CTR' AND f.numero_ctrc = v.documento))\n"
    "        UNION ALL\n"
    "        SELECT DISTINCT '25', v.id_nota_fiscal, v.valor_total, ci.nome, ci.codigo_gia, v.uf, v.documento\n"
    "          FROM korvo_fis.v_nota_saida_icms v\n" CIDADE_DA_NOTA
    "         WHERE" DO_GRUPO "AND v.situacao_nfe IN ('D', 'A') AND" SAIDA_NO_PERIODO "\n"
    "           AND (substr(CAST(v.cfop AS text), 1, 3) IN ('542', '543', '544', '545', '546', '641', '642', '643', '644', '645', '646')\n"
    "                OR trunc(v.cfop) IN (5153, 6153, 5251, 5299, 6251, 6299, 7251, 7299))\n"
    "       ) t\n"
    " WHERE t.uf = 'SP'\n"
    " GROUP BY t.cod_dip, t.codigo_gia, t.cidade, t.uf\n"
    " ORDER BY t.cod_dip, t.codigo_gia";

// Record 31: export registrations. Letters end the digits that count.
#define RE_DIGITOS(x)                                                                                          \
    "CASE WHEN korvo.so_caracter(upper(translate(" x ", '/-.', ''))) IS NULL THEN korvo.so_numero(" x ")\n"     \
    "            ELSE korvo.so_numero(substr(upper(translate(" x ", '/-.', '')), 1,\n"                         \
    "                 strpos(upper(translate(" x ", '/-.', '')), korvo.so_caracter(upper(translate(" x ", '/-.', '')))) - 1)) END"

const char* const kCR31 =
    "SELECT '31' AS cr, lpad(COALESCE(r.re, '0'), 15, '0') AS re, count(*) OVER () AS quantidade_registro\n"
    "  FROM (SELECT DISTINCT " RE_DIGITOS("COALESCE(cp.numero_re, c.numero_re, i.numero_re)") " AS re\n"
    "          FROM korvo_mat.nota_saida ns\n"
    "          JOIN korvo_ven.container c ON COALESCE(c.situacao, 'A') NOT IN ('C', 'D')\n"
    "          LEFT JOIN korvo_ven.container_produto cp ON cp.id_container = c.id_container\n"
    "                                                  AND cp.numero_pedido = ns.numero_pedido\n"
    "          JOIN korvo_ven.invoice i ON i.id_invoice = c.id_invoice\n"
    "          JOIN korvo_fis.empresa ef ON ef.codigo_empresa = i.codigo_empresa\n"
    "         WHERE ns.codigo_empresa = :CODIGO_EMPRESA AND COALESCE(ns.situacao, 'N') NOT IN ('C', 'R')\n"
    "           AND" NO_PERIODO("ns.data_emissao") "\n"
    "           AND (cp.id_container_produto IS NOT NULL\n"
    "                OR (c.numero_pedido = ns.numero_pedido\n"
    "                    AND NOT EXISTS (SELECT 1 FROM korvo_ven.container_produto x WHERE x.id_container = c.id_container)))) r\n"
    " ORDER BY 2";

const char* const kCR31_0210 =
    "SELECT '31' AS cr, lpad(COALESCE(korvo.so_numero(i.numero_declaracao_exp), '0'), 15, '0') AS re,\n"
    "       count(*) OVER () AS quantidade_registro\n"
    "  FROM korvo_ven.invoice i\n"
    "  JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = :id_apuracao_icms\n"
    " WHERE ((COALESCE(a.utiliza_data_averbacao_1100, 0) = 0 AND" NO_PERIODO("i.data_bl") ")\n"
    "     OR (a.utiliza_data_averbacao_1100 = 1 AND" NO_PERIODO("i.data_averbacao_sd") "))\n"
    "   AND EXISTS (SELECT 1\n"
    "                 FROM korvo_ven.container c\n"
    "                 JOIN korvo_ven.pedido p ON p.numero_pedido = c.numero_pedido AND p.situacao = 'F'\n"
    "                 JOIN korvo_mat.nota_saida ns ON ns.numero_pedido = p.numero_pedido\n"
    "                 JOIN korvo_fis.v_nota_saida_icms v ON v.sequencial_nota = ns.sequencial_nota\n"
    "                WHERE c.id_invoice = i.id_invoice AND" DO_GRUPO "\n"
    "                  AND v.cod_sit NOT IN ('02', '03', '04', '05'))\n"
    " GROUP BY 1, 2\n"
    " ORDER BY 1, 2";

// ---- Mato Grosso do Sul --------------------------------------------------------------------

#define SE_RETIFICA(x, senao) "CASE WHEN CAST(:TipoGia_Codigo AS text) = '3' THEN " x " ELSE " senao " END"

const char* const kCabecalhoGia =
    "SELECT lpad(COALESCE(translate(e.inscricao_estadual, '.-', ''), ''), 9, '0') AS contrib_inscestad,\n"
    "       to_char(CAST(:DATA_INICIAL AS date), 'YYYY') AS gia_anoref,\n"
    "       CASE WHEN CAST(:Gia_FormaEntrSubstituida AS text) = '2' THEN to_char(CAST(:DATA_INICIAL AS date), 'MM')\n"
    "            ELSE '00' END AS gia_mesiref,\n"
    "       to_char(CAST(:DATA_FINAL AS date), 'MM') AS gia_mesfref,\n"
    "       CAST(:TipoGia_Codigo AS text) AS tipogia_codigo, '00' AS gia_tiponumero,\n"
    "       " SE_RETIFICA("CAST(:Gia_TipoGiaSubstituta AS text)", "'0'") " AS gia_tipogiasubstituta,\n"
    "       " SE_RETIFICA("CAST(:Gia_AnoSubstituida AS text)", "'    '") " AS gia_anosubstituida,\n"
    "       " SE_RETIFICA("CAST(:Gia_MesISubstituida AS text)", "'  '") " AS gia_mesisubstituida,\n"
    "       " SE_RETIFICA("CAST(:Gia_MesFSubstituida AS text)", "'  '") " AS gia_mesfsubstituida,\n"
    "       " SE_RETIFICA("CAST(:Gia_TipoGiaSubstituida AS text)", "'0'") " AS gia_tipogiasubstituida,\n"
    "       CAST(:Gia_FormaEntrSubstituida AS text) AS gia_formaentrsubstituida,\n"
    "       " SE_RETIFICA("CAST(:Gia_AnoMudanca AS text)", "'    '") " AS gia_anomudanca,\n"
    "       " SE_RETIFICA("CAST(:Gia_MesMudanca AS text)", "'  '") " AS gia_mesmudanca,\n"
    "       " SE_RETIFICA("CAST(:Justif_Codigo AS text)", "'0'") " AS justif_codigo\n"
    "  FROM korvo_fis.empresa e\n"
    " WHERE e.codigo_empresa = :CODIGO_EMPRESA";

#define OPERACOES_01(empresa, cfop)                                                                            \
    "SELECT '01' AS gia_tiponumero, to_char(c.cfop, 'FM0000') AS cfop_codigo,\n"                                 \
    "       COALESCE(to_char(round(c.aliquota * 100), 'FM00000'), '00000') AS cargatribliquida,\n"               \
    "       COALESCE(rpad(c.uf, 2), '  ') AS uf_sigla,\n"                                                        \
    "       " C15("sum(c.vc)") " AS valorcontabil, " C15("sum(c.bc)") " AS basecalcintegral,\n"                  \
    "       " C15("sum(c.icms)") " AS imposto, " C15("sum(c.isentas)") " AS isentanaotributada,\n"               \
    "       " C15("sum(c.outras)") " AS outras, " C15("sum(c.bcst)") " AS basecalcsubsttrib,\n"                   \
    "       " C15("sum(c.st)") " AS impostoretidosubsttrib\n"                                                   \
    "  FROM (SELECT trunc(v.cfop) AS cfop, v.uf, v.aliquota_icms AS aliquota, sum(v.valor_contabil) AS vc,\n"    \
    "               sum(v.base_calculo_icms) AS bc, sum(v.valor_icms) AS icms, sum(v.valor_icms_isentas) AS isentas,\n" \
    "               sum(v.valor_icms_outras) AS outras, sum(v.base_calculo_icms_st) AS bcst, sum(v.valor_icms_st) AS st\n" \
    "          FROM korvo_fis.v_nota_saida_icms v\n"                                                            \
    "         WHERE" empresa "AND" SAIDA_NO_PERIODO "AND" SEM_ISENTA "AND" VALIDA "AND" cfop "\n"             \
    "         GROUP BY trunc(v.cfop), v.uf, v.aliquota_icms\n"                                                   \
    "        HAVING " SOMA_OPERACAO "\n"                                                                        \
    "        UNION ALL\n"                                                                                       \
    "        SELECT trunc(v.cfop), v.uf, v.aliquota_icms, sum(v.valor_contabil), sum(v.base_calculo_icms),\n"   \
    "               sum(v.valor_icms), sum(v.valor_icms_isentas), sum(v.valor_icms_outras), sum(v.base_calculo_icms_st),\n" \
    "               sum(v.valor_icms_st)\n"                                                                     \
    "          FROM korvo_fis.v_nota_entrada_icms v\n"                                                          \
    "         WHERE" empresa "AND" ENTRADA_NO_PERIODO "AND" VALIDA "AND" cfop "\n"                            \
    "         GROUP BY trunc(v.cfop), v.uf, v.aliquota_icms\n"                                                   \
    "        HAVING " SOMA_OPERACAO ") c\n"                                                                     \
    " GROUP BY c.cfop, c.aliquota, c.uf\n"                                                                       \
    " ORDER BY 2, 4, 3"
#define SOMA_OPERACAO                                                                                          \
    "sum(" N0("v.valor_contabil") " + " N0("v.base_calculo_icms") " + " N0("v.valor_icms") " + "              \
    N0("v.valor_icms_isentas") " + " N0("v.valor_icms_outras") " + " N0("v.valor_icms_st") ") <> 0"

const char* const kOperacoes = OPERACOES_01(DA_EMPRESA, CFOP_GIA);
const char* const kOperacoes0210 = OPERACOES_01(DO_GRUPO, CFOP_GIA_SP);

// Records 02 and 03: the principal assessment, also without adjustment entries.
#define ENTRADAS_DA_APURACAO(historicos)                                                                       \
    "  FROM korvo_fis.apuracao_icms a\n"                                                                         \
    "  LEFT JOIN (korvo_fis.apuracao_icms_item i\n"                                                             \
    "             JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms" historicos ")\n"   \
    "         ON i.id_apuracao_icms = a.id_apuracao_icms AND i.valor > 0\n"                                     \
    " WHERE" DO_PERIODO_A "AND a.tipo = 'P'\n"
#define SOMA_TIPO(tipo, estorno) "sum(CASE WHEN h.tipo = '" tipo "' AND h.estorno = " estorno " THEN i.valor END)"

#define APURACAO_02(historicos)                                                                                \
    "SELECT '02' AS gia_tiponumero, " C15("a.valor_saida") " AS saidprestdebimposto,\n"                           \
    "       " C15(SOMA_TIPO("D", "0")) " AS outrosdeb, " Z15 " AS estornocredsaidbcecp,\n"                       \
    "       " C15(SOMA_TIPO("C", "1")) " AS estornocred, " C15("a.total_debito") " AS totaldeb,\n"              \
    "       " C15("a.valor_entrada") " AS entraquiscredimposto,\n"                                              \
    "       " C15("a.saldo_credor_periodo_anterior") " AS saldocredorexanterior,\n"                             \
    "       " C15(SOMA_TIPO("C", "0")) " AS outroscred, " C15(SOMA_TIPO("D", "1")) " AS estornodeb,\n"          \
    "       " C15("a.total_credito") " AS totalcred, " C15("a.saldo_devedor") " AS saldodevedor,\n"            \
    "       " Z15 " AS saldocredor, " C15("a.deducao") " AS deducoes, " C15("a.imposto_recolher") " AS impostorecolher,\n" \
    "       " C15("a.saldo_credor_transportar") " AS saldocredortransportar, " Z15 " AS saldocredortransferir\n"  \
    ENTRADAS_DA_APURACAO(historicos)                                                                           \
    " GROUP BY a.id_apuracao_icms\n"                                                                            \
    " ORDER BY a.id_apuracao_icms"

#define APURACAO_03(historicos)                                                                                \
    "SELECT '03' AS gia_tiponumero, " Z15 " AS basecalcsubstrib, " Z15 " AS icmssubstrib,\n"                    \
    "       " Z15 " AS saldocredoranterior, " Z15 " AS devolucoes, " Z15 " AS impostorecolher,\n"                \
    "       " Z15 " AS saldocredortransportar, " Z15 " AS outroscred, " Z15 " AS basecalcsttransp,\n"             \
    "       " Z15 " AS impostodevidotransp\n"                                                                   \
    ENTRADAS_DA_APURACAO(historicos)                                                                           \
    " GROUP BY a.id_apuracao_icms\n"                                                                            \
    " ORDER BY a.id_apuracao_icms"

#define OUTROS_CREDITOS_51(historicos)                                                                         \
    "SELECT '51' AS gia_tiponumero, t.credito_codigo, " C15("sum(t.credito)") " AS valor\n"                     \
    "  FROM (SELECT to_char(trunc(CAST(btrim(CASE WHEN length(CAST(h.codigo_subitem AS text)) >= 2\n"            \
    "                                            THEN substr(CAST(h.codigo_subitem AS text), 1, 2)\n"            \
    "                                            ELSE CAST(h.codigo_subitem AS text) END, ' .') AS numeric)), 'FM00')\n" \
    "                   AS credito_codigo,\n"                                                                   \
    "               CASE WHEN h.tipo = 'C' AND h.estorno = 0 THEN i.valor END AS credito\n"                      \
    "          FROM korvo_fis.apuracao_icms a\n"                                                                 \
    "          JOIN korvo_fis.apuracao_icms_item i ON i.id_apuracao_icms = a.id_apuracao_icms\n"                \
    "          JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"                   \
    "         WHERE" DO_PERIODO_A "AND a.tipo = 'P' AND i.valor > 0 AND h.codigo_subitem IS NOT NULL" historicos ") t\n" \
    " GROUP BY t.credito_codigo\n"                                                                              \
    " ORDER BY t.credito_codigo"

#define DIFERENCIAL_04(empresa, cfop)                                                                          \
    "SELECT '04' AS gia_tiponumero,\n"                                                                          \
    "       COALESCE(to_char(round(max(CASE WHEN v.uf IN " UF_X " THEN v.aliquota_icms_diferencial END) * 100), 'FM00000'),\n" \
    "                '00000') AS aliquotax,\n"                                                                  \
    "       COALESCE(to_char(round(max(CASE WHEN v.uf NOT IN " UF_X " THEN v.aliquota_icms_diferencial END) * 100), 'FM00000'),\n" \
    "                '00000') AS aliquotay,\n"                                                                  \
    "       " C15("sum(CASE WHEN v.uf IN " UF_X " THEN v.base_calculo_icms_diferencial END)") " AS basecalculox,\n" \
    "       " C15("sum(CASE WHEN v.uf NOT IN " UF_X " THEN v.base_calculo_icms_diferencial END)") " AS basecalculoy,\n" \
    "       " C15("sum(CASE WHEN v.uf IN " UF_X " THEN v.valor_icms_diferencial END)") " AS icmsapuradox,\n"    \
    "       " C15("sum(CASE WHEN v.uf NOT IN " UF_X " THEN v.valor_icms_diferencial END)") " AS icmsapuradoy\n" \
    "  FROM korvo_fis.v_nota_entrada_icms v\n"                                                                  \
    " WHERE" empresa "AND" ENTRADA_NO_PERIODO "AND" VALIDA "AND" cfop "\n"                                     \
    "   AND (" N0("v.base_calculo_icms_diferencial") " > 0 OR " N0("v.valor_icms_diferencial") " > 0)\n"       \
    "HAVING count(*) > 0"
#define UF_X "('RS', 'SC', 'PR', 'SP', 'RJ', 'MG')"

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
#define EST(tipo, valor, quando, nome)                                                                          \
    "CASE WHEN count(*) = 0 THEN NULL ELSE to_char(COALESCE(sum(CASE WHEN c.tipo = '" tipo "'" quando           \
    " THEN c.sinal * c." valor " END), 0), 'FM9999999999999990.00') END AS " nome
#define ESTOQUE_COLUNAS(quando, n)                                                                              \
    EST("PR", "trib", quando, "campo_" n "a") ", " EST("PR", "isen", quando, "campo_" n "b") ", "               \
    EST("PR", "outr", quando, "campo_" n "c") ", " EST("ME", "trib", quando, "campo_" n "d") ", "               \
    EST("ME", "isen", quando, "campo_" n "e") ", " EST("ME", "outr", quando, "campo_" n "f") ", "               \
    EST("PA", "trib", quando, "campo_" n "g") ", " EST("PA", "isen", quando, "campo_" n "h") ", "               \
    EST("PA", "outr", quando, "campo_" n "i") ", " EST("PE", "trib", quando, "campo_" n "j") ", "               \
    EST("PE", "isen", quando, "campo_" n "k") ", " EST("PE", "outr", quando, "campo_" n "l") ", "               \
    EST("MC", "outr", quando, "campo_" n "m") ", " EST("BA", "outr", quando, "campo_" n "n") ", "               \
    "'0' AS campo_" n "o"
#define ESTOQUE(empresa, outrasIpiNoPeriodo)                                                                   \
    "WITH n AS (\n"                                                                                             \
    "  SELECT CAST(v.data_saida_entrada AS date) AS d, 1 AS sinal, v.codigo_material,\n"                        \
    "         " N0("v.base_calculo_icms") " + " N0("v.base_calculo_ipi") " AS trib,\n"                           \
    "         " N0("v.valor_icms_isentas") " + " N0("v.valor_ipi_isentas") " AS isen,\n"                         \
    "         " N0("v.valor_icms_outras") " + CASE WHEN CAST(v.data_saida_entrada AS date) < :DATA_INICIAL\n"    \
    "             THEN " N0("v.valor_ipi_outras") " ELSE " N0(outrasIpiNoPeriodo) " END AS outr\n"                \
    "    FROM korvo_fis.v_nota_entrada_icms v\n"                                                                \
    "   WHERE" empresa "AND CAST(v.data_saida_entrada AS date) <= :DATA_FINAL AND" VALIDA "\n"                  \
    "  UNION ALL\n"                                                                                             \
    "  SELECT CAST(v.data_emissao AS date), -1, v.codigo_material, " N0("v.base_calculo_icms") ",\n"            \
    "         " N0("v.valor_icms_isentas") ", " N0("v.valor_icms_outras") "\n"                                  \
    "    FROM korvo_fis.v_nota_saida_icms v\n"                                                                  \
    "   WHERE" empresa "AND CAST(v.data_emissao AS date) <= :DATA_FINAL AND" VALIDA "\n"                        \
    "), c AS (\n"                                                                                               \
    "  SELECT n.*, CASE WHEN n.d < :DATA_INICIAL THEN 0 ELSE 1 END AS dentro,\n"                                \
    "         (SELECT g.tipo FROM korvo_mat.material m\n"                                                        \
    "            JOIN korvo_fis.classificacao_material_gia g ON g.codigo_familia = m.codigo_familia\n"           \
    "                 AND (g.codigo_empresa = :CODIGO_EMPRESA OR g.codigo_empresa IS NULL)\n"                    \
    "           WHERE m.codigo_material = n.codigo_material\n"                                                    \
    "           ORDER BY g.codigo_empresa NULLS LAST LIMIT 1) AS tipo\n"                                          \
    "    FROM n)\n"                                                                                              \
    "SELECT " ESTOQUE_COLUNAS(" AND c.dentro = 0", "i") ",\n       " ESTOQUE_COLUNAS("", "f") "\n"                \
    "  FROM c"

#define XML_APURACAO(historicos)                                                                               \
    "SELECT to_char(a.data_inicial, 'MM') AS campo_01, " XV("sum(a.valor_saida)") " AS campo_02,\n"              \
    "       " XV("sum(a.valor_entrada)") " AS campo_03, " XV("sum(a.outros_debitos)") " AS campo_04,\n"         \
    "       " XV("sum(a.outros_creditos)") " AS campo_05, " XV("sum(a.estorno_credito)") " AS campo_06,\n"       \
    "       " XV("sum(a.estorno_debito)") " AS campo_07, " XV("sum(a.saldo_credor_periodo_anterior)") " AS campo_08,\n" \
    "       " XV("sum(a.saldo_credor_transportar)") " AS campo_09, " XV("sum(a.saldo_devedor)") " AS campo_10\n"  \
    "  FROM (SELECT a.*,\n"                                                                                     \
    "               (SELECT sum(i.valor) FROM korvo_fis.apuracao_icms_item i\n"                                 \
    "                  JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"          \
    "                 WHERE i.id_apuracao_icms = a.id_apuracao_icms AND h.tipo = 'D' AND h.estorno = 0" historicos ")\n" \
    "                 AS outros_debitos,\n"                                                                     \
    "               (SELECT sum(i.valor) FROM korvo_fis.apuracao_icms_item i\n"                                 \
    "                  JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"          \
    "                 WHERE i.id_apuracao_icms = a.id_apuracao_icms AND h.tipo = 'C' AND h.estorno = 0" historicos ")\n" \
    "                 AS outros_creditos\n"                                                                     \
    "          FROM korvo_fis.apuracao_icms a\n"                                                                \
    "         WHERE" DO_PERIODO_A ") a\n"                                                                        \
    " GROUP BY to_char(a.data_inicial, 'MM')\n"                                                                  \
    " ORDER BY 1"

const char* const kRECOLHIMENTO =
    "SELECT to_char(CAST(:DATA_INICIAL AS date), 'MM') AS campo_01,\n"
    "       '0.00' AS campo_02, '0.00' AS campo_03, '0.00' AS campo_04, '0.00' AS campo_05, '0.00' AS campo_06,\n"
    "       '0.00' AS campo_07, '0.00' AS campo_08, '0.00' AS campo_09, '0.00' AS campo_10, '0.00' AS campo_11,\n"
    "       '0.00' AS campo_12, '0.00' AS campo_13, '0.00' AS campo_14, '0.00' AS campo_15, '0.00' AS campo_16,\n"
    "       '0.00' AS campo_17, '0.00' AS campo_18, '0.00' AS campo_19, '0.00' AS campo_20";

#define ENTRADAS_SAIDAS(empresa)                                                                                \
    "SELECT t.cfop AS campo_01, " XV("sum(t.vc)") " AS campo_02, " XV("sum(t.bc)") " AS campo_03,\n"            \
    "       " XV("sum(t.icms)") " AS campo_04, " XV("sum(t.isentas)") " AS campo_05, " XV("sum(t.outras)") " AS campo_06,\n" \
    "       " XV("sum(t.bcipi)") " AS campo_07, '0.00' AS campo_08\n"                                             \
    "  FROM (SELECT replace(" CFOP_TEXTO ", ' ', '') AS cfop, v.valor_contabil AS vc, v.base_calculo_icms AS bc,\n" \
    "               v.valor_icms AS icms, v.valor_icms_isentas AS isentas, v.valor_icms_outras AS outras,\n"    \
    "               v.base_calculo_ipi AS bcipi\n"                                                             \
    "          FROM korvo_fis.v_nota_entrada_icms v\n"                                                          \
    "         WHERE" empresa "AND" ENTRADA_NO_PERIODO "AND" VALIDA "AND v.cfop IS NOT NULL\n"                   \
    "        UNION ALL\n"                                                                                       \
    "        SELECT replace(" CFOP_TEXTO ", ' ', ''), v.valor_contabil, v.base_calculo_icms, v.valor_icms,\n"    \
    "               v.valor_icms_isentas, v.valor_icms_outras, v.base_calculo_ipi\n"                             \
    "          FROM korvo_fis.v_nota_saida_icms v\n"                                                            \
    "         WHERE" empresa "AND" SAIDA_NO_PERIODO "AND" VALIDA "AND v.cfop IS NOT NULL) t\n"                  \
    " GROUP BY t.cfop\n"                                                                                        \
    " ORDER BY t.cfop"

#define ANEXO_I(empresa)                                                                                        \
    "SELECT '1' AS campo_2, btrim(t.codigo_gia) AS campo_3, '3' AS campo_4, " XV("sum(t.valor_total)") " AS campo_5\n" \
    "  FROM (SELECT v.id_nota_fiscal, v.valor_total, cc.codigo_gia\n"                                           \
    "          FROM korvo_fis.v_nota_saida_icms v\n"                                                            \
    "          JOIN korvo_pec.frete_ctrc f ON f.sequencial_nota_saida_frete = v.sequencial_nota\n"              \
    "          JOIN korvo_fin.cidade cc ON cc.id_cidade = f.id_cidade_coleta\n"                                 \
    "          JOIN korvo_mat.estado es ON es.uf = cc.uf\n"                                                     \
    "         WHERE" empresa "AND v.situacao_nfe = 'A' AND" SAIDA_NO_PERIODO "\n"                              \
    "           AND cc.codigo_gia IS NOT NULL AND es.codigo_regiao_uf = 'DE'\n"                                  \
    "        UNION\n"                                                                                           \
    "        SELECT v.id_nota_fiscal, v.valor_total, ci.codigo_gia\n"                                           \
    "          FROM korvo_fis.v_nota_saida_icms v\n"                                                            \
    "          JOIN korvo_fis.cte c ON c.sequencial_nota_saida = v.sequencial_nota\n"                           \
    "          JOIN korvo_mat.estado es ON es.uf = v.uf\n" CIDADE_DA_NOTA                                        \
    "         WHERE" empresa "AND v.situacao_nfe = 'A' AND" SAIDA_NO_PERIODO "\n"                              \
    "           AND es.codigo_regiao_uf = 'DE' AND ci.codigo_gia IS NOT NULL) t\n"                               \
    " GROUP BY btrim(t.codigo_gia)\n"                                                                           \
    " ORDER BY 2"

#define ANEXO_III_ENTRADA(empresa)                                                                              \
    "SELECT es.codigo_uf_gia AS campo_2, " XV("sum(v.valor_contabil)") " AS campo_3,\n"                          \
    "       " XV("sum(v.base_calculo_icms)") " AS campo_4, " XV("sum(v.valor_icms_outras)") " AS campo_5,\n"     \
    "       '0.00' AS campo_6, '0.00' AS campo_7, " XV("sum(v.valor_icms_isentas)") " AS campo_8\n"             \
    "  FROM korvo_fis.v_nota_entrada_icms v\n"                                                                  \
    "  JOIN korvo_mat.estado es ON es.uf = v.uf\n"                                                              \
    " WHERE" empresa "AND" ENTRADA_NO_PERIODO "AND v.cfop > 2000 AND v.cfop < 3000 AND" VALIDA "\n"             \
    " GROUP BY es.codigo_uf_gia\n"                                                                              \
    " ORDER BY 1"

#define NAO_CONTRIBUINTE " trunc(v.cfop) IN (6107, 6108, 6258, 6307, 6357) "
#define ANEXO_III_SAIDA(empresa)                                                                                \
    "SELECT es.codigo_uf_gia AS campo_2,\n"                                                                     \
    "       " XV("sum(CASE WHEN" NAO_CONTRIBUINTE "THEN v.valor_contabil END)") " AS campo_3,\n"                 \
    "       " XV("sum(CASE WHEN NOT" NAO_CONTRIBUINTE "THEN v.valor_contabil END)") " AS campo_4,\n"             \
    "       " XV("sum(CASE WHEN" NAO_CONTRIBUINTE "THEN v.base_calculo_icms END)") " AS campo_5,\n"              \
    "       " XV("sum(CASE WHEN NOT" NAO_CONTRIBUINTE "THEN v.base_calculo_icms END)") " AS campo_6,\n"          \
    "       " XV("sum(v.valor_icms_outras)") " AS campo_7, " XV("sum(v.valor_icms_isentas)") " AS campo_8,\n"    \
    "       '0.00' AS campo_9\n"                                                                                \
    "  FROM korvo_fis.v_nota_saida_icms v\n"                                                                    \
    "  JOIN korvo_mat.estado es ON es.uf = v.uf\n"                                                              \
    " WHERE" empresa "AND" SAIDA_NO_PERIODO "AND" SEM_ISENTA "AND v.cfop > 6000 AND v.cfop < 7000 AND" VALIDA "\n" \
    " GROUP BY es.codigo_uf_gia\n"                                                                              \
    " ORDER BY 1"

#define ANEXO_VI(historicos)                                                                                   \
    "SELECT to_char(a.data_inicial, 'MM') AS campo_2,\n"                                                        \
    "       korvo_fis.gia_subitem(COALESCE(h.codigo_subitem, 0)) AS campo_3,\n"                                 \
    "       to_char(sum(i.valor), 'FM999999999990.00') AS campo_4\n"                                            \
    "  FROM korvo_fis.apuracao_icms a\n"                                                                         \
    "  JOIN korvo_fis.apuracao_icms_item i ON i.id_apuracao_icms = a.id_apuracao_icms\n"                        \
    "  JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms\n"                           \
    " WHERE" DO_PERIODO_A "AND i.valor > 0 AND h.tipo = 'C' AND h.estorno = 0" historicos "\n"                  \
    " GROUP BY 1, 2\n"                                                                                           \
    " ORDER BY 1, 2"

} // namespace

const TConsultasGIA& ConsultasGIA()
{
    static const TConsultasGIA c{
        "",
        kEmpresa,
        kRegistroMestre,
        kCabecalhoDocumentoFiscal,
        kCR31,
        kCFOP,
        kDetalhesInterestaduais,
        kCR18,
        kOcorrencias,
        kRessarcimento,
        kDipamB,
        &RegistrosGIA().R18,
        kCabecalhoGia,
        kOperacoes,
        APURACAO_02(""),
        APURACAO_03(""),
        DIFERENCIAL_04(DA_EMPRESA, CFOP_GIA),
        OUTROS_CREDITOS_51(""),
        kGERAL,
        ESTOQUE(DA_EMPRESA, "v.valor_ipi_outras"),
        XML_APURACAO(""),
        kRECOLHIMENTO,
        ENTRADAS_SAIDAS(DA_EMPRESA),
        ANEXO_I(DA_EMPRESA),
        ANEXO_III_ENTRADA(DA_EMPRESA),
        ANEXO_III_SAIDA(DA_EMPRESA),
        ANEXO_VI(""),
    };
    return c;
}

const TConsultasGIA& ConsultasGIA0210()
{
    static const TConsultasGIA c{
        "0210",
        kEmpresa,
        kRegistroMestre,
        kCabecalhoDocumentoFiscal0210,
        kCR31_0210,
        kCFOP0210,
        kDetalhesInterestaduais0210,
        kCR18_0210,
        kOcorrencias0210,
        kRessarcimento0210,
        kDipamB0210,
        &RegistrosGIA().R18_0210,
        kCabecalhoGia,
        kOperacoes0210,
        APURACAO_02(" AND" HISTORICO_GIA),
        APURACAO_03(" AND" HISTORICO_GIA),
        DIFERENCIAL_04(DO_GRUPO, CFOP_GIA_SP),
        OUTROS_CREDITOS_51(" AND" HISTORICO_GIA),
        kGERAL,
        ESTOQUE(DO_GRUPO, "v.valor_ipi_outras_gia"),
        XML_APURACAO(" AND h.efd_gia = 1"),
        kRECOLHIMENTO,
        ENTRADAS_SAIDAS(DO_GRUPO),
        ANEXO_I(DO_GRUPO),
        ANEXO_III_ENTRADA(DO_GRUPO),
        ANEXO_III_SAIDA(DO_GRUPO),
        ANEXO_VI(" AND" HISTORICO_GIA),
    };
    return c;
}

} // namespace korvo
