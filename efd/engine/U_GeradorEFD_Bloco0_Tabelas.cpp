// The table records of block 0 that the later blocks refer to: units,
// items, CIAP assets, operation natures, information codes, accounts and
// cost centres.
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"
#include "efd/engine/U_GeradorEFD_BlocoC_Mes.h"

namespace korvo {

std::string FontesDipam(const std::string& unidade, const TLeiauteEFD& l, const std::string& apelido);

namespace {

std::string SqlRegistro0190(const TCatalogoEFD& c)
{
    return std::string() +
    "SELECT '0190' reg, u.codigo_unidade_medida unid, u.descricao descr"
    "  FROM korvo_mat.unidade_medida u"
    " WHERE u.codigo_unidade_medida IN ("
    // The units of the month's item and adjustment rows: the item's own (its
    // material's when blank), its material's, a cattle input's receiving
    // material's; adjustment rows give both of theirs; an output carried by a
    // transport document from Mato Grosso its own.
    "   SELECT unnest(ARRAY["
    "            CASE WHEN f.item_e OR f.item_s OR f.mt THEN COALESCE(NULLIF(btrim(f.unidade_medida), ''), m.unidade_medida) END,"
    "            CASE WHEN f.item_e THEN (SELECT me.unidade_medida FROM korvo_mat.material me"
    "                                      WHERE me.codigo_material = COALESCE(f.material_rec, f.codigo_material)) END,"
    "            CASE WHEN f.item_s THEN m.unidade_medida END,"
    "            CASE WHEN f.ajuste_e OR f.ajuste_s THEN btrim(f.unidade_medida) END,"
    "            CASE WHEN f.ajuste_e OR f.ajuste_s THEN m.unidade_medida END])"
    "     FROM" + CodigosMes() + "f"
    "     LEFT JOIN korvo_mat.material m ON m.codigo_material = f.codigo_material"
    "    WHERE f.lista = 'I'"
    "   UNION SELECT unnest(ARRAY[btrim(v.unidade_medida), m.unidade_medida])"
    "     FROM korvo_fis.bem b"
    "     JOIN korvo_mat.item_entrada ie ON ie.sequencial_item_entrada = b.sequencial_item_entrada"
    "     JOIN korvo_fis.v_nota_entrada_icms v ON v.id_item_nota = ie.id_item_nota"
    "     LEFT JOIN korvo_mat.material m ON m.codigo_material = v.codigo_material"
    "    WHERE" + BemCiap("b", c.Leiaute()) + SeEscrito(c.Leiaute(), {"G140"})
    + "   UNION SELECT m.unidade_medida FROM korvo_mat.material m"
    "    WHERE :enviar_inventario = 'S' AND :ultimo_processamento = 'N' AND COALESCE(m.situacao, 'A') <> :situacao"
    "      AND (m.codigo_material IN (" + ListaDaChave(c, ChaveMateriais, "numero") + ")"
    "           OR m.codigo_material IN (SELECT p.codigo_material FROM korvo_ven.produto p"
    "                                     WHERE p.principal = 1 AND p.codigo_produto IN"
    "                                           (" + ListaDaChave(c, ChaveProdutos, "caracter") + ")))"
    "   UNION " + ListaDaChave(c, ChaveUnidades, "caracter") + ")"
    " ORDER BY u.codigo_unidade_medida";
}

// Item rows of the period (material, item code, description, unit, NCM,
// rate, CEST), grouped per item code, then formatted.
std::string SqlRegistro0200Inicio(const TCatalogoEFD& c)
{
    // An item without NCM of a type that needs one: "I" and its material code
    // (its description without a material), or blank and, after the written
    // fields, its material or description for the inconsistency report.
    const bool semNcmNoRelatorio = c.Leiaute().NcmAusenteNoRelatorio;
    const std::string semNcm = " korvo.so_numero(ncm) IS NULL AND tipo_item NOT IN ('07', '08', '09', '10', '99') ";
    // The transport service of D110 is a service (type 09) of genre 00.
    const std::string servico = std::string("cod_item = ") + efd::kServicoTransporte;
    return std::string() +
    "SELECT '0200' reg, cod_item,"
    " substr(btrim(korvo.tira_acento(translate(COALESCE(pdesc, mnome, sdesc), E'\\r\\n\\t', ''))), 1, 250) descr_item,"
    " substr(korvo.retira_espacos(barra), 1, 250) cod_barra,"
    " ' ' cod_ant_item,"
    " substr(korvo.retira_espacos(COALESCE(munid, sunid)), 1, 6) unid_inv,"
    " tipo_item,"
    " NULLIF(substr(korvo.retira_espacos(replace("
    "   CASE WHEN korvo.so_numero(ncm) IS NULL THEN"
    "          CASE WHEN tipo_item IN ('07', '08', '09', '10', '99') THEN NULL"
    "               ELSE " + (semNcmNoRelatorio ? "NULL" : "'I' || COALESCE(codigo_material::text, korvo.tira_acento(sdesc))") + " END"
    "        ELSE to_char(CAST(korvo.so_numero(ncm) AS numeric), 'FM00000000') END, '.', '')), 1, 8), '99999999') cod_ncm,"
    " substr(ex_ipi, 1, 3) ex_ipi,"
    // The material's genre from 2.0.19; before, the NCM's chapter.
    " CASE WHEN " + servico + " THEN '00' ELSE " +
    std::string(c.Leiaute().Desde("011") ? "COALESCE(genero, substr(korvo.so_numero(ncm), 1, 2))" : "substr(korvo.so_numero(ncm), 1, 2)") +
    " END cod_gen,"
    " substr(lst, 1, 4) cod_lst,"
    " " + efd::Truncado("COALESCE(aliq, 0)", 2) + " aliq_icms,"
    " CASE WHEN CAST(:data_inicial AS date) >= (SELECT CAST(max(inicio_vigencia_codigo_cest) AS date) FROM korvo.config_korvo)"
    // 3.0.3 writes the CEST "9999999" as it is; later layouts leave it empty.
    "      THEN " + std::string(c.Leiaute().Desde("015") ? "NULLIF(replace(cest, '.', ''), '9999999')" : "replace(cest, '.', '')") +
    " ELSE ' ' END cest,"
    " codigo_material" +
    (semNcmNoRelatorio ? ", CASE WHEN" + semNcm + "THEN codigo_material END material_sem_ncm,"
                         " CASE WHEN" + semNcm + "AND codigo_material IS NULL THEN btrim(sdesc) END descricao_sem_ncm"
                       : std::string()) +
    " FROM (SELECT g.*, COALESCE(g.tipo_efd, CASE WHEN g." + servico + " THEN '09'" +
    " WHEN g.produto IS NULL THEN '07' ELSE '04' END) tipo_item FROM ("
    "  SELECT s.cod_item, max(s.codigo_material) codigo_material, max(p.descricao) pdesc, max(m.nome) mnome,"
    "         max(s.descricao) sdesc, max(p.codigo_barra) barra, max(m.unidade_medida) munid, max(s.unidade) sunid,"
    "         max(t.codigo_tipo_efd) tipo_efd, max(p.codigo_produto) produto,"
    "         COALESCE(max(NULLIF(btrim(s.ncm), '')), max(cfp.ncm), max(cfm.ncm)) ncm,"
    "         max(m.codigo_ex_ipi) ex_ipi, max(gi.codigo) genero, max(m.codigo_lst) lst,"
    "         COALESCE(max(m.aliquota_icms_interno), max(s.aliquota)) aliq, max(s.cest) cest"
    "    FROM ("
    // A cattle item keeps the code its C170 line writes, with its species' receiving material.
    "      SELECT COALESCE(f.material_rec, f.codigo_material) codigo_material, " + CodItemEntrada("f", "pp0") + " cod_item,"
    "             f.descricao, btrim(f.unidade_medida) unidade, f.ncm, f.aliquota_icms aliquota, f.codigo_cest cest"
    "        FROM" + CodigosMes() + "f" + ProdutoPrincipal("f", "pp0")
    + "       WHERE f.lista = 'I' AND f.item_e"
    "      UNION"
    // Outputs' items and adjustment rows give the same columns.
    "      SELECT f.codigo_material, " + CodItemSaida("f") + ", f.descricao,"
    "             btrim(f.unidade_medida), f.ncm, f.aliquota_icms, f.codigo_cest"
    "        FROM" + CodigosMes() + "f"
    "       WHERE f.lista = 'I' AND (f.item_s OR f.ajuste_s)"
    "      UNION"
    "      SELECT v.codigo_material, " + CodItemEntrada("v", "pp0") + ", v.descricao,"
    "             btrim(v.unidade_medida), v.ncm, v.aliquota_icms, v.codigo_cest"
    "        FROM korvo_fis.bem b"
    "        JOIN korvo_mat.item_entrada ie ON ie.sequencial_item_entrada = b.sequencial_item_entrada"
    "        JOIN korvo_fis.v_nota_entrada_icms v ON v.id_item_nota = ie.id_item_nota"
    "        " + ProdutoPrincipal("v", "pp0")
    + "       WHERE" + BemCiap("b", c.Leiaute()) + SeEscrito(c.Leiaute(), {"G140"})
    + "      UNION"
    "      SELECT f.codigo_material, " + CodItemEntrada("f", "pp0") + ", f.descricao,"
    "             btrim(f.unidade_medida), f.ncm, f.aliquota_icms, f.codigo_cest"
    "        FROM" + CodigosMes() + "f" + ProdutoPrincipal("f", "pp0")
    + "       WHERE f.lista = 'I' AND f.ajuste_e"
    "      UNION"
    "      SELECT m.codigo_material, 'M' || m.codigo_material::text, m.nome, m.unidade_medida,"
    "             to_char(CAST(korvo.so_numero(cf.ncm) AS numeric), 'FM00000000'), trunc(m.aliquota_icms_interno, 2),"
    "             m.codigo_cest"
    "        FROM korvo_mat.material m"
    "        LEFT JOIN korvo_fis.classificacao_fiscal cf ON cf.id_classificacao_fiscal = m.id_classificacao_fiscal"
    "       WHERE m.codigo_material IN (" + ListaDaChave(c, ChaveMateriais, "numero") + ")"
    "      UNION"
    "      SELECT m.codigo_material, p.codigo_produto, p.descricao, m.unidade_medida, m.ncm,"
    "             m.aliquota_icms_interno, m.codigo_cest"
    "        FROM korvo_ven.produto p JOIN korvo_mat.material m ON m.codigo_material = p.codigo_material"
    "       WHERE p.principal = 1 AND p.codigo_produto IN (" + ListaDaChave(c, ChaveProdutos, "caracter") + ")"
    // Purchases from other parties' stock records, of items that inventory or
    // block K name, under categories without a DIPAM code.
    "      UNION"
    "      SELECT f.codigo_material, " + CodItemEntrada("f", "pp0") + ", f.descricao,"
    "             btrim(f.unidade_medida), f.ncm, f.aliquota_icms, f.codigo_cest"
    "        FROM" + CodigosMes() + "f" + ProdutoPrincipal("f", "pp0")
    + "       WHERE f.lista = 'I' AND f.fe"
    "         AND " + CodItemEntrada("f", "pp0") + " IN (" + ListaDaChave(c, ChaveProdutos, "caracter") + ")"
    // The items of the exports' 1105 lines.
    "      UNION"
    "      SELECT v.codigo_material, " + CodItemSaida("v") + ", v.descricao,"
    "             btrim(v.unidade_medida), v.ncm, v.aliquota_icms, v.codigo_cest"
    "        FROM korvo_ven.invoice i"
    "        JOIN korvo_fis.apuracao_icms a ON a.id_apuracao_icms = :id_apuracao_icms"
    + sql::ItensDaExportacao("v")
    + "       WHERE v.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo()
    // The file's companies' notes of the invoices either date (shipping or
    // endorsement, as the period's setting chooses) puts in the period.
    + "         AND" + sql::DocumentoDeContainer("v", "nfk.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() +
                                                  "AND (CAST(ii.data_bl AS date)" + efd::EntreOsDiasDoPeriodo() +
                                                  "OR CAST(ii.data_averbacao_sd AS date)" + efd::EntreOsDiasDoPeriodo() + ")")
    + "         AND CAST(CASE WHEN COALESCE(a.utiliza_data_averbacao_1100, 0) = 1 THEN i.data_averbacao_sd"
    "                  ELSE i.data_bl END AS date)" + efd::EntreOsDiasDoPeriodo()
    + "         AND (" + NaoCanceladoDenegadoNemInutilizado("v") + " OR COALESCE(a.considera_nota_cancelada_1100, 0) = 1)"
    + SeEscrito(c.Leiaute(), {"1105"});
}

const char* const kRegistro0200Fim =
    "    ) s"
    "    LEFT JOIN korvo_ven.produto p ON p.codigo_produto = s.cod_item"
    "    LEFT JOIN korvo_mat.material m ON m.codigo_material = s.codigo_material"
    "    LEFT JOIN korvo_fis.tipo_item_efd t ON t.codigo_tipo_efd = m.tipo_item_efd"
    "    LEFT JOIN korvo_fis.classificacao_fiscal cfp ON cfp.id_classificacao_fiscal = p.id_classificacao_fiscal"
    "    LEFT JOIN korvo_fis.classificacao_fiscal cfm ON cfm.id_classificacao_fiscal = m.id_classificacao_fiscal"
    "    LEFT JOIN korvo_fis.genero_item gi ON gi.id_genero_item = m.id_genero_item"
    "   GROUP BY s.cod_item) g) x"
    " ORDER BY cod_item";

// The latest description change in the period of each item of the month,
// read once for the month: each row ends with the item's code (COD_ITEM_),
// a product's its key, a material's "M" and its key, as 0200 names them.
// A key with blanks at its ends names no item (the item codes are trimmed).
// The description changed, not the code: the code last given is the item's
// own, which Guias 2.0.3 to 2.0.13 require in COD_ANT_ITEM (optional from 2.0.14).
std::string SqlRegistro0205(const TLeiauteEFD& l)
{
    return "SELECT '0205' \"REG\","
        " COALESCE(NULLIF(btrim(l.valor_anterior), ''), 'SEM DESCRICAO ANTERIOR') \"DESCR_ANT_ITEM\","
        " " + efd::Data("COALESCE((SELECT min(l2.data) FROM korvo.parametro_log l2"
                     " WHERE l2.nome_tabela = l.nome_tabela AND l2.nome_campo = l.nome_campo AND l2.chave = l.chave"
                     " AND l2.data >= CAST(:data_inicial AS date) AND l2.data <= l.data"
                     " AND l2.valor_novo = l.valor_anterior),"
                     " CASE WHEN l.nome_tabela = 'KORVO_MAT.MATERIAL' THEN m.data_criacao ELSE p.data_criacao END,"
                     " CAST(:data_inicial AS date))") + " \"DT_INI\","
        " " + efd::Data("l.data") + " \"DT_FIM\","
        " " + std::string(l.Desde("008") ? "' '" : "l.cod_item") + " \"COD_ANT_ITEM\", l.cod_item \"COD_ITEM_\""
        "  FROM (SELECT DISTINCT ON (k.cod_item) k.cod_item, l.*"
        "          FROM korvo.parametro_log l,"
        "       LATERAL (SELECT CASE WHEN l.nome_tabela = 'KORVO_MAT.MATERIAL' THEN 'M' || l.chave ELSE l.chave END cod_item) k"
        "         WHERE ((l.nome_tabela = 'KORVO_VEN.PRODUTO'"
        "                 AND l.nome_campo IN ('DESCRICAO', 'DESCRICAO_FATURAMENTO', 'DESCRICAO_EXPORTACAO'))"
        "             OR (l.nome_tabela = 'KORVO_MAT.MATERIAL' AND l.nome_campo = 'NOME'))"
        "           AND" + efd::NosDiasDoPeriodo("l.data") +
        "           AND COALESCE(l.valor_anterior, '') <> COALESCE(l.valor_novo, '')"
        "           AND k.cod_item !~ '^[\\x01- ]|[\\x01- ]$'"
        "         ORDER BY k.cod_item, l.data DESC, l.id_parametro_log DESC) l"
        "  LEFT JOIN korvo_ven.produto p ON l.nome_tabela = 'KORVO_VEN.PRODUTO' AND p.codigo_produto = l.chave"
        "  LEFT JOIN korvo_mat.material m ON l.nome_tabela = 'KORVO_MAT.MATERIAL' AND 'M' || m.codigo_material::text = 'M' || l.chave"
        " ORDER BY l.cod_item";
}

// The bar code of a commercial unit (COD_BARRA of 0220): the GTIN that the
// note's item carries for it, "SEM GTIN" and any other text that is no GTIN-8,
// -12, -13 or -14 being none. The layout takes it beside the code that 0200
// declares for the item (`barra`, its product's, as 0200 writes it): only when
// the item has one, a GTIN-14 being a pack of that code and any other GTIN
// another code. The product's own code, 0200's, is never the unit's.
std::string CodBarraDaUnidade(const std::string& gtin, const std::string& barra)
{
    const std::string g = "btrim(" + gtin + ")", b = "substr(korvo.retira_espacos(" + barra + "), 1, 250)";
    return "CASE WHEN " + g + " ~ '^([0-9]{8}|[0-9]{12,14})$' AND " + b + " IS NOT NULL"
           " AND CASE WHEN length(" + g + ") = 14 THEN " + b + " ~ '^([0-9]{8}|[0-9]{12,13})$'"
           "          AND substr(" + g + ", 2, 12) = substr(lpad(" + b + ", 13, '0'), 1, 12)"
           "          ELSE " + g + " <> " + b + " END"
           " THEN " + g + " END";
}
// The product whose code 0200 gives an input item: its material's main product, else its own.
std::string ProdutoDoItemEntrada(const std::string& v)
{
    return " LEFT JOIN korvo_ven.produto pi ON pi.codigo_produto = COALESCE(pp0.codigo_produto, " + v + ".codigo_produto) ";
}

const std::string kRegistro0220 =
    "SELECT '0220' \"REG\", x.unid \"UNID_CONV\","
    " " + efd::Arredondado("COALESCE(max(cv.fator_conversao), 1)", 6) + " \"FAT_CONV\","
    " max(x.barra) \"COD_BARRA\""
    "  FROM ("
    "    SELECT btrim(v.unidade_medida) unid, " + CodBarraDaUnidade("v.gtin", "pi.codigo_barra") + " barra"
    "      FROM korvo_fis.v_nota_entrada_icms v" + ProdutoPrincipal("v", "pp0") + ProdutoDoItemEntrada("v")
    + "     WHERE v.codigo_material = :CODIGO_MATERIAL AND" + ItensEntrada(RegItensEntrada())
    // Cattle items listed under their species' receiving material.
    + "    UNION"
    "    SELECT btrim(v.unidade_medida), " + CodBarraDaUnidade("v.gtin", "pi.codigo_barra")
    + "      FROM korvo_pec.especie_abate ea"
    "      JOIN korvo_pec.item_especie_nota ien ON ien.codigo_especie = ea.codigo_especie"
    "      JOIN korvo_fis.v_nota_entrada_icms v ON v.id_item_nota = ien.id_item_nota" + ProdutoPrincipal("v", "pp0")
    + ProdutoDoItemEntrada("v")
    + "     WHERE ea.codigo_material_recebimento = :CODIGO_MATERIAL AND" + ItensEntrada(RegItensEntrada())
    + "    UNION"
    "    SELECT btrim(v.unidade_medida), " + CodBarraDaUnidade("v.gtin", "p.codigo_barra")
    + "      FROM korvo_fis.v_nota_saida_icms v LEFT JOIN korvo_ven.produto p ON p.codigo_produto = v.codigo_produto"
    "     WHERE v.codigo_material = :CODIGO_MATERIAL AND" + ItensSaida(RegItensSaida())
    + "  ) x"
    "  JOIN korvo_mat.material m ON m.codigo_material = :CODIGO_MATERIAL"
    "  LEFT JOIN korvo_mat.conversao_unidade cv"
    "         ON cv.codigo_material = m.codigo_material AND cv.codigo_unidade_medida = x.unid"
    " WHERE x.unid <> m.unidade_medida"
    " GROUP BY x.unid ORDER BY x.unid";

// The standard consumption of a product (0210): the items of its technical
// sheet, a sheet item that points to a component sheet standing for that
// sheet's items, through every level. A material of products is named by its
// product, or by "M" and its code when it has none (0200 declares it so);
// TIPO_ITEM tells which components have sheets of their own.
std::string SqlRegistro0210(const TLeiauteEFD& l)
{
    // 2.0.18 names every component by its material; later layouts a material of products by its product.
    const std::string componente = l.Desde("011") ? "CASE WHEN COALESCE(m.tipo_material, 'P') = 'P' AND pc.codigo_produto IS NOT NULL"
                                                    "                   THEN pc.codigo_produto ELSE 'M' || m.codigo_material::text END"
                                                  : "'M' || m.codigo_material::text";
    return std::string() +
    "WITH RECURSIVE itens (id_componente, codigo_material, quantidade, unidade, fichas) AS ("
    "   SELECT i.id_ficha_tecnica_componente, i.codigo_material, i.quantidade, btrim(i.unidade_medida),"
    "          ARRAY[i.id_ficha_tecnica]"
    "     FROM korvo_ven.produto p"
    "     JOIN korvo_pcp.ficha_tecnica_item i ON i.id_ficha_tecnica = p.id_ficha_tecnica"
    "    WHERE p.codigo_produto = :codigo_produto AND i.tipo <> 'G'"
    "   UNION ALL"
    "   SELECT i.id_ficha_tecnica_componente, i.codigo_material, i.quantidade, btrim(i.unidade_medida),"
    "          t.fichas || i.id_ficha_tecnica"
    "     FROM itens t JOIN korvo_pcp.ficha_tecnica_item i ON i.id_ficha_tecnica = t.id_componente"
    "    WHERE i.tipo <> 'G' AND NOT i.id_ficha_tecnica = ANY (t.fichas))"
    " SELECT '0210' \"REG\", substr(x.cod_item_comp, 1, 60) \"COD_ITEM_COMP\","
    " replace(to_char(sum(x.qtd), 'FM9999999999999990.000000'), '.', ',') \"QTD_COMP\","
    " replace(to_char(sum(0), 'FM9999999999999990.0000'), '.', ',') \"PERDA\","
    " x.codigo_material \"CODIGO_MATERIAL\", x.unidade_material \"CODIGO_UNIDADE_MEDIDA\","
    " x.tipo_material \"TIPO_MATERIAL\", max(x.tipo_item) \"TIPO_ITEM\""
    " FROM (SELECT " + componente + " cod_item_comp,"
    "              CASE WHEN mp.unidade_medida <> t.unidade AND COALESCE(p.peso_liquido, 0) <> 0"
    "                   THEN t.quantidade / p.peso_liquido ELSE t.quantidade END qtd,"
    "              m.codigo_material, m.unidade_medida unidade_material, COALESCE(m.tipo_material, 'P') tipo_material,"
    "              COALESCE((SELECT te.codigo_tipo_efd FROM korvo_fis.tipo_item_efd te"
    "                         WHERE te.codigo_tipo_efd = m.tipo_item_efd),"
    "                       CASE WHEN pc.codigo_produto IS NULL THEN '07' ELSE '04' END) tipo_item"
    "         FROM itens t"
    "         JOIN korvo_ven.produto p ON p.codigo_produto = :codigo_produto"
    "         JOIN korvo_mat.material mp ON mp.codigo_material = p.codigo_material"
    "         JOIN korvo_mat.material m ON m.codigo_material = t.codigo_material"
    "         LEFT JOIN LATERAL (SELECT pp.codigo_produto FROM korvo_ven.produto pp"
    "                             WHERE pp.codigo_material = m.codigo_material"
    "                             ORDER BY COALESCE(pp.principal, 0) DESC, pp.codigo_produto LIMIT 1) pc ON true"
    "        WHERE t.id_componente IS NULL) x"
    " GROUP BY x.cod_item_comp, x.codigo_material, x.unidade_material, x.tipo_material"
    " ORDER BY x.cod_item_comp";
}

// The same for every material of the month at once, each row ending with its
// material (CODIGO_MATERIAL_), in material order: one read of the month
// instead of one per item.
const std::string kRegistro0220Mes =
    "SELECT '0220' \"REG\", x.unid \"UNID_CONV\","
    " " + efd::Arredondado("COALESCE(max(cv.fator_conversao), 1)", 6) + " \"FAT_CONV\","
    " max(x.barra) \"COD_BARRA\","
    " x.material \"CODIGO_MATERIAL_\""
    "  FROM ("
    "    SELECT f.codigo_material material, btrim(f.unidade_medida) unid, " + CodBarraDaUnidade("f.gtin", "pi.codigo_barra") + " barra"
    "      FROM" + CodigosMes() + "f" + ProdutoPrincipal("f", "pp0") + ProdutoDoItemEntrada("f")
    + "     WHERE f.lista = 'I' AND f.item_e"
    "    UNION"
    "    SELECT f.material_rec, btrim(f.unidade_medida), " + CodBarraDaUnidade("f.gtin", "pi.codigo_barra")
    + "      FROM" + CodigosMes() + "f" + ProdutoPrincipal("f", "pp0") + ProdutoDoItemEntrada("f")
    + "     WHERE f.lista = 'I' AND f.item_e AND f.material_rec IS NOT NULL"
    "    UNION"
    "    SELECT f.codigo_material, btrim(f.unidade_medida), " + CodBarraDaUnidade("f.gtin", "p.codigo_barra")
    + "      FROM" + CodigosMes() + "f LEFT JOIN korvo_ven.produto p ON p.codigo_produto = f.codigo_produto"
    "     WHERE f.lista = 'I' AND f.item_s"
    "  ) x"
    "  JOIN korvo_mat.material m ON m.codigo_material = x.material"
    "  LEFT JOIN korvo_mat.conversao_unidade cv"
    "         ON cv.codigo_material = m.codigo_material AND cv.codigo_unidade_medida = x.unid"
    " WHERE x.unid <> m.unidade_medida"
    " GROUP BY x.material, x.unid ORDER BY x.material, x.unid";

// The assets that 0300 lists: those of CIAP and the principal assets they are part of.
std::string BensDo0300(const TLeiauteEFD& l)
{
    return "SELECT b1.id_bem FROM korvo_fis.bem b1 WHERE" + BemCiap("b1", l)
           + " UNION SELECT ba.id_bem FROM korvo_fis.bem_agregado ba JOIN korvo_fis.bem b1 ON b1.id_bem = ba.id_agregado"
             " WHERE" + BemCiap("b1", l);
}

std::string SqlRegistro0300(const TLeiauteEFD& l)
{
    return
    "SELECT '0300' reg, substr(b.codigo_bem, 1, 15) cod_ind_bem,"
    " CASE WHEN EXISTS (SELECT 1 FROM korvo_fis.bem_agregado ba WHERE ba.id_agregado = b.id_bem) THEN 2 ELSE 1 END ident_merc,"
    " substr(b.descricao, 1, 60) descr_item,"
    " (SELECT substr(min(pr.codigo_bem), 1, 15) FROM korvo_fis.bem_agregado ba"
    "    JOIN korvo_fis.bem pr ON pr.id_bem = ba.id_bem WHERE ba.id_agregado = b.id_bem) cod_prnc,"
    " cc.classificacao cod_cta, 48 nr_parc, b.id_bem"
    "  FROM korvo_fis.bem b"
    "  LEFT JOIN korvo_fis.categoria ca ON ca.id_categoria = b.id_categoria"
    "  LEFT JOIN korvo_fis.conta_contabil cc ON cc.codigo_conta_contabil = ca.codigo_conta_aquisicao"
    " WHERE b.id_bem IN (" + BensDo0300(l) + ")"
    " ORDER BY b.codigo_bem";
}

const char* const kRegistro0305 =
    "SELECT '0305' \"REG\", b.codigo_objeto_custo \"COD_CCUS\","
    " COALESCE(NULLIF(substr(b.observacao_local, 1, 255), ''), '.') \"FUNC\","
    " CAST(round(COALESCE(b.vida_util, 0) * 12) AS integer) \"VIDA_UTIL\""
    "  FROM korvo_fis.bem b WHERE b.id_bem = :ID_BEM";

// Operation natures of the CFOPs of the period's items.
// Only C170 names a nature (COD_NAT): the items of the C100 documents of the
// models whose items are written.
const std::string kRegistro0400 =
    "SELECT '0400' \"REG\", to_char(n.codigo_natureza_operacao, 'FM0000') \"COD_NAT\", n.nome \"DESCR_NAT\""
    "  FROM korvo_mat.natureza_operacao n"
    " WHERE n.codigo_natureza_operacao IN ("
    "   SELECT f.cfop FROM" + CodigosMes() + "f WHERE f.lista = 'N' AND f.nat)"
    " ORDER BY 2";

const std::string kRegistro0450 =
    "SELECT '0450' \"REG\", " + CodInfDoId("d.id_nota_fiscal") + " \"COD_INF\", " + TextoEmUmaLinha("d.observacoes", "247") + " \"TXT\""
    "  FROM" + CodigosMes() + "d"
    " WHERE d.lista = 'D' AND d.id_nota_fiscal IS NOT NULL"
    " ORDER BY d.id_nota_fiscal";

// The book observations of the documents and of their adjustments (C195,
// C855, C895 and D195 refer to their codes).
const std::string kRegistro0460 =
    "SELECT '0460' \"REG\", " + CodInfDoId("o.id_observacao_livro") + " \"COD_OBS\","
    " " + TextoEmUmaLinha("max(o.descricao)", "247") + " \"TXT\", 0 id_nota_fiscal"
    "  FROM korvo_fis.observacao_livro o"
    " WHERE o.id_observacao_livro IN ("
    "   SELECT f.id_observacao_livro FROM" + CodigosMes() + "f"
    "    WHERE f.lista = 'O' AND f.id_observacao_livro IS NOT NULL AND (f.obs OR f.obs_c800)"
    // The few adjustments, each looked up among the month's documents.
    "   UNION SELECT aj.id_observacao_livro FROM korvo_nfe.nota_fiscal_ajuste aj"
    "    CROSS JOIN LATERAL (SELECT 1 FROM korvo_fis.v_nota_fiscal_icms v WHERE v.id_nota_fiscal = aj.id_nota_fiscal"
    "                          AND" + DocDoMes("'C100', 'D100'") + " LIMIT 1) d"
    "    WHERE" + AjusteComObservacaoPropria("aj") + ")"
    " GROUP BY o.id_observacao_livro"
    " ORDER BY o.id_observacao_livro";
// Layouts without C855 (before "017") name book observations only from the
// C195 and D195 lines of C100 and D100 documents, with no adjustment sources.
const std::string kRegistro0460SemC855 =
    "SELECT '0460' \"REG\", " + CodInfDoId("o.id_observacao_livro") + " \"COD_OBS\","
    " " + TextoEmUmaLinha("max(o.descricao)", "247") + " \"TXT\", 0 id_nota_fiscal"
    "  FROM korvo_fis.observacao_livro o"
    " WHERE o.id_observacao_livro IN ("
    "   SELECT f.id_observacao_livro FROM" + CodigosMes() + "f"
    "    WHERE f.lista = 'O' AND f.id_observacao_livro IS NOT NULL AND f.obs)"
    " GROUP BY o.id_observacao_livro"
    " ORDER BY o.id_observacao_livro";

std::string SqlRegistro0500(const TLeiauteEFD& l)
{
    return
    "SELECT '0500' reg, " + efd::Data("COALESCE(cc.data_criacao, localtimestamp(0))") + " dt_alt,"
    " cc.grupo_contas cod_nat_cc,"
    " CASE WHEN pkg_conta_contabil.possui_filhos(cc.codigo_conta_contabil) = 0 THEN 'A' ELSE 'S' END ind_cta,"
    " pkg_conta_contabil.nivel(cc.classificacao) nivel,"
    " cc.classificacao cod_cta,"
    " substr(korvo.retira_espacos(substr(korvo.sem_acento(cc.descricao), 1, 60)), 1, 60) nome_cta"
    "  FROM korvo_fis.conta_contabil cc"
    // The CIAP assets' accounts where their 0300 lines are written.
    " WHERE (CAST(:ciap AS integer) = 1 AND cc.codigo_conta_contabil IN ("
    "   SELECT ca.codigo_conta_aquisicao FROM korvo_fis.bem b JOIN korvo_fis.categoria ca ON ca.id_categoria = b.id_categoria"
    "    WHERE" + BemCiap("b", l) + "))"
    // The accounts that the month's document and item lines name.
    "    OR cc.classificacao IN (SELECT f.cod_cta FROM" + CodigosMes() + "f WHERE f.lista = 'A' AND f.cod_cta IS NOT NULL)" +
    // The account the inventory's lines name.
    "    OR cc.classificacao = CAST(:conta_inventario AS varchar)"
    " ORDER BY cc.classificacao";
}

std::string SqlRegistro0600(const TLeiauteEFD& l)
{
    return
    "SELECT '0600' \"REG\", " + efd::Data("COALESCE(o.data_criacao, CAST(:data_final AS date))") + " \"DT_ALT\","
    " substr(o.codigo_objeto_custo, 1, 60) \"COD_CCUS\", substr(o.descricao, 1, 60) \"CCUS\""
    "  FROM korvo_ger.objeto_custo o"
    // Every centre that a 0305 line names (one per asset of 0300), active or not.
    " WHERE o.codigo_objeto_custo IN (SELECT b.codigo_objeto_custo FROM korvo_fis.bem b WHERE b.id_bem IN ("
    + BensDo0300(l) + "))"
    " ORDER BY o.codigo_objeto_custo";
}

} // namespace

void DefinirConsultasBloco0Tabelas(TCatalogoEFD& c)
{
    c.Definir("Q_Registro0190", SqlRegistro0190(c));
    // Between the item sources, the items of the period's 1400 lines under their DIPAM code.
    c.Definir("Q_Registro0200", SqlRegistro0200Inicio(c) + " UNION SELECT d.codigo_material, d.cod_item, d.descricao,"
              " d.unid_item, d.ncm, d.aliquota, d.cest FROM" + FontesDipam("''", c.Leiaute(), "d") + " AND d.cod_item IS NOT NULL" +
                  SeEscrito(c.Leiaute(), {"1400"}) + kRegistro0200Fim);
    c.Definir("Q_Registro0205", SqlRegistro0205(c.Leiaute()));
    c.Definir("Q_Registro0210", SqlRegistro0210(c.Leiaute()));
    c.Definir("Q_Registro0220", kRegistro0220);
    c.Definir("Q_Registro0220" + SufixoMes(), kRegistro0220Mes);
    c.Definir("Q_Registro0300", SqlRegistro0300(c.Leiaute()));
    c.Definir("Q_Registro0305", kRegistro0305);
    c.Definir("Q_Registro0400", kRegistro0400);
    c.Definir("Q_Registro0450", kRegistro0450);
    c.Definir("Q_Registro0460", RegistroEFD("C855")->Existe(c.Leiaute()) ? kRegistro0460 : kRegistro0460SemC855);
    c.Definir("Q_Registro0500", SqlRegistro0500(c.Leiaute()));
    c.Definir("Q_Registro0600", SqlRegistro0600(c.Leiaute()));
}

} // namespace korvo
