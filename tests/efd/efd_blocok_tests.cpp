// Block K of the EFD file over the demo month's stock and production.
#include "EfdBlocosTeste.h"

#include <map>
#include <set>

using namespace korvo;
using korvo::test::ConfereFormato;

namespace {

// Field n of a line, REG being field 1.
std::string Campo(const std::string& linha, int n)
{
    size_t ini = 1;
    for (int i = 1; i < n; ++i) ini = linha.find('|', ini) + 1;
    return linha.substr(ini, linha.find('|', ini) - ini);
}

class EfdBlocoK : public korvo::test::EfdBlocosTeste {
protected:
    std::vector<std::string> BlocoK(TGeradorEFD& g)
    {
        return Gerar(g, [](TGeradorEFD& x) {
            x.RegistrarCodigosBlocoK();
            x.BlocoK();
        });
    }
    std::vector<std::string> BlocoK()
    {
        TGeradorEFD g;
        return BlocoK(g);
    }
    void Opcoes(int completo, int tipoDoc)
    {
        Exec("UPDATE korvo_fis.apuracao_icms SET bloco_k_completo = " + std::to_string(completo) +
             ", tipo_doc_bloco_k = " + std::to_string(tipoDoc) + " WHERE id_apuracao_icms = 2");
    }
    // Offal of the baskets' yield group (cattle and pigs slaughtered in November).
    void Miudos()
    {
        Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, tipo_item_efd) VALUES "
             "(6001, 'Suíno vivo', 'KG', '01') ON CONFLICT DO NOTHING");
        Exec("INSERT INTO korvo_pec.especie_abate (codigo_especie, descricao, codigo_material_recebimento) VALUES "
             "(6001, 'Bovino', 3), (6002, 'Suíno', 6001)");
        Exec("INSERT INTO korvo_pcp.grupo_rendimento (codigo_grupo_rendimento, descricao) VALUES (6001, 'Miúdos')");
        Exec("INSERT INTO korvo_pcp.grupo_rendimento_especie (codigo_grupo_rendimento, codigo_especie) VALUES "
             "(6001, 6001), (6001, 6002)");
        Exec("UPDATE korvo_ven.produto SET codigo_grupo_rendimento = 6001 WHERE codigo_produto IN ('P007', 'P018')");
        // Within 3 to 5 November three cattle and one pig; on 11 November two
        // cattle; in December one more, outside every date.
        Exec("INSERT INTO korvo_pec.lote_abate (id_lote_abate, id_linha_producao, codigo_especie, data_abate, situacao) VALUES "
             "(6001, 1, 6001, '2025-11-04 08:00', 'F'), (6002, 1, 6002, '2025-11-04 10:00', 'F'), "
             "(6003, 1, 6001, '2025-11-11 08:00', 'F'), (6004, 1, 6001, '2025-12-10 08:00', 'F')");
        Exec("INSERT INTO korvo_pec.carcaca_pesagem (id_carcaca_pesagem, id_lote_abate, peso) VALUES "
             "(6001, 6001, 100), (6002, 6001, 100), (6003, 6001, 100), (6004, 6002, 50), (6005, 6003, 150), "
             "(6006, 6003, 150), (6007, 6004, 400)");
    }
    // A composite entry, a slaughter price lot's adjustment and a shipment
    // with a lot of another product.
    void Reclassificacoes()
    {
        Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, tipo_item_efd) VALUES "
             "(6001, 'Carne suína', 'KG', '01') ON CONFLICT DO NOTHING");
        Exec("INSERT INTO korvo_mat.item_entrada_composicao (id_item_entrada_composicao, sequencial_item_entrada, "
             "codigo_material, quantidade_origem, quantidade) VALUES (6001, 22, 4, 20, 10), (6002, 23, 2, 5, 5)");
        Exec("INSERT INTO korvo_pec.lote_preco_abate (id_lote_preco_abate, descricao) VALUES (6001, 'Lote novembro')");
        Exec("INSERT INTO korvo_mat.ajuste_estoque (id_ajuste_estoque, codigo_almoxarifado, data_ajuste, id_lote_preco_abate) "
             "VALUES (6001, 1, '2025-11-19 09:00', 6001), (6002, 1, '2025-11-19 10:00', NULL)");
        Exec("INSERT INTO korvo_mat.movimento_estoque (codigo_material, codigo_almoxarifado, data_movimento, tipo_movimento, "
             "quantidade, id_ajuste_estoque) VALUES (2, 1, '2025-11-19 09:00', 'S', 5, 6001), "
             "(6001, 1, '2025-11-19 09:00', 'E', 5, 6001), (2, 1, '2025-11-19 10:00', 'S', 1, 6002), "
             "(4, 1, '2025-11-19 10:00', 'E', 1, 6002)");
        Exec("INSERT INTO korvo_ven.pedido (numero_pedido, codigo_empresa) VALUES (6001, 1)");
        Exec("INSERT INTO korvo_ven.item_pedido (id_item_pedido, numero_pedido, codigo_produto, quantidade) VALUES "
             "(6001, 6001, 'P002', 3), (6002, 6001, 'P018', 2)");
        Exec("INSERT INTO korvo_ven.item_pedido_lote (id_item_pedido_lote, id_item_pedido, id_lote_entrada, data_embarque, "
             "quantidade) VALUES (6001, 6001, 4, '2025-11-21 08:00', 3), (6002, 6002, 4, '2025-11-21 08:00', 2), "
             "(6003, 6001, 4, '2025-12-01 08:00', 1)");
    }
    // An order of baskets still open at the month's end: 6 produced on 29
    // November from 6 of rice withdrawn that day.
    void OrdemAberta()
    {
        Exec("INSERT INTO korvo_pcp.ordem_producao (id_ordem_producao, id_linha_producao, codigo_produto, data_abertura, "
             "data_encerramento, operacao, origem, producao_conjunta) VALUES "
             "(6001, 1, 'P007', '2025-11-29 07:00', NULL, 'P', 'P', 0)");
        Exec("INSERT INTO korvo_pcp.lote_entrada (id_lote_entrada, id_ordem_producao, codigo_produto, especie, "
             "data_producao, quantidade) VALUES (6001, 6001, 'P007', 'PRD', '2025-11-29 16:00', 6)");
        Exec("INSERT INTO korvo_mat.requisicao (id_requisicao, id_ordem_producao, codigo_almoxarifado, data_requisicao) "
             "VALUES (6001, 6001, 1, '2025-11-29 08:00')");
        Exec("INSERT INTO korvo_mat.item_requisicao (id_item_requisicao, id_requisicao, codigo_material, quantidade) "
             "VALUES (6001, 6001, 1, 6)");
        Exec("SELECT pkg_bloco_k.grava_tabela_pcp('2025-11-01', '2025-11-30', 1, 2, 1)");
    }
    // The baskets' technical sheet: the beer stands in for the soft drink.
    void FichaTecnica()
    {
        Exec("INSERT INTO korvo_pcp.ficha_tecnica (id_ficha_tecnica, codigo_produto, codigo_produto_insumo, "
             "codigo_material_substituto) VALUES (6001, 'P007', 'P003', 26), (6002, 'P001', 'P006', 26)");
    }
};

} // namespace

