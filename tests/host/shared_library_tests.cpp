#include "support/PgTest.h"

#include <dlfcn.h>
#include <libpq-fe.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>

namespace {

// Reads the command's stdout in 4096-byte chunks until EOF. status receives pclose's wait status,
// to be read with WEXITSTATUS, or -1 when popen fails.
std::string RunCommand(const std::string& command, int& status)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) { status = -1; return out; }
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    status = pclose(p);
    return out;
}

std::string Shell(const std::string& s)
{
    std::string q = "'";
    // Wraps the text in single quotes for the shell and turns each quote into '\'' , so a'b
    // becomes 'a'\''b'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class SharedLibrary : public korvo::test::PgTest {
protected:
    SharedLibrary() : PgTest(false, false) {}
    // "0" shows the module removed every "*BDE*" row after adopting it.
    std::string BdeRows() { return Scalar("SELECT count(*) FROM korvo.korvo_session_dados WHERE name LIKE '*BDE*%'"); }
};

} // namespace

TEST(SharedLibraryExports, ExactlyTheThreeEntryPoints)
{
    int status = 0;
    std::string out = RunCommand(std::string("nm -D --defined-only ") + KORVO_MODULE_PATH, status);
    ASSERT_EQ(status, 0);
    std::set<std::string> names;
    size_t pos = 0;
    // Each nm line ends with the symbol name after its last space. The last line may lack a
    // newline, and the npos check then ends the loop.
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        std::string line = out.substr(pos, end - pos);
        pos = end == std::string::npos ? out.size() : end + 1;
        size_t sp = line.rfind(' ');
        if (sp != std::string::npos) names.insert(line.substr(sp + 1));
    }
    EXPECT_EQ(names, (std::set<std::string>{"DBSync", "Ex_F_ApuracaoIcmsIPI", "LibExit"}));
}

TEST_F(SharedLibrary, LoadedByAHostThatIsNoQtProgram)
{
    Exec("INSERT INTO korvo.korvo_session (name, c_value, n_value) VALUES "
         "('*BDE*LANGUAGE', '2', 1), ('*BDE*DEFAULT COMPANY', '1', 2)");
    // Loads the module directly, with no Qt application set up by the caller, and resolves the
    // three C entry points by name.
    void* lib = dlopen(KORVO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto dbSync = reinterpret_cast<void (*)(void*, void*, void*)>(dlsym(lib, "DBSync"));
    auto open = reinterpret_cast<void (*)(void*, bool)>(dlsym(lib, "Ex_F_ApuracaoIcmsIPI"));
    auto libExit = reinterpret_cast<void (*)()>(dlsym(lib, "LibExit"));
    ASSERT_TRUE(dbSync && open && libExit);
    // The mangled C++ StartUp symbol must not be visible; only the unmangled entry points are
    // exported.
    EXPECT_EQ(dlsym(lib, "_ZN5korvo7StartUpEv"), nullptr);
    dbSync(nullptr, Conn(), nullptr);
    EXPECT_EQ(BdeRows(), "0");
    // Opens the window non-modally; the call returns without a modal loop and LibExit cleans up.
    open(nullptr, false);
    libExit();
    dlclose(lib);
}

TEST_F(SharedLibrary, HostProgramRunsTheModuleAndReportsErrors)
{
    int status = 0;
    std::string conninfo = korvo::test::TestConninfo(DbName());
    // 2>&1 merges stderr into out, so error text reaches the assertions and failure messages.
    std::string out = RunCommand(std::string(KORVO_HOSTAPP_PATH) + " --library " + KORVO_MODULE_PATH + " --conninfo " +
                              Shell(conninfo) + " --modal 0 2>&1",
                          status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(out.find("korvo_fiscal:"), std::string::npos) << out;  // the module reported no error
    EXPECT_EQ(BdeRows(), "0");  // adopted and deleted by the module

    out = RunCommand(std::string(KORVO_HOSTAPP_PATH) + " --library /nonexistent.so --conninfo " + Shell(conninfo) + " 2>&1",
              status);
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(out.find("cannot load the library"), std::string::npos) << out;

    out = RunCommand(std::string(KORVO_HOSTAPP_PATH) + " --library " + KORVO_MODULE_PATH +
                  " --conninfo 'host=/nonexistent dbname=x' 2>&1",
              status);
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(out.find("cannot connect to the database"), std::string::npos) << out;
}
