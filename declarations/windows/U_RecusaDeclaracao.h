#pragma once
#include "declarations/engine/U_ArquivoDeclaracao.h"
#include "ui/Dialogs.h"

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

} // namespace korvo
