// The assessment steps of the period window's "Apurar" (ICMS-ST, DIFAL/FCP,
// own ICMS) on the large month, against one plain aggregate of the same item
// rows grouped by CFOP and CST, timed in the same run: the ratio is what counts
// on a shared machine.
#include "bench/efd_bench_setup.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <chrono>
#include <string>
#include <vector>

namespace korvo::bench {
namespace {

// The month's period row, shared with the whole-file benchmark.
const std::string kIdApuracao = std::to_string(kApuracao);

// Each step in a transaction of its own, as the window runs them; adds each
// step's seconds to segPasso.
bool Apura(PGconn* conn, double (&segPasso)[3], std::string& erro)
{
    const std::vector<std::string> id{kIdApuracao};
    const std::vector<std::string> icms{std::to_string(kEmpresa), "2031-03-01", "2031-03-31", kIdApuracao};
    const struct {
        const char* sql;
        const std::vector<std::string>& params;
    } passos[3] = {
        {"SELECT pkg_apuracao_icms_st.apurar_icms_st($1::numeric)", id},
        {"SELECT pkg_apuracao_difal.apurar_difal($1::numeric)", id},
        {"SELECT pkg_apuracao_icms.gerar_apuracao_icms($1::numeric, $2::timestamp, $3::timestamp, $4::numeric, 0, 1)",
         icms},
    };
    for (int i = 0; i < 3; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        if (!Executa(conn, passos[i].sql, passos[i].params, erro)) return false;
        segPasso[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    return true;
}

// The yardstick: one aggregate over the month's sales items.
bool Agrega(PGconn* conn, std::string& erro)
{
    const std::string sql = "SELECT v.cfop, v.cst_icms, count(*), sum(v.valor_contabil), sum(v.base_calculo_icms),"
                            " sum(v.valor_icms) FROM korvo_fis.v_nota_saida_icms v WHERE " +
                            std::string(kFiltroMes) + " GROUP BY v.cfop, v.cst_icms";
    return Executa(conn, sql.c_str(), {}, erro);
}

void BM_ApuracaoMes(benchmark::State& state)
{
    std::string erro;
    PGconn* conn = AbreMes(true, erro);
    if (!conn) {
        state.SkipWithError(erro.c_str());
        return;
    }
    double segApuracao = 0, segAgregado = 0, segPasso[3] = {0, 0, 0};
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const bool ok = Apura(conn, segPasso, erro);
        auto t1 = std::chrono::steady_clock::now();
        if (!ok || !Agrega(conn, erro)) {
            state.SkipWithError(erro.c_str());
            break;
        }
        auto t2 = std::chrono::steady_clock::now();
        segApuracao += std::chrono::duration<double>(t1 - t0).count();
        segAgregado += std::chrono::duration<double>(t2 - t1).count();
    }
    const double it = static_cast<double>(state.iterations());
    if (it > 0 && segAgregado > 0) {
        state.counters["assessment_s"] = segApuracao / it;
        state.counters["aggregate_s"] = segAgregado / it;
        state.counters["st_s"] = segPasso[0] / it;
        state.counters["difal_s"] = segPasso[1] / it;
        state.counters["icms_s"] = segPasso[2] / it;
        state.counters["assessment_over_aggregate"] = segApuracao / segAgregado;
    }
    PQfinish(conn);
}

} // namespace
} // namespace korvo::bench

BENCHMARK(korvo::bench::BM_ApuracaoMes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
