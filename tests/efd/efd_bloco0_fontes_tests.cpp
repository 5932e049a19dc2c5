// Block 0 tables fed by the other blocks' records: farmers' registrations,
// bank agencies, units and items named outside the documents, E113's codes;
// the number form of the shared fragments; the run's further inconsistencies.
#include "EfdBlocosTeste.h"
#include "GeradorEFDFixture.h"
#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"
#include "efd/windows/U_ExportacaoEFD318.h"
#include "report/Report.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

using namespace korvo;

namespace {

class Bloco0Fontes : public korvo::test::GeradorEFDDemo {
protected:
    std::vector<std::string> Gera(TGeradorEFD& g)
    {
        Prepara(g);
        g.Bloco0();
        return Linhas(g);
    }
    static std::vector<std::string> Codigos(const std::vector<std::string>& linhas, const std::string& reg, size_t campo = 1)
    {
        std::vector<std::string> r;
        for (const auto& l : DoRegistro(linhas, reg)) r.push_back(Campos(l).at(campo));
        return r;
    }
    static bool Tem(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }
};

} // namespace

TEST_F(Bloco0Fontes, NumberFragmentsKeepTheFieldsDecimalsAndNeverOverflow)
{
    struct Caso { std::string sql; const char* esperado; };
    const Caso casos[] = {
        {efd::Arredondado("421.2", 2), "421,20"},
        {efd::Arredondado("0", 2), "0,00"},
        {efd::Arredondado("-3.1", 2), "-3,10"},
        {efd::Arredondado("2.675", 2), "2,68"},
        {efd::Arredondado("CAST(0.1 AS double precision) + CAST(0.2 AS double precision)", 2), "0,30"},
        {efd::Arredondado("123456789012345678.125", 2), "123456789012345678,13"},  // wider than any mask
        {efd::Arredondado("30", 3), "30,000"},
        {efd::Arredondado("1.23456", 4), "1,2346"},
        {efd::Arredondado("2.5", 5), "2,50000"},
        {efd::Arredondado("0.5", 6), "0,500000"},
        {"COALESCE(" + efd::Arredondado("CAST(NULL AS numeric)", 2) + ", 'null')", "null"},  // an empty field stays empty
    };
    for (const Caso& c : casos) EXPECT_EQ(Scalar("SELECT " + c.sql), c.esperado) << c.sql;
}

// A farmer's registration is the producer registration of the property under
// the CNPJ the farmer sells with, else of the property the document names,
// else for an output the property of the note's registration.
TEST_F(Bloco0Fontes, FarmersAreListedWithTheirProducerRegistration)
{
    // João Lima (5) sells and buys as a farmer with a CNPJ of his own property.
    Exec("INSERT INTO korvo_pec.pecuarista (id_pecuarista, id_entidade, cnpj) VALUES (5001, 5, '12.345.678/0001-95')");
    Exec("INSERT INTO korvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, nome, inscricao_produtor, cnpj) VALUES"
         " (5001, 5, 'Sítio Boa Vista', '11.111.111-1', NULL),"
         " (5002, 5, 'Fazenda Lima', '79.123.456-7', '12345678000195')");
    // A new farmer, on the purchase of note 24, by the property the note names.
    Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, cpf_cnpj, rg_inscricao, uf,"
         " codigo_municipio) VALUES (5001, 5001, 'Pedro Campos', 'F', '529.982.247-25', NULL, 'SP', 3550308)");
    Exec("INSERT INTO korvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, nome, inscricao_produtor) VALUES"
         " (5003, 5001, 'Chácara Campos', '12.345-6'), (5004, 5001, 'Outra', '99.999-9')");
    Exec("UPDATE korvo_nfe.nota_fiscal SET id_entidade = 5001, cnpj_cpf_dest = '52998224725', id_propriedade_rural = 5003"
         " WHERE id_nota_fiscal = 24");
    // Maria Souza (4) buys from the company under the registration of one of her properties.
    Exec("INSERT INTO korvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, nome, inscricao_produtor) VALUES"
         " (5005, 4, 'Roça Souza', '555.555-5')");
    Exec("UPDATE korvo_nfe.nota_fiscal SET inscricao_estadual_dest = '555.555-5' WHERE id_nota_fiscal IN (6, 13)");

    TGeradorEFD g;
    std::map<std::string, std::string> ie;
    for (const auto& l : DoRegistro(Gera(g), "0150")) ie[Campos(l)[1]] = Campos(l)[6];
    const std::pair<const char*, const char*> casos[] = {
        {"5", "791234567"}, {"5001", "123456"}, {"4", "5555555"}, {"2", "87654320"}};
    for (const auto& [codigo, esperado] : casos) EXPECT_EQ(ie[codigo], esperado) << codigo;
}

