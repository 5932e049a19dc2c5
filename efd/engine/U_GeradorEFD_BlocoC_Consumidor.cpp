// The consumer notes of model 02 of block C (C300 and C350 with their
// children) and the ICMS-ST item record C176, as the first layouts write them.
// A consumer note is an output whose REGISTRO_EFD is 'C300'; its booked order
// category summarises it per series and day (efd_registroc300) or writes it
// alone (efd_registroc350).
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"
#include "efd/engine/U_GeradorEFD_BlocoC_Mes.h"
#include "efd/engine/U_PasseioEFD.h"

#include <vector>

namespace korvo {

namespace {

// An item sold to the consumer: an output CFOP with a value.
std::string Vendido(const std::string& i)
{
    return " to_char(" + i + ".cfop, 'FM0000') LIKE '5%' AND " + i + ".total_item > 0 ";
}

// The period's valid consumer notes of the file's companies whose category
// has `flag`, with at least one sold item.
std::string NotasConsumidor(const std::string& flag)
{
    return "  FROM korvo_nfe.nota_fiscal n"
           "  JOIN korvo_ven.categoria_pedido cp ON cp.categoria = n.categoria AND cp.livro_fiscal = 1"
           "   AND cp." + flag + " = 1"
           " WHERE n.tipo_nota = 'S' AND n.registro_efd = 'C300' AND n.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo()
           + "   AND" + SaidaNoPeriodo("n") + "AND" + NaoCanceladoDenegadoNemInutilizado("n")
           + "   AND EXISTS (SELECT 1 FROM korvo_nfe.item_nota iv WHERE iv.id_nota_fiscal = n.id_nota_fiscal"
             " AND" + Vendido("iv") + ")";
}

// A note's sums over its items, beside its own columns.
std::string SomaItens(const std::string& coluna)
{
    return "(SELECT COALESCE(sum(it." + coluna + "), 0) FROM korvo_nfe.item_nota it WHERE it.id_nota_fiscal = n.id_nota_fiscal)";
}

// The summary of one series and day: the day's valid notes of that series.
const std::string kRegistroC300 =
    "SELECT 'C300' \"REG\", '02' \"COD_MOD\", n.serie \"SER\", ' ' \"SUB\", min(n.documento)::text \"NUM_DOC_INI\","
    " max(n.documento)::text \"NUM_DOC_FIN\", " + efd::Data("min(n.data_emissao)") + " \"DT_DOC\","
    " " + efd::ValorTruncadoOuZero("sum(n.valor_total)") + " \"VL_DOC\","
    " " + efd::ValorTruncadoOuZero("sum(" + SomaItens("valor_pis") + ")") + " \"VL_PIS\","
    " " + efd::ValorTruncadoOuZero("sum(" + SomaItens("valor_cofins") + ")") + " \"VL_COFINS\", ' ' \"COD_CTA\","
    " COALESCE(n.serie, '') serie_, CAST(n.data_emissao AS date) dia_"
    + NotasConsumidor("efd_registroc300")
    + " GROUP BY n.serie, CAST(n.data_emissao AS date) ORDER BY dia_, serie_";

// A note of the current summary: of its series and day and within its numbers,
// so that each note belongs to one summary.
std::string DoResumo(const std::string& n)
{
    return " COALESCE(" + n + ".serie, '') = COALESCE(CAST(:serie AS varchar), '')"
           " AND CAST(" + n + ".data_emissao AS date) = CAST(:dia AS date)"
           " AND " + n + ".documento BETWEEN :doc_inicial AND :doc_final ";
}

// The summary's cancelled numbers.
const std::string kRegistroC310 =
    "SELECT 'C310' \"REG\", n.documento::text \"NUM_DOC_CANC\""
    "  FROM korvo_nfe.nota_fiscal n"
    "  JOIN korvo_ven.categoria_pedido cp ON cp.categoria = n.categoria AND cp.livro_fiscal = 1 AND cp.efd_registroc300 = 1"
    " WHERE n.tipo_nota = 'S' AND n.registro_efd = 'C300' AND n.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo()
    + "   AND n.cod_sit IN (" + efd::kSituacoesCanceladas + ") AND" + DoResumo("n")
    + " ORDER BY n.documento";

// The sold items of the summary's valid notes (a cancelled note's items count nowhere).
std::string ItensDoResumo()
{
    return "  FROM korvo_nfe.nota_fiscal n"
           "  JOIN korvo_ven.categoria_pedido cp ON cp.categoria = n.categoria AND cp.livro_fiscal = 1 AND cp.efd_registroc300 = 1"
           "  JOIN korvo_nfe.item_nota i ON i.id_nota_fiscal = n.id_nota_fiscal AND" + Vendido("i")
           + " WHERE n.tipo_nota = 'S' AND n.registro_efd = 'C300' AND n.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo()
           + "   AND" + NaoCanceladoDenegadoNemInutilizado("n") + "AND" + DoResumo("n");
}

// The analytic key of an item: its situation code, CFOP and rate.
std::string Cst(const std::string& i) { return "lpad(btrim(" + i + ".cst_icms), 3, '0')"; }
std::string Cfop(const std::string& i) { return "to_char(" + i + ".cfop, 'FM0000')"; }
std::string Aliquota(const std::string& i) { return efd::ValorTruncadoOuZero(i + ".aliquota_icms"); }

// The analytic columns of a group of items (C320 and C390 alike).
std::string Analitico(const std::string& reg)
{
    return "SELECT '" + reg + "' \"REG\", " + Cst("i") + " \"CST_ICMS\", " + Cfop("i") + " \"CFOP\","
           " " + Aliquota("i") + " \"ALIQ_ICMS\", " + efd::ValorArredondadoOuZero("sum(round(COALESCE(i.total_item, 0), 2))") + " \"VL_OPR\","
           " " + efd::ValorTruncadoOuZero("sum(COALESCE(i.base_calculo_icms, 0))") + " \"VL_BC_ICMS\","
           " " + efd::ValorTruncadoOuZero("sum(COALESCE(i.valor_icms, 0))") + " \"VL_ICMS\","
           " " + efd::ValorArredondadoOuZero("sum(COALESCE(i.valor_reducao_base_calculo, 0))") + " \"VL_RED_BC\","
           " ' ' \"COD_OBS\"";
}
std::string GrupoAnalitico()
{
    return " GROUP BY " + Cst("i") + ", " + Cfop("i") + ", " + Aliquota("i") + " ORDER BY 2, 3, 4";
}

const std::string kRegistroC320 = Analitico("C320") + ItensDoResumo() + GrupoAnalitico();

// The items of one analytic line of the summary, per item and unit.
const std::string kRegistroC321 =
    "SELECT 'C321' \"REG\", " + CodItemSaida("i") + " \"COD_ITEM\", " + efd::QuantidadeOuZero("sum(i.quantidade)") + " \"QTD\","
    " btrim(i.unidade_medida) \"UNID\", " + efd::ValorArredondadoOuZero("sum(round(COALESCE(i.total_item, 0), 2))") + " \"VL_ITEM\","
    " " + efd::ValorTruncadoOuZero("sum(i.valor_desconto)") + " \"VL_DESC\","
    " " + efd::ValorTruncadoOuZero("sum(i.base_calculo_icms)") + " \"VL_BC_ICMS\","
    " " + efd::ValorTruncadoOuZero("sum(i.valor_icms)") + " \"VL_ICMS\","
    " " + efd::ValorTruncadoOuZero("sum(i.valor_pis)") + " \"VL_PIS\","
    " " + efd::ValorTruncadoOuZero("sum(i.valor_cofins)") + " \"VL_COFINS\""
    + ItensDoResumo() + " AND " + Cst("i") + " = :cst_icms AND " + Cfop("i") + " = :cfop AND " + Aliquota("i") + " = :aliq_icms"
    " GROUP BY " + CodItemSaida("i") + ", btrim(i.unidade_medida) ORDER BY 2, 4";

// One consumer note.
const std::string kRegistroC350 =
    "SELECT 'C350' \"REG\", substr(n.serie, 1, 3) \"SER\", ' ' \"SUB\", n.documento::text \"NUM_DOC\","
    " " + efd::Data("n.data_emissao") + " \"DT_DOC\","
    " COALESCE(NULLIF(translate(n.cnpj_cpf_dest, '.-/', ''), ''), ' ') \"CNPJ_CPF\","
    " " + efd::ValorTruncadoOuZero("n.valor_total") + " \"VL_MERC\", " + efd::ValorTruncadoOuZero("n.valor_total") + " \"VL_DOC\","
    " " + efd::ValorTruncadoOuZero(SomaItens("valor_desconto")) + " \"VL_DESC\","
    " " + efd::ValorTruncadoOuZero(SomaItens("valor_pis")) + " \"VL_PIS\","
    " " + efd::ValorTruncadoOuZero(SomaItens("valor_cofins")) + " \"VL_COFINS\", ' ' \"COD_CTA\","
    " n.id_nota_fiscal \"ID_NOTA_FISCAL\""
    + NotasConsumidor("efd_registroc350") + " ORDER BY n.data_emissao, n.serie, n.documento";

std::string ItensDaNota()
{
    return "  FROM korvo_nfe.item_nota i WHERE i.id_nota_fiscal = :id_nota_fiscal AND" + Vendido("i");
}

const std::string kRegistroC370 =
    "SELECT 'C370' \"REG\", ROW_NUMBER() OVER (ORDER BY i.numero_item, i.id_item_nota)::text \"NUM_ITEM\","
    " " + CodItemSaida("i") + " \"COD_ITEM\", " + efd::QuantidadeOuZero("i.quantidade") + " \"QTD\","
    " btrim(i.unidade_medida) \"UNID\", " + efd::ValorArredondadoOuZero("i.total_item") + " \"VL_ITEM\","
    " " + efd::ValorTruncadoOuZero("i.valor_desconto") + " \"VL_DESC\""
    + ItensDaNota() + " ORDER BY i.numero_item, i.id_item_nota";

const std::string kRegistroC390 = Analitico("C390") + ItensDaNota() + GrupoAnalitico();

// The items (those the condition on i names) that have ICMS-ST and whose
// note's booked category asks for C176, with their note (n) and its partner (e).
std::string ItensComC176(const std::string& itens)
{
    return "  FROM korvo_nfe.item_nota i"
        "  JOIN korvo_nfe.nota_fiscal n ON n.id_nota_fiscal = i.id_nota_fiscal"
        "  JOIN korvo_ven.entidade e ON e.id_entidade = n.id_entidade"
        "  LEFT JOIN korvo_ven.categoria_pedido cp ON n.tipo_nota = 'S' AND cp.categoria = n.categoria"
        "  LEFT JOIN korvo_mat.categoria_nota_entrada ce ON n.tipo_nota = 'E' AND ce.sequencial_categoria_entrada = n.categoria"
        " WHERE " + itens + " AND i.aliquota_icms_st > 0"
        "   AND ((cp.livro_fiscal = 1 AND cp.efd_registroc176 = 1) OR (ce.livro_fiscal = 1 AND ce.efd_registroc176 = 1))";
}

// The ICMS-ST of an item of its own note: its note as the last entry, its
// quantity, its unit value and its ST base per unit.
const std::string kRegistroC176 =
    "SELECT 'C176' \"REG\", CASE WHEN btrim(n.modelo) IN ('01', '55') THEN btrim(n.modelo) ELSE '55' END \"COD_MOD_ULT_E\","
    " substr(n.documento::text, 1, 9) \"NUM_DOC_ULT_E\", COALESCE(NULLIF(btrim(n.serie), ''), ' ') \"SER_ULT_E\","
    " " + efd::Data("COALESCE(n.data_saida_entrada, n.data_emissao)") + " \"DT_ULT_E\","
    " e.codigo_entidade::text \"COD_PART_ULT_E\", " + efd::QuantidadeOuZero("i.quantidade") + " \"QUANT_ULT_E\","
    " " + efd::TruncadoOuZero("i.valor_unitario", 3) + " \"VL_UNIT_ULT_E\","
    " " + efd::TruncadoOuZero("i.base_calculo_icms_st / NULLIF(i.quantidade, 0)", 3) + " \"VL_UNIT_BC_ST\""
    + ItensComC176("i.id_item_nota = :id_item_nota");

} // namespace

void DefinirConsultasBlocoCConsumidor(TCatalogoEFD& c)
{
    c.Definir("Q_RegistroC176", kRegistroC176);
    // The month's items that have C176 lines, so that its query runs only under those.
    c.Definir("Q_ItensComC176" + SufixoMes(),
              SqlFilhoDoMes("SELECT i.id_item_nota \"ID_ITEM_NOTA\"" + ItensComC176("i.id_nota_fiscal = " + DocumentoDoMes())));
    c.Definir("Q_RegistroC300", kRegistroC300);
    c.Definir("Q_RegistroC310", kRegistroC310);
    c.Definir("Q_RegistroC320", kRegistroC320);
    c.Definir("Q_RegistroC321", kRegistroC321);
    c.Definir("Q_RegistroC350", kRegistroC350);
    c.Definir("Q_RegistroC370", kRegistroC370);
    c.Definir("Q_RegistroC390", kRegistroC390);
}

// Their rows in block C's tree: C176 under each item, the summaries and the
// single notes after the documents' C100 lines.
void NosBlocoCConsumidor(std::vector<TNoEFD>& nos)
{
    const std::string periodo = "data_inicial=:data_inicial data_final=:data_final";
    const std::string resumo = "serie=C300.serie_:s dia=C300.dia_:d doc_inicial=C300.NUM_DOC_INI:i doc_final=C300.NUM_DOC_FIN:i";
    const std::string nota = "id_nota_fiscal=C350.ID_NOTA_FISCAL:i";
    nos.push_back({.Registro = "C176", .Vinculo = "id_item_nota=C170.ID_ITEM_NOTA:i", .Regra = "itens_com_c176",
                   .Primeira = true});
    nos.push_back({.Registro = "C300", .Vinculo = periodo});
    nos.push_back({.Registro = "C310", .Vinculo = resumo});
    nos.push_back({.Registro = "C320", .Vinculo = resumo});
    nos.push_back({.Registro = "C321", .Sob = "C320",
                   .Vinculo = resumo + " cst_icms=C320.CST_ICMS:s cfop=C320.CFOP:s aliq_icms=C320.ALIQ_ICMS:s"});
    nos.push_back({.Registro = "C350", .Vinculo = periodo});
    nos.push_back({.Registro = "C370", .Vinculo = nota});
    nos.push_back({.Registro = "C390", .Vinculo = nota});
}

} // namespace korvo