// Stock at 30 November of the key-20 warehouses (the olive oil also in the
// third party's warehouse; boxes are not of a reported item type); the baskets
// of orders 1 and 2 (100 + 40 less 2 left over) as one document of November,
// from the first order's start to the last one's end, with the materials
// withdrawn in its dates; the third party's assembly; the
// joint production of rice and beans; olive oil turned into baskets (a
// transformation into the same item is left out); a reprocessing order; the
// third parties' processing with the materials it consumed.
TEST_F(EfdBlocoK, DemoMonthComplete)
{
    const std::string reprocessamento =
        Scalar("SELECT id_tabela_pcp FROM korvo_pcp.tabela_pcp WHERE id_ordem_producao = 5");
    auto linhas = BlocoK();
    EXPECT_EQ(linhas, (std::vector<std::string>{
                          "|K001|0|", "|K010|1|", "|K100|01112025|30112025|",
                          "|K200|30112025|P001|2000,000|0||", "|K200|30112025|P002|1300,000|0||",
                          "|K200|30112025|P004|320,000|0||", "|K200|30112025|P004|100,000|1|6|",
                          "|K220|18112025|P004|P007|12,000|12,000|",
                          "|K230|03112025|28112025|1-202511|P007|138,000|",
                          "|K235|03112025|M21|100,000||", "|K235|03112025|M22|200,000||",
                          "|K235|20112025|M21|40,000||",
                          "|K250|15112025|P007|10,000|", "|K255|15112025|M26|24,000||",
                          "|K260|" + reprocessamento + "|P007|21112025|5,000|22112025|5,000|", "|K265|M22|10,000|0|",
                          "|K290|10112025|12112025|1-202511|", "|K291|P018|30,000|", "|K291|P019|20,000|", "|K292|M24|6,000|",
                          "|K300|17112025|", "|K301|P019|8,000|", "|K302|M21|9,000|",
                          "|K990|24|"}));
    const korvo::test::FormatoRegistro formatos[] = {
        {"K100", 3, {}, {2, 3}, {}}, {"K200", 6, {}, {2}, {4}}, {"K220", 6, {}, {2}, {5, 6}}, {"K230", 6, {}, {2}, {6}},
        {"K235", 5, {}, {2}, {4}},   {"K250", 4, {}, {2}, {4}}, {"K290", 4, {}, {2, 3}, {}},
        {"K255", 5, {}, {2}, {4}},   {"K260", 7, {}, {4, 6}, {5, 7}}, {"K265", 4, {}, {}, {3}},
        {"K291", 3, {}, {}, {3}},     {"K292", 3, {}, {}, {3}}, {"K300", 2, {}, {2}, {}},
        {"K301", 3, {}, {}, {3}},    {"K302", 3, {}, {}, {3}}, {"K990", 2, {}, {}, {}},
    };
    for (const auto& f : formatos) ConfereFormato(linhas, f);
    // codes for block 0: documents, production items, joint items with their quantities
    EXPECT_EQ(Scalar("SELECT string_agg(DISTINCT caracter, ',') FROM korvo.clausula_in WHERE chave = 14"),
              "1-202511," + reprocessamento);
    EXPECT_EQ(Scalar("SELECT string_agg(DISTINCT caracter, ',') FROM korvo.clausula_in WHERE chave = 15"),
              "M21,M22,M24,M26,P007,P018,P019");
    EXPECT_EQ(Scalar("SELECT string_agg(caracter || '=' || numero, ',' ORDER BY caracter) FROM korvo.clausula_in "
                     "WHERE chave = 92"),
              "P018=30,P019=20");
    EXPECT_EQ(Scalar("SELECT string_agg(DISTINCT numero::text, ',') FROM korvo.clausula_in WHERE chave = 13"), "6");
    EXPECT_EQ(Contagem("K200"), "4");
    EXPECT_EQ(Contagem("K990"), "1");
}

