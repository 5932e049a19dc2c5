#include "frame/C_DetailGrid5.h"
#include "frame/C_EntryGrid5.h"
#include "frame/U_RotinasBanco.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

using namespace korvo;

namespace {

// A list and its editor as a later window builds them.
class TF_Editor : public TF_DetailGrid5 {
public:
    TF_Editor(QWidget* owner, TDataSource* ds) : TF_DetailGrid5(owner, "F_Editor")
    {
        DBEdit1 = new TDBEdit(Client(), "DBEdit1", ds, "nome");
        (new QVBoxLayout(Client()))->addWidget(DBEdit1);
        FirstTabField = DBEdit1;
    }
    TDBEdit* DBEdit1;
};

class TF_Lista : public TF_EntryGrid5 {
public:
    explicit TF_Lista(QWidget* owner) : TF_EntryGrid5(owner, "F_Lista")
    {
        SetCaption("Cadastro");
        MainTable.SQL().SetText("SELECT id, nome FROM cadastro ORDER BY id");
        UPD_MainTable.InsertSQL.SetText("INSERT INTO cadastro (id, nome) VALUES (:id, :nome)");
        UPD_MainTable.ModifySQL.SetText("UPDATE cadastro SET nome = :nome WHERE id = :OLD_id");
        UPD_MainTable.DeleteSQL.SetText("DELETE FROM cadastro WHERE id = :OLD_id");
        MainTable.OnNewRecord = [](TQuery& q) { q.FieldByName("id").SetAsInteger(static_cast<int>(ProximoSequencial("seq_cadastro"))); };
        Grid = new TDBGrid(Client(), "DBGrid1", DS_MainTable);
        (new QVBoxLayout(Client()))->addWidget(Grid);
        editor = new TF_Editor(this, DS_MainTable);
        OnClick(B_Novo, [this] { editor->NovoRegistro(MainTable); });
    }
    void B_AlteraClick() override { editor->AlteraRegistro(MainTable); }
    void B_ExcluiClick() override
    {
        int r = mrYes;
        editor->ExcluiRegistro(MainTable, true, r);
    }
    TF_Editor* editor;
};

class DescendantTest : public test::PgTest {};

TEST_F(DescendantTest, ListAndEditorWorkTogether)
{
    Exec("CREATE TABLE cadastro (id integer PRIMARY KEY, nome varchar(20))");
    Exec("CREATE SEQUENCE seq_cadastro");
    TForm::ClearModalScripts();
    DialogService::Instance().Reset();
    TF_Lista lista(nullptr);
    lista.Show();
    EXPECT_FALSE(lista.B_Altera->isEnabled());
    TForm::QueueModalScript([&](TForm&) {
        lista.editor->DBEdit1->setText("primeiro");
        emit lista.editor->DBEdit1->textEdited("primeiro");
        lista.editor->B_Grava->Click();
    });
    lista.B_Novo->Click();
    EXPECT_EQ(Scalar("SELECT nome FROM cadastro WHERE id = 1"), "primeiro");
    EXPECT_TRUE(lista.B_Altera->isEnabled());
    EXPECT_EQ(lista.Grid->Model()->rowCount(), 1);

    TForm::QueueModalScript([&](TForm&) {
        EXPECT_EQ(lista.editor->DBEdit1->text().toStdString(), "primeiro");
        lista.editor->DBEdit1->setText("alterado");
        emit lista.editor->DBEdit1->textEdited("alterado");
        lista.editor->Grava1->Click();
    });
    lista.Altera1->Click();
    EXPECT_EQ(Scalar("SELECT nome FROM cadastro WHERE id = 1"), "alterado");

    DialogService::Instance().QueueAnswer(mrYes);
    lista.B_Exclui->Click();
    EXPECT_EQ(Scalar("SELECT count(*) FROM cadastro"), "0");
    EXPECT_FALSE(lista.B_Exclui->isEnabled());
}

} // namespace
