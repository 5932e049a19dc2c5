/*
 * Shows a data set as a table with lookup, tick, date and number cells, a footer of totals,
 * captions over groups of columns and fixed columns on the left. TDataSetModel reads its cells
 * straight from the query behind the data source, and setData writes edits back through that
 * query. The query's record and the view's current cell follow each other, with syncing_ set while
 * the grid itself moves the cell. Records count from 1 and model rows from 0, hence the + 1 and -
 * 1 throughout. A model reset sets the column widths, then the current cell, then the footer. The
 * delegates at the end edit cells that hold plain text.
 */
#include "ui/Grid.h"
#include "ui/Application.h"
#include "ui/Translation.h"
#include "core/DateTime.h"
#include "core/Strings.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QTimer>
#include <QCursor>
#include <QStyledItemDelegate>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <QVBoxLayout>

namespace korvo {

std::string GridText(const std::string& id, const std::string& fallback)
{
    TLocalizer* l = GridLocalizer();
    return l ? l->Translate(id, fallback) : fallback;
}

// Searches the list row by row, comparing keys as text. A key that is not in the list, or a list
// that cannot be read, gives the key itself, so the cell shows the code instead of nothing. The
// search runs for each lookup cell drawn, so long lists cost time at every repaint.
std::string LookupText(const TColumn& c, const Variant& key)
{
    TQuery* q = c.LookupSource ? c.LookupSource->DataSet() : nullptr;
    TField* k = c.LookupSource ? c.LookupSource->Field(c.LookupKey) : nullptr;
    TField* d = c.LookupSource ? c.LookupSource->Field(c.LookupList) : nullptr;
    if (q && k && d && !q->UniDirectional && !key.IsNull())
        for (int r = 0; r < q->RowCount(); ++r)
            if (q->Cell(r, k->Index()).AsString() == key.AsString()) return q->Cell(r, d->Index()).AsString();
    return key.AsString();
}

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void TDataSetModel::SetDataSource(TDataSource* source)
{
    // Without this the former source would go on resetting the model.
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_)
        connect(source_, &TDataSource::DataEvent, this, [this](TDataEvent e) {
            if (e == TDataEvent::DataSetChange) {
                // A post or cancel keeps the rows: their cells change in place, so that an
                // open editor and the scroll position survive it.
                int rows = rowCount(), cols = columnCount();
                // Only the counts are compared: 20 rows of 5 columns before and after is a change
                // in place, while an insert that makes 21 rows resets. An empty set resets as
                // well, having no last cell to name.
                if (rows == shownRows_ && cols == shownCols_ && rows > 0) emit dataChanged(index(0, 0), index(rows - 1, cols - 1));
                else Reset();
            }
            else if (e == TDataEvent::RecordChange || e == TDataEvent::StateChange) {
                TQuery* q = source_ ? source_->DataSet() : nullptr;
                if (q && q->Active() && q->RowCount() > 0) {
                    int r = q->RecNo() - 1;
                    emit dataChanged(index(r, 0), index(r, columnCount() - 1));
                }
            }
        });
    Reset();
}

void TDataSetModel::SetColumns(std::vector<TColumn> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
    // The shape the views know, against which the next DataSetChange is measured.
    shownRows_ = rowCount();
    shownCols_ = columnCount();
}

void TDataSetModel::Reset()
{
    beginResetModel();
    endResetModel();
    shownRows_ = rowCount();
    shownCols_ = columnCount();
}

// Columns set by the program win; without them each field of an open query gets a plain column.
// That second list is rebuilt at every call, so a reference into it holds only until the next
// call, including those made through FieldOf, columnCount or headerData.
const std::vector<TColumn>& TDataSetModel::Effective() const
{
    if (!columns_.empty()) return columns_;
    auto_.clear();
    TQuery* q = source_ ? source_->DataSet() : nullptr;
    if (q && q->Active())
        for (const std::string& n : q->FieldNames()) {
            TColumn c;
            c.FieldName = n;
            auto_.push_back(c);
        }
    return auto_;
}

TField* TDataSetModel::FieldOf(int column) const
{
    // Null stands for a column out of range or a missing source, so callers test the result before
    // using it.
    const auto& cols = Effective();
    if (column < 0 || column >= static_cast<int>(cols.size()) || !source_) return nullptr;
    return source_->Field(cols[static_cast<size_t>(column)].FieldName);
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    if (parent.isValid()) return 0;
    TQuery* q = source_ ? source_->DataSet() : nullptr;
    // A forward-only query shows no rows, as its cells cannot be read in any order.
    return q && q->Active() && !q->UniDirectional ? q->RowCount() : 0;
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Effective().size());
}

