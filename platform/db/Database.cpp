#include "db/Database.h"
#include "db/Query.h"

#include <libpq-fe.h>

#include <algorithm>

namespace korvo {

namespace {

std::vector<TDatabase*>& Registry()
{
    static std::vector<TDatabase*> list;
    return list;
}

std::string ErrorText(const PGresult* res, PGconn* conn)
{
    const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (primary && *primary) return primary;
    std::string msg = res ? PQresultErrorMessage(res) : "";
    if (msg.empty() && conn) msg = PQerrorMessage(conn);
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    if (msg.rfind("ERROR:  ", 0) == 0) msg.erase(0, 8);
    return msg.empty() ? "Database error" : msg;
}

} // namespace

TDatabase::TDatabase(std::string databaseName) : name_(std::move(databaseName))
{
    Registry().push_back(this);
}

TDatabase::~TDatabase()
{
    try { Close(); } catch (...) {}
    for (TQuery* q : datasets_) q->db_ = nullptr;
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

TDatabase* TDatabase::Find(const std::string& name)
{
    for (TDatabase* db : Registry())
        if (SameText(db->name_, name)) return db;
    return nullptr;
}

TDatabase& TDatabase::Get(const std::string& name)
{
    TDatabase* db = Find(name);
    if (!db) throw EDatabaseError("Banco de dados '" + name + "' não encontrado");
    return *db;
}

void TDatabase::SetHandle(PGconn* handle)
{
    if (handle_ == handle) return;
    if (handle_) Close();
    handle_ = handle;
    owns_ = false;
}

PGconn* TDatabase::Handle() const
{
    const_cast<TDatabase*>(this)->Settle();
    return handle_;
}

namespace {

// A connection by the parameters given (null-terminated lists), or the
// server's refusal as the error every connection path reports.
PGconn* Conecta(const std::vector<const char*>& keys, const std::vector<const char*>& values, int expandDbname)
{
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), expandDbname);
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string msg = conn ? PQerrorMessage(conn) : "out of memory";
        while (!msg.empty() && msg.back() == '\n') msg.pop_back();
        PQfinish(conn);
        throw EDBEngineError("Não foi possível conectar ao banco de dados: " + msg, "08001");
    }
    return conn;
}

constexpr const char* kSavepoint = "korvo_prefetch";
}

bool TDatabase::SendAhead(TQuery* q, const std::string& fetch)
{
    if (!handle_ || Sent(q)) return false;
    if (pending_.empty()) {
        // In a transaction a failing FETCH would abort it, and with it whatever
        // other statement runs before the query asks for those rows: the
        // savepoint lets the error stay with its query.
        const PGTransactionStatusType st = PQtransactionStatus(handle_);
        if (st != PQTRANS_IDLE && st != PQTRANS_INTRANS) return false;
        if (!PQenterPipelineMode(handle_)) return false;
        pendingSavepoint_ = st == PQTRANS_INTRANS;
    }
    auto send = [this](const std::string& sql) {
        return PQsendQueryParams(handle_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    };
    const std::string savepoint(kSavepoint);
    if (!send(pendingSavepoint_ ? "SAVEPOINT " + savepoint : fetch)) {
        if (pending_.empty()) EndPipeline();
        return false;  // the rows are then fetched when asked for
    }
    // Once anything is on its way its results are collected for the query
    // (a connection lost meanwhile is that query's error).
    if (!pendingSavepoint_ || (send(fetch) && send("RELEASE SAVEPOINT " + savepoint))) PQpipelineSync(handle_);
    pending_.push_back(q);
    return true;
}

bool TDatabase::Sent(const TQuery* q) const
{
    return std::find(pending_.begin(), pending_.end(), q) != pending_.end();
}

void TDatabase::EndPipeline()
{
    if (!handle_ || PQpipelineStatus(handle_) == PQ_PIPELINE_OFF) return;
    while (!PQexitPipelineMode(handle_)) {
        PGresult* r = PQgetResult(handle_);
        if (!r) {
            PQexitPipelineMode(handle_);
            return;
        }
        PQclear(r);
    }
}

PGresult* TDatabase::NextSent()
{
    pending_.pop_front();
    PGresult* rows = nullptr;
    PGresult* failed = nullptr;
    int nulls = 0;
    for (;;) {
        PGresult* r = PQgetResult(handle_);
        if (!r) {
            // One null ends each command's results; two in a row, nothing more is on the way.
            if (PQstatus(handle_) != CONNECTION_OK || ++nulls > 1) break;
            continue;
        }
        nulls = 0;
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (st == PGRES_TUPLES_OK && !rows && !failed) rows = r;
        else if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_PIPELINE_ABORTED && !failed) failed = r;
        else PQclear(r);
    }
    if (!failed) return rows;
    if (rows) PQclear(rows);
    return failed;
}

