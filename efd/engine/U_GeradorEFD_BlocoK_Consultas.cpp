// Block K record queries: stock balances and the production of the period's
// production tables.
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "efd/engine/U_GeradorEFD_Formatos.h"
#include "frame/dados/U_RotinasBanco.h"

namespace korvo {

namespace {

std::string Qtd(const std::string& e)
{
    return "REPLACE(TO_CHAR(ROUND(COALESCE(" + e + ", 0), 3), 'fm9999999999999990.000'), '.', ',')";
}

const char* const kIni = "date_trunc('day', CAST(:data_inicial AS timestamp))";
const char* const kFim = "date_trunc('day', CAST(:data_final AS timestamp))";

// EFD item types that block K reports.
const char* const kTiposK200 = "('00', '01', '02', '03', '04', '05', '06', '10')";
const char* const kTiposInsumo = "('00', '01', '02', '03', '04', '05', '10')";

// Which orders a production query takes: those of joint production, the
// others, or, in layouts without joint-production records, all of them.
enum class TConjunta { Nao, Sim, Todas };

std::string Conjunta(TConjunta c, const char* coluna)
{
    switch (c) {
    case TConjunta::Nao: return std::string("COALESCE(") + coluna + ", 0) = 0";
    case TConjunta::Sim: return std::string("COALESCE(") + coluna + ", 0) = 1";
    case TConjunta::Todas: break;
    }
    return std::string("COALESCE(") + coluna + ", 0) IN (0, 1)";
}

// The period's production lines, one per order and product, with the order's
// dates (K230 brings them into the period) and its grouping key.
std::string Producao(TConjunta conjunta, bool ajustaDatas, const std::string& filtro)
{
    const std::string ini = "date_trunc('day', t.data_programacao)";
    const std::string fim = "date_trunc('day', t.data_encerramento)";
    const std::string dtIni = ajustaDatas ? "GREATEST(LEAST(" + ini + ", " + kFim + "), " + kIni + ")" : ini;
    const std::string dtFim = "CASE WHEN " + fim + " > " + kFim + " THEN NULL " +
                              (ajustaDatas ? "WHEN " + fim + " < " + kIni + " THEN " + kIni + " " : std::string()) +
                              "ELSE " + fim + " END";
    return "SELECT t.id_tabela_pcp, l.tipo_processo, COALESCE(f.ordem_custo, 1) ordem_custo, i.codigo_produto cod_item, "
           "i.quantidade qtde, i.quantidade_sobra qtde_sobra, "
           "CASE CAST(:TIPO_AGRUPAMENTO AS integer) WHEN 0 THEN TO_CHAR(t.data_programacao, 'YYYYMM') "
           "WHEN 1 THEN TO_CHAR(t.data_programacao, 'YYYYMMDD') ELSE CAST(t.id_tabela_pcp AS varchar) END agrupamento, " +
           dtIni + " dt_ini, " + dtFim + " dt_fim "
           "FROM korvo_pcp.tabela_pcp t "
           "JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = t.id_apuracao_icms AND a.data_inicial = " + kIni + " "
           "JOIN korvo_pcp.item_tabela_pcp i ON i.id_tabela_pcp = t.id_tabela_pcp "
           "JOIN korvo_pcp.linha_producao l ON l.id_linha_producao = t.id_linha_producao "
           "JOIN korvo_ven.produto p ON p.codigo_produto = i.codigo_produto "
           "LEFT JOIN korvo_pcp.familia f ON f.codigo_familia = p.codigo_familia_pcp "
           "WHERE " + efd::EmpresasDoArquivo("t.codigo_empresa") + " AND " + Conjunta(conjunta, "t.producao_conjunta") +
           " AND t.data_programacao < " + kFim + " + INTERVAL '1 day' "
           "AND (t.data_encerramento IS NULL OR t.data_encerramento >= " + kIni + ") AND " + filtro;
}

// The date sections of the production queries, by the period's grouping of
// documents (tipo_doc_bloco_k): each query is stated whole for each grouping,
// the other grouping's sections left in as comments.
bool SecaoAtiva(const char* nome, TDocumentoK documento)
{
    // A, B, E, F: the orders of a document merged; C, D, G to J: each order's own dates.
    static const std::string kDoAgrupamento = "ABEF";
    const bool doAgrupamento = kDoAgrupamento.find(nome[std::string(nome).size() - 1]) != std::string::npos;
    return doAgrupamento == (documento == TDocumentoK::PorAgrupamento);
}

std::string Secao(const char* nome, const std::string& corpo, TDocumentoK documento)
{
    if (SecaoAtiva(nome, documento)) return std::string("/*") + nome + "(I)*/ " + corpo + " /*" + nome + "(F)*/";
    return std::string("/*") + nome + "(R) " + SubstituiTexto(corpo, ":", "::") + " " + nome + "(R)*/";
}

// The end of merged orders: none while one of them is still open, so that the
// document stays open and its consumption runs to the period's end.
const char* const kFimDosMesclados = "CASE WHEN bool_or(x.dt_fim IS NULL) THEN NULL ELSE MAX(x.dt_fim) END";

std::string DataIni(const char* alias, TDocumentoK d)
{
    return Secao("CRITERIO-A", "TO_CHAR(MIN(x.dt_ini), 'ddmmyyyy')", d) + " " +
           Secao("CRITERIO-C", "TO_CHAR(x.dt_ini, 'ddmmyyyy')", d) + " " + alias;
}

std::string DataFim(const char* alias, TDocumentoK d)
{
    return Secao("CRITERIO-B", "TO_CHAR(" + std::string(kFimDosMesclados) + ", 'ddmmyyyy')", d) + " " +
           Secao("CRITERIO-D", "TO_CHAR(x.dt_fim, 'ddmmyyyy')", d) + " " + alias;
}

std::string Datas(TDocumentoK d) { return DataIni("DT_INI_OP", d) + ", " + DataFim("DT_FIN_OP", d); }

std::string DatasDocumento(TDocumentoK d)
{
    return Secao("CRITERIO-E", "MIN(x.dt_ini)", d) + " " + Secao("CRITERIO-G", "x.dt_ini", d) + " DT_INICIO, " +
           Secao("CRITERIO-F", kFimDosMesclados, d) + " " + Secao("CRITERIO-H", "x.dt_fim", d) + " DT_FINAL";
}

std::string GrupoDatas(TDocumentoK d)
{
    return Secao("CRITERIO-I", ", x.dt_ini", d) + " " + Secao("CRITERIO-J", ", x.dt_fim", d);
}

const char* const kCodDoc = "CAST(x.ordem_custo AS varchar) || '-' || x.agrupamento";
const char* const kTerceiros = "l.tipo_processo = 'B'";
const char* const kProprio =
    "l.tipo_processo <> 'B' AND COALESCE(t.origem, ' ') <> 'B' AND COALESCE(t.operacao, 'P') NOT IN ('C', 'R')";
const char* const kReprocessamento = "l.tipo_processo <> 'B' AND t.operacao = 'R'";

// K220: reclassification orders scheduled within the period (the order's
// product into what it produced) and product transformations closed within it.
// K220: items turned into other items within the period, from five
// sources, each giving the material and product of both sides (a source that
// knows only materials takes their main products; a source that knows only
// products, their materials): reclassification orders scheduled within the
// period (the order's product into what it produced), product
// transformations closed within it, received items that entered the stock
// as other materials (composite entries), stock adjustments of a slaughter
// price lot (the material leaving into the one entering) and order items
// shipped with lots of another product. dataDaEmissao: a composite entry
// moves on its document's issue date ("015" and older), not on its entry
// date; an issue before the period moves on the period's first day, as the
// movement must lie within the period.
std::string SqlK220(bool dataDaEmissao)
{
    auto item = [](const char* lado) {
        const std::string m = std::string(lado) + "m", x = std::string("x.") + "prod_" + (lado[0] == 'o' ? "ori" : "dest");
        return "CASE WHEN " + m + ".tipo_material = 'M' OR " + x + " IS NULL THEN 'M' || CAST(" + m +
               ".codigo_material AS varchar) ELSE " + x + " END";
    };
    auto principal = [](const std::string& material) {
        return "(SELECT MIN(pp.codigo_produto) FROM korvo_ven.produto pp WHERE pp.codigo_material = " + material +
               " AND pp.principal = 1)";
    };
    auto noPeriodo = [](const std::string& coluna) {
        return coluna + " >= " + kIni + " AND " + coluna + " < " + kFim + " + INTERVAL '1 day'";
    };
    // A source of products: their materials from the product rows.
    auto deProdutos = [](const std::string& data, const std::string& ori, const std::string& dest,
                         const std::string& qtdOri, const std::string& qtdDest, const std::string& resto) {
        return "SELECT " + data + " data, po.codigo_material mat_ori, po.codigo_produto prod_ori, pd.codigo_material "
               "mat_dest, pd.codigo_produto prod_dest, " + qtdOri + " qtd_ori, " + qtdDest + " qtd_dest " + resto +
               " JOIN korvo_ven.produto po ON po.codigo_produto = " + ori +
               " JOIN korvo_ven.produto pd ON pd.codigo_produto = " + dest;
    };
    const std::string reclassificacao = deProdutos(
        "date_trunc('day', t.data_programacao)", "o.codigo_produto", "i.codigo_produto", "i.quantidade", "i.quantidade",
        std::string("FROM korvo_pcp.tabela_pcp t "
                    "JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = t.id_apuracao_icms AND a.data_inicial = ") +
            kIni + " JOIN korvo_pcp.ordem_producao o ON o.id_ordem_producao = t.id_ordem_producao "
                   "JOIN korvo_pcp.item_tabela_pcp i ON i.id_tabela_pcp = t.id_tabela_pcp") +
        " WHERE t.operacao = 'C' AND " + efd::EmpresasDoArquivo("t.codigo_empresa") + " AND " + noPeriodo("t.data_programacao");
    const std::string transformacao =
        deProdutos("date_trunc('day', tp.data_encerramento)", "tp.codigo_produto_origem", "tp.codigo_produto_destino",
                   "tp.quantidade_origem", "tp.quantidade_destino", "FROM korvo_pcp.transformacao_produto tp") +
        " WHERE " + efd::EmpresasDoArquivo("tp.codigo_empresa") + " AND " + noPeriodo("tp.data_encerramento");
    const std::string embarque =
        deProdutos("date_trunc('day', pl.data_embarque)", "lt.codigo_produto", "ip.codigo_produto", "pl.quantidade",
                   "pl.quantidade",
                   "FROM korvo_ven.item_pedido_lote pl JOIN korvo_ven.item_pedido ip ON ip.id_item_pedido = pl.id_item_pedido "
                   "JOIN korvo_ven.pedido pe ON pe.numero_pedido = ip.numero_pedido "
                   "JOIN korvo_pcp.lote_entrada lt ON lt.id_lote_entrada = pl.id_lote_entrada") +
        " WHERE lt.codigo_produto <> ip.codigo_produto AND " + efd::EmpresasDoArquivo("pe.codigo_empresa") + " AND " +
        noPeriodo("pl.data_embarque");
    const std::string entrada = "GREATEST(nf.data_saida_entrada, nf.data_emissao)";
    const std::string movimento =
        dataDaEmissao ? "GREATEST(date_trunc('day', nf.data_emissao), " + std::string(kIni) + ")"
                      : "date_trunc('day', " + entrada + ")";
    const std::string composicao =
        "SELECT " + movimento + ", COALESCE(ie.codigo_material, "
        "it.codigo_material), " + principal("COALESCE(ie.codigo_material, it.codigo_material)") + ", ic.codigo_material, " +
        principal("ic.codigo_material") + ", ic.quantidade_origem, ic.quantidade "
        "FROM korvo_mat.item_entrada_composicao ic "
        "JOIN korvo_mat.item_entrada ie ON ie.sequencial_item_entrada = ic.sequencial_item_entrada "
        "JOIN korvo_nfe.item_nota it ON it.id_item_nota = ie.id_item_nota "
        "JOIN korvo_nfe.nota_fiscal nf ON nf.id_nota_fiscal = it.id_nota_fiscal "
        "WHERE nf.tipo_nota = 'E' AND nf.cod_sit NOT IN ('02', '03', '04', '05') AND " +
        efd::EmpresasDoArquivo("nf.codigo_empresa") + " AND " + noPeriodo(entrada);
    auto movimentos = [](const char* tipo) {
        return std::string("(SELECT me.id_ajuste_estoque, me.codigo_material, SUM(me.quantidade) quantidade "
                           "FROM korvo_mat.movimento_estoque me WHERE me.tipo_movimento = '") +
               tipo + "' AND me.id_ajuste_estoque IS NOT NULL GROUP BY me.id_ajuste_estoque, me.codigo_material)";
    };
    const std::string ajuste =
        "SELECT date_trunc('day', aj.data_ajuste), ms.codigo_material, " + principal("ms.codigo_material") + ", "
        "me.codigo_material, " + principal("me.codigo_material") + ", ms.quantidade, me.quantidade "
        "FROM korvo_mat.ajuste_estoque aj "
        "JOIN korvo_mat.almoxarifado al ON al.codigo_almoxarifado = aj.codigo_almoxarifado "
        "JOIN " + movimentos("S") + " ms ON ms.id_ajuste_estoque = aj.id_ajuste_estoque "
        "JOIN " + movimentos("E") + " me ON me.id_ajuste_estoque = aj.id_ajuste_estoque "
        "WHERE aj.id_lote_preco_abate IS NOT NULL AND " + efd::EmpresasDoArquivo("al.codigo_empresa") + " AND " +
        noPeriodo("aj.data_ajuste");
    const std::string ori = item("o"), dest = item("d");
    return "SELECT 'K220' REG, " + efd::Data("x.data") + " DT_MOV, " + ori + " COD_ITEM_ORI, " + dest +
           " COD_ITEM_DEST, " + Qtd("SUM(x.qtd_ori)") + " QTD_ORI, " + Qtd("SUM(x.qtd_dest)") + " QTD_DEST, "
           "om.codigo_material CODIGO_MATERIAL_ORI, dm.codigo_material CODIGO_MATERIAL_DEST, "
           "CASE WHEN om.tipo_material = 'M' THEN 'M' ELSE 'P' END TIPO_MATERIAL FROM (" +
           reclassificacao + " UNION ALL " + transformacao + " UNION ALL " + composicao + " UNION ALL " + ajuste +
           " UNION ALL " + embarque + ") x "
           "JOIN korvo_mat.material om ON om.codigo_material = x.mat_ori "
           "JOIN korvo_mat.material dm ON dm.codigo_material = x.mat_dest "
           "WHERE " + ori + " <> " + dest + " AND om.tipo_item_efd IN " + kTiposInsumo + " AND dm.tipo_item_efd IN " +
           kTiposInsumo + " GROUP BY x.data, om.tipo_material, om.codigo_material, x.prod_ori, dm.tipo_material, "
           "dm.codigo_material, x.prod_dest ORDER BY 2, 3, 4";
}

// QTD_ENC is the finished production, the orders' lots less their leftover
// lots, in every layout. ajustaDatas: an order's dates brought into the
// period (from "016"; 3.0.6 and 3.0.3 keep a start before the period as it is).
std::string SqlK230(TDocumentoK d, TConjunta conjunta = TConjunta::Nao, bool ajustaDatas = true)
{
    return "SELECT 'K230' REG, " + Datas(d) + ", " + kCodDoc + " COD_DOC_OP, x.cod_item COD_ITEM, " +
           Qtd("SUM(x.qtde - x.qtde_sobra)") + " QTD_ENC, x.tipo_processo TIPO_PROCESSO, SUM(x.qtde) QTDE, "
           "SUM(x.qtde_sobra) QTDE_SOBRA, x.agrupamento AGRUPAMENTO, " + DatasDocumento(d) +
           ", SUM(x.qtde - x.qtde_sobra) QTDE_ENC FROM (" + Producao(conjunta, ajustaDatas, kProprio) + ") x "
           "GROUP BY x.cod_item, x.tipo_processo, x.ordem_custo, x.agrupamento " + GrupoDatas(d) +
           " ORDER BY COD_DOC_OP, DT_INICIO, COD_ITEM";
}

// K230 of 2.0.14 over one of the server's sources of the period's orders
// (a row per order and item): one line per order number and item; the end
// of merged orders stays empty while one of them is open, so that its
// consumption runs to the period's end.
std::string SqlK230DasOrdens(const char* fonte)
{
    const std::string fim = "CASE WHEN bool_or(x.dt_fin_op IS NULL) THEN NULL ELSE MAX(x.dt_fin_op) END";
    return "SELECT x.reg REG, " + efd::Data("MIN(x.dt_ini_op)") + " DT_INI_OP, " + efd::Data(fim) +
           " DT_FIN_OP, SUBSTR(x.nro_op, 1, 30) COD_DOC_OP, x.cod_item COD_ITEM, " + Qtd("SUM(x.qtde)") +
           " QTD_ENC, x.codigo_produto CODIGO_PRODUTO, SUM(x.qtde) QTDE_ENC, MIN(x.dt_ini_op) DT_INICIO, " + fim +
           " DT_FINAL FROM " + fonte + "(CAST(:data_inicial AS timestamp), CAST(:data_final AS timestamp), "
           "CAST(:codigo_empresa AS numeric)) x "
           "GROUP BY x.reg, SUBSTR(x.nro_op, 1, 30), x.cod_item, x.codigo_produto ORDER BY 4, 5";
}

std::string SqlK290(TDocumentoK d)
{
    return "SELECT 'K290' REG, " + Datas(d) + ", " + kCodDoc + " COD_DOC_OP, x.agrupamento AGRUPAMENTO, " +
           DatasDocumento(d) + " FROM (" + Producao(TConjunta::Sim, false, kProprio) + ") x "
           "GROUP BY x.tipo_processo, x.ordem_custo, x.agrupamento " + GrupoDatas(d) + " ORDER BY COD_DOC_OP, DT_INICIO";
}

std::string SqlK291(TDocumentoK d)
{
    return "SELECT 'K291' REG, x.cod_item COD_ITEM, " + Qtd("SUM(x.qtde - x.qtde_sobra)") + " QTD, " + Datas(d) + ", " + DatasDocumento(d) +
           ", SUM(x.qtde - x.qtde_sobra) QTDE_ENC FROM (" + Producao(TConjunta::Sim, false, kProprio) + ") x "
           "WHERE " + kCodDoc + " = CAST(:cod_doc_op AS varchar) "
           "GROUP BY x.cod_item " + GrupoDatas(d) + " ORDER BY COD_ITEM";
}

// COD_INS_SUBST of a K235 line: up to "016" the largest input of the
// produced item's technical sheet that the consumed material stands in for;
// blank without one (a "0" would name an item that block 0 never declares).
// The later layouts leave it blank.
std::string Substituto(const TLeiauteEFD& l, const std::string& material)
{
    if (l.Desde("017")) return "' '";
    return "COALESCE((SELECT MAX(ft.codigo_produto_insumo) FROM korvo_pcp.ficha_tecnica ft "
           "WHERE ft.codigo_produto = CAST(:codigo_produto AS varchar) AND ft.codigo_material_substituto = " +
           material + "), ' ')";
}

// Materials withdrawn within two dates for the orders that a condition picks.
std::string Requisicoes(const char* reg, bool comData, const std::string& ordens, bool semReprocessamento = false,
                        const std::string& substituto = "' '")
{
    const std::string dia = "date_trunc('day', r.data_requisicao)";
    return std::string("SELECT '") + reg + "' REG, " + (comData ? efd::Data(dia) + " DT_SAIDA, " : std::string()) +
           "'M' || CAST(m.codigo_material AS varchar) COD_ITEM, " + Qtd("SUM(ir.quantidade)") +
           (std::string(reg) == "K265" ? " QTD_CONS, " : " QTD, ") +
           (std::string(reg) == "K265" ? "'0' QTD_RET, " : comData ? substituto + " COD_INS_SUBST, " : "") +
           // The line carries the material's own code, so block 0 must declare the material.
           "'M' TIPO_MATERIAL, m.codigo_material CODIGO_MATERIAL, "
           "m.unidade_medida CODIGO_UNIDADE_MEDIDA "
           "FROM korvo_mat.requisicao r "
           "JOIN korvo_mat.item_requisicao ir ON ir.id_requisicao = r.id_requisicao "
           "JOIN korvo_mat.material m ON m.codigo_material = ir.codigo_material "
           "JOIN korvo_mat.almoxarifado a ON a.codigo_almoxarifado = r.codigo_almoxarifado "
           "JOIN korvo_pcp.ordem_producao o ON o.id_ordem_producao = r.id_ordem_producao " +
           (semReprocessamento ? "AND COALESCE(o.operacao, ' ') <> 'R' " : "") +
           "WHERE " + ordens + " AND " + efd::EmpresasDoArquivo("a.codigo_empresa") +
           " AND r.data_requisicao >= " + kIni + " AND r.data_requisicao < " + kFim + " + INTERVAL '1 day' "
           "AND m.tipo_item_efd IN " + kTiposInsumo + " "
           "GROUP BY " + (comData ? dia + ", " : std::string()) + "m.codigo_material, m.tipo_material, m.unidade_medida "
           "HAVING SUM(ir.quantidade) > 0 ORDER BY " + (comData ? dia + ", " : std::string()) + "m.codigo_material";
}

// The columns of a consumption record: K235 with its date, K265 with its
// returned quantity, K292 bare.
enum class TConsumo { K235, K265, K292 };

std::string Consumo(TConsumo tipo, const std::string& data, const std::string& item, const std::string& qtd,
                    const std::string& substituto = "' '")
{
    switch (tipo) {
    case TConsumo::K235:
        return "'K235' REG, " + efd::Data(data) + " DT_SAIDA, " + item + " COD_ITEM, " + Qtd(qtd) + " QTD, " + substituto +
               " COD_INS_SUBST";
    case TConsumo::K265:
        return "'K265' REG, " + item + " COD_ITEM, " + Qtd(qtd) + " QTD_CONS, '0' QTD_RET";
    case TConsumo::K292:
        break;
    }
    return "'K292' REG, " + item + " COD_ITEM, " + Qtd(qtd) + " QTD";
}

std::string MaterialDoProduto(const std::string& produto)
{
    return "(SELECT pm.codigo_material FROM korvo_ven.produto pm WHERE pm.codigo_produto = " + produto + ")";
}

std::string ItensDoConsumo(const TCatalogoEFD& c, TConsumo tipo, const char* coluna)
{
    return tipo == TConsumo::K292 ? std::string(coluna) + " IN (" + ListaDaChave(c, ChaveItensConjuntos, "caracter") + ")"
                                  : std::string(coluna) + " = CAST(:codigo_produto AS varchar)";
}

// Deboning: the raw cuts weighed into the item's group within the dates,
// leftover lots left out; an order's produced weight spread over them.
std::string SqlDesossa(const TCatalogoEFD& c, TConsumo tipo, bool soPositivos = false)
{
    const std::string qtd = tipo == TConsumo::K292
                                ? "SUM(d.peso)"
                                : "ROUND(CAST(:peso_produzido AS numeric) * SUM(d.peso) / NULLIF(SUM(SUM(d.peso)) OVER (), 0), 6)";
    return "SELECT " + Consumo(tipo, "GREATEST(date_trunc('day', MAX(d.data_pesagem)), " + std::string(kIni) + ")",
                               "d.codigo_produto_materia_prima", qtd,
                               Substituto(c.Leiaute(), MaterialDoProduto("d.codigo_produto_materia_prima"))) +
           " FROM korvo_pec.pesagem_desossa d "
           "JOIN korvo_pcp.linha_producao l ON l.id_linha_producao = d.id_linha_producao "
           "WHERE " + ItensDoConsumo(c, tipo, "d.codigo_produto_grupo") + " AND COALESCE(d.lote_sobra, 0) = 0 " +
           (soPositivos ? "AND d.peso > 0 " : "") +
           "AND d.codigo_produto_materia_prima <> d.codigo_produto_grupo AND " +
           efd::EmpresasDoArquivo("l.codigo_empresa") + " AND d.data_pesagem >= " + kIni + " AND d.data_pesagem < " +
           kFim + " + INTERVAL '1 day' GROUP BY d.codigo_produto_materia_prima ORDER BY 2";
}

// Hanging quarters produced within the dates by the file's companies' lines,
// per carcass species.
std::string SqlTendal(const TCatalogoEFD& c, TConsumo tipo, bool soPositivos = false)
{
    return "SELECT " + Consumo(tipo, "date_trunc('day', MAX(q.data_producao))", "q.codigo_produto_especie", "SUM(q.peso)",
                               Substituto(c.Leiaute(), MaterialDoProduto("q.codigo_produto_especie"))) +
           " FROM korvo_pcp.quarteio q "
           "JOIN korvo_pcp.linha_producao l ON l.id_linha_producao = q.id_linha_producao "
           "WHERE " + ItensDoConsumo(c, tipo, "q.codigo_produto") + " AND " + efd::EmpresasDoArquivo("l.codigo_empresa") +
           " AND q.data_producao >= " + kIni + " AND q.data_producao < " + kFim + " + INTERVAL '1 day' "
           "GROUP BY q.codigo_produto_especie " + (soPositivos ? "HAVING SUM(q.peso) > 0 " : "") + "ORDER BY 2";
}

// Offal: each raw material of the produced item's yield group (the main
// product of its species' receiving material) consumed as the number of its
// carcasses slaughtered within the dates times the produced weight over the
// whole weight that entered the group's yield within them (the group's
// produced lots and the carcasses of its species). K235 takes the order's
// item and weight, K292 every joint item of key 92 with its finished quantity
// or, per item, one item and its quantity as K235 does.
std::string SqlMiudos(const TCatalogoEFD& c, TConsumo tipo, bool doItem, bool soPositivos = false)
{
    const bool conjunta = tipo == TConsumo::K292;
    auto entre = [](const std::string& coluna) {
        return coluna + " >= " + kIni + " AND " + coluna + " < " + kFim + " + INTERVAL '1 day'";
    };
    const std::string abates = "FROM korvo_pec.lote_abate la "
                               "JOIN korvo_pcp.linha_producao la_l ON la_l.id_linha_producao = la.id_linha_producao "
                               "WHERE " + efd::EmpresasDoArquivo("la_l.codigo_empresa") + " AND " + entre("la.data_abate");
    const std::string carcacas =
        "(SELECT COUNT(c.id_carcaca_pesagem) FROM korvo_pec.carcaca_pesagem c JOIN korvo_pec.lote_abate la "
        "ON la.id_lote_abate = c.id_lote_abate JOIN korvo_pcp.linha_producao la_l ON la_l.id_linha_producao = "
        "la.id_linha_producao WHERE la.codigo_especie = es.codigo_especie AND " +
        efd::EmpresasDoArquivo("la_l.codigo_empresa") + " AND " + entre("la.data_abate") + ")";
    const std::string ultimoAbate = "(SELECT MAX(la.data_abate) " + abates + " AND la.codigo_especie = es.codigo_especie)";
    // What entered the group's yield: its products' produced lots and the
    // carcasses of its species.
    const std::string rendimento =
        "(SELECT COALESCE(SUM(lt.quantidade), 0) FROM korvo_pcp.lote_entrada lt "
        "JOIN korvo_pcp.ordem_producao lo ON lo.id_ordem_producao = lt.id_ordem_producao "
        "JOIN korvo_pcp.linha_producao ll ON ll.id_linha_producao = lo.id_linha_producao "
        "JOIN korvo_ven.produto gp ON gp.codigo_produto = lt.codigo_produto "
        "WHERE gp.codigo_grupo_rendimento = o.codigo_grupo_rendimento AND lt.especie = 'PRD' AND " +
        efd::EmpresasDoArquivo("ll.codigo_empresa") + " AND " + entre("lt.data_producao") + ") + "
        "(SELECT COALESCE(SUM(c.peso), 0) FROM korvo_pec.carcaca_pesagem c "
        "JOIN korvo_pec.lote_abate la ON la.id_lote_abate = c.id_lote_abate "
        "JOIN korvo_pcp.linha_producao la_l ON la_l.id_linha_producao = la.id_linha_producao "
        "JOIN korvo_pcp.grupo_rendimento_especie gs ON gs.codigo_especie = la.codigo_especie "
        "WHERE gs.codigo_grupo_rendimento = o.codigo_grupo_rendimento AND " +
        efd::EmpresasDoArquivo("la_l.codigo_empresa") + " AND " + entre("la.data_abate") + ")";
    const std::string itens =
        !doItem ? ItensConjuntosComPeso(c)
                : std::string("SELECT CAST(:codigo_produto AS varchar) codigo_produto, CAST(:peso_produzido AS numeric) peso");
    const std::string item = "CASE WHEN rp.codigo_produto IS NULL THEN 'M' || CAST(m.codigo_material AS varchar) "
                             "ELSE rp.codigo_produto END";
    const std::string dia = "GREATEST(date_trunc('day', MAX(x.abate)), " + std::string(kIni) + ")";
    return "SELECT " + Consumo(tipo, dia, item, "SUM(x.carcacas * x.peso / x.rendimento)",
                               Substituto(c.Leiaute(), "m.codigo_material")) +
           ", CASE WHEN rp.codigo_produto IS NULL THEN 'M' ELSE 'P' END TIPO_MATERIAL, m.codigo_material CODIGO_MATERIAL, "
           "m.unidade_medida CODIGO_UNIDADE_MEDIDA FROM ("
           "SELECT es.codigo_material_recebimento material, i.peso, " + carcacas + " carcacas, " + ultimoAbate +
           " abate, " + rendimento + " rendimento FROM (" + itens + ") i "
           "JOIN korvo_ven.produto o ON o.codigo_produto = i.codigo_produto "
           "JOIN korvo_pcp.grupo_rendimento_especie ge ON ge.codigo_grupo_rendimento = o.codigo_grupo_rendimento "
           "JOIN korvo_pec.especie_abate es ON es.codigo_especie = ge.codigo_especie) x "
           "JOIN korvo_mat.material m ON m.codigo_material = x.material "
           "LEFT JOIN korvo_ven.produto rp ON rp.codigo_produto = (SELECT MIN(pp.codigo_produto) FROM korvo_ven.produto pp "
           "WHERE pp.codigo_material = m.codigo_material AND pp.principal = 1) "
           "WHERE x.carcacas > 0 AND x.rendimento > 0 "
           "GROUP BY m.codigo_material, m.unidade_medida, rp.codigo_produto " +
           (soPositivos ? "HAVING SUM(x.carcacas * x.peso / x.rendimento) > 0 " : "") + "ORDER BY " +
           (conjunta ? std::string("2") : dia + ", 3");
}

std::string SqlK260(TDocumentoK d)
{
    return "SELECT 'K260' REG, CAST(x.id_tabela_pcp AS varchar) COD_OP_OS, x.cod_item COD_ITEM, " + DataIni("DT_SAIDA", d) +
           ", " + Qtd("SUM(x.qtde - x.qtde_sobra)") + " QTD_SAIDA, " + DataFim("DT_RET", d) + ", " +
           Qtd("SUM(x.qtde - x.qtde_sobra)") + " QTD_RET, x.id_tabela_pcp ID_TABELA_PCP, " + DatasDocumento(d) +
           ", SUM(x.qtde - x.qtde_sobra) QTDE_ENC FROM (" + Producao(TConjunta::Nao, false, kReprocessamento) + ") x "
           "GROUP BY x.cod_item, x.tipo_processo, x.ordem_custo, x.agrupamento, x.id_tabela_pcp " + GrupoDatas(d) +
           " ORDER BY 2, 3";
}

// Materials returned from a third party's processing, consumed by the orders
// closed on a date; with a product, only its orders.
std::string Retornos(const char* reg, bool conjunta, TConjunta ordens = TConjunta::Nao)
{
    return std::string("SELECT '") + reg + "' REG, " +
           (conjunta ? std::string() : efd::Data("CAST(:data_consumo AS timestamp)") + " DT_CONS, ") +
           "'M' || CAST(m.codigo_material AS varchar) COD_ITEM, " + Qtd("SUM(rb.quantidade)") + " QTD, " +
           // the input of the produced item's technical sheet that the material stood in for
           (conjunta ? "" : "COALESCE((SELECT MIN(ft.codigo_produto_insumo) FROM korvo_pcp.ficha_tecnica ft "
                            "WHERE ft.codigo_produto = CAST(:codigo_produto AS varchar) "
                            "AND ft.codigo_material_substituto = m.codigo_material), ' ') COD_INS_SUBST, ") +
           // The line carries the material's own code, so block 0 must declare the material.
           "'M' TIPO_MATERIAL, m.codigo_material CODIGO_MATERIAL, "
           "m.unidade_medida CODIGO_UNIDADE_MEDIDA "
           "FROM korvo_pcp.tabela_pcp_ret_beneficiamento rb "
           "JOIN korvo_pcp.ordem_producao o ON o.id_ordem_producao = rb.id_ordem_producao "
           "JOIN korvo_pcp.linha_producao l ON l.id_linha_producao = o.id_linha_producao "
           "JOIN korvo_mat.material m ON m.codigo_material = rb.codigo_material "
           "LEFT JOIN korvo_mat.familia f ON f.codigo_familia = m.codigo_familia "
           "WHERE rb.tipo_retorno = 'A' AND COALESCE(f.aplicacao_direta, 0) <> 1 AND " +
           efd::EmpresasDoArquivo("l.codigo_empresa") + " AND m.tipo_item_efd IN " + kTiposInsumo +
           " AND date_trunc('day', o.data_encerramento) = CAST(:data_consumo AS timestamp) AND " +
           (conjunta ? "o.producao_conjunta = 1 AND l.tipo_processo = 'B'"
                     : std::string(ordens == TConjunta::Todas ? "" : "o.producao_conjunta = 0 AND ") +
                           "o.codigo_produto = CAST(:codigo_produto AS varchar)") +
           " GROUP BY m.codigo_material, m.tipo_material, m.unidade_medida ORDER BY m.codigo_material";
}

// The production tables of the period's run with their produced items.
std::string TabelasEncerradas(TConjunta conjunta, const std::string& filtro)
{
    return std::string("FROM korvo_pcp.tabela_pcp t "
                       "JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = t.id_apuracao_icms AND a.data_inicial = ") +
           kIni + " "
           "JOIN korvo_pcp.item_tabela_pcp i ON i.id_tabela_pcp = t.id_tabela_pcp "
           "JOIN korvo_pcp.linha_producao l ON l.id_linha_producao = t.id_linha_producao "
           "WHERE " + efd::EmpresasDoArquivo("t.codigo_empresa") + " AND " + Conjunta(conjunta, "t.producao_conjunta") +
           " AND " + filtro + " ";
}

// Orders closed within the period, per closing date and product.
std::string Encerradas(TConjunta conjunta, const std::string& colunas, const std::string& filtro)
{
    return "SELECT " + colunas + " " + TabelasEncerradas(conjunta, filtro) +
           "GROUP BY date_trunc('day', t.data_encerramento), i.codigo_produto ";
}

// The third parties' processing closed within the period (K250).
const std::string kProcessadasNoPeriodo = std::string("t.data_encerramento >= ") + kIni + " AND t.data_encerramento < " +
                                          kFim + " + INTERVAL '1 day' AND (l.tipo_processo = 'B' OR COALESCE(t.origem, ' ') = 'B')";

// K255 of 2.0.14 and 2.0.18: the items sent to the processor, on output notes
// within the period, under the orders of the K250 line (its closing date and
// product), that are raw materials of the produced item's group and of its
// family, each counted at the produced item's yield. The lines, rounded as
// written, are brought to the K250 quantity on the first of them, so that
// the consumption adds up to what was produced however many days it spans.
std::string Remessas(TConjunta ordens)
{
    const std::string tabelas =
        "SELECT t.id_ordem_producao " +
        TabelasEncerradas(ordens, kProcessadasNoPeriodo + " AND date_trunc('day', t.data_encerramento) = "
                                  "CAST(:data_consumo AS timestamp) AND i.codigo_produto = CAST(:codigo_produto AS varchar)");
    const std::string rendimento = "CASE WHEN COALESCE(pp.rendimento_composto, 0) = 0 THEN COALESCE(pp.rendimento_padrao, 0) "
                                   "ELSE pp.rendimento_composto END / 100";
    const std::string itens =
        "SELECT date_trunc('day', nf.data_saida_entrada) dia, it.codigo_produto cod_item, m.codigo_material, "
        "m.unidade_medida, it.quantidade * " + rendimento + " qtd "
        "FROM korvo_mat.nota_saida ns "
        "JOIN korvo_nfe.nota_fiscal nf ON nf.sequencial_nota = ns.sequencial_nota AND nf.tipo_nota = 'S' "
        "JOIN korvo_nfe.item_nota it ON it.id_nota_fiscal = nf.id_nota_fiscal "
        "JOIN korvo_ven.produto pp ON pp.codigo_produto = CAST(:codigo_produto AS varchar) "
        "JOIN korvo_pcp.grupo g ON g.codigo_grupo = pp.codigo_grupo_pcp "
        "JOIN korvo_pcp.grupo_materia_prima gm ON gm.codigo_grupo = g.codigo_grupo AND gm.codigo_produto = it.codigo_produto "
        "JOIN korvo_ven.produto rp ON rp.codigo_produto = it.codigo_produto "
        "JOIN korvo_mat.material m ON m.codigo_material = rp.codigo_material "
        "JOIN korvo_pcp.familia_materia_prima fm ON fm.codigo_familia = g.codigo_familia "
        "AND fm.codigo_material = m.codigo_material "
        "WHERE EXISTS (SELECT 1 FROM korvo_pcp.tabela_pcp_rem_beneficiamento rb WHERE rb.sequencial_nota = ns.sequencial_nota "
        "AND rb.id_ordem_producao IN (" + tabelas + ")) AND " + efd::EmpresasDoArquivo("ns.codigo_empresa") +
        " AND nf.cod_sit NOT IN ('02', '03', '04', '05') AND nf.data_saida_entrada >= " + kIni +
        " AND nf.data_saida_entrada < " + kFim + " + INTERVAL '1 day' AND m.tipo_item_efd IN " + kTiposInsumo +
        " AND it.codigo_produto <> CAST(:codigo_produto AS varchar)";
    return "SELECT 'K255' REG, " + efd::Data("x.dia") + " DT_CONS, x.cod_item COD_ITEM, " +
           Qtd("x.qtd + CASE WHEN x.ordem = 1 THEN ROUND(CAST(:quantidade AS numeric), 3) - x.total ELSE 0 END") +
           " QTD, ' ' COD_INS_SUBST, 'P' TIPO_MATERIAL, x.codigo_material CODIGO_MATERIAL, "
           "x.unidade_medida CODIGO_UNIDADE_MEDIDA FROM ("
           "SELECT y.dia, y.cod_item, y.codigo_material, y.unidade_medida, ROUND(SUM(y.qtd), 3) qtd, "
           "SUM(ROUND(SUM(y.qtd), 3)) OVER () total, ROW_NUMBER() OVER (ORDER BY y.dia, y.cod_item) ordem "
           "FROM (" + itens + ") y GROUP BY y.dia, y.cod_item, y.codigo_material, y.unidade_medida) x "
           "ORDER BY x.dia, x.cod_item";
}

} // namespace

void DefinirConsultasBlocoK_Registros(TCatalogoEFD& c)
{
    const TLeiauteEFD& l = c.Leiaute();
    // Before "019" consumption keeps only positive weights and quantities.
    const bool soPositivos = !l.Desde("019");
    c.Definir("Q_RegistroK001", "SELECT 'K001' REG, CASE WHEN CAST(:tem_movimento AS integer) = 1 THEN '0' ELSE '1' END IND_MOV");
    c.Definir("Q_RegistroK010", "SELECT 'K010' REG, CASE COALESCE(a.bloco_k_completo, 0) WHEN 0 THEN '1' WHEN 2 THEN '0' "
                                "ELSE '2' END IND_TP_LEIAUTE FROM korvo_fis.apuracao_icms a "
                                "WHERE a.id_apuracao_icms = :id_apuracao");
    c.Definir("Q_RegistroK100", "SELECT 'K100' REG, " + efd::Data(efd::Param("data_inicial")) + " DT_INI, " +
                                    efd::Data(efd::Param("data_final")) + " DT_FIN");
    // Each item's balance per warehouse at the period's end.
    const std::string saldos =
        "SELECT CASE WHEN m.tipo_material = 'M' OR p.codigo_produto IS NULL "
        "THEN 'M' || CAST(m.codigo_material AS varchar) ELSE p.codigo_produto END cod_item, "
        "COALESCE(a.terceiros, 0) ind_est, a.id_entidade_relacionada id_entidade, (SELECT en.codigo_entidade "
        "FROM korvo_ven.entidade en WHERE en.id_entidade = a.id_entidade_relacionada) codigo_entidade, m.codigo_material, "
        "m.unidade_medida, CASE WHEN m.tipo_material = 'M' OR p.codigo_produto IS NULL THEN 'M' ELSE 'P' END "
        "tipo_material, (SELECT s.peso FROM pkg_saldo_estoque.ppl_saldo_estoque_atual(a.codigo_empresa, "
        "a.codigo_almoxarifado, m.codigo_material, " + efd::Param("DATA_FINAL") + ") s) peso "
        "FROM korvo_mat.estoque e "
        "JOIN korvo_mat.almoxarifado a ON a.codigo_almoxarifado = e.codigo_almoxarifado "
        "JOIN korvo_mat.material m ON m.codigo_material = e.codigo_material "
        "LEFT JOIN korvo_ven.produto p ON p.codigo_material = m.codigo_material AND p.principal = 1 "
        "WHERE " + efd::EmpresasDoArquivo("a.codigo_empresa") + " AND m.tipo_item_efd IN " + kTiposK200;
    const std::string parte = "CASE WHEN x.ind_est = 0 THEN ' ' ELSE COALESCE(CAST(x.codigo_entidade AS varchar), "
                              "CAST(x.id_entidade AS varchar)) END";
    // One line per item, indicator and participant: stock held by a third party is not the company's own.
    c.Definir("Q_RegistroK200",
              "SELECT 'K200' REG, " + efd::Data(efd::Param("DATA_FINAL")) + " DT_EST, SUBSTR(x.cod_item, 1, 60) COD_ITEM, " +
                  Qtd("SUM(x.peso)") + " QTD, x.ind_est IND_EST, "
                  // The participant by its entity code, as block 0 lists it; ID_ENTIDADE goes to the key.
                  + parte + " COD_PART, "
                  "CASE WHEN x.ind_est = 0 THEN NULL ELSE x.id_entidade END ID_ENTIDADE, x.codigo_material CODIGO_MATERIAL, "
                  "x.unidade_medida CODIGO_UNIDADE_MEDIDA, x.tipo_material TIPO_MATERIAL FROM (" + saldos +
                  ") x GROUP BY x.cod_item, x.ind_est, x.id_entidade, x.codigo_entidade, x.codigo_material, x.unidade_medida, x.tipo_material "
                  "HAVING SUM(x.peso) > 0 ORDER BY 3, 5, 6");
    c.Definir("Q_RegistroK220", SqlK220(!l.Desde("016")));
    // A layout without joint-production records would report its orders like any other
    // (every layout built has them, as the authority's layouts do since 2019).
    const TConjunta proprias = RegistroEFD("K290")->Existe(l) ? TConjunta::Nao : TConjunta::Todas;
    // The offal orders apart: two sources of the same text (2.0.14 groups no documents).
    if (l.OrdensDeMiudosAParte) c.Definir("Q_RegistroK230_miudos", SqlK230DasOrdens("pkg_bloco_k.ppl_k230_miudos"));
    for (TDocumentoK d : {TDocumentoK::PorAgrupamento, TDocumentoK::PorOrdem})
        c.Definir(ConsultaProducaoK("Q_RegistroK230", d),
                  l.OrdensDeMiudosAParte ? SqlK230DasOrdens("pkg_bloco_k.ppl_k230")
                                         : SqlK230(d, proprias, l.Desde("016")));
    // A reprocessing order's requisitions are its K265 lines, never K235's.
    c.Definir("Q_RegistroK235_Insumos",
              Requisicoes("K235", true, "o.codigo_produto = CAST(:codigo_produto AS varchar)", true,
                          Substituto(l, "m.codigo_material")));
    c.Definir("Q_RegistroK235_DESOSSA", SqlDesossa(c, TConsumo::K235, soPositivos));
    c.Definir("Q_RegistroK235_TENDAL", SqlTendal(c, TConsumo::K235, soPositivos));
    c.Definir("Q_RegistroK265_DESOSSA", SqlDesossa(c, TConsumo::K265, soPositivos));
    c.Definir("Q_RegistroK265_TENDAL", SqlTendal(c, TConsumo::K265, soPositivos));
    c.Definir("Q_RegistroK292_DESOSSA", SqlDesossa(c, TConsumo::K292));
    c.Definir("Q_RegistroK292_TENDAL", SqlTendal(c, TConsumo::K292));
    c.Definir("Q_RegistroK235_MIUDOS", SqlMiudos(c, TConsumo::K235, true, soPositivos));
    // The offal of joint production: over key 92 once, or per K291 item with its finished quantity.
    c.Definir("Q_RegistroK292_MIUDOS", SqlMiudos(c, TConsumo::K292, l.MiudosConjuntoPorItem));
    // In 2.0.14 and 2.0.18 the inputs sent to the processor, later the materials it sent back.
    c.Definir("Q_RegistroK255", l.Desde("011") ? Retornos("K255", false, proprias) : Remessas(proprias));
    for (TDocumentoK d : {TDocumentoK::PorAgrupamento, TDocumentoK::PorOrdem})
        c.Definir(ConsultaProducaoK("Q_RegistroK260", d), SqlK260(d));
    c.Definir("Q_RegistroK265_Insumos",
              Requisicoes("K265", false, "o.id_ordem_producao = (SELECT t.id_ordem_producao FROM korvo_pcp.tabela_pcp t "
                                         "WHERE t.id_tabela_pcp = CAST(:ID_TABELA_PCP AS bigint)) "
                                         "AND o.codigo_produto = CAST(:codigo_produto AS varchar)"));
    c.Definir("Q_RegistroK292_Insumos",
              Requisicoes("K292", false, "o.codigo_produto IN (" + ListaDaChave(c, ChaveItensConjuntos, "caracter") + ")"));
    c.Definir("Q_RegistroK302", Retornos("K302", true));
    c.Definir("Q_RegistroK250",
              Encerradas(proprias,
                         "'K250' REG, " + efd::Data("date_trunc('day', t.data_encerramento)") + " DT_PROD, i.codigo_produto "
                         "COD_ITEM, " + Qtd("SUM(i.quantidade - i.quantidade_sobra)") + " QTD, "
                         "date_trunc('day', t.data_encerramento) DATA_ENCERRAMENTO, i.codigo_produto CODIGO_PRODUTO, "
                         "SUM(i.quantidade - i.quantidade_sobra) QTDE",
                         kProcessadasNoPeriodo) +
                  "ORDER BY 5, 3");
    for (TDocumentoK d : {TDocumentoK::PorAgrupamento, TDocumentoK::PorOrdem}) {
        c.Definir(ConsultaProducaoK("Q_RegistroK290", d), SqlK290(d));
        c.Definir(ConsultaProducaoK("Q_RegistroK291", d), SqlK291(d));
    }
    c.Definir("Q_RegistroK300",
              Encerradas(TConjunta::Sim,
                         "'K300' REG, " + efd::Data("date_trunc('day', t.data_encerramento)") +
                             " DT_PROD, date_trunc('day', t.data_encerramento) DATA_ENCERRAMENTO, i.codigo_produto CODIGO_PRODUTO",
                         std::string("t.data_encerramento >= ") + kIni + " AND t.data_encerramento < " + kFim +
                             " + INTERVAL '1 day' AND " + kTerceiros) +
                  "ORDER BY 3, 4");
    c.Definir("Q_RegistroK301",
              "SELECT 'K301' REG, i.codigo_produto COD_ITEM, " + Qtd("SUM(i.quantidade - i.quantidade_sobra)") + " QTD "
              "FROM korvo_pcp.tabela_pcp t "
              // the tables of the period that holds the date
              "JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = t.id_apuracao_icms AND a.tipo = 'P' "
              "AND CAST(:data_producao AS timestamp) BETWEEN a.data_inicial AND a.data_final "
              "JOIN korvo_pcp.item_tabela_pcp i ON i.id_tabela_pcp = t.id_tabela_pcp "
              "JOIN korvo_pcp.linha_producao l ON l.id_linha_producao = t.id_linha_producao "
              "WHERE " + efd::EmpresasDoArquivo("t.codigo_empresa") + " AND COALESCE(t.producao_conjunta, 0) = 1 AND " +
                  kTerceiros + " AND date_trunc('day', t.data_encerramento) = CAST(:data_producao AS timestamp) "
                  "GROUP BY i.codigo_produto ORDER BY 2");
    c.Definir("Q_RegistroK990", "SELECT 'K990' REG, CAST(:QTD_LIN_K AS integer) QTD_LIN_K");
    // The block K options of the period, when block 0's record query is not at hand.
    c.Definir("Q_OpcoesBlocoK", "SELECT COALESCE(a.gera_bloco_k, 0) gera_bloco_k, COALESCE(a.bloco_k_completo, 0) "
                                "bloco_k_completo, COALESCE(a.tipo_doc_bloco_k, 0) tipo_doc_bloco_k, "
                                "CASE COALESCE(a.bloco_k_completo, 0) WHEN 0 THEN '1' WHEN 2 THEN '0' ELSE '2' END "
                                "IND_TP_LEIAUTE FROM korvo_fis.apuracao_icms a WHERE a.id_apuracao_icms = :id_apuracao_icms");
}

} // namespace korvo
