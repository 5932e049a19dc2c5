#pragma once
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace korvo::bench {

// The scratch months of the benchmarks, out of the way of the demo period:
// sales of 5 items each, spread over many participants and items.
inline constexpr int kEmpresa = 1;
inline constexpr int kAno = 2031;
inline constexpr int kItensPorDocumento = 5;

// The size and history of a run, from the environment:
// KORVO_BENCH_DOCUMENTOS documents per month (100,000 unless set) and
// KORVO_BENCH_HISTORICO months of other documents of the same size before
// March 2031 (none unless set), as a database holds after a few years.
struct TTamanho {
    int documentos;
    int historico;
    int participantes;  // distinct participants of the documents
    int itens;          // distinct items of their lines
};
const TTamanho& Tamanho();

struct TMesBench {
    int mes;                   // of kAno
    long long primeiroId;      // ids of its documents and items start above it
    int apuracao;              // its assessment period
    // Amounts added to every item (column = value list of the insert), for a
    // month in which every line carries them; empty for plain copies.
    const char* colunasExtra;
    const char* valoresExtra;
};

// The large month (March).
inline constexpr TMesBench kMesLargo{3, 900000000LL, 903103, "", ""};
// The same in May, in which every line also carries ICMS-ST, DIFAL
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

// One COPY of the month's item rows, in the generators' order, to stdout of
// the client: the yardstick of every generator. The month's documents are
// found first, as a list by the index of their issue date, so that it costs
// what the month holds, whatever the history. Bytes read, or -1 with erro.
int64_t CopiaItens(PGconn* conn, std::string& erro, const TMesBench& m = kMesLargo);
// The same month's raw item rows (the table's own, no view or join), in the same order.
int64_t CopiaItensCrus(PGconn* conn, std::string& erro, const TMesBench& m = kMesLargo);
// The yardsticks of a benchmark's runs, added: the times of the COPY and of
// the raw COPY, and the rows the COPY read (rows and index entries of the
// documents and of their items; -1 when the server's counts were not read).
struct TCopias {
    double seg = 0;
    double segCrua = 0;
    long long documentosLidos = 0;
    long long itensLidos = 0;
};
// Both, one after the other, adding each one's time and the COPY's rows read:
// the yardstick's bytes, or -1 with erro.
int64_t CopiasCronometradas(PGconn* conn, std::string& erro, TCopias& c, const TMesBench& m = kMesLargo);
// Prints beside the yardstick the raw COPY's time, the yardstick's ratio to
// it and the rows the yardstick read in a run.
void ContaCopias(benchmark::State& state, const TCopias& c);
int UltimoDia(const TMesBench& m);

// Runs one statement with its parameters; false with the server's message in erro.
bool Executa(PGconn* conn, const std::string& sql, const std::vector<std::string>& params, std::string& erro);

// Connects through the PG* variables and builds the month, its history (and
// its period row when asked) unless they are there; null with the reason in erro.
PGconn* AbreMes(const TMesBench& m, bool comPeriodo, std::string& erro);

// Builds the month in the database of conn unless it is already there.
bool PreparaMes(PGconn* conn, const TMesBench& m, std::string& erro);
// Adds the month's assessment period (a copy of the demo's November row) unless it is there.
bool PreparaPeriodo(PGconn* conn, const TMesBench& m, std::string& erro);

// A path for a file of the run in a folder of this process's own, made on
// first use and removed with everything in it when the process ends.
std::string CaminhoTemporario(const std::string& nome);

// The peak memory of a benchmark: the client's own (peak resident set since
// Inicia) and the server's (the largest sum, over samples taken every 50 ms,
// of the private memory of the database's backends and parallel workers;
// -1 when the server's processes cannot be read from here).
class TPicoMemoria {
public:
    void Inicia();
    void Para();
    double ClienteMb() const;
    double ServidorMb() const { return servidorKb_ < 0 ? -1 : static_cast<double>(servidorKb_) / 1024.0; }

private:
    std::atomic<bool> ativo_{false};
    std::thread amostrador_;
    long long servidorKb_ = -1;
};

// Adds the peaks and the run's size to the benchmark's counters.
void ContaMemoriaETamanho(benchmark::State& state, const TPicoMemoria& pico);

} // namespace korvo::bench
