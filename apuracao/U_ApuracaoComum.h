#pragma once
// What the period window, the partial-assessment window and their dialogs
// share: the history search, the payment checks of a tax due and the
// memory-only summaries.
#include <string>

class QWidget;

namespace korvo {

class TField;
class TQuery;
class TUpdateSQL;

// The ICMS histories offered by the search dialogs, by description.
extern const char* const kPesquisaHistoricoIcmsSql;

// A DIFAL/FCP summary of one assessment (:p_id_apuracao_icms) and origin
// (:origem): the rows' entries summed by kind of history (i), the row's own
// figures (v: "SELECT ... FROM korvo_fis.apuracao_difal d JOIN i ..."), their
// debit, credit and subtotal, then the balance columns given, by UF.
std::string ResumoDifalSql(const char* linhas, const char* saldos);

// The three payment fields of a tax due: obligation, revenue code, due date.
void ExigePagamento(TField& obrigacao, TField& receita, TField& vencimento, const std::string& imposto);

// Every UF row of a summary with tax to pay in the column; the cursor goes back
// to the first row and the grid repaints, also when a check fails.
void ExigePagamentoPorUF(TQuery& q, const char* coluna, const std::string& imposto, QWidget* grade);

// A summary whose rows are edited but never written through the cached updates.
void SomenteMemoria(TQuery& q, TUpdateSQL& upd);

} // namespace korvo
