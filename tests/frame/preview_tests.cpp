/*
 * Tests the numeric entry box TNumEdit by sending real key events to it inside a shown window, and
 * tests the report preview window TF_Preview directly and through TF_Print_Form5. The TNumEdit
 * tests cover text parsing, formatting with a decimal comma and thousands dots, key filtering,
 * sign toggling and range checks on leaving the field. The preview tests build a 200-row report
 * over generate_series, open the preview modally and drive it from a zero-delay timer that fires
 * inside the modal loop. A second timer closes any modal window still open after 20 seconds.
 */
#include "core/FormatSettings.h"
#include "db/Query.h"
#include "frame/NumEdit.h"
#include "frame/U_Preview.h"
#include "report/Report.h"
#include "report/ReportViewer.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QAction>
#include <QVBoxLayout>

using namespace korvo;
using korvo::test::PgTest;

namespace {

// Sends press and release straight to the widget, so its own key handling runs before this
// returns, whatever has the focus.
void Key(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// Digits, comma, period and minus get their own key codes; any other character is mapped from
// Key_A by its upper-case offset, so 'x' becomes Key_X. The character itself is always the event
// text.
void Type(QWidget* w, const QString& chars)
{
    for (QChar c : chars) {
        int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c == ',' ? Qt::Key_Comma : c == '.' ? Qt::Key_Period
                  : c == '-' ? Qt::Key_Minus : Qt::Key_A + (c.toUpper().unicode() - 'A');
        Key(w, key, QString(c));
    }
}

// Several passes let chained events, such as focus changes that post further events, be delivered
// before the next check.
void Settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A window with a numeric edit and a plain edit after it.
struct QtUp {
    // As the first member, QtUp is constructed before any widget member, because members are built
    // in declaration order.
    QtUp() { Application().EnsureQt(); }
};

struct EditWindow {
    QtUp up;
    QWidget window;
    TNumEdit* edit;
    QLineEdit* other;
    EditWindow()
    {
        Application().EnsureQt();
        auto* l = new QVBoxLayout(&window);
        edit = new TNumEdit(&window, "NumEditX");
        other = new QLineEdit(&window);
        l->addWidget(edit);
        l->addWidget(other);
        // The window is shown and activated so focus can land. Moving focus to the plain edit is
        // what triggers the numeric edit's leave-field checks.
        window.show();
        window.activateWindow();
        Settle();
        edit->setFocus();
        Settle();
    }
};

} // namespace

TEST(NumEdit, ParsesTextByItsRules)
{
    EditWindow w;
    // Only digits and the comma count. '1.234,56' drops the dot, 'a1b2' keeps 12, and '12,3,4'
    // joins the digits after the first comma to give 12.34. Text without digits, empty or the
    // widget's own name, gives 0.
    struct { const char* text; double value; } cases[] = {
        {"1.234,56", 1234.56}, {"-0", 0}, {"-12", -12}, {"NumEditX", 0}, {"12,3,4", 12.34}, {"a1b2", 12}, {"", 0},
    };
    for (auto& c : cases) {
        w.edit->setText(c.text);
        EXPECT_DOUBLE_EQ(w.edit->Value(), c.value) << c.text;
    }
    w.edit->SetValue(1234.5);
    // While the edit has focus, values show two decimals by default and no thousands dots.
    EXPECT_EQ(w.edit->text(), "1234,50");
    w.edit->SetDecimals(3);
    EXPECT_EQ(w.edit->text(), "1234,500");
    w.other->setFocus();
    Settle();
    // Once focus leaves, the display adds thousands dots, which SetShowSeparator(false) turns off.
    EXPECT_EQ(w.edit->DisplayText(), "1.234,500");
    w.edit->SetShowSeparator(false);
    EXPECT_EQ(w.edit->DisplayText(), "1234,500");
}

TEST(NumEdit, KeysSignAndDecimals)
{
    EditWindow w;
    ASSERT_TRUE(w.edit->hasFocus());
    // A new edit shows zero with two decimals, all selected, so the first key replaces it.
    EXPECT_EQ(w.edit->text(), "0,00");
    EXPECT_EQ(w.edit->selectedText(), "0,00");  // focus selects all
    Type(w.edit, "12.3");                      // "." becomes the comma
    EXPECT_EQ(w.edit->text(), "12,3");
    // BeepCount counts refused keys, which tells a refusal apart from a key that left the text
    // unchanged.
    int beeps = w.edit->BeepCount();
    Type(w.edit, "x");
    EXPECT_EQ(w.edit->BeepCount(), beeps + 1);
    EXPECT_EQ(w.edit->text(), "12,3");
    Type(w.edit, "4");
    EXPECT_EQ(w.edit->text(), "12,34");
    // Both decimals are already filled and the caret is at the end, so '5' is refused with a beep.
    Type(w.edit, "5");  // decimals complete, caret at the end: refused
    EXPECT_EQ(w.edit->text(), "12,34");
    EXPECT_EQ(w.edit->BeepCount(), beeps + 2);

    // Caret between the two decimals: typing overwrites from the right.
    w.edit->setText("3,45");
    w.edit->setCursorPosition(3);
    // In "3,45" with the caret after '4', the typed 9 replaces the last decimal, 5.
    Type(w.edit, "9");
    EXPECT_EQ(w.edit->text(), "3,49");

    // A second separator only moves the caret behind the first.
    w.edit->setText("12,5");
    w.edit->setCursorPosition(1);
    Type(w.edit, ",");
    EXPECT_EQ(w.edit->text(), "12,5");
    EXPECT_EQ(w.edit->cursorPosition(), 3);

    // No separator yet: the text is cut to caret + decimals before it goes in.
    w.edit->setText("12345");
    w.edit->setCursorPosition(1);
    Type(w.edit, ",");
    // The caret is at 1 and there are 2 decimals, so "12345" is cut to "123" and the comma goes in
    // at position 1, giving "1,23".
    EXPECT_EQ(w.edit->text(), "1,23");

    // "-" toggles the sign and keeps the caret with the digits.
    w.edit->setText("12,5");
    w.edit->setCursorPosition(2);
    Type(w.edit, "-");
    EXPECT_EQ(w.edit->text(), "-12,5");
    // Adding the sign moves the caret from 2 to 3 so it stays behind the same digit.
    EXPECT_EQ(w.edit->cursorPosition(), 3);
    w.edit->setCursorPosition(0);
    beeps = w.edit->BeepCount();
    Type(w.edit, "7");  // in front of the sign: refused
    EXPECT_EQ(w.edit->text(), "-12,5");
    EXPECT_EQ(w.edit->BeepCount(), beeps + 1);
    w.edit->setCursorPosition(3);
    Type(w.edit, "-");
    // Removing the sign moves the caret back from 3 to 2.
    EXPECT_EQ(w.edit->text(), "12,5");
    EXPECT_EQ(w.edit->cursorPosition(), 2);
    w.edit->setText("0");
    Type(w.edit, "-");
    // Zero takes no sign, so '-' leaves "0" as it is.
    EXPECT_EQ(w.edit->text(), "0");
    w.edit->setText("55");
    w.edit->selectAll();
    Type(w.edit, "-");  // all selected: replaced like any character
    EXPECT_EQ(w.edit->text(), "-");

    // No decimals: the separator is refused.
    w.edit->SetDecimals(0);
    w.edit->setText("8");
    w.edit->setCursorPosition(1);
    beeps = w.edit->BeepCount();
    Type(w.edit, ",");
    // With zero decimals the comma is refused with a beep.
    EXPECT_EQ(w.edit->text(), "8");
    EXPECT_EQ(w.edit->BeepCount(), beeps + 1);
}

TEST(NumEdit, RangeKeepsTheFocus)
{
    EditWindow w;
    int outOfRange = 0;
    w.edit->MinValue = 1;
    w.edit->MaxValue = 10;
    w.edit->OnOutOfRange = [&](TNumEdit*) { ++outOfRange; };
    w.edit->SetValue(11);
    // 11 is above the maximum of 10. Leaving calls the handler once, and focus returns to the edit
    // with its text selected.
    w.other->setFocus();
    Settle();
    EXPECT_EQ(outOfRange, 1);
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(w.edit->selectedText(), w.edit->text());

    w.edit->SetValue(10);
    w.other->setFocus();
    Settle();
    // 10 lies inside the range, so the handler is not called and focus moves on.
    EXPECT_EQ(outOfRange, 1);
    EXPECT_TRUE(w.other->hasFocus());

    w.edit->OnOutOfRange = nullptr;  // without a handler: a beep
    w.edit->setFocus();
    Settle();
    w.edit->SetValue(0.5);
    int beeps = w.edit->BeepCount();
    w.other->setFocus();
    Settle();
    // 0.5 is below the minimum of 1, and with no handler the edit beeps and keeps the focus.
    EXPECT_EQ(w.edit->BeepCount(), beeps + 1);
    EXPECT_TRUE(w.edit->hasFocus());
}

class PreviewTest : public PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (IsSkipped()) return;
        // 200 detail rows of height 6 fill several pages; the paging test expects more than three.
        q.SQL().SetText("SELECT g AS n, 'Linha ' || g AS nome FROM generate_series(1, 200) g");
        q.Open();
        report.DataSet = &q;
        auto& d = report.Band(TBandKind::Detail);
        d.Height = 6;
        d.AddDBText("T_Nome", "nome", 0, 0, 60);
        report.Band(TBandKind::PageFooter).AddSysData("S_Pag", TSysKind::PageDesc, 150, 0, 40);
    }
    QtUp up;
    TQuery q;
    TReport report;
    // Holds the PDF printed by the paging test and is removed with the fixture.
    QTemporaryDir dir;
};

