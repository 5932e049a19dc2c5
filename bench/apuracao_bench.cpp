// The assessment steps of the period window's "Apurar" (the one read of the
// month's items that the run's steps share, then FEEF, Fundersul,
// Fundeinfra, ICMS-ST, DIFAL/FCP, own ICMS) on a large month, against one
// plain aggregate of the same item rows grouped by CFOP and CST and one COPY
// of them, timed in the same run: the ratios are what counts on a shared machine. The argument
// picks the month: 0 the large month, 1 its copy in which every line carries
// ST, DIFAL and FCP (the steps' line filters leave nothing out).
#include "bench/efd_bench_setup.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <chrono>
#include <string>
#include <vector>

namespace korvo::bench {
namespace {

constexpr int kPassos = 7;
const char* const kNomesPassos[kPassos] = {"items", "feef", "fundersul", "fundeinfra", "st", "difal", "icms"};
constexpr int kPrimeiroPassoVendas = 4;

// Each step in a transaction of its own, as the window runs them, between the
// run's read of the month and its end; adds each step's seconds to segPasso
// (the end's to the read's). The contributions have no categories in the
// demo data: they run in one transaction that gives the month's category an
// adjustment of each kind and is rolled back, so that they read and sum the
// month as a company that owes them would, and leave nothing behind.
bool Apura(PGconn* conn, const TMesBench& m, double (&segPasso)[kPassos], std::string& erro)
{
    const std::string idApuracao = std::to_string(m.apuracao), empresa = std::to_string(kEmpresa);
    const std::vector<std::string> id{idApuracao};
    const std::vector<std::string> periodo{empresa, InicioMes(m), FimMes(m), idApuracao};
    const std::vector<std::string> mes{empresa, InicioMes(m), FimMes(m)};
    const struct {
        const char* sql;
        const std::vector<std::string>& params;
    } passos[kPassos] = {
        {"SELECT pkg_apuracao_icms.preparar_movimento_apuracao($1::numeric, $2::timestamp, $3::timestamp)", mes},
        {"SELECT pkg_apuracao_icms.apurar_feef($1::numeric, $2::timestamp, $3::timestamp, $4::numeric, 0, 1)", periodo},
        {"SELECT pkg_apuracao_icms.apurar_fundersul($1::numeric, $2::timestamp, $3::timestamp, $4::numeric, 0, 1)",
         periodo},
        {"SELECT pkg_apuracao_icms.apurar_fundeinfra($1::numeric, $2::timestamp, $3::timestamp, $4::numeric, 0, NULL)",
         periodo},
        {"SELECT pkg_apuracao_icms_st.apurar_icms_st($1::numeric)", id},
        {"SELECT pkg_apuracao_difal.apurar_difal($1::numeric)", id},
        {"SELECT pkg_apuracao_icms.gerar_apuracao_icms($1::numeric, $2::timestamp, $3::timestamp, $4::numeric, 0, 1)",
         periodo},
    };
    const std::string categorias =
        "INSERT INTO korvo_ven.categoria_ajustes_efd (categoria, uf, finalidade, id_historico_icms, codigo_ajuste,"
        " percentual) SELECT d.categoria, e.uf, f.f, (SELECT min(h.id_historico_icms) FROM korvo_fis.historico_icms h),"
        " NULL, 1 FROM korvo_nfe.nota_fiscal d JOIN korvo_fis.empresa e ON e.codigo_empresa = d.codigo_empresa,"
        " (VALUES ('FE'), ('FU'), ('FI')) f (f) WHERE d.id_nota_fiscal = 1 ON CONFLICT DO NOTHING";
    bool ok = true;
    for (int i = 0; i < kPassos && ok; ++i) {
        if (i == 1) ok = Executa(conn, "BEGIN", {}, erro) && Executa(conn, categorias, {}, erro);
        if (ok && i == kPrimeiroPassoVendas) ok = Executa(conn, "ROLLBACK", {}, erro);
        if (!ok) break;
        auto t0 = std::chrono::steady_clock::now();
        if (!Executa(conn, passos[i].sql, passos[i].params, erro)) {
            std::string ignorado;
            Executa(conn, "ROLLBACK", {}, ignorado);
            ok = false;
            break;
        }
        segPasso[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // The run's end, also after a failed step.
    auto t0 = std::chrono::steady_clock::now();
    std::string erroFim;
    const bool fimOk = Executa(conn, "SELECT pkg_apuracao_icms.descartar_movimento_apuracao()", {}, erroFim);
    segPasso[0] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (ok && !fimOk) erro = erroFim;
    return ok && fimOk;
}

// The yardstick: one aggregate over the month's sales items.
bool Agrega(PGconn* conn, const TMesBench& m, std::string& erro)
{
    const std::string sql = "SELECT v.cfop, v.cst_icms, count(*), sum(v.valor_contabil), sum(v.base_calculo_icms),"
                            " sum(v.valor_icms) FROM korvo_fis.v_nota_saida_icms v WHERE " +
                            FiltroMes(m) + " GROUP BY v.cfop, v.cst_icms";
    return Executa(conn, sql, {}, erro);
}

void BM_ApuracaoMes(benchmark::State& state)
{
    const TMesBench& m = state.range(0) == 0 ? kMesLargo : kMesStDifal;
    state.SetLabel(state.range(0) == 0 ? "large month" : "every line with ST, DIFAL and FCP");
    std::string erro;
    PGconn* conn = AbreMes(m, true, erro);
    if (!conn) {
        state.SkipWithError(erro.c_str());
        return;
    }
    double segAgregado = 0, segPasso[kPassos] = {};
    TCopias copias;
    TPicoMemoria pico;
    pico.Inicia();
    for (auto _ : state) {
        const bool ok = Apura(conn, m, segPasso, erro);
        auto t1 = std::chrono::steady_clock::now();
        if (!ok || !Agrega(conn, m, erro)) {
            state.SkipWithError(erro.c_str());
            break;
        }
        auto t2 = std::chrono::steady_clock::now();
        if (CopiasCronometradas(conn, erro, copias, m) < 0) {
            state.SkipWithError(erro.c_str());
            break;
        }
        segAgregado += std::chrono::duration<double>(t2 - t1).count();
    }
    pico.Para();
    const double it = static_cast<double>(state.iterations());
    if (it > 0 && segAgregado > 0) {
        double passos = 0, vendas = 0;
        for (int i = 0; i < kPassos; ++i) {
            passos += segPasso[i];
            if (i == 0 || i >= kPrimeiroPassoVendas) vendas += segPasso[i];
            state.counters[std::string(kNomesPassos[i]) + "_over_aggregate"] = segPasso[i] / segAgregado;
        }
        state.counters["aggregate_s"] = segAgregado / it;
        state.counters["assessment_s"] = passos / it;
        // The three steps that read every line of the month (ST, DIFAL, ICMS)
        // with the read they share, and the whole run with the contributions.
        state.counters["st_difal_icms_over_aggregate"] = vendas / segAgregado;
        state.counters["assessment_over_aggregate"] = passos / segAgregado;
        state.counters["copy_s"] = copias.seg / it;
        state.counters["assessment_over_copy"] = passos / copias.seg;
        ContaCopias(state, copias);
        ContaMemoriaETamanho(state, pico);
    }
    PQfinish(conn);
}

} // namespace
} // namespace korvo::bench

BENCHMARK(korvo::bench::BM_ApuracaoMes)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
