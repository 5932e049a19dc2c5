// The record queries of the invoice documents of block C (C100 and its children).
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"
#include "efd/engine/U_GeradorEFD_BlocoC_Mes.h"
#include "efd/engine/U_FormasEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "db/Query.h"

namespace korvo {

void DefinirConsultasBlocoCFilhos(TCatalogoEFD& c);
void DefinirConsultasBlocoCCupons(TCatalogoEFD& c);
void DefinirConsultasBlocoCConsumidor(TCatalogoEFD& c);

namespace {

// The models C100 knows; NFC-e (65) from 2.0.13, before it written as "55".
static std::string ModeloC100(bool nfce = true)
{
    return std::string("CASE WHEN btrim(v.modelo) IN ('01', '1B', '04', '55'") + (nfce ? ", '65'" : "") +
           ") THEN btrim(v.modelo) ELSE '55' END";
}

// What the layouts of C100 differ in: whether they know the NFC-e (model 65,
// whose participant and taxes are blank) and whether an NFC-e's ICMS is blank
// too (2.0.13 only).
struct TFormaC100 {
    bool Nfce = true;
    bool IcmsNfceEmBranco = false;
    bool ChaveDeTerceiros = false;  // the stored key of every NF-e, whatever the period
    // The NF-e's and the own NFC-e's series in three positions (Guia 2.0.16 on).
    bool SerieEmTresPosicoes = true;
    // IND_FRT's code table: 2012's from January 2012, 2018's own transport from January 2018.
    const efd::TTabelaFreteEFD* Frete = &efd::kFreteDe2018;
    // Whether a void document keeps its key: the own NF-e's joins Exceção 1's
    // fields from January 2011; before, those fields alone are written.
    bool ChaveDosAnulados = true;
};
static std::string Nfce(const TFormaC100& f)
{
    return f.Nfce ? "v.modelo = '65'" : "";
}
// SER of C100: from Guia 2.0.16 in three positions for the NF-e and the own NFC-e.
static std::string SerieC100(const std::string& serie, const std::string& mod, const std::string& indEmit, const TFormaC100& f)
{
    if (!f.SerieEmTresPosicoes) return serie;
    return "CASE WHEN " + mod + " = '55' OR (" + mod + " = '65' AND " + indEmit + " = '0') THEN " +
           efd::SerieEmTresPosicoes(serie) + " ELSE " + serie + " END";
}
static std::string Monofasico()
{
    return "COALESCE(v.tributacao_monofasica, 0) <> 0";
}

// An amount of C100 as it is stored, formed by the file's writer (FormasC100);
// none where the field is blank: on the situations without values, or when
// `ouQuando` holds.
static std::string Valor(const std::string& x, const std::string& ouQuando = {})
{
    return efd::NaSituacao(efd::kSituacoesSemValores, "NULL", "CAST(" + x + " AS numeric)", ouQuando);
}

// The columns of one document (v the document with its items' sums, see
// DocumentosComSomas), the same for inputs and outputs up to the values that
// the caller gives.
static std::string C100(const std::string& dt_e_s, const std::string& vl_doc, const std::string& ind_frt, const std::string& fcp, const TFormaC100& f)
{
    const std::string nfce = Nfce(f);
    const std::string nfceIcms = f.IcmsNfceEmBranco ? nfce : "";
    const std::string chave = "CASE WHEN " + ModeloC100(f.Nfce) + " IN ('55', '65')" +
        (f.ChaveDeTerceiros ? "" : " AND (CAST(:data_inicial AS date) >= DATE '2012-04-01' OR v.emitente = 'P')") +
        " THEN v.chave_acesso ELSE ' ' END";
    return "SELECT 'C100' \"REG\", v.tipo_documento \"IND_OPER\", " + IndEmitOuEmitente("v") + " \"IND_EMIT\","
        " " + efd::BrancoNaSituacao(efd::kSituacoesSemValores, "v.cod_part", nfce) + " \"COD_PART\", " + ModeloC100(f.Nfce) + " \"COD_MOD\", v.cod_sit \"COD_SIT\","
        " " + SerieC100("substr(korvo.retira_espacos(v.serie), 1, 3)", ModeloC100(f.Nfce), IndEmitOuEmitente("v"), f) + " \"SER\","
        " substr(v.documento::text, 1, 9) \"NUM_DOC\","
        " " + (f.ChaveDosAnulados ? chave : efd::BrancoNaSituacao(efd::kSituacoesSemValores, chave)) + " \"CHV_NFE\","
        " " + efd::BrancoNaSituacao(efd::kSituacoesSemValores, efd::Data("v.data_emissao")) + " \"DT_DOC\", " + efd::BrancoNaSituacao(efd::kSituacoesSemValores, efd::Data(dt_e_s)) + " \"DT_E_S\","
        " " + Valor(vl_doc) + " \"VL_DOC\", " + efd::BrancoNaSituacao(efd::kSituacoesSemValores, "v.forma_pagamento::text") + " \"IND_PGTO\","
        " " + Valor("v.vl_desc_") + " \"VL_DESC\", " + efd::BrancoNaSituacao(efd::kSituacoesSemValores, "'0,00'") + " \"VL_ABAT_NT\","
        " " + Valor("v.vl_merc_") + " \"VL_MERC\", " + efd::BrancoNaSituacao(efd::kSituacoesSemValores, ind_frt) + " \"IND_FRT\","
        " " + Valor("v.valor_frete") + " \"VL_FRT\", " + efd::BrancoNaSituacao(efd::kSituacoesSemValores, "'0,00'") + " \"VL_SEG\","
        " " + Valor("v.vl_out_da_") + " \"VL_OUT_DA\","
        " " + Valor("v.vl_bc_", nfceIcms) + " \"VL_BC_ICMS\", " + Valor("v.vl_icms_", nfceIcms) + " \"VL_ICMS\","
        " " + Valor("v.vl_bc_st_", nfce) + " \"VL_BC_ICMS_ST\", " + Valor("v.vl_st_", nfce) + " \"VL_ICMS_ST\","
        " " + Valor("v.vl_ipi_", nfce) + " \"VL_IPI\", " + Valor("v.vl_pis_", nfce) + " \"VL_PIS\","
        " " + Valor("v.vl_cofins_", nfce) + " \"VL_COFINS\", " + efd::BrancoNaSituacao(efd::kSituacoesSemValores, "'0,00'", nfce) + " \"VL_PIS_ST\","
        " " + efd::BrancoNaSituacao(efd::kSituacoesSemValores, "'0,00'", nfce) + " \"VL_COFINS_ST\","
        " v.valor_total \"VALOR_TOTAL\", v.vl_merc_ \"TOTAL_ITEM\", v.id_nota_fiscal \"ID_NOTA_FISCAL\","
        " v.id_entidade \"ID_ENTIDADE\", v.uf \"UF\","
        " CASE WHEN v.cod_sit IN ('02', '03', '04', '05') THEN NULL ELSE v.data_emissao END data_documento,"
        " v.monofasica_ \"TRIBUTACAO_MONOFASICA\","
        " substr(replace(v.observacoes, E'\\r', ' '), 1, 247) \"OBSERVACOES\","
        " v.geraregistroitem \"GERAREGISTROITEM\", " + fcp + " total_fundo_combate_pobreza";
}

// The amounts of C100, rounded to two decimals in every layout.
static const TFormasDoRegistro& FormasC100()
{
    static const TFormasDoRegistro formas{{{"VL_DOC", Arredondado(2)}, {"VL_DESC", Arredondado(2)},
                                           {"VL_MERC", Arredondado(2)}, {"VL_FRT", Arredondado(2)},
                                           {"VL_OUT_DA", Arredondado(2)}, {"VL_BC_ICMS", Arredondado(2)},
                                           {"VL_ICMS", Arredondado(2)}, {"VL_BC_ICMS_ST", Arredondado(2)},
                                           {"VL_ICMS_ST", Arredondado(2)}, {"VL_IPI", Arredondado(2)},
                                           {"VL_PIS", Arredondado(2)}, {"VL_COFINS", Arredondado(2)}},
                                          {}};
    return formas;
}

// A side's documents of C100 (tipo_nota) with the columns that C100 reads,
// as the document views give them, and beside them `somas`, the sums of each
// document's items (v the item row), one row per document with items. Summed
// document by document while the documents are read, the month's items need
// no sort of their wide view rows by every document column, nor a lookup of
// the view per document.
static std::string DocumentosComSomas(const std::string& tipoNota, const std::string& somas)
{
    return " FROM (SELECT nf.id_nota_fiscal, nf.codigo_empresa, nf.registro_efd,"
        " COALESCE(nf.tipo_documento, CASE nf.tipo_nota WHEN 'E' THEN '0' ELSE '1' END) tipo_documento,"
        " nf.emitente, e.codigo_entidade::text cod_part, nf.modelo, nf.cod_sit, nf.serie, nf.documento, nf.chave_acesso,"
        " nf.data_emissao, nf.data_saida_entrada, nf.valor_total, nf.forma_pagamento, nf.modalidade_frete,"
        " nf.valor_frete, nf.vlr_combate_pobreza_tot, nf.possui_regime_especial, nf.gerar_registro_item geraregistroitem,"
        " nf.observacoes, e.id_entidade, e.uf, s.*"
        "  FROM korvo_nfe.nota_fiscal nf"
        "  JOIN korvo_ven.entidade e ON e.id_entidade = nf.id_entidade"
        "  JOIN korvo_fis.empresa emp ON emp.codigo_empresa = nf.codigo_empresa"
        "  CROSS JOIN LATERAL (SELECT sum(v.valor_desconto) vl_desc_, sum(v.total_item) vl_merc_,"
        " sum(v.despesas_acessorias) vl_out_da_, sum(v.vlr_ipi_item) vl_ipi_, max(v.tributacao_monofasica) monofasica_, " + somas +
        "  FROM korvo_nfe.item_nota v WHERE v.id_nota_fiscal = nf.id_nota_fiscal GROUP BY v.id_nota_fiscal) s"
        " WHERE nf.tipo_nota = '" + tipoNota + "') v";
}
static std::string SomasIcms(const std::string& vl_bc, const std::string& vl_icms, const std::string& vl_bc_st, const std::string& vl_st, const std::string& vl_pis, const std::string& vl_cofins)
{
    return vl_bc + " vl_bc_, " + vl_icms + " vl_icms_, " + vl_bc_st + " vl_bc_st_, " + vl_st + " vl_st_, " + vl_pis +
           " vl_pis_, " + vl_cofins + " vl_cofins_";
}

// The ICMS totals of a document. Mono: the single-phase fuel rules ("017"
// on); Plano: the plain sums of the items, with the document's own total.
// An input's total is its items' book value when the document has the
// special regime and one of its items is a desonerated 090.
static std::string MonoDocEntrada()
{
    return "CASE WHEN v.possui_regime_especial = 1 AND v.desonerado_ THEN v.vl_contabil_ ELSE trunc(v.valor_total, 2) END";
}
static std::string MonoSomasDocEntrada()
{
    return ", bool_or(v.cst_icms = '090' AND v.valor_desoneracao_icms > 0) desonerado_, sum(v.valor_contabil) vl_contabil_";
}
static std::string MonoBcIcms()
{
    return "sum(CASE WHEN " + Monofasico() + " THEN 0 ELSE v.base_calculo_icms END)";
}
static std::string MonoStEntrada()
{
    return "CASE WHEN sum(v.base_calculo_icms_st) = 0 AND max(COALESCE(v.tributacao_monofasica, 0)) = 0 THEN 0"
        " ELSE sum(v.valor_icms_st) END";
}
static std::string MonoIcmsSaida()
{
    return "sum(CASE WHEN " + Monofasico() + " THEN CASE WHEN v.cst_icms = '053' AND v.indice_mistura > 0"
        " THEN v.valor_icms ELSE 0 END ELSE v.valor_icms END)";
}
static std::string MonoBcStSaida()
{
    return "sum(CASE WHEN " + Monofasico() + " THEN 0 ELSE v.base_calculo_icms_st END)";
}
static std::string MonoStSaida()
{
    return "CASE WHEN sum(v.base_calculo_icms_st) = 0 AND max(COALESCE(v.tributacao_monofasica, 0)) = 0 THEN 0"
        " ELSE sum(CASE WHEN " + Monofasico() + " THEN CASE WHEN v.cst_icms IN ('002', '015')"
        " THEN v.valor_icms + v.vicmsmonoreten ELSE 0 END ELSE v.valor_icms_st END) END";
}
static std::string PlanoDocEntrada()
{
    return "trunc(v.valor_total, 2)";
}
static std::string PlanoSomasDocEntrada()
{
    return "";
}
static std::string PlanoBcIcms()
{
    return "sum(v.base_calculo_icms)";
}
static std::string PlanoStEntrada()
{
    return "CASE WHEN sum(v.base_calculo_icms_st) = 0 THEN 0 ELSE sum(v.valor_icms_st) END";
}
static std::string PlanoIcmsSaida()
{
    return "sum(v.valor_icms)";
}
static std::string PlanoBcStSaida()
{
    return "sum(v.base_calculo_icms_st)";
}
static std::string PlanoStSaida()
{
    return PlanoStEntrada();
}

// The ICMS sums of a layout's documents, items and summaries: the
// single-phase fuel rules ("017" on) or the plain sums.
struct TRegraIcms {
    std::string (*DocEntrada)();
    std::string (*SomasDocEntrada)();  // the item sums DocEntrada reads
    std::string (*BcIcms)();
    std::string (*StEntrada)();
    std::string (*IcmsSaida)();
    std::string (*BcStSaida)();
    std::string (*StSaida)();
    TFormaSqlEFD Item;
    std::string (*C190IcmsSaida)();
    std::string (*C190StSaida)();
    std::string (*C190RedEntrada)();
    std::string (*C190Linha)();
    std::string (*C190Grupo)();
};
static std::string MonoItem(const std::string& x);
static std::string PlanoItem(const std::string& x);
static std::string MonoC190IcmsSaida();
static std::string MonoC190StSaida();
static std::string MonoC190RedEntrada();
static std::string MonoC190Linha();
static std::string MonoC190Grupo();
static std::string PlanoC190IcmsSaida();
static std::string PlanoC190StSaida();
static std::string PlanoC190RedEntrada();
static std::string PlanoC190Linha();
static std::string PlanoC190Grupo();
const TRegraIcms kRegraMonofasica{MonoDocEntrada, MonoSomasDocEntrada, MonoBcIcms, MonoStEntrada, MonoIcmsSaida, MonoBcStSaida, MonoStSaida,
                                  MonoItem, MonoC190IcmsSaida, MonoC190StSaida, MonoC190RedEntrada, MonoC190Linha,
                                  MonoC190Grupo};
const TRegraIcms kRegraPlana{PlanoDocEntrada, PlanoSomasDocEntrada, PlanoBcIcms, PlanoStEntrada, PlanoIcmsSaida, PlanoBcStSaida, PlanoStSaida,
                             PlanoItem, PlanoC190IcmsSaida, PlanoC190StSaida, PlanoC190RedEntrada, PlanoC190Linha,
                             PlanoC190Grupo};

// The documents of the period; `fcp_entrada` is the control column of the
// FCP total of inputs and `somas_entrada` the item sums it reads, `situacao`
// the situations left out, `regra` the single-phase or the plain sums.
// VL_MERC is the goods' value, the sum of the document's items, in and out.
static std::string RegistroC100(const std::string& fcp_entrada, const std::string& somas_entrada, const std::string& situacao, const TRegraIcms& regra, const TFormaC100& f = {})
{
    const std::string frt = efd::IndFrt("v.modalidade_frete", *f.Frete);
    const std::string frtSaida = f.Nfce ? "CASE WHEN v.modelo = '65' THEN '9' ELSE " + frt + " END" : frt;
    return C100("GREATEST(v.data_saida_entrada, v.data_emissao)", regra.DocEntrada(), frt, fcp_entrada, f)
        + DocumentosComSomas("E", SomasIcms(regra.BcIcms(), "sum(v.valor_icms)", "sum(v.base_calculo_icms_st)", regra.StEntrada(), "sum(round(v.valor_pis, 2))", "sum(round(v.valor_cofins, 2))") + regra.SomasDocEntrada() + somas_entrada)
        + " WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND v.registro_efd = 'C100'" + situacao
        + "   AND" + EntradaNoPeriodo("v")
        + " UNION ALL "
        + C100("v.data_emissao", "trunc(v.valor_total, 2)", frtSaida, "v.vlr_combate_pobreza_tot", f)
        + DocumentosComSomas("S", SomasIcms(regra.BcIcms(), regra.IcmsSaida(), regra.BcStSaida(), regra.StSaida(), "sum(v.valor_pis)", "sum(v.valor_cofins)"))
        + " WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND v.registro_efd = 'C100'" + situacao
        + "   AND" + SaidaNoPeriodo("v");
}
static std::string C100Ordem()
{
    return " ORDER BY 2, \"ID_NOTA_FISCAL\"";
}
static std::string SemDenegadosNemInutilizados()
{
    return " AND v.cod_sit NOT IN ('04', '05')";
}

// "019" adds the FCP-ST of the items to the FCP total of inputs.
const std::string kRegistroC100 =
    RegistroC100("v.vlr_combate_pobreza_tot + v.vl_fcp_st_", ", sum(v.valor_fcp_st) vl_fcp_st_", SemDenegadosNemInutilizados(), kRegraMonofasica) + C100Ordem();
const std::string kRegistroC100SemFcpSt = RegistroC100("v.vlr_combate_pobreza_tot", "", SemDenegadosNemInutilizados(), kRegraMonofasica) + C100Ordem();

// Layouts before "017" list the denied documents (04) and the invalidated
// NF-e and NFC-e numbers (05) too: an invalidated number's line carries its
// series and number, blanks elsewhere, and no document, so no child line
// follows it. They have no single-phase rules either.
static std::string C100Inutilizado(const std::string& ind_oper, const std::string& mod, const std::string& tabela, const TFormaC100& f)
{
    return "SELECT 'C100', " + ind_oper + ", '0', ' ', '" + mod + "', '05', " +
        SerieC100("substr(korvo.retira_espacos(u.serie), 1, 3)", "'" + mod + "'", "'0'", f) + ","
        " substr(n.numero::text, 1, 9),"
        // blanks, and no amounts
        " ' ', ' ', ' ', NULL, ' ', NULL, ' ', NULL, ' ', NULL, ' ', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, ' ', ' ',"
        " NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"
        "  FROM " + tabela + " u"
        "  CROSS JOIN LATERAL generate_series(u.numero_inicial, u.numero_final) n (numero)"
        " WHERE u.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo()
        + "   AND u.data_inutilizacao >= CAST(:data_inicial AS date)"
        "   AND u.data_inutilizacao < CAST(:data_final AS date) + 1";
}
// An NF-e range taken without its operation: an entry when its series is the
// company's series of raw-material entries or of returns of its exits.
static std::string IndOperInutilizado()
{
    return "COALESCE(NULLIF(btrim(u.ind_oper), ''), CASE WHEN EXISTS (SELECT 1 FROM korvo_ven.parametros pv"
        " WHERE pv.codigo_empresa = u.codigo_empresa AND btrim(u.serie) IN (btrim(pv.serie_materia_prima),"
        " btrim(pv.serie_retorno_saida))) THEN '0' ELSE '1' END)";
}
// Before 2.0.13 the file knows no NFC-e: an invalidated NF-e number is an
// output's, and the points of sale's invalidated numbers are not listed.
static std::string RegistroC100ComInutilizadas(const TFormaC100& f)
{
    return RegistroC100("v.vlr_combate_pobreza_tot", "", "", kRegraPlana, f)
        + " UNION ALL "
        + C100Inutilizado(f.Nfce ? IndOperInutilizado() : "'1'", "55", "korvo_mat.inutilizacao_nfe", f)
        + (f.Nfce ? " UNION ALL " + C100Inutilizado("'1'", "65", "korvo_pdv.inutilizacao_nfce", f) : "")
        // The invalidated numbers, which have no document, by model, series and number.
        + C100Ordem() + ", 5, 7, 8";
}
const std::string kRegistroC100ComInutilizadas = RegistroC100ComInutilizadas({});
// Before 2018 IND_FRT has no own transport; before 2.0.16 the series stays as
// stored; 2.0.13 leaves an NFC-e's ICMS blank; 2.0.11 and older have no NFC-e;
// up to 2011 IND_FRT has the first table, and in 2009 and 2010 a void
// document has no key.
const std::string kRegistroC100_011 = RegistroC100ComInutilizadas({.Frete = &efd::kFreteDe2012});
const std::string kRegistroC100_008 =
    RegistroC100ComInutilizadas({.IcmsNfceEmBranco = true, .SerieEmTresPosicoes = false, .Frete = &efd::kFreteDe2012});
const std::string kRegistroC100_007 =
    RegistroC100ComInutilizadas({.Nfce = false, .SerieEmTresPosicoes = false, .Frete = &efd::kFreteDe2012});
const std::string kRegistroC100_004 = RegistroC100ComInutilizadas(
    {.Nfce = false, .ChaveDeTerceiros = true, .SerieEmTresPosicoes = false, .Frete = &efd::kFreteAte2011});
const std::string kRegistroC100_003 = RegistroC100ComInutilizadas(
    {.Nfce = false, .SerieEmTresPosicoes = false, .Frete = &efd::kFreteAte2011, .ChaveDosAnulados = false});

// The item columns of one document; the caller gives the differences: the
// bases and the side. The text fields and the numbers leave the server as
// they are stored: the file's writer forms them (FormasC170), exactly as the
// expressions this query held did, which spares the server a quarter of the
// month's item stream.
static std::string C170(const std::string& cod_item, const std::string& descr, const std::string& vl_item, const std::string& vl_bc, const std::string& vl_icms, const std::string& vl_bc_st, const std::string& vl_st, bool saida)
{
    return "SELECT 'C170' \"REG\","
        " ROW_NUMBER() OVER (PARTITION BY v.tipo_documento, v.id_nota_fiscal ORDER BY v.numero_item, v.id_item_nota)"
        " \"NUM_ITEM\","
        " " + cod_item + " \"COD_ITEM\", " + descr + " \"DESCR_COMPL\","
        " v.quantidade \"QTD\", btrim(v.unidade_medida) \"UNID\","
        " " + vl_item + " \"VL_ITEM\", v.valor_desconto \"VL_DESC\","
        " COALESCE(v.ind_mov, 1) \"IND_MOV\", v.cst_icms \"CST_ICMS\", v.cfop \"CFOP\", v.cfop \"COD_NAT\","
        " " + vl_bc + " \"VL_BC_ICMS\", v.aliquota_icms \"ALIQ_ICMS\", " + vl_icms + " \"VL_ICMS\","
        " " + vl_bc_st + " \"VL_BC_ICMS_ST\", v.aliquota_icms_st \"ALIQ_ST\", " + vl_st + " \"VL_ICMS_ST\","
        " '0' \"IND_APUR\", v.cst_ipi \"CST_IPI\", ' ' \"COD_ENQ\","
        " v.base_calculo_ipi \"VL_BC_IPI\", v.aliquota_ipi \"ALIQ_IPI\", v.vlr_ipi_item \"VL_IPI\","
        " v.cst_pis \"CST_PIS\", v.base_calculo_pis \"VL_BC_PIS\", v.aliquota_pis \"ALIQ_PIS\","
        " ' ' \"QUANT_BC_PIS\", ' ' \"ALIQ_PIS_QUANT\", v.valor_pis \"VL_PIS\","
        " v.cst_cofins \"CST_COFINS\", v.base_calculo_cofins \"VL_BC_COFINS\", v.aliquota_cofins \"ALIQ_COFINS\","
        " ' ' \"QUANT_BC_COFINS\", ' ' \"ALIQ_COFINS_QUANT\", v.valor_cofins \"VL_COFINS\","
        " COALESCE(NULLIF(btrim(v.cod_cta_item), ''), ' ') \"COD_CTA\", '0,00' \"VL_ABAT_NT\","
        " " + std::string(saida ? "true" : "false") + " \"" + kColunaSaida + "\","
        " v.id_item_nota \"ID_ITEM_NOTA\", v.numero_item \"NUMERO_ITEM_\","
        + ChavesDocumento();
}

// The forms of the C170 fields by layout: A of the amounts and rates, A4 of
// the PIS and COFINS rates, rounded or, in "015" and older, truncated; up to
// "003" those rates have two decimals (Guia 2.0.0 to 2.0.5). The PIS and
// COFINS values of entries are rounded in every layout, those of outputs
// take A; the item's value is truncated and the quantity cut to three
// decimals and written with five. Not the record table's forms: those are
// the Guia's.
struct TFormasC170 {
    const char* Desde;
    TFormaCampoEFD A, A4;
};
constexpr TFormasC170 kFormasC170[] = {
    {"016", Arredondado(2), Arredondado(4)},
    {"004", Truncado(2), Truncado(4)},
    {"002", Truncado(2), Truncado(2)},
};
static TFormasDoRegistro FormasC170(const TFormasC170& a)
{
    auto lado = [&a](TFormaCampoEFD pc) {
        return std::vector<std::pair<std::string, TFormaCampoEFD>>{
            {"DESCR_COMPL", Descricao()}, {"QTD", Truncado(3, 5)}, {"VL_ITEM", Truncado(2)}, {"VL_DESC", a.A},
            {"CST_ICMS", ZerosAEsquerda(3)}, {"CFOP", Natureza()}, {"COD_NAT", Natureza()}, {"VL_BC_ICMS", a.A},
            {"ALIQ_ICMS", a.A}, {"VL_ICMS", a.A}, {"VL_BC_ICMS_ST", a.A}, {"ALIQ_ST", a.A}, {"VL_ICMS_ST", a.A},
            {"CST_IPI", ZerosAEsquerda(2)}, {"VL_BC_IPI", a.A}, {"ALIQ_IPI", a.A}, {"VL_IPI", a.A},
            {"CST_PIS", ZerosAEsquerda(2)}, {"VL_BC_PIS", a.A}, {"ALIQ_PIS", a.A4}, {"VL_PIS", pc},
            {"CST_COFINS", ZerosAEsquerda(2)}, {"VL_BC_COFINS", a.A}, {"ALIQ_COFINS", a.A4}, {"VL_COFINS", pc}};
    };
    return {lado(Arredondado(2)), lado(a.A)};
}
static const TFormasDoRegistro& FormasC170(const TLeiauteEFD& l)
{
    static const std::vector<TFormasDoRegistro> formas = [] {
        std::vector<TFormasDoRegistro> f;
        for (const TFormasC170& a : kFormasC170) f.push_back(FormasC170(a));
        return f;
    }();
    size_t i = 0;
    while (i + 1 < std::size(kFormasC170) && !l.Desde(kFormasC170[i].Desde)) ++i;
    return formas[i];
}

// The numbers that the writer forms are read as the server's text (named
// on the query's first opening); both sides' fields have the same names.
static TCatalogoEFD::AntesDeAbrir NumerosEmTexto(const char* registro)
{
    return [registro](TQuery& q, TGeradorEFD& g) {
        if (q.KeepsNumericText()) return;
        for (const auto& [campo, forma] : FormasDoRegistro(registro, g.Catalogo().Leiaute())->Entrada)
            q.KeepNumericText(campo);
    };
}

// The single-phase rules of the items ("017" on) zero their ICMS and ST.
static std::string MonoItem(const std::string& x)
{
    return "CASE WHEN v.registro_c100_monofasica = 1 THEN 0 ELSE " + x + " END";
}
static std::string PlanoItem(const std::string& x)
{
    return x;
}

// The items of the documents of a scope (one document, or the month's) on
// the inputs' side and on the outputs'; `regra` the single-phase or the
// plain sums. The first layouts leave out an item of quantity 0, which takes
// no number either.
static std::string RegistroC170(const std::string& escopo, const std::string& escopoSaida, const std::string& ordem, const TRegraIcms& regra, bool semQuantidadeZero = false)
{
    const std::string quantidade = semQuantidadeZero ? " AND v.quantidade <> 0" : "";
    return "SELECT * FROM ("
        + C170(CodItemEntrada("v", "pp0"), "COALESCE(pp0.descricao, m.nome, v.descricao)", "v.total_item", regra.Item("v.base_calculo_icms"), regra.Item("v.valor_icms"), regra.Item("v.base_calculo_icms_st"), "CASE WHEN v.base_calculo_icms_st = 0 THEN 0 ELSE v.valor_icms_st END", false)
        + "  FROM korvo_fis.v_nota_entrada_icms v" + ProdutoPrincipal("v", "pp0")
        + "  LEFT JOIN korvo_mat.material m ON m.codigo_material = v.codigo_material"
        " WHERE" + escopo + " AND v.geraregistroitem = 1 AND" + NaoCanceladoDenegadoNemInutilizado("v") + quantidade
        + " UNION ALL "
        + C170(CodItemSaida("v"), "COALESCE(p.descricao, m.nome, v.descricao)", "v.total_item", regra.Item("v.base_calculo_icms"), "v.valor_icms", regra.Item("v.base_calculo_icms_st"), regra.Item("CASE WHEN v.base_calculo_icms_st = 0 THEN 0 ELSE v.valor_icms_st END"), true)
        + "  FROM korvo_fis.v_nota_saida_icms v"
        "  LEFT JOIN korvo_ven.produto p ON p.codigo_produto = v.codigo_produto"
        "  LEFT JOIN korvo_mat.material m ON m.codigo_material = v.codigo_material"
        " WHERE" + escopoSaida + " AND v.geraregistroitem = 1 AND" + NaoCanceladoDenegadoNemInutilizado("v") + quantidade + ") i"
        " ORDER BY " + ordem;
}

// One document's items, and the month's in the numbering's own order, so
// that they need no further sort.
const char* const kItemDoDocumento = " v.id_nota_fiscal = :ID_NOTA_FISCAL";
const char* const kOrdemDoDocumento = "\"NUM_ITEM\"";
const std::string kOrdemDoMesC170 = OrdemDoMes() + "\"NUMERO_ITEM_\", \"ID_ITEM_NOTA\"";
const std::string kRegistroC170 = RegistroC170(kItemDoDocumento, kItemDoDocumento, kOrdemDoDocumento, kRegraMonofasica);
const std::string kRegistroC170Mes = RegistroC170(EntradasDoMes(), SaidasDoMes(), kOrdemDoMesC170, kRegraMonofasica);
// "016" and older have no single-phase rules.
const std::string kRegistroC170_016 = RegistroC170(kItemDoDocumento, kItemDoDocumento, kOrdemDoDocumento, kRegraPlana);
const std::string kRegistroC170Mes_016 = RegistroC170(EntradasDoMes(), SaidasDoMes(), kOrdemDoMesC170, kRegraPlana);
// The first layouts without the items of quantity 0.
const std::string kRegistroC170_004 = RegistroC170(kItemDoDocumento, kItemDoDocumento, kOrdemDoDocumento, kRegraPlana, true);
const std::string kRegistroC170Mes_004 = RegistroC170(EntradasDoMes(), SaidasDoMes(), kOrdemDoMesC170, kRegraPlana, true);

// The analytical summary per CST, CFOP and rate; its amounts leave the
// server as summed and the file's writer forms them (FormasC190).
static std::string C190(const std::string& vl_bc, const std::string& vl_icms, const std::string& vl_bc_st, const std::string& vl_st, const std::string& vl_red, const std::string& mono)
{
    return "SELECT 'C190' reg, lpad(btrim(v.cst_icms), 3, '0') cst_icms, to_char(v.cfop, 'FM0000') cfop,"
        " " + efd::NumeroComVirgula("trunc(COALESCE(v.aliquota_icms, 0), 2)") + " aliq_icms,"
        " sum(v.valor_contabil) vl_opr, " + vl_bc + " vl_bc_icms, " + vl_icms + " vl_icms, " + vl_bc_st + " vl_bc_icms_st,"
        " " + vl_st + " vl_icms_st, " + vl_red + " vl_red_bc, sum(CASE WHEN v.aliquota_ipi > 0 THEN v.vlr_ipi_item ELSE 0 END) vl_ipi,"
        " ' ' cod_obs, " + mono + " monofasica," + ChavesDocumento();
}

// The amounts of C190 in every layout: the operations' value and the
// reduction rounded, the others truncated.
static const TFormasDoRegistro& FormasC190()
{
    static const TFormasDoRegistro formas{{{"VL_OPR", Arredondado(2)}, {"VL_BC_ICMS", Truncado(2)},
                                           {"VL_ICMS", Truncado(2)}, {"VL_BC_ICMS_ST", Truncado(2)},
                                           {"VL_ICMS_ST", Truncado(2)}, {"VL_RED_BC", Arredondado(2)},
                                           {"VL_IPI", Truncado(2)}},
                                          {}};
    return formas;
}

// The single-phase rules of the summaries ("017" on): the fuel's own ICMS
// and ST, a line of their own, and the desonerated base in the reduction.
static std::string MonoC190IcmsSaida()
{
    return MonoIcmsSaida();
}
static std::string MonoC190StSaida()
{
    return "sum(CASE WHEN " + Monofasico() + " THEN CASE WHEN v.cst_icms IN ('002', '015')"
        " THEN v.valor_icms + v.vicmsmonoreten ELSE 0 END"
        " WHEN v.base_calculo_icms_st = 0 THEN 0 ELSE v.valor_icms_st END)";
}
static std::string MonoC190RedEntrada()
{
    return "sum(v.valor_reducao_base_calculo)"
        " + sum(COALESCE(v.base_desoneracao_icms, 0) * COALESCE(v.aliquota_desoneracao_icms, 0) / 100)";
}
static std::string MonoC190Linha()
{
    return "CASE WHEN " + Monofasico() + " THEN 1 ELSE 0 END";
}
static std::string MonoC190Grupo()
{
    return ", " + MonoC190Linha();
}
static std::string PlanoC190IcmsSaida()
{
    return "sum(v.valor_icms)";
}
static std::string PlanoC190StSaida()
{
    return "sum(CASE WHEN v.base_calculo_icms_st = 0 THEN 0 ELSE v.valor_icms_st END)";
}
static std::string PlanoC190RedEntrada()
{
    return "sum(v.valor_reducao_base_calculo)";
}
static std::string PlanoC190Linha()
{
    return "0";
}
static std::string PlanoC190Grupo()
{
    return "";
}

// The summaries of the documents of a scope (one document, or the month's)
// on the inputs' side and on the outputs'.
static std::string RegistroC190(const std::string& escopo, const std::string& escopoSaida, const std::string& ordem, const TRegraIcms& regra)
{
    return "SELECT * FROM ("
        + C190(regra.BcIcms(), "sum(v.valor_icms)", "sum(v.base_calculo_icms_st)", "sum(CASE WHEN v.base_calculo_icms_st = 0 THEN 0 ELSE v.valor_icms_st END)", regra.C190RedEntrada(), "0")
        + "  FROM korvo_fis.v_nota_entrada_icms v"
        " WHERE" + escopo + " AND" + NaoCanceladoDenegadoNemInutilizado("v")
        + " GROUP BY v.id_nota_fiscal, v.tipo_documento, v.cst_icms, v.cfop, trunc(COALESCE(v.aliquota_icms, 0), 2)"
        " UNION ALL "
        + C190(regra.BcIcms(), regra.C190IcmsSaida(), regra.BcStSaida(), regra.C190StSaida(), "sum(v.valor_reducao_base_calculo)", regra.C190Linha())
        + "  FROM korvo_fis.v_nota_saida_icms v"
        " WHERE" + escopoSaida + " AND" + NaoCanceladoDenegadoNemInutilizado("v")
        + " GROUP BY v.id_nota_fiscal, v.tipo_documento, v.cst_icms, v.cfop, trunc(COALESCE(v.aliquota_icms, 0), 2)"
        + regra.C190Grupo() +
        ") r ORDER BY " + ordem + "cst_icms, cfop, aliq_icms, monofasica";
}

const std::string kRegistroC190 = RegistroC190(" v.id_nota_fiscal = :id_nota_fiscal", " v.id_nota_fiscal = :id_nota_fiscal", "", kRegraMonofasica);
const std::string kRegistroC190Mes = RegistroC190(EntradasDoMes(), SaidasDoMes(), OrdemDoMes(), kRegraMonofasica);
const std::string kRegistroC190_016 = RegistroC190(" v.id_nota_fiscal = :id_nota_fiscal", " v.id_nota_fiscal = :id_nota_fiscal", "", kRegraPlana);
const std::string kRegistroC190Mes_016 = RegistroC190(EntradasDoMes(), SaidasDoMes(), OrdemDoMes(), kRegraPlana);

// DIFAL and FCP of a document to another state; inputs swap the two totals.
// Up to 3.0.1 each state's share goes to its own field also for entries; from
// 3.0.3 an entry's two shares change places.
std::string SqlRegistroC101(const std::string& doc, const TLeiauteEFD&)
{
    // A return (an entry) gives each state its share back: the consumer's state
    // is the sender's (VL_ICMS_UF_REM), as the Guias from 2.0.19 print the example.
    const std::string destino =
        "CASE WHEN nf.tipo_nota = 'E' THEN nf.vr_icms_inter_uf_rem_tot ELSE nf.vlr_icms_inter_uf_destino_tot END";
    const std::string remetente =
        "CASE WHEN nf.tipo_nota = 'E' THEN nf.vlr_icms_inter_uf_destino_tot ELSE nf.vr_icms_inter_uf_rem_tot END";
    return std::string() +
    "SELECT DISTINCT 'C101' reg, " + efd::Arredondado("nf.vlr_combate_pobreza_tot", 2) + " vl_fcp_uf_dest,"
    " " + efd::Arredondado(destino, 2) + " vl_icms_uf_dest,"
    " " + efd::Arredondado(remetente, 2) + " vl_icms_uf_rem,"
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

const TFormasDoRegistro* FormasDoRegistro(const std::string& registro, const TLeiauteEFD& l)
{
    if (registro == "C100") return &FormasC100();
    if (registro == "C190") return &FormasC190();
    return registro == "C170" ? &FormasC170(l) : nullptr;
}

void DefinirConsultasBlocoC(TCatalogoEFD& c)
{
    c.Definir("Q_RegistroC100", c.Leiaute().Desde("019")   ? kRegistroC100
                                : c.Leiaute().Desde("017") ? kRegistroC100SemFcpSt
                                : c.Leiaute().Desde("012") ? kRegistroC100ComInutilizadas
                                : c.Leiaute().Desde("009") ? kRegistroC100_011
                                : c.Leiaute().Desde("008") ? kRegistroC100_008
                                : c.Leiaute().Desde("005") ? kRegistroC100_007
                                : c.Leiaute().ChaveDasNFeDeTerceiros ? kRegistroC100_004
                                                           : kRegistroC100_003,
              NumerosEmTexto("C100"));
    c.Definir("Q_RegistroC101", SqlRegistroC101(":id_nota_fiscal", c.Leiaute()));
    const TLeiauteEFD& l = c.Leiaute();
    c.Definir("Q_RegistroC170", l.Desde("017")   ? kRegistroC170
                                : l.Desde("005") ? kRegistroC170_016
                                                 : kRegistroC170_004,
              NumerosEmTexto("C170"));
    c.Definir("Q_RegistroC190", l.Desde("017") ? kRegistroC190 : kRegistroC190_016, NumerosEmTexto("C190"));
    // The month forms that the block reads alongside its documents.
    c.Definir("Q_RegistroC170" + SufixoMes(),
              l.Desde("017")   ? kRegistroC170Mes
              : l.Desde("005") ? kRegistroC170Mes_016
                               : kRegistroC170Mes_004,
              NumerosEmTexto("C170"));
    c.Definir("Q_RegistroC190" + SufixoMes(), l.Desde("017") ? kRegistroC190Mes : kRegistroC190Mes_016,
              NumerosEmTexto("C190"));
    // Only the documents with the DIFAL total that its query needs.
    c.Definir("Q_RegistroC101" + SufixoMes(),
              SqlFilhoDoMes(SqlRegistroC101(DocumentoDoMes(), c.Leiaute()), "nf.vlr_icms_inter_uf_destino_tot > 0"));
    // COD_MOD of the first line of Q_RegistroC100 (in its order), without
    // summing the month: the first document of the period that has its view
    // rows, the documents taken in that order so that the search stops there.
    c.Definir("Q_ModeloPrimeiroC100",
              "SELECT " + ModeloC100(c.Leiaute().Desde("008")) + " \"COD_MOD\" FROM (" + DocumentosC100DoMes() + " ORDER BY 1, 2) d"
              " CROSS JOIN LATERAL (SELECT v.modelo FROM korvo_fis.v_nota_fiscal_icms v"
              " WHERE v.id_nota_fiscal = d.id_ LIMIT 1) v ORDER BY d.oper_, d.id_ LIMIT 1");
    DefinirConsultasBlocoCFilhos(c);
    DefinirConsultasBlocoCCupons(c);
    DefinirConsultasBlocoCConsumidor(c);
}

} // namespace korvo
