#pragma once
// The SQL vocabulary of the EFD record queries: each function's name says its
// rule. Program text only; values reach the SQL as parameters.
#include "frame/dados/U_FormatosSql.h"

#include <string>

namespace korvo {

// A form of a field's value, passed where a query takes the form of its
// amounts from its layout (rounded or truncated).
using TFormaSqlEFD = std::string (*)(const std::string&);

namespace efd {

// ---- numbers ---------------------------------------------------------------
// Numbers are written from their numeric text, which keeps the scale that
// TRUNC or ROUND gives and has no width to overflow (a mask prints '#').

// A number already cut to its field's decimals: its numeric text with a comma.
inline std::string NumeroComVirgula(const std::string& x) { return "replace(CAST(" + x + " AS varchar), '.', ',')"; }
// Rounded, and truncated, to `casas` decimals; a null stays an empty field.
inline std::string Arredondado(const std::string& x, int casas)
{
    return "replace(CAST(round(CAST(" + x + " AS numeric), " + std::to_string(casas) + ") AS varchar), '.', ',')";
}
inline std::string Truncado(const std::string& x, int casas)
{
    return "replace(CAST(trunc(CAST(" + x + " AS numeric), " + std::to_string(casas) + ") AS varchar), '.', ',')";
}
// Rounded, and truncated, to `casas` decimals; a null reads 0.
inline std::string ArredondadoOuZero(const std::string& x, int casas)
{
    return "REPLACE(CAST(ROUND(CAST(COALESCE(" + x + ", 0) AS numeric), " + std::to_string(casas) +
           ") AS varchar), '.', ',')";
}
inline std::string TruncadoOuZero(const std::string& x, int casas)
{
    return "REPLACE(CAST(TRUNC(CAST(COALESCE(" + x + ", 0) AS numeric), " + std::to_string(casas) +
           ") AS varchar), '.', ',')";
}
// An amount (two decimals) truncated, and rounded; a null reads 0.
inline std::string ValorTruncadoOuZero(const std::string& x) { return TruncadoOuZero(x, 2); }
inline std::string ValorArredondadoOuZero(const std::string& x) { return ArredondadoOuZero(x, 2); }
// A quantity rounded to three decimals (or as many as the field has); a null reads 0.
inline std::string QuantidadeOuZero(const std::string& x, int casas = 3) { return ArredondadoOuZero(x, casas); }

// ---- dates -----------------------------------------------------------------
inline std::string Data(const std::string& x) { return "TO_CHAR(" + x + ", 'DDMMYYYY')"; }
inline std::string Mes(const std::string& x) { return "TO_CHAR(" + x + ", 'MMYYYY')"; }
// The period's rules that the declarations share (frame/dados).
using sql::NoPeriodoSemiAberto;
using sql::NosDiasDoPeriodo;
using sql::Param;
// A day between the period's first and last day, both included (closed range
// of dates: the expression before it is a date).
inline std::string EntreOsDiasDoPeriodo() { return " BETWEEN :data_inicial AND :data_final "; }

// ---- situations --------------------------------------------------------------
// The situations (COD_SIT) whose documents carry no values: cancelled,
// cancelled late, denied and invalidated; the cancelled ones; a CF-e's too.
inline constexpr const char* kSituacoesSemValores = "'02', '03', '04', '05'";
inline constexpr const char* kSituacoesCanceladas = "'02', '03'";
inline constexpr const char* kSituacaoCancelada = "'02'";
inline constexpr const char* kSituacoesCanceladasCfe = "'02', '03', '08'";
// `branco` when the document's situation (v.cod_sit) is one of `situacoes`,
// or when `ouQuando` holds; the value otherwise.
inline std::string NaSituacao(const std::string& situacoes, const std::string& branco, const std::string& x,
                              const std::string& ouQuando = {})
{
    return "CASE WHEN v.cod_sit IN (" + situacoes + ")" + (ouQuando.empty() ? "" : " OR " + ouQuando) +
           " THEN " + branco + " ELSE " + x + " END";
}
// A blank text there.
inline std::string BrancoNaSituacao(const std::string& situacoes, const std::string& x, const std::string& ouQuando = {})
{
    return NaSituacao(situacoes, "' '", x, ouQuando);
}

// ---- items -------------------------------------------------------------------
// The transport service as the first layouts name it (D110, 1400 and 0200):
// the item of a model 07 document whose items are not listed, and of a freight.
inline constexpr const char* kServicoTransporte = "'SERVICO TRANSPORTE'";

// ---- companies ---------------------------------------------------------------
// The companies of the file (key 20 of the scratch table), after a column.
inline std::string NaListaDasEmpresasDoArquivo() { return " IN (SELECT numero FROM korvo.clausula_in WHERE chave = 20) "; }
inline std::string EmpresasDoArquivo(const std::string& coluna) { return coluna + NaListaDasEmpresasDoArquivo(); }
// A company's profile (IND_PERFIL of 0000) from its column: "B" where it has none.
inline std::string PerfilEfd(const std::string& coluna) { return "COALESCE(NULLIF(btrim(" + coluna + "), ''), 'B')"; }

// IND_EMIT of a document: the documents keep their issuer as 'P' (own) or
// 'T' (third party); the file wants 0 or 1, and 1 (third party) when unknown.
inline std::string IndEmitOuTerceiros(const std::string& coluna)
{
    return "CASE TRIM(" + coluna + ") WHEN 'P' THEN '0' WHEN 'T' THEN '1' WHEN '0' THEN '0' ELSE '1' END";
}

} // namespace efd
} // namespace korvo
