#pragma once
#include "core/Exceptions.h"
#include "core/Strings.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace korvo {

class TQuery;

// A database error with the server's state code (SQLSTATE) when there is one.
class EDBEngineError : public EDatabaseError {
public:
    EDBEngineError(std::string message, std::string sqlState)
        : EDatabaseError(std::move(message)), sqlState_(std::move(sqlState)) {}
    const std::string& SqlState() const { return sqlState_; }
private:
    std::string sqlState_;
};

// A named database over one libpq connection. It either adopts a connection
// handle that belongs to someone else, or connects by itself from its
// parameter list ("SERVER NAME" as a database name or conninfo, "USER NAME",
// "PASSWORD"), after which AfterConnect runs. Queries reach it by name.
class TDatabase {
public:
    explicit TDatabase(std::string databaseName = "Data_Base");
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // Lookup by name, ignoring case; null when none is registered.
    static TDatabase* Find(const std::string& name);
    static TDatabase& Get(const std::string& name);  // EDatabaseError when missing

    const std::string& DatabaseName() const { return name_; }
    TStrings& Params() { return params_; }
    const TStrings& Params() const { return params_; }

    std::function<void(TDatabase&)> AfterConnect;

    // Adopting a handle makes the database connected without running AfterConnect.
    void SetHandle(PGconn* handle);
    // The connection, free for a command: a fetch sent ahead is collected first.
    PGconn* Handle() const;
    bool Connected() const { return handle_ != nullptr; }
    bool OwnsHandle() const { return owns_; }

    void Open();   // no-op when connected
    // Connects by itself with the parameters that other's connection was
    // made with (another session of the same user on the same database);
    // AfterConnect does not run.
    void OpenLike(const TDatabase& other);
    void Close();  // closes its datasets; ends an own connection, releases an adopted one
    void CloseDataSets();

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Runs one statement without parameters; the result is discarded.
    void Execute(const std::string& sql);

    // Raises the error of a failed result (and clears it); returns it otherwise.
    PGresult* Check(PGresult* res);

    std::string NextName(const char* prefix);

    // A streaming query sends its next FETCH ahead, so the server works on it
    // while the client goes through the rows before. Each stream of the
    // connection has its own on the way, queued in order (a pipeline), so the
    // server goes from one to the next without waiting for the client; every
    // other command first collects them all (Settle), each result, or its
    // error, kept for its own query.
    void Settle();
    // Runs a statement whose failure is of no interest and must not abort the
    // transaction under way (closing a cursor that may be gone).
    void ExecuteQuietly(const std::string& sql);

private:
    friend class TQuery;
    bool SendAhead(TQuery* q, const std::string& fetch);
    // Collects the fetches on the way up to and including q's (all when q is null).
    void Collect(const TQuery* q);
    void CollectFirst();
    PGresult* NextSent();  // the first fetch on the way: its rows, its error, or null (connection lost)
    void EndPipeline();
    bool Sent(const TQuery* q) const;
    // Takes in what the server has sent so far, so that it never stops a
    // fetch on the way for want of room on the socket.
    void Receive();
    void Attach(TQuery* q) { datasets_.push_back(q); }
    void Detach(TQuery* q);

    std::string name_;
    TStrings params_;
    PGconn* handle_ = nullptr;
    bool owns_ = false;
    std::vector<TQuery*> datasets_;
    unsigned long counter_ = 0;
    std::deque<TQuery*> pending_;     // the queries whose fetches are on the way, in the order sent
    bool pendingSavepoint_ = false;   // sent inside savepoints (in a transaction)
};

} // namespace korvo
