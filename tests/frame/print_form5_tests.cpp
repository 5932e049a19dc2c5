#include "core/Exceptions.h"
#include "db/Query.h"
#include "frame/C_Print_Form5.h"
#include "frame/U_RelatorioExportar.h"
#include "frame/U_RotinasBancoGrid.h"
#include "report/Report.h"
#include "support/Files.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QDir>
#include <QThread>
#include <QLayout>

using namespace korvo;
using korvo::test::PgTest;

namespace {

struct QtUp {
    QtUp() { Application().EnsureQt(); DialogService::Instance().Reset(); }
};

std::string Unzip(const QString& file, const QString& member)
{
    QProcess p;
    p.start("unzip", {"-p", file, member});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

std::string ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}

std::string PdfText(const QString& path) { return test::PdfText(path.toStdString()); }

const std::vector<ShownDialog>& Shown() { return DialogService::Instance().Shown(); }

// A generator whose run lets the event loop deliver another click.
class TF_Gerador : public TF_Print_Form5 {
public:
    int runs = 0;
    bool fail = false;
    void B_ImprimeClick(QObject* Sender) override
    {
        TF_Print_Form5::B_ImprimeClick(Sender);
        ++runs;
        B_Imprime->click();  // a second click while the first runs
        Application().ProcessMessages();
        if (fail) throw Exception("falhou");
    }
    void B_VisualizaClick(QObject* Sender) override
    {
        TF_Print_Form5::B_VisualizaClick(Sender);
        ++runs;
        B_Visualiza->click();
    }
};

} // namespace

TEST(PrintForm5, SecondClickWhileRunningIsDropped)
{
    QtUp up;
    std::vector<std::string> errors;
    Application().SetOnException([&](const std::exception& e) { errors.push_back(e.what()); });
    {
        TF_Gerador w;
        w.B_Imprime->setText("&Gerar Arquivo");
        w.B_Imprime->click();
        EXPECT_EQ(w.runs, 1);
        EXPECT_FALSE(w.BotaoClicado());
        w.B_Imprime->click();  // works again afterwards
        EXPECT_EQ(w.runs, 2);
        w.B_Visualiza->click();
        EXPECT_EQ(w.runs, 3);
        EXPECT_TRUE(errors.empty());  // the dropped clicks show nothing

        w.fail = true;
        w.B_Imprime->click();
        EXPECT_EQ(w.runs, 4);
        ASSERT_EQ(errors.size(), 1u);  // the failure goes on to the application's handler
        EXPECT_EQ(errors[0], "falhou");
        w.fail = false;
        w.B_Imprime->click();
        EXPECT_EQ(w.runs, 5);
        EXPECT_TRUE(Shown().empty());
    }
    Application().SetOnException(nullptr);
}

TEST(PrintForm5, CaptionsTranslationsAndLayout)
{
    QtUp up;
    TF_Print_Form5 w;
    EXPECT_EQ(w.Caption(), "Relatorio");
    EXPECT_EQ(w.B_Visualiza->text(), "&Visualiza");
    EXPECT_EQ(w.B_Visualiza->toolTip(), "Exibir o relatório em vídeo");
    EXPECT_EQ(w.B_Imprime->text(), "&Imprime");
    EXPECT_EQ(w.B_Sair->toolTip(), "Fechar a janela");
    EXPECT_EQ(w.B_Exportar->text(), "E&xportar");
    w.Translate(3);
    EXPECT_EQ(w.Caption(), "Report");
    EXPECT_EQ(w.B_Sair->text(), "E&xit");
    w.Translate(2);
    EXPECT_EQ(w.B_Visualiza->text(), "&Ver");
    EXPECT_EQ(w.B_Envia->toolTip(), "Enviar correo");
    w.Translate(1);

    // Rendered offscreen: the visible tool bar buttons are present, inside the window, apart.
    w.show();
    QApplication::processEvents();
    QImage shot = w.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    std::vector<QToolButton*> visible = {w.B_Visualiza, w.B_Imprime, w.B_Sair};
    EXPECT_FALSE(w.B_Exportar->isVisible());
    EXPECT_FALSE(w.B_Envia->isVisible());
    for (size_t i = 0; i < visible.size(); ++i) {
        ASSERT_TRUE(visible[i]->isVisible());
        QRect r(visible[i]->mapTo(&w, QPoint(0, 0)), visible[i]->size());
        EXPECT_TRUE(w.rect().contains(r)) << i;
        EXPECT_EQ(r.size(), QSize(70, 26));
        for (size_t j = 0; j < i; ++j) {
            QRect o(visible[j]->mapTo(&w, QPoint(0, 0)), visible[j]->size());
            EXPECT_FALSE(r.intersects(o)) << i << " " << j;
            EXPECT_LT(o.left(), r.left());  // tool bar order
        }
    }
}