// An order still open at the month's end leaves the month's document open:
// no end date, and the consumption of the item's orders up to the period end.
TEST_F(EfdBlocoK, AnOrderStillOpenLeavesItsDocumentOpen)
{
    OrdemAberta();
    auto linhas = BlocoK();
    EXPECT_EQ(DoRegistro(linhas, "K230"), std::vector<std::string>{"|K230|03112025||1-202511|P007|144,000|"});
    EXPECT_EQ(DoRegistro(linhas, "K235"),
              (std::vector<std::string>{"|K235|03112025|M21|100,000||", "|K235|03112025|M22|200,000||",
                                        "|K235|20112025|M21|40,000||",
                                        "|K235|29112025|M1|6,000||"}));
    // DT_FIN_OP of K230 stays empty for a document still open
    ConfereFormato(linhas, {"K230", 6, {}, {2}, {6}});
    ConfereFormato(linhas, {"K235", 5, {}, {2}, {4}});
}

// Documents per day of start: each order its own document with the
// consumption of the item's orders in its dates (the reprocessing order's
// materials are its K265 lines alone), the open one without an end date and with the
// consumption up to the period end.
TEST_F(EfdBlocoK, DocumentsPerDayAndPerOrder)
{
    OrdemAberta();
    Opcoes(0, 1);
    auto linhas = BlocoK();
    EXPECT_EQ(DoRegistro(linhas, "K230"),
              (std::vector<std::string>{"|K230|03112025|05112025|1-20251103|P007|100,000|",
                                        "|K230|20112025|28112025|1-20251120|P007|38,000|",
                                        "|K230|29112025||1-20251129|P007|6,000|"}));
    EXPECT_EQ(DoRegistro(linhas, "K235"),
              (std::vector<std::string>{"|K235|03112025|M21|100,000||", "|K235|03112025|M22|200,000||",
                                        "|K235|20112025|M21|40,000||",
                                        "|K235|29112025|M1|6,000||"}));
    EXPECT_EQ(DoRegistro(linhas, "K290"), std::vector<std::string>{"|K290|10112025|12112025|1-20251110|"});
    Opcoes(0, 2);
    LimpaClausulaIN(2);
    const std::string t1 = Scalar("SELECT id_tabela_pcp FROM korvo_pcp.tabela_pcp WHERE id_ordem_producao = 1");
    const std::string t2 = Scalar("SELECT id_tabela_pcp FROM korvo_pcp.tabela_pcp WHERE id_ordem_producao = 2");
    const std::string t3 = Scalar("SELECT id_tabela_pcp FROM korvo_pcp.tabela_pcp WHERE id_ordem_producao = 6001");
    auto porOrdem = BlocoK();
    // ordered by the document code as text
    std::map<std::string, std::string> porCodigo = {
        {"1-" + t1, "|K230|03112025|05112025|1-" + t1 + "|P007|100,000|"},
        {"1-" + t2, "|K230|20112025|28112025|1-" + t2 + "|P007|38,000|"},
        {"1-" + t3, "|K230|29112025||1-" + t3 + "|P007|6,000|"}};
    std::vector<std::string> esperadas;
    for (const auto& [codigo, linha] : porCodigo) esperadas.push_back(linha);
    EXPECT_EQ(DoRegistro(porOrdem, "K230"), esperadas);
}

