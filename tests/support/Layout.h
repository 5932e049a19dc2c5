#pragma once
// Checks a window as a clerk sees it on a 1366 x 768 screen: it fits, no
// control lies beyond what shows or scrolls, no caption is cut, grid
// headings are whole and footers sit under their columns. Also leaves a
// picture of the window in build/shots/ for a person to look at.
#include "core/DateTime.h"
#include "ui/Grid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QAbstractSpinBox>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace korvo::test {

inline constexpr int kScreenWidth = 1366, kScreenHeight = 768;

inline std::string WidgetPath(const QWidget* w, const QWidget* window)
{
    std::string path;
    for (const QWidget* p = w; p && p != window; p = p->parentWidget()) {
        std::string n = p->objectName().isEmpty() ? p->metaObject()->className() : p->objectName().toStdString();
        path = path.empty() ? n : n + "/" + path;
    }
    return path;
}

inline QString PlainCaption(QString text)
{
    text.replace("&&", "\x01");
    text.remove('&');
    text.replace("\x01", "&");
    return text;
}

// Inside an item view (its editors and fixed columns), or a part of a
// control that draws itself.
inline bool InsideView(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QTabBar*>(p)) return true;
    return false;
}

// The content of a scroll area: it may be larger than what shows, as it scrolls.
inline bool ScrollContent(const QWidget* w)
{
    const QWidget* vp = w->parentWidget();
    return vp && qobject_cast<const QAbstractScrollArea*>(vp->parentWidget()) &&
           static_cast<const QAbstractScrollArea*>(vp->parentWidget())->viewport() == vp;
}

inline void SaveShot(QWidget* window, const std::string& name)
{
    const char* build = std::getenv("KORVO_BUILD_DIR");
    QString dir = QString::fromLocal8Bit(build ? build : ".") + "/shots";
    QDir().mkpath(dir);
    window->grab().save(dir + "/" + QString::fromStdString(name) + ".png");
}

inline void CheckFooters(TDBGrid* grid, const std::string& where)
{
    QTableView* v = grid->View();
    QHeaderView* h = v->horizontalHeader();
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        auto* l = grid->findChild<QLabel*>(QString::fromStdString("Footer_" + grid->Columns()[static_cast<size_t>(c)].FieldName));
        if (!l || !l->isVisibleTo(grid) || h->isSectionHidden(c)) continue;
        int left = v->mapTo(grid, QPoint(h->sectionViewportPosition(c), 0)).x() + v->viewport()->x();
        int viewLeft = v->mapTo(grid, v->viewport()->pos()).x();
        int expected = std::max(left, viewLeft);
        EXPECT_NEAR(l->mapTo(grid, QPoint(0, 0)).x(), expected, 1)
            << where << ": footer of " << grid->Columns()[static_cast<size_t>(c)].FieldName << " not under its column";
    }
}

// The columns a clerk types into are reached with the grid's own scroll bar
// alone: no scroll area around the grid has to scroll across as well (a
// scroll bar inside a scroll bar). So each such column fits the grid's view,
// and the view lies within what every scroll area around the grid shows.
// With unscrolled, the columns are in sight as the grid opens, at its
// leftmost position.
inline void CheckEditableColumns(TDBGrid* grid, QWidget* window, const std::string& where, bool unscrolled = false)
{
    if (grid->ReadOnly()) return;
    QTableView* v = grid->View();
    QHeaderView* h = v->horizontalHeader();
    QScrollBar* hs = v->horizontalScrollBar();
    const int kept = hs->value();
    hs->setValue(0);
    QWidget* vp = v->viewport();
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        const TColumn& col = grid->Columns()[static_cast<size_t>(c)];
        if (v->isColumnHidden(c) || col.ReadOnly || col.Kind == TColumnKind::Button) continue;
        const std::string caption = v->model()->headerData(c, Qt::Horizontal).toString().toStdString();
        const int left = h->sectionViewportPosition(c), right = left + v->columnWidth(c);
        EXPECT_LE(v->columnWidth(c), vp->width() + 1) << where << ": the column \"" << caption << "\" is wider than its grid";
        if (unscrolled)
            EXPECT_TRUE(left >= 0 && right <= vp->width() + 1)
                << where << ": the column \"" << caption << "\" is out of sight (" << left << "-" << right << " of "
                << vp->width() << ")";
        else if (v->model()->rowCount() > 0) {
            v->scrollTo(v->model()->index(0, c));
            const int at = h->sectionViewportPosition(c);
            EXPECT_TRUE(at >= 0 && at + v->columnWidth(c) <= vp->width() + 1)
                << where << ": the column \"" << caption << "\" is out of reach of the grid's scroll bar";
            hs->setValue(0);
        }
    }
    for (QWidget* p = grid->parentWidget(); p && p != window; p = p->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(p);
        if (!area) continue;
        const int x = vp->mapTo(area->viewport(), QPoint(0, 0)).x();
        EXPECT_TRUE(x >= -1 && x + vp->width() <= area->viewport()->width() + 1)
            << where << ": the grid's view (" << x << "-" << x + vp->width() << ") is wider than what "
            << WidgetPath(area, window) << " shows (" << area->viewport()->width() << ")";
    }
    hs->setValue(kept);
}