TEST(PrintForm5, EnterMovesToTheNextControl)
{
    QtUp up;
    TF_Print_Form5 w;
    auto* a = new QLineEdit(&w);
    auto* b = new QLineEdit(&w);
    w.layout()->addWidget(a);
    w.layout()->addWidget(b);
    w.show();
    w.activateWindow();
    QApplication::processEvents();
    a->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(a->hasFocus());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(a, &enter);
    QApplication::processEvents();
    EXPECT_TRUE(b->hasFocus());
}

class PrintExportTest : public PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (IsSkipped()) return;
        Exec("CREATE TABLE doc (nome text, valor numeric(15,2), qtd integer, emissao date, obs text)");
        Exec("INSERT INTO doc VALUES ('Nota 1', 1234.5, 3, '2025-01-31', 'a;b'), "
             "('Nota 2', NULL, 7, NULL, 'São João'), ('Nota 3', 0.25, NULL, '2025-02-01', NULL)");
        q.SQL().SetText("SELECT nome, valor::float8 AS valor, qtd, emissao, obs FROM doc ORDER BY nome");
        q.Open();
    }
    QString Path(const char* name) { return dir.filePath(name); }
    QtUp up;
    QTemporaryDir dir;
    TQuery q;
};

TEST_F(PrintExportTest, Excel2WritesTypedCellsThenAsks)
{
    TF_Print_Form5 w;
    DialogService::Instance().QueueAnswer(mrNo);
    w.exportar_excel2(q, Path("r.xlsx").toStdString());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, "Exportação concluída! \nDeseja visualizar a planilha?");
    EXPECT_EQ(Shown()[0].buttons, mbYes | mbNo);
    EXPECT_EQ(Shown()[0].title, ".:: Processo Concluído ::.");
    EXPECT_EQ(Shown()[0].type, TMsgDlgType::Confirmation);
    std::string wb = Unzip(Path("r.xlsx"), "xl/workbook.xml");
    EXPECT_NE(wb.find("name=\"Relatório\""), std::string::npos) << wb;
    std::string strings = Unzip(Path("r.xlsx"), "xl/sharedStrings.xml");
    for (const char* s : {"nome", "valor", "qtd", "emissao", "Nota 1", "a;b", "São João"})
        EXPECT_NE(strings.find(s), std::string::npos) << s;
    std::string sheet = Unzip(Path("r.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<c r=\"B2\"><v>1234.5</v></c>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<c r=\"B3\"><v>0</v></c>"), std::string::npos);      // a Null number is 0
    EXPECT_NE(sheet.find("<c r=\"C2\"><v>3</v></c>"), std::string::npos);
    EXPECT_NE(sheet.find("<c r=\"D2\" s=\"1\"><v>45688</v></c>"), std::string::npos);  // 31/01/2025
    EXPECT_EQ(sheet.find("r=\"D3\""), std::string::npos);                      // a Null date stays empty
    EXPECT_NE(sheet.find("r=\"A4\""), std::string::npos);
}

