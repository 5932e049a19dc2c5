/*
 * Runs the search dialogs modally against a small PostgreSQL table and checks the rows they match,
 * the SQL they build and the value they return. The tests queue a script before calling Open; the
 * script runs while the dialog is modal, works its controls and ends by confirming or cancelling,
 * and Open then hands back the chosen data or an empty result. The fixture builds the table and
 * one dialog, and gathers in errors what reaches the application's exception handler. Tests of the
 * other dialogs make their own on the stack.
 */
#include "frame/C_PesquisaGlobal2.h"
#include "frame/C_PesquisaGlobal5.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Grid.h"

using namespace korvo;

namespace {

class PesquisaTest : public test::PgTest {
protected:
    void SetUp() override
    {
        // A skip inside the base SetUp only returns from that call, so it has to be tested again
        // here. dlg then stays null, and the delete in TearDown does nothing.
        PgTest::SetUp();
        if (IsSkipped()) return;
        Exec("CREATE TABLE p (codigo integer, nome varchar(30))");
        Exec("INSERT INTO p VALUES (1, 'Alfa Ltda'), (2, 'Beta alfa'), (3, 'Gama'), (4, 'O''Brien; DROP TABLE p')");
        // Scripts wait in a queue shared by all forms, so one left over from an earlier test would
        // run in this test's first Open.
        TForm::ClearModalScripts();
        Application().SetOnException([this](const std::exception& e) { errors.push_back(e.what()); });
        dlg = new TF_PesquisaGlobal5(nullptr);
    }
    void TearDown() override
    {
        delete dlg;
        // The handler captured this fixture's address, so it must be detached before the fixture
        // is destroyed.
        Application().SetOnException(nullptr);
        TForm::ClearModalScripts();
        PgTest::TearDown();
    }
    TF_PesquisaGlobal5* dlg = nullptr;
    std::vector<std::string> errors;
    // PostgreSQL folds unquoted names to lower case; the quoted aliases keep "Código" and "Nome"
    // exactly as the tests look them up in the list and in the SQL.
    const std::string sql = "SELECT codigo AS \"Código\", nome AS \"Nome\" FROM p";
};

TEST_F(PesquisaTest, OperatorsMatchAsTheyShould)
{
    const struct { const char* op; const char* texto; const char* caso; int rows; } cases[] = {
        {"Contendo", "alfa", "M", 2},   {"Iniciado", "ALFA", "M", 1},  {"Finalizado", "alfa", "M", 1},
        {"Contendo", "alfa", "I", 1},   {"Contendo", "ALFA", "N", 2},  {"=", "gama", "M", 1},
        {"<>", "gama", "M", 3},         {">", "B", "I", 3},            {"<", "B", "I", 1},
        {">=", "Gama", "I", 2},         {"<=", "Beta alfa", "I", 2},
        {"Contendo", "o'brien; drop", "M", 1},  // quotes and SQL words are only data
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.texto);
        // No case expects -1, so a script that never ran fails the check instead of passing by
        // chance.
        int rows = -1;
        TForm::QueueModalScript([&](TForm&) {
            dlg->ComboBox1->setCurrentText("Nome");
            dlg->ComboBox2->setCurrentText(c.op);
            (c.caso[0] == 'M' ? dlg->RadioMaiuscula : c.caso[0] == 'N' ? dlg->RadioMinuscula : dlg->RadioIdentico)->setChecked(true);
            dlg->Word_Search->setText(c.texto);
            dlg->B_Localiza->Click();
            rows = dlg->Query.RecordCount();
            // A search that finds a single row confirms and closes the dialog by itself, so Cancel
            // is clicked only when it is still open. The count is read before Open returns,
            // because Open leaves the query closed.
            if (dlg->isVisible()) dlg->B_Cancela->Click();
        });
        dlg->Open(sql, 1, 2, 3, pgStyle::pgWordSearch, "");
        EXPECT_EQ(rows, c.rows);
    }
    // The table still holds its four rows, so the searched text with DROP TABLE in it was not run
    // as SQL.
    EXPECT_EQ(Scalar("SELECT count(*) FROM p"), "4");
    EXPECT_TRUE(errors.empty());
}

