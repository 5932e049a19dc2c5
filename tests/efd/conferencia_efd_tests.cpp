// The content check reads each record's fields by the names the record
// table gives them in the file's layout: a code that a record names without
// its declaration, a declaration no record names, an inventory total apart
// from its items and a line of another layout's form are each caught.
#include "efd/ConfereEFD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

using namespace korvo;

namespace {

bool Tem(const test::TConferenciaEFD& c, const std::string& texto)
{
    const auto& e = c.Erros();
    return std::any_of(e.begin(), e.end(), [&](const std::string& x) { return x.find(texto) != std::string::npos; });
}

} // namespace

TEST(ConferenciaEFD, CodesAndFieldsAreFoundByTheirNamesInTheLayout)
{
    const std::string arquivo =
        "|0000|019|0|01032025|31032025|EMPRESA|11222333000181||SP|110042490114|3550308|||A|1|\r\n"
        "|0001|0|\r\n"
        "|0200|P1|Produto|||UN|00|||||||\r\n"
        "|0200|P9|Outro|||UN|00|||||||\r\n"
        "|0220|CX|12,000000|7891234567895|\r\n"
        "|0990|6|\r\n"
        "|H001|0|\r\n"
        "|H005|31122024|10,00|01|\r\n"
        "|H010|P1|UN|1,000|5,00|5,00|0||||0,00|\r\n"
        "|H990|4|\r\n"
        "|K001|0|\r\n"
        "|K100|01032025|31032025|\r\n"
        "|K200|31032025|P2|1,000|0||\r\n"
        "|K990|4|\r\n"
        "|9001|0|\r\n"
        "|9990|2|\r\n"
        "|9999|17|\r\n";
    struct Caso {
        const char* leiaute;
        const char* erro;
        bool presente;
    };
    const Caso casos[] = {
        {"019", "line 3 (0200): UNID_INV refers to 'UN', not declared in 0190", true},
        {"019", "line 13 (K200): COD_ITEM refers to 'P2', not declared in 0200", true},
        {"019", "0200 declares 'P9', which no record names", true},
        {"019", "0200 declares 'P1'", false},  // H010 names it
        {"019", "line 8 (H005): VL_INV 10.00 but its H010 lines add up to 5.00", true},
        {"019", "line 5 (0220): 4 fields instead of 3", false},  // COD_BARRA exists from "016"
        {"016", "line 5 (0220): 4 fields instead of 3", false},
        {"015", "line 5 (0220): 4 fields instead of 3", true},
        {"014", "line 13 (K200): COD_ITEM refers to 'P2', not declared in 0200", true},
        {"019", "line 16 (9990): counts 2 lines of its block", true},  // 9001, 9990 and 9999
        {"019", "(0990): counts", false},
        {"019", "(K990): counts", false},
        {"019", "lines of the file", false},
        {"019", "no field", false},  // every name of the check is a field of its record
        {"014", "no field", false},
    };
    for (const Caso& k : casos) {
        const test::TConferenciaEFD c = test::ConfereEFD(arquivo, k.leiaute);
        EXPECT_EQ(Tem(c, k.erro), k.presente) << k.leiaute << ": " << k.erro << c.Relatorio();
    }
}

