#include "db/Query.h"
#include "db/SqlText.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace korvo {

namespace {

constexpr int kBatchRows = 2000;

enum : unsigned {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
    kFloat8 = 701, kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700
};

TFieldType TypeOfOid(unsigned oid)
{
    switch (oid) {
    case kBool: return TFieldType::Boolean;
    case kBytea: return TFieldType::Blob;
    case kInt2: return TFieldType::SmallInt;
    case kInt4: return TFieldType::Integer;
    case kInt8: case kOid: return TFieldType::LargeInt;
    case kFloat4: case kFloat8: case kNumeric: return TFieldType::Float;
    case kDate: return TFieldType::Date;
    case kTime: return TFieldType::Time;
    case kTimestamp: case kTimestampTz: return TFieldType::DateTime;
    default: return TFieldType::String;
    }
}

std::string ShortestDouble(double v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string IsoDate(TDateTime dt, bool withTime)
{
    std::string s = DateTimeToIso(dt);
    return withTime ? s : s.substr(0, 10);
}

struct Bound {
    std::vector<std::string> texts;
    std::vector<Bytes> blobs;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<unsigned> types;
};

TFieldType EffectiveType(const TParam& p)
{
    if (p.DataType() != TFieldType::Unknown || p.IsNull()) return p.DataType();
    switch (p.Value().Type()) {
    case VarType::Boolean: return TFieldType::Boolean;
    case VarType::Int64: return TFieldType::LargeInt;
    case VarType::Byte: case VarType::SmallInt: case VarType::Word: case VarType::Integer: return TFieldType::Integer;
    case VarType::Single: case VarType::Double: return TFieldType::Float;
    case VarType::Currency: return TFieldType::Currency;
    case VarType::Date: return TFieldType::DateTime;
    case VarType::Bytes: return TFieldType::Blob;
    default: return TFieldType::String;
    }
}

unsigned OidOf(TFieldType t)
{
    switch (t) {
    case TFieldType::SmallInt: return kInt2;
    case TFieldType::Integer: return kInt4;
    case TFieldType::LargeInt: return kInt8;
    case TFieldType::Float: case TFieldType::Currency: return kNumeric;
    case TFieldType::Boolean: return kBool;
    case TFieldType::Blob: return kBytea;
    default: return 0;  // texts and dates: the server infers the type
    }
}

Bound Bind(TParams& params)
{
    Bound b;
    const int n = params.Count();
    b.texts.resize(static_cast<size_t>(n));
    b.blobs.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        TParam& p = params[i];
        TFieldType t = EffectiveType(p);
        b.types.push_back(OidOf(t));
        b.formats.push_back(t == TFieldType::Blob ? 1 : 0);
        auto& text = b.texts[static_cast<size_t>(i)];
        if (p.IsNull()) {
            b.values.push_back(nullptr);
            b.lengths.push_back(0);
            continue;
        }
        const Variant& v = p.Value();
        switch (t) {
        case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::LargeInt:
            text = std::to_string(v.AsInt64()); break;
        case TFieldType::Float: text = ShortestDouble(v.AsDouble()); break;
        case TFieldType::Currency: {
            char buf[64];
            auto r = std::to_chars(buf, buf + sizeof buf, v.AsDouble(), std::chars_format::fixed, 4);
            text.assign(buf, r.ptr);
            break;
        }
        case TFieldType::Boolean: text = v.AsBoolean() ? "t" : "f"; break;
        case TFieldType::Date: {
            TDateTime dt = v.AsDateTime();
            text = IsoDate(dt, TimeOf(dt) != 0.0);
            break;
        }
        case TFieldType::DateTime: text = IsoDate(v.AsDateTime(), true); break;
        case TFieldType::Time: text = DateTimeToIso(v.AsDateTime()).substr(11); break;
        case TFieldType::Blob: b.blobs[static_cast<size_t>(i)] = v.Type() == VarType::Bytes ? v.AsBytes() : Bytes(v.AsString().begin(), v.AsString().end()); break;
        default: text = v.AsString(); break;
        }
        if (t == TFieldType::Blob) {
            const Bytes& bl = b.blobs[static_cast<size_t>(i)];
            b.values.push_back(reinterpret_cast<const char*>(bl.data()));
            b.lengths.push_back(static_cast<int>(bl.size()));
        } else {
            // Text goes to the server up to its first NUL: refused rather than cut there.
            if (text.find('\0') != std::string::npos)
                throw EDatabaseError("Parameter '" + p.Name() + "' holds a NUL character, which a text cannot carry");
            b.values.push_back(text.c_str());
            b.lengths.push_back(static_cast<int>(text.size()));
        }
    }
    return b;
}

Variant ConvertValue(const char* s, int len, unsigned oid)
{
    switch (oid) {
    case kBool: return Variant(s[0] == 't');
    case kInt2: return Variant::OfSmallInt(static_cast<int16_t>(std::atoi(s)));
    case kInt4: return Variant(std::atoi(s));
    case kInt8: case kOid: return Variant(static_cast<int64_t>(std::atoll(s)));
    case kFloat4: case kFloat8: case kNumeric: {
        double d = 0;
        std::from_chars(s, s + len, d);
        return oid == kFloat4 ? Variant::OfSingle(static_cast<float>(d)) : Variant(d);
    }
    case kDate: case kTimestamp: case kTimestampTz: {
        TDateTime dt;
        if (TryIsoToDateTime(std::string(s, static_cast<size_t>(len)), dt)) return Variant(dt);
        return Variant(std::string(s, static_cast<size_t>(len)));
    }
    case kTime: {
        TDateTime dt;
        if (TryIsoToDateTime("1899-12-30 " + std::string(s, static_cast<size_t>(len)), dt)) return Variant(dt);
        return Variant(std::string(s, static_cast<size_t>(len)));
    }
    case kBytea: {
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &n);
        Bytes bytes(raw, raw + n);
        PQfreemem(raw);
        return Variant(std::move(bytes));
    }
    default: return Variant(std::string(s, static_cast<size_t>(len)));
    }
}

} // namespace

