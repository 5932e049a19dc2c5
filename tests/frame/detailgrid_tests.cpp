#include "frame/C_DetailGrid5.h"
#include "db/Query.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/DataControls.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

using namespace korvo;

namespace {

class DetailGridTest : public test::PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (IsSkipped()) return;
        Exec("CREATE TABLE t (id integer PRIMARY KEY, nome varchar(20))");
        Exec("INSERT INTO t VALUES (1, 'um')");
        upd.ModifySQL.SetText("UPDATE t SET nome = :nome WHERE id = :OLD_id");
        upd.InsertSQL.SetText("INSERT INTO t (id, nome) VALUES (:id, :nome)");
        upd.DeleteSQL.SetText("DELETE FROM t WHERE id = :OLD_id");
        q.SQL().SetText("SELECT id, nome FROM t ORDER BY id");
        q.CachedUpdates = true;
        q.UpdateObject = &upd;
        q.OnNewRecord = [](TQuery& d) { d.FieldByName("id").SetAsInteger(2); };
        q.Open();
        DialogService::Instance().Reset();
        TForm::ClearModalScripts();
        Application().SetOnException([this](const std::exception& e) { errors.push_back(e.what()); });
        editor = new TF_DetailGrid5(nullptr);
        ds = new TDataSource(editor, "DS", &q);
        edit = new TDBEdit(editor->Client(), "DBEdit1", ds, "nome");
        grid = new TDBGrid(editor->Client(), "DBGrid1", ds);
    }
    void TearDown() override
    {
        delete editor;
        Application().SetOnException(nullptr);
        DialogService::Instance().Reset();
        PgTest::TearDown();
    }
    void Rights(int ins, int up, int del)
    {
        Exec("INSERT INTO korvo.usuario_permissao VALUES (upper(session_user::text), " + std::to_string(ins) + ", " +
             std::to_string(up) + ", " + std::to_string(del) + ")");
    }
    void Type(const std::string& text)
    {
        edit->setText(QString::fromStdString(text));
        emit edit->textEdited(edit->text());
    }
    TUpdateSQL upd;
    TQuery q;
    TF_DetailGrid5* editor = nullptr;
    TDataSource* ds = nullptr;
    TDBEdit* edit = nullptr;
    TDBGrid* grid = nullptr;
    std::vector<std::string> errors;
};

TEST_F(DetailGridTest, NewRecordIsSavedInOneTransactionAndTheWindowCloses)
{
    bool ran = false;
    editor->OnCommit = [&](bool del) { ran = !del && Db().InTransaction(); };
    TForm::QueueModalScript([&](TForm&) {
        EXPECT_EQ(q.State(), TDataSetState::dsInsert);
        Type("dois");
        editor->B_Grava->Click();
    });
    editor->NovoRegistro(q);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(Scalar("SELECT nome FROM t WHERE id = 2"), "dois");
    EXPECT_FALSE(q.UpdatesPending());
    EXPECT_TRUE(errors.empty());
}

TEST_F(DetailGridTest, NewSavesAndStartsAnotherRow)
{
    int next = 2;
    q.OnNewRecord = [&](TQuery& d) { d.FieldByName("id").SetAsInteger(next++); };
    DialogService::Instance().QueueAnswer(mrNo);  // closing the third, untouched but numbered row
    TForm::QueueModalScript([&](TForm&) {
        Type("dois");
        editor->Novo1->Click();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(q.State(), TDataSetState::dsInsert);
        EXPECT_EQ(edit->text().toStdString(), "");
        Type("tres");
        editor->B_Novo->Click();
        editor->Sair1->Click();
    });
    editor->NovoRegistro(q);
    EXPECT_EQ(Scalar("SELECT string_agg(nome, ',' ORDER BY id) FROM t"), "um,dois,tres");
    EXPECT_EQ(DialogService::Instance().Shown().size(), 1u);
    EXPECT_EQ(q.State(), TDataSetState::dsBrowse);
}

TEST_F(DetailGridTest, ReadOnlyOpeningLocksUntilTheNextNewRecord)
{
    Rights(0, 1, 0);
    TForm::QueueModalScript([&](TForm&) {
        EXPECT_FALSE(editor->B_Grava->isEnabled());
        EXPECT_FALSE(editor->B_Novo->isEnabled());
        EXPECT_FALSE(editor->Grava1->isEnabled());
        EXPECT_TRUE(editor->B_Sair->isEnabled());
        EXPECT_TRUE(editor->Sair1->isEnabled());
        EXPECT_TRUE(grid->ReadOnly());
        EXPECT_FALSE(editor->Exclui1->isEnabled());
        Type("mudou");
        editor->Sair1->Click();
    });
    editor->AlteraRegistro(q);
    EXPECT_TRUE(DialogService::Instance().Shown().empty());  // no closing question
    EXPECT_FALSE(editor->ShowHandlerAttached);
    EXPECT_EQ(q.State(), TDataSetState::dsBrowse);

    Exec("DELETE FROM korvo.usuario_permissao");
    TForm::QueueModalScript([&](TForm&) {
        EXPECT_TRUE(editor->B_Grava->isEnabled());
        EXPECT_TRUE(editor->Grava1->isEnabled());
        EXPECT_FALSE(grid->ReadOnly());
        editor->B_Sair->Click();
    });
    editor->NovoRegistro(q);
    EXPECT_TRUE(editor->ShowHandlerAttached);
}

