#include "efd/current/U_GeradorEFD.h"
#include "support/Files.h"
#include "support/PgTest.h"

using namespace korvo;

namespace {

class GeradorEFD : public korvo::test::PgDemoTest {};

} // namespace

TEST_F(GeradorEFD, FileHasEveryBlockInOrderAndEndsWithBlock9)
{
    TGeradorEFD g;
    g.Entrada.CodigoEmpresa = 1;
    g.Entrada.DataInicial = EncodeDate(2025, 11, 1);
    g.Entrada.DataFinal = EncodeDate(2025, 11, 30);
    g.Entrada.CaminhoArquivo = ::testing::TempDir() + "/efd_gerador.txt";
    g.Gerar();
    std::string texto = korvo::test::ReadFile(g.Entrada.CaminhoArquivo);
    size_t ultimo = 0;
    for (const char* reg : {"|0990|", "|B001|", "|C001|", "|D001|", "|E001|", "|G001|", "|H001|", "|K001|", "|1001|",
                            "|1990|", "|9001|", "|9990|", "|9999|"}) {
        size_t at = texto.find(reg);
        ASSERT_NE(at, std::string::npos) << reg;
        EXPECT_GT(at, ultimo) << reg;
        ultimo = at;
    }
    std::remove(g.Entrada.CaminhoArquivo.c_str());
}
