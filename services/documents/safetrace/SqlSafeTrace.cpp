/*
 * Joins the SQL texts for a load's traceability data from fixed pieces and a few helpers when the
 * library loads; nothing is run here. Results of one query are parameters of another: [3] gives
 * the SEQUENCIAL_PEDIDO that [4] and SqlSafeTraceDbLinks take, and the ID_LOTE_ENTRADA of a box is
 * the parameter of SqlSafeTraceMateriaPrima. The helpers put their argument into the text as it
 * stands, so they are for column expressions written in the code, while values come in as named
 * parameters. The strings are filled during static initialization, so static code of another file
 * must not read them.
 */
#include "safetrace/SqlSafeTrace.h"

namespace korvo::safetrace {

namespace {

// The order's customer is followed by the service: a customer of its group
// (the same head office's tax number, or the same tax number without one)
// is active in it.
const char* const kClienteAtivo =
    "EXISTS (SELECT 1 FROM korvo_fin.cliente ca JOIN korvo_ven.entidade ea ON ea.id_entidade = ca.id_entidade"
    " WHERE ca.ativo_safe_trace = 1 AND COALESCE(NULLIF(ca.cnpj_matriz, ''), ea.cpf_cnpj) ="
    " (SELECT COALESCE(NULLIF(cc.cnpj_matriz, ''), ec.cpf_cnpj) FROM korvo_fin.cliente cc"
    " JOIN korvo_ven.entidade ec ON ec.id_entidade = cc.id_entidade WHERE cc.codigo_cliente = pe.codigo_cliente))";

// Weights as the files carry them: a point for decimals, a comma between thousands.
std::string Peso(const char* coluna) { return std::string("TO_CHAR(") + coluna + ", '9,990.000')"; }
// A day, or a moment, in UTC as the files carry it; empty when unknown.
std::string Dia(const char* coluna)
{
    // The CASE is there for null: in PostgreSQL a null joined to text with || makes the whole
    // result null, so without it an unknown date would come out as null. A date of 5 March 2024
    // gives '2024-03-05 UTC'; the time of day is dropped, and the suffix is a literal added after
    // the formatting. The argument is written into the text twice, so a long expression is
    // repeated as well.
    return std::string("CASE WHEN ") + coluna + " IS NULL THEN '' ELSE TO_CHAR(" + coluna + ", 'YYYY-MM-DD') || ' UTC' END";
}
// Unlike Dia this has no CASE, so a null moment gives a null column. 5 March 2024 at 14:07:09
// gives '2024-03-05 14:07:09 UTC': HH24 tells the afternoon from the morning, and MI is the
// minutes, where MM would print the month again. The carcass query uses it for the weighing and
// the box query for the production, both under the name DATA_DESOSSA.
std::string Momento(const char* coluna) { return std::string("TO_CHAR(") + coluna + ", 'YYYY-MM-DD HH24:MI:SS') || ' UTC'"; }
// Gives a subquery that stands as one column of a SELECT. The argument must name a column of the
// surrounding query, as ef.codigo_municipio does, which ties the lookup to the current row. Inside
// the subquery the alias c belongs to cidade, so an argument that begins with c. would be read
// against that table and not the outer one.
std::string Municipio(const char* ibge)
{
    // MIN keeps the subquery to a single value. If two cidade rows carried the same code, a plain
    // SELECT of the name would return two rows and PostgreSQL would stop the whole query with an
    // error; MIN takes the first name in sort order. When no row matches, an aggregate without
    // GROUP BY still returns one row, so the city comes out as null and the outer row stays.
    return std::string("(SELECT MIN(c.nome) FROM korvo_fin.cidade c WHERE c.codigo_municipio_ibge = ") + ibge + ")";
}

} // namespace

// Declared before the array, so that the array goes first when the library unloads.
const std::string SqlSafeTraceCarcacas =
    "SELECT DISTINCT 1 CODIGO_ARQUIVO,"
    " (SELECT MAX(t.id_tabela_pcp) FROM korvo_pcp.tabela_pcp t WHERE t.id_ordem_producao = pd.id_ordem_producao) NUMERO_PEDIDO, " +
    Dia("la.data_abate") + " DATA_ABATE, la.numero_lote LOTE_ABATE, ra.sequencial_abate_lote SEQUENCIAL_ABATE_LOTE,"
    " ra.sexo SEXO, q.banda BANDA, ra.qtde_dentes QTDE_DENTES, cp.acabamento ACABAMENTO, " +
    Peso("CASE WHEN q.banda = 1 THEN cp.peso1 ELSE cp.peso2 END") + " PESO_CARCACA_QUENTE, " + Momento("pd.data_pesagem") +
    " DATA_DESOSSA, pd.lote_desossa LOTE_DESOSSA, q.nome_quarto NOME_QUARTO, ef.sif SIF_FRIGORIFICO,"
    " ef.razao_social RAZAO_SOCIAL_FRIGORIFICO, korvo.so_numero(ef.cgc) CNPJ_FRIGORIFICO, ef.uf UF_FRIGORIFICO, " +
    Municipio("ef.codigo_municipio") + " MUNICIPIO_FRIGORIFICO, pr.nome NOME_PROPRIEDADE,"
    " CASE WHEN NULLIF(pr.cnpj, '') IS NULL THEN dono.nome ELSE pr.nome END RAZAO_SOCIAL_PROPRIEDADE,"
    " korvo.so_numero(COALESCE(NULLIF(pr.cnpj, ''), dono.cpf_cnpj)) CNPJ_PROPRIEDADE, cpr.uf UF_PROPRIEDADE,"
    " pr.nirf NIRF_PROPRIEDADE, cpr.nome MUNICIPIO_PROPRIEDADE, pr.latitude LATITUDE_PROPRIEDADE,"
    " pr.longitude LONGITUDE_PROPRIEDADE, pr.car CAR, pr.id_propriedade_rural CODIGO_PROPRIEDADE,"
    " (SELECT MAX(nfp.numero) FROM korvo_pec.nota_fiscal_produtor nfp JOIN korvo_pec.acerto ac ON ac.id_acerto = nfp.id_acerto"
    "   WHERE ac.id_ordem_compra_gado = oc.id_ordem_compra_gado) NF_PROPRIEDADE,"
    " (SELECT MAX(g.numero) FROM korvo_pec.gta g WHERE g.id_ordem_compra_gado = oc.id_ordem_compra_gado) GTA,"
    " ed.sif SIF_DESOSSA, es.grupo_especie TIPO_PROTEINA, ra.id_item_recepcao_produto ID_ITEM_RECEPCAO_PRODUTO"
    " FROM korvo_pec.pesagem_desossa pd"
    " JOIN korvo_pec.pesagem_desossa_quarto q ON q.id_pesagem_desossa = pd.id_pesagem_desossa"
    " JOIN korvo_pec.registro_abate ra ON ra.id_registro_abate = q.id_registro_abate"
    " JOIN korvo_pec.carcaca_pesagem cp ON cp.id_registro_abate = ra.id_registro_abate"
    " JOIN korvo_pec.lote_abate la ON la.id_lote_abate = ra.id_lote_abate"
    " JOIN korvo_pcp.linha_producao lla ON lla.id_linha_producao = la.id_linha_producao"
    " JOIN korvo_fis.empresa ef ON ef.codigo_empresa = lla.codigo_empresa"
    " LEFT JOIN korvo_pec.especie_abate es ON es.codigo_especie = la.codigo_especie"
    " LEFT JOIN korvo_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = la.id_ordem_compra_gado"
    " LEFT JOIN korvo_pec.propriedade_rural pr ON pr.id_propriedade_rural = oc.id_propriedade_rural"
    " LEFT JOIN korvo_ven.entidade dono ON dono.id_entidade = pr.id_entidade"
    " LEFT JOIN korvo_fin.cidade cpr ON cpr.id_cidade = pr.id_cidade"
    " LEFT JOIN korvo_pcp.linha_producao lpd ON lpd.id_linha_producao = pd.id_linha_producao"
    " LEFT JOIN korvo_fis.empresa ed ON ed.codigo_empresa = lpd.codigo_empresa"
    // the boning of quarters; a weighing with a slaughter record of its own is not
    " WHERE pd.id_registro_abate IS NULL"
    " ORDER BY NUMERO_PEDIDO, SEQUENCIAL_ABATE_LOTE, BANDA, NOME_QUARTO";

// The slaughter of a batch: its own date, else its order's, or its
// reception's when it was received; the inspection of the plant it came from.
const std::string SqlSafeTraceMateriaPrima =
    "SELECT " + Dia("x.abate") + " INT_MATERIA_PRIMA, x.sif SIF"
    " FROM (SELECT COALESCE(lt.data_abate, CASE WHEN lt.id_item_recepcao_produto IS NULL THEN o.data_abate"
    "                                          ELSE ir.data_abate END) abate,"
    "              CASE WHEN lt.id_item_recepcao_produto IS NULL THEN e.sif ELSE un.sif END sif"
    "         FROM korvo_pcp.lote_entrada lt"
    "         LEFT JOIN korvo_pcp.ordem_producao o ON o.id_ordem_producao = lt.id_ordem_producao"
    "         LEFT JOIN korvo_pcp.linha_producao l ON l.id_linha_producao = o.id_linha_producao"
    "         LEFT JOIN korvo_fis.empresa e ON e.codigo_empresa = l.codigo_empresa"
    "         LEFT JOIN korvo_pec.item_recepcao_produto ir ON ir.id_item_recepcao_produto = lt.id_item_recepcao_produto"
    "         LEFT JOIN korvo.unidade un ON un.id_unidade = ir.id_unidade_origem"
    "        WHERE lt.id_lote_entrada = CAST(:ID_LOTE_ENTRADA AS bigint)) x";

// Counts the whole table, with no filter by company, load or date, and returns one row even when
// the table is empty, with QTDE 0. The figure does not match the number of rows of
// SqlSafeTraceCarcacas: that query reaches registro_abate through the boned quarters, so a record
// without quarters counts here but has no row there.
const std::string SqlSafeTraceQuantidadeAbates = "SELECT COUNT(1) QTDE FROM korvo_pec.registro_abate";

// The plants whose received raw material went into the order's batches:
// boned as received, or slaughtered and quartered into the boning.
const std::string SqlSafeTraceDbLinks =
    "SELECT DISTINCT un.dblink DBLINK"
    " FROM (SELECT pd.id_item_recepcao_produto id FROM korvo_ven.item_pedido ip"
    "         JOIN korvo_ven.item_pedido_lote pl ON pl.id_item_pedido = ip.id_item_pedido"
    "         JOIN korvo_pcp.lote_entrada lt ON lt.id_lote_entrada = pl.id_lote_entrada"
    "         JOIN korvo_pec.pesagem_desossa pd ON pd.id_ordem_producao = lt.id_ordem_producao"
    "        WHERE ip.numero_pedido = CAST(:SEQUENCIAL_PEDIDO AS bigint)"
    "       UNION"
    "       SELECT ra.id_item_recepcao_produto FROM korvo_ven.item_pedido ip"
    "         JOIN korvo_ven.item_pedido_lote pl ON pl.id_item_pedido = ip.id_item_pedido"
    "         JOIN korvo_pcp.lote_entrada lt ON lt.id_lote_entrada = pl.id_lote_entrada"
    "         JOIN korvo_pec.pesagem_desossa pd ON pd.id_ordem_producao = lt.id_ordem_producao"
    "         JOIN korvo_pec.pesagem_desossa_quarto q ON q.id_pesagem_desossa = pd.id_pesagem_desossa"
    "         JOIN korvo_pec.registro_abate ra ON ra.id_registro_abate = q.id_registro_abate"
    "        WHERE ip.numero_pedido = CAST(:SEQUENCIAL_PEDIDO AS bigint)) r"
    " JOIN korvo_pec.item_recepcao_produto ir ON ir.id_item_recepcao_produto = r.id"
    " JOIN korvo.unidade un ON un.id_unidade = ir.id_unidade_origem"
    " WHERE NULLIF(TRIM(un.dblink), '') IS NOT NULL"
    " ORDER BY 1";

// The position is the query's number, so a new query goes at the end. In [2], with a departure at
// 10 March 00:00 and another load's last sent file at 7 March 14:30, the period runs from 7 March
// 00:00 to 9 March; the load's own files do not count. In [3] and [4], COUNT(1) OVER () repeats
// the total on each row, so an empty result carries no total. kClienteAtivo refers to
// pe.codigo_cliente, so a query that uses it must name pedido pe. [3] opens with std::string
// because two plain character pointers cannot be added.
const std::array<std::string, 5> SqlSafeTrace = {
    "",
    "SELECT p.integra_safe_trace INTEGRA_SAFE_TRACE, p.host_safe_trace HOST_SAFE_TRACE, p.url_safe_trace URL_SAFE_TRACE,"
    " p.usuario_safe_trace USUARIO_SAFE_TRACE, p.senha_safe_trace SENHA_SAFE_TRACE,"
    " p.destinatario_safe_trace DESTINATARIO_SAFE_TRACE, p.id_auto_texto_safe_trace ID_AUTO_TEXTO_SAFE_TRACE"
    " FROM korvo_ven.parametros p WHERE p.codigo_empresa = CAST(:CODIGO_EMPRESA AS numeric)",
    // From the day of the company's last file sent for another load (the day
    // before the departure when there is none) to the day before the departure.
    "SELECT r.codigo_empresa CODIGO_EMPRESA, r.data_saida - INTERVAL '1 day' DATA_FINAL,"
    " COALESCE((SELECT date_trunc('day', MAX(s.data_geracao)) FROM korvo_ven.safetrace s"
    "            WHERE s.codigo_empresa = r.codigo_empresa AND s.sequencial_romaneio <> r.sequencial_romaneio"
    "              AND s.situacao = 'E'), r.data_saida - INTERVAL '1 day') DATA_INICIAL"
    " FROM korvo_ven.romaneio r WHERE r.sequencial_romaneio = CAST(:SEQUENCIAL_ROMANEIO AS bigint)",
    std::string("SELECT pe.numero_pedido SEQUENCIAL_PEDIDO, pa.destinatario_safe_trace DESTINATARIO_SAFE_TRACE, e.sif SIF,"
                " COUNT(1) OVER () QTDE_REG"
                " FROM korvo_ven.pedido pe"
                " JOIN korvo_ven.parametros pa ON pa.codigo_empresa = pe.codigo_empresa"
                " JOIN korvo_fis.empresa e ON e.codigo_empresa = pe.codigo_empresa"
                " WHERE pe.sequencial_romaneio = CAST(:SEQUENCIAL_ROMANEIO AS bigint)"
                "   AND (CAST(:SEQUENCIAL_PEDIDO AS bigint) = 0 OR pe.numero_pedido = CAST(:SEQUENCIAL_PEDIDO AS bigint))"
                "   AND pa.integra_safe_trace = 1 AND ") +
        kClienteAtivo + " ORDER BY pe.numero_pedido",
    // One row per box of the order's items.
    "SELECT 2 CODIGO_ARQUIVO, SUBSTR(CAST(pe.numero_pedido AS varchar), 1, 10) NUMERO_PEDIDO,"
    " SUBSTR(COALESCE((SELECT pn.ean FROM korvo_ven.produto_ean pn WHERE pn.codigo_produto = p.codigo_produto"
    "                   AND pn.codigo_empresa = pe.codigo_empresa AND pn.padrao = '13'), p.codigo_barras), 1, 13) CODIGO_PRODUTO,"
    " SUBSTR(p.descricao, 1, 25) NOME_PRODUTO, " + Peso("lt.peso_liquido") + " PESO_LIQUIDO_PRODUTO,"
    " SUBSTR(CAST(lt.numero_caixa AS varchar), 1, 15) ID_CAIXA, " + Momento("lt.data_producao") + " DATA_DESOSSA,"
    " lt.lote LOTE_DESOSSA, lt.id_lote_entrada ID_LOTE_ENTRADA, " + Dia("lt.data_abate") + " AS INT,"
    " e.sif SIF_FRIGORIFICO, (SELECT MAX(ns.numero) FROM korvo_mat.nota_saida ns WHERE ns.numero_pedido = pe.numero_pedido"
    "                         AND ns.situacao = 'I') NUMERO_NOTA,"
    " lt.palete PALETE, korvo.so_numero(ce.cpf_cnpj) CNPJ_DESTINO, lt.id_tabela_pcp ID_TABELA_PCP, COUNT(1) OVER () QTDE_REG,"
    " lt.numero_caixa NUMERO_CAIXA, ip.id_item_pedido SEQUENCIAL_ITEM_PEDIDO, p.sequencial_produto SEQUENCIAL_PRODUTO"
    " FROM korvo_ven.pedido pe"
    " JOIN korvo_ven.item_pedido ip ON ip.numero_pedido = pe.numero_pedido"
    " JOIN korvo_ven.item_pedido_lote pl ON pl.id_item_pedido = ip.id_item_pedido"
    " JOIN korvo_pcp.lote_entrada lt ON lt.id_lote_entrada = pl.id_lote_entrada"
    " JOIN korvo_ven.produto p ON p.codigo_produto = lt.codigo_produto"
    " JOIN korvo_fis.empresa e ON e.codigo_empresa = pe.codigo_empresa"
    " JOIN korvo_fin.cliente cl ON cl.codigo_cliente = pe.codigo_cliente"
    " JOIN korvo_ven.entidade ce ON ce.id_entidade = cl.id_entidade"
    " WHERE pe.numero_pedido = CAST(:SEQUENCIAL_PEDIDO AS bigint) AND " +
        std::string(kClienteAtivo) + " ORDER BY lt.numero_caixa, lt.id_lote_entrada",
};

} // namespace korvo::safetrace
