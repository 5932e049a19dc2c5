#pragma once
// What the period window and the partial-assessment window both store from
// their balances.
#include "core/DateTime.h"
#include "core/Variant.h"

#include <string>

namespace korvo {

class TQuery;

// Writes the IPI assessment of a period row or partial (id) from the IPI
// columns of its ICMS/IPI summary and the row's own columns; inserts the row
// of KORVO_FIS.APURACAO_IPI when it does not exist yet. No commit of its own.
void GravaApuracaoIpi(TQuery& linha, TQuery& resumo, const Variant& id, TDateTime dataApuracao);

// Stores the totals of every UF of an ICMS-ST summary in its row.
void GravaTotaisIcmsSt(TQuery& resumo);

// Stores the totals of every UF of a DIFAL summary in its row; with
// comPagamento also the row's payment fields (obligation, revenue code, due date).
void GravaTotaisDifal(TQuery& resumo, bool comPagamento);

// Runs a server step of an assessment and stamps the period row or partial
// (linha) with the user and time of the run, in one transaction; the row then
// shows what is stored. The caller saves a pending edit before. On failure
// rolls back and leaves the row in edit; on success the row is edited again.
void ExecutaPassoApuracao(TQuery& linha, TQuery& passo);

// The month's items of a company's consolidated set read once for the server
// steps of one assessment run (every step then sums them instead of the
// items): from construction until the object goes, also when a step fails.
// A step called outside such a run reads the items itself.
class TMovimentoApuracao {
public:
    TMovimentoApuracao(const Variant& codigoEmpresa, TDateTime dataInicial, TDateTime dataFinal);
    ~TMovimentoApuracao();
    TMovimentoApuracao(const TMovimentoApuracao&) = delete;
    TMovimentoApuracao& operator=(const TMovimentoApuracao&) = delete;
};

// The period row or partial (linha) as stored now, without pending changes.
void RecarregaLinhaApuracao(TQuery& linha);

// Stamps the period with the user and time of a generated file of a kind
// ("EFD", "GIA", "SINTEGRA", "DMA", "DIME" or "PGVAT") and keeps the file's
// bytes in the kind's column; the caller commits it together with the file's
// placing.
void RegistraArquivoApuracao(const Variant& idApuracao, const std::string& tipo, const std::string& conteudo);

} // namespace korvo
