#pragma once
// The SQL vocabulary that the EFD's and the declarations' engines share:
// each function's name says its rule. Program text only; values reach the
// SQL as parameters.
#include <string>

namespace korvo::sql {

// ---- the period (parameters :data_inicial and :data_final) ------------------
// A date parameter, typed for the functions that take it.
inline std::string Param(const std::string& nome) { return "CAST(:" + nome + " AS timestamp)"; }
// A timestamp (column or indexed expression) within the period's days, as a
// range an index on it serves: the same rows as its day BETWEEN the two days.
inline std::string NosDiasDoPeriodo(const std::string& x)
{
    return " " + x + " >= CAST(:data_inicial AS date) AND " + x + " < CAST(:data_final AS date) + 1 ";
}
// A timestamp from the first day's start to the end of the last day
// (half-open range: the day after the last is left out).
inline std::string NoPeriodoSemiAberto(const std::string& coluna, const std::string& ini = "data_inicial",
                                       const std::string& fim = "data_final")
{
    return coluna + " >= " + Param(ini) + " AND " + coluna + " < " + Param(fim) + " + INTERVAL '1 day'";
}

} // namespace korvo::sql
