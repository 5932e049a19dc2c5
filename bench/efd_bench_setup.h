#pragma once
#include <libpq-fe.h>

#include <string>
#include <vector>

namespace korvo::bench {

// The scratch month of the block C benchmark.
inline constexpr int kEmpresa = 1;
inline constexpr int kAno = 2031;
inline constexpr int kMes = 3;
inline constexpr int kDocumentos = 100000;
inline constexpr int kItensPorDocumento = 5;
inline constexpr const char* kFiltroMes =
    "v.codigo_empresa = 1 AND v.data_emissao >= TIMESTAMP '2031-03-01' AND v.data_emissao < TIMESTAMP '2031-04-01'";

// The assessment period of the scratch month, for a run of the whole file.
inline constexpr int kApuracao = 903103;

// Runs one statement with its parameters; false with the server's message in erro.
bool Executa(PGconn* conn, const std::string& sql, const std::vector<std::string>& params, std::string& erro);

// Connects through the PG* variables and builds the month (and its period
// row when asked) unless they are there; null with the reason in erro.
PGconn* AbreMes(bool comPeriodo, std::string& erro);

// Builds the month in the database of conn unless it is already there.
bool PreparaMes(PGconn* conn, std::string& erro);
// Adds the month's assessment period (a copy of the demo's November row) unless it is there.
bool PreparaPeriodo(PGconn* conn, std::string& erro);

} // namespace korvo::bench
