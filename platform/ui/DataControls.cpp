#include "ui/DataControls.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "core/Exceptions.h"
#include "core/FormatSettings.h"

#include <QApplication>

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QSignalBlocker>
#include <QAbstractItemView>
#include <QTimer>

namespace korvo {

TDataSource::TDataSource(QObject* parent, const char* name, TQuery* dataSet) : QObject(parent)
{
    if (name) setObjectName(name);
    SetDataSet(dataSet);
}

TDataSource::~TDataSource() { SetDataSet(nullptr); }

void TDataSource::SetDataSet(TQuery* dataSet)
{
    if (dataSet_ == dataSet) return;
    if (dataSet_) dataSet_->RemoveDataListener(listener_);
    dataSet_ = dataSet;
    listener_ = 0;
    if (dataSet_)
        listener_ = dataSet_->AddDataListener([this](TDataEvent e) {
            if (e == TDataEvent::Destroying) {
                dataSet_ = nullptr;
                emit DataEvent(TDataEvent::DataSetChange);
                return;
            }
            emit DataEvent(e);
        });
    emit DataEvent(TDataEvent::DataSetChange);
}

TField* TDataSource::Field(const std::string& name) const
{
    if (!dataSet_ || !dataSet_->Active() || name.empty()) return nullptr;
    return dataSet_->FindField(name);
}

std::string FieldText(const TField& f)
{
    if (f.IsNull()) return {};
    if (f.DataType() == TFieldType::Date || f.DataType() == TFieldType::DateTime) return DateTimeToStr(f.AsDateTime());
    return f.AsString();
}

std::string FieldDisplayText(const TField& f)
{
    std::string mask = f.IsNumeric() && !f.IsNull() ? f.DisplayFormat() : std::string();
    return mask.empty() ? FieldText(f) : FormatFloat(mask, f.AsFloat());
}

Variant TextToFieldValue(const TField& f, const std::string& raw)
{
    std::string text = f.DataType() == TFieldType::String || f.IsBlob() ? raw : Trim(raw);
    if (text.empty()) return Variant();
    if (f.IsDateTime()) {
        TDateTime dt;
        if (!TryStrToDateTime(text, dt)) throw EConvertError("'" + text + "' não é uma data válida");
        return Variant(dt);
    }
    if (f.IsNumeric()) {
        double d = 0;
        if (!TryStrToFloat(text, d)) throw EConvertError("'" + text + "' não é um número válido");
        if (f.DataType() == TFieldType::Float || f.DataType() == TFieldType::Currency) return Variant(d);
        return Variant(static_cast<int64_t>(d));
    }
    return Variant(text);
}

namespace {
int refusedKeys = 0;
}

int RefusedKeys() { return refusedKeys; }

bool NumericKey(QLineEdit* edit, QKeyEvent* e, bool decimals)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const QString typed = e->text();
    if (typed.isEmpty() || !typed[0].isPrint()) return false;  // arrows, Home, Delete, Tab, Enter
    const QChar c = typed[0];
    const QChar sep = QChar(FormatSettings().DecimalSeparator);
    if (c.isDigit() || c == '-') return false;
    if (decimals && (c == sep || c == '.' || c == ',')) {
        if (c != sep) edit->insert(QString(sep));
        return c != sep;
    }
    ++refusedKeys;
    QApplication::beep();
    return true;
}

void TFieldLink::Bind(QWidget* control, TDataSource* source, const std::string& field)
{
    QObject::disconnect(conn_);
    source_ = source;
    field_ = field;
    if (source_) conn_ = QObject::connect(source_, &TDataSource::DataEvent, control, [this](TDataEvent e) {
        if (e == TDataEvent::UpdateRecord) UpdateData();
        else Reload();
    });
    Reload();
}

void TFieldLink::Write(const Variant& v)
{
    TField* f = Field();
    if (!f) return;
    TQuery* q = f->DataSet();
    if (!q->Editing()) q->Edit();
    f = Field();  // an edit of an empty query inserts; the field stays the same object
    if (f && !(f->Value() == v)) f->SetValue(v);
}

