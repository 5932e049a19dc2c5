#include "frame/U_RotinasBanco.h"
#include "db/Query.h"
#include "support/PgTest.h"

#include <QImage>
#include <libpq-fe.h>
#include <stdexcept>
#include <unistd.h>

using namespace korvo;
using korvo::test::PgDemoTest;
using korvo::test::PgTest;

namespace {

class RotinasBanco : public PgDemoTest {
protected:
    void TearDown() override
    {
        PermiteLogAuditoria = false;
        PgDemoTest::TearDown();
    }
    std::string LogCount() { return Scalar("SELECT count(*) FROM korvo.log_korvo"); }
};

} // namespace

TEST_F(RotinasBanco, ConfigurationCompanyAndUser)
{
    EXPECT_EQ(ValorConfig("validar_inscricao_estadual").AsInteger(), 1);
    Exec("DELETE FROM korvo.config_korvo");
    EXPECT_TRUE(ValorConfig("validar_inscricao_estadual").IsNull());

    EXPECT_EQ(EmpresaAtual().AsInteger(), 0);
    Exec("SELECT pkg_korvo.set_empresa(1)");
    EXPECT_EQ(EmpresaAtual().AsInteger(), 1);

    EXPECT_EQ(NomeEmpresa(0), "<Todas>");
    EXPECT_EQ(NomeEmpresa(-3), "<Todas>");
    EXPECT_EQ(NomeEmpresa(99), "");
    Exec("UPDATE korvo_fis.empresa SET razao_social = 'São João Ltda' WHERE codigo_empresa = 1");
    EXPECT_EQ(NomeEmpresa(1), "SãO JOãO LTDA");  // only a to z become capitals

    EXPECT_EQ(UsuarioBanco(), "POSTGRES");
    EXPECT_EQ(LogotipoEmpresa(), nullptr);
    Exec("UPDATE korvo_fis.empresa SET logotipo = '\\x00ff'::bytea");
    EXPECT_EQ(LogotipoEmpresa(), nullptr);  // not a picture: nothing, no error
}

TEST_F(RotinasBanco, AuditRowOnlyWhenAllConditionsHold)
{
    Exec("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'korvo') THEN "
         "CREATE ROLE korvo LOGIN; END IF; END $$");
    Exec("GRANT korvo_user TO korvo");
    struct Case { int ativa; bool usuarioKorvo; bool permitido; bool grava; } cases[] = {
        {1, false, true, false},
        {0, true, true, false},
        {0, false, false, false},
        {0, false, true, true},
    };
    for (const Case& c : cases) {
        Exec("DELETE FROM korvo.log_korvo");
        Exec("UPDATE korvo.config_korvo SET ativa_log_auditoria = " + std::to_string(c.ativa));
        if (c.usuarioKorvo) Exec("SET SESSION AUTHORIZATION korvo");
        PermiteLogAuditoria = c.permitido;
        GravaLogAuditoria("observação", "GERAR", "TF_Teste");
        if (c.usuarioKorvo) Exec("RESET SESSION AUTHORIZATION");
        EXPECT_EQ(LogCount(), c.grava ? "1" : "0") << c.ativa << c.usuarioKorvo << c.permitido;
    }
    EXPECT_EQ(Scalar("SELECT usuario || '|' || form || '|' || action || '|' || observacao FROM korvo.log_korvo"),
              "POSTGRES|TF_Teste|GERAR|observação");
    EXPECT_EQ(Scalar("SELECT abs(extract(epoch from data - localtimestamp(0))) < 60 FROM korvo.log_korvo"), "t");
}