// Stock balances only; the simplified layout without consumption records,
// each order without them kept in the audit log.
TEST_F(EfdBlocoK, LayoutOptions)
{
    Opcoes(1, 0);
    auto saldos = BlocoK();
    ASSERT_EQ(saldos.size(), 8u);
    EXPECT_EQ(saldos[1], "|K010|2|");
    EXPECT_EQ(saldos.back(), "|K990|8|");
    EXPECT_TRUE(DoRegistro(saldos, "K230").empty());

    Opcoes(2, 0);
    LimpaClausulaIN(2);
    const bool permitia = PermiteLogAuditoria;
    PermiteLogAuditoria = true;
    auto simplificado = BlocoK();
    PermiteLogAuditoria = permitia;
    ASSERT_GE(simplificado.size(), 2u);
    EXPECT_EQ(simplificado[1], "|K010|0|");
    EXPECT_EQ(DoRegistro(simplificado, "K230").size(), 1u);
    EXPECT_TRUE(DoRegistro(simplificado, "K235").empty());
    EXPECT_EQ(Scalar("SELECT observacao FROM korvo.log_korvo WHERE form = 'F_ExportacaoEFD' AND action = 'Insert'"),
              "Q_RegistroK235_DESOSSA - N\xC3\xA3o localizado ;03/11/2025;28/11/2025;1;P007;138; 1-202511; 202511");
}

// Without block K, or without stock at the period end, the block is its frame.
TEST_F(EfdBlocoK, BlockOffOrWithoutStock)
{
    Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = 0 WHERE id_apuracao_icms = 2");
    EXPECT_EQ(BlocoK(), (std::vector<std::string>{"|K001|1|", "|K990|2|"}));
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave IN (14, 15, 92)"), "0");
    Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = 1 WHERE id_apuracao_icms = 2");
    Exec("DELETE FROM korvo_mat.movimento_estoque");
    LimpaClausulaIN(2);
    EXPECT_EQ(BlocoK(), (std::vector<std::string>{"|K001|1|", "|K990|2|"}));
}