TDBEdit::TDBEdit(QWidget* parent, const char* name, TDataSource* source, const std::string& field) : QLineEdit(parent)
{
    setObjectName(name);
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (loading_) return;
        modified_ = true;
        Application().Guard([this] {
            TField* f = Field();
            if (f && !f->DataSet()->Editing()) f->DataSet()->Edit();
        });
    });
    connect(this, &QLineEdit::returnPressed, this, [this] { Application().Guard([this] { UpdateRecord(); }); });
    SetDataBinding(source, field);
}

void TDBEdit::SetDataBinding(TDataSource* source, const std::string& field) { Bind(this, source, field); }

void TDBEdit::Reload()
{
    if (modified_ && Field() && Field()->DataSet()->Editing()) return;  // keep what is being typed
    loading_ = true;
    TField* f = Field();
    // the formatted amount while it is read, the plain one while it is typed
    setText(f ? QString::fromStdString(hasFocus() ? FieldText(*f) : FieldDisplayText(*f)) : QString());
    if (f) setAlignment((f->IsNumeric() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    modified_ = false;
    loading_ = false;
}

void TDBEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (!modified_ && Field() && !Field()->DisplayFormat().empty()) Reload();
}

void TDBEdit::keyPressEvent(QKeyEvent* e)
{
    TField* f = Field();
    if (f && f->IsNumeric() && !isReadOnly() &&
        NumericKey(this, e, f->DataType() == TFieldType::Float || f->DataType() == TFieldType::Currency))
        return;
    QLineEdit::keyPressEvent(e);
}

void TDBEdit::UpdateRecord()
{
    if (!modified_) return;
    TField* f = Field();
    if (!f) { modified_ = false; return; }
    Variant v = TextToFieldValue(*f, text().toStdString());
    modified_ = false;
    Write(v);
}

void TDBEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    Application().Guard([this] {
        UpdateRecord();
        if (OnExit) OnExit(this);
    });
    if (!modified_ && Field() && !Field()->DisplayFormat().empty()) Reload();
}

TDBComboBox::TDBComboBox(QWidget* parent, const char* name, TDataSource* source, const std::string& field)
    : QComboBox(parent)
{
    setObjectName(name);
    // Only the user's choice writes; filling the list or reloading does not.
    connect(this, &QComboBox::textActivated, this, [this](const QString& t) {
        if (loading_) return;
        Application().Guard([this, t] {
            TField* f = Field();
            if (f) Write(TextToFieldValue(*f, t.toStdString()));
        });
    });
    SetDataBinding(source, field);
}

void TDBComboBox::SetDataBinding(TDataSource* source, const std::string& field) { Bind(this, source, field); }

void TDBComboBox::Reload()
{
    loading_ = true;
    TField* f = Field();
    QString t = f ? QString::fromStdString(FieldText(*f)) : QString();
    int i = findText(t);
    if (i >= 0) setCurrentIndex(i);
    else if (isEditable()) setEditText(t);
    else setCurrentIndex(-1);
    loading_ = false;
}

TDBCheckBox::TDBCheckBox(QWidget* parent, const char* name, const std::string& caption, TDataSource* source,
                         const std::string& field, std::string checked, std::string unchecked)
    : QCheckBox(QString::fromStdString(caption), parent), ValueChecked(std::move(checked)), ValueUnchecked(std::move(unchecked))
{
    setObjectName(name);
    connect(this, &QCheckBox::clicked, this, [this](bool on) {
        if (loading_) return;
        Application().Guard([this, on] {
            TField* f = Field();
            if (f) Write(TextToFieldValue(*f, on ? ValueChecked : ValueUnchecked));
        });
    });
    Bind(this, source, field);
}

void TDBCheckBox::Reload()
{
    loading_ = true;
    TField* f = Field();
    setChecked(f && FieldText(*f) == ValueChecked);
    loading_ = false;
}

