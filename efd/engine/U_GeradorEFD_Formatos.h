#pragma once
// SQL fragments for the value forms of the EFD file, shared by the record
// queries: amounts with two decimals and a comma, quantities with three,
// dates "DDMMYYYY". Program text only; values reach the SQL as parameters.
#include <string>

namespace korvo::efd {

// Numbers are written from their numeric text, which keeps the scale that
// TRUNC or ROUND gives and has no width to overflow (a mask prints '#').
inline std::string Decimal(const std::string& funcao, const std::string& e, int decimais)
{
    return "REPLACE(CAST(" + funcao + "(CAST(COALESCE(" + e + ", 0) AS numeric), " + std::to_string(decimais) +
           ") AS varchar), '.', ',')";
}
// Amount text of an expression, truncated to two decimals (null reads 0).
inline std::string Valor(const std::string& e) { return Decimal("TRUNC", e, 2); }
// Amount text rounded to two decimals.
inline std::string ValorArred(const std::string& e) { return Decimal("ROUND", e, 2); }
// Quantity text with three decimals (or as many as the mask asks for).
inline std::string Quantidade(const std::string& e, int decimais = 3) { return Decimal("ROUND", e, decimais); }
inline std::string Data(const std::string& e) { return "TO_CHAR(" + e + ", 'DDMMYYYY')"; }
inline std::string Mes(const std::string& e) { return "TO_CHAR(" + e + ", 'MMYYYY')"; }
// A date parameter, typed for the functions that take it.
inline std::string Param(const std::string& nome) { return "CAST(:" + nome + " AS timestamp)"; }
// A timestamp column within the days of the two date parameters.
inline std::string NoPeriodo(const std::string& coluna, const std::string& ini = "data_inicial",
                             const std::string& fim = "data_final")
{
    return coluna + " >= " + Param(ini) + " AND " + coluna + " < " + Param(fim) + " + INTERVAL '1 day'";
}
// The companies of the file (key 20 of the scratch table).
inline std::string EmpresasDoArquivo(const std::string& coluna)
{
    return coluna + " IN (SELECT ci.numero FROM korvo.clausula_in ci WHERE ci.chave = 20)";
}

// IND_EMIT of a document: the documents keep their issuer as 'P' (own) or
// 'T' (third party); the file wants 0 or 1, and 1 when unknown.
inline std::string IndEmit(const std::string& coluna)
{
    return "CASE TRIM(" + coluna + ") WHEN 'P' THEN '0' WHEN 'T' THEN '1' WHEN '0' THEN '0' ELSE '1' END";
}

} // namespace korvo::efd
