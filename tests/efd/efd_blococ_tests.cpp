#include "GeradorEFDFixture.h"

#include <map>
#include <regex>
#include <set>

using namespace korvo;

namespace {

class BlocoC : public korvo::test::GeradorEFDDemo {
protected:
    // Block 0 runs first, as in the run: block C reads its 0000 query.
    std::vector<std::string> Gera(TGeradorEFD& g)
    {
        Prepara(g);
        g.Bloco0();
        g.BlocoC();
        auto linhas = Linhas(g);
        auto c001 = std::find_if(linhas.begin(), linhas.end(), [](const std::string& l) { return l.rfind("|C001|", 0) == 0; });
        EXPECT_NE(c001, linhas.end());
        return std::vector<std::string>(c001, linhas.end());
    }

    static size_t Posicao(const std::vector<std::string>& linhas, const std::string& linha)
    {
        return static_cast<size_t>(std::find(linhas.begin(), linhas.end(), linha) - linhas.begin());
    }
};

} // namespace

TEST_F(BlocoC, DemoMonthInvoices)
{
    TGeradorEFD g;
    auto linhas = Gera(g);
    EXPECT_EQ(linhas.front(), "|C001|0|");
    EXPECT_EQ(linhas.back(), "|C990|" + std::to_string(linhas.size()) + "|");

    // The purchase's total with its IPI (35385.00) and the goods' value, its items' (33700.00);
    // an NF-e's series in three positions.
    const std::string c100_17 = "|C100|0|1|6|55|00|001|5119|41251176543210000198550010000051191209876398|03112025|04112025|"
                                "35385,00|0|0,00|0,00|33700,00|9|0,00|0,00|0,00|33700,00|4044,00|0,00|0,00|1685,00|0,00|0,00|0,00|0,00|";
    size_t at = Posicao(linhas, c100_17);
    ASSERT_LT(at + 3, linhas.size());
    EXPECT_EQ(linhas[at + 1], "|C170|1|P001|Arroz tipo 1 5kg|250,00000|FD|22500,00|0,00|0|000|2101|2101|22500,00|12,00|"
                              "2700,00|0,00|0,00|0,00|0|00||22500,00|5,00|1125,00|01|0,00|0,0000|||0,00|01|0,00|0,0000|||"
                              "0,00||0,00|");
    EXPECT_EQ(linhas[at + 2].substr(0, 16), "|C170|2|P002|Fei");
    EXPECT_EQ(linhas[at + 3], "|C190|000|2101|12,00|35385,00|33700,00|4044,00|0,00|0,00|0,00|1685,00||");

    // The company's own NF-e go by their summaries alone.
    at = static_cast<size_t>(std::find_if(linhas.begin(), linhas.end(), [](const std::string& l) {
                                 return l.rfind("|C100|1|0|1|55|00|001|1001|", 0) == 0;
                             }) - linhas.begin());
    ASSERT_LT(at + 2, linhas.size());
    EXPECT_EQ(linhas[at + 1], "|C190|000|5101|18,00|7887,00|7170,00|1290,60|0,00|0,00|0,00|717,00||");
    EXPECT_EQ(linhas[at + 2].substr(0, 6), "|C100|");

    // A cancelled sale keeps its identification only, without items or summary.
    const std::string c100_8 = "|C100|1|0||55|02|001|1008|35251111222333000181550010000010081098765360|" + std::string(20, '|');
    at = Posicao(linhas, c100_8);
    ASSERT_LT(at + 1, linhas.size());
    EXPECT_EQ(linhas[at + 1].substr(0, 6), "|C100|");

    // DIFAL to a consumer in BA, and on the own-issue return from RJ the two totals swapped.
    EXPECT_TRUE(Contem(linhas, "|C101|6,98|41,88|0,00|"));
    EXPECT_TRUE(Contem(linhas, "|C101|1,40|0,00|5,58|"));
    EXPECT_TRUE(DoRegistro(linhas, "C191").empty());

    at = Posicao(linhas, "|C110|000004|Pedido 4512 - entrega parcelada|");
    ASSERT_LT(at, linhas.size());
    at = Posicao(linhas, "|C110|000022|Devolução parcial da NF 1004|");
    ASSERT_LT(at + 1, linhas.size());
    EXPECT_EQ(linhas[at + 1], "|C113|1|0|2|55|1||1004|07112025|35251111222333000181550010000010041049382683|");

    at = Posicao(linhas, "|C195|000001|Dif. Aliquota no vr de R$ 36,00 sobre material de uso e consumo|");
    ASSERT_LT(at + 1, linhas.size());
    EXPECT_EQ(linhas[at + 1],
              "|C197|SP70090207|Dif. Aliquota no vr de R$ 36,00 sobre material de uso e consumo|P005|600,00|6,00|36,00|0,00|");

    // The truck scale bought for the CIAP: its ICMS is credited by the ledger, not by the entry.
    at = Posicao(linhas, "|C100|0|1|12|55|00|001|5203|35251134567812000135550010000052031052031007|10112025|10112025|"
                         "3728,00|0|0,00|0,00|3728,00|9|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|");
    ASSERT_LT(at + 2, linhas.size());
    EXPECT_EQ(linhas[at + 1].substr(0, 50), "|C170|1|P008|Balanca rodoviaria|1,00000|UN|3728,00");
    EXPECT_EQ(linhas[at + 2], "|C190|090|1551|0,00|3728,00|0,00|0,00|0,00|0,00|0,00|0,00||");

    EXPECT_EQ(DoRegistro(linhas, "C100").size(), 28u);
    EXPECT_EQ(Scalar("SELECT numero FROM korvo.clausula_in WHERE chave = 2 AND caracter = 'C100'"), "28");
}

// An item's description is written without line breaks and tabs (taken out,
// not made blanks), without accents, and without the blanks at its ends.
TEST_F(BlocoC, TheItemsDescriptionLosesItsControlsAndAccents)
{
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"E'Arroz\\ttipo 1\\r\\n5kg'", "Arroztipo 15kg"},
        {"E'A\u00e7\u00facar\\tcristal'", "Acucarcristal"},
        {"'  Feij\u00e3o preto  '", "Feijao preto"},
        {"'Arroz tipo 1 5kg'", "Arroz tipo 1 5kg"},
    };
    for (const auto& [descricao, esperada] : casos) {
        SCOPED_TRACE(descricao);
        Exec("UPDATE korvo_ven.produto SET descricao = " + descricao + " WHERE codigo_produto = 'P001'");
        TGeradorEFD g;
        std::vector<std::string> escritas;
        for (const std::string& l : DoRegistro(Gera(g), "C170"))
            if (l.rfind("|C170|1|P001|", 0) == 0) escritas.push_back(l.substr(13, l.find('|', 13) - 13));
        ASSERT_FALSE(escritas.empty());
        for (const std::string& d : escritas) EXPECT_EQ(d, esperada);
    }
}