TDBRadioGroup::TDBRadioGroup(QWidget* parent, const char* name, const std::string& caption, const std::vector<std::string>& items,
                             std::vector<std::string> values, TDataSource* source, const std::string& field)
    : TRadioGroup(parent, name, caption, items), Values(std::move(values))
{
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (loading_ || id < 0 || id >= static_cast<int>(Values.size())) return;
        Application().Guard([this, id] {
            if (TField* f = Field()) Write(TextToFieldValue(*f, Values[static_cast<size_t>(id)]));
        });
    });
    Bind(this, source, field);
}

void TDBRadioGroup::Reload()
{
    loading_ = true;
    TField* f = Field();
    int index = -1;
    if (f)
        for (size_t i = 0; i < Values.size(); ++i)
            if (FieldText(*f) == Values[i]) index = static_cast<int>(i);
    SetItemIndex(index);
    loading_ = false;
}

TDateEdit::TDateEdit(QWidget* parent, const char* name) : QDateEdit(parent)
{
    if (name) setObjectName(name);
    setDisplayFormat("dd/MM/yyyy");
    setCalendarPopup(true);
    setMinimumDate(QDate(1752, 9, 14));
    setSpecialValueText(" ");
    setDate(minimumDate());
    calendarWidget()->installEventFilter(this);
    // a date picked in the calendar is a whole date, the same one included
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!typing_ && !loading_) MarkHalfTyped(false);
    });
    connect(calendarWidget(), &QCalendarWidget::clicked, this, [this] { if (!typing_) MarkHalfTyped(false); });
}

Variant TDateEdit::Value() const
{
    QDate d = date();
    return d == minimumDate() ? Variant() : Variant(EncodeDate(d.year(), d.month(), d.day()));
}

void TDateEdit::SetValue(const Variant& value)
{
    loading_ = true;
    // a date set from the record replaces whatever was being typed
    typing_ = false;
    typed_.clear();
    MarkHalfTyped(false);
    if (value.IsNull()) {
        setDate(minimumDate());
    } else {
        TDateParts p = DecodeDate(value.AsDateTime());
        setDate(QDate(p.year, p.month, p.day));
    }
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(date() == minimumDate() ? specialValueText() : textFromDateTime(dateTime()));
    loading_ = false;
}

bool TDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == calendarWidget() && event->type() == QEvent::Show) {
        EndTyping();
        // An empty field opens its calendar on today's month, not on its stand-in date.
        if (date() == minimumDate()) {
            QDate today = QDate::currentDate();
            calendarWidget()->setCurrentPage(today.year(), today.month());
        }
    }
    return QDateEdit::eventFilter(watched, event);
}

void TDateEdit::keyPressEvent(QKeyEvent* e)
{
    if (isReadOnly()) return QDateEdit::keyPressEvent(e);
    const QString typed = e->text();
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && typed.size() == 1 && typed[0].isDigit()) return TypeDigit(typed[0]);
    // a clerk may type the slashes too
    if (plain && typing_ && (typed == "/" || typed == "." || typed == "-")) return TypeSeparator();
    // a letter is no part of a date: refused as typed, the digits so far kept
    if (plain && typed.size() == 1 && typed[0].isPrint() && !typed[0].isDigit() && typed != "/" && typed != "." &&
        typed != "-") {
        ++refusedKeys;
        QApplication::beep();
        return;
    }
    if (typing_ && e->key() == Qt::Key_Backspace) {
        refused_ = false;
        if (!typed_.empty()) typed_.pop_back();
        if (typed_.empty()) EndTyping();
        else ShowTyped();
        return;
    }
    EndTyping();
    if (date() != minimumDate() && (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) &&
        lineEdit()->selectedText() == lineEdit()->text()) {
        setDate(minimumDate());  // clearing the whole text clears the date
        return;
    }
    QDateEdit::keyPressEvent(e);
    ShowHalfTyped();  // Enter puts the date held back in the text: the half typed one stays in sight
}

void TDateEdit::focusInEvent(QFocusEvent* e)
{
    EndTyping();
    QDateEdit::focusInEvent(e);
    ShowHalfTyped();
}

