// Stand-in for the host program: opens the database, leaves the session
// rows for the module, loads the library and makes its three calls.
#include <libpq-fe.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using DBSyncFn = void (*)(void*, void*, void*);
using OpenFn = void (*)(void*, bool);
using ExitFn = void (*)();

int Fail(const std::string& message)
{
    std::fprintf(stderr, "korvo_host: %s\n", message.c_str());
    return 1;
}

bool Exec(PGconn* conn, const char* sql, const std::vector<std::string>& params, std::string& error)
{
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    PGresult* r = PQexecParams(conn, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                               nullptr, 0);
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok) error = PQresultErrorMessage(r);
    PQclear(r);
    return ok;
}

void Usage()
{
    std::fprintf(stderr,
                 "usage: korvo_host --library PATH [--conninfo CONNINFO] [--modal 0|1]\n"
                 "                  [--language 1|2|3] [--company N]\n"
                 "Without --conninfo the PG* environment variables are used.\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string library, conninfo, language = "1", company = "1";
    bool modal = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) { Usage(); std::exit(2); }
            return argv[++i];
        };
        if (a == "--library") library = next();
        else if (a == "--conninfo") conninfo = next();
        else if (a == "--modal") modal = next() != "0";
        else if (a == "--language") language = next();
        else if (a == "--company") company = next();
        else { Usage(); return 2; }
    }
    if (library.empty()) { Usage(); return 2; }

    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string msg = PQerrorMessage(conn);
        PQfinish(conn);
        return Fail("cannot connect to the database: " + msg);
    }

    // The host's own session set-up, then the rows the module adopts.
    std::string error;
    if (!Exec(conn, "SELECT korvo.set_nls_parameters()", {}, error) ||
        !Exec(conn, "SELECT pkg_korvo.set_empresa($1::numeric)", {company}, error)) {
        PQfinish(conn);
        return Fail("the database is not a KORVO database: " + error);
    }
    const char* db = PQdb(conn);
    const char* user = PQuser(conn);
    const std::vector<std::vector<std::string>> rows = {
        {"*BDE*LANGUAGE", language, "1"},
        {"*BDE*DEFAULT COMPANY", company, "2"},
        {"*BDE*SERVER NAME", db ? db : "", "3"},
        {"*BDE*USER NAME", user ? user : "", "4"},
    };
    for (const auto& row : rows)
        if (!Exec(conn, "INSERT INTO korvo.korvo_session (name, c_value, n_value) VALUES ($1, $2, $3::numeric)", row,
                  error)) {
            PQfinish(conn);
            return Fail("cannot write the session rows: " + error);
        }

    void* lib = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        PQfinish(conn);
        return Fail(std::string("cannot load the library: ") + dlerror());
    }
    auto dbSync = reinterpret_cast<DBSyncFn>(dlsym(lib, "DBSync"));
    auto open = reinterpret_cast<OpenFn>(dlsym(lib, "Ex_F_ApuracaoIcmsIPI"));
    auto libExit = reinterpret_cast<ExitFn>(dlsym(lib, "LibExit"));
    if (!dbSync || !open || !libExit) {
        dlclose(lib);
        PQfinish(conn);
        return Fail("the library lacks one of DBSync, Ex_F_ApuracaoIcmsIPI, LibExit");
    }

    dbSync(nullptr, conn, nullptr);
    open(nullptr, modal);
    libExit();
    dlclose(lib);
    PQfinish(conn);
    return 0;
}
