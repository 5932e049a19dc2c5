// What a Brazilian clerk reads in the platform's windows: Portuguese dialogs
// and Qt texts, amounts through their masks, and date edits that may be empty.
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "frame/C_Print_Form5.h"
#include "report/Export.h"
#include "support/Layout.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/DataControls.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/Grid.h"
#include "ui/Translation.h"
#include "support/Files.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTreeView>
#include <QTableView>
#include <QVBoxLayout>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <map>
#include <memory>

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

// Messages quote names and values from the database: a text that looks like
// HTML shows as its characters, never as formatting, a link or an image.
TEST(Portugues, AMessageShowsItsTextAsItIs)
{
    Application().CreateHandle();
    for (const char* texto : {"Empresa <b>x</b> sem CEP.", "Participante <img src=\"file:///etc/hostname\"> recusado.",
                              "<a href=\"http://exemplo.invalid\">clique</a> &amp; <br>fim"}) {
        SCOPED_TRACE(texto);
        for (TMsgDlgType tipo : {TMsgDlgType::Warning, TMsgDlgType::Error, TMsgDlgType::Information,
                                 TMsgDlgType::Confirmation, TMsgDlgType::Custom}) {
            auto box = CreateMessageBox(texto, tipo, mbOK);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            auto* rotulo = box->findChild<QLabel*>("qt_msgbox_label");
            ASSERT_NE(rotulo, nullptr);
            EXPECT_EQ(rotulo->textFormat(), Qt::PlainText);
            EXPECT_EQ(rotulo->text().toStdString(), texto);
        }
    }
}

// A message that names its own title keeps its kind's icon and buttons; the
// scripted service records the title shown.
TEST(Portugues, AMessageWithATitleOfItsOwnKeepsItsKindsIcon)
{
    Application().CreateHandle();
    auto box = CreateMessageBox("Informe um relatório para imprimir.", TMsgDlgType::Warning, mbOK, 0,
                                ".:: Advertência ::.");
    EXPECT_EQ(box->windowTitle().toStdString(), ".:: Advertência ::.");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    DialogService& d = DialogService::Instance();
    d.Reset();
    d.SetScripted(true);
    EXPECT_EQ(MessageBoxDlg("Arquivo DIEF gerado com sucesso!", "Exportação DIEF", TMsgDlgType::Information, mbOK), mrOk);
    ASSERT_EQ(d.Shown().size(), 1u);
    EXPECT_EQ(d.Shown()[0].title, "Exportação DIEF");
    EXPECT_EQ(d.Shown()[0].type, TMsgDlgType::Information);
    MessageDlg("Processamento Concluído!", TMsgDlgType::Information, mbOK);
    EXPECT_EQ(d.Shown()[1].title, "Informação");
    d.Reset();
}

// An export to a folder that does not exist says so, once, in Portuguese.
TEST(Portugues, ExportsToAMissingFolderGiveTheReason)
{
    const korvo::test::PastaTemporaria temporaria;
    const std::string pasta = temporaria.Arquivo("korvo_pasta_inexistente/");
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

// A question whose yes deletes: Enter answers "Não".
TEST(Portugues, ADeleteQuestionHasNaoAsItsDefaultButton)
{
    Application().CreateHandle();
    auto box = CreateMessageBox("Deseja excluir registro?", TMsgDlgType::Confirmation, mbYes | mbNo, mbNo);
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text().toStdString(), "&Não");
    auto comum = CreateMessageBox("Deseja continuar?", TMsgDlgType::Confirmation, mbYes | mbNo);
    EXPECT_NE(comum->defaultButton() ? comum->defaultButton()->text().toStdString() : std::string(), "&Não");

    DialogService& d = DialogService::Instance();
    d.Reset();
    d.SetScripted(true);
    EXPECT_EQ(MessageDlg("Deseja excluir registro?", TMsgDlgType::Confirmation, mbYes | mbNo, mbNo), mrNo)
        << "unanswered, the default is taken";
    ASSERT_EQ(d.Shown().size(), 1u);
    EXPECT_EQ(d.Shown()[0].defaultButton, mbNo);
    d.QueueAnswer(mrYes);
    EXPECT_EQ(MessageDlg("Deseja excluir registro?", TMsgDlgType::Confirmation, mbYes | mbNo, mbNo), mrYes);
    d.Reset();
}