void TDateEdit::focusOutEvent(QFocusEvent* e)
{
    EndTyping();
    QDateEdit::focusOutEvent(e);
    ShowHalfTyped();  // the spin box put its date back in the text
}

bool TDateEdit::focusNextPrevChild(bool next)
{
    // Tab leaves the date, as it leaves every field, rather than walking its sections
    EndTyping();
    return QWidget::focusNextPrevChild(next);
}

void TDateEdit::mousePressEvent(QMouseEvent* e)
{
    EndTyping();
    QDateEdit::mousePressEvent(e);
}

void TDateEdit::TypeDigit(QChar digit)
{
    if (!typing_) {
        typing_ = true;
        refused_ = false;
        typed_.clear();
    }
    std::string next = typed_ + static_cast<char>(digit.toLatin1());
    // a day from 4 or a month from 2 has only the one digit
    if ((next.size() == 1 && next[0] > '3') || (next.size() == 3 && next[2] > '1')) next.insert(next.size() - 1, "0");
    // after a refused digit the ones typed next are out of place: none is taken until one is erased
    if (refused_ || !CanBeDate(next)) {
        refused_ = true;
        ++refusedKeys;
        QApplication::beep();
        return;
    }
    typed_ = next;
    if (typed_.size() < 8) return ShowTyped();
    typing_ = false;  // the next digit starts another date
    const int d = std::stoi(typed_.substr(0, 2)), m = std::stoi(typed_.substr(2, 2)), y = std::stoi(typed_.substr(4));
    MarkHalfTyped(false);
    setDate(QDate(y, m, d));
    lineEdit()->setText(textFromDateTime(dateTime()));  // the same date typed again shows it whole again
}

void TDateEdit::TypeSeparator()
{
    // after one digit of the day or the month the section is done: "1/" is "01/";
    // right after a section that filled by itself it is already done
    if (typed_.size() != 1 && typed_.size() != 3) return;
    std::string padded = typed_;
    padded.insert(padded.size() - 1, "0");
    if (!CanBeDate(padded)) {
        ++refusedKeys;
        QApplication::beep();
        return;
    }
    typed_ = padded;
    ShowTyped();
}

// Whether the digits typed so far (ddmmyyyy, from the left) can still end in a date.
bool TDateEdit::CanBeDate(const std::string& s) const
{
    const auto number = [&s](size_t from, size_t count) { return std::stoi(s.substr(from, count)); };
    if (s[0] > '3') return false;
    if (s.size() >= 2 && (number(0, 2) < 1 || number(0, 2) > 31)) return false;
    if (s.size() >= 3 && s[2] > '1') return false;
    if (s.size() >= 4) {
        const int m = number(2, 2);
        if (m < 1 || m > 12 || number(0, 2) > QDate(2000, m, 1).daysInMonth()) return false;  // a leap year: 29/02 may still be
    }
    if (s.size() >= 5 && s[4] == '0') return false;
    if (s.size() == 8) {
        const QDate d(number(4, 4), number(2, 2), number(0, 2));
        return d.isValid() && d > minimumDate() && d <= maximumDate();
    }
    return true;
}

void TDateEdit::ShowTyped()
{
    QString text;
    for (size_t i = 0; i < typed_.size(); ++i) {
        if (i == 2 || i == 4) text += '/';
        text += QChar(typed_[i]);
    }
    if (typed_.size() == 2 || typed_.size() == 4) text += '/';
    const QSignalBlocker quiet(lineEdit());  // a half typed date is no date for the spin box yet
    lineEdit()->setText(text);
}

void TDateEdit::EndTyping()
{
    if (!typing_) return;
    typing_ = false;
    if (!typed_.empty()) {
        // never dropped in silence: the date held stays, and the field says it is not the one typed
        halfText_ = lineEdit()->text();
        ++refusedKeys;
        QApplication::beep();
        MarkHalfTyped(true);
    } else {
        MarkHalfTyped(false);  // every digit erased: the date held shows again
    }
    typed_.clear();
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(halfTyped_ ? halfText_
                                   : date() == minimumDate() ? specialValueText() : textFromDateTime(dateTime()));
}

