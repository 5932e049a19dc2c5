// The state declarations of the large month, each beside one COPY of the
// month's item rows in the same run: time, peak memory and the ratio.
//
// The month is the one of the block C benchmark (March 2031 of company 1,
// with its period row). GIA, Sintegra and PGVAT are company 1's own (São
// Paulo); the DMA, DIME and DIEF engines read the month of company 1 as well,
// which takes a registration of their state for the run, with a fiscal-year
// setting of 2031 added for its accountant when the demo has none. With KORVO_BENCH_ARQUIVOS set to a folder, each file is kept
// there (named after the declaration) to compare runs byte for byte.
#include "bench/efd_bench_setup.h"

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "db/Database.h"
#include "db/Query.h"
#include "declarations/engine/U_ConsultasGIA.h"
#include "declarations/engine/U_GeradorDIEF.h"
#include "declarations/engine/U_GeradorDIME.h"
#include "declarations/engine/U_GeradorDMA.h"
#include "declarations/engine/U_GeradorGIA.h"
#include "declarations/engine/U_GeradorPGVAT.h"
#include "declarations/engine/U_GeradorSintegra.h"
#include "declarations/engine/U_MesDeclaracao.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace korvo::bench {
namespace {

// The accountant the DMA, DIME and DIEF ask for, in a fiscal year of the month.
bool PreparaExercicio(PGconn* conn, std::string& erro)
{
    return Executa(conn,
                   "INSERT INTO korvo_fis.configuracao_exercicio (codigo_empresa, ano, contador_nome, contador_crc,"
                   " contador_cpf, data_inicio, data_final, end_escritorio_contabil, num_escritorio_contabil,"
                   " bairro_escritorio_contabil, cep_escritorio_contabil, fone_escritorio_contabil)"
                   " SELECT $1::numeric, $2::numeric, 'Contador do Benchmark', 'SP12345', '111.444.777-35',"
                   " make_date($2::integer, 1, 1), make_date($2::integer, 12, 31), 'Rua do Teste', '1', 'Centro',"
                   " e.cep, e.fone FROM korvo_fis.empresa e WHERE e.codigo_empresa = $1::numeric"
                   " ON CONFLICT (codigo_empresa, ano) DO NOTHING",
                   {std::to_string(kEmpresa), std::to_string(kAno)}, erro);
}

TDateTime Inicio() { return EncodeDate(kAno, kMesLargo.mes, 1); }
TDateTime Fim() { return EncodeDate(kAno, kMesLargo.mes, UltimoDia(kMesLargo)); }

// The large month's request, the same for every declaration.
TPedidoDeclaracao PedidoDoMes(const std::string& arquivo)
{
    TPedidoDeclaracao p;
    p.Empresa = kEmpresa;
    p.IdApuracaoIcms = kMesLargo.apuracao;
    p.DataInicial = Inicio();
    p.DataFinal = Fim();
    p.Arquivo = arquivo;
    return p;
}

using TGera = std::function<void(const std::string& arquivo)>;

// Item rows read by sequential scans so far, as the server's statistics count
// them (the session's own counts flushed first); -1 when the server cannot
// tell. A declaration that reads the month by its documents reads none, how
// many other months the table holds.
long long ItensLidosEmSequencia(PGconn* conn)
{
    PQclear(PQexec(conn, "SELECT pg_stat_force_next_flush()"));
    PGresult* r = PQexec(conn, "SELECT pg_stat_clear_snapshot(), COALESCE(seq_tup_read, 0) FROM pg_stat_user_tables"
                               " WHERE relid = 'korvo_nfe.item_nota'::regclass");
    long long n = -1;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) n = std::stoll(PQgetvalue(r, 0, 1));
    PQclear(r);
    return n;
}

// A refused run has no file to measure.
void Gerado(const TResultadoDeclaracao& r)
{
    if (!r.ArquivoGerado) throw Exception(r.Recusa);
}

void GiaMes(const std::string& arquivo)
{
    TGeradorGIA g(ConsultasGIA0210());
    g.Pedido = PedidoDoMes(arquivo);
    Gerado(g.Executar());
}

TGera SintegraMes(bool itens)
{
    return [itens](const std::string& arquivo) {
        TGeradorSintegra g;
        g.Pedido = PedidoDoMes(arquivo);
        TOpcoesSintegra& o = g.Opcoes;
        o.UfEmpresa = "SP";
        o.Registros54e75 = itens;
        Gerado(g.Executar());
    };
}

void PgvatMes(const std::string& arquivo)
{
    TGeradorPGVAT g;
    g.Pedido = PedidoDoMes(arquivo);
    Gerado(g.Executar());
}