inline void CheckLayout(QWidget* window, const std::string& name)
{
    SCOPED_TRACE(name);
    ASSERT_NE(window, nullptr);
    QSize screen(kScreenWidth, kScreenHeight);
    QRect avail = window->screen() ? window->screen()->availableGeometry() : QRect(QPoint(), screen);
    EXPECT_LE(avail.width(), kScreenWidth);
    EXPECT_LE(avail.height(), kScreenHeight);
    QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(minimum.width(), avail.width()) << "minimum width does not fit the screen";
    EXPECT_LE(minimum.height(), avail.height()) << "minimum height does not fit the screen";
    EXPECT_LE(window->width(), avail.width());
    EXPECT_LE(window->height(), avail.height());
    SaveShot(window, name);

    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window) || InsideView(w, window)) continue;
        std::string where = WidgetPath(w, window);
        QWidget* parent = w->parentWidget();
        if (!ScrollContent(w) && !qobject_cast<QScrollBar*>(w) && parent) {
            EXPECT_TRUE(parent->rect().adjusted(-1, -1, 1, 1).contains(w->geometry()))
                << where << " lies outside what shows of " << WidgetPath(parent, window) << " ("
                << w->geometry().x() << "," << w->geometry().y() << " " << w->width() << "x" << w->height() << " in "
                << parent->width() << "x" << parent->height() << ")";
        }
        // a footer cell is cut by its grid's edge while its column is scrolled out (checked apart)
        bool footer = parent && parent->objectName().endsWith("_Footer") && qobject_cast<TDBGrid*>(parent->parentWidget());
        if (auto* l = qobject_cast<QLabel*>(w); l && !footer && !l->wordWrap() && !l->text().isEmpty() && l->textFormat() != Qt::RichText &&
                                                !Qt::mightBeRichText(l->text())) {
            QString text = l->buddy() || l->text().contains('&') ? PlainCaption(l->text()) : l->text();
            int need = 0;
            for (const QString& line : text.split('\n')) need = std::max(need, l->fontMetrics().horizontalAdvance(line));
            EXPECT_LE(need, l->contentsRect().width() - 2 * l->margin() + 1) << where << " cuts \"" << text.toStdString() << "\"";
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty() &&
                                                        (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b) ||
                                                         qobject_cast<QToolButton*>(b) || qobject_cast<QPushButton*>(b))) {
            int need = b->fontMetrics().horizontalAdvance(PlainCaption(b->text()));
            if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) need = b->sizeHint().width() - 1;
            EXPECT_LE(need, b->width()) << where << " cuts \"" << b->text().toStdString() << "\"";
        }
        // a box the clerk types into shows a few characters of what is typed
        if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->isReadOnly() && e->isEnabled() &&
                                                  !qobject_cast<QAbstractSpinBox*>(e->parentWidget()) &&
                                                  !qobject_cast<QComboBox*>(e->parentWidget())) {
            EXPECT_GE(e->width(), 6 * e->fontMetrics().averageCharWidth()) << where << " is too narrow to type into";
        }
        if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().isEmpty()) {
            EXPECT_LE(g->fontMetrics().horizontalAdvance(PlainCaption(g->title())), g->width()) << where << " cuts its title";
        }
        if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i) {
                if (!t->isTabVisible(i)) continue;
                EXPECT_GE(t->tabRect(i).width() + 1, t->fontMetrics().horizontalAdvance(PlainCaption(t->tabText(i))))
                    << where << " cuts the tab \"" << t->tabText(i).toStdString() << "\"";
            }
        }
        if (auto* grid = qobject_cast<TDBGrid*>(w)) {
            for (int c = 0; c < grid->ColumnCount(); ++c) {
                if (grid->View()->isColumnHidden(c)) continue;
                // a heading a clerk reads: a column without a caption shows no raw field name (in capitals) instead
                const TColumn& col = grid->Columns()[static_cast<size_t>(c)];
                const QString heading = grid->View()->model()->headerData(c, Qt::Horizontal).toString();
                EXPECT_FALSE(col.Caption.empty() && !heading.isEmpty() && heading == heading.toUpper() &&
                             heading == QString::fromStdString(col.FieldName))
                    << where << " shows the field name " << heading.toStdString() << " as a heading";
                EXPECT_GE(grid->View()->columnWidth(c), grid->HeadingWidth(c) - 1)
                    << where << " cuts the heading \"" << grid->View()->model()->headerData(c, Qt::Horizontal).toString().toStdString()
                    << "\"";
            }
            CheckFooters(grid, where);
            CheckEditableColumns(grid, window, where);
            QScrollBar* hs = grid->View()->horizontalScrollBar();
            if (hs->maximum() > 0) {
                hs->setValue(hs->maximum());
                CheckFooters(grid, where + " scrolled");
                hs->setValue(0);
            }
        }
    }
}