TEST_F(RotinasBanco, AuditRowLeavesTheCallersTransactionAlone)
{
    Exec("UPDATE korvo.config_korvo SET ativa_log_auditoria = 0");
    Exec("CREATE TABLE pendente (n integer)");
    PermiteLogAuditoria = true;
    Db().StartTransaction();
    Db().Execute("INSERT INTO pendente VALUES (1)");
    GravaLogAuditoria(std::string(5000, 'x'), "A", "F");  // too long: the insert fails silently
    GravaLogAuditoria("ok", "A", "F");
    EXPECT_TRUE(Db().InTransaction());
    Db().Execute("INSERT INTO pendente VALUES (2)");  // the transaction is still usable
    Db().Rollback();
    EXPECT_EQ(Scalar("SELECT count(*) FROM pendente"), "0");
    EXPECT_EQ(LogCount(), "0");  // nothing was committed behind the caller's back
    GravaLogAuditoria("fora", "A", "F");
    EXPECT_EQ(LogCount(), "1");
}

TEST_F(RotinasBanco, BuscaValorWithAndWithoutCondition)
{
    EXPECT_EQ(BuscaValor("KORVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "", Variant(1)).AsString(), "SP");
    EXPECT_EQ(BuscaValor("KORVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "UF = 'SP'", Variant(1.0)).AsString(), "SP");
    EXPECT_TRUE(BuscaValor("KORVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "UF = 'RJ'", Variant(1)).IsNull());
    EXPECT_TRUE(BuscaValor("KORVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "", Variant(2)).IsNull());
    EXPECT_EQ(BuscaValor("KORVO_FIS.EMPRESA", "CODIGO_EMPRESA", "'E'||to_char(codigo_empresa, 'FM99999')", "",
                         Variant("E1"))
                  .AsInteger(),
              1);
    // The key is always a bound value, whatever it holds.
    EXPECT_TRUE(BuscaValor("KORVO_FIS.EMPRESA", "UF", "UF", "", Variant("SP' OR '1'='1")).IsNull());
}

TEST_F(RotinasBanco, ProximoSequencial)
{
    EXPECT_EQ(ProximoSequencial("  korvo.seq_log_korvo  "), 1.0);
    EXPECT_EQ(ProximoSequencial("KORVO.SEQ_LOG_KORVO"), 2.0);
    for (const char* nome : {" korvo.nao_existe ", "korvo.config_korvo", "x; drop table korvo.log_korvo"}) {
        try {
            ProximoSequencial(nome);
            FAIL() << nome;
        } catch (const EDatabaseError& e) {
            std::string bare = std::string(nome);
            bare = bare.substr(bare.find_first_not_of(' '), bare.find_last_not_of(' ') - bare.find_first_not_of(' ') + 1);
            EXPECT_EQ(e.Message(), "Sequence " + bare + " não existe!");
        }
    }
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.log_korvo"), "0");
    // Other failures keep the server's own error.
    Exec("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'sem_direito') THEN "
         "CREATE ROLE sem_direito; END IF; END $$");
    Exec("GRANT USAGE ON SCHEMA korvo TO sem_direito");
    Exec("SET ROLE sem_direito");
    try {
        ProximoSequencial("korvo.seq_log_korvo");
        FAIL();
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.SqlState(), "42501");
    }
    Exec("RESET ROLE");
}

TEST_F(RotinasBanco, AlternaBlocosSQLRoundTrip)
{
    const std::string original =
        "SELECT codigo_empresa FROM korvo_fis.empresa WHERE 1 = 1\n"
        "/*FILTRO(R) AND uf = ::uf FILTRO(R)*/\n"
        "/*FILTRO(R) AND codigo_empresa = ::empresa::::numeric FILTRO(R)*/\n"
        "/*OUTRO(R) AND 1 = 0 OUTRO(R)*/";
    TQuery q;
    q.SQL().SetText(original);
    EXPECT_EQ(q.Params().Count(), 0);
    AlternaBlocosSQL(q, {"FILTRO"}, true);
    EXPECT_EQ(q.SQL().Text(),
              "SELECT codigo_empresa FROM korvo_fis.empresa WHERE 1 = 1\n"
              "/*FILTRO(I)*/ AND uf = :uf /*FILTRO(F)*/\n"
              "/*FILTRO(I)*/ AND codigo_empresa = :empresa::numeric /*FILTRO(F)*/\n"
              "/*OUTRO(R) AND 1 = 0 OUTRO(R)*/");
    q.ParamByName("uf").SetString("SP");
    q.ParamByName("empresa").SetInteger(1);
    q.Open();
    EXPECT_EQ(q.FieldByName("codigo_empresa").AsInteger(), 1);
    AlternaBlocosSQL(q, {"FILTRO"}, true);  // already active: unchanged
    EXPECT_FALSE(q.Active());
    AlternaBlocosSQL(q, {"FILTRO", "NENHUM"}, false);
    EXPECT_EQ(q.SQL().Text(), original);

    TQuery semFim;
    semFim.SQL().SetText("SELECT 1 /*X(R) AND a = ::a");
    AlternaBlocosSQL(semFim, {"X"}, true);
    EXPECT_EQ(semFim.SQL().Text(), "SELECT 1 /*X(R) AND a = ::a");
}

TEST(TextRoutines, ReplaceJoinAndIif)
{
    EXPECT_EQ(SubstituiTexto("aaa", "aa", "b"), "ba");
    EXPECT_EQ(SubstituiTexto("a.b.c", ".", ".."), "a..b..c");
    EXPECT_EQ(SubstituiTexto("abc", "", "x"), "abc");
    EXPECT_EQ(JuntaLinhas("  um \r\n\r\n\tdois\n tres  "), "um  dois tres");
    EXPECT_EQ(IIF(Variant(true), Variant(1), Variant(2)).AsInteger(), 1);
    EXPECT_EQ(IIF(Variant(0), Variant(1), Variant(2)).AsInteger(), 2);
}

class ClausulaIn : public PgTest {};

TEST_F(ClausulaIn, ValueColumnFollowsTheType)
{
    LimpaClausulaIN(7);  // no rows: nothing happens
    InsereClausulaIN(7, Variant(15));
    InsereClausulaIN(7, Variant("15"));
    InsereClausulaIN(7, Variant(EncodeDate(2025, 1, 31)));
    InsereClausulaIN(7, Variant(2.5));
    InsereClausulaIN(7, Variant::OfSmallInt(3));
    InsereClausulaIN(7, Variant(EncodeDateTime(2025, 1, 31, 10, 20, 30)));
    EXPECT_EQ(Scalar("SELECT string_agg(coalesce(numero::text, '-') || '/' || coalesce(caracter, '-') || '/' || "
                     "coalesce(to_char(data, 'DD/MM/YYYY HH24:MI:SS'), '-'), ' ' ORDER BY ctid) FROM korvo.clausula_in_dados "
                     "WHERE chave = 7"),
              "15/-/- -/15/- -/-/31/01/2025 00:00:00 2.5/-/- 3/-/- -/-/31/01/2025 10:20:30");
    for (const Variant& v : {Variant(), Variant(true), Variant(int64_t{5}), Variant::OfWord(5), Variant(Bytes{1})}) {
        try {
            InsereClausulaIN(7, v);
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Tipo de dado inválido!");
        }
    }
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 7"), "6");
    LimpaClausulaIN(7);
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 7"), "0");
}

TEST_F(ClausulaIn, ABatchWritesItsRowsAsSingleInsertsWouldInTheirOrder)
{
    TLoteClausulaIN lote;
    lote.Incluir(7, Variant(15));
    lote.Incluir(8, Variant("a\"b\\c,{d} e"));
    lote.Incluir(7, Variant(2.5));
    lote.Incluir(8, Variant("NULL"));
    lote.Incluir(7, Variant("15"));
    lote.Incluir(7, Variant(EncodeDateTime(2025, 1, 31, 10, 20, 30)));
    lote.Incluir(8, Variant(""));
    lote.Incluir(7, Variant(800000001.0));
    try {
        lote.Incluir(7, Variant(true));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Tipo de dado inválido!");
    }
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave IN (7, 8)"), "0");  // not before Gravar
    lote.Gravar();
    lote.Gravar();  // nothing left to write
    const std::string linhas = "SELECT string_agg(coalesce(numero::text, '-') || '/' || coalesce('[' || caracter || ']', '-') || '/' || "
                               "coalesce(to_char(data, 'DD/MM/YYYY HH24:MI:SS'), '-'), ' ' ORDER BY ctid) FROM korvo.clausula_in_dados "
                               "WHERE chave = ";
    // Each key's rows in the order they came, each in the column of its type.
    EXPECT_EQ(Scalar(linhas + "7"), "15/-/- 2.5/-/- 800000001/-/- -/[15]/- -/-/31/01/2025 10:20:30");
    EXPECT_EQ(Scalar(linhas + "8"), "-/[a\"b\\c,{d} e]/- -/[NULL]/- -/[]/-");
    LimpaClausulaIN(7);
    LimpaClausulaIN(8);
}

// Rows staged in arrays go in batches of the size given: a full batch is in
// the table before the list ends, every row in its order and columns.
TEST_F(ClausulaIn, RowsInArraysGoInBatchesInTheirOrder)
{
    Exec("CREATE TABLE lote_teste (n serial, a text, b text)");
    TQuery inc;
    inc.SQL().SetText("INSERT INTO lote_teste (a, b) SELECT * FROM unnest(CAST(:A AS text[]), CAST(:B AS text[]))");
    TLinhasEmArranjos linhas(inc, {"A", "B"}, 2);
    const std::string tabela = "SELECT coalesce(string_agg(coalesce('[' || a || ']', '-') || '/' || coalesce('[' || b || ']', '-'), ' ' "
                               "ORDER BY n), '') FROM lote_teste";
    linhas.Linha({"a\"b\\c,{d} e", std::nullopt});
    EXPECT_EQ(Scalar(tabela), "");
    linhas.Linha({"NULL", ""});
    EXPECT_EQ(Scalar(tabela), "[a\"b\\c,{d} e]/- [NULL]/[]");  // a full batch goes at once
    linhas.Linha({"x", "y"});
    linhas.Linha({std::nullopt, "z"});
    linhas.Linha({"w", "v"});
    EXPECT_EQ(Scalar("SELECT count(*) FROM lote_teste"), "4");
    EXPECT_THROW(linhas.Linha({"um"}), std::logic_error);
    linhas.Incluir();
    linhas.Incluir();  // nothing left
    EXPECT_EQ(Scalar(tabela), "[a\"b\\c,{d} e]/- [NULL]/[] [x]/[y] -/[z] [w]/[v]");
}

TEST_F(ClausulaIn, EachDatabaseSessionSeesOnlyItsOwnKeys)
{
    PGconn* other = OpenConnection();
    InsereClausulaIN(5, Variant(1));
    test::Exec(other, "INSERT INTO korvo.clausula_in (chave, numero) VALUES (5, 2)");
    EXPECT_EQ(Scalar("SELECT string_agg(numero::text, ',') FROM korvo.clausula_in WHERE chave = 5"), "1");
    EXPECT_EQ(test::Scalar(other, "SELECT string_agg(numero::text, ',') FROM korvo.clausula_in WHERE chave = 5"), "2");
    test::Exec(other, "DELETE FROM korvo.clausula_in WHERE chave = 5");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 5"), "1");
    LimpaClausulaIN(5);
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in_dados"), "0");
}

TEST_F(ClausulaIn, RowsOfEndedSessionsAreRemoved)
{
    PGconn* other = OpenConnection();
    test::Exec(other, "INSERT INTO korvo.clausula_in (chave, numero) VALUES (9, 1)");
    std::string pid = test::Scalar(other, "SELECT pg_backend_pid()");
    CloseConnection(other);
    // a new session cleans up once the old backend is gone
    for (int i = 0; i < 50 && Scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid) != "0"; ++i)
        usleep(20000);
    PGconn* third = OpenConnection();
    test::Exec(third, "SELECT korvo.sessao_atual()");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in_dados WHERE chave = 9"), "0");
}