TEST_F(PesquisaTest, OneRowConfirmsAtOnceSeveralStayOnTheFirst)
{
    // The script ends without clicking OK: "gam" matches only "Gama", so the second search closes
    // the dialog by itself. Open's first number is the position, counted from 1, of the column to
    // return, hence 3, the codigo of "Gama".
    TForm::QueueModalScript([&](TForm&) {
        EXPECT_EQ(dlg->ComboBox1->currentText().toStdString(), "Nome");
        EXPECT_EQ(dlg->ComboBox2->currentText().toStdString(), "Contendo");
        EXPECT_FALSE(dlg->B_Localiza->isEnabled());
        dlg->Word_Search->setText("alfa");
        EXPECT_TRUE(dlg->B_Localiza->isEnabled());
        dlg->B_Localiza->Click();
        EXPECT_TRUE(dlg->isVisible());  // two rows
        EXPECT_EQ(dlg->Query.RecNo(), 1);
        dlg->Word_Search->setText("gam");
        dlg->Pesquisar1->Click();       // F3
    });
    Variant v = dlg->Open(sql, 1, 2, 3, pgStyle::pgWordSearch, "");
    EXPECT_EQ(v.AsInteger(), 3);
    EXPECT_FALSE(dlg->Query.Active());
    const auto& l = dlg->Query.SQL().Lines();
    // The condition sits on the line after its marker comment. A search that added a condition
    // without removing the previous one would make the text longer than six lines. The assert also
    // guards the indexes used below.
    ASSERT_EQ(l.size(), 6u);  // the second search replaced the first condition
    EXPECT_EQ(l[0], "SELECT * FROM (");
    EXPECT_EQ(l[3], "/* Clausula WHERE */");
    // The SQL holds only the parameter's name; the searched text is bound to it and never becomes
    // part of the statement.
    EXPECT_EQ(l[4], "WHERE Upper(\"Nome\") LIKE :korvo_pesquisa");
    EXPECT_EQ(l[5], "/* Clausula ORDER BY */");
}

TEST_F(PesquisaTest, OrderingKeepsTheConditionAndCancelGivesNull)
{
    TForm::QueueModalScript([&](TForm&) {
        // "a" finds all four rows only because the default search ignores case: the last name has
        // no small "a", just the "A" in TABLE. More than one row also keeps the dialog open for
        // the next steps.
        dlg->Word_Search->setText("a");
        dlg->B_Localiza->Click();
        dlg->DBGrid1->ClickTitle(1);
        EXPECT_EQ(dlg->Query.SQL().Lines().back(), "ORDER BY \"Nome\"");
        EXPECT_EQ(dlg->Query.RecordCount(), 4);
        EXPECT_EQ(dlg->Query.FieldByName("Nome").AsString(), "Alfa Ltda");
        dlg->Word_Search->setText("ALFA");
        dlg->B_Localiza->Click();  // searching after ordering keeps the order
        EXPECT_EQ(dlg->Query.SQL().Lines().back(), "ORDER BY \"Nome\"");
        EXPECT_EQ(dlg->Query.RecordCount(), 2);
        dlg->Cancela1->Click();
    });
    EXPECT_TRUE(dlg->Open(sql, 1, 2, 3, pgStyle::pgWordSearch, "Código").IsNull());
    EXPECT_TRUE(errors.empty());
}

TEST_F(PesquisaTest, RowIdColumnIsHiddenAndLeftOutOfTheList)
{
    TForm::QueueModalScript([&](TForm&) {
        // The query has three columns but the list offers two, since the row id is not meant for
        // searching.
        EXPECT_EQ(dlg->ComboBox1->count(), 2);
        EXPECT_EQ(dlg->ComboBox1->findText("ROWID"), -1);
        EXPECT_TRUE(dlg->DBGrid1->View()->isColumnHidden(0));
        EXPECT_EQ(dlg->ComboBox1->currentText().toStdString(), "codigo");
        // Model rows count from 0, so row 1 is the second record, codigo 2. The cell's column has
        // no effect on the result: Open was given 3, so it returns nome although the cell is in
        // codigo.
        dlg->DBGrid1->View()->setCurrentIndex(dlg->DBGrid1->Model()->index(1, 1));
        dlg->OK1->Click();
    });
    Variant v = dlg->Open("SELECT ctid::text AS rowid, codigo, nome FROM p ORDER BY codigo", 3, 2, 3, pgStyle::pgWordSearch, "");
    EXPECT_EQ(v.AsString(), "Beta alfa");
}

TEST_F(PesquisaTest, SingleStyleHidesTheSearch)
{
    TForm::QueueModalScript([&](TForm&) {
        EXPECT_FALSE(dlg->Panel1->isVisible());
        EXPECT_FALSE(dlg->B_Localiza->isVisible());
        EXPECT_FALSE(dlg->Pesquisar1->isEnabled());
        EXPECT_EQ(dlg->Tag, 0);
        // No search is made in this style: Open has already loaded the rows, and OK returns the
        // current one, which is the first.
        dlg->B_OK->Click();
    });
    EXPECT_EQ(dlg->Open(sql, 2, 2, 3, pgStyle::pgSingle, "").AsString(), "Alfa Ltda");
}

