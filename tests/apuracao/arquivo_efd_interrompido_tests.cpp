// A run killed after its file is written leaves the earlier file and no stamp.
#include "apuracao/U_ApuracaoGravacao.h"
#include "efd/engine/U_ArquivoEFD.h"
#include "db/Database.h"
#include "support/Files.h"
#include "support/PgTest.h"

#include <libpq-fe.h>

#include <csignal>
#include <cstdio>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

using namespace korvo;

namespace {

class ArquivoInterrompido : public test::PgDemoTest {};

std::string Carimbo(test::PgTest&, PGconn* c)
{
    return test::Scalar(c, "SELECT concat_ws('|', data_geracao_efd IS NOT NULL, arquivo_efd_fiscal IS NOT NULL)"
                           " FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 1");
}

} // namespace

TEST_F(ArquivoInterrompido, AKillAfterTheFileIsWrittenLeavesTheEarlierFileAndNoStamp)
{
    const korvo::test::PastaTemporaria temporaria;
    const std::string path = temporaria.Arquivo("efd_morto_" + DbName() + ".txt");
    std::ofstream(path, std::ios::binary) << "|0000|anterior|\r\n";
    const std::string conninfo = test::TestConninfo(DbName());
    std::fflush(nullptr);
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        // The child is another program run: its own session, killed while its stamp is not yet committed.
        PGconn* c = PQconnectdb(conninfo.c_str());
        if (PQstatus(c) != CONNECTION_OK) ::_exit(3);
        TDatabase::Get("Data_Base").SetHandle(c);
        try {
            TArquivoEFD a([](const std::string&, double) {});
            a.Criar(path);
            a.GravarLinha({"0000", "novo"});
            a.Confirmar([](const std::string& conteudo) {
                RegistraArquivoApuracao(Variant(1), "EFD", conteudo);
                ::kill(::getpid(), SIGKILL);
            });
        } catch (...) {
            ::_exit(4);
        }
        ::_exit(5);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(estado)) << "child ended with " << WEXITSTATUS(estado);
    EXPECT_EQ(WTERMSIG(estado), SIGKILL);
    EXPECT_EQ(test::ReadFile(path), "|0000|anterior|\r\n");
    EXPECT_EQ(Carimbo(*this, Conn()), "f|f");

    // The next run to the path is not held up by the dead one, and clears what it left.
    TArquivoEFD a([](const std::string&, double) {});
    a.Criar(path);
    a.GravarLinha({"0000", "novo"});
    a.Confirmar([](const std::string& conteudo) { RegistraArquivoApuracao(Variant(1), "EFD", conteudo); });
    EXPECT_EQ(test::ReadFile(path), "|0000|novo|\r\n");
    EXPECT_EQ(Carimbo(*this, Conn()), "t|t");
    EXPECT_EQ(test::Scalar(Conn(), "SELECT convert_from(arquivo_efd_fiscal, 'LATIN1') FROM korvo_fis.apuracao_icms"
                                   " WHERE id_apuracao_icms = 1"),
              "|0000|novo|\r\n");
    EXPECT_TRUE(test::SobrasAoLado(path).empty());
    std::remove(path.c_str());
}
