#include "efd/engine/U_ArquivoEFD.h"
#include "core/Exceptions.h"
#include "db/Query.h"
#include "frame/U_RotinasBanco.h"
#include "support/Files.h"
#include "support/PgTest.h"

#include <filesystem>
#include <fstream>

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
    const korvo::test::PastaTemporaria temporaria;
    std::string path = temporaria.Arquivo("efd_frame.txt");
    TArquivoEFD arq;
    arq.Criar(path);

    TQuery r0000;
    // The record table gives each record its fields: three for 0190, whatever the query has beyond them.
    r0000.SQL().SetText("SELECT '0190' REG, 'UN' UNID, ' ' DESCR, 'extra' FROM doc WHERE id = 1");
    r0000.Open();
    arq.GravarRegistro(r0000);
    arq.Armazenar("0190");
    arq.FecharBloco('0');  // no opening record of its own in this small file

    arq.AbrirBloco('B', false);
    arq.FecharBloco('B');

    TQuery c100, c170;
    // C410 has three fields; C195's are those before its "#FIM#" column.
    c100.SQL().SetText("SELECT 'C410' REG, num, ' ' VL, id FROM doc ORDER BY id");
    c170.SQL().SetText("SELECT 'C195' REG, n, descr, '#FIM#', 'x' FROM item WHERE doc = :doc ORDER BY n");
    c100.Open();
    arq.AbrirBloco('C', !c100.Eof());
    arq.GravarRegistros(c100, [&] {
        c170.Close();
        c170.ParamByName("doc").SetInteger(c100.FieldByName("id").AsInteger());
        c170.Open();
        arq.GravarRegistros(c170);
    });
    arq.Armazenar({"C410", "C195", "C190"});
    arq.FecharBloco('C');

    TQuery r9900;
    r9900.SQL().SetText(TArquivoEFD::SqlRegistro9900());
    arq.GravarBloco9(r9900);
    EXPECT_FALSE(arq.Aberto());
    arq.Confirmar();

    EXPECT_EQ(korvo::test::ReadFile(path),
              "|0190|UN||\r\n"
              "|0990|2|\r\n"
              "|B001|1|\r\n"
              "|B990|2|\r\n"
              "|C001|0|\r\n"
              "|C410|10||\r\n"
              "|C195|1|A\xE7\xFA""car|\r\n"
              "|C195|2||\r\n"
              "|C410|11||\r\n"
              "|C195|1|Caf\xE9|\r\n"
              "|C990|7|\r\n"
              "|9001|0|\r\n"
              "|9900|0190|1|\r\n"
              "|9900|0990|1|\r\n"
              "|9900|9001|1|\r\n"
              "|9900|B001|1|\r\n"
              "|9900|B990|1|\r\n"
              "|9900|C001|1|\r\n"
              "|9900|C195|3|\r\n"
              "|9900|C410|2|\r\n"
              "|9900|C990|1|\r\n"
              "|9900|9900|12|\r\n"
              "|9900|9990|1|\r\n"
              "|9900|9999|1|\r\n"
              "|9990|15|\r\n"
              "|9999|26|\r\n");
    std::remove(path.c_str());
}