// The message dialogs speak the language the base windows' tool bars speak:
// the host's choice of Spanish or English, Portuguese otherwise.
TEST(Idiomas, MessageDialogsSpeakTheLanguageOfTheToolBars)
{
    Application().CreateHandle();
    TLangDispatcher idiomas({"Portuguese", "Spanish", "English"});
    SetMainLangDispatcher(&idiomas);
    struct Restaura {
        ~Restaura()
        {
            SetMainLangDispatcher(nullptr);
            DialogService::Instance().SetScripted(true);
        }
    } restaura;
    const TMsgDlgType tipos[] = {TMsgDlgType::Warning, TMsgDlgType::Error, TMsgDlgType::Information,
                                 TMsgDlgType::Confirmation};
    const std::pair<int, QMessageBox::StandardButton> botoes[] = {
        {mbYes, QMessageBox::Yes},         {mbNo, QMessageBox::No},           {mbOK, QMessageBox::Ok},
        {mbCancel, QMessageBox::Cancel},   {mbAbort, QMessageBox::Abort},     {mbRetry, QMessageBox::Retry},
        {mbIgnore, QMessageBox::Ignore},   {mbAll, QMessageBox::SaveAll},     {mbNoToAll, QMessageBox::NoToAll},
        {mbYesToAll, QMessageBox::YesToAll},
    };
    struct Caso {
        int idioma;
        const char* sair;  // the tool bar's exit button in the same language
        std::vector<std::string> titulos;
        std::vector<std::string> textos;
    };
    const std::vector<std::string> portugues = {"&Sim", "&Não", "OK", "Cancelar", "&Abortar", "&Repetir",
                                                "&Ignorar", "&Todos", "N&ão para todos", "Sim para &todos"};
    const std::vector<std::string> titulosPortugues = {"Advertência", "Erro", "Informação", "Confirmação"};
    const Caso casos[] = {
        {2, "&Salir", {"Advertencia", "Error", "Información", "Confirmar"},
         {"&Sí", "&No", "OK", "Cancelar", "&Abortar", "&Reintente", "&Pasar por alto", "&Todo", "N&o a todo",
          "Sí &a todo"}},
        {3, "E&xit", {"Warning", "Error", "Information", "Confirm"},
         {"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All", "Yes to &All"}},
        {1, "&Sair", titulosPortugues, portugues},
        {4, "&Sair", titulosPortugues, portugues},  // a language the windows lack: Portuguese, as the tool bars
    };
    int todos = 0;
    for (const auto& b : botoes) todos |= b.first;
    for (const Caso& c : casos) {
        SCOPED_TRACE("language " + std::to_string(c.idioma));
        idiomas.SetActiveLanguage(c.idioma);
        TF_Print_Form5 janela;
        EXPECT_EQ(janela.B_Sair->text().toStdString(), c.sair);
        for (size_t i = 0; i < std::size(tipos); ++i) {
            EXPECT_EQ(DialogCaption(tipos[i]), c.titulos[i]);
            auto box = CreateMessageBox("?", tipos[i], mbOK);
            EXPECT_EQ(box->windowTitle().toStdString(), c.titulos[i]);
        }
        EXPECT_EQ(DialogCaption(TMsgDlgType::Custom), Application().Title) << "the application's title in every language";
        auto box = CreateMessageBox("?", TMsgDlgType::Confirmation, todos);
        ASSERT_EQ(box->buttons().size(), static_cast<qsizetype>(std::size(botoes)));
        for (size_t i = 0; i < std::size(botoes); ++i) {
            EXPECT_EQ(DialogButtonText(botoes[i].first), c.textos[i]);
            ASSERT_NE(box->button(botoes[i].second), nullptr);
            EXPECT_EQ(box->button(botoes[i].second)->text().toStdString(), c.textos[i]);
        }
    }

    // A translated button answers as its Portuguese one does.
    idiomas.SetActiveLanguage(2);
    DialogService::Instance().SetScripted(false);
    std::string visto;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible()) {
                visto = m->windowTitle().toStdString();
                for (QAbstractButton* b : m->buttons())
                    if (b->text() == QString::fromUtf8("&Sí")) b->click();
            }
    });
    EXPECT_EQ(MessageDlg("¿Continuar?", TMsgDlgType::Confirmation, mbYes | mbNo), mrYes);
    EXPECT_EQ(visto, "Confirmar");
}