// 1601 names a bank agency by its CNPJ: the agency is a participant, with its
// CNPJ and municipality only when it is in Brazil.
TEST_F(Bloco0Fontes, BankAgenciesNamedByCardAndBankReceiptsAreParticipants)
{
    Exec("INSERT INTO korvo_mat.pais (id_pais, nome, codigo_bacen) VALUES (5001, 'Estados Unidos', '2496')");
    Exec("INSERT INTO korvo_fin.agencia (id_agencia, nome, cnpj, codigo_agencia, id_pais, id_cidade, endereco, bairro)"
         " VALUES (5001, 'Agência Centro', '60.701.190/0001-04', '0001-9', NULL, 1, 'Rua Boa Vista', 'Centro'),"
         " (5002, 'Example Bank', '04.252.011/0001-10', '77', 5001, 2, 'Main Street', 'Downtown'),"
         " (5003, 'Agência sem uso', '33.000.167/0001-01', '5', NULL, 1, 'Rua X', 'Centro')");
    // The first by the run's own 1601 registration, the second as a number the registration left.
    Exec("UPDATE korvo_fis.empresa SET gerar_registro_1601 = 1, mov_manuais_1601 = 1 WHERE codigo_empresa = 1");
    Exec("INSERT INTO korvo_fis.empresa_historico_bancario_efd (codigo_empresa, codigo_historico) VALUES (1, 10)");
    Exec("INSERT INTO korvo_fin.movimento_bancario (id_movimento_bancario, codigo_empresa, id_agencia, data_movimento,"
         " especie, origem, codigo_historico, valor) VALUES (5001, 1, 5001, '2025-11-05', 'C', 'B', 10, 200)");
    InsereClausulaIN(13, Variant(4252011000110.0));
    TGeradorEFD g;
    auto p0150 = DoRegistro(Gera(g), "0150");
    EXPECT_TRUE(Contem(p0150, "|0150|60701190000104|Agência Centro|01058|60701190000104|||3550308||Rua Boa Vista|||Centro|"));
    EXPECT_TRUE(Contem(p0150, "|0150|4252011000110|Example Bank|02496||||||Main Street|||Downtown|"));
    for (const auto& l : p0150) EXPECT_NE(Campos(l)[1], "33000167000101") << l;
    EXPECT_EQ(Scalar("SELECT codigo_cliente FROM korvo_nfe.temp_inscricao_estadual_0150"
                     " WHERE id_entidade_dest = '60701190000104'"),
              "00019");
}

// Participants are staged together as text arrays: quotes, backslashes,
// commas, braces and a word NULL reach the file as written.
TEST_F(Bloco0Fontes, ParticipantTextsWithArraySyntaxArriveAsWritten)
{
    Exec("INSERT INTO korvo_fin.agencia (id_agencia, nome, cnpj, codigo_agencia, id_pais, id_cidade, endereco, bairro)"
         " VALUES (5001, 'Banco \"Sul\", {Norte}', '60.701.190/0001-04', '1', NULL, 1, 'Rua A\\B', 'NULL')");
    InsereClausulaIN(13, Variant(60701190000104.0));
    TGeradorEFD g;
    EXPECT_TRUE(Contem(DoRegistro(Gera(g), "0150"),
                       "|0150|60701190000104|Banco \"Sul\", {Norte}|01058|60701190000104|||3550308||Rua A\\B|||NULL|"));
}

// Units of output notes that a transport document carries from Mato Grosso,
// even when the notes write no item records.
TEST_F(Bloco0Fontes, UnitsOfNotesCarriedFromMatoGrosso)
{
    Exec("INSERT INTO korvo_mat.estado (uf, nome) VALUES ('MT', 'Mato Grosso') ON CONFLICT DO NOTHING");
    Exec("INSERT INTO korvo_fin.cidade (id_cidade, nome, uf, codigo_municipio_ibge) VALUES (5001, 'Cuiabá', 'MT', 5103403)");
    Exec("INSERT INTO korvo_mat.unidade_medida (codigo_unidade_medida, descricao) VALUES"
         " ('T', 'Tonelada'), ('SC', 'Saca') ON CONFLICT DO NOTHING");
    struct Caso { int nota; const char* unidade; long cidade; const char* situacao; bool listada; };
    const Caso casos[] = {
        {15, "T", 5001, "A", true},    // from Cuiabá
        {16, "SC", 1, "A", false},     // from São Paulo
    };
    for (const Caso& c : casos) {
        const std::string n = std::to_string(c.nota);
        Exec("UPDATE korvo_nfe.nota_fiscal SET gerar_registro_item = 0, situacao_nfe = '" + std::string(c.situacao) +
             "' WHERE id_nota_fiscal = " + n);
        Exec("UPDATE korvo_nfe.item_nota SET unidade_medida = '" + std::string(c.unidade) + "' WHERE id_nota_fiscal = " + n);
        Exec("INSERT INTO korvo_fis.cte (codigo_empresa, sequencial_nota_saida, id_cidade_inicio_prestacao) VALUES (1, " + n +
             ", " + std::to_string(c.cidade) + ")");
    }
    TGeradorEFD g;
    auto unidades = Codigos(Gera(g), "0190");
    for (const Caso& c : casos) EXPECT_EQ(Tem(unidades, c.unidade), c.listada) << c.unidade;

    // A cancelled note is not listed.
    Exec("UPDATE korvo_nfe.nota_fiscal SET situacao_nfe = 'C' WHERE id_nota_fiscal = 15");
    TGeradorEFD cancelada;
    EXPECT_FALSE(Tem(Codigos(Gera(cancelada), "0190"), "T"));
}