TEST_F(PreviewTest, PagingZoomAndKeys)
{
    TF_Preview preview;
    bool ran = false;
    // The zero-delay timer fires once Execute has entered its modal loop, so the lambda drives the
    // shown window.
    QTimer::singleShot(0, [&] {
        ran = true;
        preview.activateWindow();
        Settle();
        EXPECT_EQ(preview.AdrockComboBox1->currentText(), "Largura da Página");
        EXPECT_EQ(preview.ppViewer1->ZoomSetting(), TZoomSetting::PageWidth);
        // The page box takes the focus on show, which lays the report out.
        EXPECT_TRUE(preview.NumEdit1->hasFocus());
        EXPECT_TRUE(preview.Executed());
        // Only "Página 1 " is compared, which leaves out the total page count.
        EXPECT_EQ(preview.L_Status->text().left(9), "Página 1 ");

        // Zoom "Página Inteira": the page box takes the focus, which lays the report out.
        preview.AdrockComboBox1->setCurrentIndex(1);
        preview.AdrockComboBox1Change();
        Settle();
        EXPECT_EQ(preview.ppViewer1->ZoomSetting(), TZoomSetting::WholePage);
        EXPECT_TRUE(preview.NumEdit1->hasFocus());
        EXPECT_TRUE(preview.Executed());
        int pages = preview.ppViewer1->PageCount();
        EXPECT_GT(pages, 3);
        double whole = preview.ppViewer1->Scale();

        // Ctrl+End sent to the page box jumps to the last page and updates the box and the status
        // text.
        Key(preview.NumEdit1, Qt::Key_End, {}, Qt::ControlModifier);
        EXPECT_EQ(preview.ppViewer1->AbsolutePageNo(), pages);
        EXPECT_DOUBLE_EQ(preview.NumEdit1->Value(), pages);
        EXPECT_EQ(preview.L_Status->text(), QString("Página %1 de %1").arg(pages));
        Key(preview.NumEdit1, Qt::Key_Home, {}, Qt::ControlModifier);
        EXPECT_EQ(preview.ppViewer1->AbsolutePageNo(), 1);

        // Percentages.
        preview.AdrockComboBox1->setCurrentIndex(8);
        preview.AdrockComboBox1Change();
        EXPECT_EQ(preview.ppViewer1->ZoomPercentage(), 150);
        EXPECT_GT(preview.ppViewer1->Scale(), whole);
        preview.AdrockComboBox1->setCurrentIndex(2);
        preview.AdrockComboBox1Change();
        EXPECT_EQ(preview.ppViewer1->ZoomSetting(), TZoomSetting::Percent100);

        // Page Down at the bottom of a page goes to the next page's top.
        Settle();
        preview.ppViewer1->ScrollToBottom();
        Key(preview.NumEdit1, Qt::Key_PageDown);
        // From the bottom of page 1, Page Down lands at the top of page 2. The next Page Down is
        // then inside that page and only scrolls.
        EXPECT_EQ(preview.ppViewer1->AbsolutePageNo(), 2);
        EXPECT_TRUE(preview.ppViewer1->AtTop());
        Key(preview.NumEdit1, Qt::Key_PageDown);  // inside the page: scrolls
        EXPECT_EQ(preview.ppViewer1->AbsolutePageNo(), 2);
        EXPECT_FALSE(preview.ppViewer1->AtTop());
        preview.ppViewer1->ScrollToTop();
        Key(preview.NumEdit1, Qt::Key_PageUp);  // at the top: previous page, at its bottom
        EXPECT_EQ(preview.ppViewer1->AbsolutePageNo(), 1);
        EXPECT_TRUE(preview.ppViewer1->AtBottom());

        // A typed number and Enter go to that page; buttons navigate.
        preview.NumEdit1->selectAll();
        Type(preview.NumEdit1, "3");
        // Return with "\r" as text commits the typed page number.
        Key(preview.NumEdit1, Qt::Key_Return, "\r");
        EXPECT_EQ(preview.ppViewer1->AbsolutePageNo(), 3);
        // By the page numbers reached, SpeedButton5 goes forward, SpeedButton4 back, SpeedButton6
        // to the last page and SpeedButton3 to the first.
        preview.SpeedButton5->click();
        EXPECT_EQ(preview.ppViewer1->AbsolutePageNo(), 4);
        preview.SpeedButton4->click();
        preview.SpeedButton4->click();
        EXPECT_EQ(preview.ppViewer1->AbsolutePageNo(), 2);
        preview.SpeedButton6->click();
        EXPECT_EQ(preview.ppViewer1->AbsolutePageNo(), pages);
        preview.SpeedButton3->click();
        EXPECT_EQ(preview.ppViewer1->AbsolutePageNo(), 1);

        // Printing goes through the print dialog (scripted: a PDF file).
        DialogService::Instance().QueueTextAnswer(dir.filePath("impresso.pdf").toStdString());
        preview.Imprime1->trigger();
        EXPECT_TRUE(QFile::exists(dir.filePath("impresso.pdf")));

        // Closing through Sair ends the modal loop, so Execute below returns.
        preview.Sair1->trigger();
    });
    // A failed check inside the modal run must not leave the window open.
    QTimer::singleShot(20000, [] { if (QWidget* m = QApplication::activeModalWidget()) m->close(); });
    // Blocks in the modal run until Sair. Afterwards the script must have run and the window must
    // be hidden.
    preview.Execute(report);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(preview.isVisible());
}

