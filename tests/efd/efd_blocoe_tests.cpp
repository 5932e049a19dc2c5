// Block E of the EFD file over the demo month's stored assessment.
#include "EfdBlocosTeste.h"

#include <algorithm>

using namespace korvo;
using korvo::test::ConfereFormato;
using korvo::test::FormatoRegistro;

namespace {

class EfdBlocoE : public korvo::test::EfdBlocosTeste {
protected:
    // The month assessed, with the IPI assessment stored as the period window
    // keeps it: 3098 debited, 2489 credited, October's 30 and 5 of other credits.
    void SetUp() override
    {
        EfdBlocosTeste::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        Apurar();
        Exec("UPDATE korvo_fis.apuracao_ipi SET valor_saida = 3098, valor_entrada = 2489, "
             "saldo_credor_periodo_anterior = 30, imposto_recolher = 574 WHERE id_apuracao_ipi = 2");
    }
    std::vector<std::string> BlocoE(TGeradorEFD& g) { return Gerar(g, [](TGeradorEFD& x) { x.BlocoE(); }); }
    std::vector<std::string> BlocoE()
    {
        TGeradorEFD g;
        return BlocoE(g);
    }
};

} // namespace

// Own ICMS: debits 8897.77, other debits 25 (code SP000207, third and fourth
// digits 0), credit reversal 10, credits 8204.98, CIAP credit 40 (SP020708),
// October's 150, balance 537.79, deduction 15, to pay 522.79.
TEST_F(EfdBlocoE, DemoMonthOwnIcms)
{
    auto linhas = BlocoE();
    ASSERT_GE(linhas.size(), 3u);
    EXPECT_EQ(linhas[0], "|E001|0|");
    EXPECT_EQ(linhas[1], "|E100|01112025|30112025|");
    // the rate difference of the purchase for use (36.00) is a special debit, paid apart
    EXPECT_EQ(linhas[2], "|E110|8897,77|0,00|25,00|10,00|8204,98|0,00|40,00|0,00|150,00|537,79|15,00|522,79|0,00|36,00|");
    // the typed entries with their codes; the extra-assessment debit without a
    // code is no line the authority takes, and E110 does not count it
    auto e111 = DoRegistro(linhas, "E111");
    ASSERT_EQ(e111.size(), 4u);
    EXPECT_EQ(e111[0].substr(0, 15), "|E111|SP000207|");
    EXPECT_EQ(e111[0].substr(e111[0].size() - 7), "|25,00|");
    for (const std::string& l : e111) EXPECT_NE(l.substr(0, 7), "|E111||") << l;
    EXPECT_EQ(DoRegistro(linhas, "E116"),
              (std::vector<std::string>{"|E116||522,79|||||||112025|",
                                        "|E116|003|36,00|10122025|046-2||||Diferencial de Aliquota|112025|"}));
    EXPECT_TRUE(DoRegistro(linhas, "E115").empty());
    EXPECT_EQ(linhas.back(), "|E990|" + std::to_string(linhas.size()) + "|");
    EXPECT_EQ(Contagem("E111"), "4");
    EXPECT_EQ(Contagem("E990"), "1");
}