TEST_F(DetailGridTest, WithoutInsertRightNewIsDisabledButTheRowIsEditable)
{
    Rights(1, 0, 0);
    TForm::QueueModalScript([&](TForm&) {
        EXPECT_FALSE(editor->B_Novo->isEnabled());
        EXPECT_FALSE(editor->Novo1->isEnabled());
        EXPECT_TRUE(editor->B_Grava->isEnabled());
        Type("UM");
        editor->B_Grava->Click();
    });
    editor->AlteraRegistro(q);
    EXPECT_EQ(Scalar("SELECT nome FROM t WHERE id = 1"), "UM");
}

TEST_F(DetailGridTest, FailingSaveRollsBackAndStaysInEdit)
{
    editor->OnCommit = [this](bool) {
        Exec("SELECT 1");  // another session; the editor's own statements are in its transaction
        throw EDatabaseError("falhou");
    };
    DialogService::Instance().QueueAnswer(mrNo);  // the closing question: drop the changes
    TForm::QueueModalScript([&](TForm&) {
        Type("novo nome");
        editor->B_Grava->Click();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(q.State(), TDataSetState::dsEdit);
        EXPECT_FALSE(Db().InTransaction());
        editor->B_Sair->Click();
    });
    editor->AlteraRegistro(q);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "falhou");
    EXPECT_EQ(Scalar("SELECT nome FROM t WHERE id = 1"), "um");
    ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
    EXPECT_EQ(DialogService::Instance().Shown()[0].text, "Dados alterados. Deseja gravar o registro?");
    EXPECT_FALSE(q.UpdatesPending());
    EXPECT_EQ(q.FieldByName("nome").AsString(), "um");
}

TEST_F(DetailGridTest, ClosingAsksAndCancelKeepsTheWindowOpen)
{
    DialogService::Instance().QueueAnswer(mrCancel);
    DialogService::Instance().QueueAnswer(mrYes);
    TForm::QueueModalScript([&](TForm&) {
        edit->setFocus();
        Type("digitado");  // not yet left
        editor->B_Sair->Click();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(q.FieldByName("nome").AsString(), "digitado");
        editor->B_Sair->Click();
    });
    editor->AlteraRegistro(q);
    EXPECT_EQ(DialogService::Instance().Shown().size(), 2u);
    EXPECT_EQ(Scalar("SELECT nome FROM t WHERE id = 1"), "digitado");
}

TEST_F(DetailGridTest, DeleteAsksAndConsultationRestoresTheButtons)
{
    int r = 0;
    DialogService::Instance().QueueAnswer(mrNo);
    editor->ExcluiRegistro(q, true, r);
    EXPECT_EQ(Scalar("SELECT count(*) FROM t"), "1");
    DialogService::Instance().QueueAnswer(mrYes);
    editor->ExcluiRegistro(q, true, r);
    EXPECT_EQ(Scalar("SELECT count(*) FROM t"), "0");

    editor->B_Grava->setEnabled(false);
    TForm::QueueModalScript([&](TForm&) {
        EXPECT_FALSE(editor->B_Novo->isEnabled());
        EXPECT_FALSE(editor->Grava1->isEnabled());
        editor->B_Sair->Click();
    });
    editor->ConsultaRegistro(q);
    EXPECT_FALSE(editor->B_Grava->isEnabled());
    EXPECT_TRUE(editor->B_Novo->isEnabled());
    EXPECT_TRUE(editor->Novo1->isEnabled());
}

TEST_F(DetailGridTest, TextsFollowTheLanguage)
{
    TLangDispatcher langs({"Portuguese", "Spanish", "English"});
    SetMainLangDispatcher(&langs);
    {
        TF_DetailGrid5 w(nullptr);
        langs.SetActiveLanguage(3);
        EXPECT_EQ(w.B_Novo->text().toStdString(), "&New");
        EXPECT_EQ(w.Sair1->text().toStdString(), "E&xit");
        EXPECT_EQ(w.siLang_F_DetailGrid5->GetText("IDS_0"), "Do you delete record?");
        langs.SetActiveLanguage(2);
        EXPECT_EQ(w.B_Sair->text().toStdString(), "&Salir");
    }
    SetMainLangDispatcher(nullptr);
}

} // namespace

TEST(DetailGridMenus, TheGridMenuHasItsThreeEntriesForDescendants)
{
    Application().EnsureQt();
    TF_DetailGrid5 w(nullptr);
    struct Case { TMenuItem* item; const char* name; const char* caption; QKeySequence key; } cases[] = {
        {w.Adiciona1, "Adiciona1", "&Adiciona", QKeySequence(Qt::Key_Insert)},
        {w.Modifica1, "Modifica1", "&Modifica", QKeySequence(Qt::Key_Return)},
        {w.Exclui1, "Exclui1", "&Exclui", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.item, nullptr) << c.name;
        EXPECT_EQ(c.item->objectName().toStdString(), c.name);
        EXPECT_EQ(c.item->text().toStdString(), c.caption);
        EXPECT_EQ(c.item->shortcut(), c.key);
    }
}
