#include "host/U_Datamodule_Library.h"
#include "core/Variant.h"
#include "db/Query.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace korvo {

TDataModule_Library* DataModule_Library = nullptr;

namespace {

const char* kLocalizerFile = "traducaodevexpress.ini";

std::string Setting(const char* env)
{
    const char* v = std::getenv(env);
    return v ? v : "";
}

} // namespace

TDataModule_Library::TDataModule_Library()
{
    Database1.Params().Assign(DesignTimeParams());
    Database1.AfterConnect = [this](TDatabase& db) { Database1AfterConnect(db); };
    DataModuleCreate();
}

std::vector<std::string> TDataModule_Library::DesignTimeParams()
{
    return {"NET PROTOCOL=TNS", "OPEN MODE=READ/WRITE", "SCHEMA CACHE SIZE=8", "LANGDRIVER=BLLT1PT0",
            "SQLQRYMODE=SERVER", "SQLPASSTHRU MODE=SHARED AUTOCOMMIT", "SCHEMA CACHE TIME=-1", "MAX ROWS=-1",
            "BATCH COUNT=200", "ENABLE SCHEMA CACHE=FALSE", "SCHEMA CACHE DIR=", "ENABLE BCD=FALSE",
            "ENABLE INTEGERS=FALSE", "LIST SYNONYMS=NONE", "ROWSET SIZE=20", "BLOBS TO CACHE=6144",
            "BLOB SIZE=8192", "DEFAULT COMPANY=1",
            "SERVER NAME=" + Setting("KORVO_SERVER_NAME"), "USER NAME=" + Setting("KORVO_USER_NAME"),
            "PASSWORD=" + Setting("KORVO_PASSWORD")};
}

std::string TDataModule_Library::HostProgramFolder()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

void TDataModule_Library::DataModuleCreate()
{
    std::string path = HostProgramFolder() + "/" + kLocalizerFile;
    if (!std::filesystem::exists(path)) return;
    cxLocalizer.LoadFromFile(path);
    cxLocalizer.SetLanguageIndex(1);
    cxLocalizer.SetActive(true);
}

void TDataModule_Library::Database1AfterConnect(TDatabase& database)
{
    TQuery q(database.DatabaseName());
    // The role is enabled through membership; PostgreSQL's SET ROLE takes no password.
    q.SQL().SetText("SET ROLE korvo_user");
    q.ExecSQL();
    q.SQL().SetText("SELECT korvo.set_nls_parameters()");
    q.ExecSQL();
    double empresa = 1;
    if (!TryStrToFloat(database.Params().Values("DEFAULT COMPANY"), empresa)) empresa = 1;
    q.SQL().SetText("SELECT pkg_korvo.set_empresa(:empresa)");
    q.ParamByName("empresa").SetFloat(empresa);
    q.ExecSQL();
}

void TDataModule_Library::SetEmpresa(double empresa)
{
    TQuery q(Database1.DatabaseName());
    q.SQL().SetText("SELECT pkg_korvo.set_empresa(:empresa)");
    q.ParamByName("empresa").SetFloat(empresa);
    q.ExecSQL();
}

std::string LeParametrosSessao()
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT * FROM korvo.korvo_session WHERE name LIKE '*BDE*%' ORDER BY n_value");
    q.Open();
    TStrings lines;
    const std::string prefix = "*BDE*";
    while (!q.Eof()) {
        std::string name = q.FieldByName("name").AsString();
        for (size_t p; (p = name.find(prefix)) != std::string::npos;) name.erase(p, prefix.size());
        lines.Add(name + "=" + q.FieldByName("c_value").AsString());
        q.Next();
    }
    q.Close();
    q.SQL().SetText("DELETE FROM korvo.korvo_session WHERE name LIKE '*BDE*%'");
    q.ExecSQL();
    std::string text;
    for (const std::string& l : lines.Lines()) text += l + "\n";
    return text;
}

} // namespace korvo
