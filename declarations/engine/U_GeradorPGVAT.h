#pragma once
#include "core/DateTime.h"
#include "declarations/engine/U_ArquivoDeclaracao.h"

#include <map>
#include <string>
#include <utility>

namespace korvo {

// What one PGVAT generation is asked to write.
struct TOpcoesPGVAT {
    int Empresa = 0;
    int IdApuracaoIcms = 0;
    TDateTime DataInicial;
    TDateTime DataFinal;
    std::string Arquivo;
    int Finalidade = 1;  // 1 original, 2 substitute
    TRegistroArquivo RegistrarArquivo;  // kept with the file when it is placed; none by default
};

struct TResultadoPGVAT : TResultadoDeclaracao {
    std::map<std::string, int> Registros;  // lines per record code
    int Linhas = 0;                        // lines of the file
    bool Inconsistencias = false;          // participants whose registration failed the check
};

// Writes the PGVAT file; it takes its place only when complete, and a refusal
// or a failure leaves an earlier file as it was. Knows no window.
class TGeradorPGVAT {
public:
    explicit TGeradorPGVAT(TOpcoesPGVAT opcoes = {}) : Opcoes(std::move(opcoes)) {}

    TOpcoesPGVAT Opcoes;

    // Writes and places the file, or tells why it was refused; raises on a failure.
    TResultadoPGVAT Executar();
};

// The inconsistency list of the last generation of this database session
// (the participants under scratch key 7), as the report reads it.
const std::string& SqlInconsistenciasPGVAT();

} // namespace korvo
