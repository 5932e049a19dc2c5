// Block C's big month streams read on extra connections at the same time:
// the block is the same line for line as when the run's connection reads
// them alone, and a failure on an extra connection's stream ends the block
// with no extra connection left open and the queries back on the run's database.
#include "GeradorEFDFixture.h"

#include "efd/engine/U_GeradorEFD_BlocoC_Mes.h"

#include <chrono>
#include <functional>
#include <thread>

using namespace korvo;

namespace {

class BlocoCParalela : public test::GeradorEFDDemo {
protected:
    std::vector<std::string> BlocoC(const TCatalogoEFD& c, bool paralela)
    {
        TGeradorEFD g(c);
        g.LeituraParalela = paralela;
        Prepara(g);
        g.BlocoC();
        std::vector<std::string> r;
        for (const std::string& l : Linhas(g))
            if (l.rfind("|C", 0) == 0) r.push_back(l);
        return r;
    }

    // Other sessions on the test's database now.
    int SessoesAgora()
    {
        return std::stoi(Scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                                " AND pid <> pg_backend_pid()"));
    }
    // The same, once those that are ending have gone.
    int OutrasSessoes(int esperadas)
    {
        int n = SessoesAgora();
        // A closed connection's server process leaves a moment after the client.
        for (int i = 0; i < 100 && n != esperadas; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            n = SessoesAgora();
        }
        return n;
    }
};

} // namespace

TEST_F(BlocoCParalela, SameBlockWithAndWithoutExtraConnections)
{
    const TCatalogoEFD& c = CatalogoEFD("019");
    const std::vector<std::string> sozinha = BlocoC(c, false);
    const std::vector<std::string> paralela = BlocoC(c, true);
    // The demo month has documents with items, summaries and adjustments.
    for (const char* reg : {"C100", "C170", "C190", "C195"})
        EXPECT_FALSE(DoRegistro(sozinha, reg).empty()) << reg;
    EXPECT_EQ(paralela, sozinha);
    EXPECT_EQ(OutrasSessoes(0), 0);
}

TEST_F(BlocoCParalela, FailureOnAnExtraConnectionEndsTheBlockAndClosesThem)
{
    // The item stream fails wherever it runs on a session other than the
    // run's own: the run's connection reading alone gets through.
    const std::string principal = Scalar("SELECT pg_backend_pid()");
    TCatalogoEFD c = CatalogoEFD("019");
    const std::string nome = std::string("Q_RegistroC170") + SufixoMes();
    c.Definir(nome, "SELECT falha_.* FROM (" + c.Sql(nome) + ") falha_ WHERE 1 / CASE WHEN pg_backend_pid() = " +
                        principal + " THEN falha_.\"DOC_ID_\" ELSE falha_.\"DOC_ID_\" * 0 END IS NOT NULL");
    const int antes = OutrasSessoes(0);
    const std::vector<std::string> sozinha = BlocoC(c, false);
    EXPECT_FALSE(DoRegistro(sozinha, "C170").empty());

    TGeradorEFD g(c);
    Prepara(g);
    try {
        g.BlocoC();
        ADD_FAILURE() << "the block went on after its item stream failed";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.SqlState(), "22012") << e.what();  // the stream's own error, division by zero
    }
    EXPECT_EQ(OutrasSessoes(antes), antes);
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(g.Q(nome).DatabaseName(), "Data_Base");
    EXPECT_EQ(g.Q("Q_RegistroC100").DatabaseName(), "Data_Base");

    // The same generator reads alone afterwards, with the same block as before.
    g.LeituraParalela = false;
    g.Arquivo().Criar(caminho_);
    g.BlocoC();
    std::vector<std::string> depois;
    for (const std::string& l : Linhas(g))
        if (l.rfind("|C", 0) == 0) depois.push_back(l);
    EXPECT_EQ(depois, sozinha);
}

namespace {

// A run that counts the sessions beside it while block 0 is written, and
// can fail there.
class GeradorQueConta : public TGeradorEFD {
public:
    using TGeradorEFD::TGeradorEFD;
    std::function<int()> contar;
    int durante = -1;
    bool falhar = false;
    void Bloco0() override
    {
        durante = contar();
        if (falhar) throw EDatabaseError("falha no bloco 0");
        TGeradorEFD::Bloco0();
    }
};

} // namespace

TEST_F(BlocoCParalela, TheMonthStreamsStartBeforeBlock0AndTheFileIsTheSame)
{
    const TCatalogoEFD& c = CatalogoEFD("019");
    auto arquivo = [&](bool paralela, int& durante) {
        GeradorQueConta g(c);
        g.LeituraParalela = paralela;
        g.contar = [&] { return SessoesAgora(); };
        test::NovembroDoDemo(g, caminho_);
        EXPECT_TRUE(g.Executar().ArquivoGerado);
        durante = g.durante;
        return test::ReadFile(caminho_);
    };
    int sozinha = -1, paralela = -1;
    const std::string s = arquivo(false, sozinha);
    const std::string p = arquivo(true, paralela);
    EXPECT_NE(s.find("|C170|"), std::string::npos);
    EXPECT_EQ(p, s);
    EXPECT_EQ(sozinha, 0);
    EXPECT_GT(paralela, 0);  // the readers were at their streams during block 0
    EXPECT_EQ(OutrasSessoes(0), 0);

    // A run that fails before block C leaves none of them open.
    GeradorQueConta g(c);
    g.contar = [&] { return SessoesAgora(); };
    g.falhar = true;
    test::NovembroDoDemo(g, caminho_);
    EXPECT_THROW(g.Executar(), EDatabaseError);
    EXPECT_GT(g.durante, 0);
    EXPECT_EQ(OutrasSessoes(0), 0);
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(g.Q("Q_RegistroC100").DatabaseName(), "Data_Base");
}