namespace {

// The order of the tests matters: a lookup key is often a number and must become its text before
// the numeric mask can take it. The column's mask goes before the field's, and a number without
// either is shown plain.
std::string CellText(const TField& f, const Variant& v, const TColumn& c)
{
    if (v.IsNull()) return {};
    if (c.Kind == TColumnKind::Lookup) return LookupText(c, v);
    if (v.IsNumeric()) {
        std::string mask = c.DisplayFormat.empty() ? f.DisplayFormat() : c.DisplayFormat;
        if (!mask.empty()) return FormatFloat(mask, v.AsDouble());
    }
    if (v.IsDate()) return DateTimeToStr(v.AsDateTime());
    return v.AsString();
}

} // namespace

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    // The row's own style is asked first, and for each role apart; an invalid answer leaves the
    // choice to the column's colour and the defaults below.
    if (RowStyle && (role == Qt::ForegroundRole || role == Qt::BackgroundRole)) {
        QVariant styled = RowStyle(index.row(), role);
        if (styled.isValid()) return styled;
    }
    TField* f = FieldOf(index.column());
    if (!f) return {};
    const TColumn& c = Effective()[static_cast<size_t>(index.column())];
    if (role == Qt::BackgroundRole && c.Color.isValid()) return c.Color;
    const Variant& v = source_->DataSet()->Cell(index.row(), f->Index());
    // A tick cell has no text in any role. Whatever differs from ValueChecked shows unticked, not
    // just ValueUnchecked.
    if (c.Kind == TColumnKind::CheckBox) {
        if (role == Qt::CheckStateRole) return v.AsString() == c.ValueChecked ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole) return QString::fromStdString(CellText(*f, v, c));
    // the editor gets the plain value: a masked "1.234,56" would not read back
    if (role == Qt::EditRole) return QString::fromStdString(v.IsNull() ? std::string() : v.IsDate() ? DateTimeToStr(v.AsDateTime()) : v.AsString());
    // A lookup cell's field may be numeric while the cell shows a name, so it keeps the normal
    // alignment.
    if (role == Qt::TextAlignmentRole && f->IsNumeric() && c.Kind != TColumnKind::Lookup)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// Writes one edited cell: go to its record, put the query in edit, validate the text, convert it,
// store it. An exception in any of these steps ends in Guard with ok still false, and Refused then
// lets the grid bring the clerk back to the cell. The change stays in the record being edited;
// nothing is posted here.
bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TField* f = FieldOf(index.column());
    if (!f || ReadOnly) return false;
    const TColumn& c = Effective()[static_cast<size_t>(index.column())];
    if (c.ReadOnly) return false;
    bool ok = false, tried = false;
    // A copy, because FieldOf below can rebuild the list that c points into, and the handlers run
    // after that.
    TColumn column = c;
    Application().Guard([&] {
        std::string text;
        if (column.Kind == TColumnKind::CheckBox && role == Qt::CheckStateRole)
            text = value.toInt() == Qt::Checked ? column.ValueChecked : column.ValueUnchecked;
        else if (role == Qt::EditRole)
            text = value.toString().toStdString();
        else return;
        // From here on a failure is a refused value; a role the cell does not take returns false
        // without Refused.
        tried = true;
        TQuery* q = source_->DataSet();
        // The query edits its current record, so it must stand on the cell's row first.
        q->MoveTo(index.row() + 1);
        if (!q->Editing()) q->Edit();
        // Runs before SetValue, so that a handler that throws leaves the field unchanged.
        if (OnValidate) OnValidate(column, text);
        TField* field = FieldOf(index.column());
        field->SetValue(TextToFieldValue(*field, text));
        ok = true;
    });
    // In a Guard of its own: the value is stored by now, and an error in this handler must not
    // turn it into a refused one.
    if (ok && OnEditValueChanged) Application().Guard([&] { OnEditValueChanged(column); });
    if (tried && !ok) emit Refused(index);
    return ok;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, o, role);
    const auto& cols = Effective();
    if (section < 0 || section >= static_cast<int>(cols.size())) return {};
    const TColumn& c = cols[static_cast<size_t>(section)];
    // A column of ticks without a caption has no heading: its field's name means nothing to a clerk.
    if (c.Caption.empty() && c.Kind == TColumnKind::CheckBox) return QString();
    return QString::fromStdString(c.Caption.empty() ? c.FieldName : c.Caption);
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!index.isValid() || ReadOnly) return fl;
    const TColumn& c = Effective()[static_cast<size_t>(index.column())];
    if (c.ReadOnly || c.Kind == TColumnKind::Button) return fl;
    // A tick is toggled in the cell itself, so it is checkable but opens no editor. Button and
    // read-only columns are neither.
    if (c.Kind == TColumnKind::CheckBox) return fl | Qt::ItemIsUserCheckable;
    return fl | Qt::ItemIsEditable;
}