bool TDateEdit::SettleTyping()
{
    EndTyping();
    return halfTyped_;
}

bool TDateEdit::RefuseLeavingHalfTyped()
{
    if (typing_) {
        EndTyping();  // beeps when left half typed
    } else if (halfTyped_) {
        ++refusedKeys;
        QApplication::beep();
    }
    return halfTyped_;
}

void TDateEdit::ShowHalfTyped()
{
    if (!halfTyped_ || typing_) return;
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(halfText_);
}

void TDateEdit::MarkHalfTyped(bool on)
{
    if (halfTyped_ == on) return;
    halfTyped_ = on;
    if (on) {
        setStyleSheet("QDateEdit { background-color: #ffd9d9; color: #9c0006; border: 1px solid #c00000; }");
        setToolTip(QString::fromUtf8("Data incompleta: vale a data anterior até que a data seja digitada inteira."));
        return;
    }
    halfText_.clear();
    setStyleSheet(QString());
    setToolTip(QString());
    const QSignalBlocker quiet(lineEdit());
    if (!typing_) lineEdit()->setText(date() == minimumDate() ? specialValueText() : textFromDateTime(dateTime()));
}

namespace {

QString CaptionText(QString t)
{
    t.remove('&');
    t = t.trimmed();
    if (t.endsWith(':')) t.chop(1);
    return t.trimmed();
}

// The layout (under l) that holds w as one of its items, and the item's index.
QLayout* HoldingLayout(QLayout* l, const QWidget* w, int& index)
{
    for (int i = 0; i < l->count(); ++i) {
        QLayoutItem* item = l->itemAt(i);
        if (item->widget() == w) {
            index = i;
            return l;
        }
        if (QLayout* inner = item->layout())
            if (QLayout* found = HoldingLayout(inner, w, index)) return found;
    }
    return nullptr;
}

// The label on the control's row, before it; none when another control comes between.
const QLabel* LabelBefore(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    if (!parent || !parent->layout()) return nullptr;
    int index = -1;
    QLayout* l = HoldingLayout(parent->layout(), w, index);
    if (!l) return nullptr;
    if (auto* form = qobject_cast<QFormLayout*>(l)) return qobject_cast<QLabel*>(form->labelForField(const_cast<QWidget*>(w)));
    if (auto* grid = qobject_cast<QGridLayout*>(l)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        for (int c = column - 1; c >= 0; --c) {
            QLayoutItem* item = grid->itemAtPosition(row, c);
            if (!item || !item->widget()) continue;
            return qobject_cast<QLabel*>(item->widget());
        }
        return nullptr;
    }
    for (int i = index - 1; i >= 0; --i) {
        QLayoutItem* item = l->itemAt(i);
        if (!item->widget()) continue;
        return qobject_cast<QLabel*>(item->widget());
    }
    return nullptr;
}

} // namespace

void BringIntoView(QWidget* w, const QRect& part)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* pages = qobject_cast<QTabWidget*>(p))
            for (int i = 0; i < pages->count(); ++i)
                if (pages->widget(i)->isAncestorOf(w) && pages->currentIndex() != i) pages->setCurrentIndex(i);
    const QRect r = part.isValid() ? part : w->rect();
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget() && area->widget()->isAncestorOf(w)) {
            const QPoint c = w->mapTo(area->widget(), r.center());
            area->ensureVisible(c.x(), c.y(), r.width() / 2 + 8, r.height() / 2 + 8);
        }
}

std::string ControlCaption(const QWidget* control)
{
    if (!control->accessibleName().isEmpty()) return CaptionText(control->accessibleName()).toStdString();
    if (QWidget* window = control->window())
        for (const QLabel* l : window->findChildren<QLabel*>())
            if (l->buddy() == control) return CaptionText(l->text()).toStdString();
    if (const QLabel* l = LabelBefore(control); l && !CaptionText(l->text()).isEmpty())
        return CaptionText(l->text()).toStdString();
    return control->objectName().toStdString();
}