void TDatabase::CollectFirst()
{
    TQuery* q = pending_.front();
    PGresult* res = NextSent();
    if (res && PQresultStatus(res) != PGRES_TUPLES_OK && pendingSavepoint_) {
        // The fetches sent after it met the aborted transaction and did
        // nothing: their queries fetch those rows again when they ask.
        while (!pending_.empty()) PQclear(NextSent());
        EndPipeline();
        if (PQtransactionStatus(handle_) == PQTRANS_INERROR)
            PQclear(PQexec(handle_, (std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint + "; RELEASE SAVEPOINT " +
                                     kSavepoint).c_str()));
    }
    q->TakeAhead(res);
}

void TDatabase::Collect(const TQuery* q)
{
    while (!pending_.empty() && (!q || Sent(q))) CollectFirst();
    if (pending_.empty()) EndPipeline();
}

void TDatabase::Settle()
{
    Collect(nullptr);
}

void TDatabase::Receive()
{
    if (!pending_.empty()) PQconsumeInput(handle_);
}

void TDatabase::ExecuteQuietly(const std::string& sql)
{
    Settle();
    if (!handle_) return;
    if (PQtransactionStatus(handle_) != PQTRANS_INTRANS) {
        PQclear(PQexec(handle_, sql.c_str()));
        return;
    }
    const std::string sp(kSavepoint);
    PGresult* r = PQexec(handle_, ("SAVEPOINT " + sp + "; " + sql + "; RELEASE SAVEPOINT " + sp).c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok && PQtransactionStatus(handle_) == PQTRANS_INERROR)
        PQclear(PQexec(handle_, ("ROLLBACK TO SAVEPOINT " + sp + "; RELEASE SAVEPOINT " + sp).c_str()));
}

void TDatabase::Open()
{
    if (handle_) return;
    std::string server = params_.Values("SERVER NAME");
    std::string user = params_.Values("USER NAME");
    std::string password = params_.Values("PASSWORD");
    std::vector<const char*> keys, values;
    if (!server.empty()) { keys.push_back("dbname"); values.push_back(server.c_str()); }
    if (!user.empty()) { keys.push_back("user"); values.push_back(user.c_str()); }
    if (!password.empty()) { keys.push_back("password"); values.push_back(password.c_str()); }
    keys.push_back("application_name");
    values.push_back("korvo_fiscal");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = Conecta(keys, values, 1);
    handle_ = conn;
    owns_ = true;
    if (AfterConnect) {
        try {
            AfterConnect(*this);
        } catch (...) {
            PQfinish(handle_);
            handle_ = nullptr;
            owns_ = false;
            throw;
        }
    }
}

void TDatabase::OpenLike(const TDatabase& other)
{
    if (handle_) return;
    PGconn* source = other.Handle();
    if (!source) throw EDatabaseError("Banco de dados '" + other.name_ + "' não está conectado");
    PQconninfoOption* options = PQconninfo(source);
    if (!options) throw EDatabaseError("out of memory");
    std::vector<const char*> keys, values;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val && *o->val) {
            keys.push_back(o->keyword);
            values.push_back(o->val);
        }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = nullptr;
    try {
        conn = Conecta(keys, values, 0);
    } catch (...) {
        PQconninfoFree(options);
        throw;
    }
    PQconninfoFree(options);
    handle_ = conn;
    owns_ = true;
}

void TDatabase::CloseDataSets()
{
    // Closing may detach datasets from the list; work on a copy.
    std::vector<TQuery*> copy = datasets_;
    for (TQuery* q : copy) {
        q->Close();
        q->Unprepare();
    }
}

void TDatabase::Close()
{
    Settle();
    CloseDataSets();
    if (handle_ && owns_) PQfinish(handle_);
    handle_ = nullptr;
    owns_ = false;
}

void TDatabase::Detach(TQuery* q)
{
    datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), q), datasets_.end());
}

PGresult* TDatabase::Check(PGresult* res)
{
    ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_SINGLE_TUPLE) return res;
    std::string msg = ErrorText(res, handle_);
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    std::string sqlState = state ? state : (PQstatus(handle_) != CONNECTION_OK ? "08006" : "");
    PQclear(res);
    throw EDBEngineError(msg, sqlState);
}

void TDatabase::Execute(const std::string& sql)
{
    Open();
    Settle();
    PQclear(Check(PQexec(handle_, sql.c_str())));
}

void TDatabase::StartTransaction()
{
    Open();
    if (InTransaction()) throw EDatabaseError("Já existe uma transação ativa");
    Execute("BEGIN");
}

void TDatabase::Commit()
{
    if (!handle_ || !InTransaction()) return;
    Execute("COMMIT");
}

void TDatabase::Rollback()
{
    if (!handle_ || !InTransaction()) return;
    Execute("ROLLBACK");
}

bool TDatabase::InTransaction() const
{
    if (!handle_) return false;
    const_cast<TDatabase*>(this)->Settle();  // busy while a fetch is in flight
    PGTransactionStatusType st = PQtransactionStatus(handle_);
    return st == PQTRANS_INTRANS || st == PQTRANS_INERROR;
}

std::string TDatabase::NextName(const char* prefix)
{
    return std::string(prefix) + std::to_string(++counter_);
}

} // namespace korvo
