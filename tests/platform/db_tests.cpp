#include "db/Query.h"
#include "db/SqlText.h"
#include "support/PgTest.h"

#include <libpq-fe.h>

using namespace korvo;
using korvo::test::PgTest;

TEST(SqlText, TranslatesNamedParameters)
{
    std::vector<std::string> names;
    EXPECT_EQ(TranslateParams("select :a, :B, :a::date, ':x', \":y\" /* :z */ -- :w\n from t where c = :b", names),
              "select $1, $2, $1::date, ':x', \":y\" /* :z */ -- :w\n from t where c = $2");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "a");
    EXPECT_EQ(names[1], "B");
    EXPECT_EQ(TranslateParams("do $$ begin x := :p; end $$; select :1", names), "do $$ begin x := :p; end $$; select $1");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "1");
}

TEST(SqlText, EscapeStringsAndWrittenPlaceholdersKeepTheirMeaning)
{
    std::vector<std::string> names;
    // A quote escaped with a backslash does not end an E'' literal: what follows stays inside it.
    EXPECT_EQ(TranslateParams("select E'it\\'s :no', :sim, e'\\\\', :outro", names),
              "select E'it\\'s :no', $1, e'\\\\', $2");
    EXPECT_EQ(names, (std::vector<std::string>{"sim", "outro"}));
    // Outside an E literal the backslash is an ordinary character.
    EXPECT_EQ(TranslateParams("select 'a\\', :p", names), "select 'a\\', $1");
    // A "$1" written in the text keeps its number; named ones come after it.
    EXPECT_EQ(TranslateParams("select $1, :a, :a, $2x, :b", names), "select $1, $3, $3, $2x, $4");
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(TranslateParams("select '$7', :a", names), "select '$7', $1");
}

TEST(SqlText, TrailingClausesAtTheOuterLevelOnly)
{
    struct Caso { const char* sql; size_t order; size_t limit; } casos[] = {
        {"select a from t order by a", 16, std::string::npos},
        {"select a from t order by a limit 2", 16, 27},
        {"select a, \"order by\" from t", std::string::npos, std::string::npos},
        {"select where_x, ordered from t_where_order where 1 = 1", std::string::npos, std::string::npos},
        {"select (select b from u order by b limit 1) from t", std::string::npos, std::string::npos},
        {"select string_agg(a, ',' order by a) from t", std::string::npos, std::string::npos},
        {"select 'order by' from t -- order by x\n", std::string::npos, std::string::npos},
        {"select a from t for update", std::string::npos, 16},
        {"select a from t order by a union all select b from u", std::string::npos, std::string::npos},
        {"select a from t union select b from u order by 1 offset 1", 38, 49},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        TrailingClauses t = FindTrailingClauses(c.sql);
        EXPECT_EQ(t.orderBy, c.order);
        EXPECT_EQ(t.limit, c.limit);
    }
}

class QueryTest : public PgTest {};

TEST_F(QueryTest, TextWithANulIsRefusedNotCut)
{
    Exec("CREATE TABLE t (nome text)");
    TQuery q;
    q.SQL().SetText("INSERT INTO t VALUES (:nome)");
    q.ParamByName("nome").SetString(std::string("antes\0depois", 12));
    try {
        q.ExecSQL();
        FAIL() << "a text with a NUL was accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "Parameter 'nome' holds a NUL character, which a text cannot carry");
    }
    EXPECT_EQ(test::Scalar(Conn(), "SELECT count(*) FROM t"), "0");
    // Bytes carry a NUL whole.
    q.SQL().SetText("SELECT length(CAST(:b AS bytea)) AS n");
    q.ParamByName("b").SetBlob(Bytes{'a', 0, 'b'});
    q.Open();
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 3);
}

