#include "frame/C_EntryGrid5.h"
#include "frame/C_FiltroGlobal2.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

using namespace korvo;

namespace {

class EntryGridTest : public test::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (IsSkipped()) return;
        Exec("CREATE TABLE t (id integer PRIMARY KEY, nome varchar(20), data date)");
        Exec("INSERT INTO t VALUES (1, 'abc', '2025-01-10'), (2, 'xab', '2025-02-10'), (3, 'o''; x', NULL),"
             " (4, 'zz', '2025-03-01')");
        DialogService::Instance().Reset();
        TForm::ClearModalScripts();
        Application().SetOnException([this](const std::exception& e) { errors.push_back(e.what()); });
        list = new TF_EntryGrid5(nullptr);
        list->MainTable.SQL().SetText("SELECT id, nome, data FROM t");
        list->Grid = new TDBGrid(list->Client(), "DBGrid1", list->DS_MainTable);
    }
    void TearDown() override
    {
        delete list;
        Application().SetOnException(nullptr);
        DialogService::Instance().Reset();
        PgTest::TearDown();
    }
    std::string Ids()
    {
        std::string s;
        TQuery& q = list->MainTable;
        for (int r = 0; r < q.RowCount(); ++r) s += (s.empty() ? "" : ",") + q.Cell(r, 0).AsString();
        return s;
    }
    struct Crit { const char* con; const char* campo; const char* op; const char* v1; const char* v2; };
    // Runs the filter with these criteria and confirms it.
    void Filter(std::vector<Crit> crits, bool confirm = true)
    {
        TForm::QueueModalScript([crits, confirm](TForm& f) {
            auto& d = static_cast<TF_FiltroGlobal2&>(f);
            for (const Crit& c : crits) {
                d.Q_Criterio.Append();
                if (c.con) d.Q_Criterio.FieldByName("conector").SetAsString(c.con);
                d.Q_Criterio.FieldByName("campo").SetAsString(c.campo);
                d.Q_Criterio.FieldByName("operador").SetAsString(c.op);
                if (c.v1) d.Q_Criterio.FieldByName("valor1").SetAsString(c.v1);
                if (c.v2) d.Q_Criterio.FieldByName("valor2").SetAsString(c.v2);
                d.Q_Criterio.Post();
            }
            (confirm ? d.B_OK : d.B_Cancela)->Click();
        });
        list->B_Filtro->Click();
    }
    TF_EntryGrid5* list = nullptr;
    std::vector<std::string> errors;
};

TEST_F(EntryGridTest, ButtonsFollowRowsAndRights)
{
    Exec("DELETE FROM t");
    Exec("INSERT INTO korvo.usuario_permissao VALUES (upper(session_user::text), 1, 0, 0)");
    list->Show();
    EXPECT_FALSE(list->B_Novo->isEnabled());
    EXPECT_FALSE(list->B_Altera->isEnabled());
    EXPECT_FALSE(list->B_Exclui->isEnabled());
    EXPECT_FALSE(list->B_Print->isEnabled());
    EXPECT_FALSE(list->Imprime1->isEnabled());
    list->Close();
    list->MainTable.Close();

    Exec("INSERT INTO t VALUES (1, 'a', NULL)");
    Exec("UPDATE korvo.usuario_permissao SET no_insert = 0, no_delete = 1");
    list->Show();
    EXPECT_TRUE(list->B_Novo->isEnabled());
    EXPECT_TRUE(list->B_Altera->isEnabled());
    EXPECT_TRUE(list->Altera1->isEnabled());
    EXPECT_FALSE(list->B_Exclui->isEnabled());
    EXPECT_FALSE(list->Exclui1->isEnabled());
    EXPECT_TRUE(list->B_Print->isEnabled());
}

