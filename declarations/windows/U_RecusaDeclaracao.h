#pragma once
#include "core/Exceptions.h"
#include "declarations/engine/U_RegistroFixo.h"
#include "ui/Dialogs.h"

namespace korvo {

// Runs a generation from a window: a refusal for a missing setting is shown
// as the information it is ("Informe ...") and ends the handler silently;
// any other failure goes on to the error window.
template <class F>
auto GeraOuRecusa(F&& gera) -> decltype(gera())
{
    try {
        return gera();
    } catch (const EDeclaracaoIncompleta& e) {
        MessageDlg(e.what(), TMsgDlgType::Information, mbOK);
        Abort();
    }
}

} // namespace korvo
