#include "GeradorEFDFixture.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>

using namespace korvo;

namespace {

class Bloco0 : public korvo::test::GeradorEFDDemo {
protected:
    std::vector<std::string> Gera(TGeradorEFD& g)
    {
        Prepara(g);
        g.Bloco0();
        return Linhas(g);
    }
};

// A catalogue in which block G has an asset, so that the CIAP tables are written.
const TCatalogoEFD& CatalogoComG110()
{
    static const TCatalogoEFD c = [] {
        TCatalogoEFD copia = CatalogoEFD019();
        copia.Definir("Q_RegistroG110", "SELECT 'G110' reg WHERE CAST(:data_inicial AS date) <= CAST(:data_final AS date)");
        return copia;
    }();
    return c;
}

} // namespace

TEST_F(Bloco0, DemoMonthIdentificationAccountantAndParticipants)
{
    TGeradorEFD g;
    auto linhas = Gera(g);
    ASSERT_GE(linhas.size(), 5u);
    EXPECT_EQ(linhas[0], "|0000|019|0|01112025|30112025|Comercial Exemplo de Alimentos Ltda|11222333000181||SP|"
                         "110042490114|3550308|123456||A|0|");
    EXPECT_EQ(linhas[1], "|0001|0|");
    EXPECT_EQ(linhas[2], "|0002|03|");  // the classification the period carries
    EXPECT_EQ(linhas[3], "|0005|Exemplo Alimentos|01310100|Avenida Paulista|1000||Bela Vista|1133334444|1133334445|"
                         "fiscal@exemplo.com.br|");
    // The substitute registration in MG is kept as stored, even when the check refuses it; the
    // company's own state, whose registration 0000 gives, is no substitute's.
    EXPECT_EQ(DoRegistro(linhas, "0015"), std::vector<std::string>{"|0015|MG|0019876540009|"});
    EXPECT_EQ(DoRegistro(linhas, "0100"),
              std::vector<std::string>{"|0100|Carlos Contador|11144477735|SP123456O1|10203040000194|01001000|"
                                       "Praça da Sé|100|Sala 12|Sé|1132221100||contato@contabilexemplo.com.br|3550308|"});

    // Every participant of the month's documents once, the cancelled and the December ones left out.
    auto p0150 = DoRegistro(linhas, "0150");
    std::vector<std::string> codigos;
    for (const auto& l : p0150) codigos.push_back(Campos(l)[1]);
    EXPECT_EQ(codigos, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "10", "11", "12"}));
    EXPECT_TRUE(Contem(p0150, "|0150|2|Distribuidora Carioca de Alimentos S.A.|01058|33214567000110||87654320|3304557||"
                              "Rua da Assembleia|10||Centro|"));
    EXPECT_TRUE(Contem(p0150, "|0150|4|Maria Souza|01058||12345678909||2927408||Rua das Flores|25||Centro|"));

    EXPECT_EQ(linhas.back(), "|0990|" + std::to_string(linhas.size()) + "|");
    EXPECT_EQ(Scalar("SELECT numero FROM korvo.clausula_in WHERE chave = 2 AND caracter = '0150'"), "10");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 3"), "0");
}