// The save dialog as a clerk reads it: "Pasta", not "Folder"; dates as
// dd/mm/yyyy; "Data de modificação" and the other headings whole.
TEST(Portugues, TheSaveDialogNamesTypesAndDatesInPortugueseWithItsHeadingsWhole)
{
    Application().CreateHandle();
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QDir(pasta.path()).mkdir("Declaracoes");
    QFile arquivo(pasta.filePath("EFD-11.txt"));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("|0000|\r\n");
    arquivo.close();
    auto dlg = CreateSaveFileDialog("Salvar", "Arquivo Texto|*.txt", "txt", pasta.filePath("EFD-11.txt").toStdString());
    dlg->show();
    auto* arvore = dlg->findChild<QTreeView*>("treeView");
    ASSERT_NE(arvore, nullptr);
    QAbstractItemModel* m = arvore->model();
    const QModelIndex raiz = arvore->rootIndex();
    QTRY_VERIFY(m->rowCount(raiz) == 2);
    std::map<std::string, std::pair<std::string, std::string>> linhas;  // name: type, date
    for (int r = 0; r < m->rowCount(raiz); ++r)
        linhas[m->index(r, 0, raiz).data().toString().toStdString()] = {m->index(r, 2, raiz).data().toString().toStdString(),
                                                                          m->index(r, 3, raiz).data().toString().toStdString()};
    EXPECT_EQ(linhas["Declaracoes"].first, "Pasta");
    // a file's type comes from the desktop's own (translated) types, or names the kind in Portuguese
    EXPECT_FALSE(linhas["EFD-11.txt"].first.empty());
    EXPECT_EQ(linhas["EFD-11.txt"].first.find("File"), std::string::npos) << linhas["EFD-11.txt"].first;
    const QString hoje = QDate::currentDate().toString("dd/MM/yyyy");
    for (const auto& [nome, l] : linhas)
        EXPECT_TRUE(QString::fromStdString(l.second).startsWith(hoje)) << nome << ": " << l.second;
    QHeaderView* h = arvore->header();
    EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString().toStdString(), "Data de modificação");
    for (int c = 0; c < h->count(); ++c) {
        const QString titulo = m->headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(h->sectionSize(c), h->fontMetrics().horizontalAdvance(titulo)) << titulo.toStdString() << " is cut";
    }
    EXPECT_GE(h->sectionSize(3), arvore->fontMetrics().horizontalAdvance(hoje + " 00:00"));
    // every column in sight, without scrolling the list sideways
    Application().ProcessMessages();
    EXPECT_LE(h->sectionPosition(3) + h->sectionSize(3), arvore->viewport()->width() + 1);
    dlg->reject();
}

