// Blocks B, G, H and 1 of the EFD file over the demo month: CIAP assets,
// the inventory of the warehouses with its options, the other information.
#include "EfdBlocosTeste.h"

using namespace korvo;
using korvo::test::ConfereFormato;
using korvo::test::FormatoRegistro;

namespace {

class EfdBlocosBGH1 : public korvo::test::EfdBlocosTeste {
protected:
    // Block H with the code registration that precedes block 0.
    std::vector<std::string> Inventario(TGeradorEFD& g)
    {
        g.Opcoes.GerarBlocoH = true;
        g.Opcoes.DataBase = EncodeDate(2025, 11, 30);
        return Gerar(g, [](TGeradorEFD& x) {
            x.RegistrarCodigosInventario();
            x.BlocoH();
        });
    }

    // An export invoice shipped in November (its sale note 1004 of a finished
    // order), an indirect export with the purchase behind it.
    void Exportacao()
    {
        test::ExportacaoDoMes(Conn());
        Exec("INSERT INTO korvo_ven.container (id_container, id_invoice, numero_pedido, exportacao_indireta, "
             "codigo_fornecedor_ind) VALUES (1, 1, 500, 1, 6)");
        Exec("INSERT INTO korvo_ven.container_export_indireta (id_container_export_indireta, id_container, "
             "sequencial_nota, codigo_produto) VALUES (1, 1, 17, 'P001')");
    }
};

} // namespace

// Stock at 30 November valued at the weighted average cost: rice 2000 at
// 15.00, beans 1300 at 5.60, olive oil 320 at 21.80 and 100 more held by the
// general warehouse of entity 6 (a line of its own, as K200 has it), boxes 400
// at 1.20; soft drinks all sold. The demo company, of profile A, names its
// inventory account 1.1.09 in every line.
TEST_F(EfdBlocosBGH1, InventoryAtAverageCost)
{
    TGeradorEFD g;
    g.Opcoes.ValorUnitario = 1;
    auto linhas = Inventario(g);
    EXPECT_EQ(linhas, (std::vector<std::string>{
                          "|H001|0|",
                          "|H005|30112025|46916,00|01|",
                          "|H010|P001|PCT|2000,000|15,000000|30000,00|0|||1.1.09|30000,00|",
                          "|H010|P002|PCT|1300,000|5,600000|7280,00|0|||1.1.09|7280,00|",
                          "|H010|P004|UN|320,000|21,800000|6976,00|0|||1.1.09|6976,00|",
                          "|H010|P004|UN|100,000|21,800000|2180,00|1|6||1.1.09|2180,00|",
                          "|H010|P005|UN|400,000|1,200000|480,00|0|||1.1.09|480,00|",
                          "|H990|8|"}));
    EXPECT_DOUBLE_EQ(g.TotalInventario, 46916.00);
    EXPECT_EQ(Contagem("H010"), "5");
    // the codes block 0 lists: materials by number, items and units by text
    EXPECT_EQ(Scalar("SELECT string_agg(numero::text, ',') FROM korvo.clausula_in WHERE chave = 6"), "");
    EXPECT_EQ(Scalar("SELECT string_agg(DISTINCT caracter, ',' ORDER BY caracter) FROM korvo.clausula_in WHERE chave = 10"),
              "P001,P002,P004,P005");
    EXPECT_EQ(Scalar("SELECT string_agg(DISTINCT caracter, ',') FROM korvo.clausula_in WHERE chave = 11"), "PCT,UN");
    // the third party that holds the olive oil, for 0150
    EXPECT_EQ(Scalar("SELECT string_agg(numero::text, ',') FROM korvo.clausula_in WHERE chave = 13"), "6");
    ConfereFormato(linhas, {"H005", 4, {3}, {2}, {}});
    ConfereFormato(linhas, {"H010", 11, {6, 11}, {}, {4}});
}