TEST_F(BlocoC, DemoMonthCouponsBillsAndCfe)
{
    TGeradorEFD g;
    auto linhas = Gera(g);
    const std::vector<std::string> ecf = {
        "|C400|2D|ECF-IF MP-4200 TH FI|BE091910100011223344|001|",
        "|C405|20112025|1|245|1502|152340,50|96,00|",
        "|C410|0,00|0,00|",
        "|C420|F1|96,00|||",
        "|C460|2D|00|1501|20112025|96,00|0,00|0,00|||",
        "|C470|P006|24,000|000|UN|96,00|060|5405|0,00|0,00|0,00|",
        "|C490|060|5405|0,00|96,00|0,00|0,00||",
    };
    size_t at = Posicao(linhas, ecf[0]);
    ASSERT_LT(at + ecf.size(), linhas.size());
    for (size_t i = 0; i < ecf.size(); ++i) EXPECT_EQ(linhas[at + i], ecf[i]);
    // After every C100 line.
    EXPECT_GT(at, Posicao(linhas, DoRegistro(linhas, "C100").back()));

    auto c500 = DoRegistro(linhas, "C500");
    ASSERT_EQ(c500.size(), 1u);
    EXPECT_EQ(c500[0], "|C500|0|1|10|06|00|1|||778812|12112025|12112025|850,00|0,00|850,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00||"
                       "0,00|0,00|3|07|" + std::string(13, '|'));
    at = Posicao(linhas, c500[0]);
    // A purchased bill has no item lines: the authority takes C510 only under an output.
    EXPECT_EQ(linhas[at + 1], "|C590|090|1253|0,00|850,00|0,00|0,00|0,00|0,00|0,00||");

    const std::vector<std::string> cfe = {
        "|C800|59|00|3301|21112025|75,00|0,00|0,00||900012345|35251111222333000181599000123450033010000420|0,00|75,00|"
        "0,00|0,00|0,00|0,00|",
        "|C850|060|5405|0,00|75,00|0,00|0,00||",
        "|C855|000002|Venda a consumidor por CF-e SAT|",
    };
    at = Posicao(linhas, cfe[0]);
    ASSERT_LT(at + cfe.size(), linhas.size());
    for (size_t i = 0; i < cfe.size(); ++i) EXPECT_EQ(linhas[at + i], cfe[i]);
    EXPECT_TRUE(DoRegistro(linhas, "C860").empty());
}

TEST_F(BlocoC, FieldCountsAndFormatsOfEveryRecordFamily)
{
    // An electricity bill the company issues, so that C510 (items of outputs only) has a line.
    Exec("INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, serie, numero, data_emissao, categoria, "
         "origem) VALUES (43, 1, '1', 9001, '2025-11-14', 1, 'M')");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, "
         "modelo, serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento, "
         "categoria, registro_efd, modalidade_frete, valor_total, codigo_tipo_ligacao, codigo_grupo_tensao) VALUES "
         "(43, 1, 'S', 43, 9, '06', '1', 9001, '2025-11-14 08:00', '2025-11-14 08:00', 'A', '00', 'P', '1', 1, 'C500', "
         "9, 170.00, 3, 7)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, descricao, ncm, "
         "unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, cst_ipi, cst_pis, "
         "cst_cofins, valor_icms_outras) VALUES (43, 43, 1, 7, 'Energia elétrica', '27160000', 'KWH', 200, 0.85, 170.00, "
         "170.00, 5253, '090', '53', '01', '01', 170.00)");
    TGeradorEFD g;
    auto linhas = Gera(g);
    // Under the output bill, not under the purchased one.
    EXPECT_EQ(DoRegistro(linhas, "C510").size(), 1u);
    const std::map<std::string, size_t> campos = {
        {"C001", 2}, {"C100", 29}, {"C101", 4}, {"C110", 3}, {"C113", 10}, {"C170", 38}, {"C190", 12}, {"C195", 3},
        {"C197", 8}, {"C400", 5}, {"C405", 7}, {"C410", 3}, {"C420", 5}, {"C460", 10}, {"C470", 11}, {"C490", 8},
        {"C500", 40}, {"C510", 21}, {"C590", 11}, {"C800", 17}, {"C850", 8}, {"C855", 3}, {"C990", 2}};
    // Amount fields (1-based as in the layout) and date fields per record.
    const std::map<std::string, std::vector<size_t>> valores = {
        {"C170", {7, 8, 13, 14, 15, 16, 17, 18, 22, 23, 24, 26, 30, 32, 36, 38}}, {"C190", {4, 5, 6, 7, 8, 9, 10, 11}},
        {"C197", {5, 6, 7, 8}}, {"C405", {6, 7}}, {"C470", {6, 9, 10, 11}}, {"C490", {4, 5, 6, 7}},
        {"C510", {7, 8, 11, 12, 13, 14, 15, 16, 19, 20}}, {"C590", {4, 5, 6, 7, 8, 9, 10}}, {"C850", {4, 5, 6, 7}}};
    const std::map<std::string, std::vector<size_t>> datas = {{"C405", {2}}, {"C460", {5}}, {"C500", {11, 12}}, {"C800", {5}}};
    const std::regex valor("^-?[0-9]+,[0-9]{2}$"), data("^[0-3][0-9][01][0-9][12][0-9]{3}$"),
        quantidade("^[0-9]+,[0-9]{5}$");
    std::map<std::string, int> vistos;
    for (const auto& l : linhas) {
        auto c = Campos(l);
        ASSERT_TRUE(campos.count(c[0])) << l;
        EXPECT_EQ(c.size(), campos.at(c[0])) << l;
        ++vistos[c[0]];
        if (valores.count(c[0])) {
            for (size_t f : valores.at(c[0])) EXPECT_TRUE(std::regex_match(c[f - 1], valor)) << f << " " << l;
        }
        if (datas.count(c[0])) {
            for (size_t f : datas.at(c[0])) EXPECT_TRUE(std::regex_match(c[f - 1], data)) << f << " " << l;
        }
        if (c[0] == "C170") { EXPECT_TRUE(std::regex_match(c[4], quantidade)) << l; }
        if (c[0] == "C100" && c[5] == "00") {
            for (size_t f : {12, 14, 16, 18, 20, 21, 22, 23, 24, 25, 26, 27})
                EXPECT_TRUE(std::regex_match(c[f - 1], valor)) << f << " " << l;
            for (size_t f : {10, 11}) EXPECT_TRUE(std::regex_match(c[f - 1], data)) << f << " " << l;
        }
    }
    for (const auto& [reg, n] : campos) EXPECT_GT(vistos[reg], 0) << reg;
}

