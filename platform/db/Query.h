#pragma once
#include "core/Strings.h"
#include "core/Variant.h"
#include "db/Database.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvo {

class TQuery;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
// What a listener (a grid, a data-aware control) hears from its dataset;
// UpdateRecord asks the controls to hand over what is typed (before a post).
enum class TDataEvent { DataSetChange, RecordChange, Scroll, StateChange, UpdateRecord, Destroying };

// The statements that write a query's cached updates: ":NAME" takes the
// row's new value of the column, ":OLD_NAME" its value as read. A statement
// that holds only comments does nothing (rows edited only in memory).
class TUpdateSQL {
public:
    TStrings ModifySQL;
    TStrings InsertSQL;
    TStrings DeleteSQL;
};

enum class TFieldType {
    Unknown, String, SmallInt, Integer, LargeInt, Float, Currency, Boolean, Date, Time, DateTime, Blob, Memo
};

// A parameter of a query; its type decides how the value is bound. Texts and
// dates go to the server untyped, so that the server reads them as the type
// that the statement needs (as the original database converted them).
class TParam {
public:
    explicit TParam(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    TFieldType DataType() const { return type_; }
    void SetDataType(TFieldType t) { type_ = t; }
    const Variant& Value() const { return value_; }
    bool IsNull() const { return value_.IsNull(); }

    void SetString(const std::string& v) { type_ = TFieldType::String; value_ = v; }
    void SetInteger(int v) { type_ = TFieldType::Integer; value_ = v; }
    void SetLargeInt(int64_t v) { type_ = TFieldType::LargeInt; value_ = v; }
    void SetFloat(double v) { type_ = TFieldType::Float; value_ = v; }
    void SetCurrency(double v) { type_ = TFieldType::Currency; value_ = Currency::FromDouble(v); }
    void SetBoolean(bool v) { type_ = TFieldType::Boolean; value_ = v; }
    void SetDate(TDateTime v) { type_ = TFieldType::Date; value_ = v; }
    void SetDateTime(TDateTime v) { type_ = TFieldType::DateTime; value_ = v; }
    void SetBlob(const Bytes& v) { type_ = TFieldType::Blob; value_ = v; }
    void Clear() { value_ = Variant(); }
    // Takes the type from the value when the parameter has none.
    void SetValue(const Variant& v);

private:
    std::string name_;
    TFieldType type_ = TFieldType::Unknown;
    Variant value_;
};

class TParams {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TParam& operator[](int i) { return *items_.at(static_cast<size_t>(i)); }
    TParam* FindParam(const std::string& name);
    TParam& ParamByName(const std::string& name);  // EDatabaseError when missing
    // Rebuilds the list for a new set of names, keeping values of the names kept.
    void Rebuild(const std::vector<std::string>& names);
private:
    std::vector<std::unique_ptr<TParam>> items_;
};

// A column of the current row.
class TField {
public:
    TField(std::string name, TFieldType type, unsigned oid) : name_(std::move(name)), type_(type), oid_(oid) {}
    TField(TQuery* owner, int index, std::string name, TFieldType type, unsigned oid)
        : name_(std::move(name)), type_(type), oid_(oid), owner_(owner), index_(index) {}
    const std::string& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    unsigned TypeOid() const { return oid_; }
    const Variant& Value() const { return value_; }
    bool IsNull() const { return value_.IsNull(); }
    std::string AsString() const { return value_.AsString(); }
    int AsInteger() const { return value_.IsNull() ? 0 : value_.AsInteger(); }
    int64_t AsLargeInt() const { return value_.IsNull() ? 0 : value_.AsInt64(); }
    double AsFloat() const { return value_.IsNull() ? 0.0 : value_.AsDouble(); }
    bool AsBoolean() const { return !value_.IsNull() && value_.AsBoolean(); }
    TDateTime AsDateTime() const { return value_.IsNull() ? TDateTime() : value_.AsDateTime(); }
    bool IsBlob() const { return type_ == TFieldType::Blob || type_ == TFieldType::Memo; }