TEST_F(Bloco0, DemoMonthUnitsItemsNaturesAndInformation)
{
    TGeradorEFD g;
    auto linhas = Gera(g);
    EXPECT_EQ(DoRegistro(linhas, "0190"),
              (std::vector<std::string>{"|0190|FD|Fardo com 6 pacotes|", "|0190|KG|Quilograma|", "|0190|PCT|Pacote|",
                                        "|0190|UN|Unidade|"}));

    auto itens = DoRegistro(linhas, "0200");
    std::vector<std::string> codigos;
    for (const auto& l : itens) codigos.push_back(Campos(l)[1]);
    // The period generates a complete block K (gera_bloco_k = 1, bloco_k_completo = 0): its production records
    // name the basket P007 (orders 1, 2, 4 and 5) and the repacked rice and beans P018 and P019 (the joint
    // orders 3 and 6), which come in through key 10, and the materials its
    // consumption and return lines name by their own codes (the raw materials and packaging M21, M22, M24,
    // M26, in KG and UN), which come in through key 6; the other items they name are already listed from the
    // documents.
    // The purchased electricity (M7, in KWH) has no line that names it: a purchased bill has no C510.
    EXPECT_EQ(codigos, (std::vector<std::string>{"M21", "M22", "M24", "M26", "P001", "P002", "P003", "P004", "P005",
                                                 "P006", "P007", "P008", "P018", "P019"}));
    // P007: material 17, unit UN, type 04, NCM 19059090 (genre its first two digits), no rate stored (0,00),
    // no bar code and no CEST; the description without its accent.
    EXPECT_TRUE(Contem(itens, "|0200|P007|Cesta basica|||UN|04|19059090||19||0,00||"));
    EXPECT_TRUE(Contem(itens, "|0200|P001|Arroz tipo 1 5kg|7891234567895||PCT|00|10063021||10||18,00||"));
    EXPECT_TRUE(Contem(itens, "|0200|P003|Refrigerante cola 2L|||UN|00|22021000||22||18,00|0300700|"));
    EXPECT_TRUE(Contem(itens, "|0200|P005|Caixa de papelao|||UN|07|48191000||48||0,00||"));
    // The truck scale of the CIAP, type 08, from its purchase's item.
    EXPECT_TRUE(Contem(itens, "|0200|P008|Balanca rodoviaria|||UN|08|84238900||84||18,00||"));

    // Each item's 0205 and 0220 lines follow its 0200 line; the bale's bar code is the GTIN-14 its NF-e carries.
    auto at = [&](const std::string& l) { return std::find(linhas.begin(), linhas.end(), l) - linhas.begin(); };
    auto p001 = at("|0200|P001|Arroz tipo 1 5kg|7891234567895||PCT|00|10063021||10||18,00||");
    EXPECT_EQ(linhas[static_cast<size_t>(p001) + 1], "|0220|FD|6,000000|17891234567892|");
    auto p002 = std::find_if(linhas.begin(), linhas.end(), [](const std::string& l) { return l.rfind("|0200|P002|", 0) == 0; });
    ASSERT_NE(p002, linhas.end());
    EXPECT_EQ(*(p002 + 1), "|0205|Feijao carioca tipo 1 1kg|01032024|10112025||");
    EXPECT_EQ(DoRegistro(linhas, "0205").size(), 1u);

    // Only the natures that a C170 line names: the purchases' (the company's own NF-e have no C170), not the
    // CFOP of an electricity bill's C510 item.
    auto naturezas = DoRegistro(linhas, "0400");
    EXPECT_EQ(naturezas.size(), 7u);
    for (const std::string& n : naturezas) EXPECT_TRUE(n[6] == '1' || n[6] == '2') << n;
    for (const std::string& n : naturezas) EXPECT_NE(n.substr(0, 11), "|0400|1253|");
    EXPECT_TRUE(Contem(naturezas, "|0400|1403|Compra para comercialização em operação com mercadoria sujeita ao regime "
                                  "de substituição tributária|"));
    EXPECT_EQ(DoRegistro(linhas, "0450"), (std::vector<std::string>{"|0450|000004|Pedido 4512 - entrega parcelada|",
                                                                    "|0450|000022|Devolução parcial da NF 1004|"}));
    EXPECT_EQ(DoRegistro(linhas, "0460"),
              (std::vector<std::string>{"|0460|000001|Dif. Aliquota no vr de R$ 36,00 sobre material de uso e consumo|",
                                        "|0460|000002|Venda a consumidor por CF-e SAT|"}));

    // Block G has the month's instalments of BEM0001 (1 November), EMP-001 and BAL-002 (30 November), so the
    // CIAP tables list the three assets, by code.
    std::vector<std::string> bens;
    for (const auto& l : DoRegistro(linhas, "0300")) bens.push_back(Campos(l)[1]);
    EXPECT_EQ(bens, (std::vector<std::string>{"BAL-002", "BEM0001", "EMP-001"}));

    // Without instalments in the period, block G has no assets and block 0 no CIAP tables.
    Exec("DELETE FROM korvo_fis.conta_corrente_ciap");
    TGeradorEFD semCiap;
    auto semBens = Gera(semCiap);
    for (const char* r : {"0300", "0305", "0500", "0600"}) EXPECT_TRUE(DoRegistro(semBens, r).empty()) << r;
}

