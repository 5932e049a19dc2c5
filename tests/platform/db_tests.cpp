#include "db/Query.h"
#include "db/ReadTransaction.h"
#include "db/SqlText.h"
#include "support/PgTest.h"

#include <libpq-fe.h>

#include <memory>
#include <vector>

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

TEST_F(QueryTest, ANumericColumnKeepsTheServersTextOnlyWhenAsked)
{
    // Read whole and streamed: the named numeric columns as the server wrote
    // them, the others (and a text column of the name) as before.
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "read whole");
        TQuery q;
        q.UniDirectional = streamed;
        q.KeepNumericText("a");
        q.KeepNumericText("C");
        q.SQL().SetText("SELECT x.v::numeric(20,4) a, x.v::numeric(20,4) b, '7.50' c, NULL::numeric d"
                        " FROM (VALUES ('12.5'), ('-0.0001'), ('123456789012345.6789')) x (v) ORDER BY 1 DESC");
        q.KeepNumericText("d");
        q.Open();
        const std::vector<std::pair<std::string, double>> esperadas = {
            {"123456789012345.6789", 123456789012345.6789}, {"12.5000", 12.5}, {"-0.0001", -0.0001}};
        for (const auto& [texto, numero] : esperadas) {
            ASSERT_FALSE(q.Eof());
            EXPECT_EQ(q.FieldByName("a").Value().Type(), VarType::String);
            EXPECT_EQ(q.FieldByName("a").DataType(), TFieldType::String);
            EXPECT_EQ(q.FieldByName("a").AsString(), texto);
            EXPECT_EQ(q.FieldByName("b").Value().Type(), VarType::Double);
            EXPECT_DOUBLE_EQ(q.FieldByName("b").AsFloat(), numero);
            EXPECT_EQ(q.FieldByName("c").AsString(), "7.50");
            EXPECT_TRUE(q.FieldByName("d").IsNull());
            q.Next();
        }
        EXPECT_TRUE(q.Eof());
        // It outlives closing and opening again.
        q.Close();
        q.Open();
        EXPECT_EQ(q.FieldByName("a").AsString(), "123456789012345.6789");
    }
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

namespace {

// A streaming query over "SELECT n, n * n, 'v' || n FROM generate_series(1, count)".
std::unique_ptr<TQuery> Stream(int count)
{
    auto q = std::make_unique<TQuery>();
    q->UniDirectional = true;
    q->SQL().SetText("SELECT g AS n, g::bigint * g AS quadrado, 'v' || g AS texto FROM generate_series(1, :total) g");
    q->ParamByName("total").SetInteger(count);
    q->Open();
    return q;
}

// The row a stream must give at position n, written out by hand.
std::string Expected(int64_t n) { return std::to_string(n) + "|" + std::to_string(n * n) + "|v" + std::to_string(n); }

std::string RowOf(TQuery& q)
{
    return q.Fields(0).AsString() + "|" + q.Fields(1).AsString() + "|" + q.Fields(2).AsString();
}

} // namespace

// Streams on one connection take turns with each other and with other
// statements; each still gives its own rows, in order, none lost or doubled.
TEST_F(QueryTest, InterleavedStreamsOnOneConnectionGiveTheirOwnRows)
{
    Exec("CREATE TABLE marca (n integer)");
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
        Exec("DELETE FROM marca");
        if (inTransaction) Db().StartTransaction();
        const int sizes[] = {7001, 4000, 2000, 1};
        std::vector<std::unique_ptr<TQuery>> streams;
        for (int s : sizes) streams.push_back(Stream(s));
        TQuery insert;
        insert.SQL().SetText("INSERT INTO marca VALUES (:n)");
        std::vector<int> read(streams.size(), 0);
        bool any = true;
        for (int step = 0; any; ++step) {
            any = false;
            for (size_t i = 0; i < streams.size(); ++i) {
                TQuery& q = *streams[i];
                // Each stream moves at its own pace, so their batches run out at different times.
                for (size_t k = 0; k <= i && !q.Eof(); ++k) {
                    ++read[i];
                    ASSERT_EQ(RowOf(q), Expected(read[i])) << "stream " << i;
                    q.Next();
                }
                any = any || !q.Eof();
            }
            if (step % 700 == 0) {
                insert.ParamByName("n").SetInteger(step);
                insert.ExecSQL();
            }
        }
        for (size_t i = 0; i < streams.size(); ++i) EXPECT_EQ(read[i], sizes[i]) << "stream " << i;
        if (inTransaction) Db().Commit();
        // The first stream takes 7001 steps; a mark every 700th.
        EXPECT_EQ(Scalar("SELECT string_agg(n::text, ',' ORDER BY n) FROM marca"),
                  "0,700,1400,2100,2800,3500,4200,4900,5600,6300,7000");
    }
}

