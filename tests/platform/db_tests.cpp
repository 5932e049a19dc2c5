/*
 * Tests the named-parameter SQL translation and the TQuery and connection layer against the
 * PostgreSQL server that the PgTest fixture provides. The first test is pure string work.
 * TranslateParams rewrites :name markers to $n positions and fills a list of names. The fixture
 * tests create tables with Exec and set SQL().SetText and ParamByName values. They then call Open
 * or ExecSQL and read results through FieldByName. They also cover one-way streaming, server error
 * state, transactions on Db() and record navigation.
 */
#include "db/Query.h"
#include "db/SqlText.h"
#include "support/PgTest.h"

#include <libpq-fe.h>

using namespace korvo;
using korvo::test::PgTest;

// Names are numbered in first-seen order, and a repeat reuses its number. :a becomes $1 both
// times, and :b becomes $2 because it matches the earlier :B. Name matching ignores case, and the
// list keeps the first spelling.
TEST(SqlText, TranslatesNamedParameters)
{
    std::vector<std::string> names;
    EXPECT_EQ(TranslateParams("select :a, :B, :a::date, ':x', \":y\" /* :z */ -- :w\n from t where c = :b", names),
              "select $1, $2, $1::date, ':x', \":y\" /* :z */ -- :w\n from t where c = $2");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "a");
    EXPECT_EQ(names[1], "B");
    // Dollar-quoted bodies are copied untouched, so := and :p inside $$ stay as they are. A
    // digit-only name such as :1 is still a parameter. The same vector comes back holding only
    // this call's name, so each call starts the list afresh.
    EXPECT_EQ(TranslateParams("do $$ begin x := :p; end $$; select :1", names), "do $$ begin x := :p; end $$; select $1");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "1");
}

class QueryTest : public PgTest {};

TEST_F(QueryTest, BindsByTypeAndReadsFields)
{
    // Each column gets its own typed setter below. The numeric column receives a float, and the
    // timestamp and date columns receive EncodeDateTime and EncodeDate values.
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

    // The SELECT also filters on the date column, so the date parameter must round-trip exactly
    // for the row to be found.
    q.SQL().SetText("SELECT * FROM t WHERE id = :id AND nome = :nome AND d = :d");
    q.ParamByName("id").SetInteger(7);
    q.ParamByName("nome").SetString("São Paulo");
    q.ParamByName("d").SetDate(EncodeDate(2025, 2, 1));
    q.Open();
    ASSERT_FALSE(q.Eof());
    // Field lookup ignores case: the column is id but ID is accepted, and an integer column reads
    // back as VarType::Integer.
    EXPECT_EQ(q.FieldByName("ID").Value().Type(), VarType::Integer);
    EXPECT_DOUBLE_EQ(q.FieldByName("valor").AsFloat(), 1234.5);
    EXPECT_EQ(q.FieldByName("nome").AsString(), "São Paulo");
    EXPECT_EQ(q.FieldByName("dt").AsDateTime(), EncodeDateTime(2025, 1, 31, 13, 45, 10));
    // A date converted to text uses day/month/year, so 1 February 2025 reads as 01/02/2025.
    EXPECT_EQ(q.FieldByName("d").Value().AsString(), "01/02/2025");
    EXPECT_EQ(q.FieldByName("b").Value().AsBytes(), (Bytes{0, 1, 255}));
    q.Next();
    EXPECT_TRUE(q.Eof());
    // Asking for an absent field raises EDatabaseError rather than giving an empty field.
    EXPECT_THROW(q.FieldByName("nope"), EDatabaseError);
}

TEST_F(QueryTest, NullParametersAndFields)
{
    TQuery q;
    // Clear after SetFloat sends the parameter as NULL, so the cast column v comes back null.
    // AsString on a null field gives an empty string.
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
    // 5000 rows are streamed by the outer query while the inner statement runs between its
    // fetches.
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
        // Only every thousandth row (1000, 2000, ..., 5000) is inserted, which is why seen ends
        // with 5 rows.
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
    // A one-way query cannot move backwards, so Prior raises.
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
        // The exception carries the server's SQLSTATE and a message naming the missing table.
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
    // The rollback removed the three rows. The second run below commits them.
    EXPECT_EQ(Scalar("SELECT count(*) FROM x"), "0");
    Db().StartTransaction();
    Db().Execute("INSERT INTO x VALUES (1), (2), (3)");
    Db().Commit();
    TQuery q;
    q.SQL().SetText("SELECT n FROM x ORDER BY n");
    q.Open();
    // A query opened normally counts all 3 rows and moves over them with Last, Prior and First.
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
