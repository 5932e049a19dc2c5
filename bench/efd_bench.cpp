// Lines per second of the EFD file form over a large streamed result.
// Run against a database given by the PG* environment variables, e.g. the
// demo cluster: PGHOST=build/pg-demo/sock PGPORT=55433 PGUSER=postgres PGDATABASE=korvo_demo build/bench/korvo_bench
#include "bench/efd_bench_setup.h"
#include "db/Database.h"
#include "db/Query.h"
#include "efd/engine/U_ArquivoEFD.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>

namespace {

void BM_EfdLines(benchmark::State& state)
{
    PGconn* conn = PQconnectdb("");
    if (PQstatus(conn) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(conn));
        PQfinish(conn);
        return;
    }
    korvo::TDatabase db("Data_Base");
    db.SetHandle(conn);
    const int rows = static_cast<int>(state.range(0));
    const std::string path = korvo::bench::CaminhoTemporario("linhas.txt");
    int64_t lines = 0;
    for (auto _ : state) {
        korvo::TArquivoEFD arq([](const std::string&, double) {});
        arq.Criar(path);
        korvo::TQuery q;
        q.UniDirectional = true;
        q.SQL().SetText("SELECT '1105' REG, g NUM_ITEM, 'M' || g COD_ITEM, 'Descricao do item ' || g DESCR, "
                        "to_char(g * 1.5, 'FM9999999999999990.00000') QTD, 'UN' UNID, "
                        "replace(to_char(g * 10.25, 'FM9999999999999990.00'), '.', ',') VL_ITEM "
                        "FROM generate_series(1, :n) g");
        q.ParamByName("n").SetInteger(rows);
        q.Open();
        arq.GravarRegistros(q);  // 1105 has seven fields
        arq.Fechar();
        lines += rows;
    }
    state.counters["lines_per_second"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    db.SetHandle(nullptr);
    PQfinish(conn);
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(BM_EfdLines)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