// The file is written beside the target and takes its place only when
// confirmed; closed before that, it is discarded and the earlier file stays.
TEST_F(ArquivoEFD, WrittenUnderATemporaryNameAndPutInPlaceOnlyWhenConfirmed)
{
    LimpaClausulaIN(2);
    const korvo::test::PastaTemporaria temporaria;
    const std::string path = temporaria.Arquivo("efd_troca_" + DbName() + ".txt");
    std::ofstream(path, std::ios::binary) << "anterior\r\n";
    TQuery r9900;
    r9900.SQL().SetText(TArquivoEFD::SqlRegistro9900());
    {
        TArquivoEFD arq;
        arq.Criar(path);
        const std::string temporario = arq.CaminhoTemporario();
        EXPECT_EQ(std::filesystem::path(temporario).parent_path(), std::filesystem::path(path).parent_path());
        arq.AbrirBloco('B', false);
        arq.FecharBloco('B');
        arq.GravarBloco9(r9900);
        EXPECT_TRUE(std::filesystem::exists(temporario));
        EXPECT_EQ(korvo::test::ReadFile(path), "anterior\r\n");
        arq.Fechar();  // a run that fails after block 9
        EXPECT_FALSE(std::filesystem::exists(temporario));
        EXPECT_EQ(korvo::test::ReadFile(path), "anterior\r\n");

        arq.Criar(path);
        EXPECT_NE(arq.CaminhoTemporario(), temporario);  // a new name for each run
        arq.AbrirBloco('B', false);
        EXPECT_TRUE(arq.Aberto());
    }  // dropped while writing: discarded as well
    EXPECT_TRUE(korvo::test::SobrasAoLado(path).empty());
    EXPECT_EQ(korvo::test::ReadFile(path), "anterior\r\n");

    LimpaClausulaIN(2);
    TArquivoEFD arq;
    arq.Criar(path);
    arq.AbrirBloco('B', false);
    arq.FecharBloco('B');
    arq.GravarBloco9(r9900);
    arq.Confirmar();
    EXPECT_TRUE(korvo::test::SobrasAoLado(path).empty());
    EXPECT_TRUE(arq.CaminhoTemporario().empty());
    const std::string novo = korvo::test::ReadFile(path);
    EXPECT_EQ(novo.substr(0, 10), "|B001|1|\r\n");
    EXPECT_NE(novo.find("|9999|"), std::string::npos);
    arq.Fechar();  // after the file is in place closing changes nothing
    EXPECT_EQ(korvo::test::ReadFile(path), novo);
    std::remove(path.c_str());
}

// A target that is a folder is refused before anything is written.
TEST_F(ArquivoEFD, AFolderAsTargetIsRefusedAtOnce)
{
    const korvo::test::PastaTemporaria temporaria;
    const std::string path = temporaria.Arquivo("efd_pasta_" + DbName());
    std::filesystem::create_directories(path + "/dentro");
    TArquivoEFD arq;
    try {
        arq.Criar(path);
        FAIL() << "a folder was accepted";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "Não foi possível criar o arquivo " + path + ": o caminho é um diretório");
    }
    EXPECT_FALSE(arq.Aberto());
    EXPECT_TRUE(korvo::test::SobrasAoLado(path).empty());
    EXPECT_TRUE(std::filesystem::is_directory(path + "/dentro"));
    std::filesystem::remove_all(path);
}

namespace {

// A small file through the writer: a block without data and block 9.
void Escreve(TArquivoEFD& arq, const std::string& path, char bloco)
{
    LimpaClausulaIN(2);
    TQuery r9900;
    r9900.SQL().SetText(TArquivoEFD::SqlRegistro9900());
    arq.Criar(path);
    arq.AbrirBloco(bloco, false);
    arq.FecharBloco(bloco);
    arq.GravarBloco9(r9900);
}

} // namespace

// Two runs to one path: the second is refused while the first writes, and the
// file that lands is the first run's whole.
TEST_F(ArquivoEFD, ASecondRunToTheSamePathIsRefusedWhileTheFirstWrites)
{
    const korvo::test::PastaTemporaria temporaria;
    const std::string path = temporaria.Arquivo("efd_dois_" + DbName() + ".txt");
    std::remove(path.c_str());
    TArquivoEFD primeiro;
    Escreve(primeiro, path, 'B');
    TArquivoEFD segundo;
    try {
        segundo.Criar(path);
        FAIL() << "the second run was not refused";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "O arquivo " + path +
                                             " já está sendo gerado por outro processo. Aguarde o término e tente novamente.");
    }
    EXPECT_FALSE(segundo.Aberto());
    primeiro.Confirmar();
    EXPECT_EQ(korvo::test::ReadFile(path).substr(0, 10), "|B001|1|\r\n");
    // Once the first is done the path is free again.
    Escreve(segundo, path, 'G');
    segundo.Confirmar();
    EXPECT_EQ(korvo::test::ReadFile(path).substr(0, 10), "|G001|1|\r\n");
    EXPECT_TRUE(korvo::test::SobrasAoLado(path).empty());
    std::remove(path.c_str());
}