// A save dialog proposing a bare name opens in the user's documents folder
// at first, never in the program's working folder, and then in the folder of
// the file last chosen; a name with its folder opens there.
TEST(Portugues, TheSaveDialogOpensInTheFolderLastUsedElseTheDocuments)
{
    Application().CreateHandle();
    QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documentos.isEmpty() || !QDir(documentos).exists()) documentos = QDir::homePath();
    EXPECT_EQ(SaveFolder(), documentos.toStdString());
    auto primeiro = CreateSaveFileDialog("Salvar", "Arquivo Texto|*.txt", "txt", "EFD-11.txt");
    EXPECT_EQ(primeiro->directory().absolutePath(), QDir(documentos).absolutePath());
    EXPECT_NE(primeiro->directory().absolutePath(), QDir::currentPath());

    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    DialogService::Instance().SetScripted(true);
    DialogService::Instance().QueueTextAnswer(pasta.filePath("GIA-11.txt").toStdString());
    EXPECT_EQ(SaveFileDialog("Salvar", "Arquivo Texto|*.txt", "txt", "GIA-11.txt"), pasta.filePath("GIA-11.txt").toStdString());
    DialogService::Instance().SetScripted(false);
    for (const char* nome : {"EFD-12.txt", ""}) {
        auto depois = CreateSaveFileDialog("Salvar", "Arquivo Texto|*.txt", "txt", nome);
        EXPECT_EQ(depois->directory().absolutePath(), QDir(pasta.path()).absolutePath()) << nome;
    }
    QTemporaryDir outra;
    auto dada = CreateSaveFileDialog("Salvar", "Arquivo Texto|*.txt", "txt", QDir(outra.path()).filePath("x.txt").toStdString());
    EXPECT_EQ(dada->directory().absolutePath(), QDir(outra.path()).absolutePath());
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

    // a letter is refused as it is typed, as in every amount field; the point types the separator
    const int recusadas = RefusedKeys();
    edit.selectAll();
    QTest::keyClicks(&edit, "7a.5b");
    EXPECT_EQ(edit.text().toStdString(), "7,5");
    EXPECT_EQ(RefusedKeys(), recusadas + 2);
    edit.UpdateRecord();
    EXPECT_DOUBLE_EQ(q.FieldByName("valor").AsFloat(), 7.5);
    // an integer takes no separator
    TDBEdit inteiro(&host, "edtId", &ds, "id");
    inteiro.show();
    inteiro.setFocus();
    inteiro.selectAll();
    QTest::keyClicks(&inteiro, "4,2x");
    EXPECT_EQ(inteiro.text().toStdString(), "42");

    // a pasted text is read when the field is left, and refused by name
    QApplication::clipboard()->setText("abc");
    edit.setFocus();
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(edit.text().toStdString(), "abc");
    try {
        edit.UpdateRecord();
        FAIL() << "a text that is no number was taken";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'abc' não é um número válido");
    }
    q.Cancel();
}

class Grade : public Interface {
protected:
    void SetUp() override
    {
        Interface::SetUp();
        if (!Conn()) return;
        Application().SetOnException([this](const std::exception& e) { erros.push_back(e.what()); });
        janela = std::make_unique<QWidget>();
        janela->resize(700, 300);
        auto* l = new QVBoxLayout(janela.get());
        inicial = new TDBDateEdit(janela.get(), "dtpDataInicial");  // the window's first control
        l->addWidget(inicial);
        ds = new TDataSource(janela.get(), "DS", &q);
        grade = new TDBGrid(janela.get(), "grade", ds);
        grade->SetColumns({Coluna("id"), Coluna("valor"), Coluna("vencimento")});
        l->addWidget(grade);
        q.Open();
        janela->show();
        janela->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    }
    void TearDown() override
    {
        Application().SetOnException(nullptr);
        janela.reset();
        Interface::TearDown();
    }
    static TColumn Coluna(const char* campo)
    {
        TColumn c;
        c.FieldName = campo;
        return c;
    }
    std::string Vencimento() { return q.FieldByName("vencimento").IsNull() ? "" : DateToStr(q.FieldByName("vencimento").AsDateTime()); }
    std::unique_ptr<QWidget> janela;
    TDBDateEdit* inicial = nullptr;
    TDataSource* ds = nullptr;
    TDBGrid* grade = nullptr;
    std::vector<std::string> erros;
};

