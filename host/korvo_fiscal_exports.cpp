// The module's three C exports; every other symbol stays hidden.
#include "host/U_Library.h"

#define KORVO_EXPORT extern "C" __attribute__((visibility("default")))

KORVO_EXPORT void DBSync(void* unused1, void* connection, void* unused3)
{
    korvo::ExportDBSync(connection);
}

KORVO_EXPORT void Ex_F_ApuracaoIcmsIPI(void* unused, bool modal)
{
    korvo::ExportApuracaoIcmsIPI(modal);
}

KORVO_EXPORT void LibExit(void)
{
    korvo::ExportLibExit();
}

__attribute__((constructor)) static void KorvoLibraryLoad()
{
    korvo::LibraryLoad();
}

__attribute__((destructor)) static void KorvoLibraryUnload()
{
    korvo::LibraryUnload();
}
