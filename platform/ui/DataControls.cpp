#include "ui/DataControls.h"
#include "ui/Application.h"
#include "core/Exceptions.h"
#include "core/FormatSettings.h"

#include <QApplication>

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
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
}

Variant TDateEdit::Value() const
{
    QDate d = date();
    return d == minimumDate() ? Variant() : Variant(EncodeDate(d.year(), d.month(), d.day()));
}

void TDateEdit::SetValue(const Variant& value)
{
    loading_ = true;
    if (value.IsNull()) {
        setDate(minimumDate());
    } else {
        TDateParts p = DecodeDate(value.AsDateTime());
        setDate(QDate(p.year, p.month, p.day));
    }
    loading_ = false;
}

bool TDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    // An empty field opens its calendar on today's month, not on its stand-in date.
    if (watched == calendarWidget() && event->type() == QEvent::Show && date() == minimumDate()) {
        QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

void TDateEdit::keyPressEvent(QKeyEvent* e)
{
    // A clerk may type the slashes too: one right after a section that filled
    // and moved on by itself is already done.
    const QString typed = e->text();
    if (advanced_ && (typed == "/" || typed == "." || typed == "-")) {
        advanced_ = false;
        return;
    }
    advanced_ = false;
    const bool digit = !typed.isEmpty() && typed[0].isDigit();
    bool blank = date() == minimumDate();
    if (blank && !e->text().isEmpty() && e->text()[0].isDigit()) {
        // Typing into an empty field starts a date of its own, day first.
        loading_ = true;
        setDate(QDate::currentDate());
        loading_ = false;
        setSelectedSection(QDateTimeEdit::DaySection);
    } else if (!blank && (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) &&
               lineEdit()->selectedText() == lineEdit()->text()) {
        setDate(minimumDate());  // clearing the whole text clears the date
        return;
    }
    const int before = currentSectionIndex();
    QDateEdit::keyPressEvent(e);
    advanced_ = digit && currentSectionIndex() != before;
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