// The unit value basis of the window: product cost, average cost, price
// table (with its 10 % adjustment), last entry; materials keep their average cost.
TEST_F(EfdBlocosBGH1, UnitValueBasis)
{
    struct Caso { int custo; const char* p001; const char* p002; const char* p004; const char* p005; double total; };
    const Caso casos[] = {
        {0, "14,000000|28000,00", "5,600000|7280,00", "20,500000|6560,00", "1,200000|480,00", 44370.00},
        {1, "15,000000|30000,00", "5,600000|7280,00", "21,800000|6976,00", "1,200000|480,00", 46916.00},
        {2, "22,000000|44000,00", "8,800000|11440,00", "30,800000|9856,00", "2,200000|880,00", 69256.00},
        {3, "15,000000|30000,00", "5,600000|7280,00", "21,000000|6720,00", "1,200000|480,00", 46580.00},
    };
    for (const Caso& c : casos) {
        LimpaClausulaIN(2);
        TGeradorEFD g;
        g.Opcoes.ValorUnitario = c.custo;
        g.Opcoes.SeqTabelaPreco = 1;
        auto h010 = DoRegistro(Inventario(g), "H010");
        ASSERT_EQ(h010.size(), 5u) << c.custo;  // the olive oil held by the third party on a line of its own
        EXPECT_NE(h010[0].find(c.p001), std::string::npos) << c.custo << " " << h010[0];
        EXPECT_NE(h010[1].find(c.p002), std::string::npos) << c.custo << " " << h010[1];
        EXPECT_NE(h010[2].find(c.p004), std::string::npos) << c.custo << " " << h010[2];
        EXPECT_NE(h010[4].find(c.p005), std::string::npos) << c.custo << " " << h010[4];
        EXPECT_NEAR(g.TotalInventario, c.total, 0.001) << c.custo;
    }
}

// A price table that does not exist makes the inventory query fail.
TEST_F(EfdBlocosBGH1, MissingPriceTableFails)
{
    TGeradorEFD g;
    g.Opcoes.ValorUnitario = 2;
    g.Opcoes.SeqTabelaPreco = 99;
    EXPECT_ANY_THROW(Inventario(g));
}

// Inactive items only when asked for; without the block H option, or with
// nothing in stock, the block is its frame.
TEST_F(EfdBlocosBGH1, InactiveItemsAndEmptyInventory)
{
    Exec("UPDATE korvo_mat.material SET situacao = 'B' WHERE codigo_material = 2");
    for (bool naoIncluir : {true, false}) {
        LimpaClausulaIN(2);
        TGeradorEFD g;
        g.Opcoes.ValorUnitario = 1;
        g.Opcoes.NaoIncluirInativos = naoIncluir;
        auto h010 = DoRegistro(Inventario(g), "H010");
        EXPECT_EQ(h010.size(), naoIncluir ? 4u : 5u);
    }
    LimpaClausulaIN(2);
    TGeradorEFD semOpcao;
    EXPECT_EQ(Gerar(semOpcao, [](TGeradorEFD& x) { x.BlocoH(); }), (std::vector<std::string>{"|H001|1|", "|H990|2|"}));
    Exec("DELETE FROM korvo_mat.movimento_estoque");
    TGeradorEFD vazio;
    EXPECT_EQ(Inventario(vazio), (std::vector<std::string>{"|H001|1|", "|H990|2|"}));
}

// COD_CTA of H010: the account the user chose; without one, where the Guia
// (from 2.0.13) requires the field of the company's profile (A and B), the
// company's inventory account, "246" where it sets none; for profile C none.
TEST_F(EfdBlocosBGH1, InventoryAccountByChoiceAndProfile)
{
    struct Caso {
        const char* perfil;
        const char* contaDaEmpresa;  // korvo_fis.parametro_livros.conta_inventario
        Variant escolhida;           // the run's account
        const char* codCta;          // COD_CTA of every H010 line
    };
    const Caso casos[] = {
        {"A", "1.1.09", Variant(), "1.1.09"}, {"B", "1.1.09", Variant(), "1.1.09"}, {"A", "", Variant(), "246"},
        {"C", "1.1.09", Variant(), ""},       {"A", "1.1.09", Variant(1103001.0), "1103001"},
        {"C", "1.1.09", Variant(1103001.0), "1103001"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.perfil) + " " + k.contaDaEmpresa + " " + k.codCta);
        Exec(std::string("UPDATE korvo_fis.empresa SET perfil_efd = '") + k.perfil + "' WHERE codigo_empresa = 1");
        Exec(std::string("UPDATE korvo_fis.parametro_livros SET conta_inventario = NULLIF('") + k.contaDaEmpresa +
             "', '') WHERE codigo_empresa = 1");
        TGeradorEFD g;
        g.Opcoes.ValorUnitario = 1;
        g.Entrada.ContaContabil = k.escolhida;
        g.Opcoes.CodigoContaContabil = k.escolhida;
        LimpaClausulaIN(2);
        const auto h010 = DoRegistro(Inventario(g), "H010");
        ASSERT_EQ(h010.size(), 5u);
        for (const std::string& l : h010) EXPECT_EQ(Campos(l)[9], k.codCta) << l;
        // The account named goes to 0500.
        EXPECT_EQ(g.ContaInventario, k.codCta);
    }
}