#include "frame/C_Print_Form5.h"

#include <QToolBar>

TEST_F(PreviewTest, PrintWindowPreviewShowsAndReleases)
{
    TF_Print_Form5 w;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        // F_Preview is set while w.Preview runs and is null again once it returns, as the last
        // check shows.
        ASSERT_NE(F_Preview, nullptr);
        seen = F_Preview->isVisible() && F_Preview->Caption() == "Visualização";
        // Layout of the preview window: every control present, visible and apart.
        QWidget* controls[] = {F_Preview->B_Sair, F_Preview->B_Imprime, F_Preview->SpeedButton3,
                               F_Preview->SpeedButton4, F_Preview->SpeedButton5, F_Preview->SpeedButton6,
                               F_Preview->NumEdit1, F_Preview->AdrockComboBox1};
        // Rectangles are mapped into the preview's own coordinates so controls with different
        // parents can be compared.
        QRect viewer(F_Preview->ppViewer1->mapTo(F_Preview, QPoint()), F_Preview->ppViewer1->size());
        QRect status(F_Preview->L_Status->mapTo(F_Preview, QPoint()), F_Preview->L_Status->size());
        EXPECT_TRUE(F_Preview->L_Status->isVisible());
        EXPECT_FALSE(viewer.intersects(status));
        // Each control is checked against the viewer and against every earlier control, so any
        // overlapping pair fails.
        for (size_t i = 0; i < std::size(controls); ++i) {
            EXPECT_TRUE(controls[i]->isVisible()) << i;
            QRect r(controls[i]->mapTo(F_Preview, QPoint()), controls[i]->size());
            EXPECT_TRUE(F_Preview->rect().contains(r)) << i;
            EXPECT_FALSE(r.intersects(viewer)) << i;
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(r.intersects(QRect(controls[j]->mapTo(F_Preview, QPoint()), controls[j]->size()))) << i;
        }
        // A non-null grab shows the window renders with a real size.
        EXPECT_FALSE(F_Preview->grab().isNull());
        F_Preview->B_Sair->click();
    });
    // A failed check inside the modal run must not leave the window open.
    QTimer::singleShot(20000, [] { if (QWidget* m = QApplication::activeModalWidget()) m->close(); });
    // Blocks until B_Sair closes the preview, after which F_Preview must be released.
    w.Preview(&w, report);
    EXPECT_TRUE(seen);
    EXPECT_EQ(F_Preview, nullptr);
}