// ICMS-ST per state (MG 1533.73 retained less the return of 105.19; SP 421.20),
// DIFAL and FCP per destination state, the IPI assessment.
TEST_F(EfdBlocoE, DemoMonthStDifalAndIpi)
{
    auto linhas = BlocoE();
    EXPECT_EQ(DoRegistro(linhas, "E200"),
              (std::vector<std::string>{"|E200|MG|01112025|30112025|", "|E200|SP|01112025|30112025|"}));
    EXPECT_EQ(DoRegistro(linhas, "E210"),
              (std::vector<std::string>{
                  "|E210|1|0,00|105,19|0,00|0,00|0,00|1533,73|0,00|0,00|1428,54|0,00|1428,54|0,00|0,00|",
                  "|E210|1|0,00|0,00|0,00|0,00|0,00|421,20|0,00|0,00|421,20|0,00|421,20|0,00|0,00|"}));
    EXPECT_EQ(DoRegistro(linhas, "E250"),
              (std::vector<std::string>{"|E250||1428,54|||||||112025|", "|E250||421,20|||||||112025|"}));
    // BA: 53.83 of DIFAL against October's 5.00, FCP 8.97; RJ: 32.59 less the
    // return's 5.58, FCP 8.15 less 1.40.
    EXPECT_EQ(DoRegistro(linhas, "E300"),
              (std::vector<std::string>{"|E300|BA|01112025|30112025|", "|E300|RJ|01112025|30112025|"}));
    EXPECT_EQ(DoRegistro(linhas, "E310"),
              (std::vector<std::string>{
                  "|E310|1|5,00|53,83|0,00|0,00|0,00|48,83|0,00|48,83|0,00|0|0,00|8,97|0,00|0,00|0,00|8,97|0,00|8,97|0,00|0|",
                  "|E310|1|0,00|32,59|0,00|5,58|0,00|27,01|0,00|27,01|0,00|0|0,00|8,15|0,00|1,40|0,00|6,75|0,00|6,75|0,00|0|"}));
    EXPECT_EQ(DoRegistro(linhas, "E316"),
              (std::vector<std::string>{"|E316|003|57,80|||||||112025|", "|E316|003|33,76|||||||112025|"}));
    EXPECT_EQ(DoRegistro(linhas, "E500"), std::vector<std::string>{"|E500|0|01112025|30112025|"});
    // IPI per CFOP and CST, every operation of the month, with IPI or without:
    // 2101 = notes 17 (23625 + 11760) and 25 (15960), the purchase entered on 1
    // December left out; 5101 = notes 1 and 10; 6101 = 4 and 11; 1403 = the
    // soft drinks and beer of notes 19 and 20; 1551 = the truck scale; 5102 =
    // notes 2 and 14, the cancelled note 8 left out.
    EXPECT_EQ(DoRegistro(linhas, "E510"),
              (std::vector<std::string>{
                  "|E510|1102|49|11750,00|0,00|0,00|", "|E510|1403|49|13900,00|0,00|0,00|",
                  "|E510|1551|49|3728,00|0,00|0,00|", "|E510|2101|00|51345,00|48900,00|2445,00|", "|E510|2202|00|484,00|440,00|44,00|",
                  "|E510|2202|49|69,80|0,00|0,00|", "|E510|2411|49|745,19|0,00|0,00|", "|E510|2556|49|600,00|0,00|0,00|",
                  "|E510|5101|50|15510,00|14100,00|1410,00|", "|E510|5102|53|9720,00|0,00|0,00|",
                  "|E510|5401|53|6271,20|0,00|0,00|", "|E510|5405|53|768,00|0,00|0,00|", "|E510|5910|53|100,00|0,00|0,00|",
                  "|E510|6101|50|18568,00|16880,00|1688,00|", "|E510|6102|53|4294,00|0,00|0,00|",
                  "|E510|6108|53|856,00|0,00|0,00|", "|E510|6401|53|10373,73|0,00|0,00|"}));
    EXPECT_EQ(DoRegistro(linhas, "E520"), std::vector<std::string>{"|E520|30,00|3098,00|2489,00|0,00|5,00|0,00|574,00|"});
    EXPECT_EQ(DoRegistro(linhas, "E530"), std::vector<std::string>{"|E530|1|5,00|199|9||Credito de IPI extemporaneo|"});
    EXPECT_EQ(Contagem("E220"), "0");
    EXPECT_EQ(Contagem("E310"), "2");
}

