#pragma once
// What the period window, the partial-assessment window and their dialogs
// share: the history search, the payment checks of a tax due and the
// memory-only summaries.
#include "core/DateTime.h"
#include "core/Exceptions.h"

#include <string>
#include <vector>

class QColor;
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

// The states whose companies file the declaration ("DIME", "DMA", "DIEF", ...);
// empty for one filed in every state.
std::vector<std::string> EstadosDaDeclaracao(const std::string& declaracao);
bool EntregaDeclaracao(const std::string& declaracao, const std::string& uf);

// The three payment fields of a tax due: obligation, revenue code, due date;
// a tax is not due before the period it pays has ended (fimPeriodo, its last day).
void ExigePagamento(TField& obrigacao, TField& receita, TField& vencimento, const std::string& imposto,
                    TDateTime fimPeriodo);

// Every UF row of a summary with tax to pay in the column; the cursor goes back
// to the first row and the grid repaints. When a check fails, the row it names
// stays current and is brought into sight.
void ExigePagamentoPorUF(TQuery& q, const char* coluna, const std::string& imposto, QWidget* grade, TDateTime fimPeriodo);

// The text colour of a payment field while it can be typed in; a disabled
// field keeps the platform's greyed look, so that it reads as locked.
void CorTexto(QWidget* w, const QColor& cor);

// Another session changed a payment field of a UF row that this window changed too.
class EPagamentoAlterado : public Exception {
public:
    using Exception::Exception;
};

// The table a summary's payment fields are stored in.
enum class TPagamentoUF { IcmsST, Difal };

// Makes q save the payment fields of its UF rows when a row is posted: only
// the fields typed since the row was read or last saved, each only when the
// stored value is still the one read (else EPagamentoAlterado naming the tax
// and the UF, nothing written). A posted row becomes the new point of comparison.
void GravaPagamentoAoPostar(TQuery& q, TPagamentoUF tabela, const std::string& imposto);

// A summary whose rows are edited but never written through the cached updates.
void SomenteMemoria(TQuery& q, TUpdateSQL& upd);

} // namespace korvo
