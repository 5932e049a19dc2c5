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

// ---- series ------------------------------------------------------------------
// A series in three positions, "000" when there is none: the form the
// validator asks of the electronic documents' series (Guia 2.0.16 on).
inline std::string SerieEmTresPosicoes(const std::string& serie) { return "lpad(COALESCE(" + serie + ", ''), 3, '0')"; }

// ---- freight -----------------------------------------------------------------
// The documents keep the NF-e's freight modality: 0 by the sender, 1 by the
// recipient, 2 by a third party, 3 and 4 the sender's and the recipient's own
// transport, 9 none. IND_FRT writes it by the code table in force on the
// period's first day; a table gives the code of each of 0 to 4, 9 and any
// other value are written as stored.
struct TTabelaFreteEFD {
    const char* Codigos[5];
};
// C100 up to 2011, D100 up to June 2012: 0 a third party's, 1 the issuer's, 2 the recipient's.
inline constexpr TTabelaFreteEFD kFreteAte2011{{"1", "2", "0", "9", "9"}};
// C100 from 2012, D100 from July 2012: the NF-e's own codes.
inline constexpr TTabelaFreteEFD kFreteDe2012{{"0", "1", "2", "9", "9"}};
// C100 from 2018 also knows own transport.
inline constexpr TTabelaFreteEFD kFreteDe2018{{"0", "1", "2", "3", "4"}};
// Own transport has no code of its own before 2018 (C100) or ever (D100): the
// Guias' "9 - sem frete" for "transporte próprio".
inline std::string IndFrt(const std::string& modalidade, const TTabelaFreteEFD& t)
{
    std::string s = "CASE " + modalidade;
    for (int i = 0; i < 5; ++i) s += " WHEN " + std::to_string(i) + " THEN '" + t.Codigos[i] + "'";
    return s + " ELSE CAST(" + modalidade + " AS varchar) END";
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