// Types into a grid's cell as a clerk does: the first key opens the cell's
// editor, the others go to it, and Enter ends the cell.
inline void TypeIntoCell(TDBGrid& grid, int row, int column, const QString& keys)
{
    QTableView* v = grid.View();
    v->setFocus();
    v->setCurrentIndex(grid.Model()->index(row, column));
    QApplication::processEvents();
    for (QChar c : keys) QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : v, c.toLatin1());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : v, Qt::Key_Return);
    QApplication::processEvents();
}

// Every date cell that a clerk can type into, in every grid of the window
// that shows rows, takes a date typed as digits through dd/mm/yyyy, as the
// date edits do; the value typed over is put back afterwards. The grids
// checked are added to checked.
inline void CheckDateCells(QWidget* window, const std::string& name, std::set<std::string>& checked)
{
    SCOPED_TRACE(name);
    window->activateWindow();
    QApplication::setActiveWindow(window);
    for (TDBGrid* grid : window->findChildren<TDBGrid*>()) {
        TQuery* q = grid->DataSet();
        if (!grid->isVisibleTo(window) || !grid->isEnabled() || grid->ReadOnly() || !q || !q->Active() || q->RowCount() == 0)
            continue;
        for (int c = 0; c < grid->ColumnCount(); ++c) {
            const TColumn col = grid->Columns()[static_cast<size_t>(c)];
            TField* f = grid->DataModel()->FieldOf(c);
            if (!f || !col.Visible || (f->DataType() != TFieldType::Date && f->DataType() != TFieldType::DateTime) ||
                !(grid->Model()->flags(grid->Model()->index(0, c)) & Qt::ItemIsEditable))
                continue;
            const std::string where = WidgetPath(grid, window) + " \"" + col.Caption + "\"";
            const Variant before = q->Cell(0, f->Index());
            TypeIntoCell(*grid, 0, c, "10122025");
            const Variant after = q->Cell(0, f->Index());
            EXPECT_EQ(after.IsNull() ? std::string() : DateToStr(after.AsDateTime()), "10/12/2025") << where;
            EXPECT_EQ(grid->Model()->index(0, c).data().toString().toStdString(), "10/12/2025") << where;
            checked.insert(grid->objectName().toStdString());
            if (q->RecNo() != 1) q->MoveTo(1);
            if (!q->Editing()) q->Edit();
            q->FieldByName(col.FieldName).SetValue(before);
        }
    }
}

} // namespace korvo::test