TEST_F(QueryTest, SortingByATitleWorksOnAnyQuery)
{
    Exec("CREATE TABLE t_where_order (id integer, ordered text, where_x integer)");
    Exec("INSERT INTO t_where_order VALUES (1, 'c', 30), (2, 'a', 10), (3, 'b', 20), (4, 'd', 5)");
    const std::string kW = kClausulaWhere, kO = kClausulaOrderBy;
    struct Caso {
        const char* nome;
        std::vector<std::string> sql;
        std::string esperado;  // ids in the order the rows come
    } casos[] = {
        // An ORDER BY of the query's own between the markers gives way to the title's.
        {"own order", {"SELECT id, ordered, where_x FROM t_where_order", "WHERE id > 0", kW, " ORDER BY id DESC", kO},
         "2,3,1,4"},
        // A row limit: the rows the query gives are sorted, not others.
        {"limit", {"SELECT id, ordered, where_x FROM t_where_order ORDER BY id LIMIT 2", kW, kO}, "2,1"},
        // Names holding "where" and "order", no markers at all.
        {"names", {"SELECT id, ordered, where_x FROM t_where_order WHERE where_x > 5"}, "2,3,1"},
        // A marker only on the first line.
        {"first line", {kO + " SELECT id, ordered FROM t_where_order ORDER BY id"}, "2,3,1,4"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TQuery q;
        q.SQL().Assign(c.sql);
        for (int vez = 0; vez < 2; ++vez) {  // a second click replaces the first sort
            ReplaceOrderBy(q.SQL(), "ORDER BY " + QuoteName("ordered"), vez == 1);
            q.Open();
            std::string ids;
            for (q.First(); !q.Eof(); q.Next()) ids += (ids.empty() ? "" : ",") + q.FieldByName("id").AsString();
            EXPECT_EQ(ids, c.esperado) << q.SQL().Text();
            q.Close();
        }
    }
    // Sorting outside: twice by the same column, descending the second time, one wrapper.
    TQuery q;
    q.SQL().SetText("SELECT id, ordered FROM t_where_order ORDER BY id LIMIT 3");
    SortOutside(q.SQL(), "ORDER BY \"ordered\" ASC");
    EXPECT_EQ(OuterOrder(q.SQL()), "ORDER BY \"ordered\" ASC");
    SortOutside(q.SQL(), "ORDER BY \"ordered\" DESC");
    EXPECT_EQ(q.SQL().Count(), 4);
    q.Open();
    std::string ids;
    for (q.First(); !q.Eof(); q.Next()) ids += (ids.empty() ? "" : ",") + q.FieldByName("id").AsString();
    EXPECT_EQ(ids, "1,3,2");
}

TEST_F(QueryTest, BindsByTypeAndReadsFields)
{
    Exec("CREATE TABLE t (id integer, valor numeric(15,2), nome varchar(20), dt timestamp(0), d date, b bytea)");
    TQuery q;
    q.SQL().SetText("INSERT INTO t VALUES (:id, :valor, :nome, :dt, :d, :b)");
    q.ParamByName("id").SetInteger(7);
    q.ParamByName("valor").SetFloat(1234.5);
    q.ParamByName("nome").SetString("São Paulo");
    q.ParamByName("dt").SetDateTime(EncodeDateTime(2025, 1, 31, 13, 45, 10));
    q.ParamByName("d").SetDate(EncodeDate(2025, 2, 1));
    q.ParamByName("b").SetBlob(Bytes{0, 1, 255});
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 1);

    q.SQL().SetText("SELECT * FROM t WHERE id = :id AND nome = :nome AND d = :d");
    q.ParamByName("id").SetInteger(7);
    q.ParamByName("nome").SetString("São Paulo");
    q.ParamByName("d").SetDate(EncodeDate(2025, 2, 1));
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("ID").Value().Type(), VarType::Integer);
    EXPECT_DOUBLE_EQ(q.FieldByName("valor").AsFloat(), 1234.5);
    EXPECT_EQ(q.FieldByName("nome").AsString(), "São Paulo");
    EXPECT_EQ(q.FieldByName("dt").AsDateTime(), EncodeDateTime(2025, 1, 31, 13, 45, 10));
    EXPECT_EQ(q.FieldByName("d").Value().AsString(), "01/02/2025");
    EXPECT_EQ(q.FieldByName("b").Value().AsBytes(), (Bytes{0, 1, 255}));
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_THROW(q.FieldByName("nope"), EDatabaseError);
}

TEST_F(QueryTest, NullParametersAndFields)
{
    TQuery q;
    q.SQL().SetText("SELECT CAST(:v AS numeric) AS v, NULL::text AS t");
    q.ParamByName("v").SetFloat(0);
    q.ParamByName("v").Clear();
    q.Open();
    EXPECT_TRUE(q.FieldByName("v").IsNull());
    EXPECT_TRUE(q.FieldByName("t").IsNull());
    EXPECT_EQ(q.FieldByName("t").AsString(), "");
}

TEST_F(QueryTest, UniDirectionalStreamsWhileOtherStatementsRun)
{
    Exec("CREATE TABLE big AS SELECT g AS n FROM generate_series(1, 5000) g");
    Exec("CREATE TABLE seen (n integer)");
    TQuery outer;
    outer.UniDirectional = true;
    outer.SQL().SetText("SELECT n FROM big WHERE n > :min ORDER BY n");
    outer.ParamByName("min").SetInteger(0);
    outer.Open();
    TQuery inner;
    inner.SQL().SetText("INSERT INTO seen VALUES (:n)");
    inner.Prepare();
    int count = 0;
    int64_t last = 0;
    while (!outer.Eof()) {
        last = outer.FieldByName("n").AsLargeInt();
        if (last % 1000 == 0) {
            inner.ParamByName("n").SetInteger(static_cast<int>(last));
            inner.ExecSQL();
        }
        ++count;
        outer.Next();
    }
    EXPECT_EQ(count, 5000);
    EXPECT_EQ(last, 5000);
    EXPECT_EQ(Scalar("SELECT count(*) FROM seen"), "5");
    EXPECT_THROW(outer.Prior(), EDatabaseError);
}

TEST_F(QueryTest, ServerErrorsCarryTheirState)
{
    TQuery q;
    q.SQL().SetText("SELECT * FROM tabela_que_nao_existe");
    try {
        q.Open();
        FAIL() << "no error";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.SqlState(), "42P01");
        EXPECT_NE(e.Message().find("tabela_que_nao_existe"), std::string::npos);
    }
}

TEST_F(QueryTest, TransactionsAndNavigation)
{
    Exec("CREATE TABLE x (n integer)");
    Db().StartTransaction();
    EXPECT_TRUE(Db().InTransaction());
    Db().Execute("INSERT INTO x VALUES (1), (2), (3)");
    Db().Rollback();
    EXPECT_EQ(Scalar("SELECT count(*) FROM x"), "0");
    Db().StartTransaction();
    Db().Execute("INSERT INTO x VALUES (1), (2), (3)");
    Db().Commit();
    TQuery q;
    q.SQL().SetText("SELECT n FROM x ORDER BY n");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
    q.Last();
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 3);
    q.Prior();
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 2);
    q.First();
    EXPECT_EQ(q.FieldByName("n").AsInteger(), 1);
    // Changing the SQL closes the query.
    q.SQL().Add("");
    EXPECT_FALSE(q.Active());
}
