#pragma once
#include "core/DateTime.h"

#include <exception>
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

// A run's failure after its file's start found what an interrupted earlier
// run of the target left: raised in place of the failure, whose text it
// keeps, so that the window tells the note (TArquivoDestino::AvisoSobras)
// after the failure as after any other ending.
class EFalhaComAviso : public std::exception {
public:
    EFalhaComAviso(std::exception_ptr falha, std::string aviso);
    const char* what() const noexcept override { return texto_.c_str(); }
    const std::exception_ptr& Falha() const { return falha_; }
    const std::string& Aviso() const { return aviso_; }

private:
    std::exception_ptr falha_;
    std::string aviso_;
    std::string texto_;
};

// In a handler: the failure being handled goes on as it was when aviso is
// empty, else as EFalhaComAviso.
[[noreturn]] void RelancaComAviso(const std::string& aviso);
// The note a failure carries; empty when it carries none.
std::string AvisoDaFalha(const std::exception& falha);

// What a declaration's run tells the window that shows it, once it ends; a
// failure is raised instead, with no file placed.
struct TResultadoDeclaracao {
    bool ArquivoGerado = false;  // the file was put in place
    // Why nothing was written: a setting to fill in ("Informe ...") or typed
    // values to correct, for the window to show (as an error when
    // RecusaErro); empty when the run was not refused.
    std::string Recusa;
    bool RecusaErro = false;
    // What an interrupted earlier run of its target left (removed when the
    // file was placed, else still beside it), for the window to tell after
    // the run's result, a refusal's too (a failure carries it as
    // EFalhaComAviso); empty when none.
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