// Edited items: the stored rows with their stored values; a row without a
// value takes quantity times unit value. The participant of a third party's
// stock goes to block 0.
TEST_F(EfdBlocosBGH1, EditedInventoryItems)
{
    Exec("INSERT INTO korvo_fis.inventario_efd (empresa, data_inicial, data_final, data_base, cod_item, descricao, "
         "unid, qtd, vl_unit, vl_item, ind_prop, cod_part, codigo_almoxarifado) VALUES "
         "('1', '2025-11-01', '2025-11-30', '2025-11-30', 'P001', 'Arroz tipo 1 5kg', 'PCT', 10, 15, 149.99, 0, NULL, NULL), "
         "('1', '2025-11-01', '2025-11-30', '2025-11-30', 'M5', 'Caixa de papelão', 'UN', 3, 1.333333, NULL, 2, '6', '2'), "
         "('1', '2025-11-01', '2025-11-30', '2025-10-31', 'P002', 'Outra data base', 'PCT', 5, 1, 5, 0, NULL, NULL)");
    TGeradorEFD g;
    g.Opcoes.EditarItensH010 = true;
    g.Opcoes.OpcaoInclusao = 1;
    Exec("SELECT pkg_korvo.set_empresa(1)");
    auto linhas = Inventario(g);
    EXPECT_EQ(DoRegistro(linhas, "H010"),
              (std::vector<std::string>{"|H010|M5|UN|3,000|1,333333|3,99|2|6||1.1.09|3,99|",
                                        "|H010|P001|PCT|10,000|15,000000|149,99|0|||1.1.09|149,99|"}));
    EXPECT_EQ(DoRegistro(linhas, "H005"), std::vector<std::string>{"|H005|30112025|153,98|01|"});
    EXPECT_EQ(Scalar("SELECT string_agg(numero::text, ',') FROM korvo.clausula_in WHERE chave = 13"), "6");
}

TEST_F(EfdBlocosBGH1, BlockBIsAlwaysEmpty)
{
    TGeradorEFD g;
    EXPECT_EQ(Gerar(g, [](TGeradorEFD& x) { x.BlocoB(); }), (std::vector<std::string>{"|B001|1|", "|B990|2|"}));
    EXPECT_EQ(Contagem("B001"), "1");
    EXPECT_EQ(Contagem("B990"), "1");
}

