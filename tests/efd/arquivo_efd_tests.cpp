#include "efd/current/U_ArquivoEFD.h"
#include "db/Query.h"
#include "frame/U_RotinasBanco.h"
#include "support/Files.h"
#include "support/PgTest.h"


using namespace korvo;

namespace {

class ArquivoEFD : public korvo::test::PgTest {};

} // namespace

TEST_F(ArquivoEFD, BlockFrameCountsAndBlock9)
{
    Exec("CREATE TABLE doc (id integer, num text)");
    Exec("CREATE TABLE item (doc integer, n integer, descr text)");
    Exec("INSERT INTO doc VALUES (1, '10'), (2, '11')");
    Exec("INSERT INTO item VALUES (1, 1, 'Açúcar  '), (1, 2, NULL), (2, 1, 'Café')");
    LimpaClausulaIN(2);
    std::string path = ::testing::TempDir() + "/efd_frame.txt";
    TArquivoEFD arq;
    arq.Criar(path);

    TQuery r0000;
    r0000.SQL().SetText("SELECT '0000' REG, '019' COD_VER, ' ' NOME, 'extra' FROM doc WHERE id = 1");
    r0000.Open();
    arq.GravarRegistro(r0000, 3);
    arq.Armazenar("0000");
    arq.FecharBloco('0');  // 0000 has no opening record of its own in this small file

    arq.AbrirBloco('B', false);
    arq.FecharBloco('B');

    TQuery c100, c170;
    c100.SQL().SetText("SELECT 'C100' REG, num, id FROM doc ORDER BY id");
    c170.SQL().SetText("SELECT 'C170' REG, n, descr, '#FIM#', 'x' FROM item WHERE doc = :doc ORDER BY n");
    c100.Open();
    arq.AbrirBloco('C', !c100.Eof());
    arq.GravarRegistros(c100, 2, [&] {
        c170.Close();
        c170.ParamByName("doc").SetInteger(c100.FieldByName("id").AsInteger());
        c170.Open();
        arq.GravarRegistros(c170, 0);
    });
    arq.Armazenar({"C100", "C170", "C190"});
    arq.FecharBloco('C');

    TQuery r9900;
    r9900.SQL().SetText(TArquivoEFD::SqlRegistro9900());
    arq.GravarBloco9(r9900);
    EXPECT_FALSE(arq.Aberto());

    EXPECT_EQ(korvo::test::ReadFile(path),
              "|0000|019||\r\n"
              "|0990|2|\r\n"
              "|B001|1|\r\n"
              "|B990|2|\r\n"
              "|C001|0|\r\n"
              "|C100|10|\r\n"
              "|C170|1|A\xE7\xFA""car|\r\n"
              "|C170|2||\r\n"
              "|C100|11|\r\n"
              "|C170|1|Caf\xE9|\r\n"
              "|C990|7|\r\n"
              "|9001|0|\r\n"
              "|9900|0000|1|\r\n"
              "|9900|0990|1|\r\n"
              "|9900|9001|1|\r\n"
              "|9900|B001|1|\r\n"
              "|9900|B990|1|\r\n"
              "|9900|C001|1|\r\n"
              "|9900|C100|2|\r\n"
              "|9900|C170|3|\r\n"
              "|9900|C990|1|\r\n"
              "|9900|9900|12|\r\n"
              "|9900|9990|1|\r\n"
              "|9900|9999|1|\r\n"
              "|9990|15|\r\n"
              "|9999|26|\r\n");
    std::remove(path.c_str());
}
