#include "db/Query.h"
#include "db/SqlText.h"

#include <libpq-fe.h>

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
    if (!p) throw EDatabaseError("Parameter '" + name + "' not found");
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
        fields_.push_back(std::make_unique<TField>(PQfname(res, i), TypeOfOid(oid), oid));
    }
}

void TQuery::LoadRow()
{
    const int row = static_cast<int>(recNo_ - batchBase_);
    if (!result_ || row < 0 || row >= rowCount_) {
        for (auto& f : fields_) f->SetRaw(Variant());
        return;
    }
    for (int c = 0; c < static_cast<int>(fields_.size()); ++c) {
        if (PQgetisnull(result_, row, c)) fields_[static_cast<size_t>(c)]->SetRaw(Variant());
        else
            fields_[static_cast<size_t>(c)]->SetRaw(
                ConvertValue(PQgetvalue(result_, row, c), PQgetlength(result_, row, c), fields_[static_cast<size_t>(c)]->TypeOid()));
    }
}

void TQuery::FreeResult()
{
    if (result_) PQclear(result_);
    result_ = nullptr;
    rowCount_ = 0;
}

void TQuery::FetchBatch()
{
    TDatabase& db = Database();
    FreeResult();
    std::string fetch = "FETCH FORWARD " + std::to_string(kBatchRows) + " FROM " + cursor_;
    result_ = db.Check(PQexec(db.Handle(), fetch.c_str()));
    rowCount_ = PQntuples(result_);
    if (rowCount_ < kBatchRows) {
        cursorDone_ = true;
        PQclear(PQexec(db.Handle(), ("CLOSE " + cursor_).c_str()));
    }
}

void TQuery::Open()
{
    if (active_) return;
    Database().Open();
    Params();
    batchBase_ = 0;
    recNo_ = 0;
    if (UniDirectional) {
        cursor_ = Database().NextName("korvo_cur_");
        cursorDone_ = false;
        PQclear(Run("DECLARE " + cursor_ + " NO SCROLL CURSOR WITH HOLD FOR " + translated_, false));
        try {
            FetchBatch();
        } catch (...) {
            PQclear(PQexec(Database().Handle(), ("CLOSE " + cursor_).c_str()));
            cursor_.clear();
            throw;
        }
    } else {
        PGresult* res = Run(translated_, true);
        if (PQresultStatus(res) != PGRES_TUPLES_OK) {
            PQclear(res);
            throw EDatabaseError("Query does not return a result set");
        }
        result_ = res;
        rowCount_ = PQntuples(res);
    }
    BuildFields(result_);
    active_ = true;
    bof_ = true;
    eof_ = rowCount_ == 0;
    LoadRow();
}

void TQuery::Close()
{
    if (!cursor_.empty()) {
        if (!cursorDone_ && db_ && db_->Connected())
            PQclear(PQexec(db_->Handle(), ("CLOSE " + cursor_).c_str()));
        cursor_.clear();
    }
    FreeResult();
    fields_.clear();
    active_ = false;
    eof_ = bof_ = true;
    recNo_ = batchBase_ = 0;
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

void TQuery::Next()
{
    if (!active_) throw EDatabaseError("Dataset not open");
    if (eof_) return;
    bof_ = false;
    if (recNo_ + 1 - batchBase_ < rowCount_) {
        ++recNo_;
        LoadRow();
    } else if (!cursor_.empty() && !cursorDone_) {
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
    if (!active_) throw EDatabaseError("Dataset not open");
    if (!cursor_.empty() || UniDirectional) {
        if (recNo_ != 0) throw EDatabaseError("Operation not applicable to a unidirectional dataset");
        bof_ = true;
        return;
    }
    recNo_ = 0;
    bof_ = true;
    eof_ = rowCount_ == 0;
    LoadRow();
}

void TQuery::Prior()
{
    if (!active_) throw EDatabaseError("Dataset not open");
    if (UniDirectional) throw EDatabaseError("Operation not applicable to a unidirectional dataset");
    eof_ = false;
    if (recNo_ == 0) { bof_ = true; return; }
    --recNo_;
    LoadRow();
}

void TQuery::Last()
{
    if (!active_) throw EDatabaseError("Dataset not open");
    if (UniDirectional) throw EDatabaseError("Operation not applicable to a unidirectional dataset");
    bof_ = false;
    eof_ = true;
    if (rowCount_ > 0) {
        recNo_ = rowCount_ - 1;
        LoadRow();
    } else {
        bof_ = true;
    }
}

int TQuery::RecordCount() const
{
    if (UniDirectional) throw EDatabaseError("Operation not applicable to a unidirectional dataset");
    return static_cast<int>(rowCount_);
}

void TQuery::MoveTo(int recNo)
{
    if (!active_) throw EDatabaseError("Dataset not open");
    if (UniDirectional) throw EDatabaseError("Operation not applicable to a unidirectional dataset");
    if (recNo < 1 || recNo > rowCount_) throw EDatabaseError("Record not found");
    recNo_ = recNo - 1;
    bof_ = recNo_ == 0;
    eof_ = false;
    LoadRow();
}

TField& TQuery::Fields(int i)
{
    if (i < 0 || i >= static_cast<int>(fields_.size())) throw EDatabaseError("List index out of bounds (" + std::to_string(i) + ")");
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
    if (!f) throw EDatabaseError("Field '" + name + "' not found");
    return *f;
}

} // namespace korvo
