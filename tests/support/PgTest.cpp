#include "support/PgTest.h"
#include "db/Database.h"
#include "db/SqlText.h"

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace korvo::test {

namespace {

std::string Env(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

std::string Quote(const std::string& v)
{
    std::string out = "'";
    for (char c : v) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

} // namespace

std::string TestConninfo(const std::string& dbname)
{
    return "host=" + Quote(Env("KORVO_TEST_PGHOST", "/var/run/postgresql")) +
           " port=" + Env("KORVO_TEST_PGPORT", "5432") + " user=" + Quote(Env("KORVO_TEST_PGUSER", "postgres")) +
           " dbname=" + Quote(dbname);
}

bool TestClusterAvailable() { return std::getenv("KORVO_TEST_PGHOST") != nullptr; }

void Exec(PGconn* conn, const std::string& sql)
{
    PGresult* r = PQexec(conn, sql.c_str());
    ExecStatusType st = PQresultStatus(r);
    std::string err = PQresultErrorMessage(r);
    PQclear(r);
    ASSERT_TRUE(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) << sql << "\n" << err;
}

std::string Scalar(PGconn* conn, const std::string& sql)
{
    PGresult* r = PQexec(conn, sql.c_str());
    std::string out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0)) out = PQgetvalue(r, 0, 0);
    else if (PQresultStatus(r) != PGRES_TUPLES_OK) ADD_FAILURE() << sql << "\n" << PQresultErrorMessage(r);
    PQclear(r);
    return out;
}

bool ResultColumns(PGconn* conn, const std::string& sql, std::vector<std::string>& columns, std::string& error)
{
    std::vector<std::string> parameters;
    const std::string text = TranslateParams(sql, parameters);
    PGresult* p = PQprepare(conn, "", text.c_str(), 0, nullptr);
    const bool ok = PQresultStatus(p) == PGRES_COMMAND_OK;
    if (!ok) error = PQresultErrorMessage(p);
    PQclear(p);
    if (!ok) return false;
    PGresult* d = PQdescribePrepared(conn, "");
    columns.clear();
    for (int i = 0; i < PQnfields(d); ++i) columns.emplace_back(PQfname(d, i));
    PQclear(d);
    return true;
}

void PgTest::SetUp()
{
    if (!TestClusterAvailable()) GTEST_SKIP() << "no test cluster (run through ./run test)";
    static std::atomic<int> counter{0};
    dbname_ = "t_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    PGconn* admin = PQconnectdb(TestConninfo("postgres").c_str());
    ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
    std::string tpl = demo_ ? "korvo_template_demo" : "korvo_template";
    // From 15 the default strategy copies the template page by page through
    // the WAL; copying its files takes the server a quarter less per test.
    const std::string strategy = PQserverVersion(admin) >= 150000 ? " STRATEGY FILE_COPY" : "";
    test::Exec(admin, "CREATE DATABASE " + dbname_ + " TEMPLATE " + tpl + strategy);
    PQfinish(admin);
    conn_ = PQconnectdb(TestConninfo(dbname_).c_str());
    ASSERT_EQ(PQstatus(conn_), CONNECTION_OK) << PQerrorMessage(conn_);
    test::Exec(conn_, "SELECT korvo.set_nls_parameters()");
    if (attach_) {
        db_ = std::make_unique<TDatabase>("Data_Base");
        db_->SetHandle(conn_);
    }
}

PGconn* PgTest::OpenConnection()
{
    PGconn* c = PQconnectdb(TestConninfo(dbname_).c_str());
    EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
    test::Exec(c, "SELECT korvo.set_nls_parameters()");
    extra_.push_back(c);
    return c;
}

void PgTest::CloseConnection(PGconn* conn)
{
    extra_.erase(std::remove(extra_.begin(), extra_.end(), conn), extra_.end());
    PQfinish(conn);
}

void PgTest::TearDown()
{
    db_.reset();
    for (PGconn* c : extra_) PQfinish(c);
    extra_.clear();
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    if (dbname_.empty() || !TestClusterAvailable()) return;
    PGconn* admin = PQconnectdb(TestConninfo("postgres").c_str());
    if (PQstatus(admin) == CONNECTION_OK) {
        // A closed connection's backend may still be leaving; DROP DATABASE
        // would then wait for it in steps of 100 ms, so it is awaited here.
        PQclear(PQexec(admin, ("SET client_min_messages = error; SELECT pg_terminate_backend(pid, 5000) FROM "
                               "pg_stat_activity WHERE datname = '" + dbname_ + "'").c_str()));
        PQclear(PQexec(admin, ("DROP DATABASE IF EXISTS " + dbname_ + " WITH (FORCE)").c_str()));
    }
    PQfinish(admin);
}

} // namespace korvo::test