    int Index() const { return index_; }
    TQuery* DataSet() const { return owner_; }
    bool IsNumeric() const;
    std::string DisplayFormat() const;  // the owner's mask for this field, empty when none
    bool IsDateTime() const { return type_ == TFieldType::Date || type_ == TFieldType::DateTime || type_ == TFieldType::Time; }

    // Writing needs the dataset in edit or insert state.
    void SetValue(const Variant& v);
    void SetAsString(const std::string& v) { SetValue(Variant(v)); }
    void SetAsInteger(int v) { SetValue(Variant(v)); }
    void SetAsFloat(double v) { SetValue(Variant(v)); }
    void SetAsDateTime(TDateTime v) { SetValue(Variant(v)); }
    void Clear() { SetValue(Variant()); }
    // The value as read from the server (Null on an inserted row).
    Variant OldValue() const;
    const Variant& NewValue() const { return value_; }
    // Large objects: set when written since the row was read.
    bool Modified() const { return modified_; }

    void SetRaw(Variant v) { value_ = std::move(v); }
    void SetRawText(const char* s, size_t n) { value_.AssignText(s, n); }
    void SetModified(bool m) { modified_ = m; }

private:
    std::string name_;
    TFieldType type_;
    unsigned oid_;
    Variant value_;
    TQuery* owner_ = nullptr;
    int index_ = -1;
    bool modified_ = false;
};

// A query with SQL text and named parameters on a database found by name.
// Open reads the whole result, unless UniDirectional is set: then rows are
// streamed through a server cursor, so a large result never sits in memory,
// and other statements can still run on the connection meanwhile.
// A query read whole can be edited: rows are changed in memory (insert, edit,
// delete, post, cancel) and written by ApplyUpdates through its UpdateObject;
// CommitUpdates then forgets them, CancelUpdates restores the rows as read.
class TQuery {
public:
    explicit TQuery(std::string databaseName = "Data_Base");
    ~TQuery();
    TQuery(const TQuery&) = delete;
    TQuery& operator=(const TQuery&) = delete;

    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& name);
    TDatabase& Database();

    TStrings& SQL() { return sql_; }
    TParams& Params();
    TParam& ParamByName(const std::string& name) { return Params().ParamByName(name); }

    bool UniDirectional = false;

    // Keeps a server-side prepared statement for repeated runs.
    void Prepare();
    void Unprepare();
    bool Prepared() const { return !statement_.empty(); }