TEST_F(Grade, ADateCellTakesDigitsThroughTheMaskAndTheCalendarAsTheDateEdits)
{
    // empty, then over a date: the digits fill day, month and year in turn; typed slashes change nothing
    for (auto [teclas, esperado] : {std::pair{"10122025", "10/12/2025"}, std::pair{"20/12/2025", "20/12/2025"},
                                    std::pair{"15112025", "15/11/2025"}}) {
        test::TypeIntoCell(*grade, 0, 2, teclas);
        EXPECT_TRUE(erros.empty()) << erros.front();
        EXPECT_EQ(Vencimento(), esperado);
        EXPECT_EQ(grade->Model()->index(0, 2).data().toString().toStdString(), esperado);
    }
    // the cell's editor is a date edit with its calendar: a day picked there is an entry
    grade->View()->setFocus();
    grade->View()->setCurrentIndex(grade->Model()->index(0, 2));
    grade->View()->edit(grade->Model()->index(0, 2));
    Application().ProcessMessages();
    auto* editor = qobject_cast<TDateEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->calendarPopup());
    EXPECT_EQ(editor->displayFormat().toStdString(), "dd/MM/yyyy");
    editor->calendarWidget()->setSelectedDate(QDate(2025, 12, 9));
    emit editor->calendarWidget()->clicked(QDate(2025, 12, 9));
    Application().ProcessMessages();
    EXPECT_EQ(Vencimento(), "09/12/2025");
    q.Cancel();
}

// A clerk retypes a date cell that holds one as it was first typed, however the
// cell was entered; a date that cannot be is refused key by key, not made another.
TEST_F(Grade, ADateCellHoldingADateIsRetypedFromItsDayAndAnImpossibleDateIsRefused)
{
    const QModelIndex celula = grade->Model()->index(0, 2);
    const auto entra = [&](int como) {
        grade->View()->setFocus();
        grade->View()->setCurrentIndex(celula);
        Application().ProcessMessages();
        if (como == 1) {
            QTest::mouseDClick(grade->View()->viewport(), Qt::LeftButton, {}, grade->View()->visualRect(celula).center());
        } else if (como == 2) {
            QTest::keyClick(grade->View(), Qt::Key_F2);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        }
        Application().ProcessMessages();
    };
    struct Caso { int como; const char* teclas; const char* esperado; int recusadas; } casos[] = {
        {0, "10122025", "10/12/2025", 0},  // typed over the cell
        {1, "10122025", "10/12/2025", 0},  // opened by a double click
        {2, "10122025", "10/12/2025", 0},  // opened with F2, the cursor at the end
        // an impossible date is left half typed: the cell keeps its date, and Enter beeps once more
        {0, "31022025", "28/02/2025", 6},  // no 31/02: the month's "2" and every digit after it
        {1, "29022025", "28/02/2025", 2},  // 2025 has no 29/02
        {0, "29022024", "29/02/2024", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.teclas);
        q.Edit();
        q.FieldByName("vencimento").SetValue(Variant(StrToDate("28/02/2025")));
        q.Post();
        entra(c.como);
        const int antes = RefusedKeys();
        for (char k : std::string(c.teclas)) QTest::keyClick(QApplication::focusWidget(), k);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Application().ProcessMessages();
        EXPECT_TRUE(erros.empty()) << erros.front();
        EXPECT_EQ(RefusedKeys() - antes, c.recusadas);
        EXPECT_EQ(Vencimento(), c.esperado);
        EXPECT_EQ(celula.data().toString().toStdString(), c.esperado);
        // left half typed, the cell's editor stays open on it until Esc
        auto* aberto = qobject_cast<TDateEdit*>(QApplication::focusWidget());
        EXPECT_EQ(aberto != nullptr && aberto->HalfTyped(), c.recusadas > 0);
        if (aberto) QTest::keyClick(aberto, Qt::Key_Escape);
        Application().ProcessMessages();
        if (q.Editing()) q.Post();
    }
}

