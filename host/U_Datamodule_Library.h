#pragma once
#include "db/Database.h"
#include "ui/Translation.h"

#include <string>

namespace korvo {

// The shared data module: the one database every query of the module uses,
// the language dispatcher and the grid pack's localiser.
class TDataModule_Library {
public:
    TDataModule_Library();
    ~TDataModule_Library() = default;

    TDatabase Database1{"Data_Base"};
    TLangDispatcher siLangDispatcher_Main{{"Portuguese", "Spanish", "English"}};
    TLocalizer cxLocalizer;

    void DataModuleCreate();
    void Database1AfterConnect(TDatabase& database);
    void SetEmpresa(double empresa);

    // Folder of the host program (the process's executable, not the library).
    static std::string HostProgramFolder();
    // Parameters used until DBSync replaces them; connection values come
    // from the installation's settings, never from the code.
    static std::vector<std::string> DesignTimeParams();
};

extern TDataModule_Library* DataModule_Library;

// Reads the host's "*BDE*" session rows into parameter lines, in n_value
// order, and deletes them.
std::string LeParametrosSessao();

} // namespace korvo
