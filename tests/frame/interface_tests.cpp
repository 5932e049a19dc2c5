// What a Brazilian clerk reads in the platform's windows: Portuguese dialogs
// and Qt texts, amounts through their masks, and date edits that may be empty.
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "report/Export.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/DataControls.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTest>

using namespace korvo;

namespace {

TEST(Portugues, QtStandardButtonsAndCalendarSpeakPortuguese)
{
    Application().CreateHandle();
    ASSERT_TRUE(Application().Translated()) << "qtbase_pt_BR.qm not loaded";
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel | QDialogButtonBox::Ok |
                         QDialogButtonBox::Save | QDialogButtonBox::Close);
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove('&'), "Sim");
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text().remove('&'), "Não");
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Cancelar");
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text().remove('&'), "OK");
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text().remove('&'), "Salvar");
    EXPECT_EQ(box.button(QDialogButtonBox::Close)->text().remove('&'), "Fechar");
    EXPECT_EQ(QLocale().monthName(9).toStdString(), "setembro");
    EXPECT_EQ(QLocale().dayName(1).toStdString(), "segunda-feira");
}

TEST(Portugues, MessageDialogsAreTitledPortugueseAndOverTheWindowInUse)
{
    struct Case { TMsgDlgType type; const char* title; QMessageBox::Icon icon; };
    const Case cases[] = {
        {TMsgDlgType::Warning, "Advertência", QMessageBox::Warning},
        {TMsgDlgType::Error, "Erro", QMessageBox::Critical},
        {TMsgDlgType::Information, "Informação", QMessageBox::Information},
        {TMsgDlgType::Confirmation, "Confirmação", QMessageBox::Question},
        {TMsgDlgType::Custom, "KORVO", QMessageBox::NoIcon},
    };
    TForm janela;
    janela.SetCaption("Janela do usuário");
    janela.resize(600, 400);
    janela.Show();
    Application().ProcessMessages();
    for (const Case& c : cases) {
        auto box = CreateMessageBox("Deseja continuar?", c.type, mbYes | mbNo | mbCancel);
        EXPECT_EQ(box->windowTitle().toStdString(), c.title);
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->text().toStdString(), "Deseja continuar?");
        EXPECT_EQ(box->parentWidget(), &janela) << "not over the window the user works in";
        EXPECT_TRUE(box->isModal());
        std::vector<std::string> textos;
        for (QAbstractButton* b : box->buttons()) textos.push_back(b->text().toStdString());
        std::sort(textos.begin(), textos.end());
        EXPECT_EQ(textos, (std::vector<std::string>{"&Não", "&Sim", "Cancelar"}));
    }
    auto ok = CreateMessageBox("Arquivo gerado.", TMsgDlgType::Information, mbOK);
    ASSERT_EQ(ok->buttons().size(), 1);
    EXPECT_EQ(ok->buttons().front()->text().toStdString(), "OK");
    auto all = CreateMessageBox("Substituir?", TMsgDlgType::Confirmation, mbYes | mbYesToAll | mbNoToAll | mbAll | mbAbort);
    EXPECT_EQ(all->buttons().size(), 5) << "each button once";
    for (int b : {int(mbYes), int(mbNo), int(mbOK), int(mbCancel), int(mbAbort), int(mbRetry), int(mbIgnore), int(mbAll),
                  int(mbNoToAll), int(mbYesToAll)}) {
        QString t = QString::fromStdString(DialogButtonText(b)).remove('&');
        EXPECT_FALSE(t.isEmpty());
        for (const char* english : {"Yes", "No", "Cancel", "Abort", "Retry", "Ignore", "All"})
            EXPECT_FALSE(t.split(' ').contains(english)) << t.toStdString();
    }
    janela.close();
}

// An export to a folder that does not exist says so, once, in Portuguese.
TEST(Portugues, ExportsToAMissingFolderGiveTheReason)
{
    const std::string pasta = testing::TempDir() + "korvo_pasta_inexistente/";
    struct Case { const char* arquivo; std::function<void(const std::string&)> grava; };
    const Case cases[] = {
        {"linhas.csv", [](const std::string& p) { WriteUtf8Lines({"a;b"}, p); }},
        {"planilha.xlsx", [](const std::string& p) { WriteXlsx(TSheetTable{}, p); }},
    };
    for (const Case& c : cases) {
        const std::string path = pasta + c.arquivo;
        try {
            c.grava(path);
            ADD_FAILURE() << c.arquivo << " written in a missing folder";
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), "Não foi possível criar o arquivo " + path + ": diretório inexistente");
        }
    }
}