// CIAP, three assets with November instalments: the cold room BEM0001
// (instalment 18 of 480.00 / 48 = 10.00), the forklift EMP-001 (instalment 6 of
// 960.00 / 48 = 20.00) and the scale BAL-002 (instalment 1 of 671.04 / 48 =
// 13.98, an acquisition of the month with its purchase, NF-e 5203). Balance
// 480.00 + 960.00 = 1440.00; instalments 10 + 20 + 13.98 = 43.98. Outputs: the
// NF-e total 66460.93, the CT-e 7101 of 700.00, the ECF coupon (C400) of 96.00
// and the CF-e (C800) of 75.00, both sold under ICMS-ST = 67331.93, of which
// 61240.00 taxed (60540.00 of the NF-e and the CT-e's 700.00); ratio 61240.00 /
// 67331.93 = 0.90952 -> 0.9095; appropriated 43.98 x 0.9095 = 39.9998 -> 40.00,
// the credit of the assessment's CIAP entry. Ordered by code: BAL-002, BEM0001, EMP-001.
TEST_F(EfdBlocosBGH1, CiapOfTheMonth)
{
    TGeradorEFD g;
    auto linhas = Gerar(g, [](TGeradorEFD& x) { x.BlocoG(); });
    EXPECT_EQ(linhas, (std::vector<std::string>{
                          "|G001|0|",
                          "|G110|01112025|30112025|1440,00|43,98|61240,00|67331,93|0,9095|40,00|0,00|",
                          "|G125|BAL-002|10112025|IM|671,04|0,00|0,00|0,00|001|13,98|",
                          "|G130|1|12|55|1|5203|35251134567812000135550010000052031052031007|10112025||",
                          "|G140|1|P008|1,00000|UN|671,04|0,00|0,00|0,00|",
                          "|G125|BEM0001|01112025|SI|480,00|0,00|0,00|0,00|018|10,00|",
                          "|G125|EMP-001|01112025|SI|960,00|0,00|0,00|0,00|006|20,00|",
                          "|G990|8|"}));
    ConfereFormato(linhas, {"G110", 10, {4, 5, 6, 7, 9, 10}, {2, 3}, {}});
    ConfereFormato(linhas, {"G125", 10, {5, 6, 7, 8, 10}, {3}, {}});
    ConfereFormato(linhas, {"G130", 9, {}, {8}, {}});
    ConfereFormato(linhas, {"G140", 9, {6, 7, 8, 9}, {}, {}});
    EXPECT_EQ(Contagem("G125"), "3");
}

// A write-off in the month stops the asset's instalments: the forklift gets
// its BA line (dated by its last ledger row, 30 November) before its balance
// line; the other two assets go on as in the month.
TEST_F(EfdBlocosBGH1, CiapWriteOffAndMonthWithoutMovements)
{
    Exec("UPDATE korvo_fis.bem SET data_baixa = '2025-11-20' WHERE id_bem = 11");
    Exec("UPDATE korvo_fis.conta_corrente_ciap SET ativo = 0 WHERE id_bem = 11");
    TGeradorEFD g;
    auto g125 = DoRegistro(Gerar(g, [](TGeradorEFD& x) { x.BlocoG(); }), "G125");
    EXPECT_EQ(g125, (std::vector<std::string>{"|G125|BAL-002|10112025|IM|671,04|0,00|0,00|0,00|001|13,98|",
                                              "|G125|BEM0001|01112025|SI|480,00|0,00|0,00|0,00|018|10,00|",
                                              "|G125|EMP-001|30112025|BA|0,00|0,00|0,00|0,00|000|0,00|",
                                              "|G125|EMP-001|01112025|SI|960,00|0,00|0,00|0,00|006|20,00|"}));
    Exec("DELETE FROM korvo_fis.conta_corrente_ciap");
    LimpaClausulaIN(2);
    TGeradorEFD sem;
    EXPECT_EQ(Gerar(sem, [](TGeradorEFD& x) { x.BlocoG(); }), (std::vector<std::string>{"|G001|1|", "|G990|2|"}));
}

TEST_F(EfdBlocosBGH1, Block1WithoutOtherInformation)
{
    TGeradorEFD g;
    auto linhas = Gerar(g, [](TGeradorEFD& x) { x.Bloco1(); });
    EXPECT_EQ(linhas, (std::vector<std::string>{"|1001|0|", "|1010|N|N|N|N|N|N|N|N|N|N|N|N|N|", "|1990|3|"}));
    ConfereFormato(linhas, {"1010", 14, {}, {}, {}});
}