// 0200 lists the items of 1400 under their DIPAM code, the items of the
// exports' 1105 lines, and takes third-party purchases of inventory items.
TEST_F(Bloco0Fontes, ItemsOfDipamLinesExportsAndThirdPartyPurchases)
{
    // DIPAM: a producer's sale under a category with a DIPAM code.
    Exec("UPDATE korvo_fin.cidade SET codigo_gia = '100' WHERE id_cidade = 1");
    Exec("INSERT INTO korvo_fis.parametro_livros (codigo_empresa) SELECT 1 WHERE NOT EXISTS "
         "(SELECT 1 FROM korvo_fis.parametro_livros WHERE codigo_empresa = 1)");
    Exec("INSERT INTO korvo_fis.parametro_dipam (id_parametro_dipam, id_parametro_livro, tipo_categoria, categoria, "
         "codigo_ipm) SELECT 5001, id_parametro_livro, 'E', 1, 'SPDIPAM01' FROM korvo_fis.parametro_livros WHERE codigo_empresa = 1");
    Exec("UPDATE korvo_nfe.nota_fiscal SET origem = 'FE', codigo_gia_dest = '100' WHERE id_nota_fiscal = 18");
    // An export of a product that no other record names: note 4 of finished order 5001.
    Exec("INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal) VALUES"
         " ('P5001', 1, 'Arroz exportação 25kg', 0)");
    Exec("UPDATE korvo_nfe.item_nota SET codigo_produto = 'P5001' WHERE id_nota_fiscal = 4");
    Exec("UPDATE korvo_nfe.nota_fiscal SET gerar_registro_item = 0 WHERE id_nota_fiscal = 4");
    Exec("INSERT INTO korvo_ven.pedido (numero_pedido, codigo_empresa, situacao) VALUES (5001, 1, 'F')");
    Exec("UPDATE korvo_mat.nota_saida SET numero_pedido = 5001 WHERE sequencial_nota = 4");
    Exec("INSERT INTO korvo_ven.invoice (id_invoice, codigo_empresa, numero_bl, data_bl, data_averbacao_sd) VALUES"
         " (5001, 1, 'BL-1', '2025-11-08', '2025-12-02')");
    Exec("INSERT INTO korvo_ven.container (id_container, id_invoice, numero_pedido) VALUES (5001, 5001, 5001)");
    // A third-party purchase (note 19, no item records) of an inventory item whose material has no rate.
    Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, ncm, tipo_item_efd) VALUES"
         " (5003, 'Caixa reforçada', 'UN', '48191000', '07')");
    Exec("INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal) VALUES"
         " ('P5002', 5003, 'Caixa reforçada', 1)");
    Exec("UPDATE korvo_nfe.item_nota SET codigo_material = 5003, codigo_produto = 'P5002', ncm = '48191000',"
         " aliquota_icms = 7 WHERE id_nota_fiscal = 19");
    Exec("UPDATE korvo_nfe.nota_fiscal SET origem = 'FE', codigo_gia_dest = '100', gerar_registro_item = 0, categoria = 3"
         " WHERE id_nota_fiscal = 19");
    InsereClausulaIN(10, Variant("P5002"));
    auto aliquota = [](const std::vector<std::string>& itens) {
        for (const auto& l : itens)
            if (l.rfind("|0200|P5002|", 0) == 0) return Campos(l).at(11);
        return std::string("none");
    };

    struct Caso { int geraBloco1400; int averbacao; bool dipam; bool exportacao; };
    const Caso casos[] = {
        {1, 0, true, true},    // the invoice by its bill of lading, in November
        {0, 1, false, false},  // the invoice by its clearance, in December
    };
    for (const Caso& c : casos) {
        Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_1400 = " + std::to_string(c.geraBloco1400) +
             ", utiliza_data_averbacao_1100 = " + std::to_string(c.averbacao) + " WHERE id_apuracao_icms = 2");
        LimpaClausulaIN(2);
        TGeradorEFD g;
        auto itens = DoRegistro(Gera(g), "0200");
        auto codigos = Codigos(itens, "0200");
        EXPECT_EQ(Tem(codigos, "SPDIPAM01"), c.dipam) << c.geraBloco1400;
        EXPECT_EQ(Tem(codigos, "P5001"), c.exportacao) << c.averbacao;
        // The purchase's rate stands for the inventory item whose material has none.
        EXPECT_EQ(aliquota(itens), "7,00") << c.geraBloco1400;
    }

    // Under a category with a DIPAM code the purchase is the DIPAM's, not the inventory item's.
    Exec("INSERT INTO korvo_fis.parametro_dipam (id_parametro_dipam, id_parametro_livro, tipo_categoria, categoria, "
         "codigo_ipm) SELECT 5002, id_parametro_livro, 'E', 2, 'SPDIPAM02' FROM korvo_fis.parametro_livros WHERE codigo_empresa = 1");
    Exec("UPDATE korvo_nfe.nota_fiscal SET categoria = 2 WHERE id_nota_fiscal = 19");
    TGeradorEFD dipam;
    EXPECT_EQ(aliquota(DoRegistro(Gera(dipam), "0200")), "0,00");
}