void TParam::SetValue(const Variant& v)
{
    value_ = v;
    if (type_ != TFieldType::Unknown || v.IsNull()) return;
    switch (v.Type()) {
    case VarType::Boolean: type_ = TFieldType::Boolean; break;
    case VarType::Int64: type_ = TFieldType::LargeInt; break;
    case VarType::Byte: case VarType::SmallInt: case VarType::Word: case VarType::Integer: type_ = TFieldType::Integer; break;
    case VarType::Single: case VarType::Double: type_ = TFieldType::Float; break;
    case VarType::Currency: type_ = TFieldType::Currency; break;
    case VarType::Date: type_ = TFieldType::DateTime; break;
    case VarType::Bytes: type_ = TFieldType::Blob; break;
    default: type_ = TFieldType::String; break;
    }
}

TParam* TParams::FindParam(const std::string& name)
{
    for (auto& p : items_)
        if (SameText(p->Name(), name)) return p.get();
    return nullptr;
}

TParam& TParams::ParamByName(const std::string& name)
{
    TParam* p = FindParam(name);
    if (!p) throw EDatabaseError("Parâmetro '" + name + "' não encontrado");
    return *p;
}

void TParams::Rebuild(const std::vector<std::string>& names)
{
    std::vector<std::unique_ptr<TParam>> next;
    for (const std::string& n : names) {
        std::unique_ptr<TParam> kept;
        for (auto& old : items_)
            if (old && SameText(old->Name(), n)) { kept = std::move(old); break; }
        next.push_back(kept ? std::move(kept) : std::make_unique<TParam>(n));
    }
    items_ = std::move(next);
}

TQuery::TQuery(std::string databaseName) : databaseName_(std::move(databaseName))
{
    sql_.OnChange = [this] {
        Close();
        Unprepare();
        parsed_ = false;
    };
}

TQuery::~TQuery()
{
    Notify(TDataEvent::Destroying);
    listeners_.clear();
    BeforeClose = nullptr;
    AfterClose = nullptr;
    try {
        Close();
        Unprepare();
    } catch (...) {
    }
    if (db_) db_->Detach(this);
}

void TQuery::SetDatabaseName(const std::string& name)
{
    Close();
    Unprepare();
    if (db_) db_->Detach(this);
    db_ = nullptr;
    databaseName_ = name;
}

TDatabase& TQuery::Database()
{
    if (!db_) {
        db_ = &TDatabase::Get(databaseName_);
        db_->Attach(this);
    }
    return *db_;
}

TParams& TQuery::Params()
{
    if (!parsed_) Parse();
    return params_;
}