TEST_F(EfdBlocoE, EveryFamilyHasItsLayout)
{
    Exec("INSERT INTO korvo_fis.apuracao_icms_st_item (id_apuracao_icms_st_item, id_apuracao_icms_st, "
         "id_historico_icms, valor, codigo_ajuste) SELECT 1, id_apuracao_icms_st, 3, 2.5, 'SP100099' "
         "FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = 2 AND uf = 'SP'");
    Exec("INSERT INTO korvo_fis.apuracao_difal_item (id_apuracao_difal_item, id_apuracao_difal, id_historico_icms, "
         "valor, codigo_ajuste) SELECT 1, id_apuracao_difal, 1, 1.25, 'BA020001' FROM korvo_fis.apuracao_difal "
         "WHERE id_apuracao_icms = 2 AND uf = 'BA' AND origem = 'D'");
    auto linhas = BlocoE();
    const FormatoRegistro formatos[] = {
        {"E001", 2, {}, {}, {}},
        {"E100", 3, {}, {2, 3}, {}},
        {"E110", 15, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {}, {}},
        {"E111", 4, {}, {}, {}},
        {"E116", 10, {}, {}, {}},
        {"E200", 4, {}, {3, 4}, {}},
        {"E210", 15, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {}, {}},
        {"E220", 4, {4}, {}, {}},
        {"E250", 10, {3}, {}, {}},
        {"E300", 4, {}, {3, 4}, {}},
        {"E310", 22, {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21}, {}, {}},
        {"E311", 4, {4}, {}, {}},
        {"E316", 10, {3}, {}, {}},
        {"E500", 4, {}, {3, 4}, {}},
        {"E510", 6, {}, {}, {}},
        {"E520", 8, {2, 3, 4, 5, 6, 7, 8}, {}, {}},
        {"E530", 7, {3}, {}, {}},
        {"E990", 2, {}, {}, {}},
    };
    for (const auto& f : formatos) {
        EXPECT_FALSE(DoRegistro(linhas, f.reg).empty()) << f.reg;
        ConfereFormato(linhas, f);
    }
    // texts reach the file in the ANSI code page
    EXPECT_EQ(DoRegistro(linhas, "E220"), std::vector<std::string>{"|E220|SP100099|Outros cr\xE9" "ditos|2,50|"});
    const auto e311 = DoRegistro(linhas, "E311");
    ASSERT_EQ(e311.size(), 1u);
    EXPECT_EQ(e311[0].substr(0, 15), "|E311|BA020001|");
    EXPECT_EQ(e311[0].substr(e311[0].size() - 6), "|1,25|");
}

// A period that is not a principal one still writes one E110, of zeros.
TEST_F(EfdBlocoE, PeriodNotPrincipalWritesE110OfZeros)
{
    Exec("UPDATE korvo_fis.apuracao_icms SET tipo = 'S' WHERE id_apuracao_icms = 2");
    auto linhas = BlocoE();
    EXPECT_EQ(DoRegistro(linhas, "E110"),
              std::vector<std::string>{"|E110|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|"});
    EXPECT_TRUE(DoRegistro(linhas, "E111").empty());
    EXPECT_TRUE(DoRegistro(linhas, "E115").empty());
}

// FEEF entries: E115 for a state that publishes its table 5.2, E111 otherwise;
// the FEEF payment falls due on the 5th of the next month.
TEST_F(EfdBlocoE, FeefEntriesByState)
{
    Exec("INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, "
         "valor, observacao, codigo_ajuste, origem) VALUES (50, 2, 1, 7.00, ' FEEF de novembro ', 'MT050001', 'F')");
    struct Caso { const char* uf; size_t e111; const char* e115; };
    for (const Caso& c : {Caso{"MT", 4, "|E115|MT050001|7,00|FEEF de novembro|"}, Caso{"SP", 5, nullptr}}) {
        Exec(std::string("UPDATE korvo_fis.empresa SET uf = '") + c.uf + "' WHERE codigo_empresa = 1");
        LimpaClausulaIN(2);
        auto linhas = BlocoE();
        auto e111 = DoRegistro(linhas, "E111");
        ASSERT_EQ(e111.size(), c.e111) << c.uf;
        ASSERT_FALSE(DoRegistro(linhas, "E116").empty());
        ASSERT_EQ(DoRegistro(linhas, "E110").size(), 1u);
        if (c.e115) {
            EXPECT_EQ(DoRegistro(linhas, "E115"), std::vector<std::string>{c.e115});
        } else {
            EXPECT_TRUE(DoRegistro(linhas, "E115").empty());
            EXPECT_EQ(e111.back(), "|E111|MT050001|FEEF de novembro|7,00|");
        }
        const auto e116 = DoRegistro(linhas, "E116");
        ASSERT_EQ(e116.size(), 3u);
        EXPECT_EQ(e116[1],
                  "|E116|090|7,00|05122025|9800||||Fundo Estadual de Equil\xED" "brio Fiscal de Mato Grosso - FEEF/MT|112025|");
        // E110's special debits take the FEEF entry, beside the purchase's rate difference (36.00)
        EXPECT_EQ(Campos(DoRegistro(linhas, "E110")[0])[14], "43,00") << c.uf;
    }
}

