#pragma once
#include "core/DateTime.h"

namespace korvo {

// A declaration's month (its year and month) as the days that its queries'
// period rule reads (:data_inicial and :data_final).
inline TDateTime PrimeiroDiaDoMes(int ano, int mes) { return EncodeDate(ano, mes, 1); }
inline TDateTime UltimoDiaDoMes(int ano, int mes) { return EncodeDate(ano, mes, DaysInMonth(ano, mes)); }

} // namespace korvo