TEST_F(PrintExportTest, Excel2EmptyQueryAndWriteFailure)
{
    TF_Print_Form5 w;
    TQuery empty;
    empty.SQL().SetText("SELECT nome, valor FROM doc WHERE false");
    empty.Open();
    DialogService::Instance().QueueAnswer(mrNo);
    w.exportar_excel2(empty, Path("vazio.xlsx").toStdString());
    std::string sheet = Unzip(Path("vazio.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("r=\"A1\""), std::string::npos);
    EXPECT_EQ(sheet.find("r=\"A2\""), std::string::npos);
    ASSERT_EQ(Shown().size(), 1u);

    // A folder that does not exist: the cause is reported, not a missing spreadsheet program.
    w.exportar_excel2(q, Path("nao/existe/r.xlsx").toStdString());
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1].text.rfind("Erro ao Gerar Arquivo!\n", 0), 0u) << Shown()[1].text;
    EXPECT_EQ(Shown()[1].text.find("Office"), std::string::npos);
    EXPECT_NE(Shown()[1].text.find("nao/existe/r.xlsx"), std::string::npos);
}

TEST_F(PrintExportTest, FilteredColumnsNeedTheLeadingComma)
{
    TF_Print_Form5 w;
    DialogService::Instance().QueueAnswer(mrNo);
    DialogService::Instance().QueueAnswer(mrNo);
    w.exportar_excel_filtro_fields(q, ",EMISSAO,nome,", Path("a.xlsx").toStdString());
    w.exportar_excel_filtro_fields(q, "nome,emissao,", Path("b.xlsx").toStdString());
    std::string a = Unzip(Path("a.xlsx"), "xl/sharedStrings.xml");
    std::string sa = Unzip(Path("a.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_NE(a.find("nome"), std::string::npos);
    EXPECT_EQ(a.find("valor"), std::string::npos);
    EXPECT_NE(sa.find("<c r=\"B2\" s=\"1\"><v>45688</v></c>"), std::string::npos) << sa;  // query order: nome, emissao
    EXPECT_EQ(sa.find("r=\"C1\""), std::string::npos);
    std::string b = Unzip(Path("b.xlsx"), "xl/sharedStrings.xml");
    EXPECT_EQ(b.find("nome"), std::string::npos);  // first listed column lacks its leading comma
    EXPECT_NE(Unzip(Path("b.xlsx"), "xl/worksheets/sheet1.xml").find("<c r=\"A2\" s=\"1\"><v>45688</v></c>"),
              std::string::npos);
}

TEST_F(PrintExportTest, SemicolonTextFromTheFirstRecord)
{
    TF_Print_Form5 w;
    q.Last();  // the export still starts from the first record
    w.exportar_csv_filtro_fields(q, Path("r.csv").toStdString(),
                                 R"([{"campo":"nome","descricao":"Documento"},{"campo":"nada","descricao":"X"},)"
                                 R"({"campo":"obs","descricao":"Observação"},{"campo":"valor","descricao":"Valor"}])");
    EXPECT_EQ(ReadAll(Path("r.csv")), "\xEF\xBB\xBF" "Documento;Observação;Valor;\r\n"
                                      "Nota 1;ab;1234,5;\r\nNota 2;São João;;\r\nNota 3;;0,25;\r\n");
    try {
        w.exportar_csv_filtro_fields(q, Path("x.csv").toStdString(), "[{\"campo\":\"nome\"}]");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Erro ao Gerar Arquivo!\r", 0), 0u);
    }
    EXPECT_THROW(w.exportar_csv_filtro_fields(q, Path("y.csv").toStdString(), "não é json"), Exception);
    EXPECT_THROW(w.exportar_csv_filtro_fields(q, Path("nao/existe.csv").toStdString(), "[]"), Exception);
}

TEST_F(PrintExportTest, PdfOverwriteQuestion)
{
    TF_Print_Form5 w;
    TReport r;
    r.DataSet = &q;
    r.Band(TBandKind::Title).AddLabel("L", "Documentos do Período", 0, 0, 100);
    r.Band(TBandKind::Detail).AddDBText("T", "nome", 0, 0, 50);
    {
        QFile f(Path("r.pdf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    DialogService::Instance().QueueAnswer(mrNo);
    w.exportar_pdf(r, Path("r.pdf").toStdString());
    EXPECT_EQ(ReadAll(Path("r.pdf")), "old");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, "O Arquivo informado já existe. \nDeseja sobrescrever o arquivo existente?");
    EXPECT_EQ(Shown()[0].type, TMsgDlgType::Warning);

    DialogService::Instance().QueueAnswer(mrYes);
    w.exportar_pdf(r, Path("r.pdf").toStdString());
    ASSERT_EQ(Shown().size(), 3u);
    EXPECT_EQ(Shown()[2].text, "Relatório exportado com sucesso");
    std::string text = PdfText(Path("r.pdf"));
    EXPECT_NE(text.find("Documentos do Período"), std::string::npos) << text;
    EXPECT_NE(text.find("Nota 3"), std::string::npos);
}

TEST_F(PrintExportTest, ExcelByTextTypesAndWidths)
{
    TF_Print_Form5 w;
    w.exportar_excel(q, Path("e.xlsx").toStdString(), 2);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, "Relatório exportado com sucesso");
    std::string sheet = Unzip(Path("e.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<c r=\"B2\"><v>1234.5</v></c>"), std::string::npos) << sheet;
    EXPECT_EQ(sheet.find("r=\"B3\""), std::string::npos);  // Null: nothing written
    EXPECT_EQ(sheet.find("r=\"C1\""), std::string::npos);  // two columns only
    EXPECT_NE(sheet.find("<col min=\"1\" max=\"1\" width=\"11.7109375\""), std::string::npos);  // "Nota 1" + 5

    // No rows: nothing is written, not even the names.
    TQuery empty;
    empty.SQL().SetText("SELECT nome FROM doc WHERE false");
    empty.Open();
    w.exportar_excel(empty, Path("vazio.xlsx").toStdString(), 0);
    EXPECT_EQ(Unzip(Path("vazio.xlsx"), "xl/worksheets/sheet1.xml").find("r=\"A1\""), std::string::npos);
}

TEST_F(PrintExportTest, ExportDialogSavesExcelOrPdf)
{
    TReport r;
    r.DataSet = &q;
    r.Band(TBandKind::Detail).AddDBText("T", "nome", 0, 0, 50);
    TF_RelatorioExportar dlg;
    dlg.Q_Registro = &q;
    dlg.ppRelatorio = &r;
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.cxComboFormaExportar->currentText(), "Excel");
    // Rendered offscreen: its controls are present, visible and apart.
    QWidget* controls[] = {dlg.B_Sair, dlg.B_Localiza, dlg.caminho, dlg.b_arquivo, dlg.cxComboFormaExportar};
    EXPECT_FALSE(dlg.grab().isNull());
    for (size_t i = 0; i < std::size(controls); ++i) {
        EXPECT_TRUE(controls[i]->isVisible()) << i;
        QRect r(controls[i]->mapTo(&dlg, QPoint()), controls[i]->size());
        EXPECT_TRUE(dlg.rect().contains(r)) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(r.intersects(QRect(controls[j]->mapTo(&dlg, QPoint()), controls[j]->size()))) << i << j;
    }
    dlg.B_Localiza->click();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, "Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");

    DialogService::Instance().QueueTextAnswer(Path("saida.xlsx").toStdString());
    dlg.b_arquivo->click();
    EXPECT_EQ(dlg.caminho->text(), Path("saida.xlsx"));
    dlg.cxComboFormaExportar->setCurrentText("PDF");
    dlg.B_Localiza->click();  // ".pdf" goes behind the name even after ".xlsx"
    EXPECT_NE(PdfText(Path("saida.xlsx.pdf")).find("Nota 2"), std::string::npos);
    dlg.cxComboFormaExportar->setCurrentText("Excel");
    DialogService::Instance().QueueAnswer(mrNo);
    dlg.B_Localiza->click();
    EXPECT_NE(Unzip(Path("saida.xlsx"), "xl/sharedStrings.xml").find("Nota 2"), std::string::npos);
}

TEST(PrintForm5Open, SpreadsheetProgramGetsTheFileAsArgument)
{
    QtUp up;
    QTemporaryDir dir;
    QByteArray oldPath = qgetenv("PATH");
    TF_Print_Form5 w;

    // No program at all: the warning.
    qputenv("PATH", dir.filePath("vazio").toUtf8());
    w.AbrePlanilha("/tmp/x.xlsx");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, "Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\n"
                               "Verifique se algum destes softwares estão instalado!");
    EXPECT_EQ(Shown()[0].type, TMsgDlgType::Warning);
    EXPECT_EQ(Shown()[0].title, ".:: Advertência ::.");

    // A stand-in "libreoffice" records its arguments.
    QString bin = dir.filePath("bin");
    QDir().mkpath(bin);
    QString script = bin + "/libreoffice";
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " + dir.filePath("args") + ".tmp && mv " +
                 dir.filePath("args") + ".tmp " + dir.filePath("args") + "\n").toUtf8());
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", bin.toUtf8() + ":/usr/bin:/bin");
    std::string odd = dir.filePath("planilha; rm -rf x $(id).xlsx").toStdString();
    w.AbrePlanilha(odd);
    for (int i = 0; i < 100 && !QFile::exists(dir.filePath("args")); ++i) QThread::msleep(50);
    EXPECT_EQ(ReadAll(dir.filePath("args")), odd + "\n");
    EXPECT_EQ(Shown().size(), 1u);
    qputenv("PATH", oldPath);
}