// Inventory codes are registered once per run: H005 shows the stock's value once.
TEST_F(Bloco0Fontes, RunWithInventoryWritesTheTotalOnce)
{
    TGeradorEFD g;
    test::NovembroDoDemo(g, caminho_);
    g.Opcoes.GerarBlocoH = true;
    g.Opcoes.DataBase = EncodeDate(2025, 11, 30);
    g.Opcoes.ValorUnitario = 1;
    Application().EnsureQt();
    EXPECT_TRUE(g.Executar().ArquivoGerado);
    const std::string texto = korvo::test::ReadFile(caminho_);
    EXPECT_NE(texto.find("\r\n|H005|30112025|46916,00|01|\r\n"), std::string::npos);
    EXPECT_DOUBLE_EQ(g.TotalInventario, 46916.00);
}

namespace {

class Bloco0E113 : public korvo::test::EfdBlocosTeste {};

} // namespace

// E113 names the participant and the item of its own document: block 0
// declares each once, whether or not another record names it too.
TEST_F(Bloco0E113, ParticipantsAndItemsOfAdjustmentDocumentsAreDeclared)
{
    Apurar();
    Exec("INSERT INTO korvo_fis.modelo_documento_efd (id_modelo_documento_efd, codigo, descricao, eletronico) "
         "VALUES (5001, '01', 'Nota Fiscal', 0) ON CONFLICT DO NOTHING");
    Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, cpf_cnpj, rg_inscricao, uf,"
         " codigo_municipio) VALUES (5002, 5002, 'Transportadora Ajuste Ltda', 'J', '11.444.777/0001-61', 'ISENTO', 'SP',"
         " 3550308)");
    Exec("INSERT INTO korvo_mat.unidade_medida (codigo_unidade_medida, descricao) VALUES ('LT', 'Litro')"
         " ON CONFLICT DO NOTHING");
    Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, tipo_item_efd) VALUES"
         " (5001, 'Óleo diesel', 'LT', '07')");
    Exec("UPDATE korvo_fis.apuracao_icms_item SET origem = 'M' WHERE id_apuracao_icms_item IN (1, 2)");
    // Entry 1: a new participant and a new material; entry 2: the demo's supplier and a material block K names.
    const std::tuple<int, int, int> docs[] = {{5001, 5002, 5001}, {5002, 7, 4}};
    int item = 0;
    for (const auto& [doc, entidade, material] : docs) {
        ++item;
        Exec("INSERT INTO korvo_fis.historico_icms_doc (id_historico_icms_doc, id_apuracao_icms_item, "
             "id_entidade_emitente, numero_documento, tipo, serie, emissao, modelo) VALUES (" + std::to_string(doc) + ", " +
             std::to_string(item) + ", " + std::to_string(entidade) + ", 9" + std::to_string(doc) +
             ", 'E', '1', '2025-11-04', 5001)");
        Exec("INSERT INTO korvo_fis.historico_icms_doc_itens (id_historico_icms_doc, codigo_material, valor_ajuste) "
             "VALUES (" + std::to_string(doc) + ", " + std::to_string(material) + ", 10)");
    }
    TGeradorEFD g;
    auto linhas = Gerar(g, [](TGeradorEFD& x) {
        x.Bloco0();
        x.BlocoE();
    });
    auto e113 = DoRegistro(linhas, "E113");
    ASSERT_EQ(e113.size(), 2u);
    std::map<std::string, int> participantes, itens;
    std::set<std::string> unidades;
    for (const auto& l : DoRegistro(linhas, "0150")) ++participantes[Campos(l)[1]];
    for (const auto& l : DoRegistro(linhas, "0200")) ++itens[Campos(l)[1]];
    for (const auto& l : DoRegistro(linhas, "0190")) unidades.insert(Campos(l)[1]);
    for (const auto& l : e113) {
        auto c = Campos(l);
        EXPECT_EQ(participantes[c[1]], 1) << l;
        EXPECT_EQ(itens[c[7]], 1) << l;
    }
    EXPECT_TRUE(std::find(linhas.begin(), linhas.end(),
                          "|0200|M5001|Oleo diesel|||LT|07|||||0,00||") != linhas.end());
    EXPECT_EQ(unidades.count("LT"), 1u);
    EXPECT_EQ(participantes["5002"], 1);
}