TEST_F(BlocoC, ModelRulesOfTheInvoice)
{
    // An NFC-e, a document of a model outside the list, and a third party's
    // NF-e of a period before April 2012.
    Exec("UPDATE korvo_nfe.nota_fiscal SET modelo = '65' WHERE id_nota_fiscal = 9");
    Exec("UPDATE korvo_nfe.nota_fiscal SET modelo = '2B' WHERE id_nota_fiscal = 15");
    TGeradorEFD g;
    auto linhas = Gera(g);
    auto c100 = DoRegistro(linhas, "C100");
    auto doc = [&](const std::string& num) {
        for (const auto& l : c100)
            if (Campos(l)[7] == num) return Campos(l);
        return std::vector<std::string>{};
    };
    auto nfce = doc("1009");
    ASSERT_EQ(nfce.size(), 29u);
    EXPECT_EQ(nfce[3], "");
    EXPECT_EQ(nfce[4], "65");
    EXPECT_EQ(nfce[16], "9");
    for (size_t f = 23; f <= 29; ++f) EXPECT_EQ(nfce[f - 1], "") << f;
    size_t at = Posicao(linhas, c100[0]);
    for (size_t i = 0; i < linhas.size(); ++i)
        if (Campos(linhas[i])[0] == "C100" && Campos(linhas[i])[7] == "1009") at = i;
    EXPECT_EQ(Campos(linhas[at + 1])[0], "C190");
    EXPECT_EQ(doc("1015")[4], "55");

    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, modelo, serie,"
         " documento, data_emissao, data_saida_entrada, chave_acesso, emitente, tipo_documento, valor_total)"
         " VALUES (90, 1, 'E', 6, '55', '1', 777, '2012-03-10', '2012-03-10',"
         " '41120376543210000198550010000007771000007770', 'T', '0', 10),"
         " (91, 1, 'S', 1, '55', '1', 778, '2012-03-12', '2012-03-12',"
         " '35120311222333000181550010000007781000007780', 'P', '1', 10)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, codigo_material, codigo_produto, unidade_medida,"
         " quantidade, total_item, valor_contabil, cfop, cst_icms) VALUES (90, 1, 1, 'P001', 'PCT', 1, 10, 10, 2101, '090'),"
         " (91, 1, 1, 'P001', 'PCT', 1, 10, 10, 5101, '090')");
    TGeradorEFD antigo;
    Prepara(antigo);
    antigo.Entrada.DataInicial = EncodeDate(2012, 3, 1);
    antigo.Entrada.DataFinal = EncodeDate(2012, 3, 31);
    antigo.BlocoC();
    auto antigas = DoRegistro(Linhas(antigo), "C100");
    ASSERT_EQ(antigas.size(), 2u);
    EXPECT_EQ(Campos(antigas[0])[8], "");
    EXPECT_EQ(Campos(antigas[1])[8], "35120311222333000181550010000007781000007780");
}

TEST_F(BlocoC, FcpWithoutDifalGoesToC191AfterEachSummary)
{
    // A sale in the company's own state with FCP on two rates.
    Exec("UPDATE korvo_nfe.nota_fiscal SET vlr_combate_pobreza_tot = 30 WHERE id_nota_fiscal = 10");
    Exec("UPDATE korvo_nfe.item_nota SET valor_combate_pobreza = CASE id_item_nota WHEN 13 THEN 20 ELSE 10 END"
         " WHERE id_nota_fiscal = 10");
    TGeradorEFD g;
    auto linhas = Gera(g);
    size_t at = Posicao(linhas, "|C190|000|5101|12,00|3828,00|3480,00|417,60|0,00|0,00|0,00|348,00||");
    ASSERT_LT(at + 4, linhas.size());
    // each summary takes the FCP of its own items only
    EXPECT_EQ(linhas[at + 1], "|C191|10,00|0,00|0,00|");
    EXPECT_EQ(linhas[at + 2], "|C190|000|5101|18,00|3795,00|3450,00|621,00|0,00|0,00|0,00|345,00||");
    EXPECT_EQ(linhas[at + 3], "|C191|20,00|0,00|0,00|");
    EXPECT_EQ(linhas[at + 4].rfind("|C191|", 0), std::string::npos);
}

TEST_F(BlocoC, ProfileDecidesBetweenCfeLinesAndDailySummary)
{
    Exec("UPDATE korvo_fis.empresa SET perfil_efd = 'B' WHERE codigo_empresa = 1");
    TGeradorEFD g;
    auto linhas = Gera(g);
    EXPECT_TRUE(DoRegistro(linhas, "C800").empty());
    EXPECT_EQ(DoRegistro(linhas, "C860"), std::vector<std::string>{"|C860|59|900012345|21112025|3301|3301|"});
    EXPECT_EQ(DoRegistro(linhas, "C890"), std::vector<std::string>{"|C890|060|5405|0,00|75,00|0,00|0,00||"});
    EXPECT_EQ(DoRegistro(linhas, "C895"), std::vector<std::string>{"|C895|000002|Venda a consumidor por CF-e SAT|"});
    EXPECT_EQ(Campos(linhas.back())[0], "C990");
    EXPECT_EQ(Campos(linhas[linhas.size() - 4])[0], "C860");
}

// The last day of the period counts to its last second, the next day's first second does not.
TEST_F(BlocoC, DailyCfeSummaryTakesTheLastDayWhole)
{
    Exec("UPDATE korvo_fis.empresa SET perfil_efd = 'B' WHERE codigo_empresa = 1");
    const struct {
        const char* emissao;
        std::vector<std::string> c860;
    } casos[] = {
        {"2025-11-30 23:59:59", {"|C860|59|900012345|30112025|3301|3301|"}},
        {"2025-12-01 00:00:00", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.emissao);
        Exec(std::string("UPDATE korvo_nfe.nota_fiscal SET data_emissao = '") + c.emissao + "' WHERE id_nota_fiscal = 42");
        TGeradorEFD g;
        EXPECT_EQ(DoRegistro(Gera(g), "C860"), c.c860);
    }
}

TEST_F(BlocoC, TwoReductionsOfADaySplitTheCouponsByCoo)
{
    // A second reduction that day (COO 1600); coupons 1501 (below the first
    // COO), 1550 (between) and 1700 (above both).
    Exec("INSERT INTO korvo_fis.reducao_z (id_reducao_z, sequencial_pdv, codigo_empresa, data, contador_reinicio,"
         " contador_reducao_z, numero_coo, valor_grande_total, valor_venda_bruta)"
         " VALUES (2, 1, 1, '2025-11-20 23:00', 1, 246, 1600, 152400, 60), (3, 1, 1, '2025-11-24 22:00', 1, 247, 1800, 152400, 0)");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, modelo, serie,"
         " documento, data_emissao, tipo_documento, registro_efd, valor_total) VALUES"
         " (95, 1, 'S', 9, '2D', 'E1', 1550, '2025-11-20 15:00', '1', 'C400', 30),"
         " (96, 1, 'S', 9, '2D', 'E1', 1700, '2025-11-20 23:30', '1', 'C400', 30)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, codigo_produto, unidade_medida, quantidade,"
         " total_item, valor_contabil, cfop, cst_icms) VALUES (95, 1, 'P006', 'UN', 1, 30, 30, 5405, '060'),"
         " (96, 1, 'P006', 'UN', 1, 30, 30, 5405, '060')");
    TGeradorEFD g;
    auto linhas = Gera(g);
    std::map<std::string, std::vector<std::string>> porReducao;
    std::string crz;
    for (const auto& l : linhas) {
        auto c = Campos(l);
        if (c[0] == "C405") crz = c[3];
        if (c[0] == "C460") porReducao[crz].push_back(c[3]);
    }
    EXPECT_EQ(porReducao["245"], std::vector<std::string>{"1501"});
    EXPECT_EQ(porReducao["246"], (std::vector<std::string>{"1550", "1700"}));
    EXPECT_TRUE(porReducao["247"].empty());
    // The reduction without documents still has its C410, with empty values.
    size_t at = Posicao(linhas, "|C405|24112025|1|247|1800|152400,00|0,00|");
    ASSERT_LT(at + 1, linhas.size());
    EXPECT_EQ(linhas[at + 1], "|C410|||");
}