// E112 and E113 lines follow their entry's E111 line, E113 with the model
// and participant of its own document; an entry without ORIGEM gives none.
TEST_F(EfdBlocoE, AdditionalInformationAndDocumentsUnderTheirAdjustment)
{
    Exec("INSERT INTO korvo_fis.modelo_documento_efd (id_modelo_documento_efd, codigo, descricao, eletronico) "
         "VALUES (901, '55', 'Nota Fiscal Eletrônica', 1), (902, '01', 'Nota Fiscal', 0) ON CONFLICT DO NOTHING");
    Exec("UPDATE korvo_fis.apuracao_icms_item SET origem = NULL WHERE id_apuracao_icms_item = 2");
    for (int item : {1, 2}) {
        const std::string i = std::to_string(item);
        Exec("INSERT INTO korvo_fis.historico_icms_inf_adicionais (id_apuracao_icms_item, documento_arrecadacao, "
             "numero_processo, origem_processo, descricao, descricao_complementar) VALUES (" + i +
             ", 'DA" + i + "', 'PROC" + i + "', '1', 'Processo " + i + "', 'Complemento " + i + "')");
        Exec("INSERT INTO korvo_fis.historico_icms_doc (id_historico_icms_doc, id_apuracao_icms_item, "
             "id_entidade_emitente, numero_documento, tipo, serie, subserie, emissao, chave_acesso, modelo) VALUES (" +
             i + ", " + i + ", 7, 500" + i + ", 'E', '1', '2', '2025-11-04', 'CHAVE" + i + "', 901)");
        Exec("INSERT INTO korvo_fis.historico_icms_doc_itens (id_historico_icms_doc, codigo_material, valor_ajuste) "
             "VALUES (" + i + ", 4, 12.5)");
    }
    const std::string part = Scalar("SELECT codigo_entidade FROM korvo_ven.entidade WHERE id_entidade = 7");
    for (const char* modelo : {"55", "01"}) {
        LimpaClausulaIN(2);
        Exec(std::string("UPDATE korvo_fis.historico_icms_doc SET modelo = ") + (std::string(modelo) == "55" ? "901" : "902"));
        auto linhas = BlocoE();
        for (size_t k = 0; k < linhas.size(); ++k) {
            if (linhas[k].rfind("|E112|", 0) == 0) {
                ASSERT_GT(k, 0u);
                EXPECT_EQ(linhas[k - 1].rfind("|E111|", 0), 0u) << linhas[k - 1];
            }
        }
        EXPECT_EQ(DoRegistro(linhas, "E112"), std::vector<std::string>{"|E112|DA1|PROC1|1|Processo 1|Complemento 1|"});
        EXPECT_EQ(DoRegistro(linhas, "E113"),
                  std::vector<std::string>{"|E113|" + part + "|" + modelo + "|1|" +
                                           (std::string(modelo) == "55" ? "" : "2") + "|5001|04112025|M4|12,50|CHAVE1|"})
            << modelo;
        ConfereFormato(linhas, {"E112", 6, {}, {}, {}});
        ConfereFormato(linhas, {"E113", 10, {9}, {7}, {}});
    }
}

// Without an ST assessment no E200 family is written nor counted; without
// DIFAL rows the company's state and the 0015 states take E310 lines of zeros.
TEST_F(EfdBlocoE, NoStNorDifalAssessment)
{
    Exec("DELETE FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = 2");
    Exec("DELETE FROM korvo_fis.apuracao_difal WHERE id_apuracao_icms = 2");
    Exec("INSERT INTO korvo_nfe.temp_inscricao_estadual_0015 (uf_dest, inscricao_estadual_dest) "
         "VALUES ('BA', '123'), ('SP', '110042490114')");
    auto linhas = BlocoE();
    for (const char* reg : {"E200", "E210", "E220", "E250"}) {
        EXPECT_TRUE(DoRegistro(linhas, reg).empty()) << reg;
        EXPECT_EQ(Contagem(reg), "0") << reg;
    }
    const std::string zeros = "|E310|0|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0|0,00|0,00|0,00|0,00|0,00|0,00|"
                              "0,00|0,00|0,00|0|";
    EXPECT_EQ(DoRegistro(linhas, "E300"),
              (std::vector<std::string>{"|E300|BA|01112025|30112025|", "|E300|SP|01112025|30112025|"}));
    EXPECT_EQ(DoRegistro(linhas, "E310"), (std::vector<std::string>{zeros, zeros}));
    EXPECT_TRUE(DoRegistro(linhas, "E311").empty());
    EXPECT_TRUE(DoRegistro(linhas, "E316").empty());
}

