#pragma once
// What the period window and the partial-assessment window both store from
// their balances.
#include "core/DateTime.h"
#include "core/Variant.h"

namespace korvo {

class TQuery;

// Writes the IPI assessment of a period row or partial (id) from the IPI
// columns of its ICMS/IPI summary and the row's own columns; inserts the row
// of KORVO_FIS.APURACAO_IPI when it does not exist yet. No commit of its own.
void GravaApuracaoIpi(TQuery& linha, TQuery& resumo, const Variant& id, TDateTime dataApuracao);

// Stores the totals of every UF of an ICMS-ST summary in its row.
void GravaTotaisIcmsSt(TQuery& resumo);

} // namespace korvo