// The run's lists of receipts whose intermediary CNPJ has no entity and of
// agencies of receivables' credits without a valid CNPJ.
TEST_F(Bloco0Fontes, IntermediaryAndAgencyInconsistencies)
{
    Exec("UPDATE korvo_fis.empresa SET gerar_registro_1601 = 1 WHERE codigo_empresa = 1");
    Exec("UPDATE korvo_ven.categoria_pedido SET cnpj_intermediador = '45.321.987/0001-84' WHERE categoria = 1");
    Exec("INSERT INTO korvo_ven.categoria_pedido (categoria, descricao, cnpj_intermediador) VALUES"
         " (5001, 'Venda por marketplace', '11.444.777/0001-61')");
    Exec("INSERT INTO korvo_pdv.cartao_tarifa (id_cartao_tarifa, id_entidade_operadora) VALUES (5001, 8)");
    Exec("INSERT INTO korvo_pdv.forma_pagamento (id_forma_pagamento, descricao, cnpj_pagamento, integra_automacao) VALUES"
         " (5001, 'Cartão', NULL, 0), (5002, 'Carteira digital', '27.865.757/0001-02', 1),"
         " (5003, 'Pix da loja', '45.321.987/0001-84', 1), (5004, 'Vale', '27.865.757/0001-02', 0)");
    Exec("INSERT INTO korvo_pdv.cupom (id_cupom, numero_cupom, codigo_empresa, data_emissao, situacao, tipo_emissao_nfce,"
         " categoria) VALUES"
         " (5001, 101, 1, '2025-11-10 10:00', 'A', 1, 5001),"   // card, marketplace without entity: listed
         " (5002, 102, 1, '2025-11-10 11:00', 'A', 1, 1),"      // card, intermediary with its entity
         " (5003, 103, 1, '2025-11-11 10:00', 'D', 1, 5001),"   // denied in normal emission
         " (5004, 104, 1, '2025-11-30 21:00', 'A', 1, 1),"      // integrated wallet without entity: listed
         " (5005, 105, 1, '2025-11-12 10:00', 'A', 1, 1),"      // integrated form with its entity
         " (5006, 106, 1, '2025-12-01 08:00', 'A', 1, 5001),"   // December
         " (5007, 107, 1, '2025-11-13 10:00', 'A', 1, 1)");     // a form not integrated
    Exec("INSERT INTO korvo_pdv.cupom_recebimento (id_cupom_recebimento, id_cupom, id_forma_pagamento, id_cartao_tarifa,"
         " valor) VALUES (5001, 5001, 5001, 5001, 10), (5002, 5002, 5001, 5001, 10), (5003, 5003, 5001, 5001, 10),"
         " (5004, 5004, 5002, NULL, 10), (5005, 5005, 5003, NULL, 10), (5006, 5006, 5001, 5001, 10),"
         " (5007, 5007, 5004, NULL, 10)");
    Exec("INSERT INTO korvo_fin.agencia (id_agencia, nome, cnpj, codigo_agencia) VALUES"
         " (5001, 'Agência sem CNPJ', NULL, '0101'), (5002, 'Agência errada', '11.111.111/1111-11', '0102'),"
         " (5003, 'Agência certa', '60.701.190/0001-04', '0103'), (5004, 'Agência manual', '22.222.222/2222-22', '0104'),"
         " (5005, 'Agência de outro histórico', '33.333.333/3333-33', '0105')");
    Exec("INSERT INTO korvo_fis.empresa_historico_bancario_efd (codigo_empresa, codigo_historico) VALUES (1, 10)");
    Exec("INSERT INTO korvo_fin.movimento_bancario (id_movimento_bancario, codigo_empresa, id_agencia, data_movimento,"
         " especie, origem, codigo_historico, valor) VALUES (5001, 1, 5001, '2025-11-05', 'C', 'R', 10, 1),"
         " (5002, 1, 5002, '2025-11-06', 'C', 'R', 10, 1), (5003, 1, 5003, '2025-11-07', 'C', 'R', 10, 1),"
         " (5004, 1, 5004, '2025-11-08', 'C', 'B', 10, 1), (5005, 1, 5005, '2025-11-09', 'C', 'R', 11, 1)");

    TGeradorEFD g;
    Prepara(g);
    TQuery& q = g.Q("Q_Inscricao");
    q.ParamByName("data_inicial").SetDate(g.Entrada.DataInicial);
    q.ParamByName("data_final").SetDate(g.Entrada.DataFinal);
    q.Open();
    std::vector<std::string> linhas;
    for (; !q.Eof(); q.Next()) {
        std::string l;
        for (const char* c : {"RELATORIO", "COLUNA_CODIGO", "COLUNA_NOME", "COLUNA_DETALHE", "CODIGO", "NOME", "RG_INSCRICAO",
                              "CONTADOR"})
            l += q.FieldByName(c).AsString() + "|";
        linhas.push_back(l);
    }
    EXPECT_EQ(linhas, (std::vector<std::string>{
                          "Agência do Intermediador com CNPJ inválido |Código|Nome|CNPJ|0102|Agência errada|"
                          "11.111.111/1111-11|1|",
                          "Agência do Intermediador sem Cadastro de CNPJ  |Código|Nome||0101|Agência sem CNPJ||1|",
                          "CNPJ do Intermediador sem Cadastro de Entidade|Cupom|CNPJ|Categoria Saída|101|"
                          "11.444.777/0001-61|Venda por marketplace|1|",
                          "CNPJ do Intermediador sem Cadastro de Entidade|Cupom|CNPJ|Categoria Saída|104|"
                          "27.865.757/0001-02|Venda de mercadorias|1|"}));

    // The preview's report groups them under their titles.
    q.First();
    const std::unique_ptr<TReport> relatorio = RelatorioInscricao(g);
    relatorio->Prepare();
    std::string paginas;
    for (const auto& p : relatorio->PageTexts()) paginas += p;
    for (const char* t : {"CNPJ do Intermediador sem Cadastro de Entidade", "Cupom", "Categoria Saída",
                          "Agência do Intermediador com CNPJ inválido", "Agência errada", "Venda por marketplace",
                          "Numero de inconsistências encontradas: "})
        EXPECT_NE(paginas.find(t), std::string::npos) << t << "\n" << paginas;
}