TEST_F(Bloco0, FieldCountsOfEveryRecordFamily)
{
    TGeradorEFD g(CatalogoComG110());
    auto linhas = Gera(g);
    const std::map<std::string, size_t> campos = {
        {"0000", 15}, {"0001", 2}, {"0002", 2}, {"0005", 10}, {"0015", 3}, {"0100", 14}, {"0150", 13}, {"0190", 3},
        {"0200", 13}, {"0205", 5}, {"0220", 4}, {"0300", 7}, {"0305", 4}, {"0400", 3}, {"0450", 3}, {"0460", 3},
        {"0500", 7}, {"0600", 4}, {"0990", 2}};
    std::map<std::string, int> vistos;
    const std::regex data("^[0-3][0-9][01][0-9][12][0-9]{3}$"), valor("^-?[0-9]+,[0-9]{2}$");
    for (const auto& l : linhas) {
        auto c = Campos(l);
        ASSERT_TRUE(campos.count(c[0])) << l;
        EXPECT_EQ(c.size(), campos.at(c[0])) << l;
        ++vistos[c[0]];
        if (c[0] == "0200") { EXPECT_TRUE(std::regex_match(c[11], valor)) << l; }
        if (c[0] == "0205") { EXPECT_TRUE(std::regex_match(c[2], data) && std::regex_match(c[3], data)) << l; }
        if (c[0] == "0500" || c[0] == "0600") { EXPECT_TRUE(std::regex_match(c[1], data)) << l; }
    }
    for (const auto& [reg, n] : campos) EXPECT_GT(vistos[reg], 0) << reg;

    // Each asset's 0305 follows its 0300: the machines' account, the cost centre, where the asset serves and
    // its useful life of 10 years, 120 months.
    std::vector<std::string> ciap;
    for (const auto& l : linhas)
        if (l.rfind("|0300|", 0) == 0 || l.rfind("|0305|", 0) == 0) ciap.push_back(l);
    EXPECT_EQ(ciap, (std::vector<std::string>{"|0300|BAL-002|1|Balança rodoviária||1.2.01|48|",
                                              "|0305|ADM01|Pátio de carga|120|",
                                              "|0300|BEM0001|1|Câmara fria 20m3||1.2.01|48|",
                                              "|0305|ADM01|Depósito de perecíveis|120|",
                                              "|0300|EMP-001|1|Empilhadeira elétrica||1.2.01|48|",
                                              "|0305|ADM01|Depósito central|120|"}));
    // The three share the category's account and the cost centre.
    EXPECT_EQ(DoRegistro(linhas, "0500"),
              std::vector<std::string>{"|0500|02012020|01|A|3|1.2.01|Maquinas e equipamentos|"});
    EXPECT_EQ(DoRegistro(linhas, "0600"), std::vector<std::string>{"|0600|02012020|ADM01|Administração|"});
}

TEST_F(Bloco0, LayoutVersionAndEstablishmentKindFollowThePeriod)
{
    struct Caso { const char* inicio; const char* fim; int atividade; const char* versao; bool tem0002; const char* indAtiv; };
    const Caso casos[] = {
        {"2024-12-31", "2024-12-31", 0, "018", true, "0"},
        {"2025-01-01", "2025-01-31", 0, "019", true, "0"},
        {"2025-01-01", "2025-01-31", 1, "019", false, "1"},
    };
    int id = 50;
    for (const Caso& c : casos) {
        ++id;
        Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, data_inicial, data_final,"
             " atividade_preponderante, nome_contador, cpf_contador) VALUES (" + std::to_string(id) + ", 1, '" +
             c.inicio + "', '" + c.fim + "', " + std::to_string(c.atividade) + ", 'Ana', '1')");
        TGeradorEFD g;
        Prepara(g, id);
        g.Bloco0();
        auto linhas = Linhas(g);
        auto c0000 = Campos(linhas.at(0));
        EXPECT_EQ(c0000[1], c.versao) << c.inicio;
        EXPECT_EQ(c0000[14], c.indAtiv) << c.inicio;
        EXPECT_EQ(DoRegistro(linhas, "0002").size(), c.tem0002 ? 1u : 0u) << c.inicio;
        EXPECT_EQ(Campos(DoRegistro(linhas, "0100").at(0))[2], "00000000001");
    }
}

TEST_F(Bloco0, ItemWithoutNcmShowsItsMaterialUnlessItIsNotGoods)
{
    Exec("INSERT INTO korvo_mat.material (codigo_material, nome, unidade_medida, tipo_item_efd) VALUES"
         " (123, 'Peça sem NCM', 'UN', '04'), (124, 'Material de escritório', 'UN', '07')");
    InsereClausulaIN(6, Variant(123));
    InsereClausulaIN(6, Variant(124));
    TGeradorEFD g;
    auto itens = DoRegistro(Gera(g), "0200");
    EXPECT_TRUE(Contem(itens, "|0200|M123|Peca sem NCM|||UN|04|I123||||0,00||"));
    EXPECT_TRUE(Contem(itens, "|0200|M124|Material de escritorio|||UN|07|||||0,00||"));
}