TEST_F(PesquisaTest, OlderDialogSearchesWithoutConfirming)
{
    TF_PesquisaGlobal2 d2(nullptr);
    TForm::QueueModalScript([&](TForm&) {
        EXPECT_EQ(d2.ComboBox2->currentText().toStdString(), "Contendo");
        d2.Word_Search->setText("gama");
        d2.B_Pesquisa->Click();
        EXPECT_TRUE(d2.isVisible());
        EXPECT_EQ(d2.Query.RecordCount(), 1);
        // Unlike the newer dialog, this one stays open after a search that finds one row, so the
        // script has to confirm.
        d2.B_OK->Click();
    });
    EXPECT_EQ(d2.Open(sql, 2, 2, 1, TF_PesquisaGlobal2::pgStyle::pgWordSearch).AsString(), "Gama");
}

} // namespace

#include "frame/C_PesquisaGlobal.h"
#include "frame/C_PesquisaGlobal5Report.h"
#include "ui/Dialogs.h"

namespace {

TEST_F(PesquisaTest, OldestDialogSearchesByParameterAndAlternatesTheOrder)
{
    TF_PesquisaGlobal d(nullptr);
    d.Query.SQL().SetText("SELECT codigo, nome FROM p WHERE upper(nome) LIKE :WordSearch");
    d.ResultField = 2;
    d.WordSearch = true;
    TForm::QueueModalScript([&](TForm&) {
        EXPECT_EQ(d.Query.RecordCount(), 4);
        // The spaces around the word must be dropped before the search: "Alfa Ltda" starts with
        // the word and "Beta alfa" ends with it, so a pattern that kept both spaces would find
        // neither.
        d.Word_Search->setText(" alfa ");
        d.B_Pesquisa->Click();
        EXPECT_EQ(d.Query.RecordCount(), 2);
        const TColumn col = d.DBGrid1->Columns()[0];
        OrdenaPorColuna(*d.DBGrid1, col);
        // The caller's query is wrapped whole, with its parameter still inside, so the search
        // stays in force while the outer ORDER BY sorts. The trailing comment records the
        // direction, which flips with each further call on the same column.
        EXPECT_EQ(d.Query.SQL().Text(), "SELECT korvo_ordem.* FROM ( /* Ordem por coluna */\n"
                                        "SELECT codigo, nome FROM p WHERE upper(nome) LIKE :WordSearch\n"
                                        ") korvo_ordem\n"
                                        "ORDER BY \"codigo\" ASC /* ORDER ASC */");
        OrdenaPorColuna(*d.DBGrid1, col);
        EXPECT_NE(d.Query.SQL().Text().find("DESC /* ORDER DESC */"), std::string::npos);
        EXPECT_EQ(d.Query.FieldByName("codigo").AsInteger(), 2);
        OrdenaPorColuna(*d.DBGrid1, col);
        EXPECT_NE(d.Query.SQL().Text().find("\"codigo\" ASC /* ORDER ASC */"), std::string::npos);
        d.B_OK->Click();
    });
    EXPECT_EQ(d.Open().AsString(), "Alfa Ltda");
    EXPECT_EQ(d.GetResults(1).AsInteger(), 1);
    TForm::QueueModalScript([&](TForm&) { d.B_Cancela->Click(); });
    EXPECT_TRUE(d.Open().IsNull());
    EXPECT_EQ(d.GetResults(2).AsString(), "Alfa Ltda");  // the last confirmed row stays
}

// Whatever the caller's query holds (its own ORDER BY and LIMIT, names with
// "where" and "order"), a title click sorts the rows it gives.
TEST_F(PesquisaTest, OldestDialogSortsAnyQuery)
{
    // The names contain "order" and "where" on purpose: code that looked for these words in the
    // SQL text would trip over them.
    Exec("CREATE TABLE t_where (codigo_order integer, nome_where varchar(30))");
    Exec("INSERT INTO t_where VALUES (1, 'c'), (2, 'a'), (3, 'b'), (4, 'd')");
    TF_PesquisaGlobal d(nullptr);
    d.Query.SQL().SetText("SELECT codigo_order, nome_where FROM t_where WHERE upper(nome_where) LIKE :WordSearch\n"
                          " ORDER BY codigo_order LIMIT 3");
    d.WordSearch = true;
    TForm::QueueModalScript([&](TForm&) {
        auto ordem = [&] {
            std::string s;
            for (d.Query.First(); !d.Query.Eof(); d.Query.Next()) s += d.Query.FieldByName("codigo_order").AsString();
            return s;
        };
        EXPECT_EQ(ordem(), "123");
        OrdenaPorColuna(*d.DBGrid1, d.DBGrid1->Columns()[1]);
        EXPECT_EQ(ordem(), "231");  // the three rows of the query, by name
        OrdenaPorColuna(*d.DBGrid1, d.DBGrid1->Columns()[1]);
        // Descending names c, b, a give codes 1, 3, 2. This tells sorting the result from sorting
        // inside the query: an order applied before LIMIT 3 would let in row 4 ('d') and give 413,
        // while the ascending check above would pass either way.
        EXPECT_EQ(ordem(), "132");
        d.B_Cancela->Click();
    });
    d.Open();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(DialogService::Instance().Shown().empty());
}

TEST_F(PesquisaTest, MultipleSelectionReturnsTheTickedRows)
{
    Exec("ALTER TABLE p ADD COLUMN ativo integer DEFAULT 1");
    Exec("UPDATE p SET ativo = 0 WHERE codigo = 4");
    TF_PesquisaGlobal5Report r(nullptr);
    r.parametrosPesquisa.Sql = "SELECT '0' AS sel, codigo, nome, ativo FROM p ORDER BY codigo";
    r.parametrosPesquisa.utilizaMultiplasSelecao = true;
    TForm::QueueModalScript([&](TForm&) {
        EXPECT_TRUE(r.pnlAtivo->isVisible());
        EXPECT_EQ(r.Query.RecordCount(), 3);  // active only
        EXPECT_EQ(r.ComboBox1->findText("ativo"), -1);
        EXPECT_EQ(r.ComboBox1->findText("sel"), -1);
        r.b_SelecionarTodos->Click();
        r.Query.MoveTo(2);
        r.b_InverterSelecao->Click();  // all ticked, so all untick
        EXPECT_EQ(r.Query.RecNo(), 2);   // back on the remembered row
        r.Query.MoveTo(2);
        r.cxGrid1->OnDblClick();       // ticks row 2 and confirms
    });
    auto list = r.Open();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Text(), "2");
    EXPECT_TRUE(r.parametrosPesquisa.Sql.empty());  // reset after the call

