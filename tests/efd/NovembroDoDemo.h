#pragma once
// The demo company's November (of 2025 and its period 2 unless told) as a run's entry.
#include "core/DateTime.h"
#include "efd/engine/U_GeradorEFD.h"
#include "support/PgTest.h"

#include <string>

namespace korvo::test {

inline void NovembroDoDemo(TGeradorEFD& g, const std::string& caminho, int idApuracao = 2, int ano = 2025)
{
    g.Entrada.CodigoEmpresa = 1;
    g.Entrada.IdApuracaoIcms = idApuracao;
    g.Entrada.DataInicial = EncodeDate(ano, 11, 1);
    g.Entrada.DataFinal = EncodeDate(ano, 11, 30);
    g.Entrada.CaminhoArquivo = caminho;
}

// The demo's documents and its period of November (period 2) moved `anos`
// years back, for the layouts of earlier years.
inline void RecuaNovembroDoDemo(PGconn* conn, int anos)
{
    const std::string a = "make_interval(years => " + std::to_string(anos) + ")";
    Exec(conn, "UPDATE korvo_nfe.nota_fiscal SET data_emissao = data_emissao - " + a +
                   ", data_saida_entrada = data_saida_entrada - " + a);
    Exec(conn, "UPDATE korvo_fis.apuracao_icms SET data_inicial = data_inicial - " + a +
                   ", data_final = data_final - " + a + " WHERE id_apuracao_icms = 2");
}

} // namespace korvo::test
