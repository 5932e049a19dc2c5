#pragma once
// The demo company's November 2025 (its period 2 unless told) as a run's entry.
#include "core/DateTime.h"
#include "efd/engine/U_GeradorEFD.h"

#include <string>

namespace korvo::test {

inline void NovembroDoDemo(TGeradorEFD& g, const std::string& caminho, int idApuracao = 2)
{
    g.Entrada.CodigoEmpresa = 1;
    g.Entrada.IdApuracaoIcms = idApuracao;
    g.Entrada.DataInicial = EncodeDate(2025, 11, 1);
    g.Entrada.DataFinal = EncodeDate(2025, 11, 30);
    g.Entrada.CaminhoArquivo = caminho;
}

} // namespace korvo::test