TEST_F(Grade, AnAmountCellRefusesALetterAsTyped)
{
    const int recusadas = RefusedKeys();
    test::TypeIntoCell(*grade, 0, 1, "12x,5");
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(RefusedKeys(), recusadas + 1);
    EXPECT_DOUBLE_EQ(q.FieldByName("valor").AsFloat(), 12.5);
    q.Cancel();
}

// After a refused value the clerk stays on the cell: the next keys must not
// reach the window's first control (the period's start date).
TEST_F(Grade, ARefusedValueLeavesTheFocusOnItsCell)
{
    grade->OnValidate() = [](const TColumn& c, std::string& valor) {
        if (c.FieldName == "id" && valor == "9") throw Exception("Código inválido");
    };
    test::TypeIntoCell(*grade, 0, 0, "9");
    ASSERT_EQ(erros, std::vector<std::string>{"Código inválido"});
    EXPECT_EQ(q.FieldByName("id").AsInteger(), 1) << "the refused value reached the field";
    EXPECT_EQ(QApplication::focusWidget(), grade->View());
    EXPECT_EQ(janela->focusWidget(), grade->View());
    EXPECT_EQ(grade->View()->currentIndex(), grade->Model()->index(0, 0));
    EXPECT_FALSE(inicial->hasFocus());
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

// Digits typed into a date edit that holds a date start a new date from the
// day, whichever way the clerk came into it; an impossible date is refused as
// typed and the field keeps its date.
TEST_F(Interface, ADateEditHoldingADateIsRetypedFromItsDayAndRefusesAnImpossibleDate)
{
    QWidget host;
    auto* l = new QVBoxLayout(&host);
    TDataSource ds(&host, "DS", &q);
    auto* antes = new QLineEdit(&host);
    auto* data = new TDBDateEdit(&host, "ddeVencimento", &ds, "vencimento");
    auto* depois = new QLineEdit(&host);
    for (QWidget* w : {static_cast<QWidget*>(antes), static_cast<QWidget*>(data), static_cast<QWidget*>(depois)}) l->addWidget(w);
    q.Open();
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QLineEdit* texto = data->findChild<QLineEdit*>();
    enum Como { Foco, Tab, CliqueNoFim, CliqueNoInicio, TudoSelecionado };
    // shown: the field's text after Tab; kept: the date it holds (a date left half typed keeps the one before)
    struct Caso { Como como; const char* teclas; const char* mostrado; const char* guardado; int recusadas; } casos[] = {
        {Foco, "10122025", "10/12/2025", "10/12/2025", 0},
        {Tab, "10122025", "10/12/2025", "10/12/2025", 0},
        {CliqueNoFim, "10122025", "10/12/2025", "10/12/2025", 0},
        {CliqueNoInicio, "10/12/2025", "10/12/2025", "10/12/2025", 0},  // typed slashes change nothing
        {TudoSelecionado, "1/3/2025", "01/03/2025", "01/03/2025", 0},   // a slash closes a one-digit day or month
        {Foco, "5/3/2025", "05/03/2025", "05/03/2025", 0},              // a day from 4 and a month from 2 have one digit
        {Foco, "3102\b032025", "31/03/2025", "31/03/2025", 1},          // a backspace erases the last digit taken, and typing goes on
        {Tab, "29022024", "29/02/2024", "29/02/2024", 0},
        {Foco, "10a122025", "10/12/2025", "10/12/2025", 1},             // a letter is refused as typed, the date goes on
        // left half typed: the date held stays, the digits typed show, and Tab beeps once more
        {CliqueNoFim, "31022025", "31/0", "28/02/2025", 6},             // no 31/02: the month's "2" and every digit after it
        {Tab, "29022025", "29/02/202", "28/02/2025", 2},                // 2025 has no 29/02
        {Foco, "10132025", "10/1", "28/02/2025", 6},                    // no month 13
        {Foco, "00122025", "0", "28/02/2025", 8},                       // no day 0
        {Foco, "1012", "10/12/", "28/02/2025", 1},
        {Foco, "021125", "02/11/25", "28/02/2025", 1},                  // a year of two digits
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.teclas);
        q.Edit();
        q.FieldByName("vencimento").SetValue(Variant(StrToDate("28/02/2025")));
        ASSERT_EQ(texto->text().toStdString(), "28/02/2025");
        ASSERT_FALSE(data->HalfTyped());
        antes->setFocus();
        switch (c.como) {
        case Foco: data->setFocus(); break;
        case Tab: QTest::keyClick(antes, Qt::Key_Tab); break;
        case CliqueNoFim: QTest::mouseClick(texto, Qt::LeftButton, {}, QPoint(texto->width() - 4, texto->height() / 2)); break;
        case CliqueNoInicio: QTest::mouseClick(texto, Qt::LeftButton, {}, QPoint(3, texto->height() / 2)); break;
        case TudoSelecionado: data->setFocus(); texto->selectAll(); break;
        }
        ASSERT_TRUE(data->hasFocus());
        const int recusadas = RefusedKeys();
        QTest::keyClicks(data, c.teclas);
        QTest::keyClick(data, Qt::Key_Tab);
        EXPECT_FALSE(data->hasFocus());
        EXPECT_EQ(RefusedKeys() - recusadas, c.recusadas);
        EXPECT_EQ(texto->text().toStdString(), c.mostrado);
        EXPECT_EQ(data->HalfTyped(), std::string(c.mostrado) != c.guardado);
        EXPECT_EQ(data->styleSheet().isEmpty(), !data->HalfTyped()) << "a half typed date is marked";
        ASSERT_FALSE(q.FieldByName("vencimento").IsNull());
        EXPECT_EQ(DateToStr(q.FieldByName("vencimento").AsDateTime()), c.guardado);
        q.Cancel();
    }
    // a locked date takes no digit
    q.Edit();
    q.FieldByName("vencimento").SetValue(Variant(StrToDate("28/02/2025")));
    data->setReadOnly(true);
    data->setFocus();
    QTest::keyClicks(data, "10122025");
    QTest::keyClick(data, Qt::Key_Tab);
    EXPECT_EQ(texto->text().toStdString(), "28/02/2025");
    EXPECT_EQ(DateToStr(q.FieldByName("vencimento").AsDateTime()), "28/02/2025");
    q.Cancel();
}

} // namespace

