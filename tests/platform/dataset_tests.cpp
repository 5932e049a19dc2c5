#include "db/Query.h"
#include "db/SqlText.h"
#include "support/PgTest.h"

#include <libpq-fe.h>

using namespace korvo;
using korvo::test::PgTest;

// Tests SQL text helpers and the TQuery dataset with cached updates. ReplaceOrderBy adds comment
// markers to the SQL lines so a later call can swap the ORDER BY. DataSetTest creates table t with
// three rows and links q to a TUpdateSQL, whose :OLD_ parameters carry the values as read. Edits
// stay in memory until ApplyUpdates runs inside a transaction, and CommitUpdates then clears the
// cache.
TEST(SqlMarkers, ConsultSortAppendsMarkersOnceThenReplacesTheOrder)
{
    TStrings sql{"SELECT * FROM t"};
    // QuoteName doubles an embedded double quote.
    ReplaceOrderBy(sql, "ORDER BY " + QuoteName("a\"b"), false);
    EXPECT_EQ(sql.Text(), "SELECT * FROM t\n/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"a\"\"b\"");
    // The second call replaces only the text after the ORDER BY marker; the markers are not added
    // again.
    ReplaceOrderBy(sql, "ORDER BY \"c\"", false);
    EXPECT_EQ(sql.Text(), "SELECT * FROM t\n/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"c\"");
}

TEST(SqlMarkers, ListSortAddsWhereMarkerOnlyWhenMissing)
{
    TStrings sql{"SELECT * FROM t", "/* Clausula WHERE */", "WHERE x = 1"};
    // The WHERE marker is already present, so only the ORDER BY marker and the clause are
    // appended.
    ReplaceOrderBy(sql, "ORDER BY \"x\"", true);
    EXPECT_EQ(sql.Text(), "SELECT * FROM t\n/* Clausula WHERE */\nWHERE x = 1\n/* Clausula ORDER BY */\nORDER BY \"x\"");
    TStrings first{"/* Clausula ORDER BY */ SELECT * FROM t"};
    ReplaceOrderBy(first, "ORDER BY \"x\"", false);  // a marker on the first line is never dropped
    // The first line keeps its text, and the WHERE marker, ORDER BY marker and clause follow as
    // three new lines.
    EXPECT_EQ(first.Count(), 4);
    EXPECT_EQ(first[1], "/* Clausula WHERE */");
}

class DataSetTest : public PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (IsSkipped()) return;
        Exec("CREATE TABLE t (id integer PRIMARY KEY, nome varchar(20), valor numeric(10,2))");
        Exec("INSERT INTO t VALUES (1, 'um', 1.5), (2, 'dois', NULL), (3, 'tres', 3)");
        // :OLD_ parameters take the value read from the server, so a row whose id was edited is
        // still found.
        upd.ModifySQL.SetText("UPDATE t SET id = :id, nome = :nome, valor = :valor WHERE id = :OLD_id");
        upd.InsertSQL.SetText("INSERT INTO t (id, nome, valor) VALUES (:id, :nome, :valor)");
        upd.DeleteSQL.SetText("DELETE FROM t WHERE id = :OLD_ID");
        q.SQL().SetText("SELECT id, nome, valor FROM t ORDER BY id");
        q.CachedUpdates = true;
        q.UpdateObject = &upd;
    }
    TUpdateSQL upd;
    TQuery q;
};