// The server rebuilds the period's production tables from the orders: an
// order closed before the period is left out, a lot after the period end of
// an order still open too.
TEST_F(EfdBlocoK, ProductionTablesRebuiltByTheServer)
{
    Exec("DELETE FROM korvo_pcp.tabela_pcp");
    Exec("INSERT INTO korvo_pcp.ordem_producao (id_ordem_producao, id_linha_producao, codigo_produto, data_abertura, "
         "data_encerramento) VALUES (9, 1, 'P007', '2025-10-01', '2025-10-31'), (10, 1, 'P007', '2025-11-27', NULL)");
    Exec("INSERT INTO korvo_pcp.lote_entrada (id_lote_entrada, id_ordem_producao, codigo_produto, especie, data_producao, "
         "quantidade) VALUES (6001, 10, 'P007', 'PRD', '2025-11-28 16:00', 5), (6002, 10, 'P007', 'PRD', '2025-12-02 10:00', 15)");
    TGeradorEFD g;
    Preparar(g);
    g.gera_filhos_blocoK();
    g.gera_filhos_blocoK();
    EXPECT_EQ(Scalar("SELECT string_agg(t.id_ordem_producao || ':' || i.codigo_produto || '=' || i.quantidade || '-' || "
                     "i.quantidade_sobra, ',' ORDER BY t.id_ordem_producao, i.codigo_produto) "
                     "FROM korvo_pcp.tabela_pcp t JOIN korvo_pcp.item_tabela_pcp i ON i.id_tabela_pcp = t.id_tabela_pcp"),
              "1:P007=100.000-0.000,2:P007=40.000-2.000,3:P018=30.000-0.000,3:P019=20.000-0.000,4:P007=10.000-0.000,"
              "5:P007=5.000-0.000,6:P019=8.000-0.000,10:P007=5.000-0.000");
    g.Entrada.IdApuracaoIcms = 999;
    EXPECT_ANY_THROW(g.gera_filhos_blocoK());
}

// The slaughterhouse's consumption: the produced weight of an order spread
// over the cuts deboned into its item (a leftover lot left out), the hanging
// quarters by species; for joint production the weights as weighed.
TEST_F(EfdBlocoK, DeboningAndHangingQuarters)
{
    Exec("INSERT INTO korvo_pec.pesagem_desossa (id_pesagem_desossa, id_linha_producao, data_pesagem, "
         "codigo_produto_grupo, codigo_produto_materia_prima, peso, lote_sobra) VALUES "
         "(1, 1, '2025-11-04 10:00', 'P007', 'P001', 30, 0), (2, 1, '2025-11-04 11:00', 'P007', 'P002', 10, 0), "
         "(3, 1, '2025-11-04 12:00', 'P007', 'P004', 5, 1), (4, 1, '2025-11-11 10:00', 'P018', 'P006', 7, 0)");
    Exec("INSERT INTO korvo_pcp.quarteio (id_quarteio, id_linha_producao, data_producao, codigo_produto, "
         "codigo_produto_especie, peso) VALUES "
         "(1, 1, '2025-11-04 09:00', 'P007', 'P003', 12.5), (2, 1, '2025-11-11 09:00', 'P019', 'P003', 3)");
    auto linhas = BlocoK();
    // 138 produced over 30 + 10 weighed: 103.5 and 34.5; then the requisitions
    // of the month's document, from 3 to 28 November
    EXPECT_EQ(DoRegistro(linhas, "K235"),
              (std::vector<std::string>{"|K235|04112025|P001|103,500||", "|K235|04112025|P002|34,500||",
                                        "|K235|04112025|P003|12,500||", "|K235|03112025|M21|100,000||",
                                        "|K235|03112025|M22|200,000||", "|K235|20112025|M21|40,000||"}));
    EXPECT_EQ(DoRegistro(linhas, "K292"),
              (std::vector<std::string>{"|K292|P006|7,000|", "|K292|P003|3,000|", "|K292|M24|6,000|"}));
    EXPECT_EQ(Scalar("SELECT string_agg(DISTINCT caracter, ',') FROM korvo.clausula_in WHERE chave = 15"),
              "M21,M22,M24,M26,P001,P002,P003,P006,P007,P018,P019");
    ConfereFormato(linhas, {"K235", 5, {}, {2}, {4}});
    ConfereFormato(linhas, {"K292", 3, {}, {}, {3}});
}

