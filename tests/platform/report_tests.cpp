/*
 * Exercises the report engine from its formatting functions up to finished PDFs. Reports are
 * described as bands holding items, laid out by Prepare into pages of positioned text operations,
 * and then checked either on those pages or by running pdftotext on the exported file. The fixture
 * fills a PostgreSQL table and opens a query over it, and Build describes a grouped listing on
 * that query which three of the tests share. Pages, page texts and page counts are read only after
 * a layout has run. Item boxes are given in millimetres, while the laid out operations are
 * measured in tenths of a millimetre.
 */
#include "core/FormatSettings.h"
#include "db/Query.h"
#include "report/Report.h"
#include "report/ReportViewer.h"
#include "ui/Dialogs.h"
#include "support/PgTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <regex>

using namespace korvo;
using korvo::test::PgTest;

namespace {

// The final "-" sends the text to standard output, and -layout keeps items of one row on one line.
// If the tool cannot be started or takes over 30 seconds, a marker text comes back, so the
// caller's search fails and can show the reason.
std::string PdfText(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    if (!p.waitForFinished(30000)) return "<pdftotext failed>";
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

// Counts occurrences that do not overlap, since the search resumes after the whole match: "aa" is
// found twice in "aaaa". The searched text must not be empty, or the position would never advance.
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

} // namespace

TEST(ReportFormat, MasksOfNumbersDatesAndTexts)
{
    // In a mask the comma asks for thousands grouping and the point marks the decimals; the output
    // uses them the other way round. The third decimal is rounded away.
    EXPECT_EQ(FormatNumberMask("#,0.00", 1234567.891), "1.234.567,89");
    // The second section serves negative numbers and brings its own minus sign, so the sign must
    // not be added again.
    EXPECT_EQ(FormatNumberMask(",0.00;-,0.00", -1500.5), "-1.500,50");
    EXPECT_EQ(FormatNumberMask("###,000", 7), "007");
    // A third section replaces the whole format for zero, giving "0" and not "0,00".
    EXPECT_EQ(FormatNumberMask("#,0.00;-#,0.00;0", 0), "0");
    EXPECT_EQ(ApplyEditMask("99.999.999/9999-99;0;_", "12345678000195"), "12.345.678/0001-95");
    EXPECT_EQ(ApplyEditMask("999.999.999.999;0;_", "123456789012"), "123.456.789.012");
    // Input that runs out early ends the result after its last digit, with no trailing punctuation
    // or fill characters.
    EXPECT_EQ(ApplyEditMask("99.999.999/9999-99;0;_", "1234"), "12.34");
    EXPECT_EQ(FormatVariant(Variant(EncodeDate(2025, 3, 9)), "dd/mm/yyyy"), "09/03/2025");
    // A null value gives an empty text, not a formatted zero.
    EXPECT_EQ(FormatVariant(Variant(), "#,0.00"), "");
}

// With FitTexts every text stays inside its item's box: one that fits is placed as it is, a
// wider one is cut (or wrapped when its box holds more lines), lines below the box are left
// out. Read back from the PDF, every word lies inside the box of its item.
TEST(ReportFit, TextsStayInsideTheirBoxes)
{
    const std::string nome = "Maria Aparecida da Conceição Souza Oliveira Albuquerque";
    std::string instrucoes;
    for (int i = 1; i <= 13; ++i) instrucoes += "Linha" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " de instrução\n";
    // The boxes repeat the positions and sizes passed to the Add calls below, in millimetres. Both
    // lists must be changed together, as the checks compare against this one.
    struct Caixa { const char* nome; double l, t, w, h; };
    const Caixa caixas[] = {{"curto", 0, 0, 60, 5}, {"largo", 0, 10, 30, 5}, {"alto", 100, 10, 30, 14},
                            {"memo", 0, 30, 80, 20}, {"palavra", 100, 30, 20, 20}};
    TReport r;
    r.FitTexts = true;
    r.MarginLeft = 10;
    r.MarginTop = 10;
    TReportBand& b = r.Band(TBandKind::Title);
    b.Height = 100;
    b.AddLabel("curto", "Texto curto", 0, 0, 60, 5);
    b.AddLabel("largo", nome, 0, 10, 30, 5);
    b.AddLabel("alto", nome, 100, 10, 30, 14);
    // Boxes of a fixed size: memos that do not stretch.
    b.AddMemo("memo", instrucoes, 0, 30, 80, 20).Stretch = false;
    // Sixty letters without a blank leave no place to wrap between words.
    b.AddMemo("palavra", std::string(60, 'W'), 100, 30, 20, 20).Stretch = false;
    r.Prepare();
    ASSERT_EQ(r.PageCount(), 1);
    // The map holds pointers, not copies, so it is usable only while the prepared page stays in
    // place. Looking up a name that printed nothing yields an empty list, which the first
    // assertion in the loop catches.
    std::map<std::string, std::vector<const TPageOp*>> ops;
    for (const TPageOp& op : r.Page(0).ops) ops[op.itemName].push_back(&op);
    for (const Caixa& c : caixas) {
        SCOPED_TRACE(c.nome);
        ASSERT_FALSE(ops[c.nome].empty());
        for (const TPageOp* op : ops[c.nome]) {
            // The 10 added is the margin, and the factor 10 turns millimetres into page units. For
            // "largo" x must lie between 100 and 400 and y between 200 and 250.
            EXPECT_GE(op->x, (10 + c.l) * 10 - 1e-6);
            EXPECT_LE(op->x + op->w, (10 + c.l + c.w) * 10 + 1e-6);
            EXPECT_GE(op->y, (10 + c.t) * 10 - 1e-6);
            EXPECT_LE(op->y + op->h, (10 + c.t + c.h) * 10 + 1e-6);
        }
    }
    // A text that fits is the item's box and text as they are.
    ASSERT_EQ(ops["curto"].size(), 1u);
    EXPECT_EQ(ops["curto"][0]->text.toStdString(), "Texto curto");
    EXPECT_EQ(ops["curto"][0]->h, 50);
    // One line of room: the name's first characters.
    ASSERT_EQ(ops["largo"].size(), 1u);
    const QString largo = ops["largo"][0]->text;
    EXPECT_TRUE(QString::fromStdString(nome).startsWith(largo)) << largo.toStdString();
    // An empty text would also pass the prefix check, so a minimum length is asked for.
    EXPECT_GT(largo.size(), 5);
    EXPECT_LT(largo.size(), static_cast<qsizetype>(QString::fromStdString(nome).size()));
    // Room for more: the name's first words, line after line.
    ASSERT_GE(ops["alto"].size(), 2u);
    QStringList alto;
    for (const TPageOp* op : ops["alto"]) alto << op->text;
    // Joining with one blank restores the name only if lines break between words and drop the
    // blank at the break.
    EXPECT_TRUE(QString::fromStdString(nome).startsWith(alto.join(' '))) << alto.join('|').toStdString();
    // The instructions: their first lines, as many as the box holds.
    const auto& memo = ops["memo"];
    ASSERT_GE(memo.size(), 3u);
    // Fewer than 13 lines proves that those below the box were left out.
    ASSERT_LT(memo.size(), 13u);
    for (size_t i = 0; i < memo.size(); ++i)
        EXPECT_EQ(memo[i]->text.toStdString(),
                  "Linha" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + " de instrução");
    // A word wider than its box is broken inside it.
    QString ws;
    for (const TPageOp* op : ops["palavra"]) ws += op->text;
    EXPECT_GE(ops["palavra"].size(), 2u);
    // The pieces are joined without a separator, because a break inside a word loses no character.
    // A prefix is enough, as rows beyond the box may be missing.
    EXPECT_TRUE(QString(60, 'W').startsWith(ws));

    // On the page: each word inside the box of its item (points from the top left of the page).
    QTemporaryDir dir;
    const QString pdf = dir.filePath("caixas.pdf");
    r.ExportToPdf(pdf.toStdString());
    QProcess p;
    p.start("pdftotext", {"-bbox", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const std::string bbox = QString::fromUtf8(p.readAllStandardOutput()).toStdString();
    // Groups 1 to 4 are the word's edges and group 5 is its text, which is used only in the
    // failure message.
    const std::regex palavra("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">(.*)</word>");
    // Converts millimetres to points, 72 to the inch. The right edge of "largo" is 40 mm, about
    // 113.4 points, and the slack of 0.3 point allows for rounding in the file.
    const double pt = 72.0 / 25.4, folga = 0.3;
    int palavras = 0;
    for (std::sregex_iterator it(bbox.begin(), bbox.end(), palavra), fim; it != fim; ++it, ++palavras) {
        const double x0 = std::stod((*it)[1]), y0 = std::stod((*it)[2]), x1 = std::stod((*it)[3]), y1 = std::stod((*it)[4]);
        bool dentro = false;
        // The tool's output carries no item names, so a word passes when any one of the boxes
        // contains it.
        for (const Caixa& c : caixas)
            dentro = dentro || (x0 >= (10 + c.l) * pt - folga && x1 <= (10 + c.l + c.w) * pt + folga &&
                                y0 >= (10 + c.t) * pt - folga && y1 <= (10 + c.t + c.h) * pt + folga);
        EXPECT_TRUE(dentro) << (*it)[5] << " " << x0 << " " << y0 << " " << x1 << " " << y1;
    }
    // Without this the loop would pass unnoticed if the pattern matched nothing.
    EXPECT_GT(palavras, 10);

    // Without FitTexts a text is placed whole, as ever.
    TReport livre;
    livre.Band(TBandKind::Title).AddLabel("largo", nome, 0, 10, 30, 5);
    livre.Prepare();
    ASSERT_EQ(livre.Page(0).ops.size(), 1u);
    EXPECT_EQ(livre.Page(0).ops[0].text.toStdString(), nome);
}

// Gives each test a fresh table of 70 rows and an open query over it, plus Build to describe the
// common listing.
class ReportTest : public PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        // When the base class skips the test, the table and query must not be attempted; the test
        // body is not run either.
        if (IsSkipped()) return;
        Exec("CREATE TABLE item (uf text, nome text, valor numeric(15,2), obs text)");
        // Rows 1 to 30 belong to PR and 31 to 70 to SC. Only row 3 has a note, 840 characters
        // long; the others are null, so just one detail band has reason to stretch.
        Exec("INSERT INTO item SELECT CASE WHEN g <= 30 THEN 'PR' ELSE 'SC' END, 'Item ' || g, g * 1000.5, "
             "CASE WHEN g = 3 THEN repeat('palavra longa ', 60) END FROM generate_series(1, 70) g");
        // Sorting by state first keeps the rows of a group together. The numeric second key puts
        // "Item 2" before "Item 10", which sorting by name would not.
        q.SQL().SetText("SELECT uf, nome, valor, obs FROM item ORDER BY uf, valor");
        q.Open();
    }

    // A listing grouped by state with sums, a stretching memo and page numbers.
    void Build(TReport& r)
    {
        // The report keeps a pointer to the fixture's query, which therefore has to outlive the
        // report's use of it.
        r.DataSet = &q;
        r.Title = "Listagem";
        auto& title = r.Band(TBandKind::Title);
        title.Height = 10;
        title.AddLabel("L_Titulo", "Listagem de Itens", 0, 0, 190, 8).Font.size = 14;
        auto& ph = r.Band(TBandKind::PageHeader);
        ph.Height = 8;
        ph.AddLabel("L_Cab", "Cabeçalho", 0, 0, 100);
        ph.AddLine("Linha", 0, 6, 190);
        auto& g = r.AddGroup("uf");
        g.Header->Height = 6;
        g.Header->AddDBText("T_UF", "uf", 0, 0, 30).Caption = "";
        g.Footer->Height = 6;
        auto& sum = g.Footer->AddCalc("C_Soma", TCalcKind::Sum, "valor", 100, 0, 40);
        sum.DisplayFormat = "#,0.00";
        // Ties the sum to the group so that it starts over with each state. C_Total in the summary
        // has no such group and runs over all rows.
        sum.ResetGroup = &g;
        auto& cnt = g.Footer->AddCalc("C_Conta", TCalcKind::Count, "", 150, 0, 20);
        cnt.ResetGroup = &g;
        g.Footer->AddDBText("T_UFRodape", "uf", 0, 0, 30);
        auto& d = r.Band(TBandKind::Detail);
        d.Height = 5;
        d.AddDBText("T_Nome", "nome", 0, 0, 50);
        d.AddDBText("T_Valor", "valor", 60, 0, 30).DisplayFormat = "#,0.00";
        d.AddDBMemo("M_Obs", "obs", 100, 0, 90);
        auto& s = r.Band(TBandKind::Summary);
        s.Height = 6;
        s.AddCalc("C_Total", TCalcKind::Sum, "valor", 100, 0, 40).DisplayFormat = "#,0.00";
        auto& pf = r.Band(TBandKind::PageFooter);
        pf.Height = 6;
        pf.AddSysData("S_Pagina", TSysKind::PageDesc, 150, 0, 40);
    }

    TQuery q;
};

TEST_F(ReportTest, PagesGroupsSumsAndStretch)
{
    TReport r;
    Build(r);
    r.Prepare();
    ASSERT_GE(r.PageCount(), 2);
    auto texts = r.PageTexts();
    std::string all;
    for (auto& t : texts) all += t;
    // Every page has its header and "Página n de N".
    for (int i = 0; i < r.PageCount(); ++i) {
        EXPECT_NE(texts[size_t(i)].find("Cabeçalho"), std::string::npos);
        EXPECT_NE(texts[size_t(i)].find("Página " + std::to_string(i + 1) + " de " + std::to_string(r.PageCount())),
                  std::string::npos);
    }
    // The title band prints once for the report, unlike the page header.
    EXPECT_EQ(Count(all, "Listagem de Itens"), 1);
    // PR: 1..30 -> sum 1000.5 * 465; SC: 31..70 -> 1000.5 * 2020; footers show their own group's key.
    EXPECT_NE(all.find("465.232,50\n30\nPR"), std::string::npos) << all;
    // Texts follow the order in which items were added, not their position: the sum and count come
    // before the state, although the state stands leftmost.
    EXPECT_NE(all.find("2.021.010,00\n40\nSC"), std::string::npos);
    // The values are 1000.5 times 1 to 70, so the total is 1000.5 * 2485.
    EXPECT_NE(all.find("2.486.242,50"), std::string::npos);
    EXPECT_EQ(Count(all, "Item "), 70);

    // The long memo stretches its detail band: the next row starts below it.
    double memoY = -1, memoH = 0, nextY = -1;
    for (auto& op : r.Page(0).ops) {
        if (op.itemName == "M_Obs" && op.text.startsWith("palavra")) { memoY = op.y; memoH = op.h; }
        // If "Item 4" were not on this page, nextY would stay -1 and the last check would fail.
        if (op.itemName == "T_Nome" && op.text == "Item 4") nextY = op.y;
    }
    ASSERT_GT(memoY, 0);
    EXPECT_GT(memoH, 40.0);  // more than 4 mm: several lines
    // Without stretching, the row would start only 50 units further down, the band's 5 mm. The
    // tolerance is a tenth of a millimetre.
    EXPECT_NEAR(nextY, memoY + memoH, 1.0);
}

TEST_F(ReportTest, GroupNewPageLandscapeAndPdf)
{
    TReport r;
    Build(r);
    r.Orientation = TOrientation::Landscape;
    r.Groups()[0]->NewPage = true;
    int headerPages = 0;
    // The handler runs during Prepare, once for each header printed, so headerPages ends up with
    // the page of the last one. It captures local variables by reference and must not be called
    // after they are gone.
    r.FindBand("GroupHeader1")->BeforePrint = [&](TReportBand& b) {
        headerPages = r.AbsolutePageNo();
        b.Item("T_UF").Caption = "";
    };
    r.Prepare();
    EXPECT_EQ(r.Page(0).orientation, TOrientation::Landscape);
    EXPECT_GT(headerPages, 1);  // the second state opened a fresh page

    QTemporaryDir dir;
    QString path = dir.filePath("listagem.pdf");
    r.ExportToPdf(path.toStdString());
    std::string text = PdfText(path);
    EXPECT_NE(text.find("Listagem de Itens"), std::string::npos) << text;
    EXPECT_NE(text.find("2.486.242,50"), std::string::npos);
    EXPECT_NE(text.find("Página 1 de " + std::to_string(r.PageCount())), std::string::npos);
    // pdftotext separates pages with form feeds. If the text also ends with one, their number
    // equals the page count, otherwise it is one less.
    EXPECT_EQ(Count(text, "\f"), r.PageCount() - (text.back() == '\f' ? 0 : 1));

    // A missing target folder is reported by an exception; it is not created.
    EXPECT_THROW(r.ExportToPdf(dir.filePath("no/such/dir/x.pdf").toStdString()), EInOutError);
}

TEST_F(ReportTest, SubReportListsAndEmptyData)
{
    TQuery lines;
    // The values 1000.5, 2001 and 3001.5 pass the limit and 4002 does not, so the list has exactly
    // three rows.
    lines.SQL().SetText("SELECT nome FROM item WHERE uf = 'PR' AND valor < 4000 ORDER BY valor");
    lines.Open();
    TReport r;
    // With no main data set, the rows come solely from the list attached to the title band.
    r.DataSet = nullptr;
    auto& title = r.Band(TBandKind::Title);
    title.AddLabel("L", "Outros Débitos", 0, 0, 50);
    auto& det = r.NewBand(TBandKind::Detail, "Linhas");
    det.Height = 5;
    det.AddDBText("T", "nome", 10, 0, 50);
    auto& foot = r.NewBand(TBandKind::GroupFooter, "Total");
    foot.AddCalc("C", TCalcKind::Count, "", 10, 0, 20);
    // Hooks the query and its two bands to the title: the detail band prints for each row and the
    // footer follows the last one. The query and bands are passed by address and must live through
    // both layouts.
    title.SubReports().push_back({&lines, nullptr, &det, &foot});
    auto& summary = r.Band(TBandKind::Summary);
    // Forces the second page, though the first has plenty of room left.
    summary.NewPageBefore = true;
    summary.AddLabel("Fim", "TOTAL", 0, 0, 30);
    int summaryPage = 0;
    summary.BeforePrint = [&](TReportBand&) { summaryPage = r.AbsolutePageNo(); };
    r.Prepare();
    ASSERT_EQ(r.PageCount(), 2);
    EXPECT_EQ(r.PageTexts()[0], "Outros Débitos\nItem 1\nItem 2\nItem 3\n3\n");
    EXPECT_EQ(r.PageTexts()[1], "TOTAL\n");
    EXPECT_EQ(summaryPage, 2);  // the band's handler saw its own page
    r.Prepare();  // laid out again: the list counts start over
    // A count carried over from the first layout would show 6, and a query not read from its first
    // row again would list no items.
    EXPECT_EQ(r.PageTexts()[0], "Outros Débitos\nItem 1\nItem 2\nItem 3\n3\n");
}

TEST_F(ReportTest, PrintsThroughThePrintDialog)
{
    TReport r;
    Build(r);
    QTemporaryDir dir;
    // Answers are queued before the call, so the dialog takes one instead of waiting for a user.
    DialogService::Instance().QueueTextAnswer("");  // cancelled
    EXPECT_FALSE(PrintReport(r));
    DialogService::Instance().QueueTextAnswer(dir.filePath("impresso.pdf").toStdString());
    // The test never calls Prepare here; printing has to lay the report out itself before
    // PageCount is read below.
    ASSERT_TRUE(PrintReport(r));
    std::string text = PdfText(dir.filePath("impresso.pdf"));
    EXPECT_NE(text.find("Listagem de Itens"), std::string::npos);
    // Finding the last page's footer shows that the file holds the report to its end.
    EXPECT_NE(text.find("Página " + std::to_string(r.PageCount()) + " de"), std::string::npos);
}
