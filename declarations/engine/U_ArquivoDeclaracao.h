#pragma once
#include "core/DateTime.h"

#include <functional>
#include <string>

namespace korvo {

class TArquivoDestino;

// What the database keeps of a finished declaration file (the period's stamp
// and its stored copy): it gets the file's bytes.
using TRegistroArquivo = std::function<void(const std::string& conteudo)>;

// Puts the closed file in place together with what registrar writes: in the
// run's transaction when one is open (the run commits it, and a failed commit
// takes the file back out), else in one of its own, committed once the file
// is in place. When either fails, neither stays. Without registrar the file
// is only put in place.
void ColocaArquivo(TArquivoDestino& arquivo, const TRegistroArquivo& registrar);

// What a declaration's run tells the window that shows it, once it ends; a
// failure is raised instead, with no file placed.
struct TResultadoDeclaracao {
    bool ArquivoGerado = false;  // the file was put in place
    // Why nothing was written: a setting to fill in ("Informe ...") or typed
    // values to correct, for the window to show (as an error when
    // RecusaErro); empty when the run was not refused.
    std::string Recusa;
    bool RecusaErro = false;
    // What the file's start removed of an interrupted earlier run of its
    // target, for the window to tell after the run's result (a refusal's
    // too); empty when none.
    std::string AvisoSobras;
};

// What every declaration run is asked for: the company, the period, the
// file's path and what the database keeps with the file.
struct TPedidoDeclaracao {
    int Empresa = 0;
    int IdApuracaoIcms = 0;  // the period row; 0 for a declaration that reads none
    TDateTime DataInicial;
    TDateTime DataFinal;
    std::string Arquivo;
    TRegistroArquivo RegistrarArquivo;  // kept with the file when it is placed; none by default
};

// The six declarations' generators: each is asked for a run (Pedido), takes
// its declaration's own options (its Opcoes) and tells its outcome. Knows no
// window.
class TGeradorDeclaracao {
public:
    virtual ~TGeradorDeclaracao() = default;

    TPedidoDeclaracao Pedido;

    // Writes and places the file, or tells why it was refused; raises on a
    // failure. The outcome is the generator's own until its next run.
    virtual const TResultadoDeclaracao& Executar() = 0;
};

} // namespace korvo