// Row 5000 divides by zero: the rows before it arrive, the error comes on the
// Next that asks for that batch, and the statements run while it was on its
// way work. (Outside a transaction a held cursor is computed whole when
// declared, so there the error comes on Open.)
// A stream opened ahead has its first batch on the way while other streams,
// here on a second connection made like the first, are opened; Open then
// gives every row in order. One closed before Open leaves no cursor behind.
TEST_F(QueryTest, StreamsOpenedAheadOnTwoConnectionsGiveTheirOwnRows)
{
    TDatabase segunda("Segunda");
    segunda.OpenLike(Db());
    TQuery pid("Segunda");
    pid.SQL().SetText("SELECT pg_backend_pid()::text, current_database()::text");
    pid.Open();
    EXPECT_NE(pid.Fields(0).AsString(), Scalar("SELECT pg_backend_pid()"));
    EXPECT_EQ(pid.Fields(1).AsString(), DbName());
    pid.Close();

    TQuery lida;
    lida.SQL().SetText("SELECT 1");
    EXPECT_THROW(lida.OpenAhead(), EDatabaseError);  // only a stream opens ahead

    auto preparar = [](TQuery& q, int total) {
        q.UniDirectional = true;
        q.SQL().SetText("SELECT g AS n, g::bigint * g AS quadrado, 'v' || g AS texto FROM generate_series(1, :total) g");
        q.ParamByName("total").SetInteger(total);
        q.OpenAhead();
        EXPECT_TRUE(q.Opening());
        EXPECT_FALSE(q.Active());
    };
    TQuery a, b("Segunda"), descartada("Segunda");
    preparar(a, 4500);
    preparar(b, 2001);
    preparar(descartada, 3000);
    descartada.Close();
    EXPECT_FALSE(descartada.Opening());
    for (TQuery* q : {&a, &b}) {
        q->Open();
        EXPECT_FALSE(q->Opening());
    }
    int64_t na = 0, nb = 0;
    while (!a.Eof() || !b.Eof()) {
        if (!a.Eof()) {
            EXPECT_EQ(RowOf(a), Expected(++na));
            a.Next();
        }
        if (!b.Eof()) {
            EXPECT_EQ(RowOf(b), Expected(++nb));
            b.Next();
        }
    }
    EXPECT_EQ(na, 4500);
    EXPECT_EQ(nb, 2001);
    pid.SQL().SetText("SELECT count(*)::text FROM pg_cursors WHERE name LIKE 'korvo_cur_%'");
    pid.Open();
    EXPECT_EQ(pid.Fields(0).AsString(), "0");
}

TEST_F(QueryTest, AnErrorInALaterBatchSurfacesOnItsOwnQuery)
{
    Exec("CREATE TABLE anotado (n integer)");
    for (bool inTransaction : {true}) {
        Exec("DELETE FROM anotado");
        if (inTransaction) Db().StartTransaction();
        TQuery q;
        q.UniDirectional = true;
        q.SQL().SetText("SELECT g AS n, 10 / (5000 - g) AS r FROM generate_series(1, 10000) g");
        q.Open();
        TQuery other;
        other.SQL().SetText("INSERT INTO anotado VALUES (:n)");
        int64_t last = 0;
        bool raised = false;
        try {
            while (!q.Eof()) {
                last = q.FieldByName("n").AsLargeInt();
                if (last % 1000 == 0) {
                    other.ParamByName("n").SetInteger(static_cast<int>(last));
                    other.ExecSQL();
                }
                q.Next();
            }
        } catch (const EDBEngineError& e) {
            raised = true;
            EXPECT_EQ(e.SqlState(), "22012");
        }
        EXPECT_TRUE(raised);
        EXPECT_EQ(last, 4000);  // every row of the batches before the failing one
        q.Close();
        TQuery check;
        check.SQL().SetText("SELECT string_agg(n::text, ',' ORDER BY n) AS s FROM anotado");
        check.Open();
        EXPECT_EQ(check.FieldByName("s").AsString(), "1000,2000,3000,4000");
        check.Close();
        if (inTransaction) {
            Db().Commit();
            EXPECT_FALSE(Db().InTransaction());
        }
        EXPECT_EQ(Scalar("SELECT count(*) FROM anotado"), "4");
    }
}