TEST_F(BlocoC, CancelledUtilityBillKeepsItsIdentification)
{
    Exec("UPDATE korvo_nfe.nota_fiscal SET cod_sit = '02' WHERE id_nota_fiscal = 41");
    TGeradorEFD g;
    auto c500 = DoRegistro(Gera(g), "C500");
    ASSERT_EQ(c500.size(), 1u);
    auto c = Campos(c500[0]);
    EXPECT_EQ(c500[0].substr(0, 38), "|C500|0|1||06|02|1|||778812|12112025||");
    for (size_t f = 12; f <= 25; ++f) EXPECT_EQ(c[f - 1], "") << f;
}

TEST_F(BlocoC, BlockWithoutDocumentsHasOnlyItsFrame)
{
    TGeradorEFD g;
    Prepara(g);
    g.Entrada.DataInicial = EncodeDate(2024, 1, 1);
    g.Entrada.DataFinal = EncodeDate(2024, 1, 31);
    g.BlocoC();
    EXPECT_EQ(Linhas(g), (std::vector<std::string>{"|C001|1|", "|C990|2|"}));
}

TEST_F(BlocoC, OutputVolumesRegisterTheirParticipant)
{
    Exec("UPDATE korvo_nfe.nota_fiscal SET modelo = '01', quantidade_volumes = 12, peso_bruto = 250.5,"
         " peso_liquido = 240, placa = 'ABC1D23', uf_placa = 'SP' WHERE id_nota_fiscal = 16");
    TGeradorEFD g;
    Prepara(g);
    g.RegistrarCodigosC160();
    EXPECT_EQ(Scalar("SELECT string_agg(numero::text, ',') FROM korvo.clausula_in WHERE chave = 13"), "2");
    EXPECT_EQ(g.CodModPrimeiroC100, "55");
    auto linhas = Gera(g);
    EXPECT_EQ(DoRegistro(linhas, "C160"), std::vector<std::string>{"|C160|2|ABC1D23|12|250,50|240,00|SP|"});
}

// COD_MOD of the first document in C100's order (inputs first, by id) that
// has view rows; each step applies on top of those before it. Note 17 leads,
// and once its items are gone note 18 does; a month without documents has none.
TEST_F(BlocoC, ModelOfTheFirstDocumentWithViewRows)
{
    struct Caso {
        const char* sql;
        bool semDocumentos;
        const char* modelo;
    };
    const Caso casos[] = {
        {nullptr, false, "55"},
        {"UPDATE korvo_nfe.nota_fiscal SET modelo = '01' WHERE id_nota_fiscal = 17", false, "01"},
        {"UPDATE korvo_nfe.nota_fiscal SET modelo = '04' WHERE id_nota_fiscal = 18", false, "01"},
        {"DELETE FROM korvo_nfe.item_nota WHERE id_nota_fiscal = 17", false, "04"},
        {nullptr, true, ""},
    };
    for (const auto& c : casos) {
        if (c.sql) Exec(c.sql);
        TGeradorEFD g;
        Prepara(g);
        if (c.semDocumentos) {
            g.Entrada.DataInicial = EncodeDate(2024, 1, 1);
            g.Entrada.DataFinal = EncodeDate(2024, 1, 31);
        }
        g.RegistrarCodigosC160();
        EXPECT_EQ(g.CodModPrimeiroC100, c.modelo) << (c.sql ? c.sql : "without documents");
    }
}

TEST_F(BlocoC, ModelOneDocumentsWithTitlesServicesDeliveryReferencesAndImports)
{
    // The last sale as a model 01 invoice issued at the ECF, delivered to a
    // third place, with a service taxed by ISSQN and two receivables; the
    // purchase of 27 November as a model 01 import paid by an advance.
    Exec("UPDATE korvo_nfe.nota_fiscal SET modelo = '01', gerar_registro_item = 1, observacoes = 'Entrega no depósito' WHERE id_nota_fiscal = 16");
    Exec("INSERT INTO korvo_fin.local_entrega (id_local_entrega, id_entidade, cep, endereco) VALUES (1, 2, '20040-002', 'Rua B')");
    Exec("INSERT INTO korvo_ven.pedido (numero_pedido, codigo_empresa, id_local_entrega) VALUES (700, 1, 1)");
    Exec("UPDATE korvo_mat.nota_saida SET numero_pedido = 700, sequencial_pdv = 1, origem = 'M', numero_cupom_fiscal = 1490,"
         " data_emissao_cupom_fiscal = '2025-11-27', id_nota_fiscal_referencia = 42 WHERE sequencial_nota = 16");
    Exec("INSERT INTO korvo_fis.tributacao_saida (id_nota_fiscal, tipo_imposto, base_calculo, imposto_debitado)"
         " VALUES (16, 11, 100, 5)");
    Exec("INSERT INTO korvo_fin.especie_titulo (codigo_especie, descricao) VALUES ('DUP', 'Duplicata'), ('ADT', 'Adiantamento')");
    Exec("INSERT INTO korvo_fin.titulo_receber (id_titulo_receber, numero_titulo, codigo_especie, data_vencimento, valor)"
         " VALUES (1, '1016/1', 'DUP', '2025-12-28', 1232), (2, '1016/2', 'DUP', '2026-01-28', 1232)");
    Exec("INSERT INTO korvo_fin.relacionamento_titulo_receber (id_titulo_receber, sequencial_nota) VALUES (1, 16), (2, 16)");
    Exec("UPDATE korvo_nfe.nota_fiscal SET modelo = '01' WHERE id_nota_fiscal = 26");
    Exec("UPDATE korvo_nfe.item_nota SET importacao = 1, tipo_di = 0, numero_di = '2512345678', valor_pis = 10,"
         " valor_cofins = 46, numero_acdraw = '1' WHERE id_item_nota = 32");
    Exec("INSERT INTO korvo_fin.titulo_pagar (id_titulo_pagar, numero_titulo, codigo_especie, data_vencimento, valor)"
         " VALUES (5, 'AD-77', 'ADT', '2025-11-20', 5000)");
    Exec("INSERT INTO korvo_fin.adiantamento_fornecedor (id_titulo_pagar) VALUES (5)");
    Exec("INSERT INTO korvo_mat.vencimentos_nota (sequencial_nota, id_titulo_pagar, data_vencimento, valor)"
         " VALUES (26, 5, '2025-11-20', 2950)");
    TGeradorEFD g;
    auto linhas = Gera(g);

    size_t at = Posicao(linhas, "|C110|000016|Entrega no depósito|");
    ASSERT_LT(at + 9, linhas.size());
    const std::vector<std::string> venda = {
        "|C114|2D|BE091910100011223344|001|1490|27112025|",
        "|C115|0|11222333000181|110042490114||3550308|33214567000110|87654320||3304557|",
        "|C116|59|900012345|35251111222333000181599000123450033010000420|3301|21112025|",
        "|C130|2464,00|100,00|5,00|0,00|0,00|0,00|0,00|",
        "|C140|0|00|Duplicata|1016/1|1|1232,00|",
        "|C141|1|28122025|1232,00|",
    };
    for (size_t i = 0; i < venda.size(); ++i) EXPECT_EQ(linhas[at + 1 + i], venda[i]);
    EXPECT_EQ(linhas[at + 7], "|C160|2||0|0,00|0,00||");
    EXPECT_EQ(Campos(linhas[at + 8])[0], "C170");
    EXPECT_EQ(linhas[at + 9], "|C172|0,00|0,00|0,00|");

    auto compra = std::find_if(linhas.begin(), linhas.end(), [](const std::string& l) {
        return l.rfind("|C100|0|1|7|01|00|1|5182|", 0) == 0;
    });
    ASSERT_NE(compra, linhas.end());
    EXPECT_EQ(*(compra + 1), "|C120|0|2512345678|10,00|46,00|1|");
    EXPECT_EQ(*(compra + 2), "|C140|1|99|Adiantamento|AD-77|1|2950,00|");
    EXPECT_EQ(*(compra + 3), "|C141|1|27112025|2950,00|");
}