// A link planted where the file used to be written first leads nowhere: the
// file it points to stays as it was.
TEST_F(ArquivoEFD, ALinkPlantedAtATemporaryNameIsNeverFollowed)
{
    const korvo::test::PastaTemporaria temporaria;
    const std::string path = temporaria.Arquivo("efd_link_" + DbName() + ".txt");
    const std::string vitima = temporaria.Arquivo("efd_vitima_" + DbName() + ".txt");
    std::remove(path.c_str());
    std::remove((path + ".tmp").c_str());
    std::ofstream(vitima, std::ios::binary) << "outro arquivo do usuário\n";
    std::filesystem::create_symlink(vitima, path + ".tmp");
    TArquivoEFD arq;
    Escreve(arq, path, 'B');
    arq.Confirmar();
    EXPECT_EQ(korvo::test::ReadFile(vitima), "outro arquivo do usuário\n");
    EXPECT_EQ(korvo::test::ReadFile(path).substr(0, 10), "|B001|1|\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".tmp"));
    std::remove((path + ".tmp").c_str());
    std::remove(vitima.c_str());
    std::remove(path.c_str());
}

// A marker record's fields end at its "#FIM#" column: a row with the marker
// one column early or late is refused before its line is written.
TEST_F(ArquivoEFD, AMarkerRecordIsWrittenOnlyWithItsMarkerAfterItsFields)
{
    std::vector<std::string> linhas;
    TArquivoEFD arq([](const std::string&, double) {}, [&](const std::string& l) { linhas.push_back(l); });
    arq.Criar("");
    struct Caso {
        const char* sql;
        bool escreve;
    };
    const Caso casos[] = {
        {"SELECT 'C195' REG, '000001' COD_OBS, 'Texto' TXT_COMPL, '#FIM#' FIM, 9 ID_NOTA_FISCAL", true},
        {"SELECT 'C195' REG, '000001' COD_OBS, '#FIM#' FIM, 'Texto' TXT_COMPL", false},
        {"SELECT 'C195' REG, '000001' COD_OBS, 'Texto' TXT_COMPL, ' ' EXTRA, '#FIM#' FIM", false},
        {"SELECT 'C195' REG, '000001' COD_OBS, 'Texto' TXT_COMPL", false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.sql);
        TQuery q;
        q.SQL().SetText(k.sql);
        q.Open();
        if (k.escreve) arq.GravarRegistro(q);
        else EXPECT_THROW(arq.GravarRegistro(q), EDatabaseError);
    }
    EXPECT_EQ(linhas, std::vector<std::string>{"|C195|000001|Texto|"});
}

// An amount's or a quantity's field takes the file's decimal comma when its
// column gives the number's own text; the other fields keep their points.
TEST_F(ArquivoEFD, AnAmountsDecimalPointIsWrittenAsAComma)
{
    std::vector<std::string> linhas;
    TArquivoEFD arq([](const std::string&, double) {}, [&](const std::string& l) { linhas.push_back(l); });
    arq.Criar("");
    TQuery q;
    // C197: the adjustment's code and texts, then four amounts.
    q.SQL().SetText("SELECT 'C197', 'SP.0001', 'Nota 1.2', 'P.1', CAST(1234.5 AS varchar), '0,00',"
                    " CAST(-0.25 AS varchar), NULL");
    q.Open();
    arq.GravarRegistro(q);
    EXPECT_EQ(linhas, std::vector<std::string>{"|C197|SP.0001|Nota 1.2|P.1|1234,5|0,00|-0,25||"});
}
