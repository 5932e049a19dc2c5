/*
 * Opens the period's books window modally with its start and end dates, company and period id,
 * only when the balance query is open and has rows; the window is destroyed when the dialog
 * returns.
 */
#include "apuracao/U_Apuracao_icms_ipi.h"
#include "apuracao/U_ApuracaoIcmsIPI.h"
#include "apuracao/U_ApuracaoIcmsIPIDetalhe.h"

#include <memory>

namespace korvo {

// The books of the period, from its balance.
void TF_ApuracaoIcmsIPIDetalhe::btnImprimirApuracaoClick()
{
    if (!QryResumo.Active() || QryResumo.IsEmpty()) return;
    TQuery& m = Lista->MainTable;
    auto livros = std::make_unique<TF_Apuracao_icms_ipi>(this);
    livros->SetDataInicial(m.FieldByName("DATA_INICIAL").AsDateTime().Value());
    livros->SetDataFinal(m.FieldByName("DATA_FINAL").AsDateTime().Value());
    livros->SetCodigoEmpresa(m.FieldByName("CODIGO_EMPRESA").AsFloat());
    livros->SetCodigoApuracao(m.FieldByName("ID_APURACAO_ICMS").AsFloat());
    livros->ShowModal();
}

} // namespace korvo
