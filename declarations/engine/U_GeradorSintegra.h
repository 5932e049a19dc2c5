#pragma once
#include "core/DateTime.h"
#include "declarations/engine/U_ArquivoDeclaracao.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korvo {

// The Sintegra's own options.
struct TOpcoesSintegra {
    std::string UfEmpresa;        // "MS" adds the Mato Grosso do Sul records of register 88
    std::string UfParceiro;       // partner-state filter; empty for all
    bool Registros54e75 = false;
    bool Registro74 = false;
    TDateTime DataBase;           // inventory base date; 0 when none
    bool Registro88Grf = false;
    int IdentNatureza = 3;        // 1, 2 or 3
    int Finalidade = 1;           // 1 normal, 2 rectification
    bool Entradas = true;
    bool Saidas = true;
};

// What it wrote: the lines of each register type, the side-file lines. Its
// notes of leftovers have a line for each file whose start removed some.
struct TResultadoSintegra : TResultadoDeclaracao {
    std::map<std::string, int> Totais;   // "10", "50", ... "88", "99" (the grand total)
    std::vector<std::string> Inconsistencias54;
    std::vector<std::string> Inconsistencias71;
};

// The side files beside the generated file.
std::string ArquivoInconsistencia54(const std::string& arquivo);
std::string ArquivoInconsistencia71(const std::string& arquivo);

class TGeracaoSintegra;

// Writes the Sintegra file and its side files (its engine: TGeracaoSintegra).
// The file takes its place only when complete; on a refusal or any failure
// the earlier files stay as they were. Knows no window.
class TGeradorSintegra : public TGeradorDeclaracao {
public:
    explicit TGeradorSintegra(TPedidoDeclaracao pedido = {}, TOpcoesSintegra opcoes = {}) : Opcoes(std::move(opcoes))
    {
        Pedido = std::move(pedido);
    }

    TOpcoesSintegra Opcoes;

    const TResultadoSintegra& Executar() override;

private:
    TResultadoSintegra resultado_;
};

} // namespace korvo
