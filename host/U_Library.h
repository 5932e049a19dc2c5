#pragma once

namespace korvo {

class TForm;
class TF_ApuracaoIcmsIPI;

extern TF_ApuracaoIcmsIPI* F_ApuracaoIcmsIPI;

// What runs when the library is loaded: registrations, then the start-up block.
void LibraryLoad();
void LibraryUnload();
void StartUp();

// The exports' bodies; nothing escapes them (errors go to standard error).
void ExportDBSync(void* connection);
void ExportApuracaoIcmsIPI(bool modal);
void ExportLibExit();

// The bodies proper; these raise.
void DBSync(void* connection);
void Ex_F_ApuracaoIcmsIPI(bool modal);
void LibExit();

void AbreApuracaoIcmsIPI(TF_ApuracaoIcmsIPI* window, bool modal);

} // namespace korvo
