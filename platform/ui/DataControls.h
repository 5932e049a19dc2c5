#pragma once
#include "db/Query.h"

#include "ui/Controls.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

namespace korvo {

// Connects data-aware controls to a query; the query may change or go away.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr, const char* name = nullptr, TQuery* dataSet = nullptr);
    ~TDataSource() override;
    TQuery* DataSet() const { return dataSet_; }
    void SetDataSet(TQuery* dataSet);
    TField* Field(const std::string& name) const;  // null when closed or missing
signals:
    void DataEvent(korvo::TDataEvent event);
private:
    TQuery* dataSet_ = nullptr;
    int listener_ = 0;
};

// Text of a field for display and editing; and the value a typed text gives.
std::string FieldText(const TField& field);
// The text shown while not edited: a numeric field through its display mask.
std::string FieldDisplayText(const TField& field);
Variant TextToFieldValue(const TField& field, const std::string& text);  // EConvertError when unreadable

// An amount is typed as one: a key that types anything but a digit, the
// decimal separator (the point types it too) or the sign is refused as typed,
// with a beep. True when the key was taken here (refused, or the separator typed).
bool NumericKey(QLineEdit* edit, QKeyEvent* e, bool decimals);
// The beeps of refused keys so far (tests read them).
int RefusedKeys();

// The part every data-aware control shares: which field, and when to reload.
class TFieldLink {
public:
    TDataSource* DataSource() const { return source_; }
    const std::string& DataField() const { return field_; }
    TField* Field() const { return source_ ? source_->Field(field_) : nullptr; }
protected:
    void Bind(QWidget* control, TDataSource* source, const std::string& field);
    virtual void Reload() = 0;
    virtual void UpdateData() {}
    virtual ~TFieldLink() = default;
    // Puts the dataset into edit state and writes the value.
    void Write(const Variant& v);
private:
    QPointer<TDataSource> source_;
    std::string field_;
    QMetaObject::Connection conn_;
};

class TDBEdit : public QLineEdit, public TFieldLink {
    Q_OBJECT
public:
    TDBEdit(QWidget* parent, const char* name, TDataSource* source = nullptr, const std::string& field = {});
    void SetDataBinding(TDataSource* source, const std::string& field);
    // Hands a typed text to the field (as leaving the control does).
    void UpdateRecord();
    bool Modified() const { return modified_; }
    // The window's exit step of this control, run after the text reached the field.
    std::function<void(QWidget*)> OnExit;
protected:
    void Reload() override;
    void UpdateData() override { UpdateRecord(); }
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
private:
    bool modified_ = false;
    bool loading_ = false;
};

class TDBComboBox : public QComboBox, public TFieldLink {
    Q_OBJECT
public:
    TDBComboBox(QWidget* parent, const char* name, TDataSource* source = nullptr, const std::string& field = {});
    void SetDataBinding(TDataSource* source, const std::string& field);
protected:
    void Reload() override;
private:
    bool loading_ = false;
};

class TDBCheckBox : public QCheckBox, public TFieldLink {
    Q_OBJECT
public:
    TDBCheckBox(QWidget* parent, const char* name, const std::string& caption, TDataSource* source = nullptr,
                const std::string& field = {}, std::string checked = "1", std::string unchecked = "0");
    std::string ValueChecked, ValueUnchecked;
protected:
    void Reload() override;
private:
    bool loading_ = false;
};

// A radio group on a field: choice i stores Values[i].
class TDBRadioGroup : public TRadioGroup, public TFieldLink {
    Q_OBJECT
public:
    TDBRadioGroup(QWidget* parent, const char* name, const std::string& caption, const std::vector<std::string>& items,
                  std::vector<std::string> values, TDataSource* source = nullptr, const std::string& field = {});
    std::vector<std::string> Values;
protected:
    void Reload() override;
private:
    bool loading_ = false;
};

// A date typed as clerks type it: digits through the dd/mm/yyyy mask, or
// picked in the calendar. The lowest date stands for "no date" and shows as
// an empty field. The first digit typed starts a new date, day first, over
// whatever the field held; a digit that cannot make a date (31/02, 29/02/2025)
// is refused with a beep. A date left half typed keeps the date held before,
// but says so: the field beeps and shows the digits typed, marked, until it
// holds a whole date again. Tab leaves the field.
class TDateEdit : public QDateEdit {
    Q_OBJECT
public:
    TDateEdit(QWidget* parent, const char* name = nullptr);
    bool ShowsNoDate() const { return date() == minimumDate(); }
    // Left half typed: the date held is still the one before.
    bool HalfTyped() const { return halfTyped_; }
    // The clerk would leave the date: the digits being typed end as on leaving
    // the field, and a date left half typed beeps (once more). Whether it is.
    bool RefuseLeavingHalfTyped();
    // The digits being typed end as on leaving the field (a window's action
    // may not take the focus); whether the date is left half typed.
    bool SettleTyping();
    // The shown date, Null when none; and the date to show (Null: none).
    Variant Value() const;
    void SetValue(const Variant& value);
protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool loading_ = false;
private:
    void TypeDigit(QChar digit);
    void TypeSeparator();
    bool CanBeDate(const std::string& digits) const;
    void ShowTyped();
    void EndTyping();  // the clerk left the date: a half typed one is marked
    void MarkHalfTyped(bool on);
    void ShowHalfTyped();
    bool typing_ = false;
    bool halfTyped_ = false;
    QString halfText_;  // the digits left half typed, as shown
    bool refused_ = false;  // a digit was refused: none is taken until one is erased
    std::string typed_;  // the digits typed since the date was started anew, ddmmyyyy
};

// The label a clerk reads for a control: its accessible name, a label that
// names it as its buddy, else the label before it on its layout's row.
std::string ControlCaption(const QWidget* control);
// Brings a control (or the part of it given, in its own coordinates) into
// view: the pages that hold it in front, the scroll areas scrolled to it.
void BringIntoView(QWidget* control, const QRect& part = QRect());
// An action of the window that would use its dates (save, close the period,
// write a file) refuses while one is left half typed: a warning naming the
// field, the field brought into view and focused, then a silent abort.
void RefuseHalfTypedDates(QWidget* window);

// A date edit on a date or date-time field; an empty field shows no date.
class TDBDateEdit : public TDateEdit, public TFieldLink {
    Q_OBJECT
public:
    TDBDateEdit(QWidget* parent, const char* name, TDataSource* source = nullptr, const std::string& field = {});
    bool IsEmpty() const { return empty_; }
protected:
    void Reload() override;
private:
    void Commit();  // the shown date (or none) to the field
    bool empty_ = true;
};

// A drop-down list of a lookup query: shows ListField, stores KeyField.
class TDBLookupComboBox : public QComboBox, public TFieldLink {
    Q_OBJECT
public:
    TDBLookupComboBox(QWidget* parent, const char* name, TDataSource* source, const std::string& field,
                      TDataSource* listSource, std::string keyField, std::string listField);
    void RefreshList();
protected:
    void Reload() override;
private:
    TDataSource* list_;
    std::string key_, display_;
    std::vector<Variant> keys_;
    bool loading_ = false;
};

// A label showing a field.
class TDBText : public QLabel, public TFieldLink {
    Q_OBJECT
public:
    TDBText(QWidget* parent, const char* name, TDataSource* source = nullptr, const std::string& field = {});
protected:
    void Reload() override;
};

} // namespace korvo