void RefuseHalfTypedDates(QWidget* window)
{
    if (!window) return;
    // a field the clerk can reach: not hidden (a page behind another is brought to the front), open to typing
    const auto reachable = [window](TDateEdit* date) {
        for (QWidget* p = date; p && p != window; p = p->parentWidget())
            if (p->isHidden() && !qobject_cast<QStackedWidget*>(p->parentWidget())) return false;
        return date->isEnabled() && !date->isReadOnly();
    };
    for (TDateEdit* date : window->findChildren<TDateEdit*>()) {
        if (date->window() != window->window() || !reachable(date) || !date->SettleTyping()) continue;
        MessageDlg("Data incompleta em \"" + ControlCaption(date) +
                       "\": digite a data inteira (dia, mês e ano) ou escolha-a no calendário.",
                   TMsgDlgType::Warning, mbOK);
        BringIntoView(date);
        if (date->isEnabled()) date->setFocus();
        Abort();
    }
}

TDBDateEdit::TDBDateEdit(QWidget* parent, const char* name, TDataSource* source, const std::string& field)
    : TDateEdit(parent, name)
{
    connect(this, &QDateEdit::editingFinished, this, [this] { Commit(); });
    connect(calendarWidget(), &QCalendarWidget::clicked, this, [this] { QTimer::singleShot(0, this, [this] { Commit(); }); });
    Bind(this, source, field);
}

void TDBDateEdit::Commit()
{
    if (loading_) return;
    Application().Guard([this] {
        TField* f = Field();
        if (!f) return;
        Variant v = Value();
        empty_ = v.IsNull();
        if (!(f->Value() == v)) Write(v);
    });
}

void TDBDateEdit::Reload()
{
    TField* f = Field();
    empty_ = !f || f->IsNull();
    SetValue(empty_ ? Variant() : Variant(f->AsDateTime()));
}

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent, const char* name, TDataSource* source, const std::string& field,
                                     TDataSource* listSource, std::string keyField, std::string listField)
    : QComboBox(parent), list_(listSource), key_(std::move(keyField)), display_(std::move(listField))
{
    setObjectName(name);
    // long descriptions must not widen the window; the open list shows them whole
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    if (list_) connect(list_, &TDataSource::DataEvent, this, [this](TDataEvent e) {
        if (e == TDataEvent::DataSetChange) { RefreshList(); Reload(); }
    });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (loading_ || i < 0 || i >= static_cast<int>(keys_.size())) return;
        Application().Guard([this, i] { Write(keys_[static_cast<size_t>(i)]); });
    });
    RefreshList();
    Bind(this, source, field);
}

void TDBLookupComboBox::RefreshList()
{
    loading_ = true;
    clear();
    keys_.clear();
    TQuery* q = list_ ? list_->DataSet() : nullptr;
    TField* k = list_ ? list_->Field(key_) : nullptr;
    TField* d = list_ ? list_->Field(display_) : nullptr;
    if (q && k && d && !q->UniDirectional)
        for (int r = 0; r < q->RowCount(); ++r) {
            keys_.push_back(q->Cell(r, k->Index()));
            addItem(QString::fromStdString(q->Cell(r, d->Index()).AsString()));
        }
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 24);
    loading_ = false;
}

void TDBLookupComboBox::Reload()
{
    loading_ = true;
    TField* f = Field();
    int index = -1;
    if (f && !f->IsNull())
        for (size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i].AsString() == f->AsString()) index = static_cast<int>(i);
    setCurrentIndex(index);
    loading_ = false;
}

TDBText::TDBText(QWidget* parent, const char* name, TDataSource* source, const std::string& field) : QLabel(parent)
{
    setObjectName(name);
    Bind(this, source, field);
}

void TDBText::Reload()
{
    TField* f = Field();
    setText(f ? QString::fromStdString(FieldDisplayText(*f)) : QString());
    if (f) setAlignment((f->IsNumeric() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

} // namespace korvo
