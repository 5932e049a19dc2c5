#include "host/U_Library.h"
#include "host/U_Datamodule_Library.h"
#include "host/U_Erro.h"
#include "frame/C_PesquisaGlobal.h"
#include "frame/C_PesquisaGlobal2.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/C_PesquisaGlobal5Report.h"
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "core/FormatSettings.h"
#include "core/Variant.h"
#include "efd/windows/U_DespachoEFD.h"
#include "frame/U_RotinasBanco.h"
#include "services/cargo/WSCargas.h"
#include "services/documents/WSDocuments.h"
#include "slips/engine/slCobranca.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Translation.h"

#include <cstdio>
#include <exception>

namespace korvo {

TF_ApuracaoIcmsIPI* F_ApuracaoIcmsIPI = nullptr;

namespace {

bool startedUp = false;

template <typename Fn>
void Shielded(const char* what, Fn&& fn)
{
    try {
        fn();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvo_fiscal: %s: %s\n", what, e.what());
    } catch (...) {
        std::fprintf(stderr, "korvo_fiscal: %s: unknown error\n", what);
    }
}

} // namespace

void StartUp()
{
    if (startedUp) return;
    Application().EnsureQt();
    F_PesquisaGlobal = new TF_PesquisaGlobal(Application().Handle());
    F_PesquisaGlobal2 = new TF_PesquisaGlobal2(Application().Handle());
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5(Application().Handle());
    F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report(Application().Handle());
    F_Erro = new TF_Erro(Application().Handle());
    DataModule_Library = new TDataModule_Library();
    SetMainLangDispatcher(&DataModule_Library->siLangDispatcher_Main);
    SetGridLocalizer(&DataModule_Library->cxLocalizer);
    FormatSettings().ShortDateFormat = "dd/mm/yyyy";
    startedUp = true;
}

void LibraryLoad()
{
    // Registrations of the subsystems first, in link order, then the start-up block.
    Shielded("registrations", [] {
        RegisterBankAdapters();
        cargo::RegisterCargasService();
        documents::RegisterDocumentServices();
        RegistraGeradoresEFD();
    });
    Shielded("start-up", [] { StartUp(); });
}

void LibraryUnload()
{
    Shielded("unload", [] {
        delete DataModule_Library;
        DataModule_Library = nullptr;
        Application().Shutdown();
    });
}

void DBSync(void* connection)
{
    PGconn* handle = static_cast<PGconn*>(connection);
    Application().CreateHandle();
    Application().SetOnException([](const std::exception& e) {
        if (F_Erro) F_Erro->Translate(e);
    });
    TDatabase& db = DataModule_Library->Database1;
    db.CloseDataSets();
    db.Close();
    db.SetHandle(handle);
    std::string lines = LeParametrosSessao();
    db.SetHandle(nullptr);
    db.Params().SetText(lines);
    db.SetHandle(handle);
    int64_t language = 1;
    if (!TryStrToInt(db.Params().Values("LANGUAGE"), language)) language = 1;
    DataModule_Library->siLangDispatcher_Main.SetActiveLanguage(static_cast<int>(language));
}

void Ex_F_ApuracaoIcmsIPI(bool modal)
{
    auto* window = new TF_ApuracaoIcmsIPI(Application().Handle());
    F_ApuracaoIcmsIPI = window;
    AbreApuracaoIcmsIPI(window, modal);
}

void AbreApuracaoIcmsIPI(TF_ApuracaoIcmsIPI* window, bool modal)
{
    TDateTime server = DataHoraServidor();
    TDateTime local = Now();
    if (!modal) {
        window->Show();
        return;
    }
    if (server.Value() - 0.125 > local.Value() || server.Value() + 0.125 < local.Value())
        MessageDlg("Data/hora do servidor é muito diferente do computador local.", TMsgDlgType::Warning, mbOK);
    else
        window->ShowModal();
    if (F_ApuracaoIcmsIPI == window) F_ApuracaoIcmsIPI = nullptr;
    delete window;
}

void LibExit()
{
    delete F_PesquisaGlobal;
    F_PesquisaGlobal = nullptr;
    delete F_PesquisaGlobal2;
    F_PesquisaGlobal2 = nullptr;
    delete F_PesquisaGlobal5;
    F_PesquisaGlobal5 = nullptr;
    delete F_PesquisaGlobal5Report;
    F_PesquisaGlobal5Report = nullptr;
    delete F_Erro;
    F_Erro = nullptr;
    SetMainLangDispatcher(nullptr);
    SetGridLocalizer(nullptr);
    TDataModule_Library* dm = DataModule_Library;
    DataModule_Library = nullptr;
    delete dm;
    startedUp = false;
}

void ExportDBSync(void* connection)
{
    Shielded("DBSync", [&] { DBSync(connection); });
}

void ExportApuracaoIcmsIPI(bool modal)
{
    Shielded("Ex_F_ApuracaoIcmsIPI", [&] { Ex_F_ApuracaoIcmsIPI(modal); });
}

void ExportLibExit()
{
    Shielded("LibExit", [] { LibExit(); });
}

} // namespace korvo