namespace {

// A line of the record in layout "019", its fields by name, the others empty.
std::string Linha(const std::string& reg, const std::map<std::string, std::string>& valores)
{
    std::string l = "|" + reg + "|";
    const std::vector<std::string> nomes = RegistroEFD(reg)->NomesCampos(LinhaLeiauteEFD("019"));
    for (size_t i = 1; i < nomes.size(); ++i) {
        auto it = valores.find(nomes[i]);
        l += (it == valores.end() ? std::string() : it->second) + "|";
    }
    return l + "\r\n";
}

// An input with IPI and a document adjustment of the kind of other credits,
// the ST to pay, the IPI assessment with an other credit, and a production:
// as the validator takes them, or with one fault in each.
std::string ArquivoDeRegras(bool comFaltas)
{
    std::string a = "|0000|019|0|01112025|30112025|EMPRESA|11222333000181||SP|110042490114|3550308|||A|0|\r\n";
    a += Linha("0001", {{"IND_MOV", "0"}});
    a += Linha("0015", {{"UF_ST", comFaltas ? "SP" : "MG"}, {"IE_ST", "0019876540009"}});
    a += Linha("0200", {{"COD_ITEM", "P1"}, {"DESCR_ITEM", "Revenda"}, {"UNID_INV", "UN"}, {"TIPO_ITEM", "00"}});
    a += Linha("0200", {{"COD_ITEM", "P2"}, {"DESCR_ITEM", "Acabado"}, {"UNID_INV", "UN"}, {"TIPO_ITEM", "04"}});
    a += Linha("C100", {{"IND_OPER", "0"}, {"IND_EMIT", "1"}, {"COD_MOD", "55"}, {"COD_SIT", "00"}, {"NUM_DOC", "10"},
                        {"VL_DOC", "110,00"}, {"VL_MERC", comFaltas ? "110,00" : "100,00"}, {"VL_BC_ICMS", "100,00"},
                        {"VL_ICMS", "18,00"}, {"VL_IPI", "10,00"}});
    a += Linha("C170", {{"NUM_ITEM", "1"}, {"COD_ITEM", "P1"}, {"VL_ITEM", "100,00"}, {"CST_ICMS", "000"}, {"CFOP", "1102"},
                        {"ALIQ_ICMS", "18,00"}, {"VL_BC_ICMS", "100,00"}, {"VL_ICMS", "18,00"},
                        {"CST_IPI", comFaltas ? "00" : "49"}, {"VL_IPI", "10,00"}});
    a += Linha("C190", {{"CST_ICMS", "000"}, {"CFOP", "1102"}, {"ALIQ_ICMS", "18,00"}, {"VL_OPR", "110,00"},
                        {"VL_BC_ICMS", "100,00"}, {"VL_ICMS", "18,00"}, {"VL_IPI", "10,00"}});
    a += Linha("C197", {{"COD_AJ", "SP10090001"}, {"VL_ICMS", "5,00"}});
    a += Linha("C800", {{"COD_MOD", "59"}, {"COD_SIT", "00"}, {"VL_CFE", "75,00"}});
    a += Linha("C850", {{"CST_ICMS", "060"}, {"CFOP", "5405"}, {"VL_OPR", "75,00"}});
    a += Linha("D100", {{"IND_OPER", "0"}, {"IND_EMIT", "1"}, {"COD_MOD", "07"}, {"COD_SIT", "00"}, {"NUM_DOC", "20"},
                        {"VL_DOC", "50,00"}, {"VL_SERV", "50,00"}});
    if (comFaltas) a += Linha("D110", {{"NUM_ITEM", "1"}, {"COD_ITEM", "P1"}, {"VL_SERV", "50,00"}, {"VL_OUT", "0,00"}});
    a += Linha("D190", {{"CST_ICMS", "090"}, {"CFOP", "1353"}, {"ALIQ_ICMS", "0,00"}, {"VL_OPR", "50,00"}});
    // A BP-e issued (of no amount, outside G110's share), with Exceção 6's fields filled and no D190 in
    // the faulty file, and one taken there.
    a += Linha("D100", {{"IND_OPER", "1"}, {"IND_EMIT", "0"}, {"COD_MOD", "63"}, {"COD_SIT", "00"}, {"NUM_DOC", "21"},
                        {"COD_PART", comFaltas ? "9905" : ""}, {"SUB", comFaltas ? "1" : ""},
                        {"IND_FRT", comFaltas ? "9" : ""}, {"VL_DOC", "0,00"},
                        {"VL_SERV", "0,00"}});
    if (!comFaltas) a += Linha("D190", {{"CST_ICMS", "040"}, {"CFOP", "5357"}, {"ALIQ_ICMS", "0,00"}, {"VL_OPR", "0,00"}});
    if (comFaltas) {
        a += Linha("D100", {{"IND_OPER", "0"}, {"IND_EMIT", "1"}, {"COD_MOD", "63"}, {"COD_SIT", "00"}, {"NUM_DOC", "22"},
                            {"VL_DOC", "30,00"}, {"VL_SERV", "30,00"}});
        a += Linha("D190", {{"CST_ICMS", "040"}, {"CFOP", "1357"}, {"ALIQ_ICMS", "0,00"}, {"VL_OPR", "30,00"}});
    }
    a += Linha("E110", {{"VL_TOT_CREDITOS", "18,00"}, {"VL_AJ_CREDITOS", comFaltas ? "0,00" : "5,00"},
                        {"DEB_ESP", "0,00"}});
    a += Linha("E200", {{"UF", "SP"}});
    a += Linha("E210", {{"VL_ICMS_RECOL_ST", "7,00"}, {"VL_SLD_DEV_ANT_ST", "7,00"}, {"VL_RETENCAO_ST", "7,00"}});
    a += Linha("E250", {{"COD_OR", comFaltas ? "003" : "002"}, {"VL_OR", "7,00"}});
    a += Linha("E500", {{"IND_APUR", "0"}});
    a += Linha("E510", {{"CFOP", "1102"}, {"CST_IPI", "49"}, {"VL_IPI", "10,00"}});
    a += Linha("E520", {{"VL_CRED_IPI", "10,00"}, {"VL_OC_IPI", "5,00"}, {"VL_SC_IPI", "15,00"}});
    a += Linha("E530", {{"IND_AJ", "1"}, {"VL_AJ", comFaltas ? "4,00" : "5,00"}, {"COD_AJ", "199"}});
    a += Linha("G110", {{"SOM_PARC", "10,00"}, {"VL_TRIB_EXP", "0,00"}, {"VL_TOTAL", comFaltas ? "0,00" : "75,00"},
                        {"IND_PER_SAI", "0,0000"}, {"ICMS_APROP", "0,00"}});
    a += Linha("G125", {{"COD_IND_BEM", "B1"}, {"VL_PARC_PASS", "10,00"}});
    a += Linha("H005", {{"DT_INV", "30112025"}, {"VL_INV", "30,00"}});
    a += Linha("H010", {{"COD_ITEM", "P1"}, {"QTD", comFaltas ? "3,000" : "2,000"},
                        {"VL_ITEM", comFaltas ? "30,00" : "20,00"}, {"IND_PROP", "0"}});
    if (!comFaltas)
        a += Linha("H010", {{"COD_ITEM", "P1"}, {"QTD", "1,000"}, {"VL_ITEM", "10,00"}, {"IND_PROP", "1"},
                            {"COD_PART", "6"}});
    a += Linha("K100", {});
    a += Linha("K200", {{"DT_EST", "30112025"}, {"COD_ITEM", "P1"}, {"QTD", "2,000"}, {"IND_EST", "0"}});
    a += Linha("K200", {{"DT_EST", "30112025"}, {"COD_ITEM", "P1"}, {"QTD", "1,000"}, {"IND_EST", "1"}, {"COD_PART", "6"}});
    a += Linha("K230", {{"COD_DOC_OP", "1"}, {"COD_ITEM", comFaltas ? "P1" : "P2"}, {"QTD_ENC", "1,000"}});
    return a;
}

} // namespace