TEST_F(EntryGridTest, TitleClickSortsAndKeepsTheConditions)
{
    list->Show();
    list->Grid->OnTitleClick = [this](const TColumn& c) { list->CliqueTitulo(*list->Grid, c); };
    list->Grid->ClickTitle(1);
    EXPECT_EQ(list->MainTable.SQL().Text(),
              "SELECT id, nome, data FROM t\n/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"nome\"");
    EXPECT_EQ(Ids(), "1,3,2,4");
    Filter({{nullptr, "id", "MAIOR", "1", nullptr}});
    list->Grid->ClickTitle(0);
    EXPECT_EQ(list->MainTable.SQL().Count(), 6);
    EXPECT_EQ(list->MainTable.SQL()[2], "WHERE ");
    EXPECT_EQ(list->MainTable.SQL()[4], "/* Clausula ORDER BY */");
    EXPECT_EQ(list->MainTable.SQL()[5], "ORDER BY \"id\"");
    EXPECT_EQ(Ids(), "2,3,4");
    // the focused column of the view alternates its direction
    list->Grid->SetSelectedIndex(0);
    list->CliqueTituloCxGrid(*list->Grid, list->Grid->Columns()[0]);
    EXPECT_EQ(list->MainTable.SQL()[5], "ORDER BY \"id\" ASC");
    list->CliqueTituloCxGrid(*list->Grid, list->Grid->Columns()[0]);
    EXPECT_EQ(list->MainTable.SQL()[5], "ORDER BY \"id\" DESC");
    EXPECT_EQ(Ids(), "4,3,2");
    EXPECT_TRUE(errors.empty());
}

TEST_F(EntryGridTest, EveryOperatorBindsItsValues)
{
    const struct { Crit c; const char* ids; } cases[] = {
        {{nullptr, "id", "IGUAL", "2", nullptr}, "2"},
        {{nullptr, "id", "DIFERENTE", "2", nullptr}, "1,3,4"},
        {{nullptr, "id", "MAIOR", "2", nullptr}, "3,4"},
        {{nullptr, "id", "MAIOR IGUAL", "2", nullptr}, "2,3,4"},
        {{nullptr, "id", "MENOR", "2", nullptr}, "1"},
        {{nullptr, "id", "MENOR IGUAL", "2", nullptr}, "1,2"},
        {{nullptr, "id", "ENTRE", "2", "3"}, "2,3"},
        {{nullptr, "nome", "INICIADO", "ab", nullptr}, "1"},
        {{nullptr, "nome", "FINALIZADO", "ab", nullptr}, "2"},
        {{nullptr, "nome", "CONTENDO", "ab", nullptr}, "1,2"},
        {{nullptr, "nome", "IGUAL", " o'; x ", nullptr}, "3"},
        {{nullptr, "id", "DENTRO", "1, 3,4", nullptr}, "1,3,4"},
        {{nullptr, "data", "NULO", nullptr, nullptr}, "3"},
        {{nullptr, "data", "ENTRE", "01/02/2025", "01/03/2025"}, "2,4"},
        {{nullptr, "id", "CONTENDO", "4", nullptr}, "4"},
    };
    list->MainTable.SQL().Add("/* Clausula ORDER BY */");
    list->MainTable.SQL().Add("ORDER BY id");
    list->Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.c.op) + " " + (c.c.v1 ? c.c.v1 : ""));
        Filter({c.c});
        EXPECT_EQ(Ids(), c.ids);
        EXPECT_EQ(list->MainTable.SQL().Lines().back(), "ORDER BY id");  // the order stays behind the conditions
        // the remembered criterion comes back next time: drop it
        TForm::QueueModalScript([](TForm& f) {
            auto& d = static_cast<TF_FiltroGlobal2&>(f);
            EXPECT_EQ(d.Q_Criterio.RecordCount(), 1);
            d.Q_Criterio.First();
            d.Q_Criterio.Delete();
            d.B_OK->Click();
        });
        list->B_Filtro->Click();
        EXPECT_EQ(Ids(), "1,2,3,4");
    }
    EXPECT_TRUE(DialogService::Instance().Shown().empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(EntryGridTest, TwoCriteriaMakeOneWhereAndTwoLines)
{
    list->Show();
    Filter({{nullptr, "id", "IGUAL", "1", nullptr}, {"OU", "nome", "CONTENDO", "z", nullptr}});
    const auto& l = list->MainTable.SQL().Lines();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[1], "/* Clausula WHERE */");
    EXPECT_EQ(l[2], "WHERE ");
    EXPECT_EQ(l[3], "\"id\" = :filtro_1");
    EXPECT_EQ(l[4], "OR \"nome\" LIKE :filtro_2");
    EXPECT_EQ(Ids(), "1,4");
    Filter({{nullptr, "id", "DENTRO", "1,2,3", nullptr}});  // on top of the two remembered ones
    EXPECT_EQ(list->MainTable.SQL().Lines().back(), "AND \"id\" IN (:filtro_3, :filtro_4, :filtro_5)");
}

