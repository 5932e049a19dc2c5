#pragma once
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

} // namespace korvo
