// Block C, and the whole file, of a large month with the real generator,
// against the same item rows copied out by COPY: time, lines per second,
// peak memory and the ratio.
//
// The month (March 2031 of company 1, out of the way of the demo period) and
// its history are built server-side once from copies of demo document 1, its
// participant and its first item, and reused by later runs of the same size.
#include "bench/efd_bench_setup.h"

#include "core/DateTime.h"
#include "core/Variant.h"
#include "db/Database.h"
#include "efd/engine/U_GeradorEFD.h"
#include "frame/U_RotinasBanco.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace korvo::bench {
namespace {

// Ends a timed generation begun at t0 with one COPY of the same item rows
// and one of their raw rows: adds the times and the rows read; false, with the run marked
// failed, when a COPY fails.
bool CopiaDepoisDaGeracao(PGconn* conn, benchmark::State& state, std::chrono::steady_clock::time_point t0,
                          double& segGeracao, TCopias& copias, int64_t& bytes)
{
    std::string erro;
    const auto t1 = std::chrono::steady_clock::now();
    bytes = CopiasCronometradas(conn, erro, copias);
    if (bytes < 0) {
        state.SkipWithError(erro.c_str());
        return false;
    }
    segGeracao += std::chrono::duration<double>(t1 - t0).count();
    return true;
}

void BM_EfdBlocoCMes(benchmark::State& state)
{
    std::string erro;
    PGconn* conn = AbreMes(kMesLargo, false, erro);
    if (!conn) {
        state.SkipWithError(erro.c_str());
        return;
    }
    TDatabase db("Data_Base");
    db.SetHandle(conn);
    const std::string path = CaminhoTemporario("bloco_c.txt");
    TPicoMemoria pico;
    pico.Inicia();
    double segGeracao = 0;
    TCopias copias;
    int64_t linhas = 0, bytes = 0;
    for (auto _ : state) {
        LimpaClausulaIN(20);
        InsereClausulaIN(20, Variant(kEmpresa));
        auto t0 = std::chrono::steady_clock::now();
        {
            TGeradorEFD g;
            g.Entrada.CodigoEmpresa = kEmpresa;
            g.Entrada.DataInicial = EncodeDate(kAno, kMesLargo.mes, 1);
            g.Entrada.DataFinal = EncodeDate(kAno, kMesLargo.mes, UltimoDia(kMesLargo));
            g.Entrada.CaminhoArquivo = path;
            g.Arquivo().Criar(path);
            g.BlocoC();
            linhas = g.Arquivo().LinhasArquivo();
            g.Arquivo().Fechar();
        }
        if (!CopiaDepoisDaGeracao(conn, state, t0, segGeracao, copias, bytes)) break;
    }
    pico.Para();
    const double it = static_cast<double>(state.iterations());
    if (it > 0 && copias.seg > 0) {
        state.counters["generation_s"] = segGeracao / it;
        state.counters["copy_s"] = copias.seg / it;
        state.counters["lines"] = static_cast<double>(linhas);
        state.counters["lines_per_second"] = static_cast<double>(linhas) * it / segGeracao;
        state.counters["copy_bytes"] = static_cast<double>(bytes);
        state.counters["generation_over_copy"] = segGeracao / copias.seg;
        ContaCopias(state, copias);
        ContaMemoriaETamanho(state, pico);
    }
    db.SetHandle(nullptr);
    PQfinish(conn);
    std::remove(path.c_str());
}

// The generator with each block's call timed (block 0 with the code
// registrations it runs); what the run does around the blocks (keys, block 9,
// the inconsistency check, putting the file in place) is the rest.
class TGeradorCronometrado : public TGeradorEFD {
public:
    using TGeradorEFD::TGeradorEFD;
    static constexpr int kBlocos = 9;
    static constexpr const char* kNomes[kBlocos] = {"0", "B", "C", "D", "E", "G", "H", "K", "1"};
    double seg[kBlocos] = {};