TEST_F(BlocoC, AdjustmentsFollowTheFirstObservationOfEachDocument)
{
    // A second purchase with a rate difference and the same observation, and
    // one with a rate difference but no observation.
    Exec("UPDATE korvo_nfe.nota_fiscal SET id_observacao_livro = 1, categoria = 2 WHERE id_nota_fiscal = 18");
    Exec("UPDATE korvo_nfe.item_nota SET aliquota_icms_diferencial = 6, base_calculo_icms_diferencial = 8800,"
         " valor_icms_diferencial = 528 WHERE id_item_nota = 24");
    Exec("UPDATE korvo_nfe.nota_fiscal SET categoria = 2 WHERE id_nota_fiscal = 19");
    Exec("UPDATE korvo_nfe.item_nota SET aliquota_icms_diferencial = 6, base_calculo_icms_diferencial = 8200,"
         " valor_icms_diferencial = 492 WHERE id_item_nota = 25");
    // An assessed adjustment of the Portaria CAT 66 on a third purchase.
    Exec("INSERT INTO korvo_fis.observacao_livro (id_observacao_livro, descricao) VALUES (3, 'Ajuste Portaria CAT 66')");
    Exec("INSERT INTO korvo_nfe.nota_fiscal_ajuste (id_nota_fiscal, id_apuracao_icms, tipo_ajuste, cod_ajuste, decricao,"
         " aliquota_icms, base_calculo_icms, valor_icms, outros_valores, id_observacao_livro)"
         " VALUES (20, 2, 'PC', 'SP10090718', 'Estorno CAT 66', 18, 5700, 1026, 0, 3)");
    // "017" takes the same lines: the adjusted observation brings its own C197 lines.
    for (const char* leiaute : {"019", "017"}) {
        SCOPED_TRACE(leiaute);
        TGeradorEFD g(CatalogoEFD(leiaute));
        auto linhas = Gera(g);
        const std::string obs = "|C195|000001|Dif. Aliquota no vr de R$ 36,00 sobre material de uso e consumo|";
        std::vector<std::string> depois;
        for (size_t i = 0; i + 1 < linhas.size(); ++i)
            if (linhas[i].rfind("|C195|", 0) == 0) depois.push_back(linhas[i] + linhas[i + 1]);
        EXPECT_EQ(depois, (std::vector<std::string>{
                              obs + "|C197|SP70090207|Dif. Aliquota no vr de R$ 36,00 sobre material de uso e consumo|P004|"
                                    "8800,00|6,00|528,00|0,00|",
                              "|C195|000003|Ajuste Portaria CAT 66||C197|SP10090718|Estorno CAT 66||5700,00|18,00|1026,00|0,00|",
                              obs + "|C197|SP70090207|Dif. Aliquota no vr de R$ 36,00 sobre material de uso e consumo|P005|"
                                    "600,00|6,00|36,00|0,00|"}));
        EXPECT_EQ(DoRegistro(linhas, "C197").size(), 3u);
    }
}

TEST_F(BlocoC, RunChecksFindCouponsWithoutEquipmentAndRateDifferencesWithoutCode)
{
    Exec("UPDATE korvo_mat.categoria_nota_entrada SET codigo_ajuste_dif_aliquota = NULL WHERE sequencial_categoria_entrada = 2");
    Exec("UPDATE korvo_nfe.nota_fiscal SET serie = 'E9' WHERE id_nota_fiscal = 40");
    TGeradorEFD g;
    Prepara(g);
    for (const auto& [nome, esperado] : {std::pair{"Q_ValidaRegistroC197", "21"}, {"Q_ValidaRegistroC400", "40"}}) {
        TQuery& q = g.Q(nome);
        q.ParamByName("data_inicial").SetDate(g.Entrada.DataInicial);
        q.ParamByName("data_final").SetDate(g.Entrada.DataFinal);
        q.Open();
        std::string notas;
        for (; !q.Eof(); q.Next()) notas += (notas.empty() ? "" : ",") + q.Fields(0).AsString();
        EXPECT_EQ(notas, esperado) << nome;
        q.Close();
    }
}

TEST_F(BlocoC, SaleInsideTheStateGetsNoDifalLine)
{
    Exec("UPDATE korvo_nfe.nota_fiscal SET vlr_icms_inter_uf_destino_tot = 10, vlr_combate_pobreza_tot = 0"
         " WHERE id_nota_fiscal = 10");
    Exec("UPDATE korvo_nfe.item_nota SET aliq_icms_interna_uf_destino = 18 WHERE id_nota_fiscal = 10");
    TGeradorEFD g;
    auto linhas = Gera(g);
    EXPECT_EQ(DoRegistro(linhas, "C101"),
              (std::vector<std::string>{"|C101|1,40|0,00|5,58|", "|C101|6,98|41,88|0,00|", "|C101|8,15|32,59|0,00|",
                                        "|C101|1,99|11,95|0,00|"}));
}

TEST_F(BlocoC, FundersulOfASaleGoesToItsAdjustments)
{
    Exec("INSERT INTO korvo_fis.observacao_livro (id_observacao_livro, descricao)"
         " VALUES (4, 'Recolhimento da contribuição destinada ao FUNDERSUL')");
    Exec("UPDATE korvo_nfe.nota_fiscal SET id_observacao_livro = 4 WHERE id_nota_fiscal = 5");
    Exec("UPDATE korvo_nfe.item_nota SET valor_fundersul = CASE id_item_nota WHEN 6 THEN 51.20 ELSE 18.30 END"
         " WHERE id_nota_fiscal = 5");
    TGeradorEFD g;
    auto linhas = Gera(g);
    size_t at = Posicao(linhas, "|C195|000004|Recolhimento da contribuição destinada ao FUNDERSUL|");
    ASSERT_LT(at + 2, linhas.size());
    EXPECT_EQ(linhas[at + 1], "|C197|MS70000002|Recolhimento da contribuição destinada ao FUNDERSUL|P003|0,00|0,00|51,20|0,00|");
    EXPECT_EQ(linhas[at + 2], "|C197|MS70000002|Recolhimento da contribuição destinada ao FUNDERSUL|P004|0,00|0,00|18,30|0,00|");
}