    // Open clears the parameters, so each call needs them set again.
    r.parametrosPesquisa.Sql = "SELECT '0' AS sel, codigo, nome, ativo FROM p ORDER BY codigo";
    r.parametrosPesquisa.utilizaMultiplasSelecao = true;
    DialogService::Instance().Reset();
    TForm::QueueModalScript([&](TForm&) {
        r.chkAtivos->click();  // neither state: refused
        ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
        EXPECT_EQ(DialogService::Instance().Shown()[0].text, "Informe uma das situações, \"Ativo\" ou \"Inativo\" !");
        r.chkInativos->click();  // only the inactive: one row, confirmed at once
    });
    list = r.Open();
    ASSERT_TRUE(list);
    // A single row confirmed at once returns all its fields (sel, codigo, nome, ativo), so index 2
    // is nome. Confirming ticked rows, as above, returned just the codigo.
    EXPECT_EQ(list->Count(), 4);  // every column of the single row
    EXPECT_EQ((*list)[2], "O'Brien; DROP TABLE p");

    r.parametrosPesquisa.Sql = "SELECT nao_existe FROM p";
    EXPECT_FALSE(r.Open());  // a failure gives no list and no message

    // No column to search by: the situation alone makes the condition.
    r.parametrosPesquisa.Sql = "SELECT '0' AS sel, ativo FROM p";
    r.parametrosPesquisa.utilizaMultiplasSelecao = true;
    DialogService::Instance().Reset();
    TForm::QueueModalScript([&](TForm&) {
        EXPECT_EQ(r.ComboBox1->count(), 0);
        EXPECT_EQ(r.Query.RecordCount(), 3);
        r.chkInativos->click();  // both states: every row
        EXPECT_EQ(r.Query.RecordCount(), 4);
        // Its title sorts too: the inactive row first.
        const auto& cols = r.cxGrid1->Columns();
        // The title is looked up by field name, so the test does not depend on where the grid
        // places the column.
        for (int c = 0; c < static_cast<int>(cols.size()); ++c)
            if (cols[static_cast<size_t>(c)].FieldName == "ativo") r.cxGrid1->ClickTitle(c);
        EXPECT_EQ(r.Query.RecordCount(), 4);
        r.Query.First();
        EXPECT_EQ(r.Query.FieldByName("ativo").AsInteger(), 0);
        r.B_Cancela->Click();
    });
    r.Open();
    EXPECT_TRUE(DialogService::Instance().Shown().empty());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace
