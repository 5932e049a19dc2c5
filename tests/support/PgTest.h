#pragma once
#include "db/Database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

typedef struct pg_conn PGconn;


namespace korvo::test {

// Connection settings of the test cluster (from the test script's environment).
std::string TestConninfo(const std::string& dbname);
bool TestClusterAvailable();

// Executes SQL on a connection; fails the test on error.
void Exec(PGconn* conn, const std::string& sql);
// First column of the first row as text ("" for Null or no row).
std::string Scalar(PGconn* conn, const std::string& sql);
// The result columns of a statement of the module (its parameters named as
// the module names them), from the server's description of it prepared with
// its parameters untyped; false with the server's message.
bool ResultColumns(PGconn* conn, const std::string& sql, std::vector<std::string>& columns, std::string& error);

// A test on its own database, cloned from the schema template (or the demo
// template), with the database "Data_Base" attached to a first connection.
class PgTest : public ::testing::Test {
protected:
    explicit PgTest(bool demo = false, bool attachDatabase = true) : demo_(demo), attach_(attachDatabase) {}
    void SetUp() override;
    void TearDown() override;

    // Free for a command: a fetch a streaming query sent ahead is collected first.
    PGconn* Conn() const
    {
        if (db_) db_->Settle();
        return conn_;
    }
    PGconn* OpenConnection();   // another session on the same database; closed in TearDown
    void CloseConnection(PGconn* conn);
    const std::string& DbName() const { return dbname_; }
    TDatabase& Db() { return *db_; }  // only when attached by the fixture
    void Exec(const std::string& sql) { test::Exec(Conn(), sql); }
    std::string Scalar(const std::string& sql) { return test::Scalar(Conn(), sql); }

private:
    bool demo_;
    bool attach_;
    std::string dbname_;
    PGconn* conn_ = nullptr;
    std::vector<PGconn*> extra_;
    std::unique_ptr<TDatabase> db_;
};

class PgDemoTest : public PgTest {
protected:
    PgDemoTest() : PgTest(true) {}
};

} // namespace korvo::test
