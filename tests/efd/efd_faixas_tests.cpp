// A trial row of an older layout code (a fixture, not a layout the module
// offers): the run writes only the records the record table's ranges give
// that code, blocks B, G and K only where their opening records exist.
#include "core/DateTime.h"
#include "efd/engine/U_GeradorEFD.h"
#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"
#include "support/Files.h"
#include "support/PgTest.h"
#include "NovembroDoDemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace korvo;

namespace {

class FaixasDeLeiaute : public test::PgDemoTest {
protected:
    // The records of the file's lines, in file order.
    std::vector<std::string> Registros(const TLeiauteEFD& l)
    {
        TCatalogoEFD c(l);
        DefinirConsultasGeracao(c);
        DefinirConsultasBloco0(c);
        DefinirConsultasBlocoC(c);
        DefinirConsultasBlocoD(c);
        DefinirConsultasBlocoE(c);
        DefinirConsultasBlocosBGH1(c);
        DefinirConsultasBlocoK(c);
        TGeradorEFD g(c);
        const korvo::test::PastaTemporaria temporaria;
        const std::string caminho = temporaria.Arquivo("faixas_" + l.Codigo + "_" + DbName() + ".txt");
        test::NovembroDoDemo(g, caminho);
        EXPECT_TRUE(g.Executar().ArquivoGerado);
        const std::string bruto = test::ReadFile(caminho);
        std::remove(caminho.c_str());
        std::vector<std::string> r;
        for (size_t i = 0; i + 6 <= bruto.size(); i = bruto.find("\r\n", i) + 2) {
            r.push_back(bruto.substr(i + 1, 4));
            if (r.back() == "9900") r.back() += ":" + bruto.substr(i + 6, 4);  // the record 9900 counts
            if (bruto.find("\r\n", i) == std::string::npos) break;
        }
        return r;
    }
};

} // namespace

TEST_F(FaixasDeLeiaute, ATrialOlderCodeWritesOnlyTheRecordsItsRangesGive)
{
    if (IsSkipped()) return;
    TLeiauteEFD l003 = LinhaLeiauteEFD("014");
    l003.Codigo = "003";  // before blocks G ("004"), K ("009") and B ("013")
    TLeiauteEFD l008 = l003;
    l008.Codigo = "008";  // block G, but not yet K ("009") or B
    const std::vector<std::string> de014 = Registros(LinhaLeiauteEFD("014"));
    const std::vector<std::string> de003 = Registros(l003);
    const std::vector<std::string> de008 = Registros(l008);
    // Expected by hand: which blocks each code has.
    const auto blocos = [](const std::vector<std::string>& regs) {
        std::string b;
        for (const std::string& r : regs)
            if (b.empty() || b.back() != r[0]) b += r[0];
        return b;
    };
    EXPECT_EQ(blocos(de014), "0BCDEGHK19");
    EXPECT_EQ(blocos(de003), "0CDEH19");
    EXPECT_EQ(blocos(de008), "0CDEGH19");
    for (const auto* regs : {&de003, &de008}) {
        for (const std::string& r : *regs) {
            const std::string codigo = r.substr(0, 4) == "9900" ? r.substr(5) : r;
            EXPECT_NE(codigo[0], 'B') << r;
            EXPECT_NE(codigo[0], 'K') << r;
        }
    }
    // Block 9 counts only the records written.
    std::set<std::string> contados;
    for (const std::string& r : de003)
        if (r.rfind("9900:", 0) == 0) contados.insert(r.substr(5));
    for (const std::string& r : de003)
        if (r.rfind("9900:", 0) != 0) {
            EXPECT_EQ(contados.count(r), 1u) << r;
        }
    for (const std::string& r : contados)
        if (r != "9900") {
            EXPECT_NE(std::find(de003.begin(), de003.end(), r), de003.end()) << r;
        }
}