namespace {

// The table itself; an empty one says so in the grid pack's words.
class TGridView : public QTableView {
public:
    explicit TGridView(QWidget* parent) : QTableView(parent) {}
protected:
    void paintEvent(QPaintEvent* e) override
    {
        QTableView::paintEvent(e);
        // A grid without columns has not been set up yet and stays blank. The text is drawn after
        // the table has painted, or the table would cover it.
        if (!model() || model()->rowCount() > 0 || model()->columnCount() == 0) return;
        QPainter p(viewport());
        auto* grid = qobject_cast<TDBGrid*>(parentWidget());
        const std::string own = grid ? grid->EmptyText() : std::string();
        // the grid's own word on what to do reads as text, the pack's default as a hint
        p.setPen(palette().color(own.empty() ? QPalette::Disabled : QPalette::Active, QPalette::Text));
        p.drawText(viewport()->rect().adjusted(8, 8, -8, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   QString::fromStdString(own.empty() ? GridText("cxSGridNoDataInfoText", "<Nenhum dado para exibir>") : own));
    }
};

// A date cell's editor is not left on a half typed date: Tab, Enter, a click
// on another cell or the focus going elsewhere beep and keep it open on the
// digits typed, marked as the date edits mark them, the cell's date unchanged.
// Esc still closes it on the stored date. Watching the application, it sees
// the keys before the window's own preview moves along the row.
class THalfTypedCellGuard : public QObject {
public:
    // As a child of the date edit the guard goes when the editor goes, and its filter on the
    // application with it.
    explicit THalfTypedCellGuard(TDateEdit* date) : QObject(date), date_(date) { qApp->installEventFilter(this); }
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !date_->isVisible()) return false;
        const bool own = w == date_ || date_->isAncestorOf(w);
        switch (e->type()) {
        case QEvent::KeyPress: {
            const int k = static_cast<QKeyEvent*>(e)->key();
            // The tests come before RefuseLeavingHalfTyped, so it is asked only for keys that
            // leave the cell and digits are typed undisturbed. Its true swallows the key.
            return own && (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Return || k == Qt::Key_Enter) &&
                   date_->RefuseLeavingHalfTyped();
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (own || !InGrid(w)) return false;
            // the click gave the grid the focus first, and was refused then
            if (clicked_) {
                clicked_ = false;
                return true;
            }
            return date_->RefuseLeavingHalfTyped();
        case QEvent::FocusOut:
            // the calendar opening is no leaving; another window (a message) takes the focus for a while
            if (w != date_ || static_cast<QFocusEvent*>(e)->reason() == Qt::PopupFocusReason) return false;
            if (static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason) return date_->SettleTyping();
            if (
                !date_->RefuseLeavingHalfTyped())
                return false;
            if (InGrid(QApplication::focusWidget())) {  // a click on another cell: the clerk stays on this one
                clicked_ = static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason;
                // The focus is still changing while FocusOut is handled, so it is taken back in
                // the next turn of the event loop. With the editor as context, the timer does
                // nothing if the editor is gone by then.
                QTimer::singleShot(0, date_, [d = date_] { d->setFocus(); });
            }
            // The delegate's own filter on the editor would commit and close it on this event; the
            // application's filters run earlier and keep the event from it.
            return true;
        default:
            return false;
        }
    }
private:
    // another cell of the grid, or its headings
    bool InGrid(const QWidget* w) const
    {
        // An editor is a child of the viewport and the viewport a child of the view, so both are
        // reached from the date edit.
        QWidget* viewport = date_->parentWidget();
        QWidget* view = viewport ? viewport->parentWidget() : nullptr;
        return w && view && (w == view || viewport->isAncestorOf(w) || (qobject_cast<const QHeaderView*>(w) && w->parentWidget() == view));
    }
    TDateEdit* date_;
    bool clicked_ = false;
};

// A date cell's editor: a day picked in the calendar is an entry, as in the
// date edits; named by its column's heading for a window that refuses it half typed.
TDateEdit* DateCellEditor(QWidget* parent, QAbstractItemDelegate* delegate, const QModelIndex& index)
{
    auto* date = new TDateEdit(parent, "DateEditor");
    date->setFrame(false);
    // A heading broken over two lines becomes one: "Due" above "Date" gives "Due Date".
    date->setAccessibleName(
        index.model()->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString().replace('\n', ' ').simplified());
    QObject::connect(date->calendarWidget(), &QCalendarWidget::clicked, date, [delegate, date](QDate day) {
        date->setDate(day);
        // The commit waits for the next turn of the event loop, when the calendar has finished
        // handling the click. The date edit is the timer's context, so an editor closed meanwhile
        // commits nothing.
        QTimer::singleShot(0, date, [delegate, date] { emit delegate->commitData(date); });
    });
    new THalfTypedCellGuard(date);
    return date;
}

// Keeps a numeric cell's editor to what an amount can hold, key by key.
class TNumericCellKeys : public QObject {
public:
    TNumericCellKeys(QLineEdit* edit, bool decimals) : QObject(edit), edit_(edit), decimals_(decimals)
    {
        edit->installEventFilter(this);
    }
protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // A true from NumericKey stops the key before the line edit sees it.
        return e->type() == QEvent::KeyPress && NumericKey(edit_, static_cast<QKeyEvent*>(e), decimals_);
    }
private:
    QLineEdit* edit_;
    bool decimals_;
};