// An export invoice shipped in November (its sale note 1004 of a finished
// order), an indirect export with the purchase behind it; four NF-e issued in
// contingency, one of them cancelled, and numbers invalidated outside their range.
TEST_F(EfdBlocosBGH1, ExportsAndContingencyDocuments)
{
    Exportacao();
    Exec("INSERT INTO korvo_nfe.parametro_contingencia (id_parametro_contingencia, codigo_empresa, forma_emissao, "
         "numero_autorizacao) VALUES (1, 1, '2', 'AUT-1')");
    Exec("UPDATE korvo_nfe.nota_fiscal SET forma_emissao = '2', id_parametro_contingencia = 1 "
         "WHERE id_nota_fiscal IN (9, 10, 11, 12)");
    Exec("UPDATE korvo_nfe.nota_fiscal SET situacao_nfe = 'C' WHERE id_nota_fiscal = 10");
    Exec("INSERT INTO korvo_mat.inutilizacao_nfe (id_inutilizacao_nfe, codigo_empresa, serie, numero_inicial, "
         "numero_final, data_inutilizacao) VALUES (1, 1, '1', 2000, 2001, '2025-11-15')");
    TGeradorEFD g;
    Preparar(g);
    g.RegistrarCodigosExportacao();
    auto linhas = Gerar(g, [](TGeradorEFD& x) { x.Bloco1(); });
    EXPECT_EQ(linhas, (std::vector<std::string>{
                          "|1001|0|",
                          "|1010|S|N|N|N|N|N|N|S|N|N|N|N|N|",
                          "|1100|0|DE123|07112025|1|251234567001|08112025|BL-778|08112025|12112025|10|249|",
                          "|1105|55|1|1004|35251111222333000181550010000010041049382683|07112025|P001|",
                          "|1110|6|55|1|5119|03112025|41251176543210000198550010000051191209876398||250,000|FD|",
                          "|1700|02|55|1||1009|1012|AUT-1|",
                          "|1710|1010|1010|",
                          "|1990|8|"}));
    EXPECT_EQ(Scalar("SELECT string_agg(numero::text, ',') FROM korvo.clausula_in WHERE chave = 13"), "6");
    EXPECT_EQ(Scalar("SELECT string_agg(caracter, ',') FROM korvo.clausula_in WHERE chave = 11"), "FD");
    const korvo::test::FormatoRegistro formatos[] = {
        {"1100", 12, {}, {4, 7, 9, 10}, {}}, {"1105", 7, {}, {6}, {}}, {"1110", 10, {}, {6}, {9}},
        {"1700", 8, {}, {}, {}},             {"1710", 3, {}, {}, {}},
    };
    for (const auto& f : formatos) ConfereFormato(linhas, f);
}

// DIPAM: a producer's sale to the company in its own state, under a category
// with a DIPAM code; nothing without the record 1400 option.
TEST_F(EfdBlocosBGH1, DipamValuesPerMunicipality)
{
    // São Paulo is the demo's city 1; here it gets its GIA code
    Exec("UPDATE korvo_fin.cidade SET codigo_gia = '100' WHERE id_cidade = 1");
    Exec("INSERT INTO korvo_fis.parametro_livros (codigo_empresa) SELECT 1 WHERE NOT EXISTS "
         "(SELECT 1 FROM korvo_fis.parametro_livros WHERE codigo_empresa = 1)");
    Exec("INSERT INTO korvo_fis.parametro_dipam (id_parametro_dipam, id_parametro_livro, tipo_categoria, categoria, "
         "codigo_ipm) SELECT 1, id_parametro_livro, 'E', 1, 'SPDIPAM01' FROM korvo_fis.parametro_livros WHERE codigo_empresa = 1");
    Exec("UPDATE korvo_nfe.nota_fiscal SET origem = 'FE', codigo_gia_dest = '100' WHERE id_nota_fiscal = 18");
    Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_1400 = 1 WHERE id_apuracao_icms = 2");
    TGeradorEFD g;
    Preparar(g);
    g.RegistrarCodigos1400();
    auto linhas = Gerar(g, [](TGeradorEFD& x) { x.Bloco1(); });
    EXPECT_EQ(linhas, (std::vector<std::string>{"|1001|0|", "|1010|N|N|N|N|S|N|N|N|N|N|N|N|N|",
                                                "|1400|SPDIPAM01|3550308|8800,00|", "|1990|4|"}));
    EXPECT_EQ(Scalar("SELECT string_agg(caracter, ',') FROM korvo.clausula_in WHERE chave = 11"), "UN");
    ConfereFormato(linhas, {"1400", 4, {4}, {}, {}});
    Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_1400 = 0 WHERE id_apuracao_icms = 2");
    LimpaClausulaIN(2);
    TGeradorEFD sem;
    EXPECT_TRUE(DoRegistro(Gerar(sem, [](TGeradorEFD& x) { x.Bloco1(); }), "1400").empty());
}