// The run that tests the criteria reads no row, also when the last one is joined by "OU".
TEST_F(EntryGridTest, TheTestOfTheCriteriaReadsNoRow)
{
    Exec("CREATE TABLE lidas (id integer)");
    Exec("CREATE FUNCTION le(i integer) RETURNS integer VOLATILE LANGUAGE sql AS"
         " 'INSERT INTO lidas VALUES (i) RETURNING i'");
    list->MainTable.SQL().SetText("SELECT id, nome, data, le(id) AS lida FROM t");
    list->Show();
    Exec("DELETE FROM lidas");
    Filter({{nullptr, "id", "IGUAL", "1", nullptr}, {"OU", "nome", "CONTENDO", "z", nullptr}});
    EXPECT_EQ(Ids(), "1,4");
    // Only the two rows the list shows were read.
    EXPECT_EQ(Scalar("SELECT string_agg(id::text, ',' ORDER BY id) FROM lidas"), "1,4");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(EntryGridTest, RefusedCriteriaLeaveTheQueryAsItWas)
{
    list->Show();
    std::string before = list->MainTable.SQL().Text();
    Filter({{nullptr, "data", "IGUAL", "31/02/2025", nullptr}});
    ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
    EXPECT_EQ(DialogService::Instance().Shown()[0].text, "Data Inválida!\n\rFormato válido : DD/MM/AAAA");
    EXPECT_EQ(list->MainTable.SQL().Text(), before);
    EXPECT_TRUE(errors.empty());  // a silent end

    DialogService::Instance().Reset();
    Db().StartTransaction();
    Filter({{nullptr, "id", "MAIOR", "abc", nullptr}});
    ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
    EXPECT_EQ(DialogService::Instance().Shown()[0].text, "Erro no Critério de Seleção!");
    EXPECT_EQ(DialogService::Instance().Shown()[0].type, TMsgDlgType::Error);
    EXPECT_EQ(list->MainTable.SQL().Text(), before);
    EXPECT_TRUE(list->MainTable.Active());
    EXPECT_NO_THROW(Db().Execute("SELECT 1"));  // the transaction survived the test run
    Db().Rollback();

    DialogService::Instance().Reset();
    Filter({{nullptr, "nao_existe", "IGUAL", "1", nullptr}});  // a column outside the query's fields
    ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
    EXPECT_EQ(DialogService::Instance().Shown()[0].text, "Erro no Critério de Seleção!");
}

TEST_F(EntryGridTest, ConfirmingWithoutCriteriaRemovesTheConditions)
{
    list->Show();
    Filter({{nullptr, "id", "IGUAL", "1", nullptr}});
    EXPECT_EQ(Ids(), "1");
    TForm::QueueModalScript([](TForm& f) {
        auto& d = static_cast<TF_FiltroGlobal2&>(f);
        d.DBNavigator1_Delete->Click();
        d.B_OK->Click();
    });
    list->B_Filtro->Click();
    EXPECT_EQ(list->MainTable.SQL().Text(), "SELECT id, nome, data FROM t");
    EXPECT_EQ(Ids(), "1,2,3,4");
    Filter({}, false);  // cancelled: nothing changes
    EXPECT_EQ(list->MainTable.SQL().Text(), "SELECT id, nome, data FROM t");
}

TEST_F(EntryGridTest, NewCriterionTakesItsDefaults)
{
    list->Show();
    TForm::QueueModalScript([](TForm& f) {
        auto& d = static_cast<TF_FiltroGlobal2&>(f);
        d.DBNavigator1_Insert->Click();
        EXPECT_EQ(d.Q_Criterio.FieldByName("conector").AsString(), "E");
        EXPECT_EQ(d.Q_Criterio.FieldByName("operador").AsString(), "IGUAL");
        EXPECT_EQ(d.Q_Criterio.FieldByName("campo").AsString(), "id");
        d.Q_Criterio.FieldByName("valor1").SetAsString("x");
        d.Q_Criterio.FieldByName("valor2").SetAsString("y");
        d.Q_Criterio.FieldByName("operador").SetAsString("NULO");
        d.DBComboBox2Change();
        EXPECT_TRUE(d.Q_Criterio.FieldByName("valor1").IsNull());
        EXPECT_TRUE(d.Q_Criterio.FieldByName("valor2").IsNull());
        d.DBEdit1Click();
        EXPECT_TRUE(d.DBEdit1->isReadOnly());
        d.DBEdit2Click();
        EXPECT_TRUE(d.DBEdit2->isReadOnly());
        d.B_Cancela->Click();
    });
    list->B_Filtro->Click();
    EXPECT_EQ(TForm::PendingModalScripts(), 0u);
}

} // namespace