// The bar code of the rice's bale (0220 under P001) is the GTIN that its item
// of purchase 5119 carries, where the layout takes it beside the code that
// 0200 declares for the item: a GTIN-14 of that code, or another GTIN-8, -12
// or -13. "SEM GTIN", a text that is no GTIN, the item's own code, a pack of
// another code and an item without a code of its own leave the field empty;
// 3.0.6 has no such field.
TEST_F(Bloco0, BarCodeOfAConversionUnitIsTheGtinOfItsItem)
{
    struct Caso {
        const char* gtin;      // of the bale's item, as SQL
        const char* produto;   // P001's bar code, as SQL
        const char* barra;     // COD_BARRA of the bale's 0220 line
    };
    const Caso casos[] = {
        {"'17891234567892'", "'7891234567895'", "17891234567892"},
        {"' 7891234567901'", "'7891234567895'", "7891234567901"},
        {"'7891234567901'", "'7891234567895'", "7891234567901"},
        {"'012345678905'", "'7891234567895'", "012345678905"},
        {"'96385074'", "'7891234567895'", "96385074"},
        {"'17891234567892'", "'78912340'", ""},   // not a pack of that GTIN-8
        {"'10000078912347'", "'78912340'", "10000078912347"},
        {"'SEM GTIN'", "'7891234567895'", ""},
        {"'Sem Gtin'", "'7891234567895'", ""},
        {"NULL", "'7891234567895'", ""},
        {"'7891234567895'", "'7891234567895'", ""},
        {"'17890000000012'", "'7891234567895'", ""},
        {"'789123456789X'", "'7891234567895'", ""},
        {"'17891234567892'", "NULL", ""},
        {"'17891234567892'", "'ABC-1'", ""},
        {"'7891234567901'", "'ABC-1'", "7891234567901"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.gtin) + " / " + c.produto);
        Exec(std::string("UPDATE korvo_nfe.item_nota SET gtin = ") + c.gtin + " WHERE id_item_nota = 22");
        Exec(std::string("UPDATE korvo_ven.produto SET codigo_barra = ") + c.produto + " WHERE codigo_produto = 'P001'");
        LimpaClausulaIN(2);
        TGeradorEFD g;
        const auto linhas = Gera(g);
        // The item's 0200 line gives the product's code as stored, and its bale follows it.
        auto p001 = std::find_if(linhas.begin(), linhas.end(), [](const std::string& l) { return l.rfind("|0200|P001|", 0) == 0; });
        ASSERT_NE(p001, linhas.end());
        EXPECT_EQ(Campos(*p001)[3], Scalar("SELECT COALESCE(codigo_barra, '') FROM korvo_ven.produto WHERE codigo_produto = 'P001'"));
        EXPECT_EQ(*(p001 + 1), std::string("|0220|FD|6,000000|") + c.barra + "|");
    }
    TGeradorEFD g(CatalogoEFD("015"));
    const auto linhas = Gera(g);
    EXPECT_EQ(DoRegistro(linhas, "0220"), std::vector<std::string>{"|0220|FD|6,000000|"});
}

TEST_F(Bloco0, TwoDescriptionChangesGiveOneLineFromTheFirstChange)
{
    Exec("INSERT INTO korvo.parametro_log (nome_tabela, nome_campo, chave, valor_anterior, valor_novo, data) VALUES"
         " ('KORVO_VEN.PRODUTO', 'DESCRICAO', 'P004', 'Azeite 500ml', 'Azeite virgem 500ml', '2025-11-05 08:00'),"
         " ('KORVO_VEN.PRODUTO', 'DESCRICAO', 'P004', 'Azeite virgem 500ml', 'Azeite extra virgem 500ml', '2025-11-20 08:00')");
    TGeradorEFD g;
    auto linhas = Gera(g);
    auto p004 = std::find_if(linhas.begin(), linhas.end(), [](const std::string& l) { return l.rfind("|0200|P004|", 0) == 0; });
    ASSERT_NE(p004, linhas.end());
    EXPECT_EQ(*(p004 + 1), "|0205|Azeite virgem 500ml|05112025|20112025||");
    EXPECT_NE((p004 + 2)->rfind("|0205|", 0), 0u);
}