// Card receipts per operator and intermediary (a coupon cancelled as an
// NFC-e of normal emission left out); bank credits of the enabled origins and
// listed histories per agency CNPJ, receivables by their titles and cheques.
TEST_F(EfdBlocosBGH1, CardReceiptsAndBankCredits)
{
    Exec("UPDATE korvo_fis.empresa SET gerar_registro_1601 = 1, mov_manuais_1601 = 1, mov_receber_1601 = 1 "
         "WHERE codigo_empresa = 1");
    Exec("UPDATE korvo_ven.categoria_pedido SET cnpj_intermediador = '45.321.987/0001-84' WHERE categoria = 1");
    Exec("INSERT INTO korvo_pdv.cartao_tarifa (id_cartao_tarifa, id_entidade_operadora) VALUES (1, 8)");
    Exec("INSERT INTO korvo_pdv.forma_pagamento (id_forma_pagamento, descricao) VALUES (1, 'Cartão de crédito')");
    Exec("INSERT INTO korvo_pdv.cupom (id_cupom, codigo_empresa, data_emissao, situacao, tipo_emissao_nfce, categoria) "
         "VALUES (1, 1, '2025-11-10 10:00', 'A', 1, 1), (2, 1, '2025-11-11 10:00', 'D', 1, 1), "
         "(3, 1, '2025-11-30 21:00', 'D', 9, 1), (4, 1, '2025-12-01 08:00', 'A', 1, 1)");
    Exec("INSERT INTO korvo_pdv.cupom_recebimento (id_cupom_recebimento, id_cupom, id_forma_pagamento, id_cartao_tarifa, "
         "valor) VALUES (1, 1, 1, 1, 100), (2, 2, 1, 1, 50), (3, 3, 1, 1, 30), (4, 4, 1, 1, 70)");
    Exec("INSERT INTO korvo_fin.agencia (id_agencia, nome, cnpj) VALUES (1, 'Agência Centro', '60.701.190/0001-04')");
    Exec("INSERT INTO korvo_fis.empresa_historico_bancario_efd (codigo_empresa, codigo_historico) VALUES (1, 10)");
    Exec("INSERT INTO korvo_fin.movimento_bancario (id_movimento_bancario, codigo_empresa, id_agencia, data_movimento, "
         "especie, origem, codigo_historico, valor, valor_titulos, valor_cheques) VALUES "
         "(1, 1, 1, '2025-11-05', 'C', 'B', 10, 200, 0, 0), (2, 1, 1, '2025-11-06', 'C', 'R', 10, 999, 300, 20), "
         "(3, 1, 1, '2025-11-07', 'C', 'C', 10, 500, 0, 0), (4, 1, 1, '2025-11-08', 'C', 'B', 11, 400, 0, 0)");
    // From "017" on; "016" takes the card receipts alone.
    struct Caso {
        const char* leiaute;
        std::vector<std::string> l1601;
        const char* participantes;  // key 13
    };
    const Caso casos[] = {
        {"019", {"|1601|8|1|130,00|0,00|130,00|", "|1601|60701190000104||520,00|0,00|520,00|"}, "1,8,60701190000104"},
        {"017", {"|1601|8|1|130,00|0,00|130,00|", "|1601|60701190000104||520,00|0,00|520,00|"}, "1,8,60701190000104"},
        {"016", {"|1601|8|1|130,00|0,00|130,00|"}, "1,8"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.leiaute);
        LimpaClausulaIN(2);
        LimpaClausulaIN(13);
        TGeradorEFD g(CatalogoEFD(k.leiaute));
        Preparar(g);
        g.RegistrarCodigos1601();
        auto linhas = Gerar(g, [](TGeradorEFD& x) { x.Bloco1(); });
        EXPECT_EQ(DoRegistro(linhas, "1010"), std::vector<std::string>{"|1010|N|N|N|N|N|N|S|N|N|N|N|N|N|"});
        EXPECT_EQ(DoRegistro(linhas, "1601"), k.l1601);
        EXPECT_EQ(Scalar("SELECT string_agg(numero::text, ',' ORDER BY numero) FROM korvo.clausula_in WHERE chave = 13"),
                  k.participantes);
        ConfereFormato(linhas, {"1601", 6, {4, 5, 6}, {}, {}});
    }
}