// The editors of the cells: a lookup cell's list (its shown texts, each with
// its key), a date cell's date edit, an amount's keys kept to an amount.
class TCellDelegate : public QStyledItemDelegate {
public:
    TCellDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Qt calls this as a const method, while commitData is a signal that is not const; hence
        // the cast here and in the combo's connection.
        if (DateCell(index)) return DateCellEditor(parent, const_cast<TCellDelegate*>(this), index);
        const TColumn* c = Lookup(index);
        if (!c) {
            QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
            TField* f = grid_->DataModel()->FieldOf(index.column());
            // Only float and currency fields take decimals; the other numeric fields are kept to
            // whole numbers.
            if (auto* edit = qobject_cast<QLineEdit*>(w); edit && f && f->IsNumeric())
                new TNumericCellKeys(edit, f->DataType() == TFieldType::Float || f->DataType() == TFieldType::Currency);
            return w;
        }
        auto* combo = new QComboBox(parent);
        combo->setObjectName("LookupEditor");
        TQuery* q = c->LookupSource ? c->LookupSource->DataSet() : nullptr;
        TField* k = c->LookupSource ? c->LookupSource->Field(c->LookupKey) : nullptr;
        TField* d = c->LookupSource ? c->LookupSource->Field(c->LookupList) : nullptr;
        if (q && k && d && !q->UniDirectional)
            for (int r = 0; r < q->RowCount(); ++r)
                combo->addItem(QString::fromStdString(q->Cell(r, d->Index()).AsString()),
                               QString::fromStdString(q->Cell(r, k->Index()).AsString()));
        // a choice is an entry: it reaches the field at once
        connect(combo, qOverload<int>(&QComboBox::activated), combo, [this, combo] {
            emit const_cast<TCellDelegate*>(this)->commitData(combo);
        });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* date = qobject_cast<TDateEdit*>(editor)) {
            TQuery* q = grid_->DataSet();
            TField* f = grid_->DataModel()->FieldOf(index.column());
            // A missing field or query gives a null value, which the date edit takes as no date.
            date->SetValue(q && f ? q->Cell(index.row(), f->Index()) : Variant());
            // the digits typed next fill the day, the month and the year in turn
            date->setSelectedSection(QDateTimeEdit::DaySection);
            return;
        }
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo || !Lookup(index)) return QStyledItemDelegate::setEditorData(editor, index);
        // A key that is not in the list gives index -1, an empty choice; setModelData leaves the
        // field alone in that case, so opening the cell does not lose the key.
        combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* date = qobject_cast<TDateEdit*>(editor)) {
            const Variant v = date->Value();
            const QString text = v.IsNull() ? QString() : QString::fromStdString(DateToStr(v.AsDateTime()));
            if (text != index.data(Qt::EditRole).toString()) model->setData(index, text, Qt::EditRole);
            return;
        }
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo || !Lookup(index)) return QStyledItemDelegate::setModelData(editor, model, index);
        if (combo->currentIndex() < 0) return;
        // An unchanged key is not written: setData would put the record in edit although the clerk
        // only looked at the list.
        if (combo->currentData().toString() != index.data(Qt::EditRole).toString())
            model->setData(index, combo->currentData(), Qt::EditRole);
    }
private:
    const TColumn* Lookup(const QModelIndex& index) const
    {
        const auto& cols = grid_->Columns();
        if (index.column() < 0 || index.column() >= static_cast<int>(cols.size())) return nullptr;
        const TColumn& c = cols[static_cast<size_t>(index.column())];
        return c.Kind == TColumnKind::Lookup ? &c : nullptr;
    }
    // A date field's cell, unless its value carries a time of day the date edit would drop.
    bool DateCell(const QModelIndex& index) const
    {
        const auto& cols = grid_->Columns();
        if (index.column() < 0 || index.column() >= static_cast<int>(cols.size()) ||
            cols[static_cast<size_t>(index.column())].Kind != TColumnKind::Text)
            return false;
        TField* f = grid_->DataModel()->FieldOf(index.column());
        TQuery* q = grid_->DataSet();
        if (!f || !q || (f->DataType() != TFieldType::Date && f->DataType() != TFieldType::DateTime)) return false;
        const Variant& v = q->Cell(index.row(), f->Index());
        if (v.IsNull()) return true;
        const TDateTime t = v.AsDateTime();
        // A value at 08:30 differs from its own day at midnight, so that cell keeps the plain text
        // editor. An empty cell has no time to lose and gets the date edit.
        return t == DateOf(t);
    }
    TDBGrid* grid_;
};

// The band captions above the column titles, following their positions.
class TBandHeader : public QWidget {
public:
    TBandHeader(TDBGrid* grid) : QWidget(grid), grid_(grid) { setFixedHeight(22); }
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QHeaderView* h = grid_->View()->horizontalHeader();
        // Section positions count from the viewport's left edge but the captions are drawn from
        // the grid's, so the row header and the frame are added.
        int offset = grid_->View()->verticalHeader()->isVisible() ? grid_->View()->verticalHeader()->width() : 0;
        offset += grid_->View()->frameWidth();
        for (const auto& b : grid_->Bands()) {
            // With the first column at 100 and the last at 180, 60 wide, the band runs from 100 to
            // 240. One pixel less in the rectangle keeps neighbouring bands from overlapping.
            int x1 = h->sectionViewportPosition(b.First), x2 = h->sectionViewportPosition(b.Last) + h->sectionSize(b.Last);
            QRect r(offset + x1, 0, x2 - x1 - 1, height() - 1);
            p.fillRect(r, palette().button());
            p.drawRect(r);
            p.drawText(r, Qt::AlignCenter, QString::fromStdString(b.Caption));
        }
    }