class Interface : public test::PgTest {
protected:
    void SetUp() override
    {
        test::PgTest::SetUp();
        if (!Conn()) return;
        Application().EnsureQt();
        Exec("CREATE TABLE pagamento (id integer, valor numeric(15,2), vencimento date)");
        Exec("INSERT INTO pagamento VALUES (1, 8813.77, NULL)");
        q.SQL().SetText("SELECT * FROM pagamento");
        q.FloatDisplayFormat = "#,0.00";
    }
    TQuery q;
};

TEST_F(Interface, AmountsShowThroughTheirMaskAndAreTypedPlain)
{
    QWidget host;
    TDataSource ds(&host, "DS", &q);
    TDBText rotulo(&host, "lblValor", &ds, "valor");
    TDBEdit edit(&host, "edtValor", &ds, "valor");
    TDBText id(&host, "lblId", &ds, "id");
    q.Open();
    EXPECT_EQ(rotulo.text().toStdString(), "8.813,77");
    EXPECT_TRUE(rotulo.alignment() & Qt::AlignRight);
    EXPECT_EQ(edit.text().toStdString(), "8.813,77");
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    EXPECT_EQ(id.text().toStdString(), "1") << "an integer field keeps its own text";
    q.SetDisplayFormat("valor", "0.00;-0.00");
    q.Edit();
    q.FieldByName("valor").SetValue(Variant(-3098.0));
    EXPECT_EQ(rotulo.text().toStdString(), "-3098,00");

    host.show();
    edit.setFocus();
    Application().ProcessMessages();
    EXPECT_EQ(edit.text().toStdString(), "-3098") << "the plain value while it is typed";
    edit.selectAll();
    QTest::keyClicks(&edit, "1234,5");
    edit.UpdateRecord();
    EXPECT_DOUBLE_EQ(q.FieldByName("valor").AsFloat(), 1234.5);

    edit.selectAll();
    QTest::keyClicks(&edit, "abc");
    try {
        edit.UpdateRecord();
        FAIL() << "a text that is no number was taken";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'abc' não é um número válido");
    }
    q.Cancel();
}

TEST_F(Interface, AnEmptyDateShowsNothingTakesATypedDateAndOpensOnToday)
{
    QWidget host;
    TDataSource ds(&host, "DS", &q);
    TDBDateEdit data(&host, "ddeVencimento", &ds, "vencimento");
    q.Open();
    host.show();
    Application().ProcessMessages();
    EXPECT_TRUE(data.ShowsNoDate());
    EXPECT_TRUE(data.findChild<QLineEdit*>()->text().trimmed().isEmpty()) << data.findChild<QLineEdit*>()->text().toStdString();

    // its calendar opens on the current month, not on the stand-in date
    QShowEvent show;
    QCoreApplication::sendEvent(data.calendarWidget(), &show);
    EXPECT_EQ(data.calendarWidget()->yearShown(), QDate::currentDate().year());
    EXPECT_EQ(data.calendarWidget()->monthShown(), QDate::currentDate().month());

    data.setFocus();
    QTest::keyClicks(&data, "15112025");
    emit data.editingFinished();
    EXPECT_EQ(data.date(), QDate(2025, 11, 15));
    ASSERT_FALSE(q.FieldByName("vencimento").IsNull());
    EXPECT_EQ(DateToStr(q.FieldByName("vencimento").AsDateTime()), "15/11/2025");

    // clearing the whole text clears the date
    data.findChild<QLineEdit*>()->selectAll();
    QTest::keyClick(&data, Qt::Key_Delete);
    emit data.editingFinished();
    EXPECT_TRUE(data.ShowsNoDate());
    EXPECT_TRUE(q.FieldByName("vencimento").IsNull());
    q.Cancel();
}

} // namespace