// Several streams of one connection have their next batches on the way at
// once, one after another. When the first of them fails (row 5000 divides by
// zero, in the batch of rows 4001 to 6000), its error comes on its own Next;
// the fetches sent after it met the aborted transaction, so their streams
// fetch those batches again and give every row, in order; the transaction
// goes on and commits what ran meanwhile.
TEST_F(QueryTest, AFailingFetchAheadOfOthersStaysWithItsQuery)
{
    Exec("CREATE TABLE anotado (n integer)");
    Db().StartTransaction();
    TQuery falha;
    falha.UniDirectional = true;
    falha.SQL().SetText("SELECT g AS n, 10 / (5000 - g) AS r FROM generate_series(1, 10000) g");
    falha.Open();
    auto b = Stream(9000);
    auto c = Stream(7001);
    TQuery insert;
    insert.SQL().SetText("INSERT INTO anotado VALUES (:n)");
    auto anota = [&](int n) {
        insert.ParamByName("n").SetInteger(n);
        insert.ExecSQL();
    };
    auto avanca = [](TQuery& q, int64_t& lidas, int quantas) {
        for (int i = 0; i < quantas && !q.Eof(); ++i) {
            ++lidas;
            ASSERT_EQ(RowOf(q), Expected(lidas));
            q.Next();
        }
    };
    int64_t nb = 0, nc = 0, nf = 0;
    // Each stream's second batch is taken, so the failing third of the first
    // stream goes out before the third of the second, and both before either is asked for.
    for (int i = 0; i < 2000; ++i, ++nf) falha.Next();
    avanca(*b, nb, 2000);
    avanca(*c, nc, 100);
    anota(1);
    bool raised = false;
    try {
        for (; !falha.Eof(); ++nf) falha.Next();
    } catch (const EDBEngineError& e) {
        raised = true;
        EXPECT_EQ(e.SqlState(), "22012");
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(nf, 3999);  // on the last row of the batches before the failing one
    EXPECT_EQ(falha.FieldByName("n").AsLargeInt(), 4000);
    falha.Close();
    anota(2);
    while (!b->Eof() || !c->Eof()) {
        avanca(*b, nb, 300);
        avanca(*c, nc, 700);
    }
    EXPECT_EQ(nb, 9000);
    EXPECT_EQ(nc, 7001);
    anota(3);
    EXPECT_TRUE(Db().InTransaction());
    Db().Commit();
    EXPECT_EQ(Scalar("SELECT string_agg(n::text, ',' ORDER BY n) FROM anotado"), "1,2,3");
}

// Closing one stream collects every fetch on the way on the connection: the
// others keep theirs and go on to their last rows, and no cursor is left.
TEST_F(QueryTest, ClosingOneStreamKeepsTheOthersBatches)
{
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
        if (inTransaction) Db().StartTransaction();
        auto a = Stream(6000);
        auto b = Stream(5000);
        int64_t nb = 0;
        for (int i = 0; i < 2500; ++i) a->Next();
        for (; nb < 2500; b->Next()) ASSERT_EQ(RowOf(*b), Expected(++nb));
        a->Close();
        while (!b->Eof()) {
            ASSERT_EQ(RowOf(*b), Expected(++nb));
            b->Next();
        }
        EXPECT_EQ(nb, 5000);
        b.reset();
        if (inTransaction) Db().Commit();
        EXPECT_EQ(Scalar("SELECT count(*) FROM pg_cursors"), "0");
        EXPECT_EQ(Scalar("SELECT 40 + 2"), "42");
    }
}

// Closing or destroying a stream with a fetch on its way, or closing the
// database, leaves the connection free for the next statement.
TEST_F(QueryTest, ClosingMidStreamLeavesTheConnectionFree)
{
    auto q = Stream(10000);
    for (int i = 0; i < 2500; ++i) q->Next();
    EXPECT_EQ(RowOf(*q), Expected(2501));
    q->Close();
    EXPECT_EQ(Scalar("SELECT count(*) FROM pg_cursors"), "0");
    q->Open();  // opened again it starts over
    EXPECT_EQ(RowOf(*q), Expected(1));
    q.reset();
    EXPECT_EQ(Scalar("SELECT 40 + 2"), "42");
    EXPECT_EQ(Scalar("SELECT count(*) FROM pg_cursors"), "0");

    q = Stream(10000);
    Db().StartTransaction();
    Db().Execute("CREATE TABLE depois (n integer)");
    Db().Commit();
    Db().Close();  // releases the adopted connection: the fetch is collected first
    EXPECT_FALSE(q->Active());
    Exec("INSERT INTO depois VALUES (1)");
    EXPECT_EQ(Scalar("SELECT count(*) FROM depois"), "1");
}