TEST(GridExport, ChoosesFormatByExtension)
{
    QtUp up;
    QTemporaryDir dir;
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({"Código", "Valor", "Data"});
    model.setData(model.index(0, 0), "A<1>");
    model.setData(model.index(0, 1), 10.5);
    model.setData(model.index(0, 2), QDate(2025, 1, 31));
    model.setData(model.index(1, 0), "B");
    model.setData(model.index(1, 1), 7);
    auto& ds = DialogService::Instance();

    ds.QueueTextAnswer(dir.filePath("g.xlsx").toStdString());
    ExportaGridExcel(model);
    ASSERT_EQ(ds.Shown().size(), 1u);
    EXPECT_EQ(ds.Shown()[0].text, "Exportação do grid concluída.");
    std::string sheet = Unzip(dir.filePath("g.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<c r=\"B2\"><v>10.5</v></c>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<v>45688</v>"), std::string::npos);
    EXPECT_NE(Unzip(dir.filePath("g.xlsx"), "xl/sharedStrings.xml").find("Código"), std::string::npos);

    ds.QueueTextAnswer(dir.filePath("g.XLS").toStdString());
    ExportaGridExcel(model);
    std::string xml = ReadAll(dir.filePath("g.XLS"));
    EXPECT_NE(xml.find("urn:schemas-microsoft-com:office:spreadsheet"), std::string::npos);
    EXPECT_NE(xml.find("<Data ss:Type=\"String\">A&lt;1&gt;</Data>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Data ss:Type=\"Number\">7</Data>"), std::string::npos);
    EXPECT_NE(xml.find("<Data ss:Type=\"DateTime\">2025-01-31T00:00:00.000</Data>"), std::string::npos);

    // Unsupported extension: the error, and no file.
    ds.QueueTextAnswer(dir.filePath("g.csv").toStdString());
    try {
        ExportaGridExcel(model);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Extensão de arquivo não suportada!");
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("g.csv")));

    // An existing file, answer No: nothing; cancelled dialog: nothing.
    size_t shown = ds.Shown().size();
    ds.QueueTextAnswer(dir.filePath("g.xlsx").toStdString());
    ds.QueueAnswer(mrNo);
    ExportaGridExcel(model);
    ASSERT_EQ(ds.Shown().size(), shown + 1);
    EXPECT_EQ(ds.Shown().back().text, "Arquivo já existe. Deseja substituí-lo?");
    EXPECT_EQ(ds.Shown().back().type, TMsgDlgType::Confirmation);
    ExportaGridExcel(model);
    EXPECT_EQ(ds.Shown().size(), shown + 1);

    // A table view exports its visible columns.
    QTableView view;
    view.setModel(&model);
    view.setColumnHidden(1, true);
    ds.QueueTextAnswer(dir.filePath("v.xlsx").toStdString());
    ExportaGridExcel(view);
    std::string vs = Unzip(dir.filePath("v.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(vs.find("<v>10.5</v>"), std::string::npos);
    EXPECT_NE(vs.find("<c r=\"B2\" s=\"1\"><v>45688</v></c>"), std::string::npos) << vs;
}

#include "frame/U_Relatorio_Default5.h"

#include <QBuffer>

class DefaultReportTest : public PgTest {};

TEST_F(DefaultReportTest, HeaderWithLogoAndFooterOnEveryPage)
{
    QtUp up;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    logo.save(&buf, "PNG");
    std::string hex;
    for (unsigned char c : png) { char b[3]; std::snprintf(b, sizeof b, "%02x", c); hex += b; }
    Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, logotipo) VALUES (1, 'Empresa', '\\x" + hex + "')");
    Exec("SELECT pkg_korvo.set_empresa(1)");

    TQuery q;
    q.SQL().SetText("SELECT 'Linha ' || g AS nome FROM generate_series(1, 120) g");
    q.Open();
    TF_Relatorio_Default5 r;
    r.DataSet = &q;
    r.QRLabel1.Caption = "Listagem Períodos";
    r.Band(TBandKind::Detail).AddDBText("T", "nome", 0, 0, 60);
    r.Prepare();
    ASSERT_GE(r.PageCount(), 2);
    auto texts = r.PageTexts();
    for (int i = 0; i < r.PageCount(); ++i) {
        const std::string& t = texts[size_t(i)];
        EXPECT_EQ(t.rfind("Listagem Períodos\n", 0), 0u) << t;
        EXPECT_NE(t.find(" KORVO - Sistemas Corporativos\nEmissão:\n"), std::string::npos);
        EXPECT_NE(t.find("Página:\n" + std::to_string(i + 1) + "\n"), std::string::npos);
        int images = 0;
        for (auto& op : r.Page(i).ops)
            if (op.kind == TPageOp::Image) { ++images; EXPECT_EQ(op.image.pixelColor(1, 1), QColor(Qt::red)); }
        EXPECT_EQ(images, 1);
    }
    // Without the logo row the header still prints, without a picture.
    Exec("UPDATE korvo_fis.empresa SET logotipo = NULL");
    TF_Relatorio_Default5 r2;
    r2.Prepare();
    ASSERT_EQ(r2.PageCount(), 1);
    for (auto& op : r2.Page(0).ops) EXPECT_NE(op.kind, TPageOp::Image);
    EXPECT_EQ(r2.PageTexts()[0].rfind("Título do Relatório\n", 0), 0u);
}