    void Open();
    // A unidirectional query declares its cursor and sends the first fetch,
    // so that the server works on it while the caller goes on; Open then
    // collects it. Close drops it.
    void OpenAhead();
    bool Opening() const { return !active_ && !cursor_.empty(); }
    void Close();
    void ExecSQL();
    bool Active() const { return active_; }
    int64_t RowsAffected() const { return rowsAffected_; }

    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return active_ && (cursor_.empty() ? rows_.empty() : (rowCount_ == 0 && eof_ && bof_)); }
    void Next();
    void First();
    void Prior();   // not on a unidirectional query
    void Last();    // not on a unidirectional query
    int RecNo() const { return static_cast<int>(recNo_) + 1; }
    int RecordCount() const;  // not on a unidirectional query
    void MoveTo(int recNo);   // 1-based; not on a unidirectional query

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int i);
    TField* FindField(const std::string& name);
    TField& FieldByName(const std::string& name);  // EDatabaseError when missing
    std::vector<std::string> FieldNames() const;

    // Display masks of numeric fields by name ("#,0.00", sections allowed);
    // they outlive closing and opening again.
    void SetDisplayFormat(const std::string& fieldName, const std::string& mask);
    std::string DisplayFormat(const std::string& fieldName) const;
    // The mask of every floating-point field that has none of its own.
    std::string FloatDisplayFormat;
    // A numeric column of that name is read as the server's own text
    // ("12.50", a String field), not as a double: for writers that round or
    // cut its decimals exactly. Outlives closing and opening.
    void KeepNumericText(const std::string& fieldName);
    bool KeepsNumericText() const { return !numericTexts_.empty(); }

    // Editing and cached updates.
    bool CachedUpdates = false;
    TUpdateSQL* UpdateObject = nullptr;
    TDataSetState State() const { return state_; }
    bool Editing() const { return state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert; }
    void Edit();
    void Insert();   // before the current row
    void Append();   // after the last row
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();  // posts a pending edit
    void Refresh();          // closes and opens again
    // The current row as stored now: each field takes the value of the column
    // of the same name of from's current row (others keep theirs); the row
    // has no pending update afterwards, and an edit goes on over the new values.
    void RefreshRow(TQuery& from);
    void ApplyUpdates();
    void CommitUpdates();
    void CancelUpdates();
    bool UpdatesPending() const;
    TUpdateStatus UpdateStatus() const;

    // Reorders the rows read by a column, in memory (a grid's own sorting):
    // nulls last going up, first going down; the current row stays current,
    // an edit under way goes on. Not on a unidirectional query.
    void SortRows(int column, bool ascending);

    // Rows without moving (grids); the current row shows its edit buffer.
    int RowCount() const { return static_cast<int>(rows_.size()); }
    const Variant& Cell(int row, int col) const;  // row 0-based

    using Event = std::function<void(TQuery&)>;
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert, OnNewRecord,
        BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete,
        AfterDelete, AfterScroll;

    int AddDataListener(std::function<void(TDataEvent)> listener);
    void RemoveDataListener(int id);

private:
    friend class TField;
    std::vector<std::pair<std::string, std::string>> displayFormats_;
    std::vector<std::string> numericTexts_;
    struct Row {
        std::vector<Variant> cur;
        std::vector<Variant> old;
        TUpdateStatus status = TUpdateStatus::usUnmodified;
    };
    struct DeletedRow { int position; Row row; };
    void Notify(TDataEvent e);
    void Fire(const Event& e) { if (e) e(*this); }
    void SetState(TDataSetState s);
    void FieldChanged(TField& f);
    Variant OldValueOf(int index) const;
    void Materialize();
    void CheckActive() const;
    void CheckEditable() const;
    void Scrolled();
    void ApplyRow(const TStrings& sql, const Row& row);

    TDataSetState state_ = TDataSetState::dsInactive;
    std::vector<Row> rows_;
    std::vector<DeletedRow> deleted_;
    std::map<int, std::function<void(TDataEvent)>> listeners_;
    int nextListener_ = 1;

private:
    friend class TDatabase;
    void Parse();
    PGresult* Run(const std::string& sql, bool usePrepared);
    void BuildFields(PGresult* res);
    void LoadRow();
    void InsertRowAt(int64_t pos);
    void FetchBatch();
    std::string FetchSql() const;
    void DeclareCursor();
    void FreeResult();
    void TakeAhead(PGresult* res);  // the fetch sent ahead, collected (null: connection lost)
    void DropAhead();

    std::string databaseName_;
    TDatabase* db_ = nullptr;
    TStrings sql_;
    TParams params_;
    bool parsed_ = false;
    std::string translated_;

    std::string statement_;            // prepared statement name
    std::vector<unsigned> preparedTypes_;

    bool active_ = false;
    std::string cursor_;
    PGresult* result_ = nullptr;
    int64_t rowCount_ = 0;             // rows in result_
    int64_t recNo_ = 0;                // index of the current row (in the whole result)
    int64_t batchBase_ = 0;            // index of result_'s first row (streaming)
    bool eof_ = true, bof_ = true;
    bool cursorDone_ = false;
    PGresult* ahead_ = nullptr;        // the next batch (or its error), collected before it was asked for
    bool aheadReady_ = false;
    int64_t rowsAffected_ = 0;
    std::vector<std::unique_ptr<TField>> fields_;
};

} // namespace korvo