void TQuery::Parse()
{
    std::vector<std::string> names;
    translated_ = TranslateParams(sql_.Text(), names);
    params_.Rebuild(names);
    parsed_ = true;
}

void TQuery::Prepare()
{
    if (Prepared()) return;
    TDatabase& db = Database();
    db.Open();
    Params();
    Bound b = Bind(params_);
    std::string name = db.NextName("korvo_stmt_");
    PQclear(db.Check(PQprepare(db.Handle(), name.c_str(), translated_.c_str(), params_.Count(),
                               b.types.data())));
    statement_ = name;
    preparedTypes_ = b.types;
}

void TQuery::Unprepare()
{
    if (statement_.empty()) return;
    std::string name = statement_;
    statement_.clear();
    if (db_ && db_->Connected()) PQclear(PQexec(db_->Handle(), ("DEALLOCATE " + name).c_str()));
}

PGresult* TQuery::Run(const std::string& sql, bool usePrepared)
{
    TDatabase& db = Database();
    db.Open();
    Params();
    Bound b = Bind(params_);
    if (usePrepared && Prepared() && b.types != preparedTypes_) {
        Unprepare();
        Prepare();
    }
    PGresult* res;
    if (usePrepared && Prepared())
        res = PQexecPrepared(db.Handle(), statement_.c_str(), params_.Count(), b.values.data(),
                             b.lengths.data(), b.formats.data(), 0);
    else
        res = PQexecParams(db.Handle(), sql.c_str(), params_.Count(), b.types.data(), b.values.data(),
                           b.lengths.data(), b.formats.data(), 0);
    return db.Check(res);
}

void TQuery::BuildFields(PGresult* res)
{
    fields_.clear();
    const int n = PQnfields(res);
    for (int i = 0; i < n; ++i) {
        unsigned oid = PQftype(res, i);
        const char* name = PQfname(res, i);
        TFieldType type = TypeOfOid(oid);
        if (oid == kNumeric && !numericTexts_.empty())
            for (const std::string& n : numericTexts_)
                if (SameText(n, name)) type = TFieldType::String;
        fields_.push_back(std::make_unique<TField>(this, i, name, type, oid));
    }
}

void TQuery::Materialize()
{
    rows_.clear();
    deleted_.clear();
    const int nf = static_cast<int>(fields_.size());
    rows_.reserve(static_cast<size_t>(rowCount_));
    for (int r = 0; r < rowCount_; ++r) {
        Row row;
        row.cur.reserve(static_cast<size_t>(nf));
        for (int c = 0; c < nf; ++c) {
            if (PQgetisnull(result_, r, c)) row.cur.emplace_back();
            else if (fields_[static_cast<size_t>(c)]->DataType() == TFieldType::String)
                row.cur.emplace_back(std::string(PQgetvalue(result_, r, c), static_cast<size_t>(PQgetlength(result_, r, c))));
            else row.cur.push_back(ConvertValue(PQgetvalue(result_, r, c), PQgetlength(result_, r, c),
                                                fields_[static_cast<size_t>(c)]->TypeOid()));
        }
        rows_.push_back(std::move(row));
    }
    FreeResult();
}

void TQuery::LoadRow()
{
    for (auto& f : fields_) f->SetModified(false);
    if (cursor_.empty()) {
        if (recNo_ < 0 || recNo_ >= static_cast<int64_t>(rows_.size())) {
            for (auto& f : fields_) f->SetRaw(Variant());
            return;
        }
        const Row& row = rows_[static_cast<size_t>(recNo_)];
        for (size_t c = 0; c < fields_.size(); ++c) fields_[c]->SetRaw(row.cur[c]);
        return;
    }
    const int row = static_cast<int>(recNo_ - batchBase_);
    if (!result_ || row < 0 || row >= rowCount_) {
        for (auto& f : fields_) f->SetRaw(Variant());
        return;
    }
    for (int c = 0; c < static_cast<int>(fields_.size()); ++c) {
        TField& f = *fields_[static_cast<size_t>(c)];
        if (PQgetisnull(result_, row, c)) f.SetRaw(Variant());
        // Texts go into the field's own storage: a stream's rows reuse it.
        else if (f.DataType() == TFieldType::String)
            f.SetRawText(PQgetvalue(result_, row, c), static_cast<size_t>(PQgetlength(result_, row, c)));
        else f.SetRaw(ConvertValue(PQgetvalue(result_, row, c), PQgetlength(result_, row, c), f.TypeOid()));
    }
}