// The month's changes are read once for every item: each item gets the latest
// change of the period's days (the first second and the last day's late hours
// in, the days around out) under its own 0200 line, and a change of a column
// not logged for 0205, one that keeps the value, one of an item outside the
// month or one under a key with a blank at its end gives no line.
TEST_F(Bloco0, EachItemTakesItsOwnChangeOfThePeriodFromOneReadOfTheMonth)
{
    Exec("UPDATE korvo_mat.material SET data_criacao = '2023-05-04' WHERE codigo_material = 21");
    Exec("INSERT INTO korvo.parametro_log (nome_tabela, nome_campo, chave, valor_anterior, valor_novo, data) VALUES"
         " ('KORVO_MAT.MATERIAL', 'NOME', '21', 'Arroz a granel', 'Arroz tipo 1 a granel', '2025-11-30 23:30'),"
         " ('KORVO_VEN.PRODUTO', 'DESCRICAO_FATURAMENTO', 'P001', 'Arroz 5kg', 'Arroz tipo 1 5kg', '2025-11-01 00:00'),"
         " ('KORVO_VEN.PRODUTO', 'DESCRICAO', 'P003', 'Refri cola', 'Refrigerante cola 2L', '2025-12-01 00:00'),"
         " ('KORVO_VEN.PRODUTO', 'DESCRICAO', 'P003', 'Refri', 'Refri cola', '2025-10-31 23:59:59'),"
         " ('KORVO_VEN.PRODUTO', 'DESCRICAO', 'P005 ', 'Caixa', 'Caixa de papelao', '2025-11-15 10:00'),"
         " ('KORVO_VEN.PRODUTO', 'DESCRICAO', 'P006', 'Igual', 'Igual', '2025-11-15 10:00'),"
         " ('KORVO_VEN.PRODUTO', 'NCM', 'P006', '48191000', '48192000', '2025-11-16 10:00'),"
         " ('KORVO_VEN.PRODUTO', 'DESCRICAO', 'P099', 'Fora', 'Fora do mes', '2025-11-12 10:00')");
    TGeradorEFD g;
    auto linhas = Gera(g);
    EXPECT_EQ(DoRegistro(linhas, "0205"), (std::vector<std::string>{"|0205|Arroz a granel|04052023|30112025||",
                                                                    "|0205|Arroz 5kg|01032024|01112025||",
                                                                    "|0205|Feijao carioca tipo 1 1kg|01032024|10112025||"}));
    struct Caso { const char* item; const char* seguinte; };
    for (const Caso& c : {Caso{"M21", "|0205|Arroz a granel|04052023|30112025||"},
                          Caso{"P001", "|0205|Arroz 5kg|01032024|01112025||"},
                          Caso{"P002", "|0205|Feijao carioca tipo 1 1kg|01032024|10112025||"}}) {
        auto it = std::find_if(linhas.begin(), linhas.end(),
                               [&](const std::string& l) { return l.rfind(std::string("|0200|") + c.item + "|", 0) == 0; });
        ASSERT_NE(it, linhas.end()) << c.item;
        EXPECT_EQ(*(it + 1), c.seguinte) << c.item;
    }
    // The item's conversions still follow its change.
    auto p001 = std::find(linhas.begin(), linhas.end(), "|0205|Arroz 5kg|01032024|01112025||");
    ASSERT_NE(p001, linhas.end());
    EXPECT_EQ(*(p001 + 1), "|0220|FD|6,000000|17891234567892|");
}

// An item's description changed, not its code: 0205's COD_ANT_ITEM is the
// item's own code where Guias 2.0.3 to 2.0.13 require it ("003" to "007"),
// empty where it is optional (from 2.0.14), absent before 2010.
TEST_F(Bloco0, TheFormerCodeOfAnItemWhereItsGuiaRequiresIt)
{
    const std::string feijao = "|0205|Feijao carioca tipo 1 1kg|01032024|10112025|";
    for (const auto& [codigo, linha] : {std::pair<const char*, std::string>{"002", feijao}, {"003", feijao + "P002|"},
                                        {"005", feijao + "P002|"}, {"007", feijao + "P002|"}, {"008", feijao + "|"},
                                        {"019", feijao + "|"}}) {
        SCOPED_TRACE(codigo);
        TGeradorEFD g(CatalogoEFD(codigo));
        EXPECT_EQ(DoRegistro(Gera(g), "0205"), std::vector<std::string>{linha});
    }
}