// A commit while a fetch is on its way commits, and the stream goes on to its last row.
TEST_F(QueryTest, CommitWithAFetchOnItsWay)
{
    Exec("CREATE TABLE gravado (n integer)");
    Db().StartTransaction();
    auto q = Stream(6500);
    for (int i = 0; i < 10; ++i) q->Next();
    Db().Execute("INSERT INTO gravado VALUES (11)");
    Db().Commit();
    EXPECT_FALSE(Db().InTransaction());
    PGconn* other = OpenConnection();
    EXPECT_EQ(test::Scalar(other, "SELECT string_agg(n::text, ',') FROM gravado"), "11");
    int64_t n = 10;
    while (!q->Eof()) {
        ++n;
        ASSERT_EQ(RowOf(*q), Expected(n));
        q->Next();
    }
    EXPECT_EQ(n, 6500);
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

// A read in a transaction of its own only when none is open, rolled back
// unless concluded; no just-in-time planning, cursors planned for all their
// rows and cheap reads by index while the guards live, the session's settings
// back after.
TEST_F(QueryTest, ReadInATransactionOfItsOwnWithoutJitAndWithWholeCursors)
{
    Exec("CREATE TABLE lido (n integer)");
    const std::string jit = Scalar("SHOW jit");
    Db().Execute("SET cursor_tuple_fraction = 0.25");
    Db().Execute("SET random_page_cost = 3");
    for (bool concluir : {false, true}) {
        TLeituraEmTransacao leitura;
        EXPECT_TRUE(leitura.Propria());
        EXPECT_TRUE(Db().InTransaction());
        {
            TSemCompilacaoJit semJit;
            TCursoresLidosInteiros inteiros;
            TLeiturasAleatoriasBaratas porIndice;
            EXPECT_EQ(Scalar("SHOW jit"), "off");
            EXPECT_EQ(Scalar("SHOW cursor_tuple_fraction"), "1");
            EXPECT_EQ(Scalar("SHOW random_page_cost"), "1.1");
            Db().Execute("INSERT INTO lido VALUES (1)");
        }
        EXPECT_EQ(Scalar("SHOW jit"), jit);
        EXPECT_EQ(Scalar("SHOW cursor_tuple_fraction"), "0.25");
        EXPECT_EQ(Scalar("SHOW random_page_cost"), "3");
        if (concluir) leitura.Concluir();
    }
    // A cheaper setting of the session's own is kept.
    Db().Execute("SET random_page_cost = 0.5");
    {
        TLeiturasAleatoriasBaratas porIndice;
        EXPECT_EQ(Scalar("SHOW random_page_cost"), "0.5");
    }
    EXPECT_EQ(Scalar("SHOW random_page_cost"), "0.5");
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(Scalar("SELECT count(*) FROM lido"), "1");  // the one concluded
    Db().StartTransaction();
    {
        TLeituraEmTransacao dentro;
        EXPECT_FALSE(dentro.Propria());
        dentro.Concluir();
    }
    EXPECT_TRUE(Db().InTransaction());  // the caller's stays open
    Db().Rollback();
}

// Readers beside the run's connection see what its snapshot saw, not a
// later commit; they take its session settings and the state the caller
// names; their queries go back to the run's database when they end. Without
// a read transaction of the run they share one snapshot of their own.
TEST_F(QueryTest, ReadersBesideTheRunReadItsSnapshotAsItsSession)
{
    Exec("CREATE TABLE visto (n integer); INSERT INTO visto VALUES (1), (2)");
    Db().Execute("SET DateStyle = 'SQL, DMY'");
    Db().Execute("SELECT set_config('teste.chave', '42', false)");
    auto confere = [&](const std::string& antes) {
        auto leitores = TLeiturasParalelas::Abrir(2, "SELECT 'teste.chave', current_setting('teste.chave')");
        ASSERT_NE(leitores, nullptr);
        test::Exec(OpenConnection(), "INSERT INTO visto VALUES (0)");
        std::vector<std::unique_ptr<TQuery>> qs;
        for (int i = 0; i < 2; ++i) {
            qs.push_back(std::make_unique<TQuery>());
            TQuery& q = *qs.back();
            q.UniDirectional = true;
            q.SQL().SetText("SELECT count(*)::text AS n, current_setting('teste.chave') AS chave,"
                            " current_setting('DateStyle') AS datas, pg_backend_pid()::text AS pid FROM visto");
            leitores->Antecipar(q);
        }
        std::vector<std::string> pids;
        for (auto& q : qs) {
            q->Open();
            EXPECT_EQ(q->FieldByName("n").AsString(), antes);
            EXPECT_EQ(q->FieldByName("chave").AsString(), "42");
            EXPECT_EQ(q->FieldByName("datas").AsString(), "SQL, DMY");
            pids.push_back(q->FieldByName("pid").AsString());
            q->Close();
        }
        const std::string principal = Scalar("SELECT pg_backend_pid()");
        EXPECT_NE(pids[0], pids[1]);  // each on a reader of its own
        for (const std::string& pid : pids) EXPECT_NE(pid, principal);
        EXPECT_EQ(Scalar("SELECT count(*) FROM visto"), std::to_string(std::stoi(antes) + 1));  // the run's reads anew
        leitores.reset();
        for (auto& q : qs) EXPECT_EQ(q->DatabaseName(), "Data_Base");
    };
    {
        TLeituraEmTransacao leitura;
        confere("2");
    }
    ASSERT_FALSE(Db().InTransaction());
    confere("3");
}