// An intermediary whose CNPJ digits two entities carry: 1601 names the lowest
// code, and the inconsistency report lists both entities under that CNPJ.
TEST_F(EfdBlocosBGH1, IntermediaryCarriedByTwoEntities)
{
    Exec("UPDATE korvo_fis.empresa SET gerar_registro_1601 = 1 WHERE codigo_empresa = 1");
    Exec("UPDATE korvo_ven.categoria_pedido SET cnpj_intermediador = '45.321.987/0001-84' WHERE categoria = 1");
    Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, cpf_cnpj) "
         "VALUES (9301, 9301, 'Intermediador - filial', '45321987000184')");
    Exec("INSERT INTO korvo_pdv.cartao_tarifa (id_cartao_tarifa, id_entidade_operadora) VALUES (1, 8)");
    Exec("INSERT INTO korvo_pdv.cupom (id_cupom, codigo_empresa, data_emissao, situacao, tipo_emissao_nfce, categoria) "
         "VALUES (1, 1, '2025-11-10 10:00', 'A', 1, 1)");
    Exec("INSERT INTO korvo_pdv.cupom_recebimento (id_cupom_recebimento, id_cupom, id_cartao_tarifa, valor) "
         "VALUES (1, 1, 1, 100)");
    const std::string menor = Scalar("SELECT min(codigo_entidade)::text FROM korvo_ven.entidade "
                                     "WHERE korvo.so_numero(cpf_cnpj) = '45321987000184'");
    ASSERT_NE(menor, "9301");  // the demo's own entity of that CNPJ comes first
    const std::string nome = Scalar("SELECT nome FROM korvo_ven.entidade WHERE codigo_entidade = " + menor);
    TGeradorEFD g(CatalogoEFD("017"));
    auto linhas = Gerar(g, [](TGeradorEFD& x) { x.Bloco1(); });
    EXPECT_EQ(DoRegistro(linhas, "1601"), std::vector<std::string>{"|1601|8|" + menor + "|100,00|0,00|100,00|"});
    TQuery& q = g.Q("Q_Inscricao");
    q.Close();
    q.ParamByName("data_inicial").SetDate(g.Entrada.DataInicial);
    q.ParamByName("data_final").SetDate(g.Entrada.DataFinal);
    q.Open();
    std::vector<std::string> listados;
    for (; !q.Eof(); q.Next())
        if (q.FieldByName("RELATORIO").AsString() == "CNPJ do Intermediador com mais de uma Entidade")
            listados.push_back(q.FieldByName("CODIGO").AsString() + "|" + q.FieldByName("NOME").AsString() + "|" +
                               q.FieldByName("RG_INSCRICAO").AsString());
    q.Close();
    EXPECT_EQ(listados, (std::vector<std::string>{menor + "|" + nome + "|45.321.987/0001-84",
                                                  "9301|Intermediador - filial|45.321.987/0001-84"}));
}

// No outputs in the month: the ratio and the appropriated credit are zero.
TEST_F(EfdBlocosBGH1, CiapWithoutOutputsAppropriatesNothing)
{
    Exec("UPDATE korvo_nfe.nota_fiscal SET data_emissao = data_emissao - INTERVAL '3 months' WHERE tipo_nota = 'S'");
    TGeradorEFD g;
    auto linhas = Gerar(g, [](TGeradorEFD& x) { x.BlocoG(); });
    const auto g110 = DoRegistro(linhas, "G110");
    ASSERT_EQ(g110.size(), 1u);
    EXPECT_EQ(g110[0].rfind("|G110|01112025|30112025|1440,00|", 0), 0u) << g110[0];
    // VL_TRIB_EXP, VL_TOTAL, IND_PER_SAI, ICMS_APROP, SOM_ICMS_OC
    const std::string fim = "|0,00|0,00|0,0000|0,00|0,00|";
    ASSERT_GE(g110[0].size(), fim.size());
    EXPECT_EQ(g110[0].substr(g110[0].size() - fim.size()), fim) << g110[0];
    ConfereFormato(linhas, {"G110", 10, {4, 5, 6, 7, 9, 10}, {2, 3}, {}});
}