namespace {

// A date left half typed in a window of pages: one in a form row, two on a
// grid row after their labels, one named by its label's buddy.
struct JanelaDeDatas {
    JanelaDeDatas()
    {
        auto* l = new QVBoxLayout(&janela);
        paginas = new QTabWidget(&janela);
        l->addWidget(paginas);
        auto* p1 = new QWidget;
        auto* form = new QFormLayout(p1);
        vencimento = new TDateEdit(p1, "vencimento");
        form->addRow(new QLabel("Data Vencimento", p1), vencimento);
        paginas->addTab(p1, "Um");
        auto* p2 = new QWidget;
        auto* grade = new QGridLayout(p2);
        inicial = new TDateEdit(p2, "inicial");
        final = new TDateEdit(p2, "final");
        grade->addWidget(new QLabel("Data Inicial", p2), 0, 0);
        grade->addWidget(inicial, 0, 1);
        grade->addWidget(new QLabel("Data Final:", p2), 0, 2);
        grade->addWidget(final, 0, 3);
        auto* rotulo = new QLabel("&Data Base", p2);
        base = new TDateEdit(p2, "base");
        rotulo->setBuddy(base);
        grade->addWidget(base, 1, 0);
        grade->addWidget(rotulo, 1, 1);
        paginas->addTab(p2, "Dois");
        for (TDateEdit* d : {vencimento, inicial, final, base}) d->SetValue(Variant(StrToDate("28/02/2025")));
    }
    QWidget janela;
    QTabWidget* paginas;
    TDateEdit *vencimento, *inicial, *final, *base;
};

// The refusal of the window's action, or none; the message it showed.
std::string Recusa(QWidget* janela)
{
    DialogService::Instance().Reset();
    try {
        RefuseHalfTypedDates(janela);
    } catch (const EAbort&) {
        if (DialogService::Instance().Shown().empty()) return "(sem mensagem)";
        EXPECT_EQ(DialogService::Instance().Shown().back().type, TMsgDlgType::Warning);
        return DialogService::Instance().Shown().back().text;
    }
    return "";
}

} // namespace

