// Block D, transport documents: D100 and its children.
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"
#include "efd/engine/U_GeradorEFD_Formatos.h"
#include "db/Query.h"

namespace korvo {

using efd::ValorTruncadoOuZero;

namespace {

const char* const kNula = "n.cod_sit IN ('02', '03', '04', '05')";
const char* const kNaoCancelada = "COALESCE(n.situacao_nfe, ' ') NOT IN ('C', 'G')";

// Blank for a void document.
std::string SeValida(const std::string& e) { return std::string("CASE WHEN ") + kNula + " THEN ' ' ELSE " + e + " END"; }

std::string Ibge(const std::string& alias) { return "TO_CHAR(" + alias + ".codigo_municipio_ibge, 'FM0000000')"; }

// SER of D100: in three positions for the CT-e from Guia 2.0.16, for the
// CT-e OS too from 2.0.20, the Guias that name them; other models as stored.
std::string SerieD100(const std::string& serie, const std::string& modelo, const TLeiauteEFD& l)
{
    const char* modelos = l.Desde("011") ? "'57', '67'" : l.Desde("009") ? "'57'" : nullptr;
    if (!modelos) return serie;
    return "CASE WHEN " + modelo + " IN (" + modelos + ") THEN " + efd::SerieEmTresPosicoes(serie) + " ELSE " + serie + " END";
}

// One side of D100; the item sums are taken per document.
std::string LadoD100(bool saida, const TLeiauteEFD& l)
{
    // "019" writes the substitute CT-e (type 3 with its referenced key) and the foreign city code.
    const bool cteSubstituto = saida && l.Desde("019");
    // The CT-e key of models 55, 57 and 67 from "017"; before, of models 55 and 57 only.
    const bool cteOs = l.Desde("017");
    // The first layouts write no third party's key (Guias 2.0.0 to 2.0.6: "A chave do CT-e de
    // emissão de terceiros não pode ser informada"; 2.0.7 requires the own CT-e's alone).
    auto chaveDe = [&](const std::string& soPropria) {
        return saida ? std::string(cteOs ? "CASE WHEN n.modelo IN ('55', '57', '67') " : "CASE WHEN n.modelo IN ('55', '57') ") +
                           "THEN CASE WHEN COALESCE(n.situacao_nfe, ' ') IN ('C', 'G') "
                           "AND n.modelo NOT IN ('57', '67') THEN ' ' ELSE COALESCE(NULLIF(t.chave_acesso, ''), ' ') END ELSE ' ' END"
                     : std::string(cteOs ? "CASE WHEN n.modelo IN ('57', '67') " : "CASE WHEN n.modelo IN ('57') ") +
                           "AND COALESCE(n.situacao_nfe, ' ') NOT IN ('C', 'G') " + soPropria +
                           "THEN COALESCE(NULLIF(n.chave_acesso, ''), ' ') ELSE ' ' END";
    };
    // The document's key, which tells its type.
    const std::string chaveDoDocumento = chaveDe("");
    const std::string chaveEscrita = l.Desde("005") ? chaveDoDocumento : chaveDe("AND " + efd::IndEmitOuTerceiros("n.emitente") + " = '0' ");
    // In 2009 and 2010 a void document has Exceção 1's fields alone; the own
    // CT-e's key joins them from January 2011.
    const std::string chave = l.Desde("004") ? chaveEscrita : SeValida(chaveEscrita);
    const std::string tipoCte = cteSubstituto
                                    ? "CASE WHEN t.tipo_cte = 3 THEN '3' WHEN TRIM(" + chaveDoDocumento + ") = '' THEN ' ' ELSE '0' END"
                                    : "CASE WHEN TRIM(" + chaveDoDocumento + ") = '' THEN ' ' ELSE '0' END";
    auto exterior = [&](const std::string& cidade, const std::string& codigo) {
        return cteSubstituto ? "CASE WHEN " + cidade + ".uf = 'EX' THEN '9999999' ELSE " + codigo + " END" : codigo;
    };
    // The municipalities of models 57, 63 and 67, and from "016" of every outgoing operation.
    const std::string municipios =
        std::string("(n.modelo IN ('57', '63', '67') OR ") + (saida && l.Desde("016") ? "TRUE" : "FALSE") + ")";
    // 3.0.3 writes them whatever the document's situation.
    const bool municipiosDeAnulados = !l.Desde("015");
    const std::string origem =
        saida ? exterior("ci", "COALESCE(" + Ibge("ci") + ", " + Ibge("cc") + ")")
              : "TO_CHAR(n.municipio_origem_frete, 'FM0000000')";
    const std::string destino =
        saida ? exterior("cf", "COALESCE(" + Ibge("cf") + ", TO_CHAR(n.codigo_municipio, 'FM0000000'))")
              : "TO_CHAR(n.municipio_destino_frete, 'FM0000000')";
    auto mun = [&](const std::string& e) {
        return "CASE WHEN " + municipios + (municipiosDeAnulados ? std::string() : " AND NOT (" + std::string(kNula) + ")") +
               " THEN COALESCE(" + e + ", ' ') ELSE ' ' END";
    };
    const std::string data = saida ? "n.data_emissao" : "GREATEST(n.data_saida_entrada, n.data_emissao)";
    // The BP-e of Exceção 6 (from "012") has neither COD_PART nor IND_FRT (SUB
    // is blank for every document), and only its issue is written.
    auto foraDoBpe = [&](const std::string& e) {
        return l.Desde("012") ? "CASE WHEN " + BpeDaExcecao6(l, "n") + " THEN ' ' ELSE " + e + " END" : e;
    };
    // IND_FRT by the table of July 2012 from "006", the first one before; from
    // Guia 2.0.22 ("012") none for the BP-e ("O campo não deve ser preenchido
    // para COD_MOD BP-e (modelo 63)").
    const std::string indFrt =
        foraDoBpe(efd::IndFrt("n.modalidade_frete", l.Desde("006") ? efd::kFreteDe2012 : efd::kFreteAte2011));
    return std::string("SELECT 'D100' REG, ") + (saida ? "'1'" : "'0'") + " IND_OPER, " +
           (saida ? std::string("'0'") : efd::IndEmitOuTerceiros("n.emitente")) + " IND_EMIT, " +
           SeValida(foraDoBpe("COALESCE(NULLIF(CAST(n.cod_part AS varchar), ''), ' ')")) + " COD_PART, "
           "n.modelo COD_MOD, n.cod_sit COD_SIT, " + SerieD100("SUBSTR(TRIM(n.serie), 1, 3)", "n.modelo", l) + " SER, ' ' SUB, "
           "SUBSTR(CAST(n.documento AS varchar), 1, 9) NUM_DOC, " + chave + " CHV_CTE, " +
           SeValida(efd::Data("n.data_emissao")) + " DT_DOC, " + SeValida(efd::Data(saida ? "n.data_saida_entrada" : data)) +
           " DT_A_P, " + SeValida(tipoCte) + " TP_CTE, " +
           (cteSubstituto ? SeValida("CASE WHEN t.tipo_cte = 3 AND t.id_cte_substituido IS NOT NULL "
                                     "THEN COALESCE(t.chave_acesso_referenciado, ' ') ELSE ' ' END")
                          : std::string("' '")) + " CHV_CTE_REF, " +
           SeValida(ValorTruncadoOuZero("n.valor_total")) + " VL_DOC, " + SeValida(ValorTruncadoOuZero("SUM(n.valor_desconto)")) + " VL_DESC, " +
           SeValida(indFrt) + " IND_FRT, " +
           SeValida(ValorTruncadoOuZero("n.valor_total")) + " VL_SERV, " + SeValida(ValorTruncadoOuZero("SUM(n.base_calculo_icms)")) + " VL_BC_ICMS, " +
           SeValida(ValorTruncadoOuZero("SUM(n.valor_icms)")) + " VL_ICMS, " +
           // An entry's non-taxed value up to 2.0.14; from 2.0.18 it gives none.
           SeValida(saida || !l.Desde("010") ? ValorTruncadoOuZero("SUM(n.valor_icms_isentas)") : std::string("'0,00'")) +
           " VL_NT, " +
           SeValida(CodInfDocumento("n")) + " COD_INF, " +
           SeValida("COALESCE(NULLIF(MAX(n.cod_cta_item), ''), ' ')") + " COD_CTA, " + mun(origem) + " COD_MUN_ORIG, " +
           mun(destino) + " COD_MUN_DEST, n.id_nota_fiscal "
           "FROM korvo_fis." + (saida ? "v_nota_saida_icms" : "v_nota_entrada_icms") + " n " +
           (saida ? "LEFT JOIN korvo_fis.cte t ON t.sequencial_nota_saida = n.sequencial_nota "
                    "AND t.codigo_empresa = n.codigo_empresa "
                    "LEFT JOIN korvo_fin.cidade ci ON ci.id_cidade = t.id_cidade_inicio_prestacao "
                    "LEFT JOIN korvo_fin.cidade cf ON cf.id_cidade = t.id_cidade_fim_prestacao "
                    "LEFT JOIN korvo_fin.cep ce ON ce.cep = TRANSLATE(n.cep_empresa, '.-', '') "
                    "LEFT JOIN korvo_fin.cidade cc ON cc.id_cidade = ce.id_cidade "
                  : "") +
           "WHERE " + efd::NoPeriodoSemiAberto(data) + " AND n.registro_efd = 'D100' AND " +
           efd::EmpresasDoArquivo("n.codigo_empresa") + " AND n.cod_sit NOT IN ('04', '05') " +
           (saida ? std::string() : SemBpeDaExcecao6(l, "n")) +
           "GROUP BY n.id_nota_fiscal, n.registro_efd, n.emitente, n.cod_part, n.modelo, n.cod_sit, n.serie, n.documento, "
           "n.situacao_nfe, n.chave_acesso, n.data_emissao, n.data_saida_entrada, n.valor_total, n.modalidade_frete, "
           "n.observacoes, n.municipio_origem_frete, n.municipio_destino_frete, n.codigo_municipio" +
           (saida ? ", t.chave_acesso, t.tipo_cte, t.id_cte_substituido, t.chave_acesso_referenciado, ci.uf, "
                    "ci.codigo_municipio_ibge, cf.uf, cf.codigo_municipio_ibge, cc.codigo_municipio_ibge"
                  : "");
}

// The interstate totals are the document's, repeated on each item row: the
// document's line is written once, from its first qualifying item; up to 3.0.1
// each state's share is in its own field also for entries.
std::string SqlD101(const TLeiauteEFD& l)
{
    return "SELECT 'D101' REG, " + ValorTruncadoOuZero("x.fcp") + " VL_FCP_UF_DEST, " + ValorTruncadoOuZero("x.destino") + " VL_ICMS_UF_DEST, " +
           ValorTruncadoOuZero("x.remetente") + " VL_ICMS_UF_REM FROM ("
           "SELECT n.id_item_nota, n.vlr_combate_pobreza_tot fcp, n.vlr_icms_inter_uf_destino_tot destino, "
           "n.vr_icms_inter_uf_rem_tot remetente FROM korvo_fis.v_nota_saida_icms n "
           "WHERE n.id_nota_fiscal = :id_nota_fiscal AND n.vlr_icms_inter_uf_destino_tot > 0 AND " + kNaoCancelada +
           " AND n.modelo IN ('07', '57') AND n.uf <> n.uf_empresa AND n.aliquota_icms_interno > 0 "
           "UNION ALL "
           // for inputs from 3.0.3 the sender and the destination change places
           "SELECT n.id_item_nota, n.valor_combate_pobreza_total, " +
           (l.Desde("014") ? "n.valor_icms_inter_rem_total, n.valor_icms_inter_destino_total"
                           : "n.valor_icms_inter_destino_total, n.valor_icms_inter_rem_total") +
           " FROM korvo_fis.v_nota_entrada_icms n "
           "WHERE n.id_nota_fiscal = :id_nota_fiscal AND n.valor_icms_inter_destino_total > 0 AND " + kNaoCancelada +
           " AND n.modelo IN ('07', '57') AND n.uf <> n.uf_empresa AND n.aliquota_icms_interno > 0"
           // D101 is one line per document (its totals are on each item row)
           ") x ORDER BY x.id_item_nota LIMIT 1";
}

std::string Documento(const std::string& outros)
{
    return std::string("(SELECT DISTINCT n.sequencial_nota, n.situacao_nfe, n.modelo FROM korvo_fis.v_nota_saida_icms n "
                       "WHERE n.id_nota_fiscal = :id_nota_fiscal AND ") + kNaoCancelada + outros + ") n ";
}

std::string Pessoa(const char* sufixo, const char* alias, const char* cidade)
{
    const std::string a = alias;
    return "SUBSTR(korvo.retira_espacos(TRANSLATE(COALESCE(" + a + ".cpf_cnpj, ''), '.-/', '')), 1, 14) CNPJ_CPF_" +
           sufixo + ", COALESCE(NULLIF(CASE WHEN " + a + ".tipo_entidade = 'J' OR " + a + ".tipo_pessoa = 'J' THEN "
           "SUBSTR(korvo.retira_espacos(TRANSLATE(COALESCE(" + a + ".rg_inscricao, ''), '.-/', '')), 1, 14) END, "
           "'ISENTO'), ' ') IE_" + sufixo + ", " + Ibge(cidade) + " COD_MUN_" + (std::string(sufixo) == "REM" ? "ORI" : "DEST");
}

// D195: the document's book observations; D197 reads its keys from the row.
// The adjustments of Portaria CAT 66 (type "PC") have observation and
// adjustment lines of their own from "017" on; before, the observation is the document's.
std::string SqlD195(const TLeiauteEFD& l)
{
    const bool portariaCat66 = l.Desde("017");
    const std::string semPc = portariaCat66
        ? "NOT EXISTS (SELECT 1 FROM korvo_nfe.nota_fiscal_ajuste aj WHERE aj.id_nota_fiscal = "
          "n.id_nota_fiscal AND aj.tipo_ajuste = 'PC' AND aj.id_observacao_livro = o.id_observacao_livro)"
        : "TRUE";
    auto lado = [&](const char* visao) {
        return std::string("SELECT DISTINCT o.id_observacao_livro, n.id_nota_fiscal, "
                           "TRIM(SUBSTR(TRANSLATE(o.descricao, E'\\r\\n', '  '), 1, 247)) texto "
                           "FROM korvo_fis.") + visao + " n JOIN korvo_fis.observacao_livro o ON CAST(o.id_observacao_livro AS varchar) = n.cod_obs "
               "WHERE n.id_nota_fiscal = :ID_NOTA_FISCAL AND n.cod_sit NOT IN ('02', '03', '04', '05') AND " + semPc;
    };
    return "SELECT 'D195' REG, LPAD(RIGHT(CAST(x.id_observacao_livro AS varchar), 6), 6, '0') COD_OBS, "
           "SUBSTR(TRANSLATE(x.texto, E'\\n', ' '), 1, 247) TXT_COMPL, x.id_nota_fiscal ID_NOTA_FISCAL, '#FIM#' FIM, "
           "x.id_observacao_livro ID_OBSERVACAO_LIVRO FROM (" +
           lado("v_nota_entrada_icms") + " UNION " + lado("v_nota_saida_icms") +
           (portariaCat66
                ? " UNION "
                  "SELECT DISTINCT o.id_observacao_livro, aj.id_nota_fiscal, SUBSTR(TRANSLATE(o.descricao, E'\\r', ' '), 1, 247) "
                  "FROM korvo_nfe.nota_fiscal_ajuste aj JOIN korvo_fis.observacao_livro o ON o.id_observacao_livro = aj.id_observacao_livro "
                  "WHERE aj.id_nota_fiscal = :ID_NOTA_FISCAL AND aj.tipo_ajuste = 'PC'"
                : "") +
           ") x WHERE NULLIF(TRIM(x.texto), '') IS NOT NULL ORDER BY x.id_observacao_livro";
}

std::string SqlD197(const TLeiauteEFD& l)
{
    const bool portariaCat66 = l.Desde("017");
    // The Fundersul contribution of outputs: "MS70000002" in 3.0.3, "SP90090104" after.
    const std::string fundersul = l.Desde("015") ? "'SP90090104'" : "'MS70000002'";
    // From "016" the document's own DIFAL adjustment code first; 3.0.6 and 3.0.3 the category's alone.
    const std::string codigoDifal = l.Desde("016")
        ? "COALESCE(NULLIF(TRIM(n.cod_ajuste_difal), ''), c.codigo_ajuste_dif_aliquota)"
        : "c.codigo_ajuste_dif_aliquota";
    const std::string item = "COALESCE(NULLIF(n.codigo_produto, ''), 'M' || CAST(n.codigo_material AS varchar))";
    const std::string cons = "COALESCE(NULLIF(TRIM(e.cons_dif_aliquota_d197), ''), 'I')";
    return "SELECT DISTINCT 'D197' REG, SUBSTR(" + codigoDifal + ", 1, 10) COD_AJ, ' ' DESCR_COMPL_AJ, " + item +
           " COD_ITEM, " + ValorTruncadoOuZero("n.base_calculo_icms_diferencial") + " VL_BC_ICMS, " +
           ValorTruncadoOuZero("n.aliquota_icms_diferencial") + " ALIQ_ICMS, CASE WHEN " + cons + " = 'I' THEN " +
           ValorTruncadoOuZero("n.valor_icms_diferencial") + " ELSE '0,00' END VL_ICMS, CASE WHEN " + cons + " = 'O' THEN " +
           ValorTruncadoOuZero("n.valor_icms_diferencial") + " ELSE '0,00' END VL_OUTROS "
           "FROM korvo_fis.v_nota_entrada_icms n "
           "JOIN korvo_fis.empresa e ON e.codigo_empresa = n.codigo_empresa "
           "LEFT JOIN korvo_mat.categoria_nota_entrada c ON c.sequencial_categoria_entrada = n.categoria "
           "WHERE n.id_nota_fiscal = :ID_NOTA_FISCAL AND CAST(:PRIMEIRA_D195 AS integer) = 1 "
           "AND COALESCE(e.gerar_registro_d197, 0) = 1 "
           "AND n.cod_sit NOT IN ('02', '03', '04', '05') AND n.diferencial_aliquota_icms > 0 AND " + codigoDifal +
           " IS NOT NULL "
           "UNION "
           "SELECT 'D197', " + fundersul + ", ' ', " + item + ", '0,00', '0,00', " + ValorTruncadoOuZero("i.valor_fundersul") + ", '0,00' "
           "FROM korvo_fis.v_nota_saida_icms n "
           "JOIN korvo_nfe.item_nota i ON i.id_item_nota = n.id_item_nota "
           "JOIN korvo_ven.categoria_pedido cp ON cp.categoria = n.categoria "
           "WHERE n.id_nota_fiscal = :ID_NOTA_FISCAL AND CAST(:PRIMEIRA_D195 AS integer) = 1 AND i.valor_fundersul > 0 "
           "AND n.data_emissao >= CAST('01/03/2019' AS timestamp) " +
           (portariaCat66
                ? "UNION "
                  "SELECT 'D197', aj.cod_ajuste, aj.decricao, '', " + ValorTruncadoOuZero("SUM(aj.base_calculo_icms)") + ", " +
                      ValorTruncadoOuZero("SUM(aj.aliquota_icms)") + ", " + ValorTruncadoOuZero("SUM(aj.valor_icms)") + ", " +
                      ValorTruncadoOuZero("SUM(aj.outros_valores)") +
                      " FROM korvo_nfe.nota_fiscal_ajuste aj "
                      "WHERE aj.id_nota_fiscal = :ID_NOTA_FISCAL AND aj.id_observacao_livro = :ID_OBSERVACAO_LIVRO "
                      "AND aj.tipo_ajuste = 'PC' GROUP BY aj.cod_ajuste, aj.decricao "
                : std::string()) +
           "ORDER BY 2, 4";
}

// D110 in every layout: the items of a model 07 document issued by the
// company, by the codes of 0200; a document whose items are not listed has the
// transport service as its one item, of the document's total; VL_OUT an amount.
// Every Guia (2.0.0 to 3.1.8) has D110 and D120 "Não apresentar" for entries:
// a note taken has neither. Items are numbered by their own number up to
// "003", by their order from "004".
std::string SqlD110(const TLeiauteEFD& l)
{
    const std::string valido = " AND n.modelo = '07' AND n.cod_sit NOT IN (" + std::string(efd::kSituacoesSemValores) + ")";
    return std::string("SELECT 'D110' REG, ") +
           (l.Desde("004") ? "ROW_NUMBER() OVER (ORDER BY x.numero_item, x.id_item_nota)" : "x.numero_item") +
           " NUM_ITEM, x.cod_item COD_ITEM, " + ValorTruncadoOuZero("x.valor") + " VL_SERV, '0,00' VL_OUT FROM ("
           "SELECT n.numero_item, n.id_item_nota, " + CodItemSaida("n") + " cod_item, n.total_item valor "
           "FROM korvo_fis.v_nota_saida_icms n WHERE n.id_nota_fiscal = :id_nota_fiscal AND n.geraregistroitem = 1" + valido +
           " UNION ALL "
           "SELECT DISTINCT 1, 0, " + efd::kServicoTransporte + ", n.valor_total FROM korvo_fis.v_nota_saida_icms n "
           "WHERE n.id_nota_fiscal = :id_nota_fiscal AND n.geraregistroitem = 0" + valido +
           ") x ORDER BY 2";
}

} // namespace

void DefinirConsultasBlocoD_Transporte(TCatalogoEFD& c)
{
    c.Definir("Q_RegistroD001", "SELECT 'D001' REG, CASE WHEN CAST(:tem_movimento AS integer) = 1 THEN '0' ELSE '1' END IND_MOV");
    // Layouts before "017" list the invalidated CT-e numbers too: model 57,
    // COD_SIT 05, their series and number, IND_FRT 9 and zero amounts, no
    // document. They are the numbers of the period's company alone, whatever
    // companies the file covers.
    const bool comInutilizados = !c.Leiaute().Desde("017");
    const std::string inutilizados =
        !comInutilizados
            ? std::string()
            : " UNION ALL SELECT 'D100', '1', '0', ' ', '57', '05', " + SerieD100("SUBSTR(TRIM(u.serie), 1, 3)", "'57'", c.Leiaute()) + ", ' ', "
              "SUBSTR(u.numero, 1, 9), ' ', ' ', ' ', ' ', ' ', '0,00', '0,00', '9', '0,00', '0,00', "
              "'0,00', '0,00', ' ', ' ', ' ', ' ', NULL "
              "FROM pkg_cte.ppl_inutilizacao_cte(CAST(:codigo_empresa AS numeric), " + efd::Param("data_inicial") + ", " +
              efd::Param("data_final") + ", 1) u";
    TCatalogoEFD::AntesDeAbrir empresa;
    if (comInutilizados)
        empresa = [](TQuery& q, TGeradorEFD& g) { q.ParamByName("codigo_empresa").SetInteger(g.Entrada.CodigoEmpresa); };
    c.Definir("Q_RegistroD100",
              "SELECT * FROM (" + LadoD100(true, c.Leiaute()) + " UNION ALL " + LadoD100(false, c.Leiaute()) + inutilizados +
                  ") x ORDER BY x.NUM_DOC, x.id_nota_fiscal",
              empresa);
    c.Definir("Q_RegistroD101", SqlD101(c.Leiaute()));
    c.Definir("Q_RegistroD110", SqlD110(c.Leiaute()));
    c.Definir("Q_RegistroD120",
              "SELECT DISTINCT 'D120' REG, COALESCE(" + Ibge("cc") + ", ' ') COD_MUN_ORIG, COALESCE(" + Ibge("ce") +
                  ", ' ') COD_MUN_DEST, SUBSTR(TRIM(f.placa), 1, 7) VEIC_ID, f.uf_placa UF_ID FROM " +
                  Documento(" AND n.modelo = '07'") +
                  "JOIN korvo_pec.frete_ctrc f ON f.sequencial_nota_saida_frete = n.sequencial_nota "
                  "LEFT JOIN korvo_fin.cidade cc ON cc.id_cidade = f.id_cidade_coleta "
                  "LEFT JOIN korvo_fin.cidade ce ON ce.id_cidade = f.id_cidade_entrega ORDER BY 2, 3, 4");
    c.Definir("Q_RegistroD130",
              "SELECT DISTINCT 'D130' REG, ' ' COD_PART_CONSG, ' ' COD_PART_RED, "
              "CASE WHEN f.quempaga = 0 THEN 1 ELSE 2 END IND_FRT_RED, COALESCE(" + Ibge("cc") + ", ' ') COD_MUN_ORIG, "
              "COALESCE(" + Ibge("ce") + ", ' ') COD_MUN_DEST, SUBSTR(TRIM(f.placa), 1, 7) VEIC_ID, " +
                  ValorTruncadoOuZero("f.valor_total") + " VL_LIQ_FRT, " + ValorTruncadoOuZero("f.valor_sec_cat") + " VL_SEC_CAT, " +
                  ValorTruncadoOuZero("f.valor_despesas") + " VL_DESP, " + ValorTruncadoOuZero("f.valor_pedagio") + " VL_PEDG, " +
                  ValorTruncadoOuZero("f.valor_outros") + " VL_OUT, " + ValorTruncadoOuZero("f.valor_total") + " VL_FRT, f.uf_placa UF_ID FROM " +
                  Documento(" AND n.modelo IN ('08', '8B')") +
                  "JOIN korvo_pec.frete_ctrc f ON f.sequencial_nota_saida_frete = n.sequencial_nota "
                  "LEFT JOIN korvo_fin.cidade cc ON cc.id_cidade = f.id_cidade_coleta "
                  "LEFT JOIN korvo_fin.cidade ce ON ce.id_cidade = f.id_cidade_entrega ORDER BY 5, 6, 7");
    // people's postal codes are kept formatted ("20040-002"), the postal code table holds the digits;
    // one line per sender and recipient of the document's freights, whose cargo D162 lists under it
    c.Definir("Q_RegistroD160",
              "SELECT DISTINCT 'D160' REG, ' ' DESPACHO, " + Pessoa("REM", "r", "cr") + ", " + Pessoa("DEST", "d", "cd") +
                  ", f.id_entidade_remetente ID_REMETENTE, f.id_entidade_destinatario ID_DESTINATARIO"
                  " FROM " + Documento("") +
                  "JOIN korvo_pec.frete_ctrc f ON f.sequencial_nota_saida_frete = n.sequencial_nota "
                  "LEFT JOIN korvo_ven.entidade r ON r.id_entidade = f.id_entidade_remetente "
                  "LEFT JOIN korvo_fin.cep pr ON pr.cep = TRANSLATE(r.cep, '.-', '') LEFT JOIN korvo_fin.cidade cr ON cr.id_cidade = pr.id_cidade "
                  "LEFT JOIN korvo_ven.entidade d ON d.id_entidade = f.id_entidade_destinatario "
                  "LEFT JOIN korvo_fin.cep pd ON pd.cep = TRANSLATE(d.cep, '.-', '') LEFT JOIN korvo_fin.cidade cd ON cd.id_cidade = pd.id_cidade "
                  "ORDER BY 3, 6, 9, 10");
    c.Definir("Q_RegistroD162",
              "SELECT DISTINCT 'D162' REG, s.modelo COD_MOD, s.serie SER, s.documento NUM_DOC, " +
                  efd::Data("s.data_emissao") + " DT_DOC, " + ValorTruncadoOuZero("s.valor_total") + " VL_DOC, " +
                  ValorTruncadoOuZero("s.total_produtos") + " VL_MERC, TRUNC(s.quantidade_volumes) QTD_VOL, " +
                  ValorTruncadoOuZero("s.peso_bruto") + " PESO_BRT, " + ValorTruncadoOuZero("s.peso_liquido") + " PESO_LIQ, s.id_nota_fiscal, "
                  "s.sequencial_nota FROM " + Documento("") +
                  "JOIN korvo_pec.frete_ctrc f ON f.sequencial_nota_saida_frete = n.sequencial_nota "
                  "JOIN korvo_fis.v_nota_saida_icms s ON s.sequencial_nota = f.sequencial_nota_saida "
                  "WHERE f.id_entidade_remetente IS NOT DISTINCT FROM CAST(:id_remetente AS bigint) "
                  "AND f.id_entidade_destinatario IS NOT DISTINCT FROM CAST(:id_destinatario AS bigint) "
                  "ORDER BY s.documento");
    c.Definir("Q_RegistroD190",
              "SELECT 'D190' REG, x.cst CST_ICMS, x.cfop CFOP, " + efd::ValorArredondadoOuZero("x.aliq") + " ALIQ_ICMS, " +
                  efd::ValorArredondadoOuZero("SUM(x.valor_contabil)") + " VL_OPR, " +
                  efd::ValorArredondadoOuZero("SUM(CASE WHEN x.cst IN ('040', '090') THEN 0 ELSE x.base_calculo_icms END)") +
                  " VL_BC_ICMS, " + efd::ValorArredondadoOuZero("SUM(x.valor_icms)") + " VL_ICMS, " +
                  efd::ValorArredondadoOuZero("SUM(COALESCE(x.valor_reducao_base_calculo, 0))") + " VL_RED_BC, "
              "' ' COD_OBS FROM ("
              "SELECT LPAD(COALESCE(NULLIF(RIGHT(TRIM(n.cst_icms), 2), ''), '40'), 3, '0') cst, "
              "COALESCE(CAST(CAST(n.cfop AS integer) AS varchar), ' ') cfop, COALESCE(n.aliquota_icms, 0) aliq, "
              "n.valor_contabil, n.base_calculo_icms, n.valor_icms, n.valor_reducao_base_calculo "
              "FROM korvo_fis.v_nota_fiscal_icms n WHERE n.id_nota_fiscal = :id_nota_fiscal "
              "AND n.cod_sit NOT IN ('02', '03', '04', '05')) x GROUP BY x.cst, x.cfop, x.aliq ORDER BY 2, 3, 4");
    c.Definir("Q_RegistroD195", SqlD195(c.Leiaute()));
    // Q_RegistroD197BeforeOpen: the keys come from the D195 row at hand; the
    // document's DIFAL and Fundersul lines go with its first D195 only.
    c.Definir("Q_RegistroD197", SqlD197(c.Leiaute()), [](TQuery& q, TGeradorEFD& g) {
        TQuery& d195 = g.Q("Q_RegistroD195");
        q.ParamByName("ID_NOTA_FISCAL").SetValue(d195.FieldByName("ID_NOTA_FISCAL").Value());
        if (TParam* p = q.Params().FindParam("ID_OBSERVACAO_LIVRO"))
            p->SetValue(d195.FieldByName("ID_OBSERVACAO_LIVRO").Value());
        q.ParamByName("PRIMEIRA_D195").SetInteger(d195.RecNo() <= 1 ? 1 : 0);
    });
}

} // namespace korvo