// The card receipts' operator and intermediary and the indirect export's
// supplier are named by their entity codes in block 1, and declared by those
// codes in block 0, also when a code differs from the entity's id.
TEST_F(Bloco0E113, ParticipantsOfBlock1AreDeclaredByTheirCodes)
{
    Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, cpf_cnpj, uf, codigo_municipio)"
         " VALUES (5010, 5020, 'Operadora de Cartões S.A.', 'J', '01.027.058/0001-91', 'SP', 3550308),"
         " (5011, 5021, 'Marketplace Ltda', 'J', '11.444.777/0001-61', 'SP', 3550308),"
         " (5012, 5022, 'Trading Exportadora Ltda', 'J', '27.865.757/0001-02', 'SP', 3550308)");
    Exec("UPDATE korvo_fis.empresa SET gerar_registro_1601 = 1 WHERE codigo_empresa = 1");
    Exec("UPDATE korvo_ven.categoria_pedido SET cnpj_intermediador = '11.444.777/0001-61' WHERE categoria = 1");
    Exec("INSERT INTO korvo_pdv.cartao_tarifa (id_cartao_tarifa, id_entidade_operadora) VALUES (5001, 5010)");
    Exec("INSERT INTO korvo_pdv.forma_pagamento (id_forma_pagamento, descricao) VALUES (5001, 'Cartão')");
    Exec("INSERT INTO korvo_pdv.cupom (id_cupom, codigo_empresa, data_emissao, situacao, tipo_emissao_nfce, categoria)"
         " VALUES (5001, 1, '2025-11-10 10:00', 'A', 1, 1)");
    Exec("INSERT INTO korvo_pdv.cupom_recebimento (id_cupom_recebimento, id_cupom, id_forma_pagamento, id_cartao_tarifa,"
         " valor) VALUES (5001, 5001, 5001, 5001, 80)");
    // An indirect export of November with the purchase behind it (note 17).
    Exec("INSERT INTO korvo_ven.pedido (numero_pedido, codigo_empresa, situacao) VALUES (5001, 1, 'F')");
    Exec("UPDATE korvo_mat.nota_saida SET numero_pedido = 5001 WHERE sequencial_nota = 4");
    Exec("INSERT INTO korvo_ven.invoice (id_invoice, codigo_empresa, tipo_declaracao_exp, numero_bl, data_bl) VALUES"
         " (5001, 1, 1, 'BL-1', '2025-11-08')");
    Exec("INSERT INTO korvo_ven.container (id_container, id_invoice, numero_pedido, exportacao_indireta,"
         " codigo_fornecedor_ind) VALUES (5001, 5001, 5001, 1, 5012)");
    Exec("INSERT INTO korvo_ven.container_export_indireta (id_container_export_indireta, id_container, sequencial_nota,"
         " codigo_produto) VALUES (5001, 5001, 17, 'P001')");
    TGeradorEFD g;
    auto linhas = Gerar(g, [](TGeradorEFD& x) {
        x.Bloco0();
        x.Bloco1();
    });
    EXPECT_EQ(DoRegistro(linhas, "1601"), std::vector<std::string>{"|1601|5020|5021|80,00|0,00|80,00|"});
    const auto r1110 = DoRegistro(linhas, "1110");
    ASSERT_EQ(r1110.size(), 1u);
    EXPECT_EQ(Campos(r1110[0])[1], "5022");
    std::map<std::string, int> participantes;
    for (const auto& l : DoRegistro(linhas, "0150")) ++participantes[Campos(l)[1]];
    for (const char* codigo : {"5020", "5021", "5022"}) EXPECT_EQ(participantes[codigo], 1) << codigo;
    for (const char* id : {"5010", "5011", "5012"}) EXPECT_EQ(participantes.count(id), 0u) << id;
}