void TQuery::FreeResult()
{
    if (result_) PQclear(result_);
    result_ = nullptr;
    rowCount_ = 0;
}

void TQuery::TakeAhead(PGresult* res)
{
    DropAhead();
    ahead_ = res;
    aheadReady_ = true;
}

void TQuery::DropAhead()
{
    if (ahead_) PQclear(ahead_);
    ahead_ = nullptr;
    aheadReady_ = false;
}

std::string TQuery::FetchSql() const
{
    return "FETCH FORWARD " + std::to_string(kBatchRows) + " FROM " + cursor_;
}

void TQuery::FetchBatch()
{
    TDatabase& db = Database();
    FreeResult();
    db.Collect(this);  // a fetch of ours on the way lands in ahead_; the others' stay on theirs
    const std::string fetch = FetchSql();
    PGresult* res;
    if (aheadReady_) {
        res = ahead_;
        ahead_ = nullptr;
        aheadReady_ = false;
    } else {
        db.Settle();
        res = PQexec(db.handle_, fetch.c_str());
    }
    result_ = db.Check(res);
    rowCount_ = PQntuples(result_);
    if (rowCount_ < kBatchRows) {
        cursorDone_ = true;
        db.Settle();
        PQclear(PQexec(db.handle_, ("CLOSE " + cursor_).c_str()));
    } else {
        db.SendAhead(this, fetch);
    }
}

void TQuery::DeclareCursor()
{
    cursor_ = Database().NextName("korvo_cur_");
    cursorDone_ = false;
    try {
        PQclear(Run("DECLARE " + cursor_ + " NO SCROLL CURSOR WITH HOLD FOR " + translated_, false));
    } catch (...) {
        cursor_.clear();
        throw;
    }
}

void TQuery::OpenAhead()
{
    if (active_ || !cursor_.empty()) return;
    if (!UniDirectional) throw EDatabaseError("Only a unidirectional query opens ahead");
    Fire(BeforeOpen);
    Database().Open();
    Params();
    DeclareCursor();
    Database().SendAhead(this, FetchSql());  // when it cannot be sent, Open fetches
}

void TQuery::Open()
{
    if (active_) return;
    const bool declared = !cursor_.empty();
    if (!declared) Fire(BeforeOpen);
    Database().Open();
    Params();
    batchBase_ = 0;
    recNo_ = 0;
    if (UniDirectional || declared) {
        if (!declared) DeclareCursor();
        try {
            FetchBatch();
        } catch (...) {
            Database().ExecuteQuietly("CLOSE " + cursor_);
            DropAhead();
            cursor_.clear();
            throw;
        }
        BuildFields(result_);
    } else {
        PGresult* res = Run(translated_, true);
        if (PQresultStatus(res) != PGRES_TUPLES_OK) {
            PQclear(res);
            throw EDatabaseError("A consulta não retorna registros");
        }
        result_ = res;
        rowCount_ = PQntuples(res);
        BuildFields(result_);
        Materialize();
    }
    active_ = true;
    bof_ = true;
    eof_ = cursor_.empty() ? rows_.empty() : rowCount_ == 0;
    LoadRow();
    state_ = TDataSetState::dsBrowse;
    Notify(TDataEvent::DataSetChange);
    Fire(AfterOpen);
}

void TQuery::Close()
{
    if (active_) Fire(BeforeClose);
    bool was = active_;
    if (!cursor_.empty()) {
        if (db_) db_->Settle();  // a fetch of ours in flight is collected and dropped
        DropAhead();
        if (!cursorDone_ && db_ && db_->Connected()) db_->ExecuteQuietly("CLOSE " + cursor_);
        cursor_.clear();
    }
    FreeResult();
    fields_.clear();
    rows_.clear();
    deleted_.clear();
    active_ = false;
    state_ = TDataSetState::dsInactive;
    eof_ = bof_ = true;
    recNo_ = batchBase_ = 0;
    if (was) {
        Notify(TDataEvent::DataSetChange);
        Fire(AfterClose);
    }
}

void TQuery::Refresh()
{
    Close();
    Open();
}