// A second sale note of the exported order, cancelled: 3.0.6 and later leave
// it out of 1105 unless the period counts cancelled notes; 3.0.3 takes it
// whatever its situation.
TEST_F(EfdBlocosBGH1, ExportOfACancelledNoteByLayout)
{
    Exportacao();
    Exec("UPDATE korvo_mat.nota_saida SET numero_pedido = 500 WHERE sequencial_nota = 5");
    Exec("UPDATE korvo_nfe.nota_fiscal SET cod_sit = '02' WHERE tipo_nota = 'S' AND sequencial_nota = 5");
    const std::string numero =
        Scalar("SELECT documento FROM korvo_nfe.nota_fiscal WHERE tipo_nota = 'S' AND sequencial_nota = 5");
    for (const auto& [leiaute, comCancelada] : {std::pair{"016", false}, {"015", false}, {"014", true}}) {
        LimpaClausulaIN(2);
        TGeradorEFD g(CatalogoEFD(leiaute));
        Preparar(g);
        const auto linhas = DoRegistro(Gerar(g, [](TGeradorEFD& x) { x.Bloco1(); }), "1105");
        EXPECT_FALSE(linhas.empty()) << leiaute;
        const bool cancelada = std::any_of(linhas.begin(), linhas.end(), [&](const std::string& l) {
            return l.find("|1|" + numero + "|") != std::string::npos;
        });
        EXPECT_EQ(cancelada, comCancelada) << leiaute;
    }
}

// An export that is not indirect writes no 1110 line, so no layout declares
// the supplier or the units of its purchases (3.0.3 included).
TEST_F(EfdBlocosBGH1, DirectExportDeclaresNoSupplierOfIndirectPurchases)
{
    Exportacao();
    Exec("UPDATE korvo_ven.container SET exportacao_indireta = 0");
    for (const char* leiaute : {"014", "016", "019"}) {
        for (int chave : {11, 13}) LimpaClausulaIN(chave);
        TGeradorEFD g(CatalogoEFD(leiaute));
        Preparar(g);
        g.RegistrarCodigosExportacao();
        const auto linhas = Gerar(g, [](TGeradorEFD& x) { x.Bloco1(); });
        EXPECT_TRUE(DoRegistro(linhas, "1110").empty()) << leiaute;
        EXPECT_FALSE(DoRegistro(linhas, "1105").empty()) << leiaute;
        EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave IN (11, 13)"), "0") << leiaute;
    }
}

// An order shipped in two containers of one invoice: its items are listed
// once in 1105, with the indirect purchases of both containers under them.
TEST_F(EfdBlocosBGH1, AnOrderInTwoContainersListsItsItemsOnce)
{
    Exportacao();
    Exec("INSERT INTO korvo_ven.container (id_container, id_invoice, numero_pedido, exportacao_indireta, "
         "codigo_fornecedor_ind) VALUES (2, 1, 500, 1, 6)");
    for (const char* leiaute : {"010", "019"}) {
        LimpaClausulaIN(2);
        TGeradorEFD g(CatalogoEFD(leiaute));
        Preparar(g);
        const auto linhas = Gerar(g, [](TGeradorEFD& x) { x.Bloco1(); });
        EXPECT_EQ(DoRegistro(linhas, "1105"),
                  std::vector<std::string>{"|1105|55|1|1004|35251111222333000181550010000010041049382683|07112025|P001|"})
            << leiaute;
        EXPECT_EQ(DoRegistro(linhas, "1110").size(), 1u) << leiaute;
    }
    // The second container's own purchase joins the first's under the one 1105 line.
    Exec("INSERT INTO korvo_ven.container_export_indireta (id_container_export_indireta, id_container, "
         "sequencial_nota, codigo_produto) SELECT 2, 2, sequencial_nota, 'P001' FROM korvo_ven.container_export_indireta "
         "WHERE id_container_export_indireta = 1");
    LimpaClausulaIN(2);
    TGeradorEFD g(CatalogoEFD("019"));
    Preparar(g);
    const auto linhas = Gerar(g, [](TGeradorEFD& x) { x.Bloco1(); });
    EXPECT_EQ(DoRegistro(linhas, "1105").size(), 1u);
    EXPECT_EQ(DoRegistro(linhas, "1110").size(), 1u);  // the same purchase note, listed once
}