// For the run, company 1 takes a registration of the declaration's state, in
// a transaction rolled back afterwards (the run writes into it).
void ComInscricao(const char* inscricao, const char* uf, const std::function<void()>& gera)
{
    TDatabase& db = TDatabase::Get("Data_Base");
    db.StartTransaction();
    struct Desfaz {
        TDatabase& db;
        ~Desfaz()
        {
            if (db.InTransaction()) db.Rollback();
        }
    } desfaz{db};
    {
        TQuery q;
        q.SQL().SetText("UPDATE korvo_fis.empresa SET inscricao_estadual = :inscricao, uf = :uf"
                        " WHERE codigo_empresa = :empresa");
        q.ParamByName("inscricao").SetString(inscricao);
        q.ParamByName("uf").SetString(uf);
        q.ParamByName("empresa").SetInteger(kEmpresa);
        q.ExecSQL();
    }
    gera();
}

// The DIME is Santa Catarina's (its records take a registration of 9 digits),
// the DMA Bahia's (of 8): São Paulo's 12 fit neither.
void DimeMes(const std::string& arquivo)
{
    ComInscricao("251.234.568", "SC", [&] {
        TGeradorDIME g;
        g.Pedido = PedidoDoMes(arquivo);
        Gerado(g.Executar());
    });
}

void DmaMes(const std::string& arquivo)
{
    ComInscricao("123456-63", "BA", [&] {
        TGeradorDMA g;
        g.Pedido = PedidoDoMes(arquivo);
        Gerado(g.Executar());
    });
}

// The DIEF is Pará's.
void DiefMes(const std::string& arquivo)
{
    ComInscricao("15.123.456-6", "PA", [&] {
        TGeradorDIEF g;
        g.Pedido = PedidoDoMes(arquivo);
        g.Opcoes.NomeContador = "Contador do Benchmark";
        g.Opcoes.CpfContador = "111.444.777-35";
        g.Opcoes.CrcContador = "SP12345";
        g.Opcoes.UfContador = "SP";
        Gerado(g.Executar());
    });
}