private:
    TDBGrid* grid_;
};

} // namespace

TDBGrid::TDBGrid(QWidget* parent, const char* name, TDataSource* source) : QWidget(parent)
{
    setObjectName(name);
    model_ = new TDataSetModel(this);
    view_ = new TGridView(this);
    view_->setObjectName(QString(name) + "_View");
    view_->setModel(model_);
    view_->setItemDelegate(new TCellDelegate(this));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->verticalHeader()->setDefaultSectionSize(20);
    footer_ = new QWidget(this);
    footer_->setObjectName(QString(name) + "_Footer");
    footer_->setFixedHeight(view_->verticalHeader()->defaultSectionSize() + 2);
    footer_->hide();
    bands_ = new TBandHeader(this);
    bands_->setObjectName(QString(name) + "_Bands");
    bands_->hide();
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(bands_);
    lay->addWidget(view_);
    auto repaintBands = [this] { bands_->update(); };
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, bands_, repaintBands);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, bands_, repaintBands);
    lay->addWidget(footer_);
    // Focus given to the grid goes on to the table, where the keys are handled.
    setFocusProxy(view_);
    // footer cells sit under their columns, and scroll with them
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceFooter(); });
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { PlaceFooter(); });
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceFooter(); });
    connect(view_->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { PlaceFooter(); });

    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) { ClickTitle(col); });
    connect(view_, &QTableView::doubleClicked, this, [this] { if (OnDblClick) Application().Guard(OnDblClick); });
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        const auto& cols = Columns();
        if (i.column() >= static_cast<int>(cols.size()) || !OnButtonClick) return;
        // The button takes the last 18 pixels: in a cell whose right edge is at 299, a click from
        // 281 on is on the button.
        TColumnKind kind = cols[static_cast<size_t>(i.column())].Kind;
        // a typed cell's button is the right end of the cell
        bool botao = kind == TColumnKind::Button ||
                     (kind == TColumnKind::ButtonEdit &&
                      view_->viewport()->mapFromGlobal(QCursor::pos()).x() >= view_->visualRect(i).right() - 18);
        if (botao)
            Application().Guard([&] {
                TColumn c = cols[static_cast<size_t>(i.column())];
                // Moves to the clicked row first, so that the handler reads the record whose
                // button was pressed.
                if (TQuery* q = DataSet(); q && q->Active() && q->RecNo() != i.row() + 1) q->MoveTo(i.row() + 1);
                OnButtonClick(c);
            });
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        const auto& cols = Columns();
        for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
            view_->setColumnHidden(c, !cols[static_cast<size_t>(c)].Visible);
            int width = cols[static_cast<size_t>(c)].Width;
            // Without a set width the contents decide, up to 300 pixels; the heading may still
            // widen the column. Contents of 420 and a heading of 340 give 340.
            if (width <= 0) {
                view_->resizeColumnToContents(c);
                width = std::min(view_->columnWidth(c), 300);
            }
            view_->setColumnWidth(c, std::max(width, HeadingWidth(c)));
        }
        // A reset leaves the view without a current cell; this puts it back on the query's record,
        // in the column last used.
        SyncCurrent();
        UpdateFooter();
    });
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] { UpdateFooter(); });
    // A refused value leaves the clerk on its cell: the window's focus goes back
    // there once its message is gone, not to the window's first control.
    connect(model_, &TDataSetModel::Refused, this, [this](const QModelIndex& refused) {
        const int row = refused.row(), column = refused.column();
        // Row and column are kept as numbers, since a reset before the timer fires would make the
        // index invalid; for the same reason they are checked again. syncing_ keeps this move from
        // changing the query's record.
        QTimer::singleShot(0, view_, [this, row, column] {
            if (row >= model_->rowCount() || column >= model_->columnCount()) return;
            syncing_ = true;
            view_->setCurrentIndex(model_->index(row, column));
            syncing_ = false;
            view_->setFocus(Qt::OtherFocusReason);
        });
    });
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& cur) {
        // Noted even while the grid itself moves the cell, as SyncCurrent needs it after a reset.
        if (cur.isValid()) lastColumn_ = cur.column();
        if (syncing_ || !cur.isValid()) return;
        TQuery* q = DataSet();
        // Already on that record: without this test a move that came from the query would go back
        // to it.
        if (!q || !q->Active() || q->RecNo() == cur.row() + 1) return;
        Application().Guard([&] { q->MoveTo(cur.row() + 1); });
    });
    // Comes last, so that the reset it causes reaches the handlers connected above.
    SetDataSource(source);
}

void TDBGrid::SetDataSource(TDataSource* source)
{
    if (DataSource()) disconnect(DataSource(), nullptr, this, nullptr);
    model_->SetDataSource(source);
    if (source)
        connect(source, &TDataSource::DataEvent, this, [this](TDataEvent e) {
            // The model listens to the same source for changed data; only moving to another record
            // is handled here.
            if (e == TDataEvent::Scroll) SyncCurrent();
        });
}