// The documents a livestock settlement brings under the C110 line: the
// producer's own notes of the input's settlement (their model, issuer by
// the producer's CPF/CNPJ, operation by the CFOP; a note of model 7 left
// out) and, under a complement note, the settlement's joined notes.
TEST_F(BlocoC, LivestockSettlementNotesUnderTheInformationLine)
{
    Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, cpf_cnpj) VALUES "
         "(6001, 6001, 'Fazenda Boa Vista', 'F', '123.456.789-09'), "
         "(6002, 6002, 'Fazenda da Empresa', 'J', '11.222.333/0001-81')");
    Exec("INSERT INTO korvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, nome) VALUES "
         "(6001, 6001, 'Boa Vista'), (6002, 6002, 'Sede')");
    Exec("INSERT INTO korvo_mat.natureza_operacao (codigo_natureza_operacao, nome, operacao) VALUES "
         "(5949, 'Outra saída', 'E') ON CONFLICT (codigo_natureza_operacao) DO UPDATE SET operacao = 'E'");
    Exec("INSERT INTO korvo_pec.acerto (id_acerto, codigo_empresa, data_acerto) VALUES "
         "(6001, 1, '2025-11-14'), (6002, 1, '2025-11-07')");
    // The purchase of 14 November is the entry of settlement 6001; the sale of
    // 7 November completes settlement 6002, which joins the purchases of 3 and 4 November.
    Exec("INSERT INTO korvo_pec.acerto_nota_fiscal (id_acerto, id_nota_fiscal, tipo_nota, categoria_complemento) VALUES "
         "(6001, 22, 'E', NULL), (6002, 4, 'C', 7), (6002, 17, 'J', NULL), (6002, 18, 'J', NULL), (6002, 19, 'E', NULL)");
    Exec("INSERT INTO korvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor, id_acerto, id_propriedade_rural, modelo, "
         "serie, numero, data_emissao, cfop, chave_acesso) VALUES "
         "(6001, 6001, 6001, '5', '1', 123456789, '2025-11-12', 5101, '51251112345678909550010000012341000012345'), "
         "(6002, 6001, 6002, NULL, 'A', 88, '2025-11-13', 1949, 'NAO VAI'), "
         "(6003, 6001, 6001, '7', '1', 99, '2025-11-13', 5101, NULL), "
         "(6004, 6001, 6001, '01', '2', 77, '2025-11-11', 5949, 'NAO VAI')");
    TGeradorEFD g;
    auto linhas = Gera(g);
    auto sob = [&](const std::string& c110) {
        std::vector<std::string> r;
        for (size_t i = Posicao(linhas, c110) + 1; i < linhas.size() && linhas[i].rfind("|C11", 0) == 0 &&
                                                   linhas[i].rfind("|C110|", 0) != 0;
             ++i)
            r.push_back(linhas[i]);
        return r;
    };
    // COD_PART is the purchase's participant (code 2).
    EXPECT_EQ(sob("|C110|000022|Devolução parcial da NF 1004|"),
              (std::vector<std::string>{
                  "|C113|1|0|2|55|1||1004|07112025|35251111222333000181550010000010041049382683|",
                  "|C113|1|1|2|55|1||123456789|12112025|51251112345678909550010000012341000012345|",
                  "|C113|0|0|2|04|A||88|13112025||",
                  "|C113|0|1|2|01|2||77|11112025||"}));
    EXPECT_EQ(sob("|C110|000004|Pedido 4512 - entrega parcelada|"),
              (std::vector<std::string>{
                  "|C113|0|1|6|55|1||5119|03112025|41251176543210000198550010000051191209876398|",
                  "|C113|0|1|7|55|1||5126|04112025|35251155667788000186550010000051261222222063|"}));
    EXPECT_EQ(Scalar("SELECT numero FROM korvo.clausula_in WHERE chave = 2 AND caracter = 'C113'"), "6");
}

// Rows of a document that meets no C100 line (a purchase without items,
// between the purchases and the sales) are passed over; the next documents
// keep their own children.
TEST_F(BlocoC, ChildrenOfADocumentWithoutC100LineArePassedOver)
{
    TGeradorEFD antes;
    const auto referencia = Gera(antes);
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, modelo, serie, "
         "documento, data_emissao, data_saida_entrada, emitente, tipo_documento, observacoes) VALUES "
         "(6001, 1, 'E', 2, '55', '1', 6001, '2025-11-07', '2025-11-07', 'T', '0', 'Sem itens')");
    Exec("INSERT INTO korvo_nfe.nota_fiscal_devolucao (id_nota_fiscal_devolucao, id_nota_fiscal) VALUES (6001, 17)");
    LimpaClausulaIN(2);
    TGeradorEFD g;
    EXPECT_EQ(Gera(g), referencia);
}