// A date left half typed is never taken in silence: the window's action that
// would use it refuses naming the field, shows its page and puts the clerk on
// it; a whole date, typed or picked, ends the refusal.
TEST(DataIncompleta, TheWindowsActionRefusesNamingTheFieldUntilItHoldsAWholeDate)
{
    Application().CreateHandle();
    DialogService::Instance().SetScripted(true);
    JanelaDeDatas j;
    j.janela.show();
    j.janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&j.janela));
    EXPECT_EQ(Recusa(&j.janela), "");
    struct Caso { TDateEdit* data; int pagina; const char* rotulo; } casos[] = {
        {j.vencimento, 0, "Data Vencimento"}, {j.inicial, 1, "Data Inicial"}, {j.final, 1, "Data Final"},
        {j.base, 1, "Data Base"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rotulo);
        EXPECT_EQ(ControlCaption(c.data), c.rotulo);
        j.paginas->setCurrentIndex(c.pagina);
        c.data->setFocus();
        QTest::keyClicks(c.data, "021125");
        QTest::keyClick(c.data, Qt::Key_Tab);
        ASSERT_TRUE(c.data->HalfTyped());
        EXPECT_EQ(DateToStr(c.data->Value().AsDateTime()), "28/02/2025");  // the date held before
        j.paginas->setCurrentIndex(1 - c.pagina);  // the clerk went on to the other page
        j.janela.setFocus();
        EXPECT_EQ(Recusa(&j.janela), std::string("Data incompleta em \"") + c.rotulo +
                                         "\": digite a data inteira (dia, mês e ano) ou escolha-a no calendário.");
        EXPECT_EQ(j.paginas->currentIndex(), c.pagina) << "the field's page comes to the front";
        EXPECT_EQ(j.janela.focusWidget(), c.data) << "the clerk is put back on the field";
        // still half typed after the refusal: the next action refuses again
        EXPECT_NE(Recusa(&j.janela), "");
        QTest::keyClicks(c.data, "02112025");
        EXPECT_FALSE(c.data->HalfTyped());
        EXPECT_TRUE(c.data->styleSheet().isEmpty());
        EXPECT_EQ(DateToStr(c.data->Value().AsDateTime()), "02/11/2025");
        EXPECT_EQ(Recusa(&j.janela), "");
        c.data->SetValue(Variant(StrToDate("28/02/2025")));
    }
    // a day picked in the calendar is a whole date, the one held before included
    j.paginas->setCurrentIndex(0);
    j.vencimento->setFocus();
    QTest::keyClicks(j.vencimento, "1012");
    QTest::keyClick(j.vencimento, Qt::Key_Tab);
    ASSERT_TRUE(j.vencimento->HalfTyped());
    test::SaveShot(&j.janela, "TDateEdit_DataIncompleta");
    emit j.vencimento->calendarWidget()->clicked(QDate(2025, 2, 28));
    EXPECT_FALSE(j.vencimento->HalfTyped());
    EXPECT_EQ(j.vencimento->findChild<QLineEdit*>()->text().toStdString(), "28/02/2025");
    // a date left half typed in a field that is locked or hidden is none of the action's
    j.vencimento->setFocus();
    QTest::keyClicks(j.vencimento, "1012");
    QTest::keyClick(j.vencimento, Qt::Key_Tab);
    j.vencimento->setReadOnly(true);
    EXPECT_EQ(Recusa(&j.janela), "");
    j.vencimento->setReadOnly(false);
    j.vencimento->hide();
    EXPECT_EQ(Recusa(&j.janela), "");
    DialogService::Instance().Reset();
    DialogService::Instance().SetScripted(false);
}