void TDBGrid::SetColumns(std::vector<TColumn> columns)
{
    // The reset in here runs the modelReset handler while the old footer labels still stand, so
    // the footer is rebuilt and filled again afterwards.
    model_->SetColumns(std::move(columns));
    // rebuild the footer for the new columns
    for (QLabel* l : footerLabels_) delete l;
    footerLabels_.clear();
    bool any = false;
    for (const TColumn& c : model_->Columns()) {
        // Each column gets a label, even one without a total, because the label's position in the
        // list is its column number.
        auto* l = new QLabel(footer_);
        l->setObjectName(QString::fromStdString("Footer_" + c.FieldName));
        l->setFrameShape(QFrame::StyledPanel);
        l->setAlignment((c.Footer == TFooterKind::Sum ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        l->setContentsMargins(2, 0, 2, 0);
        footerLabels_.push_back(l);
        any = any || c.Footer != TFooterKind::None;
    }
    footer_->setVisible(any);
    PlaceFooter();
    // a lookup column's texts follow its list
    for (const TColumn& c : model_->Columns())
        if (c.Kind == TColumnKind::Lookup && c.LookupSource)
            connect(c.LookupSource, &TDataSource::DataEvent, view_->viewport(), [this] { view_->viewport()->update(); });
    bool banded = false;
    for (const TColumn& c : model_->Columns()) banded = banded || !c.Band.empty();
    bands_->setVisible(banded);
    UpdateFooter();
    UpdateFixed();
}

namespace {

// Keeps the fixed columns' view over the left of the grid when it resizes.
class TFixedPlacer : public QObject {
public:
    TFixedPlacer(QObject* parent, std::function<void()> place) : QObject(parent), place_(std::move(place)) {}
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // When Resize arrives the widget already has its new size, so place_ can measure it. The
        // event is passed on in any case.
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show) place_();
        return QObject::eventFilter(o, e);
    }
private:
    std::function<void()> place_;
};

} // namespace

// Fixed columns are a second table laid over the left of the main one, on the same model. It is
// built on the first need with its connections, and later only hidden or shown, so calling this
// again connects nothing twice.
void TDBGrid::UpdateFixed()
{
    const auto& cols = model_->Columns();
    int fixed = 0;
    while (fixed < static_cast<int>(cols.size()) && cols[static_cast<size_t>(fixed)].Fixed) ++fixed;
    if (fixed == 0) {
        if (fixed_) fixed_->hide();
        return;
    }
    if (!fixed_) {
        fixed_ = new QTableView(view_);
        fixed_->setObjectName(objectName() + "_Fixed");
        fixed_->setModel(model_);
        // Must follow setModel, which gives the view a selection model of its own. Sharing one
        // makes both tables mark the same row and cell.
        fixed_->setSelectionModel(view_->selectionModel());
        fixed_->setSelectionBehavior(QAbstractItemView::SelectRows);
        // The keyboard stays with the main table.
        fixed_->setFocusPolicy(Qt::NoFocus);
        fixed_->verticalHeader()->hide();
        fixed_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
        fixed_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        fixed_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        fixed_->setEditTriggers(view_->editTriggers());
        // The two scroll bars drive each other; this ends by itself, since setting a bar to the
        // value it has emits no signal.
        connect(fixed_->verticalScrollBar(), &QScrollBar::valueChanged, view_->verticalScrollBar(), &QScrollBar::setValue);
        connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, fixed_->verticalScrollBar(), &QScrollBar::setValue);
        connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
            if (fixed_ && section < model_->columnCount()) fixed_->setColumnWidth(section, size);
            PlaceFixed();
        });
        connect(model_, &QAbstractItemModel::modelReset, this, [this] { PlaceFixed(); });
        auto* placer = new TFixedPlacer(this, [this] { PlaceFixed(); });
        view_->installEventFilter(placer);
        view_->viewport()->installEventFilter(placer);  // a scroll bar showing up changes only the viewport
    }
    fixed_->show();
    PlaceFixed();
}

void TDBGrid::PlaceFixed()
{
    // Asks whether the table was hidden by UpdateFixed, which works even while the grid itself is
    // not on the screen.
    if (!fixed_ || !fixed_->isVisibleTo(view_)) return;
    const auto& cols = Columns();
    int width = 0;
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
        bool fixed = cols[static_cast<size_t>(c)].Fixed;
        // The second table has the whole model, so the columns that are not fixed must be hidden
        // in it.
        fixed_->setColumnHidden(c, !fixed || !cols[static_cast<size_t>(c)].Visible);
        if (fixed && cols[static_cast<size_t>(c)].Visible) {
            fixed_->setColumnWidth(c, view_->columnWidth(c));
            width += view_->columnWidth(c);
        }
    }
    int left = view_->frameWidth() + (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
    // With a frame of 1, a row header of 30 and fixed columns of 80 and 120, it starts at 31 and
    // is 200 + 2 = 202 wide. The height stops at the viewport's end, leaving a horizontal scroll
    // bar free.
    fixed_->setGeometry(left, view_->frameWidth(), width + fixed_->frameWidth() * 2,
                        view_->viewport()->height() + view_->horizontalHeader()->height());
}

