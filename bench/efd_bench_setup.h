#pragma once
#include <libpq-fe.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvo::bench {

// The scratch months of the benchmarks: 100,000 sales of 5 items each, out of
// the way of the demo period.
inline constexpr int kEmpresa = 1;
inline constexpr int kAno = 2031;
inline constexpr int kDocumentos = 100000;
inline constexpr int kItensPorDocumento = 5;

struct TMesBench {
    int mes;                   // of kAno
    long long primeiroId;      // ids of its documents and items start above it
    int apuracao;              // its assessment period
    // Amounts added to every item (column = value list of the insert), for a
    // month in which every line carries them; empty for plain copies.
    const char* colunasExtra;
    const char* valoresExtra;
};

// The large month (March): copies of demo document 1 and its first item.
inline constexpr TMesBench kMesLargo{3, 900000000LL, 903103, "", ""};
// A copy of it in May in which every line also carries ICMS-ST, DIFAL
// (destination and sender shares) and FCP.
inline constexpr TMesBench kMesStDifal{
    5, 910000000LL, 903105,
    ", base_calculo_icms_st, aliquota_icms_st, valor_icms_st, valor_icms_inter_uf_destino,"
    " valor_icms_inter_uf_rem, valor_combate_pobreza",
    ", 100.00, 18.00, 18.00, 7.00, 1.00, 2.00"};

// The condition on the view row v that selects the month's items.
std::string FiltroMes(const TMesBench& m);
// Its first and last day, as 'YYYY-MM-DD'.
std::string InicioMes(const TMesBench& m);
std::string FimMes(const TMesBench& m);

// One COPY of the large month's item rows, in the generators' order, to stdout
// of the client: the yardstick of every generator. Bytes read, or -1 with erro.
int64_t CopiaItens(PGconn* conn, std::string& erro);
int UltimoDia(const TMesBench& m);

// Runs one statement with its parameters; false with the server's message in erro.
bool Executa(PGconn* conn, const std::string& sql, const std::vector<std::string>& params, std::string& erro);

// Connects through the PG* variables and builds the month (and its period
// row when asked) unless they are there; null with the reason in erro.
PGconn* AbreMes(const TMesBench& m, bool comPeriodo, std::string& erro);

// Builds the month in the database of conn unless it is already there.
bool PreparaMes(PGconn* conn, const TMesBench& m, std::string& erro);
// Adds the month's assessment period (a copy of the demo's November row) unless it is there.
bool PreparaPeriodo(PGconn* conn, const TMesBench& m, std::string& erro);

} // namespace korvo::bench