// The validator's rules of the assessment and of production: E110's credit
// adjustments are the documents' adjustments of that kind, E250 takes only
// the obligations of the tax withheld, E510 lists each operation's CFOP and
// IPI CST, E530 adds up to E520's other credits, and block K produces only
// items of types 03 and 04; and the layout's own rules: 0015 lists other
// states than the company's own, C100's VL_MERC is the value of its items,
// G110 takes the share of every output (a CF-e's too), H010 splits an item by
// owner as K200 does, a note taken has no D110 (every Guia: "Não apresentar"),
// a BP-e has its D190 and, by D100's Exceção 6, neither SUB nor IND_FRT and no entry.
TEST(ConferenciaEFD, AssessmentAndProductionRules)
{
    struct Caso {
        const char* erro;
        bool comFaltas;
    };
    const Caso casos[] = {
        {"(E110): VL_AJ_CREDITOS 0.00 but the documents' credit adjustments add up to 5.00", true},
        {"(E250): COD_OR '003' is no obligation of the ICMS withheld", true},
        {"(C170): CFOP 1102 and IPI CST 00 without their E510 line", true},
        {"(E520): VL_OC_IPI 5.00 but its E530 credits add up to 4.00", true},
        {"(K230): produces item P1 of type 00", true},
        {"(0015): the company's own state SP as a substitute's", true},
        {"(C100): VL_MERC 110.00 but its C170 lines add up to 100.00", true},
        {"(G110): VL_TOTAL 0.00 but the month's outputs add up to 75.00", true},
        {"(H010): item P1 by owner 0/:3.00 but K200 of the day 0/:2.00 1/6:1.00", true},
        {"(D110): a D110 line under an entry", true},
        {"(D100): a BP-e without D190 lines", true},
        {"(D100): a BP-e with COD_PART", true},
        {"(D100): a BP-e with SUB", true},
        {"(D100): a BP-e with IND_FRT", true},
        {"(D100): a BP-e taken in D100", true},
    };
    const test::TConferenciaEFD errado = test::ConfereEFD(ArquivoDeRegras(true), "019");
    const test::TConferenciaEFD certo = test::ConfereEFD(ArquivoDeRegras(false), "019");
    for (const Caso& k : casos) {
        EXPECT_TRUE(Tem(errado, k.erro)) << k.erro << errado.Relatorio();
        EXPECT_FALSE(Tem(certo, k.erro)) << k.erro << certo.Relatorio();
    }
    for (const char* regra : {"the documents'", "no obligation", "E510", "E530", "produces item", "VL_AJ_DEBITOS",
                              "(0015)", "VL_MERC", "(G110)", "by owner", "under an entry", "a BP-e"})
        EXPECT_FALSE(Tem(certo, regra)) << regra << certo.Relatorio();
}