// Joins neighbouring columns with the same caption into one band, from first to last column. For
// A, A, a hidden column, A, B the result is A over 0 to 3 and B over 4. A visible column between
// two A columns splits them into two bands.
std::vector<TDBGrid::TBand> TDBGrid::Bands() const
{
    std::vector<TBand> out;
    const auto& cols = Columns();
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
        const TColumn& c = cols[static_cast<size_t>(i)];
        if (c.Band.empty() || !c.Visible) continue;
        if (!out.empty() && out.back().Caption == c.Band && out.back().Last == i - 1) {
            out.back().Last = i;
            continue;
        }
        // hidden columns between two of one band keep it one band
        if (!out.empty() && out.back().Caption == c.Band) {
            bool gapHidden = true;
            for (int k = out.back().Last + 1; k < i; ++k) gapHidden = gapHidden && !cols[static_cast<size_t>(k)].Visible;
            if (gapHidden) { out.back().Last = i; continue; }
        }
        out.push_back({c.Band, i, i});
    }
    return out;
}

// The result points into the grid's own list, so it must not be kept over a SetColumns.
const TColumn* TDBGrid::ColumnByField(const std::string& field) const
{
    for (const TColumn& c : Columns())
        if (SameText(c.FieldName, field)) return &c;
    return nullptr;
}

void TDBGrid::SetColumnVisible(const std::string& field, bool visible)
{
    auto& cols = model_->Columns();
    for (size_t c = 0; c < cols.size(); ++c)
        if (SameText(cols[c].FieldName, field)) {
            // Both are needed: the view hides the column now, and the flag is what the next model
            // reset applies.
            cols[c].Visible = visible;
            view_->setColumnHidden(static_cast<int>(c), !visible);
        }
    PlaceFixed();
}

void TDBGrid::SetEmptyText(const std::string& text)
{
    if (emptyText_ == text) return;
    emptyText_ = text;
    view_->viewport()->update();
}

void TDBGrid::SetReadOnly(bool on)
{
    model_->ReadOnly = on;
    // The model's flag refuses values and ticks; without edit triggers no editor opens in the
    // first place.
    view_->setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                              : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    if (fixed_) fixed_->setEditTriggers(view_->editTriggers());
}

int TDBGrid::SelectedIndex() const
{
    QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.column() : 0;
}

void TDBGrid::SetSelectedIndex(int column)
{
    int row = view_->currentIndex().isValid() ? view_->currentIndex().row() : 0;
    // With no current cell yet, row 0 is taken; syncing_ keeps that from moving the query to its
    // first record.
    syncing_ = true;
    view_->setCurrentIndex(model_->index(row, column));
    view_->scrollTo(view_->currentIndex());
    syncing_ = false;
}