#include <QTimer>

TEST(PrintForm5, EnterInAGridMovesItsColumnAndWraps)
{
    QtUp up;
    TF_Print_Form5 w;
    QStandardItemModel model(2, 3);
    auto* grid = new QTableView(&w);
    grid->setModel(&model);
    w.layout()->addWidget(grid);
    w.show();
    w.activateWindow();
    QApplication::processEvents();
    grid->setFocus();
    grid->setCurrentIndex(model.index(1, 1));
    QApplication::processEvents();
    ASSERT_TRUE(grid->hasFocus());
    for (int expected : {2, 0}) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(grid, &enter);
        EXPECT_EQ(grid->currentIndex().column(), expected);
        EXPECT_EQ(grid->currentIndex().row(), 1);
        EXPECT_TRUE(grid->hasFocus());
    }
}

TEST_F(PrintExportTest, ExportReportOpensTheDialogAndReleasesIt)
{
    TF_Print_Form5 w;
    TReport r;
    bool seen = false;
    QTimer poll;  // the dialog processes messages while it is created
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!F_RelatorioExportar || !F_RelatorioExportar->isVisible()) return;
        poll.stop();
        seen = F_RelatorioExportar->isVisible() && F_RelatorioExportar->Q_Registro == &q &&
               F_RelatorioExportar->ppRelatorio == &r && F_RelatorioExportar->NumeroTotalColunas == 4 &&
               F_RelatorioExportar->Caption() == "Exportar" && F_Print_Form5 != nullptr;
        F_RelatorioExportar->B_Sair->click();
    });
    // A failed check inside the modal run must not leave the window open.
    QTimer::singleShot(20000, [] { if (QWidget* m = QApplication::activeModalWidget()) m->close(); });
    poll.start();
    w.exportar_relatorio(&q, &r, 4);
    EXPECT_TRUE(seen);
    EXPECT_EQ(F_RelatorioExportar, nullptr);
}