// A non-industrial establishment writes no IPI records.
TEST_F(EfdBlocoE, IpiOnlyForIndustrialEstablishments)
{
    Exec("UPDATE korvo_fis.apuracao_icms SET atividade_preponderante = 1 WHERE id_apuracao_icms = 2");
    auto linhas = BlocoE();
    for (const char* reg : {"E500", "E510", "E520", "E530"}) EXPECT_TRUE(DoRegistro(linhas, reg).empty()) << reg;
}

// Equal item totals of one CFOP and CST both count in VL_CONT_IPI; a long
// adjustment text is cut at 250 characters, its line breaks removed.
TEST_F(EfdBlocoE, IpiEdgeCases)
{
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material, codigo_produto, "
         "descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, cst_ipi, "
         "base_calculo_ipi, aliquota_ipi, vlr_ipi_item) SELECT 900, id_nota_fiscal, 2, codigo_material, codigo_produto, "
         "descricao, unidade_medida, quantidade, valor_unitario, total_item, valor_contabil, cfop, cst_icms, cst_ipi, "
         "base_calculo_ipi, aliquota_ipi, vlr_ipi_item FROM korvo_nfe.item_nota WHERE id_item_nota = 15");
    Exec("INSERT INTO korvo_fis.apuracao_ipi_item (id_apuracao_ipi_item, id_apuracao_ipi, id_historico_ipi, valor, "
         "observacao) VALUES (2, 2, 2, 1, repeat('abc' || chr(13) || chr(10) || chr(9), 100))");
    auto linhas = BlocoE();
    ASSERT_EQ(DoRegistro(linhas, "E510").size(), 17u);
    EXPECT_EQ(DoRegistro(linhas, "E510")[13], "|E510|6101|50|25036,00|22760,00|2276,00|");
    auto e530 = DoRegistro(linhas, "E530");
    ASSERT_EQ(e530.size(), 2u);
    std::string esperado;
    while (esperado.size() < 250) esperado += "abc";
    esperado.resize(250);
    EXPECT_EQ(Campos(e530[1])[6], esperado);
}

// The DIFAL of a purchase for use whose adjustment code is of the kind
// "70": a special debit of E110 and, when the company asks for it, its own
// E116 due on the 10th of the next month, with the obligation and revenue
// codes of the company's book parameters.
TEST_F(EfdBlocoE, DifalOfPurchasesAsSpecialDebit)
{
    Exec("UPDATE korvo_nfe.nota_fiscal SET cod_ajuste_difal = 'SP700001' WHERE id_nota_fiscal = 21");
    Exec("UPDATE korvo_fis.empresa SET gera_registro_e116_difal = 1 WHERE codigo_empresa = 1");
    auto linhas = BlocoE();
    ASSERT_EQ(DoRegistro(linhas, "E110").size(), 1u);
    EXPECT_EQ(Campos(DoRegistro(linhas, "E110")[0])[14], "36,00");
    EXPECT_EQ(DoRegistro(linhas, "E116"),
              (std::vector<std::string>{"|E116||522,79|||||||112025|",
                                        "|E116|003|36,00|10122025|046-2||||Diferencial de Aliquota|112025|"}));
}

// Without the company's E116 DIFAL flag the DIFAL line is left out from "017"
// on; "016" writes it on the company's C197 flag alone.
TEST_F(EfdBlocoE, DifalLineOfE116ByTheCompanysFlagFrom017)
{
    Exec("UPDATE korvo_nfe.nota_fiscal SET cod_ajuste_difal = 'SP700001' WHERE id_nota_fiscal = 21");
    Exec("UPDATE korvo_fis.empresa SET gera_registro_e116_difal = 0 WHERE codigo_empresa = 1");
    const std::string difal = "|E116|003|36,00|10122025|046-2||||Diferencial de Aliquota|112025|";
    for (const auto& [leiaute, linhas] : {std::pair{"016", 1}, {"017", 0}, {"018", 0}}) {
        TGeradorEFD g(CatalogoEFD(leiaute));
        const auto e116 = DoRegistro(BlocoE(g), "E116");
        EXPECT_EQ(std::count(e116.begin(), e116.end(), difal), linhas) << leiaute;
        LimpaClausulaIN(2);
    }
}