void TQuery::RefreshRow(TQuery& from)
{
    CheckEditable();
    if (state_ == TDataSetState::dsInsert || rows_.empty() || from.IsEmpty()) return;
    Row& row = rows_[static_cast<size_t>(recNo_)];
    for (size_t c = 0; c < fields_.size(); ++c)
        if (TField* f = from.FindField(fields_[c]->FieldName())) row.cur[c] = f->Value();
    row.old.clear();
    row.status = TUpdateStatus::usUnmodified;
    LoadRow();
    Notify(TDataEvent::DataSetChange);
}

namespace {

// Order of two values of one column: numbers and dates by value, texts by their bytes.
int CompareValues(const Variant& a, const Variant& b)
{
    if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? 1 : -1);
    if ((a.IsNumeric() || a.IsDate()) && (b.IsNumeric() || b.IsDate())) {
        const double x = a.IsDate() ? a.AsDateTime().Value() : a.AsDouble();
        const double y = b.IsDate() ? b.AsDateTime().Value() : b.AsDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.AsString().compare(b.AsString());
}

} // namespace

void TQuery::SortRows(int column, bool ascending)
{
    CheckActive();
    if (!cursor_.empty() || UniDirectional) throw EDatabaseError("Cannot sort a unidirectional dataset");
    if (column < 0 || column >= static_cast<int>(fields_.size()) || rows_.size() < 2) return;
    const size_t c = static_cast<size_t>(column);
    std::vector<size_t> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const Variant& a = rows_[x].cur[c];
        const Variant& b = rows_[y].cur[c];
        if (a.IsNull() != b.IsNull()) return ascending ? b.IsNull() : a.IsNull();
        const int r = CompareValues(a, b);
        return ascending ? r < 0 : r > 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    int64_t current = recNo_;
    for (size_t i = 0; i < order.size(); ++i) {
        if (static_cast<int64_t>(order[i]) == recNo_) current = static_cast<int64_t>(i);
        sorted.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(sorted);
    recNo_ = current;
    Notify(TDataEvent::DataSetChange);
}

void TQuery::ExecSQL()
{
    if (active_) Close();
    Params();
    PGresult* res = Run(translated_, true);
    const char* n = PQcmdTuples(res);
    rowsAffected_ = (n && *n) ? std::atoll(n) : 0;
    PQclear(res);
}

void TQuery::CheckActive() const
{
    if (!active_) throw EDatabaseError("O conjunto de dados não está aberto");
}

void TQuery::Scrolled()
{
    Notify(TDataEvent::Scroll);
    Fire(AfterScroll);
}

void TQuery::Next()
{
    CheckActive();
    CheckBrowseMode();
    if (eof_) return;
    bof_ = false;
    if (cursor_.empty()) {
        if (recNo_ + 1 < static_cast<int64_t>(rows_.size())) {
            ++recNo_;
            LoadRow();
            Scrolled();
        } else {
            eof_ = true;
        }
        return;
    }
    if (recNo_ + 1 - batchBase_ < rowCount_) {
        ++recNo_;
        // What the server has sent of the fetches on the way is taken in now
        // and then: with the socket full it would stop computing them.
        if ((recNo_ & 127) == 0) Database().Receive();
        LoadRow();
    } else if (!cursorDone_) {
        FetchBatch();
        if (rowCount_ > 0) {
            ++recNo_;
            batchBase_ = recNo_;
            LoadRow();
        } else {
            eof_ = true;
        }
    } else {
        eof_ = true;
    }
}

void TQuery::First()
{
    CheckActive();
    if (!cursor_.empty() || UniDirectional) {
        if (recNo_ != 0) throw EDatabaseError("Operação não aplicável a um conjunto de dados unidirecional");
        bof_ = true;
        return;
    }
    CheckBrowseMode();
    recNo_ = 0;
    bof_ = true;
    eof_ = rows_.empty();
    LoadRow();
    Scrolled();
}

void TQuery::Prior()
{
    CheckActive();
    if (UniDirectional) throw EDatabaseError("Operação não aplicável a um conjunto de dados unidirecional");
    CheckBrowseMode();
    eof_ = false;
    if (recNo_ == 0) { bof_ = true; eof_ = rows_.empty(); return; }
    --recNo_;
    LoadRow();
    Scrolled();
}

void TQuery::Last()
{
    CheckActive();
    if (UniDirectional) throw EDatabaseError("Operação não aplicável a um conjunto de dados unidirecional");
    CheckBrowseMode();
    bof_ = false;
    eof_ = true;
    if (!rows_.empty()) {
        recNo_ = static_cast<int64_t>(rows_.size()) - 1;
        LoadRow();
    } else {
        bof_ = true;
    }
    Scrolled();
}

int TQuery::RecordCount() const
{
    if (UniDirectional) throw EDatabaseError("Operação não aplicável a um conjunto de dados unidirecional");
    return static_cast<int>(rows_.size());
}

void TQuery::MoveTo(int recNo)
{
    CheckActive();
    if (UniDirectional) throw EDatabaseError("Operação não aplicável a um conjunto de dados unidirecional");
    if (recNo < 1 || recNo > static_cast<int>(rows_.size())) throw EDatabaseError("Registro não encontrado");
    if (recNo - 1 == recNo_ && !Editing()) return;
    CheckBrowseMode();
    recNo_ = recNo - 1;
    bof_ = recNo_ == 0;
    eof_ = false;
    LoadRow();
    Scrolled();
}

TField& TQuery::Fields(int i)
{
    if (i < 0 || i >= static_cast<int>(fields_.size())) throw EDatabaseError("Índice fora dos limites da lista (" + std::to_string(i) + ")");
    return *fields_[static_cast<size_t>(i)];
}

TField* TQuery::FindField(const std::string& name)
{
    for (auto& f : fields_)
        if (SameText(f->FieldName(), name)) return f.get();
    return nullptr;
}

TField& TQuery::FieldByName(const std::string& name)
{
    TField* f = FindField(name);
    if (!f) throw EDatabaseError("Campo '" + name + "' não encontrado");
    return *f;
}

std::vector<std::string> TQuery::FieldNames() const
{
    std::vector<std::string> names;
    for (auto& f : fields_) names.push_back(f->FieldName());
    return names;
}

// ---- editing -------------------------------------------------------------

std::string TField::DisplayFormat() const
{
    if (!owner_) return {};
    std::string mask = owner_->DisplayFormat(name_);
    if (mask.empty() && (type_ == TFieldType::Float || type_ == TFieldType::Currency)) mask = owner_->FloatDisplayFormat;
    return mask;
}

void TQuery::SetDisplayFormat(const std::string& fieldName, const std::string& mask)
{
    for (auto& f : displayFormats_)
        if (SameText(f.first, fieldName)) { f.second = mask; return; }
    displayFormats_.emplace_back(fieldName, mask);
}

void TQuery::KeepNumericText(const std::string& fieldName)
{
    for (const std::string& n : numericTexts_)
        if (SameText(n, fieldName)) return;
    numericTexts_.push_back(fieldName);
}

std::string TQuery::DisplayFormat(const std::string& fieldName) const
{
    for (const auto& f : displayFormats_)
        if (SameText(f.first, fieldName)) return f.second;
    return {};
}

bool TField::IsNumeric() const
{
    switch (type_) {
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::LargeInt:
    case TFieldType::Float: case TFieldType::Currency: return true;
    default: return false;
    }
}

void TField::SetValue(const Variant& v)
{
    if (!owner_ || !owner_->Editing()) throw EDatabaseError("O conjunto de dados não está em edição ou inclusão");
    value_ = v;
    if (IsBlob()) modified_ = true;
    owner_->FieldChanged(*this);
}

Variant TField::OldValue() const { return owner_ ? owner_->OldValueOf(index_) : value_; }

Variant TQuery::OldValueOf(int index) const
{
    if (!active_ || !cursor_.empty() || recNo_ >= static_cast<int64_t>(rows_.size()) || index < 0) return Variant();
    const Row& row = rows_[static_cast<size_t>(recNo_)];
    if (row.status == TUpdateStatus::usInserted || (state_ == TDataSetState::dsInsert)) return Variant();
    if (row.status == TUpdateStatus::usModified) return row.old[static_cast<size_t>(index)];
    return row.cur[static_cast<size_t>(index)];
}

void TQuery::FieldChanged(TField&)
{
    Notify(TDataEvent::RecordChange);
}

void TQuery::CheckEditable() const
{
    CheckActive();
    if (!cursor_.empty() || UniDirectional) throw EDatabaseError("Não é possível alterar um conjunto de dados somente leitura");
}

void TQuery::SetState(TDataSetState s)
{
    if (state_ == s) return;
    state_ = s;
    Notify(TDataEvent::StateChange);
}

void TQuery::Edit()
{
    CheckEditable();
    if (Editing()) return;
    if (rows_.empty()) { Insert(); return; }
    Fire(BeforeEdit);
    SetState(TDataSetState::dsEdit);
    Fire(AfterEdit);
}

void TQuery::Insert()
{
    CheckEditable();
    CheckBrowseMode();
    Fire(BeforeInsert);
    InsertRowAt(rows_.empty() ? 0 : recNo_);
}

void TQuery::Append()
{
    CheckEditable();
    CheckBrowseMode();
    if (!rows_.empty()) recNo_ = static_cast<int64_t>(rows_.size());
    Fire(BeforeInsert);
    InsertRowAt(static_cast<int64_t>(rows_.size()));
}

// A new empty row at the position, current and in insert state.
void TQuery::InsertRowAt(int64_t pos)
{
    Row row;
    row.cur.resize(fields_.size());
    row.old.resize(fields_.size());
    row.status = TUpdateStatus::usInserted;
    rows_.insert(rows_.begin() + pos, std::move(row));
    recNo_ = pos;
    eof_ = bof_ = false;
    LoadRow();
    state_ = TDataSetState::dsInsert;
    Fire(OnNewRecord);
    Notify(TDataEvent::DataSetChange);
    Notify(TDataEvent::StateChange);
    Fire(AfterInsert);
}

void TQuery::Post()
{
    CheckActive();
    if (!Editing()) return;
    Notify(TDataEvent::UpdateRecord);
    Fire(BeforePost);
    Row& row = rows_[static_cast<size_t>(recNo_)];
    std::vector<Variant> buffer;
    buffer.reserve(fields_.size());
    for (auto& f : fields_) buffer.push_back(f->Value());
    if (state_ == TDataSetState::dsEdit && row.status == TUpdateStatus::usUnmodified) {
        bool changed = false;
        for (size_t c = 0; c < buffer.size(); ++c)
            if (!(buffer[c] == row.cur[c]) || fields_[c]->Modified()) { changed = true; break; }
        if (changed) {
            row.old = row.cur;
            row.status = TUpdateStatus::usModified;
        }
    }
    row.cur = std::move(buffer);
    state_ = TDataSetState::dsBrowse;
    Notify(TDataEvent::StateChange);
    Notify(TDataEvent::DataSetChange);
    Fire(AfterPost);
}

void TQuery::Cancel()
{
    if (!active_ || !Editing()) return;
    Fire(BeforeCancel);
    if (state_ == TDataSetState::dsInsert) {
        rows_.erase(rows_.begin() + recNo_);
        if (recNo_ >= static_cast<int64_t>(rows_.size()) && recNo_ > 0) --recNo_;
        eof_ = bof_ = rows_.empty();
    }
    state_ = TDataSetState::dsBrowse;
    LoadRow();
    Notify(TDataEvent::StateChange);
    Notify(TDataEvent::DataSetChange);
    Fire(AfterCancel);
}

void TQuery::CheckBrowseMode()
{
    if (active_ && Editing()) Post();
}

void TQuery::Delete()
{
    CheckEditable();
    if (state_ == TDataSetState::dsInsert) { Cancel(); return; }
    if (rows_.empty()) throw EDatabaseError("Não é possível executar esta operação em um conjunto de dados vazio");
    Fire(BeforeDelete);
    state_ = TDataSetState::dsBrowse;
    Row row = std::move(rows_[static_cast<size_t>(recNo_)]);
    rows_.erase(rows_.begin() + recNo_);
    if (row.status != TUpdateStatus::usInserted) {
        if (row.status == TUpdateStatus::usUnmodified) row.old = row.cur;
        row.status = TUpdateStatus::usDeleted;
        deleted_.push_back({static_cast<int>(recNo_), std::move(row)});
    }
    if (recNo_ >= static_cast<int64_t>(rows_.size()) && recNo_ > 0) --recNo_;
    eof_ = bof_ = rows_.empty();
    LoadRow();
    Notify(TDataEvent::DataSetChange);
    Fire(AfterDelete);
}

bool TQuery::UpdatesPending() const
{
    if (!deleted_.empty()) return true;
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (state_ == TDataSetState::dsInsert && static_cast<int64_t>(i) == recNo_) continue;  // not posted yet
        if (rows_[i].status != TUpdateStatus::usUnmodified) return true;
    }
    return false;
}