TEST_F(Bloco0, ParticipantOnlyInKey13IsListedWithItsStoredRegistration)
{
    Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, cpf_cnpj, rg_inscricao, uf,"
         " codigo_municipio, cep, endereco, numero, bairro) VALUES (40, 40, 'Armazém Terceiro Ltda', 'J',"
         " '12.345.678/0001-95', '000.000.000', 'SP', 3550308, '01310-100', 'Rua A', '1', 'Centro')");
    InsereClausulaIN(13, Variant(40));
    TGeradorEFD g;
    auto p0150 = DoRegistro(Gera(g), "0150");
    EXPECT_TRUE(Contem(p0150, "|0150|40|Armazém Terceiro Ltda|01058|12345678000195||000000000|3550308||Rua A|1||Centro|"));
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 7 AND numero = 40"), "0");
}

TEST_F(Bloco0, ARegistrationPassWritesItsCodesWhenItEndsAndNoneWhenItFails)
{
    TGeradorEFD g;
    const std::string codigos = "SELECT string_agg(chave || ':' || coalesce(numero::text, caracter), ' ' ORDER BY ctid)"
                                " FROM korvo.clausula_in_dados WHERE sessao = korvo.sessao_atual() AND chave IN (6, 10, 11, 13)";
    g.RegistrarEmLote([&] {
        g.RegistrarCodigo(TCodigoEFD::Participante, Variant(40.0));
        g.RegistrarCodigo(TCodigoEFD::Unidade, Variant("KG"));
        g.RegistrarEmLote([&] { g.RegistrarCodigo(TCodigoEFD::Participante, Variant(41.0)); });  // written with the outer pass
        g.RegistrarCodigo(TCodigoEFD::Material, Variant(7.0));
        g.RegistrarCodigo(TCodigoEFD::Produto, Variant("P001"));
        EXPECT_EQ(Scalar(codigos), "");
    });
    EXPECT_EQ(Scalar(codigos), "13:40 13:41 11:KG 6:7 10:P001");
    EXPECT_THROW(g.RegistrarEmLote([&] {
        g.RegistrarCodigo(TCodigoEFD::Participante, Variant(42.0));
        throw std::runtime_error("falhou");
    }), std::runtime_error);
    g.RegistrarCodigo(TCodigoEFD::Unidade, Variant("UN"));  // outside a pass: at once
    EXPECT_EQ(Scalar(codigos), "13:40 13:41 11:KG 6:7 10:P001 11:UN");
}

TEST_F(Bloco0, RegistrationChoice)
{
    Exec("INSERT INTO korvo_mat.estado (uf, nome) VALUES ('PE', 'Pernambuco')");
    Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, rg_inscricao, uf) VALUES"
         " (41, 41, 'Loja PE', 'J', '0321418-40', 'PE'), (42, 42, 'Sem inscrição válida', 'J', '999', 'RJ')");
    struct Caso { const char* tipo; const char* origem; const char* uf; const char* ie; double id; int validar;
                  const char* esperado; bool chave7; };
    const Caso casos[] = {
        {"F", "NFE", "SP", "999", 42, 1, "999", false},          // not a company: as it comes
        {"J", "FE", "SP", "999", 42, 1, "999", false},           // stored participant: as it comes
        {"J", "NFE", "SP", "999", 42, 0, "999", false},          // no check configured
        {"J", "NFE", "RJ", "1", 42, 1, "999", true},             // invalid: the entity's, itself invalid
        {"J", "NFE", "PE", "032141840", 41, 1, "032141840", false},  // PE, same as the entity's
        {"J", "NFE", "PE", "1", 41, 1, "032141840", false},      // invalid in PE: the entity's, valid
    };
    for (const Caso& c : casos) {
        LimpaClausulaIN(7);
        Exec("UPDATE korvo.config_korvo SET validar_inscricao_estadual = " + std::to_string(c.validar));
        TGeradorEFD g;
        EXPECT_EQ(g.EscolherInscricao(c.tipo, c.origem, c.uf, c.ie, c.id), c.esperado) << c.tipo << c.origem << c.ie;
        EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 7 AND caracter = 'I'"),
                  c.chave7 ? "1" : "0") << c.ie;
    }
}