// With block H on, the units of inventory materials go to 0190 by the
// inventory's own option: the stored rows are taken only when they are edited.
TEST_F(Bloco0Fontes, InventoryUnitsFollowTheInventorysOwnOption)
{
    Exec("INSERT INTO korvo_mat.unidade_medida (codigo_unidade_medida, descricao) VALUES ('CX', 'Caixa')"
         " ON CONFLICT DO NOTHING");
    Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, tipo_item_efd) VALUES"
         " (5004, 'Caixa de ovos', 'CX', '00')");
    struct Caso { bool editar; int opcao; bool listada; };
    const Caso casos[] = {{false, 0, true}, {false, 1, true}, {true, 0, true}, {true, 1, false}};
    for (const Caso& c : casos) {
        LimpaClausulaIN(6);
        IncluirClausulaIN(6, "M5004", 5004);
        LimpaClausulaIN(2);
        TGeradorEFD g;
        g.Opcoes.GerarBlocoH = true;
        g.Opcoes.EditarItensH010 = c.editar;
        g.Opcoes.OpcaoInclusao = c.opcao;
        EXPECT_EQ(Tem(Codigos(Gera(g), "0190"), "CX"), c.listada) << c.editar << c.opcao;
    }
}

// A purchased cattle item stands for the receiving material of its species:
// its 0200 line, under the code its C170 line writes, takes that material's
// name and unit (listed in 0190), and 0220 converts the note's unit to it.
TEST_F(Bloco0Fontes, CattleItemsAreListedWithTheReceivingMaterialOfTheirSpecies)
{
    Exec("INSERT INTO korvo_mat.unidade_medida (codigo_unidade_medida, descricao) VALUES"
         " ('KG', 'Quilograma'), ('CB', 'Cabeça') ON CONFLICT DO NOTHING");
    Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, ncm, tipo_item_efd) VALUES"
         " (5101, 'Bovino para abate', 'KG', '01022990', '00'), (5102, 'Boi gordo', 'CB', '01022990', '00')");
    Exec("INSERT INTO korvo_mat.conversao_unidade (codigo_material, codigo_unidade_medida, fator_conversao)"
         " VALUES (5101, 'CB', 450)");
    Exec("INSERT INTO korvo_pec.especie_abate (codigo_especie, descricao, codigo_material_recebimento)"
         " VALUES (5101, 'Bovinos', 5101)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, descricao, ncm,"
         " unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms) VALUES"
         " (5101, 17, 3, 5102, 'Boi gordo', '01022990', 'CB', 10, 3000, 30000, 30000, 2101, '000')");
    struct Caso { bool especie; const char* descricao; const char* unidade; const char* conversao; };
    const Caso casos[] = {
        {false, "Boi gordo", "CB", nullptr},
        {true, "Bovino para abate", "KG", "|0220|CB|450,000000||"},
    };
    for (const Caso& c : casos) {
        if (c.especie) Exec("INSERT INTO korvo_pec.item_especie_nota (id_item_nota, codigo_especie) VALUES (5101, 5101)");
        LimpaClausulaIN(2);
        TGeradorEFD g;
        const auto linhas = Gera(g);
        const auto item = std::find_if(linhas.begin(), linhas.end(), [](const std::string& l) { return l.rfind("|0200|M5102|", 0) == 0; });
        ASSERT_NE(item, linhas.end()) << c.especie;
        EXPECT_EQ(Campos(*item)[2], c.descricao);
        EXPECT_EQ(Campos(*item)[5], c.unidade);
        EXPECT_TRUE(Tem(Codigos(linhas, "0190"), c.unidade)) << c.unidade;
        const bool temConversao = item + 1 != linhas.end() && item[1].rfind("|0220|", 0) == 0;
        EXPECT_EQ(temConversao, c.conversao != nullptr) << c.especie;
        if (c.conversao && temConversao) {
            EXPECT_EQ(item[1], c.conversao);
        }
    }
}