    void Bloco0() override { Mede(0, [this] { TGeradorEFD::Bloco0(); }); }
    void BlocoB() override { Mede(1, [this] { TGeradorEFD::BlocoB(); }); }
    void BlocoC() override { Mede(2, [this] { TGeradorEFD::BlocoC(); }); }
    void BlocoD() override { Mede(3, [this] { TGeradorEFD::BlocoD(); }); }
    void BlocoE() override { Mede(4, [this] { TGeradorEFD::BlocoE(); }); }
    void BlocoG() override { Mede(5, [this] { TGeradorEFD::BlocoG(); }); }
    void BlocoH() override { Mede(6, [this] { TGeradorEFD::BlocoH(); }); }
    void BlocoK() override { Mede(7, [this] { TGeradorEFD::BlocoK(); }); }
    void Bloco1() override { Mede(8, [this] { TGeradorEFD::Bloco1(); }); }

private:
    void Mede(int i, const std::function<void()>& bloco)
    {
        auto t0 = std::chrono::steady_clock::now();
        bloco();
        seg[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
};

// The whole file of the large month (every block) in the layout of the
// argument (0: "019", 1: "018", 2: "016"), beside the COPY of its item rows in the same run.
void BM_EfdArquivoMes(benchmark::State& state)
{
    static const char* const leiautes[] = {"019", "018", "016"};
    const std::string leiaute = leiautes[state.range(0)];
    state.SetLabel(leiaute);
    std::string erro;
    PGconn* conn = AbreMes(kMesLargo, true, erro);
    if (!conn) {
        state.SkipWithError(erro.c_str());
        return;
    }
    TDatabase db("Data_Base");
    db.SetHandle(conn);
    const char* pasta = std::getenv("KORVO_BENCH_ARQUIVOS");
    const std::string path = pasta ? std::string(pasta) + "/korvo_bench_efd_" + leiaute + ".txt"
                                   : CaminhoTemporario("arquivo_" + leiaute + ".txt");
    TPicoMemoria pico;
    pico.Inicia();
    TCopias copias;
    double segGeracao = 0, segBloco[TGeradorCronometrado::kBlocos] = {};
    int64_t linhas = 0, bytes = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        {
            TGeradorCronometrado g(CatalogoEFD(leiaute));
            g.Entrada.CodigoEmpresa = kEmpresa;
            g.Entrada.IdApuracaoIcms = kMesLargo.apuracao;
            g.Entrada.DataInicial = EncodeDate(kAno, kMesLargo.mes, 1);
            g.Entrada.DataFinal = EncodeDate(kAno, kMesLargo.mes, UltimoDia(kMesLargo));
            g.Entrada.CaminhoArquivo = path;
            if (!g.Executar().ArquivoGerado) {
                state.SkipWithError("the file was not written");
                break;
            }
            linhas = g.Arquivo().LinhasArquivo();
            for (int i = 0; i < TGeradorCronometrado::kBlocos; ++i) segBloco[i] += g.seg[i];
        }
        if (!CopiaDepoisDaGeracao(conn, state, t0, segGeracao, copias, bytes)) break;
    }
    pico.Para();
    const double it = static_cast<double>(state.iterations());
    if (it > 0 && copias.seg > 0 && segGeracao > 0) {
        double blocos = 0;
        for (int i = 0; i < TGeradorCronometrado::kBlocos; ++i) {
            blocos += segBloco[i];
            state.counters[std::string("block_") + TGeradorCronometrado::kNomes[i] + "_over_copy"] = segBloco[i] / copias.seg;
        }
        state.counters["rest_over_copy"] = (segGeracao - blocos) / copias.seg;
        state.counters["generation_s"] = segGeracao / it;
        state.counters["copy_s"] = copias.seg / it;
        state.counters["lines"] = static_cast<double>(linhas);
        state.counters["lines_per_second"] = static_cast<double>(linhas) * it / segGeracao;
        state.counters["generation_over_copy"] = segGeracao / copias.seg;
        ContaCopias(state, copias);
        ContaMemoriaETamanho(state, pico);
    }
    db.SetHandle(nullptr);
    PQfinish(conn);
    if (!pasta) std::remove(path.c_str());
}

} // namespace
} // namespace korvo::bench

// Each run is long (a whole month); one iteration is enough and keeps the
// peak memory that of a single generation.
BENCHMARK(korvo::bench::BM_EfdBlocoCMes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(korvo::bench::BM_EfdArquivoMes)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
