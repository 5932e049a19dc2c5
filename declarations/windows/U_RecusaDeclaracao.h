#pragma once
#include "core/Exceptions.h"
#include "declarations/engine/U_ArquivoDeclaracao.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <exception>

namespace korvo {

// Shows why a run was refused (the information it is, "Informe ...", or an
// error where the run says so), then what the run removed of an interrupted
// earlier one; false, and nothing shown, when the run was not refused.
inline bool MostraRecusa(const TResultadoDeclaracao& r)
{
    if (r.Recusa.empty()) return false;
    // A refusal warns; values to correct are an error.
    MessageDlg(r.Recusa, r.RecusaErro ? TMsgDlgType::Error : TMsgDlgType::Warning, mbOK);
    ShowNote(r.AvisoSobras);
    return true;
}

// A run's failure that carries the note of an interrupted earlier run
// (EFalhaComAviso): shown as every failure is, by the application's error
// window, then the note, and the handler ends there. Any other failure goes
// on as it was.
[[noreturn]] inline void MostraFalha(std::exception_ptr falha)
{
    try {
        std::rethrow_exception(falha);
    } catch (const EFalhaComAviso& e) {
        Application().HandleException(e.Falha());
        ShowNote(e.Aviso());
    }
    Abort();
}

// A declaration's run (executa) whose failure reaches the window as
// MostraFalha shows it.
template <class F>
auto ExecutaDeclaracao(F&& executa) -> decltype(executa())
{
    try {
        return executa();
    } catch (const EFalhaComAviso&) {
        MostraFalha(std::current_exception());
    }
}

} // namespace korvo
