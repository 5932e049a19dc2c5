// The content check reads each record's fields by the names the record
// table gives them in the file's layout: a code that a record names without
// its declaration, a declaration no record names, an inventory total apart
// from its items and a line of another layout's form are each caught.
#include "efd/ConfereEFD.h"

#include <gtest/gtest.h>

#include <algorithm>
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