// Offal: the baskets' yield group takes the carcasses of cattle (received as
// soft drinks' material, P003) and of pigs (a material without product);
// each raw material consumed as its carcasses slaughtered in the order's
// dates times the produced weight over all that entered the group's yield
// (its produced lots and the carcasses). Joint production spreads the
// finished quantity of its items of the group the same way.
TEST_F(EfdBlocoK, OffalConsumptionBySlaughteredCarcasses)
{
    Miudos();
    Opcoes(0, 1);  // a document per day of start: the closed order of 3 to 5 November alone
    auto linhas = BlocoK();
    // 100 produced; 100 of baskets and 350 of carcasses entered: 3 x 100 / 450
    // and 1 x 100 / 450; then the order's requisitions. The order of 20 to 28
    // November meets no carcass: only its requisitions.
    EXPECT_EQ(DoRegistro(linhas, "K235"),
              (std::vector<std::string>{"|K235|04112025|M6001|0,222||", "|K235|04112025|P003|0,667||",
                                        "|K235|03112025|M21|100,000||", "|K235|03112025|M22|200,000||",
                                        "|K235|20112025|M21|40,000||"}));
    // 30 of rice from 10 to 12 November: 2 x 30 / (30 + 300); beans are of no group.
    EXPECT_EQ(DoRegistro(linhas, "K292"), (std::vector<std::string>{"|K292|M24|6,000|", "|K292|P003|0,182|"}));
    EXPECT_EQ(Scalar("SELECT string_agg(DISTINCT numero::text, ',') FROM korvo.clausula_in WHERE chave = 6"), "21,22,24,26,6001");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 10 AND caracter = 'P003'"), "2");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 15 AND caracter IN ('P003', 'M6001')"), "3");
    ConfereFormato(linhas, {"K235", 5, {}, {2}, {4}});
    ConfereFormato(linhas, {"K292", 3, {}, {}, {3}});
}

// Reclassifications from every source: a composite entry of a purchase (into
// the same material left out), a stock adjustment of a slaughter price lot,
// an order item shipped with a lot of another product, beside the demo's
// product transformation; a material without product written as such and
// declared as a material.
TEST_F(EfdBlocoK, ReclassificationsFromEverySource)
{
    Reclassificacoes();
    auto linhas = BlocoK();
    EXPECT_EQ(DoRegistro(linhas, "K220"),
              (std::vector<std::string>{"|K220|04112025|P001|P004|20,000|10,000|", "|K220|18112025|P004|P007|12,000|12,000|",
                                        "|K220|19112025|P002|M6001|5,000|5,000|", "|K220|21112025|P018|P002|3,000|3,000|"}));
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 6 AND numero = 6001"), "1");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 10 AND caracter = 'M6001'"), "0");
    EXPECT_EQ(Scalar("SELECT string_agg(DISTINCT caracter, ',') FROM korvo.clausula_in WHERE chave = 10 "
                     "AND caracter IN ('P001', 'P002', 'P004', 'P007')"),
              "P001,P002,P004,P007");
    ConfereFormato(linhas, {"K220", 6, {}, {2}, {5, 6}});
}

// A material returned from the third party's processing that stands in for
// an input of the produced item's technical sheet names that input; the
// input is declared for block 0.
TEST_F(EfdBlocoK, ReturnedMaterialNamesTheInputItReplaced)
{
    FichaTecnica();
    auto linhas = BlocoK();
    EXPECT_EQ(DoRegistro(linhas, "K255"), std::vector<std::string>{"|K255|15112025|M26|24,000|P003|"});
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 10 AND caracter = 'P003'"), "1");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 10 AND caracter = 'P006'"), "0");
}