void Declaracao(benchmark::State& state, const char* nome, const TGera& gera)
{
    std::string erro;
    PGconn* conn = AbreMes(kMesLargo, true, erro);
    if (!conn || !PreparaExercicio(conn, erro)) {
        state.SkipWithError(erro.c_str());
        if (conn) PQfinish(conn);
        return;
    }
    TDatabase db("Data_Base");
    db.SetHandle(conn);
    const char* pasta = std::getenv("KORVO_BENCH_ARQUIVOS");
    const std::string arquivo = pasta ? std::string(pasta) + "/korvo_bench_" + nome + ".txt"
                                      : CaminhoTemporario(std::string(nome) + ".txt");
    TPicoMemoria pico;
    pico.Inicia();
    double segGeracao = 0;
    TCopias copias;
    int64_t bytes = 0;
    long long itensEmSequencia = 0;
    for (auto _ : state) {
        const long long lidosAntes = ItensLidosEmSequencia(conn);
        const auto t0 = std::chrono::steady_clock::now();
        try {
            gera(arquivo);
        } catch (const std::exception& e) {
            erro = e.what();  // the library keeps the pointer
            state.SkipWithError(erro.c_str());
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        const long long lidosDepois = ItensLidosEmSequencia(conn);
        if (lidosAntes < 0 || lidosDepois < 0 || itensEmSequencia < 0) itensEmSequencia = -1;
        else itensEmSequencia += lidosDepois - lidosAntes;
        bytes = CopiasCronometradas(conn, erro, copias);
        if (bytes < 0) {
            state.SkipWithError(erro.c_str());
            break;
        }
        segGeracao += std::chrono::duration<double>(t1 - t0).count();
    }
    pico.Para();
    const double it = static_cast<double>(state.iterations());
    if (it > 0 && copias.seg > 0) {
        state.counters["generation_s"] = segGeracao / it;
        state.counters["copy_s"] = copias.seg / it;
        state.counters["copy_bytes"] = static_cast<double>(bytes);
        state.counters["generation_over_copy"] = segGeracao / copias.seg;
        ContaCopias(state, copias);
        if (itensEmSequencia >= 0) state.counters["item_rows_read_in_sequence"] = static_cast<double>(itensEmSequencia) / it;
        ContaMemoriaETamanho(state, pico);
    }
    db.SetHandle(nullptr);
    PQfinish(conn);
    if (!pasta) std::remove(arquivo.c_str());
}

void BM_DeclaracaoGia(benchmark::State& s) { Declaracao(s, "gia", GiaMes); }
void BM_DeclaracaoSintegra(benchmark::State& s) { Declaracao(s, "sintegra", SintegraMes(false)); }
void BM_DeclaracaoSintegra5475(benchmark::State& s) { Declaracao(s, "sintegra_54_75", SintegraMes(true)); }
void BM_DeclaracaoPgvat(benchmark::State& s) { Declaracao(s, "pgvat", PgvatMes); }
void BM_DeclaracaoDime(benchmark::State& s) { Declaracao(s, "dime", DimeMes); }
void BM_DeclaracaoDma(benchmark::State& s) { Declaracao(s, "dma", DmaMes); }
void BM_DeclaracaoDief(benchmark::State& s) { Declaracao(s, "dief", DiefMes); }

// The demo's November of Sintegra with registers 54 and 75 and the options given.
TGeradorSintegra SintegraDemo(const std::string& arquivo, TDateTime inicio, TDateTime fim, const char* uf, bool inventario,
                              bool grf)
{
    TGeradorSintegra g;
    g.Pedido.Empresa = 1;
    g.Pedido.DataInicial = inicio;
    g.Pedido.DataFinal = fim;
    g.Pedido.Arquivo = arquivo;
    TOpcoesSintegra& o = g.Opcoes;
    o.UfEmpresa = uf;
    o.Registros54e75 = true;
    o.Registro74 = inventario;
    if (inventario) o.DataBase = fim;
    o.Registro88Grf = grf;
    return g;
}

// The demo's own months of every declaration, written once into the folder
// of KORVO_BENCH_ARQUIVOS (named "demo_" and the declaration), to compare
// runs byte for byte; not a timing.
void BM_DeclaracoesDoDemo(benchmark::State& state)
{
    const char* pasta = std::getenv("KORVO_BENCH_ARQUIVOS");
    PGconn* conn = PQconnectdb("");
    if (!pasta || PQstatus(conn) != CONNECTION_OK) {
        state.SkipWithError(pasta ? PQerrorMessage(conn) : "KORVO_BENCH_ARQUIVOS is not set");
        PQfinish(conn);
        return;
    }
    TDatabase db("Data_Base");
    db.SetHandle(conn);
    std::string erro;
    const TDateTime out1 = EncodeDate(2025, 10, 1), out2 = EncodeDate(2025, 10, 31);
    const TDateTime nov1 = EncodeDate(2025, 11, 1), nov2 = EncodeDate(2025, 11, 30);
    const std::pair<const char*, TGera> arquivos[] = {
        {"gia", [&](const std::string& a) {
             TGeradorGIA g(ConsultasGIA0210());
             g.Pedido.Empresa = 1;
             g.Pedido.IdApuracaoIcms = 1;
             g.Pedido.DataInicial = out1;
             g.Pedido.DataFinal = out2;
             g.Pedido.Arquivo = a;
             Gerado(g.Executar());
         }},
        {"sintegra",
         [&](const std::string& a) { Gerado(SintegraDemo(a, nov1, nov2, "SP", false, false).Executar()); }},
        // Mato Grosso do Sul's register 88 and the inventory of register 74 read by every register's queries.
        {"sintegra_ms_74",
         [&](const std::string& a) { Gerado(SintegraDemo(a, nov1, nov2, "MS", true, false).Executar()); }},
        {"sintegra_grf",
         [&](const std::string& a) { Gerado(SintegraDemo(a, nov1, nov2, "SP", false, true).Executar()); }},
        {"pgvat", [&](const std::string& a) {
             TGeradorPGVAT g;
             g.Pedido.Empresa = 1;
             g.Pedido.IdApuracaoIcms = 2;
             g.Pedido.DataInicial = nov1;
             g.Pedido.DataFinal = nov2;
             g.Pedido.Arquivo = a;
             Gerado(g.Executar());
         }},
        {"dma", [&](const std::string& a) {
             TGeradorDMA g;
             g.Pedido.Empresa = 20;
             g.Pedido.IdApuracaoIcms = 4301;
             g.Pedido.DataInicial = PrimeiroDiaDoMes(2025, 10);
             g.Pedido.DataFinal = UltimoDiaDoMes(2025, 10);
             g.Pedido.Arquivo = a;
             Gerado(g.Executar());
         }},
        {"dime", [&](const std::string& a) {
             TGeradorDIME g;
             g.Pedido.Empresa = 21;
             g.Pedido.IdApuracaoIcms = 4302;
             g.Pedido.DataInicial = PrimeiroDiaDoMes(2025, 10);
             g.Pedido.DataFinal = UltimoDiaDoMes(2025, 10);
             g.Pedido.Arquivo = a;
             Gerado(g.Executar());
         }},
    };
    for (auto _ : state) {
        for (const auto& [nome, gera] : arquivos) {
            try {
                gera(std::string(pasta) + "/demo_" + nome + ".txt");
            } catch (const std::exception& e) {
                erro = e.what();
                state.SkipWithError(erro.c_str());
                break;
            }
        }
    }
    db.SetHandle(nullptr);
    PQfinish(conn);
}

} // namespace

BENCHMARK(BM_DeclaracoesDoDemo)->Iterations(1);
BENCHMARK(BM_DeclaracaoGia)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_DeclaracaoSintegra)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_DeclaracaoSintegra5475)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_DeclaracaoPgvat)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_DeclaracaoDime)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_DeclaracaoDma)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_DeclaracaoDief)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace korvo::bench
