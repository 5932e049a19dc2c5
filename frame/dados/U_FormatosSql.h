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

// ---- exports --------------------------------------------------------------------
// The exit items (alias v, korvo_fis.v_nota_saida_icms) of an export invoice
// i: the sale notes of its containers' (k) finished orders (pd), each note's
// document read by its id among the notes of the containers that condicao
// picks (joined through the view alone, the planner hashed every item row of
// the table). condicao is written on a container's invoice (ii) and its notes'
// documents (nfk): a superset of what the query's own rules keep (the
// company's documents, the invoices the month's date rule can pick), so the
// rows are the same and the list is the month's, not every export's.
inline std::string ItensDaExportacao(const std::string& v)
{
    return " JOIN korvo_ven.container k ON k.id_invoice = i.id_invoice"
           " JOIN korvo_ven.pedido pd ON pd.numero_pedido = k.numero_pedido AND pd.situacao = 'F'"
           " JOIN korvo_mat.nota_saida ns ON ns.numero_pedido = k.numero_pedido"
           " JOIN korvo_fis.v_nota_saida_icms " + v + " ON " + v + ".sequencial_nota = ns.sequencial_nota ";
}
inline std::string DocumentoDeContainer(const std::string& v, const std::string& condicao)
{
    return " " + v + ".id_nota_fiscal = ANY (ARRAY(SELECT nfk.id_nota_fiscal FROM korvo_ven.container kk"
           " JOIN korvo_ven.invoice ii ON ii.id_invoice = kk.id_invoice"
           " JOIN korvo_mat.nota_saida nsk ON nsk.numero_pedido = kk.numero_pedido"
           " JOIN korvo_nfe.nota_fiscal nfk ON nfk.sequencial_nota = nsk.sequencial_nota WHERE " + condicao + ")) ";
}

} // namespace korvo::sql