// A layout row chooses among the block's named rules: a trial row of the newest
// layout that takes the older layouts' rules for C172, C191 and C197, beside
// "019" itself, on the same month.
TEST_F(BlocoC, ALayoutRowChoosesTheRulesOfTheDocumentsChildren)
{
    // A model 01 sale with items; FCP on the items of a sale whose total carries
    // none; FCP on an interstate sale, which has its C101 line; a purchase with
    // three adjustment observations, the second assessed.
    Exec("UPDATE korvo_nfe.nota_fiscal SET modelo = '01', gerar_registro_item = 1 WHERE id_nota_fiscal = 16");
    Exec("UPDATE korvo_nfe.nota_fiscal SET vlr_combate_pobreza_tot = 0 WHERE id_nota_fiscal = 10");
    Exec("UPDATE korvo_nfe.item_nota SET valor_combate_pobreza = CASE id_item_nota WHEN 13 THEN 20 ELSE 10 END"
         " WHERE id_nota_fiscal = 10");
    Exec("UPDATE korvo_nfe.nota_fiscal SET vlr_combate_pobreza_tot = 5 WHERE id_nota_fiscal = 6");
    Exec("UPDATE korvo_nfe.item_nota SET valor_combate_pobreza = 5 WHERE id_nota_fiscal = 6");
    Exec("INSERT INTO korvo_fis.observacao_livro (id_observacao_livro, descricao)"
         " VALUES (3, 'Ajuste A'), (4, 'Ajuste B'), (5, 'Ajuste C')");
    Exec("INSERT INTO korvo_nfe.nota_fiscal_ajuste (id_nota_fiscal, id_apuracao_icms, tipo_ajuste, cod_ajuste, decricao,"
         " aliquota_icms, base_calculo_icms, valor_icms, outros_valores, id_observacao_livro)"
         " VALUES (20, NULL, 'PC', 'SP10090701', 'Ajuste A', 18, 100, 18, 0, 3),"
         " (20, 2, 'PC', 'SP10090718', 'Ajuste B', 18, 5700, 1026, 0, 4),"
         " (20, NULL, 'PC', 'SP10090702', 'Ajuste C', 18, 200, 36, 0, 5)");

    TLeiauteEFD antigas = LinhaLeiauteEFD("019");
    antigas.Regras = {{"C172", "itens_com_c172"}, {"C191", "chaves_com_c191"}, {"C197", "primeira_c195"}};
    TCatalogoEFD catalogo(antigas);
    for (auto definir : {DefinirConsultasGeracao, DefinirConsultasBloco0, DefinirConsultasBlocoC, DefinirConsultasBlocoD,
                         DefinirConsultasBlocoE, DefinirConsultasBlocosBGH1, DefinirConsultasBlocoK})
        definir(catalogo);

    const std::string c190_12 = "|C190|000|5101|12,00|3828,00|3480,00|417,60|0,00|0,00|0,00|348,00||";
    const std::string c190_18 = "|C190|000|5101|18,00|3795,00|3450,00|621,00|0,00|0,00|0,00|345,00||";
    const std::string ajusteB = "|C197|SP10090718|Ajuste B||5700,00|18,00|1026,00|0,00|";
    struct Caso {
        const char* nome;
        const TCatalogoEFD& catalogo;
        // "fcp_sem_c101" (the document's FCP total, none) against "chaves_com_c191" (its items' FCP rows).
        bool c191;
        // "por_observacao" against "primeira_c195".
        std::string depoisDoAjusteAvaliado;
    };
    const Caso casos[] = {
        {"019", CatalogoEFD("019"), false, ajusteB},
        {"trial row", catalogo, true, "|C195|000005|Ajuste C|"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        TGeradorEFD g(k.catalogo);
        auto linhas = Gera(g);
        const size_t c12 = Posicao(linhas, c190_12), c18 = Posicao(linhas, c190_18);
        ASSERT_LT(c18 + 2, linhas.size());
        if (k.c191) {
            // each summary takes the FCP of its own items only
            EXPECT_EQ(linhas[c12 + 1], "|C191|10,00|0,00|0,00|");
            EXPECT_EQ(linhas[c18 + 1], "|C191|20,00|0,00|0,00|");
        } else {
            EXPECT_EQ(linhas[c12 + 1], c190_18);
        }
        EXPECT_NE(Campos(linhas[c18 + 1 + k.c191])[0], "C191");

        const size_t b = Posicao(linhas, "|C195|000004|Ajuste B|");
        ASSERT_LT(b + 2, linhas.size());
        EXPECT_EQ(linhas[b + 1], k.depoisDoAjusteAvaliado);
        // A further observation not assessed brings none under either rule.
        const size_t c = Posicao(linhas, "|C195|000005|Ajuste C|");
        ASSERT_LT(c + 1, linhas.size());
        EXPECT_NE(Campos(linhas[c + 1])[0], "C197");

        // C172 under each item of the model 01 sale, under no item of another model;
        // no C191 under a document with a C101 line, under either rule.
        std::string modelo, numero;
        int c172 = 0, c101 = 0;
        for (size_t i = 0; i + 1 < linhas.size(); ++i) {
            const std::string reg = Campos(linhas[i])[0];
            if (reg == "C100") {
                modelo = Campos(linhas[i])[4];
                numero = Campos(linhas[i])[7];
            }
            if (numero == "1006") {
                c101 += reg == "C101";
                EXPECT_NE(reg, "C191");
            }
            if (Campos(linhas[i])[0] != "C170") continue;
            const bool temC172 = Campos(linhas[i + 1])[0] == "C172";
            EXPECT_EQ(temC172, modelo == "01") << linhas[i];
            c172 += temC172;
        }
        EXPECT_GT(c172, 0);
        EXPECT_EQ(c101, 1);
    }
}

// Block C of the layouts 2.0.18 to 3.0.1 over a month with invoices, coupons
// of two Z reductions of a day, utility bills and CF-e: the lines of "014"
// but where the tables differ (C113's key and C116 from 2.0.19, C191 and
// C170's VL_ABAT_NT in 3.0.1), and the forms decided for them: C101 of a
// return with the consumer's state's share as the sender's, as the Guias of
// 2.0.19 to 3.0.3 print their example and "014" writes it; C141 after
// the document's one C140 line lists the instalments of every title; the
// C197 lines of a document follow its C195 once; C191 takes the poverty fund
// of its own summary line; each coupon in one reduction.
TEST_F(BlocoC, TheLayouts010To013WriteTheirRecordsInTheDecidedForms)
{
    // FCP on two rates of a sale in the company's own state.
    Exec("UPDATE korvo_nfe.nota_fiscal SET vlr_combate_pobreza_tot = 30 WHERE id_nota_fiscal = 10");
    Exec("UPDATE korvo_nfe.item_nota SET valor_combate_pobreza = CASE id_item_nota WHEN 13 THEN 20 ELSE 10 END"
         " WHERE id_nota_fiscal = 10");
    // The last sale as a model 01 invoice with two receivables.
    Exec("UPDATE korvo_nfe.nota_fiscal SET modelo = '01' WHERE id_nota_fiscal = 16");
    Exec("INSERT INTO korvo_fin.especie_titulo (codigo_especie, descricao) VALUES ('DUP', 'Duplicata')");
    Exec("INSERT INTO korvo_fin.titulo_receber (id_titulo_receber, numero_titulo, codigo_especie, data_vencimento, valor)"
         " VALUES (1, '1016/1', 'DUP', '2025-12-28', 1232), (2, '1016/2', 'DUP', '2026-01-28', 1232)");
    Exec("INSERT INTO korvo_fin.relacionamento_titulo_receber (id_titulo_receber, sequencial_nota) VALUES (1, 16), (2, 16)");
    // A second purchase with a rate difference and the observation of the first.
    Exec("UPDATE korvo_nfe.nota_fiscal SET id_observacao_livro = 1, categoria = 2 WHERE id_nota_fiscal = 18");
    Exec("UPDATE korvo_nfe.item_nota SET aliquota_icms_diferencial = 6, base_calculo_icms_diferencial = 8800,"
         " valor_icms_diferencial = 528 WHERE id_item_nota = 24");
    // A second and a third reduction (COO 1600 that day, 1800 later) and coupons 1550 and 1700.
    Exec("INSERT INTO korvo_fis.reducao_z (id_reducao_z, sequencial_pdv, codigo_empresa, data, contador_reinicio,"
         " contador_reducao_z, numero_coo, valor_grande_total, valor_venda_bruta)"
         " VALUES (2, 1, 1, '2025-11-20 23:00', 1, 246, 1600, 152400, 60), (3, 1, 1, '2025-11-24 22:00', 1, 247, 1800, 152400, 0)");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, modelo, serie,"
         " documento, data_emissao, tipo_documento, registro_efd, valor_total) VALUES"
         " (95, 1, 'S', 9, '2D', 'E1', 1550, '2025-11-20 15:00', '1', 'C400', 30),"
         " (96, 1, 'S', 9, '2D', 'E1', 1700, '2025-11-20 23:30', '1', 'C400', 30)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, codigo_produto, unidade_medida, quantidade,"
         " total_item, valor_contabil, cfop, cst_icms) VALUES (95, 1, 'P006', 'UN', 1, 30, 30, 5405, '060'),"
         " (96, 1, 'P006', 'UN', 1, 30, 30, 5405, '060')");

    // The n lines after the first one that starts so.
    const auto seguintes = [](const std::vector<std::string>& linhas, const std::string& inicio, size_t n) {
        auto it = std::find_if(linhas.begin(), linhas.end(), [&](const std::string& l) { return l.rfind(inicio, 0) == 0; });
        std::vector<std::string> r;
        for (size_t i = 0; it != linhas.end() && ++it != linhas.end() && i < n; ++i) r.push_back(*it);
        return r;
    };
    // Records whose lines the tables let differ from "014"; every other line is the same.
    const std::set<std::string> diferem = {"C101", "C113", "C116", "C141", "C170", "C191", "C500"};
    const auto comuns = [&](const std::vector<std::string>& linhas) {
        std::multiset<std::string> m;
        for (const std::string& l : linhas)
            if (!diferem.count(l.substr(1, 4)) && l.rfind("|C990|", 0) != 0) m.insert(l);
        return m;
    };
    TGeradorEFD g014(CatalogoEFD("014"));
    const auto linhas014 = Gera(g014);
    for (const char* leiaute : {"010", "011", "012", "013"}) {
        SCOPED_TRACE(leiaute);
        const bool v301 = std::string(leiaute) == "013";
        TGeradorEFD g(CatalogoEFD(leiaute));
        const auto linhas = Gera(g);
        // The lines of each file that the other lacks.
        const auto so = [](std::multiset<std::string> a, const std::multiset<std::string>& b) {
            for (const std::string& x : b)
                if (auto it = a.find(x); it != a.end()) a.erase(it);
            return std::vector<std::string>(a.begin(), a.end());
        };
        EXPECT_EQ(so(comuns(linhas), comuns(linhas014)), std::vector<std::string>{});
        EXPECT_EQ(so(comuns(linhas014), comuns(linhas)), std::vector<std::string>{});
        EXPECT_EQ(linhas.back(), "|C990|" + std::to_string(linhas.size()) + "|");
        EXPECT_EQ(DoRegistro(linhas, "C170").size(), DoRegistro(linhas014, "C170").size());
        for (const std::string& l : DoRegistro(linhas, "C170")) EXPECT_EQ(Campos(l).size(), v301 ? 38u : 37u) << l;
        // C500 ends at COD_GRUPO_TENSAO: the fields of "014" up to there.
        std::vector<std::string> c500;
        for (const std::string& l : DoRegistro(linhas014, "C500")) {
            const auto c = Campos(l);
            std::string s = "|";
            for (size_t i = 0; i < 27; ++i) s += c[i] + "|";
            c500.push_back(s);
        }
        EXPECT_EQ(DoRegistro(linhas, "C500"), c500);
        for (const std::string& l : DoRegistro(linhas, "C113"))
            EXPECT_EQ(Campos(l).size(), std::string(leiaute) == "010" ? 9u : 10u) << l;

        // C101 as in "014": the return from the consumer in Rio de Janeiro gives RJ's share back as the sender's.
        EXPECT_EQ(DoRegistro(linhas, "C101"), DoRegistro(linhas014, "C101"));
        EXPECT_EQ(seguintes(linhas, "|C100|0|0|5|55|00|002|5168|", 1), std::vector<std::string>{"|C101|1,40|0,00|5,58|"});

        // One C140 line, then the instalments of both titles, numbered.
        EXPECT_EQ(seguintes(linhas, "|C140|", 2),
                  (std::vector<std::string>{"|C141|1|28122025|1232,00|", "|C141|2|28012026|1232,00|"}));
        EXPECT_EQ(DoRegistro(linhas, "C140"), std::vector<std::string>{"|C140|0|00|Duplicata|1016/1|1|1232,00|"});
        EXPECT_EQ(DoRegistro(linhas, "C141").size(), 2u);

        // Each document's C197 lines once, after its C195 line.
        const std::string obs = "|C195|000001|Dif. Aliquota no vr de R$ 36,00 sobre material de uso e consumo|";
        std::vector<std::string> depois;
        for (size_t i = 0; i + 1 < linhas.size(); ++i)
            if (linhas[i].rfind("|C195|", 0) == 0) depois.push_back(linhas[i] + linhas[i + 1]);
        EXPECT_EQ(depois, (std::vector<std::string>{
                              obs + "|C197|SP70090207|Dif. Aliquota no vr de R$ 36,00 sobre material de uso e consumo|P004|"
                                    "8800,00|6,00|528,00|0,00|",
                              obs + "|C197|SP70090207|Dif. Aliquota no vr de R$ 36,00 sobre material de uso e consumo|P005|"
                                    "600,00|6,00|36,00|0,00|"}));
        EXPECT_EQ(DoRegistro(linhas, "C197").size(), 2u);

        // C191 in 3.0.1 alone, each under its own summary line.
        const auto sob12 = seguintes(linhas, "|C190|000|5101|12,00|3828,00|", 1);
        const auto sob18 = seguintes(linhas, "|C190|000|5101|18,00|3795,00|", 1);
        if (v301) {
            EXPECT_EQ(sob12, std::vector<std::string>{"|C191|10,00|0,00|0,00|"});
            EXPECT_EQ(sob18, std::vector<std::string>{"|C191|20,00|0,00|0,00|"});
        } else {
            EXPECT_TRUE(DoRegistro(linhas, "C191").empty());
        }

        // The coupons by reduction: below the first COO, the rest of the day, none on the 24th.
        std::map<std::string, std::vector<std::string>> porReducao;
        std::string crz;
        for (const auto& l : linhas) {
            const auto c = Campos(l);
            if (c[0] == "C405") crz = c[3];
            if (c[0] == "C460") porReducao[crz].push_back(c[3]);
        }
        EXPECT_EQ(porReducao["245"], std::vector<std::string>{"1501"});
        EXPECT_EQ(porReducao["246"], (std::vector<std::string>{"1550", "1700"}));
        EXPECT_TRUE(porReducao["247"].empty());
        for (const char* r : {"C400", "C500", "C800", "C850"}) EXPECT_FALSE(DoRegistro(linhas, r).empty()) << r;
    }
    // "014" keeps the first title's instalments under its line.
    EXPECT_EQ(DoRegistro(linhas014, "C141"), std::vector<std::string>{"|C141|1|28122025|1232,00|"});
}