// A document that C113 refers to may be of another month and of a party the
// period's documents never name: its participant is declared once by its code.
TEST_F(Bloco0Fontes, ParticipantsOfReferencedDocumentsAreDeclared)
{
    Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, cpf_cnpj, rg_inscricao, uf,"
         " codigo_municipio) VALUES (5101, 5201, 'Cerealista Antiga Ltda', 'J', '04.252.011/0001-10', '110042490114',"
         " 'SP', 3550308)");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, modelo, serie,"
         " documento, data_emissao, data_saida_entrada, cod_sit, emitente, tipo_documento) VALUES"
         " (5101, 1, 'E', 5101, '55', '1', 4410, '2025-10-10 10:00', '2025-10-10 14:00', '00', 'T', '0')");
    Exec("INSERT INTO korvo_nfe.nota_fiscal_devolucao (id_nota_fiscal_devolucao, id_nota_fiscal) VALUES (22, 5101)");
    TGeradorEFD g;
    std::map<std::string, int> participantes;
    for (const auto& l : DoRegistro(Gera(g), "0150")) ++participantes[Campos(l)[1]];
    EXPECT_EQ(participantes["5201"], 1);
    EXPECT_EQ(participantes.count("5101"), 0u);
    EXPECT_EQ(participantes["2"], 1);  // the returned sale's customer, also on the period's documents
}

// The participant of a third party's stock is written by its entity code in
// H010 and K200, and declared under that code, also when it differs from the id.
TEST_F(Bloco0E113, ThirdPartyStockIsNamedByTheEntityCode)
{
    Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, cpf_cnpj, uf, codigo_municipio)"
         " VALUES (5030, 5040, 'Armazéns Gerais do Paraná Ltda', 'J', '60.701.190/0001-04', 'PR', 4106902)");
    Exec("UPDATE korvo_mat.almoxarifado SET id_entidade_relacionada = 5030 WHERE codigo_almoxarifado = 2");
    // The item's whole stock is in the third party's warehouse, so its H010 line names it.
    Exec("DELETE FROM korvo_mat.movimento_estoque WHERE codigo_material = 4 AND codigo_almoxarifado = 1");
    Exec("DELETE FROM korvo_mat.estoque WHERE codigo_material = 4 AND codigo_almoxarifado = 1");
    TGeradorEFD g;
    g.Opcoes.GerarBlocoH = true;
    g.Opcoes.DataBase = EncodeDate(2025, 11, 30);
    auto linhas = Gerar(g, [](TGeradorEFD& x) {
        x.RegistrarCodigosInventario();
        x.Bloco0();
        x.BlocoH();
        x.BlocoK();
    });
    std::set<std::string> terceiros;
    for (const auto& [reg, campo] : {std::pair{"H010", 7}, {"K200", 5}})
        for (const auto& l : DoRegistro(linhas, reg))
            if (!Campos(l)[campo].empty()) terceiros.insert(std::string(reg) + " " + Campos(l)[campo]);
    EXPECT_EQ(terceiros, (std::set<std::string>{"H010 5040", "K200 5040"}));
    std::map<std::string, int> participantes;
    for (const auto& l : DoRegistro(linhas, "0150")) ++participantes[Campos(l)[1]];
    EXPECT_EQ(participantes["5040"], 1);
    EXPECT_EQ(participantes.count("5030"), 0u);
}

// An edited inventory row is a material only when its code is "M" and a
// material code: a product whose own code starts with M is declared as a product.
TEST_F(Bloco0E113, EditedInventoryProductWhoseCodeStartsWithM)
{
    Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, tipo_item_efd) VALUES"
         " (5050, 'Molho de tomate 340g', 'UN', '00')");
    Exec("INSERT INTO korvo_ven.produto (codigo_produto, codigo_material, descricao, principal) VALUES"
         " ('MOLHO340', 5050, 'Molho de tomate 340g', 1)");
    Exec("INSERT INTO korvo_fis.inventario_efd (empresa, data_inicial, data_final, data_base, cod_item, descricao,"
         " unid, qtd, vl_unit, vl_item, ind_prop, cod_part, codigo_almoxarifado) VALUES"
         " ('1', '2025-11-01', '2025-11-30', '2025-11-30', 'MOLHO340', 'Molho de tomate 340g', 'UN', 12, 3.5, 42, 0, NULL, NULL),"
         " ('1', '2025-11-01', '2025-11-30', '2025-11-30', 'M5', 'Caixa de papelão', 'UN', 3, 1, 3, 0, NULL, NULL)");
    TGeradorEFD g;
    g.Opcoes.GerarBlocoH = true;
    g.Opcoes.EditarItensH010 = true;
    g.Opcoes.OpcaoInclusao = 1;
    g.Opcoes.DataBase = EncodeDate(2025, 11, 30);
    auto linhas = Gerar(g, [](TGeradorEFD& x) {
        x.RegistrarCodigosInventario();
        x.Bloco0();
        x.BlocoH();
    });
    std::set<std::string> itens;
    for (const auto& l : DoRegistro(linhas, "0200")) itens.insert(Campos(l)[1]);
    for (const auto& l : DoRegistro(linhas, "H010")) EXPECT_EQ(itens.count(Campos(l)[1]), 1u) << l;
    EXPECT_EQ(DoRegistro(linhas, "H010").size(), 2u);
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 10 AND caracter = 'MOLHO340'"), "1");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 6 AND COALESCE(numero, 0) = 0"), "0");
}
