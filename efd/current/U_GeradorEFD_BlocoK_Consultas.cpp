// Block K record queries: stock balances and the production of the period's
// production tables.
#include "efd/current/U_GeradorEFD.h"
#include "efd/current/U_GeradorEFD_Formatos.h"

namespace korvo {

namespace {

// Wraps an SQL expression as file text with three decimals and a comma: 1234.5 becomes 1234,500,
// 0.5 becomes 0,500 and null becomes 0,000. The result is text, so sums must be taken inside the
// expression, and queries that also need the number select it again unformatted.
std::string Qtd(const std::string& e)
{
    return "REPLACE(TO_CHAR(ROUND(COALESCE(" + e + ", 0), 3), 'fm9999999999999990.000'), '.', ',')";
}

// Both limits are cut to midnight. Period filters therefore use >= kIni and < kFim plus one day,
// which keeps rows stamped at any hour of the last day: with 31 January as the end, the limit is 1
// February at 00:00.
const char* const kIni = "date_trunc('day', CAST(:data_inicial AS timestamp))";
const char* const kFim = "date_trunc('day', CAST(:data_final AS timestamp))";

// EFD item types that block K reports.
const char* const kTiposK200 = "('00', '01', '02', '03', '04', '05', '06', '10')";
// The list of kTiposK200 without '06', so an item of that type can appear in the stock balance but
// not among reclassified or consumed materials.
const char* const kTiposInsumo = "('00', '01', '02', '03', '04', '05', '10')";

// The period's production lines, one per order and product, with the order's
// dates (K230 brings them into the period) and its grouping key.
std::string Producao(bool conjunta, bool ajustaDatas, const std::string& filtro)
{
    // Days rather than timestamps, so that orders scheduled at different hours of one day share a
    // date when the queries group by it.
    const std::string ini = "date_trunc('day', t.data_programacao)";
    const std::string fim = "date_trunc('day', t.data_encerramento)";
    // With ajustaDatas, an order scheduled on 20 December and still running shows 1 January as its
    // start in the January file; without it, the December date stays.
    const std::string dtIni = ajustaDatas ? "GREATEST(LEAST(" + ini + ", " + kFim + "), " + kIni + ")" : ini;
    // A closing day after the period becomes NULL, and a missing one stays NULL through the ELSE,
    // so both show the order as still open. An order closed on 3 February has no end date in the
    // January file.
    const std::string dtFim = "CASE WHEN " + fim + " > " + kFim + " THEN NULL " +
                              (ajustaDatas ? "WHEN " + fim + " < " + kIni + " THEN " + kIni + " " : std::string()) +
                              "ELSE " + fim + " END";
    // The grouping key comes from the schedule date before any adjustment: 15 January 2024 gives
    // 202401 for type 0, 20240115 for type 1 and the table's own id for other values. The join on
    // data_inicial limits the rows to tables tied to the assessment that starts on the period's
    // first day. Products without a family fall back to cost order 1. The filter is appended after
    // AND, so one with OR at its top level needs its own parentheses.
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
           "WHERE " + efd::EmpresasDoArquivo("t.codigo_empresa") + " AND COALESCE(t.producao_conjunta, 0) = " +
           (conjunta ? "1" : "0") + " AND t.data_programacao < " + kFim + " + INTERVAL '1 day' "
           "AND (t.data_encerramento IS NULL OR t.data_encerramento >= " + kIni + ") AND " + filtro;
}

// The switchable sections of the production queries (all active here; the
// opening event chooses per period).
std::string Secao(const char* nome, const std::string& corpo)
{
    return std::string("/*") + nome + "(I)*/ " + corpo + " /*" + nome + "(F)*/";
}

// Sections A and C are alternatives for one column, the earliest start of the group or each start
// by itself. Both stand in the text, which is not valid SQL until one of them is switched off.
std::string DataIni(const char* alias)
{
    return Secao("CRITERIO-A", "TO_CHAR(MIN(x.dt_ini), 'ddmmyyyy')") + " " +
           Secao("CRITERIO-C", "TO_CHAR(x.dt_ini, 'ddmmyyyy')") + " " + alias;
}

// The same choice for the end date, between B and D. MAX skips NULL, so the column is empty only
// when no order of the group has an end date.
std::string DataFim(const char* alias)
{
    return Secao("CRITERIO-B", "TO_CHAR(MAX(x.dt_fim), 'ddmmyyyy')") + " " +
           Secao("CRITERIO-D", "TO_CHAR(x.dt_fim, 'ddmmyyyy')") + " " + alias;
}

std::string Datas() { return DataIni("DT_INI_OP") + ", " + DataFim("DT_FIN_OP"); }

// The same dates as timestamps instead of text. Sorting needs them, because ddmmyyyy text puts the
// day first: 01022024 would come before 15012024. E pairs with G and F with H, and each choice has
// to agree with the one made for the text columns.
std::string DatasDocumento()
{
    return Secao("CRITERIO-E", "MIN(x.dt_ini)") + " " + Secao("CRITERIO-G", "x.dt_ini") + " DT_INICIO, " +
           Secao("CRITERIO-F", "MAX(x.dt_fim)") + " " + Secao("CRITERIO-H", "x.dt_fim") + " DT_FINAL";
}

// Goes with the sections that select a bare date: C and G need I, and D and H need J, or
// PostgreSQL rejects a column that is neither grouped nor aggregated. Each body brings its own
// leading comma, so switching it off leaves the GROUP BY list well formed.
std::string GrupoDatas() { return Secao("CRITERIO-I", ", x.dt_ini") + " " + Secao("CRITERIO-J", ", x.dt_fim"); }

// The document number, such as 2-202401 for cost order 2 grouped by January 2024. K291 compares
// its parameter with this same expression, so K290 and K291 must keep sharing it.
const char* const kCodDoc = "CAST(x.ordem_custo AS varchar) || '-' || x.agrupamento";
const char* const kTerceiros = "l.tipo_processo = 'B'";
// COALESCE is needed because NULL <> 'B' is not true in SQL and would drop orders with no origin
// or operation filled in. Operations C and R are left out here because K220 and K260 report them,
// and K250 picks up the lines or origins marked B.
const char* const kProprio =
    "l.tipo_processo <> 'B' AND COALESCE(t.origem, ' ') <> 'B' AND COALESCE(t.operacao, 'P') NOT IN ('C', 'R')";
const char* const kReprocessamento = "l.tipo_processo <> 'B' AND t.operacao = 'R'";

// K220: reclassification orders scheduled within the period (the order's
// product into what it produced) and product transformations closed within it.
std::string SqlK220()
{
    // Picks the code by material type: an M material gives 'M' plus its number, as in M123, and
    // others give the product code. The alias letter is a prefix, so "o" reads om and op, and "d"
    // reads dm and dp, which the joins below must provide.
    auto item = [](const char* alias) {
        const std::string a = alias;
        return "CASE WHEN " + a + "m.tipo_material = 'M' THEN 'M' || CAST(" + a + "m.codigo_material AS varchar) ELSE " + a +
               "p.codigo_produto END";
    };
    // Inner joins, so a movement drops out unless both its products exist and have a material.
    const std::string produtos =
        "JOIN korvo_ven.produto op ON op.codigo_produto = x.origem JOIN korvo_mat.material om ON om.codigo_material = op.codigo_material "
        "JOIN korvo_ven.produto dp ON dp.codigo_produto = x.destino JOIN korvo_mat.material dm ON dm.codigo_material = dp.codigo_material ";
    // A reclassification order moves the same quantity out and in, while a transformation has
    // separate origin and destination quantities. UNION ALL keeps two equal movements of one day
    // as two rows, so that the outer SUM counts both; a plain UNION would merge them. Moves of a
    // product into itself are dropped, and both sides must have a type listed in kTiposInsumo.
    return "SELECT 'K220' REG, " + efd::Data("x.data") + " DT_MOV, " + item("o") + " COD_ITEM_ORI, " + item("d") +
           " COD_ITEM_DEST, " + Qtd("SUM(x.qtd_ori)") + " QTD_ORI, " + Qtd("SUM(x.qtd_dest)") + " QTD_DEST, "
           "om.codigo_material CODIGO_MATERIAL_ORI, dm.codigo_material CODIGO_MATERIAL_DEST, "
           "CASE WHEN om.tipo_material = 'M' THEN 'M' ELSE 'P' END TIPO_MATERIAL FROM ("
           "SELECT date_trunc('day', t.data_programacao) data, o.codigo_produto origem, i.codigo_produto destino, "
           "i.quantidade qtd_ori, i.quantidade qtd_dest FROM korvo_pcp.tabela_pcp t "
           "JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = t.id_apuracao_icms AND a.data_inicial = " + kIni + " "
           "JOIN korvo_pcp.ordem_producao o ON o.id_ordem_producao = t.id_ordem_producao "
           "JOIN korvo_pcp.item_tabela_pcp i ON i.id_tabela_pcp = t.id_tabela_pcp "
           "WHERE t.operacao = 'C' AND " + efd::EmpresasDoArquivo("t.codigo_empresa") + " AND t.data_programacao >= " +
           kIni + " AND t.data_programacao < " + kFim + " + INTERVAL '1 day' "
           "UNION ALL SELECT date_trunc('day', tp.data_encerramento), tp.codigo_produto_origem, tp.codigo_produto_destino, "
           "tp.quantidade_origem, tp.quantidade_destino FROM korvo_pcp.transformacao_produto tp "
           "WHERE " + efd::EmpresasDoArquivo("tp.codigo_empresa") + " AND tp.data_encerramento >= " + kIni + " AND tp.data_encerramento < " + kFim + " + INTERVAL '1 day'"
           ") x " + produtos +
           "WHERE x.origem <> x.destino AND om.tipo_item_efd IN " + kTiposInsumo + " AND dm.tipo_item_efd IN " + kTiposInsumo +
           " GROUP BY x.data, om.tipo_material, om.codigo_material, op.codigo_produto, dm.tipo_material, dm.codigo_material, "
           "dp.codigo_produto ORDER BY 2, 3, 4";
}

std::string SqlK230()
{
    return "SELECT 'K230' REG, " + Datas() + ", " + kCodDoc + " COD_DOC_OP, x.cod_item COD_ITEM, " +
           Qtd("SUM(x.qtde - x.qtde_sobra)") + " QTD_ENC, x.tipo_processo TIPO_PROCESSO, SUM(x.qtde) QTDE, "
           "SUM(x.qtde_sobra) QTDE_SOBRA, x.agrupamento AGRUPAMENTO, " + DatasDocumento() +
           ", SUM(x.qtde - x.qtde_sobra) QTDE_ENC FROM (" + Producao(false, true, kProprio) + ") x "
           "GROUP BY x.cod_item, x.tipo_processo, x.ordem_custo, x.agrupamento " + GrupoDatas() +
           " ORDER BY COD_DOC_OP, DT_INICIO, COD_ITEM";
}

std::string SqlK290()
{
    // The product is neither selected nor grouped, so a joint production gives one header however
    // many items it yields; the items come from K291. Start dates are not pulled into the period
    // here, unlike in K230.
    return "SELECT 'K290' REG, " + Datas() + ", " + kCodDoc + " COD_DOC_OP, x.agrupamento AGRUPAMENTO, " +
           DatasDocumento() + " FROM (" + Producao(true, false, kProprio) + ") x "
           "GROUP BY x.tipo_processo, x.ordem_custo, x.agrupamento " + GrupoDatas() + " ORDER BY COD_DOC_OP, DT_INICIO";
}

std::string SqlK291()
{
    // REG, COD_ITEM and QTD must stay the first three columns, because kItensConjuntosDoTemp reads
    // the quantity as the fourth field between bars of the staged line, counting the empty one
    // before the leading bar. Producao is called with the same arguments as in K290, so header and
    // items cover the same orders.
    return "SELECT 'K291' REG, x.cod_item COD_ITEM, " + Qtd("SUM(x.qtde - x.qtde_sobra)") + " QTD, " + Datas() + ", " + DatasDocumento() +
           ", SUM(x.qtde - x.qtde_sobra) QTDE_ENC FROM (" + Producao(true, false, kProprio) + ") x "
           "WHERE " + kCodDoc + " = CAST(:cod_doc_op AS varchar) "
           "GROUP BY x.cod_item " + GrupoDatas() + " ORDER BY COD_ITEM";
}

// Materials withdrawn within two dates for the orders that a condition picks.
std::string Requisicoes(const char* reg, bool comData, const std::string& ordens)
{
    // With comData the day joins the select, the grouping and the sort, giving one row per day and
    // material; without it, a material has one row for the whole period.
    const std::string dia = "date_trunc('day', r.data_requisicao)";
    // The condition is pasted in front of AND and may refer to the order as o. Requisitions
    // without an order fall out through the inner join, and materials whose summed quantity is
    // zero or negative through HAVING. K265 gets a fixed returned quantity of 0, and K235 a blank
    // substitute item.
    return std::string("SELECT '") + reg + "' REG, " + (comData ? efd::Data(dia) + " DT_SAIDA, " : std::string()) +
           "'M' || CAST(m.codigo_material AS varchar) COD_ITEM, " + Qtd("SUM(ir.quantidade)") + " QTD, " +
           (std::string(reg) == "K265" ? "'0' QTD_RET, " : comData ? "' ' COD_INS_SUBST, " : "") +
           // The line carries the material's own code, so block 0 must declare the material.
           "'M' TIPO_MATERIAL, m.codigo_material CODIGO_MATERIAL, "
           "m.unidade_medida CODIGO_UNIDADE_MEDIDA "
           "FROM korvo_mat.requisicao r "
           "JOIN korvo_mat.item_requisicao ir ON ir.id_requisicao = r.id_requisicao "
           "JOIN korvo_mat.material m ON m.codigo_material = ir.codigo_material "
           "JOIN korvo_mat.almoxarifado a ON a.codigo_almoxarifado = r.codigo_almoxarifado "
           "JOIN korvo_pcp.ordem_producao o ON o.id_ordem_producao = r.id_ordem_producao "
           "WHERE " + ordens + " AND " + efd::EmpresasDoArquivo("a.codigo_empresa") +
           " AND r.data_requisicao >= " + kIni + " AND r.data_requisicao < " + kFim + " + INTERVAL '1 day' "
           "AND m.tipo_item_efd IN " + kTiposInsumo + " "
           "GROUP BY " + (comData ? dia + ", " : std::string()) + "m.codigo_material, m.tipo_material, m.unidade_medida "
           "HAVING SUM(ir.quantidade) > 0 ORDER BY " + (comData ? dia + ", " : std::string()) + "m.codigo_material";
}

// The columns of a consumption record: K235 with its date, K265 with its
// returned quantity, K292 bare.
enum class TConsumo { K235, K265, K292 };

// Returns a select list without the SELECT word, and uses the date only for K235. That shifts the
// columns: the callers' ORDER BY 2 sorts K235 by its date text and the other two by item.
std::string Consumo(TConsumo tipo, const std::string& data, const std::string& item, const std::string& qtd)
{
    switch (tipo) {
    case TConsumo::K235:
        return "'K235' REG, " + efd::Data(data) + " DT_SAIDA, " + item + " COD_ITEM, " + Qtd(qtd) + " QTD, ' ' COD_INS_SUBST";
    case TConsumo::K265:
        return "'K265' REG, " + item + " COD_ITEM, " + Qtd(qtd) + " QTD_CONS, '0' QTD_RET";
    case TConsumo::K292:
        break;
    }
    return "'K292' REG, " + item + " COD_ITEM, " + Qtd(qtd) + " QTD";
}

// K292 covers the joint items stored under key 92, which must be filled before the query is
// opened; the others take one product as a parameter. The subselect keeps the form that LeDoTemp
// recognises, since another way of reading that key makes it throw.
std::string ItensDoConsumo(TConsumo tipo, const char* coluna)
{
    return tipo == TConsumo::K292 ? std::string(coluna) + " IN (SELECT ci.caracter FROM korvo.clausula_in ci WHERE ci.chave = 92)"
                                  : std::string(coluna) + " = CAST(:codigo_produto AS varchar)";
}

// Deboning: the raw cuts weighed into the item's group within the dates,
// leftover lots left out; an order's produced weight spread over them.
std::string SqlDesossa(TConsumo tipo)
{
    // K292 reports the weighed kilos as they are. The others share the produced weight in
    // proportion: 1000 produced from cuts weighing 600 and 200 gives 750 and 250. The outer SUM
    // runs over the grouped rows, so its total covers every cut in the result, and NULLIF turns a
    // zero total into NULL, which Qtd prints as 0,000, instead of a division error.
    const std::string qtd = tipo == TConsumo::K292
                                ? "SUM(d.peso)"
                                : "ROUND(CAST(:peso_produzido AS numeric) * SUM(d.peso) / NULLIF(SUM(SUM(d.peso)) OVER (), 0), 6)";
    // One row per raw cut, dated in K235 by its last weighing. Cuts whose code equals the group's
    // own are left out, so an item is not listed as its own input.
    return "SELECT " + Consumo(tipo, "GREATEST(date_trunc('day', MAX(d.data_pesagem)), " + std::string(kIni) + ")",
                               "d.codigo_produto_materia_prima", qtd) +
           " FROM korvo_pec.pesagem_desossa d "
           "JOIN korvo_pcp.linha_producao l ON l.id_linha_producao = d.id_linha_producao "
           "WHERE " + ItensDoConsumo(tipo, "d.codigo_produto_grupo") + " AND COALESCE(d.lote_sobra, 0) = 0 "
           "AND d.codigo_produto_materia_prima <> d.codigo_produto_grupo AND " +
           efd::EmpresasDoArquivo("l.codigo_empresa") + " AND d.data_pesagem >= " + kIni + " AND d.data_pesagem < " +
           kFim + " + INTERVAL '1 day' GROUP BY d.codigo_produto_materia_prima ORDER BY 2";
}

// Hanging quarters produced within the dates by the file's companies' lines,
// per carcass species.
std::string SqlTendal(TConsumo tipo)
{
    // Reports the weight of the quarters directly with no spreading, so unlike the deboning query
    // it has no peso_produzido parameter to bind.
    return "SELECT " + Consumo(tipo, "date_trunc('day', MAX(q.data_producao))", "q.codigo_produto_especie", "SUM(q.peso)") +
           " FROM korvo_pcp.quarteio q "
           "JOIN korvo_pcp.linha_producao l ON l.id_linha_producao = q.id_linha_producao "
           "WHERE " + ItensDoConsumo(tipo, "q.codigo_produto") + " AND " + efd::EmpresasDoArquivo("l.codigo_empresa") +
           " AND q.data_producao >= " + kIni + " AND q.data_producao < " + kFim + " + INTERVAL '1 day' "
           "GROUP BY q.codigo_produto_especie ORDER BY 2";
}

std::string SqlK260()
{
    // Each production table has its own rows, numbered by its id as text. The same net quantity
    // serves as both the amount taken out and the amount returned. ID_TABELA_PCP is returned as a
    // number as well, matching the parameter that the K265 materials query takes.
    return "SELECT 'K260' REG, CAST(x.id_tabela_pcp AS varchar) COD_OP_OS, x.cod_item COD_ITEM, " + DataIni("DT_SAIDA") +
           ", " + Qtd("SUM(x.qtde - x.qtde_sobra)") + " QTD_SAIDA, " + DataFim("DT_RET") + ", " +
           Qtd("SUM(x.qtde - x.qtde_sobra)") + " QTD_RET, x.id_tabela_pcp ID_TABELA_PCP, " + DatasDocumento() +
           ", SUM(x.qtde - x.qtde_sobra) QTDE_ENC FROM (" + Producao(false, false, kReprocessamento) + ") x "
           "GROUP BY x.cod_item, x.tipo_processo, x.ordem_custo, x.agrupamento, x.id_tabela_pcp " + GrupoDatas() +
           " ORDER BY 2, 3";
}

// Materials returned from a third party's processing, consumed by the orders
// closed on a date; with a product, only its orders.
std::string Retornos(const char* reg, bool conjunta)
{
    // The conjunta flag changes both columns and filter. K255 has a date and a blank substitute
    // item and is limited to one product, while K302 has neither column and covers the joint
    // orders of B lines. The date parameter must be at midnight, as it is compared with a closing
    // date cut to the day.
    return std::string("SELECT '") + reg + "' REG, " +
           (conjunta ? std::string() : efd::Data("CAST(:data_consumo AS timestamp)") + " DT_CONS, ") +
           "'M' || CAST(m.codigo_material AS varchar) COD_ITEM, " + Qtd("SUM(rb.quantidade)") + " QTD, " +
           (conjunta ? "" : "' ' COD_INS_SUBST, ") +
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
           " AND date_trunc('day', o.data_encerramento) = CAST(:data_consumo AS timestamp) AND o.producao_conjunta = " +
           (conjunta ? "1 AND l.tipo_processo = 'B'" : "0 AND o.codigo_produto = CAST(:codigo_produto AS varchar)") +
           " GROUP BY m.codigo_material, m.tipo_material, m.unidade_medida ORDER BY m.codigo_material";
}

// Orders closed within the period, per closing date and product.
std::string Encerradas(bool conjunta, const std::string& colunas, const std::string& filtro)
{
    // The grouping is fixed to closing day and product, so colunas may hold only those two
    // expressions, constants and aggregates. The text ends after GROUP BY with a blank, ready for
    // the caller to append its ORDER BY. An OR inside filtro needs parentheses, because AND
    // precedes it.
    return "SELECT " + colunas + " FROM korvo_pcp.tabela_pcp t "
           "JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = t.id_apuracao_icms AND a.data_inicial = " + kIni + " "
           "JOIN korvo_pcp.item_tabela_pcp i ON i.id_tabela_pcp = t.id_tabela_pcp "
           "JOIN korvo_pcp.linha_producao l ON l.id_linha_producao = t.id_linha_producao "
           "WHERE " + efd::EmpresasDoArquivo("t.codigo_empresa") + " AND COALESCE(t.producao_conjunta, 0) = " +
           (conjunta ? "1" : "0") + " AND " + filtro + " "
           "GROUP BY date_trunc('day', t.data_encerramento), i.codigo_produto ";
}

} // namespace

// Parent queries return raw keys and dates beside the formatted fields, and child queries take
// such values as parameters, so a renamed column or parameter here also affects the code that
// binds them.
void DefinirConsultasBlocoK_Registros(TCatalogoEFD& c)
{
    c.Definir("Q_RegistroK001", "SELECT 'K001' REG, CASE WHEN CAST(:tem_movimento AS integer) = 1 THEN '0' ELSE '1' END IND_MOV");
    // An option of 0 or null gives layout '1', 2 gives '0' and other values give '2'.
    // Q_OpcoesBlocoK repeats this mapping, so the two must change together.
    c.Definir("Q_RegistroK010", "SELECT 'K010' REG, CASE COALESCE(a.bloco_k_completo, 0) WHEN 0 THEN '1' WHEN 2 THEN '0' "
                                "ELSE '2' END IND_TP_LEIAUTE FROM korvo_fis.apuracao_icms a "
                                "WHERE a.id_apuracao_icms = :id_apuracao");
    c.Definir("Q_RegistroK100", "SELECT 'K100' REG, " + efd::Data(efd::Param("data_inicial")) + " DT_INI, " +
                                    efd::Data(efd::Param("data_final")) + " DT_FIN");
    // The balance on the final date is asked for each warehouse and material, then summed per
    // item, ownership and related entity. A material of type M, or one with no principal product,
    // is listed as 'M' plus its number. Items whose total is zero or negative are left out, and
    // own stock (ind_est 0) shows a blank participant.
    c.Definir("Q_RegistroK200",
              "SELECT 'K200' REG, " + efd::Data(efd::Param("DATA_FINAL")) + " DT_EST, SUBSTR(x.cod_item, 1, 60) COD_ITEM, " +
                  Qtd("SUM(x.peso)") + " QTD, x.ind_est IND_EST, "
                  "CASE WHEN x.ind_est = 0 THEN ' ' ELSE CAST(x.id_entidade AS varchar) END COD_PART, "
                  "CASE WHEN x.ind_est = 0 THEN NULL ELSE x.id_entidade END ID_ENTIDADE, x.codigo_material CODIGO_MATERIAL, "
                  "x.unidade_medida CODIGO_UNIDADE_MEDIDA, x.tipo_material TIPO_MATERIAL FROM ("
                  "SELECT CASE WHEN m.tipo_material = 'M' OR p.codigo_produto IS NULL "
                  "THEN 'M' || CAST(m.codigo_material AS varchar) ELSE p.codigo_produto END cod_item, "
                  "COALESCE(a.terceiros, 0) ind_est, a.id_entidade_relacionada id_entidade, m.codigo_material, "
                  "m.unidade_medida, CASE WHEN m.tipo_material = 'M' OR p.codigo_produto IS NULL THEN 'M' ELSE 'P' END "
                  "tipo_material, (SELECT s.peso FROM pkg_saldo_estoque.ppl_saldo_estoque_atual(a.codigo_empresa, "
                  "a.codigo_almoxarifado, m.codigo_material, " + efd::Param("DATA_FINAL") + ") s) peso "
                  "FROM korvo_mat.estoque e "
                  "JOIN korvo_mat.almoxarifado a ON a.codigo_almoxarifado = e.codigo_almoxarifado "
                  "JOIN korvo_mat.material m ON m.codigo_material = e.codigo_material "
                  "LEFT JOIN korvo_ven.produto p ON p.codigo_material = m.codigo_material AND p.principal = 1 "
                  "WHERE " + efd::EmpresasDoArquivo("a.codigo_empresa") + " AND m.tipo_item_efd IN " + kTiposK200 +
                  ") x GROUP BY x.cod_item, x.ind_est, x.id_entidade, x.codigo_material, x.unidade_medida, x.tipo_material "
                  "HAVING SUM(x.peso) > 0 ORDER BY 3, 5, 6");
    c.Definir("Q_RegistroK220", SqlK220());
    c.Definir("Q_RegistroK230", SqlK230());
    // Takes the materials requested for every order of the product within the dates, not just for
    // one production table.
    c.Definir("Q_RegistroK235_Insumos", Requisicoes("K235", true, "o.codigo_produto = CAST(:codigo_produto AS varchar)"));
    c.Definir("Q_RegistroK235_DESOSSA", SqlDesossa(TConsumo::K235));
    c.Definir("Q_RegistroK235_TENDAL", SqlTendal(TConsumo::K235));
    c.Definir("Q_RegistroK265_DESOSSA", SqlDesossa(TConsumo::K265));
    c.Definir("Q_RegistroK265_TENDAL", SqlTendal(TConsumo::K265));
    c.Definir("Q_RegistroK292_DESOSSA", SqlDesossa(TConsumo::K292));
    c.Definir("Q_RegistroK292_TENDAL", SqlTendal(TConsumo::K292));
    c.Definir("Q_RegistroK255", Retornos("K255", false));
    c.Definir("Q_RegistroK260", SqlK260());
    // Narrower than K235: only the order behind the given production table counts, and it must
    // also be for the given product. A table without an order makes the subselect NULL, so no rows
    // come back.
    c.Definir("Q_RegistroK265_Insumos",
              Requisicoes("K265", false, "o.id_ordem_producao = (SELECT t.id_ordem_producao FROM korvo_pcp.tabela_pcp t "
                                         "WHERE t.id_tabela_pcp = CAST(:ID_TABELA_PCP AS bigint)) "
                                         "AND o.codigo_produto = CAST(:codigo_produto AS varchar)"));
    c.Definir("Q_RegistroK292_Insumos",
              Requisicoes("K292", false, "o.codigo_produto IN (SELECT ci.caracter FROM korvo.clausula_in ci "
                                         "WHERE ci.chave = 92)"));
    c.Definir("Q_RegistroK302", Retornos("K302", true));
    // Complements kProprio: a B process or a B origin sends the order here instead of to K230. The
    // parentheses around that OR keep the date limits applied to both cases. Sorting uses column
    // 5, the closing day as a timestamp, and then column 3, the item.
    c.Definir("Q_RegistroK250",
              Encerradas(false,
                         "'K250' REG, " + efd::Data("date_trunc('day', t.data_encerramento)") + " DT_PROD, i.codigo_produto "
                         "COD_ITEM, " + Qtd("SUM(i.quantidade - i.quantidade_sobra)") + " QTD, "
                         "date_trunc('day', t.data_encerramento) DATA_ENCERRAMENTO, i.codigo_produto CODIGO_PRODUTO",
                         std::string("t.data_encerramento >= ") + kIni + " AND t.data_encerramento < " + kFim +
                             " + INTERVAL '1 day' AND (l.tipo_processo = 'B' OR COALESCE(t.origem, ' ') = 'B')") +
                  "ORDER BY 5, 3");
    c.Definir("Q_RegistroK290", SqlK290());
    c.Definir("Q_RegistroK291", SqlK291());
    // One header per closing day and product, with both also returned unformatted; the quantities
    // are in K301.
    c.Definir("Q_RegistroK300",
              Encerradas(true,
                         "'K300' REG, " + efd::Data("date_trunc('day', t.data_encerramento)") +
                             " DT_PROD, date_trunc('day', t.data_encerramento) DATA_ENCERRAMENTO, i.codigo_produto CODIGO_PRODUTO",
                         std::string("t.data_encerramento >= ") + kIni + " AND t.data_encerramento < " + kFim +
                             " + INTERVAL '1 day' AND " + kTerceiros) +
                  "ORDER BY 3, 4");
    // Depends on the production date alone, so the assessment is found by the date falling between
    // its limits rather than by the period parameters. It returns every joint product closed that
    // day, and the date must be at midnight to equal the truncated closing date.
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
    // The count is supplied by the caller, and the CAST makes the bare parameter an integer
    // column.
    c.Definir("Q_RegistroK990", "SELECT 'K990' REG, CAST(:QTD_LIN_K AS integer) QTD_LIN_K");
    // The block K options of the period, when block 0's record query is not at hand.
    c.Definir("Q_OpcoesBlocoK", "SELECT COALESCE(a.gera_bloco_k, 0) gera_bloco_k, COALESCE(a.bloco_k_completo, 0) "
                                "bloco_k_completo, COALESCE(a.tipo_doc_bloco_k, 0) tipo_doc_bloco_k, "
                                "CASE COALESCE(a.bloco_k_completo, 0) WHEN 0 THEN '1' WHEN 2 THEN '0' ELSE '2' END "
                                "IND_TP_LEIAUTE FROM korvo_fis.apuracao_icms a WHERE a.id_apuracao_icms = :id_apuracao_icms");
}

} // namespace korvo