TUpdateStatus TQuery::UpdateStatus() const
{
    if (!active_ || recNo_ >= static_cast<int64_t>(rows_.size())) return TUpdateStatus::usUnmodified;
    return rows_[static_cast<size_t>(recNo_)].status;
}

const Variant& TQuery::Cell(int row, int col) const
{
    static const Variant null;
    if (row < 0 || row >= static_cast<int>(rows_.size()) || col < 0 || col >= static_cast<int>(fields_.size())) return null;
    if (row == recNo_ && Editing()) return fields_[static_cast<size_t>(col)]->Value();
    return rows_[static_cast<size_t>(row)].cur[static_cast<size_t>(col)];
}

namespace {

// A statement of comments and blanks only writes nothing.
bool OnlyComments(const std::string& sql)
{
    size_t i = 0, n = sql.size();
    while (i < n) {
        if (sql.compare(i, 2, "/*") == 0) {
            size_t e = sql.find("*/", i + 2);
            if (e == std::string::npos) return true;
            i = e + 2;
        } else if (sql.compare(i, 2, "--") == 0) {
            size_t e = sql.find('\n', i);
            if (e == std::string::npos) return true;
            i = e + 1;
        } else if (static_cast<unsigned char>(sql[i]) <= ' ' || sql[i] == ';') {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

void TQuery::ApplyRow(const TStrings& sql, const Row& row)
{
    if (OnlyComments(sql.Text())) return;
    TQuery q(databaseName_);
    q.SQL().Assign(sql.Lines());
    TParams& ps = q.Params();
    for (int i = 0; i < ps.Count(); ++i) {
        TParam& p = ps[i];
        std::string name = p.Name();
        bool old = name.size() > 4 && SameText(name.substr(0, 4), "OLD_");
        std::string fieldName = old ? name.substr(4) : name;
        TField* f = FindField(fieldName);
        if (!f) throw EDatabaseError("Campo '" + fieldName + "' não encontrado");
        const auto& values = old ? row.old : row.cur;
        p.SetValue(values[static_cast<size_t>(f->Index())]);
    }
    q.ExecSQL();
}

void TQuery::ApplyUpdates()
{
    CheckActive();
    CheckBrowseMode();
    if (!UpdatesPending()) return;
    if (!UpdateObject) throw EDatabaseError("Não há objeto de atualização para as alterações em cache");
    for (const DeletedRow& d : deleted_) ApplyRow(UpdateObject->DeleteSQL, d.row);
    for (const Row& r : rows_) {
        if (r.status == TUpdateStatus::usModified) ApplyRow(UpdateObject->ModifySQL, r);
        else if (r.status == TUpdateStatus::usInserted) ApplyRow(UpdateObject->InsertSQL, r);
    }
}

void TQuery::CommitUpdates()
{
    deleted_.clear();
    for (Row& r : rows_) {
        r.status = TUpdateStatus::usUnmodified;
        r.old.clear();
    }
}

void TQuery::CancelUpdates()
{
    if (!active_) return;
    if (Editing()) Cancel();
    std::vector<Row> kept;
    for (Row& r : rows_) {
        if (r.status == TUpdateStatus::usInserted) continue;
        if (r.status == TUpdateStatus::usModified) {
            r.cur = r.old;
            r.old.clear();
            r.status = TUpdateStatus::usUnmodified;
        }
        kept.push_back(std::move(r));
    }
    for (auto it = deleted_.rbegin(); it != deleted_.rend(); ++it) {
        Row r = std::move(it->row);
        r.cur = r.old;
        r.old.clear();
        r.status = TUpdateStatus::usUnmodified;
        size_t pos = std::min(static_cast<size_t>(it->position), kept.size());
        kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(pos), std::move(r));
    }
    deleted_.clear();
    rows_ = std::move(kept);
    if (recNo_ >= static_cast<int64_t>(rows_.size())) recNo_ = rows_.empty() ? 0 : static_cast<int64_t>(rows_.size()) - 1;
    eof_ = bof_ = rows_.empty();
    LoadRow();
    Notify(TDataEvent::DataSetChange);
}

int TQuery::AddDataListener(std::function<void(TDataEvent)> listener)
{
    listeners_[nextListener_] = std::move(listener);
    return nextListener_++;
}

void TQuery::RemoveDataListener(int id) { listeners_.erase(id); }

void TQuery::Notify(TDataEvent e)
{
    if (listeners_.empty()) return;
    auto copy = listeners_;
    for (auto& [id, fn] : copy)
        if (listeners_.count(id)) fn(e);
}

} // namespace korvo
