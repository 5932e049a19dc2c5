#pragma once
#include "core/DateTime.h"
#include "declarations/engine/U_ArquivoDeclaracao.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korvo {

// The PGVAT's own options.
struct TOpcoesPGVAT {
    int Finalidade = 1;  // 1 original, 2 substitute
};

// A record of the PGVAT file, declared once: its fields in file order (REG
// first), each by the name its query gives the column, and that query. The
// lines the generator composes (a block's closing, 9990, 9999 and the 9900
// lines of block 9 itself) take no query of their own; the 9900 query gives
// the other records' counts.
struct TRegistroPGVAT {
    std::string Codigo;
    std::vector<std::string> Campos;
    std::string Sql;  // empty for a composed line

    int NumeroCampos() const { return static_cast<int>(Campos.size()); }
};

// The records, in file order.
const std::vector<TRegistroPGVAT>& RegistrosPGVAT();
// The record of a code; std::logic_error for a code the file has not.
const TRegistroPGVAT& RegistroPGVAT(const std::string& codigo);

struct TResultadoPGVAT : TResultadoDeclaracao {
    std::map<std::string, int> Registros;  // lines per record code
    int Linhas = 0;                        // lines of the file
    bool Inconsistencias = false;          // participants whose registration failed the check
};

class TGeracaoPGVAT;

// Writes the PGVAT file (its engine: TGeracaoPGVAT); it takes its place only
// when complete, and a refusal or a failure leaves an earlier file as it was.
// Knows no window.
class TGeradorPGVAT : public TGeradorDeclaracao {
public:
    explicit TGeradorPGVAT(TPedidoDeclaracao pedido = {}, TOpcoesPGVAT opcoes = {}) : Opcoes(opcoes)
    {
        Pedido = std::move(pedido);
    }

    TOpcoesPGVAT Opcoes;

    const TResultadoPGVAT& Executar() override;

private:
    TResultadoPGVAT resultado_;
};

// The inconsistency list of the last generation of this database session
// (the participants under scratch key 7), as the report reads it.
const std::string& SqlInconsistenciasPGVAT();

} // namespace korvo