// Every item a block K line names (a consumed input, a substituted one, a
// reclassified material) is declared in 0200, and its unit in 0190.
TEST_F(EfdBlocoK, EveryItemOfTheBlockIsDeclaredInBlock0)
{
    Miudos();
    Reclassificacoes();
    FichaTecnica();
    TGeradorEFD g;
    auto linhas = Gerar(g, [](TGeradorEFD& x) {
        x.Bloco0();
        x.BlocoK();
    });
    std::set<std::string> itens, unidades;
    for (const std::string& l : DoRegistro(linhas, "0200")) itens.insert(Campo(l, 2));
    for (const std::string& l : DoRegistro(linhas, "0190")) unidades.insert(Campo(l, 2));
    const std::map<std::string, std::vector<int>> campos = {
        {"K200", {3}}, {"K220", {3, 4}}, {"K230", {5}}, {"K235", {3, 5}}, {"K250", {3}}, {"K255", {3, 5}},
        {"K260", {3}}, {"K265", {2}}, {"K291", {2}}, {"K292", {2}}, {"K301", {2}}, {"K302", {2}}};
    size_t vistos = 0;
    for (const auto& [reg, posicoes] : campos)
        for (const std::string& l : DoRegistro(linhas, reg))
            for (int p : posicoes) {
                const std::string item = Campo(l, p);
                if (item.empty()) continue;
                ++vistos;
                EXPECT_TRUE(itens.count(item)) << item << " of " << l;
            }
    EXPECT_GT(vistos, 20u);
    for (const char* u : {"KG", "UN", "PCT"}) EXPECT_TRUE(unidades.count(u)) << u;
}

// The offal of joint production, with both items of the rice and beans in the
// baskets' yield group: from "019" one line over the document's items (2
// cattle x (30 + 20) / (30 + 20 + 300) of carcasses), before it one line per
// K291 item with its own finished quantity (2 x 30 / 350, then 2 x 20 / 350).
TEST_F(EfdBlocoK, OffalOfJointProductionOverTheDocumentOrPerItem)
{
    Miudos();
    Exec("UPDATE korvo_ven.produto SET codigo_grupo_rendimento = 6001 WHERE codigo_produto = 'P019'");
    const std::pair<const char*, std::vector<std::string>> casos[] = {
        {"019", {"|K292|M24|6,000|", "|K292|P003|0,286|"}},
        {"018", {"|K292|M24|6,000|", "|K292|P003|0,171|", "|K292|P003|0,114|"}},
    };
    for (const auto& [leiaute, k292] : casos) {
        SCOPED_TRACE(leiaute);
        LimpaClausulaIN(2);
        LimpaClausulaIN(92);
        TGeradorEFD g(CatalogoEFD(leiaute));
        auto linhas = BlocoK(g);
        EXPECT_EQ(DoRegistro(linhas, "K291"), (std::vector<std::string>{"|K291|P018|30,000|", "|K291|P019|20,000|"}));
        EXPECT_EQ(DoRegistro(linhas, "K292"), k292);
    }
}

// Block 0 lists the item of each production line once per line (and each side
// of a reclassification); the items of the third parties' processing (K250)
// only with the complete block.
TEST_F(EfdBlocoK, ItemsOfTheThirdPartiesProcessingListedWithTheCompleteBlock)
{
    for (const int completo : {0, 2}) {
        SCOPED_TRACE(completo);
        Opcoes(completo, 0);
        for (int chave : {2, 10}) LimpaClausulaIN(chave);
        auto linhas = BlocoK();
        size_t produzidas = DoRegistro(linhas, "K230").size() + DoRegistro(linhas, "K260").size();
        if (completo == 0) produzidas += DoRegistro(linhas, "K250").size();
        for (const std::string& l : DoRegistro(linhas, "K220")) produzidas += (Campo(l, 3) == "P007") + (Campo(l, 4) == "P007");
        EXPECT_EQ(DoRegistro(linhas, "K250").size(), 1u);
        EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 10 AND caracter = 'P007'"),
                  std::to_string(produzidas));
    }
}
