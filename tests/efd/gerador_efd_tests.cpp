#include "efd/engine/U_GeradorEFD.h"
#include "support/Files.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

using namespace korvo;

namespace {

class GeradorEFD : public korvo::test::PgDemoTest {};

} // namespace

TEST_F(GeradorEFD, FileHasEveryBlockInOrderAndEndsWithBlock9)
{
    // The run checks the period's configuration first; a stand-in while block 0 has no 0100 query.
    TCatalogoEFD c = CatalogoEFD019();
    if (!c.Contem("Q_Registro0100"))
        c.Definir("Q_Registro0100",
                  "SELECT '0100' REG FROM KORVO_FIS.APURACAO_ICMS WHERE ID_APURACAO_ICMS = :id_apuracao_icms");
    TGeradorEFD g(c);
    g.Entrada.CodigoEmpresa = 1;
    g.Entrada.IdApuracaoIcms = 2;
    g.Entrada.DataInicial = EncodeDate(2025, 11, 1);
    g.Entrada.DataFinal = EncodeDate(2025, 11, 30);
    const korvo::test::PastaTemporaria temporaria;
    g.Entrada.CaminhoArquivo = temporaria.Arquivo("efd_gerador.txt");
    Application().EnsureQt();
    EXPECT_TRUE(g.Executar().ArquivoGerado);
    std::string texto = korvo::test::ReadFile(g.Entrada.CaminhoArquivo);
    size_t ultimo = 0;
    for (const char* reg : {"|0990|", "|B001|", "|C001|", "|D001|", "|E001|", "|G001|", "|H001|", "|K001|", "|1001|",
                            "|1990|", "|9001|", "|9990|", "|9999|"}) {
        size_t at = texto.find(std::string("\n") + reg);  // a record, not a field with the same text
        ASSERT_NE(at, std::string::npos) << reg;
        EXPECT_GT(at, ultimo) << reg;
        ultimo = at;
    }
    std::remove(g.Entrada.CaminhoArquivo.c_str());
}