void TDBGrid::ClickTitle(int column)
{
    const auto& cols = Columns();
    if (column < 0 || column >= static_cast<int>(cols.size())) return;
    // The handler gets a copy, so it may set new columns without losing the one it was given.
    TColumn c = cols[static_cast<size_t>(column)];
    if (OnTitleClick) {
        Application().Guard([&] { OnTitleClick(c); });
        return;
    }
    // Without a handler of its own the grid sorts the rows it shows, as the
    // original grids did: ascending, then descending on the next click.
    TQuery* q = DataSet();
    // Null ends the click without sorting: sorting switched off, a closed or forward-only query,
    // or a column without a field.
    TField* f = SortsByTitle && q && q->Active() && !q->UniDirectional ? q->FindField(c.FieldName) : nullptr;
    if (!f) return;
    QHeaderView* h = view_->horizontalHeader();
    // Descending follows only an ascending order on this same column. A third click is ascending
    // again, and so is the first click on another column.
    const bool descending = h->isSortIndicatorShown() && h->sortIndicatorSection() == column &&
                            h->sortIndicatorOrder() == Qt::AscendingOrder;
    Application().Guard([&] { q->SortRows(f->Index(), !descending); });
    h->setSortIndicatorShown(true);
    h->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TDBGrid::SyncCurrent()
{
    TQuery* q = DataSet();
    if (!q || !q->Active() || q->RowCount() == 0) return;
    syncing_ = true;
    // The record changes but the column stays; after a reset the view has no current cell and
    // lastColumn_ stands in.
    int col = view_->currentIndex().isValid() ? view_->currentIndex().column() : lastColumn_;
    QModelIndex target = model_->index(q->RecNo() - 1, col);
    if (view_->currentIndex() != target) view_->setCurrentIndex(target);
    view_->scrollTo(target);  // the cell worked on stays in sight
    syncing_ = false;
}

std::string TDBGrid::FooterText(int column) const
{
    const auto& cols = Columns();
    if (column < 0 || column >= static_cast<int>(cols.size())) return {};
    const TColumn& c = cols[static_cast<size_t>(column)];
    TQuery* q = DataSet();
    if (c.Footer == TFooterKind::None) return {};
    int rows = q && q->Active() ? q->RowCount() : 0;
    // "Items" as the format and 12 rows give "Items 12".
    if (c.Footer == TFooterKind::Count) return c.FooterFormat + " " + std::to_string(rows);
    double sum = 0;
    TField* f = model_->FieldOf(column);
    // Cells are read by row number, so the query stays on its record. Empty cells are passed over:
    // 10.5, empty and 4.5 give 15.
    for (int r = 0; f && r < rows; ++r) {
        const Variant& v = q->Cell(r, f->Index());
        if (!v.IsNull()) sum += v.AsDouble();
    }
    // The same choice of mask as in the cells, so a total looks like the figures above it.
    std::string mask = c.DisplayFormat.empty() && f ? f->DisplayFormat() : c.DisplayFormat;
    std::string text = mask.empty() ? FloatToStr(sum) : FormatFloat(mask, sum);
    return c.FooterFormat.empty() ? text : c.FooterFormat + " " + text;
}

int TDBGrid::HeadingWidth(int column) const
{
    // the heading as the header paints it (bold when highlighted), with its margins
    QFont bold = view_->horizontalHeader()->font();
    bold.setBold(true);
    QString caption = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    int w = 0;
    // Each line of the heading is measured apart and the widest counts: 60 pixels with a margin of
    // 4 give 60 + 8 + 8 = 76.
    for (const QString& line : caption.split('\n')) w = std::max(w, QFontMetrics(bold).horizontalAdvance(line));
    return w + 2 * view_->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
}

void TDBGrid::PlaceFooter()
{
    if (footerLabels_.empty()) return;
    QHeaderView* h = view_->horizontalHeader();
    int left = view_->frameWidth() + (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
    // The frame widths cancel out, leaving left plus the viewport's width: 31 and 600 give 631.
    int right = view_->frameWidth() + view_->viewport()->width() + left - view_->frameWidth();
    for (size_t i = 0; i < footerLabels_.size(); ++i) {
        QLabel* l = footerLabels_[i];
        int c = static_cast<int>(i);
        if (c >= h->count() || h->isSectionHidden(c)) { l->hide(); continue; }
        int x = left + h->sectionViewportPosition(c);
        int w = h->sectionSize(c);
        // cells scrolled out of sight are cut at the view's edge; a total that
        // no longer fits whole is not shown at all, never a cut number
        int x1 = std::max(x, left), x2 = std::min(x + w, right);
        // A cell 80 wide that starts 20 pixels left of the viewport has 60 in sight; a total that
        // needs 70 is hidden. A label without text needs just one pixel.
        const int need = l->text().isEmpty() ? 1 : l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->frameWidth() + 6;
        if (x2 - x1 < need) { l->hide(); continue; }
        l->setGeometry(x1, 0, x2 - x1, footer_->height());
        l->show();
    }
}

void TDBGrid::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    PlaceFooter();
}

void TDBGrid::UpdateFooter()
{
    for (size_t i = 0; i < footerLabels_.size(); ++i) {
        QLabel* l = footerLabels_[i];
        l->setText(QString::fromStdString(FooterText(static_cast<int>(i))));
        // a column is as wide as its total
        int need = l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->frameWidth() + 6;
        // Only widens, so a column stays wide when its total shrinks.
        if (!l->text().isEmpty() && view_->columnWidth(static_cast<int>(i)) < need) view_->setColumnWidth(static_cast<int>(i), need);
    }
    // Widening a column has already placed the footer through sectionResized, perhaps before the
    // later labels had their new texts; this call places them with all texts set.
    PlaceFooter();
}

QWidget* TDateTextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return DateCellEditor(parent, const_cast<TDateTextDelegate*>(this), index);
}

void TDateTextDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The cast relies on createEditor above, which returns nothing but a TDateEdit.
    auto* date = static_cast<TDateEdit*>(editor);
    TDateTime d;
    const std::string text = Trim(index.data(Qt::EditRole).toString().toStdString());
    // Empty text, or text that is no date, opens the editor without a date. A time of day in the
    // text is dropped.
    date->SetValue(!text.empty() && TryStrToDateTime(text, d) ? Variant(DateOf(d)) : Variant());
    date->setSelectedSection(QDateTimeEdit::DaySection);
}

void TDateTextDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const Variant v = static_cast<TDateEdit*>(editor)->Value();
    // No date is written back as an empty text.
    model->setData(index, v.IsNull() ? QString() : QString::fromStdString(DateToStr(v.AsDateTime())), Qt::EditRole);
}

QWidget* TNumericTextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    // Plain text cells have no field to tell whole numbers from others, so decimals are allowed.
    if (auto* edit = qobject_cast<QLineEdit*>(w)) new TNumericCellKeys(edit, true);
    return w;
}

void TAmountTextDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    QString n = edit ? edit->text().trimmed() : QString();
    if (n.contains(',')) n = n.remove('.').replace(',', '.');
    bool ok = false;
    const double v = n.toDouble(&ok);
    if (!ok) {  // empty, or left as typed for the run to name
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Written back in one form whatever was typed: 1234.5 becomes "1.234,50".
    model->setData(index, QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2));
    // The alignment is stored in the model beside the text, since a text cell would otherwise stay
    // on the left.
    model->setData(index, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
}

} // namespace korvo
