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
        PgTest::SetUp();
        if (IsSkipped()) return;
        Exec("CREATE TABLE p (codigo integer, nome varchar(30))");
        Exec("INSERT INTO p VALUES (1, 'Alfa Ltda'), (2, 'Beta alfa'), (3, 'Gama'), (4, 'O''Brien; DROP TABLE p')");
        TForm::ClearModalScripts();
        Application().SetOnException([this](const std::exception& e) { errors.push_back(e.what()); });
        dlg = new TF_PesquisaGlobal5(nullptr);
    }
    void TearDown() override
    {
        delete dlg;
        Application().SetOnException(nullptr);
        TForm::ClearModalScripts();
        PgTest::TearDown();
    }
    TF_PesquisaGlobal5* dlg = nullptr;
    std::vector<std::string> errors;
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
        int rows = -1;
        TForm::QueueModalScript([&](TForm&) {
            dlg->ComboBox1->setCurrentText("Nome");
            dlg->ComboBox2->setCurrentText(c.op);
            (c.caso[0] == 'M' ? dlg->RadioMaiuscula : c.caso[0] == 'N' ? dlg->RadioMinuscula : dlg->RadioIdentico)->setChecked(true);
            dlg->Word_Search->setText(c.texto);
            dlg->B_Localiza->Click();
            rows = dlg->Query.RecordCount();
            if (dlg->isVisible()) dlg->B_Cancela->Click();
        });
        dlg->Open(sql, 1, 2, 3, pgStyle::pgWordSearch, "");
        EXPECT_EQ(rows, c.rows);
    }
    EXPECT_EQ(Scalar("SELECT count(*) FROM p"), "4");
    EXPECT_TRUE(errors.empty());
}

TEST_F(PesquisaTest, OneRowConfirmsAtOnceSeveralStayOnTheFirst)
{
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
    ASSERT_EQ(l.size(), 6u);  // the second search replaced the first condition
    EXPECT_EQ(l[0], "SELECT * FROM (");
    EXPECT_EQ(l[3], "/* Clausula WHERE */");
    EXPECT_EQ(l[4], "WHERE Upper(\"Nome\") LIKE :korvo_pesquisa");
    EXPECT_EQ(l[5], "/* Clausula ORDER BY */");
}

TEST_F(PesquisaTest, OrderingKeepsTheConditionAndCancelGivesNull)
{
    TForm::QueueModalScript([&](TForm&) {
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
        EXPECT_EQ(dlg->ComboBox1->count(), 2);
        EXPECT_EQ(dlg->ComboBox1->findText("ROWID"), -1);
        EXPECT_TRUE(dlg->DBGrid1->View()->isColumnHidden(0));
        EXPECT_EQ(dlg->ComboBox1->currentText().toStdString(), "codigo");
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
        d2.B_OK->Click();
    });
    EXPECT_EQ(d2.Open(sql, 2, 2, 1, TF_PesquisaGlobal2::pgStyle::pgWordSearch).AsString(), "Gama");
}

} // namespace