// The CF-e of a profile B company summarised per equipment and day in the
// layouts 2.0.18 to 3.0.1: the numbers compare as numbers (99 and 100 give
// DOC_INI 99 and DOC_FIM 100), the day's items under their own C860 line, no C895.
TEST_F(BlocoC, TheDailyCfeSummaryOfTheLayouts010To013)
{
    Exec("UPDATE korvo_fis.empresa SET perfil_efd = 'B' WHERE codigo_empresa = 1");
    Exec("UPDATE korvo_nfe.nota_fiscal SET documento = 100 WHERE id_nota_fiscal = 42");
    Exec("INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, serie, numero, data_emissao, categoria,"
         " sequencial_pdv, origem) VALUES (43, 1, '001', 99, '2025-11-21', 1, 2, 'M')");
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, modelo,"
         " serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento, categoria,"
         " registro_efd, modalidade_frete, valor_total) VALUES"
         " (43, 1, 'S', 43, 9, '59', '001', 99, '2025-11-21 10:00', '2025-11-21 10:00', 'A', '00', 'P', '1', 1, 'C800', 9, 30)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto,"
         " unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms)"
         " VALUES (43, 43, 1, 3, 'P003', 'UN', 4, 7.50, 30, 30, 5405, '060')");
    for (const char* leiaute : {"010", "011", "012", "013"}) {
        SCOPED_TRACE(leiaute);
        TGeradorEFD g(CatalogoEFD(leiaute));
        auto linhas = Gera(g);
        EXPECT_TRUE(DoRegistro(linhas, "C800").empty());
        const size_t at = Posicao(linhas, "|C860|59|900012345|21112025|99|100|");
        ASSERT_LT(at + 2, linhas.size());
        EXPECT_EQ(linhas[at + 1], "|C890|060|5405|0,00|105,00|0,00|0,00||");
        EXPECT_EQ(Campos(linhas[at + 2])[0], "C990");
        EXPECT_EQ(DoRegistro(linhas, "C860").size(), 1u);
        EXPECT_TRUE(DoRegistro(linhas, "C895").empty());
    }
}