TEST_F(Bloco0, StagedParticipantsAreKeptApartPerSession)
{
    TGeradorEFD g;
    Gera(g);
    PGconn* outra = OpenConnection();
    EXPECT_EQ(korvo::test::Scalar(outra, "SELECT count(*) FROM korvo_nfe.temp_inscricao_estadual_0150"), "0");
    EXPECT_EQ(korvo::test::Scalar(outra, "SELECT count(*) FROM korvo_nfe.temp_inscricao_estadual_0015"), "0");
    korvo::test::Exec(outra, "DELETE FROM korvo_nfe.temp_inscricao_estadual_0150");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_nfe.temp_inscricao_estadual_0150"), "10");
}

// Cost centres (0600): every centre that a 0305 line names, an inactive one
// too, whichever asset comes last; none without assets. The CIAP tables
// themselves follow block G.
TEST_F(Bloco0, CostCentresAreThoseThe0305LinesName)
{
    const TCatalogoEFD& base = CatalogoComG110();
    struct Caso {
        const char* nome;
        const char* preparo;  // changes the assets before the run
        std::string consulta, sql;
        std::vector<std::string> centros0600;
    };
    const std::string q0305 = base.Sql("Q_Registro0305");
    const std::vector<Caso> casos = {
        {"last asset without its use", "", "Q_Registro0305", q0305 + " AND b.codigo_bem <> 'EMP-001'",
         {"|0600|02012020|ADM01|Administração|"}},
        {"an asset of an inactive centre",
         "INSERT INTO korvo_ger.objeto_custo (codigo_objeto_custo, descricao, ativo, data_criacao) VALUES "
         "('OPE02', 'Operação', 0, '2021-03-04'); UPDATE korvo_fis.bem SET codigo_objeto_custo = 'OPE02' "
         "WHERE codigo_bem = 'BAL-002'",
         "Q_Registro0305", q0305, {"|0600|02012020|ADM01|Administração|", "|0600|04032021|OPE02|Operação|"}},
        {"no asset listed", "", "Q_Registro0300", "SELECT * FROM (" + base.Sql("Q_Registro0300") + ") b WHERE false",
         {}},
    };
    for (const Caso& c : casos) {
        if (*c.preparo) Exec(c.preparo);
        TCatalogoEFD catalogo = base;
        catalogo.Definir(c.consulta, c.sql);
        TGeradorEFD g(catalogo);
        auto linhas = Gera(g);
        // Each centre of 0600 is named by a 0305 line, and each 0305 line's centre is in 0600.
        std::set<std::string> nomeados, declarados;
        for (const std::string& l : DoRegistro(linhas, "0305")) nomeados.insert(l.substr(6, l.find('|', 6) - 6));
        for (const std::string& l : DoRegistro(linhas, "0600")) declarados.insert(l.substr(15, l.find('|', 15) - 15));
        EXPECT_EQ(nomeados, declarados) << c.nome;
        // Block G has assets: the accounts are listed whatever the assets' uses.
        EXPECT_EQ(DoRegistro(linhas, "0500").size(), 1u) << c.nome;
        EXPECT_EQ(DoRegistro(linhas, "0600"), c.centros0600) << c.nome;
    }
}

// A key-3 list left by an earlier run is cleared when block 0 closes.
TEST_F(Bloco0, ClosingClearsKey3)
{
    Exec("INSERT INTO korvo.clausula_in (chave, caracter, numero) VALUES (3, 'X', 1)");
    TGeradorEFD g;
    auto linhas = Gera(g);
    EXPECT_EQ(linhas.back(), "|0990|" + std::to_string(linhas.size()) + "|");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 3"), "0");
}