TEST_F(DataSetTest, StatesOldValuesAndApply)
{
    std::vector<std::string> events;
    q.AfterOpen = [&](TQuery&) { events.push_back("open"); };
    q.BeforePost = [&](TQuery& d) { events.push_back("beforepost:" + d.FieldByName("nome").AsString()); };
    q.AfterPost = [&](TQuery&) { events.push_back("afterpost"); };
    q.OnNewRecord = [&](TQuery& d) { d.FieldByName("valor").SetAsFloat(9); events.push_back("new"); };
    q.AfterDelete = [&](TQuery&) { events.push_back("afterdelete"); };
    EXPECT_EQ(q.State(), TDataSetState::dsInactive);
    q.Open();
    EXPECT_EQ(q.State(), TDataSetState::dsBrowse);
    // Fields are read-only in browse state; Edit, Insert or Append must come first.
    EXPECT_THROW(q.FieldByName("nome").SetAsString("x"), EDatabaseError);

    q.Edit();
    q.FieldByName("nome").SetAsString("UM");
    EXPECT_EQ(q.FieldByName("nome").OldValue().AsString(), "um");
    // Cell(row, column) sees the edited value in the buffer before Post.
    EXPECT_EQ(q.Cell(0, 1).AsString(), "UM");
    q.Post();
    EXPECT_EQ(q.UpdateStatus(), TUpdateStatus::usModified);
    q.Next();
    q.Delete();                      // row 2 goes; row 3 becomes current
    EXPECT_EQ(q.FieldByName("id").AsInteger(), 3);
    q.Append();
    EXPECT_EQ(q.State(), TDataSetState::dsInsert);
    EXPECT_TRUE(q.FieldByName("nome").OldValue().IsNull());
    q.FieldByName("id").SetAsInteger(4);
    q.FieldByName("nome").SetAsString("quatro");
    q.Post();
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_TRUE(q.UpdatesPending());
    EXPECT_EQ(Scalar("SELECT count(*) FROM t"), "3");  // nothing written yet

    // Rows are written inside an explicit transaction; CommitUpdates runs only after the commit,
    // so a failed apply keeps the cache.
    Db().StartTransaction();
    q.ApplyUpdates();
    Db().Commit();
    q.CommitUpdates();
    EXPECT_FALSE(q.UpdatesPending());
    EXPECT_EQ(Scalar("SELECT string_agg(id || ':' || nome || ':' || coalesce(valor::text, '-'), ',' ORDER BY id) FROM t"),
              "1:UM:1.50,3:tres:3.00,4:quatro:9.00");
    // Delete fires no post events, and OnNewRecord runs before the new row's values are set.
    EXPECT_EQ(events, (std::vector<std::string>{"open", "beforepost:UM", "afterpost", "afterdelete", "new",
                                                "beforepost:quatro", "afterpost"}));
}

TEST_F(DataSetTest, CancelAndCancelUpdatesRestoreTheRowsAsRead)
{
    q.Open();
    q.Insert();
    q.FieldByName("id").SetAsInteger(9);
    // Cancelling an insert drops the new row, and the count stays 3.
    q.Cancel();
    EXPECT_EQ(q.RecordCount(), 3);
    q.Edit();
    q.FieldByName("nome").SetAsString("x");
    q.Cancel();
    EXPECT_EQ(q.FieldByName("nome").AsString(), "um");
    q.Edit();
    q.FieldByName("nome").SetAsString("y");
    q.Post();
    q.Last();
    q.Delete();
    // The posted edit and the cached delete are both undone, back to the rows as read.
    q.CancelUpdates();
    EXPECT_FALSE(q.UpdatesPending());
    ASSERT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.Cell(0, 1).AsString(), "um");
    EXPECT_EQ(q.Cell(2, 1).AsString(), "tres");
}

TEST_F(DataSetTest, FailedApplyKeepsTheCacheAndCommentStatementsWriteNothing)
{
    q.Open();
    q.Edit();
    // The clash with row 3 appears only at ApplyUpdates; Post only changes the cache.
    q.FieldByName("id").SetAsInteger(3);  // duplicate key
    q.Post();
    Db().StartTransaction();
    EXPECT_THROW(q.ApplyUpdates(), EDatabaseError);
    Db().Rollback();
    // After the failed apply the cache is kept, so the changes can be fixed and applied again.
    EXPECT_TRUE(q.UpdatesPending());

    TUpdateSQL memory;
    // Statements that are only comments let a dataset with no table accept edits; applying them
    // writes nothing and keeps the row.
    memory.ModifySQL.SetText("/* inserido para permitir alterar */");
    memory.InsertSQL.SetText("/* inserido para permitir inserir */");
    memory.DeleteSQL.SetText("/* inserido para permitir excluir */");
    TQuery m;
    m.SQL().SetText("SELECT CAST(NULL AS varchar(2)) AS conector WHERE 1 = 0");
    m.CachedUpdates = true;
    m.UpdateObject = &memory;
    m.Open();
    m.Append();
    m.FieldByName("conector").SetAsString("E");
    m.Post();
    m.ApplyUpdates();
    EXPECT_EQ(m.RecordCount(), 1);
}

TEST_F(DataSetTest, ListenersHearStateAndScroll)
{
    std::vector<TDataEvent> heard;
    int id = q.AddDataListener([&](TDataEvent e) { heard.push_back(e); });
    q.Open();
    q.Next();
    q.Edit();
    q.FieldByName("nome").SetAsString("z");
    // The listener is removed before Post, so Post's events are not recorded.
    q.RemoveDataListener(id);
    q.Post();
    EXPECT_EQ(heard, (std::vector<TDataEvent>{TDataEvent::DataSetChange, TDataEvent::Scroll, TDataEvent::StateChange,
                                              TDataEvent::RecordChange}));
}
