// The layout table and the record table: each layout with its catalogue,
// each record with its parent and its query in every layout it exists in.
#include "efd/current/U_GeradorEFD.h"
#include "efd/current/U_LeiauteEFD.h"
#include "efd/current/U_RegistrosEFD.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvo;

TEST(RegistrosEFD, EveryRecordHasItsParentAndItsQueryInEachLayout)
{
    for (const TLeiauteEFD& l : LeiautesEFD()) {
        SCOPED_TRACE(l.Codigo);
        const TCatalogoEFD& c = CatalogoEFD(l.Codigo);
        EXPECT_EQ(&c.Leiaute(), &l);
        for (const TRegistroEFD& r : RegistrosEFD()) {
            if (!r.Existe(l)) continue;
            EXPECT_GE(r.NumeroCampos(l), 2) << r.Codigo;
            if (!r.Consulta.empty()) {
                EXPECT_TRUE(c.Contem(r.Consulta)) << r.Codigo << " " << r.Consulta;
            }
            if (r.Pai.empty()) continue;
            const TRegistroEFD* pai = RegistroEFD(r.Pai);
            ASSERT_NE(pai, nullptr) << r.Codigo;
            EXPECT_TRUE(pai->Existe(l)) << r.Codigo << " under " << r.Pai;
            EXPECT_EQ(pai->Codigo[0], r.Codigo[0]) << r.Codigo << " under " << r.Pai;
        }
    }
}

// The counts that a document's loop stores, as the reference run lists them.
TEST(RegistrosEFD, ADocumentsLoopStoresItsRecordsWithTheirChildren)
{
    const TLeiauteEFD& l = LinhaLeiauteEFD("019");
    EXPECT_EQ(RegistroEDescendentes("C100", l),
              (std::vector<std::string>{"C100", "C101", "C110", "C113", "C114", "C115", "C116", "C120", "C130", "C140",
                                        "C141", "C160", "C170", "C172", "C190", "C191", "C195", "C197"}));
    EXPECT_EQ(RegistroEDescendentes("D100", l),
              (std::vector<std::string>{"D100", "D101", "D110", "D120", "D130", "D160", "D162", "D190", "D195", "D197"}));
    EXPECT_EQ(RegistroEDescendentes("E300", l), (std::vector<std::string>{"E300", "E310", "E311", "E316"}));
    EXPECT_EQ(RegistroEDescendentes("K290", l), (std::vector<std::string>{"K290", "K291", "K292"}));
}

// Fields that differ between layouts, and records that only some layouts have.
TEST(RegistrosEFD, FieldsAndRecordsByLayout)
{
    struct Caso {
        const char* registro;
        const char* leiaute;
        int campos;  // 0: not in the layout
    };
    const Caso casos[] = {
        {"C500", "014", 33}, {"C500", "019", 40}, {"0220", "015", 3}, {"0220", "016", 4}, {"0220", "019", 4},
        {"1600", "015", 4},  {"1600", "016", 0},  {"1601", "015", 0}, {"1601", "016", 6}, {"K290", "014", 0},
        {"K290", "015", 4},  {"0210", "015", 4},  {"0210", "016", 0}, {"C113", "019", 10}, {"K010", "016", 0},
    };
    for (const Caso& c : casos) {
        TLeiauteEFD l;
        l.Codigo = c.leiaute;
        const TRegistroEFD* r = RegistroEFD(c.registro);
        ASSERT_NE(r, nullptr) << c.registro;
        EXPECT_EQ(r->NumeroCampos(l), c.campos) << c.registro << " in " << c.leiaute;
    }
    EXPECT_TRUE(RegistroEFD("C113")->AteMarcador);
    EXPECT_FALSE(RegistroEFD("C170")->AteMarcador);
}

// The choices in which the runs of the layouts differ are the rows' columns.
TEST(LeiautesEFD, TheRowsOfTheCurrentLayouts)
{
    const TLeiauteEFD* l018 = LeiauteEFD("018");
    const TLeiauteEFD* l019 = LeiauteEFD("019");
    ASSERT_NE(l018, nullptr);
    ASSERT_NE(l019, nullptr);
    EXPECT_EQ(LeiauteEFD("099"), nullptr);
    EXPECT_EQ(l018->NomeJanela, "F_ExportacaoEFD316");
    EXPECT_EQ(l019->NomeJanela, "F_ExportacaoEFD318");
    EXPECT_EQ(l018->Empresas, TEmpresasEFD::CnpjEInscricaoAparados);
    EXPECT_EQ(l019->Empresas, TEmpresasEFD::CnpjEInscricao);
    EXPECT_FALSE(l018->ProducaoComBlocoKParcial);
    EXPECT_TRUE(l019->ProducaoComBlocoKParcial);
    EXPECT_FALSE(l018->ItemConjuntoComPeso);
    EXPECT_TRUE(l018->MiudosConjuntoPorItem);
    EXPECT_FALSE(l019->MiudosConjuntoPorItem);
    EXPECT_TRUE(l019->Desde("018"));
    EXPECT_FALSE(l018->Desde("019"));
}