TEST_F(Bloco0, AggregatedComponentNamesItsPrincipalAsset)
{
    Exec("INSERT INTO korvo_fis.bem (id_bem, codigo_empresa, codigo_bem, descricao, id_categoria, codigo_objeto_custo,"
         " vida_util) VALUES (2, 1, 'BEM0001-A', 'Compressor da câmara fria', 1, 'ADM01', 5)");
    Exec("INSERT INTO korvo_fis.bem_agregado (id_bem, id_agregado) VALUES (1, 2)");
    Exec("INSERT INTO korvo_fis.conta_corrente_ciap (id_bem, data_referencia, numero_parcela) VALUES (2, '2025-11-01', 3)");
    TGeradorEFD g(CatalogoComG110());
    auto linhas = Gera(g);
    // By code: BAL-002, BEM0001, BEM0001-A, EMP-001 (the demo's other two assets have November instalments).
    EXPECT_EQ(DoRegistro(linhas, "0300"),
              (std::vector<std::string>{"|0300|BAL-002|1|Balança rodoviária||1.2.01|48|",
                                        "|0300|BEM0001|1|Câmara fria 20m3||1.2.01|48|",
                                        "|0300|BEM0001-A|2|Compressor da câmara fria|BEM0001|1.2.01|48|",
                                        "|0300|EMP-001|1|Empilhadeira elétrica||1.2.01|48|"}));
    // The component's use: its cost centre, no location, 5 years = 60 months.
    auto componente = std::find(linhas.begin(), linhas.end(),
                                "|0300|BEM0001-A|2|Compressor da câmara fria|BEM0001|1.2.01|48|");
    ASSERT_NE(componente, linhas.end());
    ASSERT_NE(componente + 1, linhas.end());
    EXPECT_EQ(*(componente + 1), "|0305|ADM01|.|60|");
}

TEST_F(Bloco0, ItemsAndUnitsOfAdjustmentsAndOfKey11AreListed)
{
    // The purchase for own use keeps its rate-difference adjustment without item records.
    Exec("UPDATE korvo_nfe.nota_fiscal SET gerar_registro_item = 0 WHERE id_nota_fiscal = 21");
    Exec("DELETE FROM korvo_nfe.item_nota WHERE id_item_nota = 20");  // the only other row of that item
    InsereClausulaIN(11, Variant("KG"));
    InsereClausulaIN(11, Variant("XX"));
    TGeradorEFD g;
    auto linhas = Gera(g);
    EXPECT_TRUE(Contem(DoRegistro(linhas, "0200"), "|0200|P005|Caixa de papelao|||UN|07|48191000||48||0,00||"));
    auto unidades = DoRegistro(linhas, "0190");
    EXPECT_TRUE(Contem(unidades, "|0190|KG|Quilograma|"));
    for (const auto& u : unidades) EXPECT_NE(Campos(u)[1], "XX");
}

TEST_F(Bloco0, CompanyWithoutRegisteredPostalCodeHasNeitherIdentificationNorTables)
{
    Exec("UPDATE korvo_fis.empresa SET cep = '99999999' WHERE codigo_empresa = 1");
    TGeradorEFD g;
    auto linhas = Gera(g);
    std::vector<std::string> registros;
    for (const auto& l : linhas) registros.push_back(Campos(l)[0]);
    EXPECT_EQ(registros, (std::vector<std::string>{"0001", "0002", "0005", "0990"}));
    EXPECT_EQ(linhas.back(), "|0990|4|");
}

TEST_F(Bloco0, ElectricityBillWithoutItemRecordsStillListsItsItemAndUnit)
{
    Exec("INSERT INTO korvo_mat.categoria_nota_entrada (sequencial_categoria_entrada, descricao, nota_energia_eletrica)"
         " VALUES (4, 'Energia elétrica', 1)");
    Exec("UPDATE korvo_nfe.nota_fiscal SET registro_efd = 'C100', modelo = '06', categoria = 4, gerar_registro_item = 0,"
         " id_observacao_livro = 2 WHERE id_nota_fiscal = 41");
    TGeradorEFD g;
    auto linhas = Gera(g);
    auto codigos = [](const std::vector<std::string>& ls) {
        std::vector<std::string> c;
        for (const auto& l : DoRegistro(ls, "0200")) c.push_back(Campos(l)[1]);
        return c;
    };
    const auto comNota = codigos(linhas);
    EXPECT_NE(std::find(comNota.begin(), comNota.end(), "M7"), comNota.end());
    EXPECT_TRUE(Contem(DoRegistro(linhas, "0190"), "|0190|KWH|Quilowatt-hora|"));

    Exec("UPDATE korvo_nfe.nota_fiscal SET situacao_nfe = 'C' WHERE id_nota_fiscal = 41");
    TGeradorEFD cancelada;
    auto semNota = Gera(cancelada);
    const auto semM7 = codigos(semNota);
    EXPECT_EQ(std::find(semM7.begin(), semM7.end(), "M7"), semM7.end());
    EXPECT_FALSE(Contem(DoRegistro(semNota, "0190"), "|0190|KWH|Quilowatt-hora|"));
}
