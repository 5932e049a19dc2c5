// Lines per second of the EFD file form over a large streamed result.
// Run against a database given by the PG* environment variables, e.g. the
// demo cluster: PGHOST=build/pg-demo/sock PGPORT=55433 PGUSER=postgres PGDATABASE=korvo_demo build/bench/korvo_bench
#include "bench/efd_bench_setup.h"
#include "db/Database.h"
#include "db/Query.h"
#include "efd/engine/U_ArquivoEFD.h"
#include "frame/dados/U_FuncoesExportacao.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The bench's database from the PG* variables; null (the benchmark skipped) when it cannot be reached.
PGconn* Conectar(benchmark::State& state)
{
    // The empty string leaves every setting to libpq's environment variables and defaults.
    // PQconnectdb hands back an object even when the connection fails, so the failing path below
    // must still call PQfinish.
    PGconn* conn = PQconnectdb("");
    if (PQstatus(conn) == CONNECTION_OK) return conn;
    // The message belongs to the connection, so it is passed on before PQfinish frees it.
    state.SkipWithError(PQerrorMessage(conn));
    PQfinish(conn);
    return nullptr;
}

// Times the whole path of a file: create it, open the query, write every row through
// GravarRegistros and close it. All of this is inside the timed loop; only the connection and the
// path are made once, outside it.
void BM_EfdLines(benchmark::State& state)
{
    PGconn* conn = Conectar(state);
    if (!conn) return;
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
        // The server forms each field as text. For g = 2 the row is 1105, 2, M2, Descricao do item
        // 2, 3.00000, UN and 20,50: QTD leaves here with a dot, VL_ITEM already with a comma.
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
    // kIsRate divides the total by the benchmark's CPU time, since UseRealTime is not set; time
    // spent waiting for the server does not lower the figure.
    state.counters["lines_per_second"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    // db lives until the end of the function, so it gives up the handle before PQfinish frees the
    // connection.
    db.SetHandle(nullptr);
    PQfinish(conn);
    std::remove(path.c_str());
}

// The program's share of C170 lines: 0 the fields formed by the server, as
// the item query did before, and written as they come; 1 the raw values
// that the writer forms (U_FormasEFD). The time is the program's alone.
void BM_EfdC170(benchmark::State& state)
{
    PGconn* conn = Conectar(state);
    if (!conn) return;
    korvo::TDatabase db("Data_Base");
    db.SetHandle(conn);
    const bool peloPrograma = state.range(0) == 1;
    // One output column with its two SQL expressions: bruto for the writer to form, formado
    // already formed by the server.
    struct Campo { const char* nome; std::string bruto, formado; };
    // For amounts that differ only in their decimals: VL_DESC with 2 gives CAST(round((g % 7 *
    // 0.5)::numeric(15,2), 2) AS varchar) as its formed text.
    auto valor = [](const char* nome, const char* x, int casas) {
        return Campo{nome, x, "CAST(round(" + std::string(x) + ", " + std::to_string(casas) + ") AS varchar)"};
    };
    // The accents are needed: in UTF-8 they make octet_length exceed char_length, so the formed
    // query takes the tira_acento branch on every row.
    const std::string descr = "'Peça de reposição ' || g";
    // The order is that of the line: 38 fields, then kColunaSaida, which must stay last because
    // the formed branch below writes 38 fields. For g = 1000, QTD is 3.7035 raw and 3.70300
    // formed, cut to three decimals and then padded to five.
    const std::vector<Campo> campos = {
        {"REG", "'C170'", "'C170'"}, {"NUM_ITEM", "g % 40 + 1", "g % 40 + 1"}, {"COD_ITEM", "'M' || g", "'M' || g"},
        {"DESCR_COMPL", descr, "btrim(CASE WHEN octet_length(" + descr + ") = char_length(" + descr + ") THEN translate(" +
                                   descr + ", E'\\r\\n\\t', '') ELSE korvo.tira_acento(translate(" + descr +
                                   ", E'\\r\\n\\t', '')) END)"},
        {"QTD", "(g % 997 * 1.2345)::numeric(15,4)", "CAST(round(trunc((g % 997 * 1.2345)::numeric(15,4), 3), 5) AS varchar)"},
        {"UNID", "'UN'", "'UN'"}, {"VL_ITEM", "(g * 10.25)::numeric(15,2)", "CAST(trunc((g * 10.25)::numeric(15,2), 2) AS varchar)"},
        valor("VL_DESC", "(g % 7 * 0.5)::numeric(15,2)", 2), {"IND_MOV", "0::numeric(1)", "0::numeric(1)"},
        {"CST_ICMS", "'0' || (g % 9)", "lpad(btrim('0' || (g % 9)), 3, '0')"},
        {"CFOP", "(5101 + g % 3)::numeric(4)", "to_char((5101 + g % 3)::numeric(4), 'FM0000')"},
        {"COD_NAT", "(5101 + g % 3)::numeric(4)", "to_char((5101 + g % 3)::numeric(4), 'FM0000')"},
        valor("VL_BC_ICMS", "(g * 10.25)::numeric(15,2)", 2), valor("ALIQ_ICMS", "18::numeric(7,4)", 2),
        valor("VL_ICMS", "(g * 1.845)::numeric(15,2)", 2), valor("VL_BC_ICMS_ST", "0::numeric(15,2)", 2),
        valor("ALIQ_ST", "0::numeric(7,4)", 2), valor("VL_ICMS_ST", "0::numeric(15,2)", 2),
        {"IND_APUR", "'0'", "'0'"}, {"CST_IPI", "'50'", "lpad(btrim('50'), 2, '0')"}, {"COD_ENQ", "' '", "' '"},
        valor("VL_BC_IPI", "(g * 10.25)::numeric(15,2)", 2), valor("ALIQ_IPI", "10::numeric(7,4)", 2),
        valor("VL_IPI", "(g * 1.025)::numeric(15,2)", 2), {"CST_PIS", "'1'", "lpad(btrim('1'), 2, '0')"},
        valor("VL_BC_PIS", "0::numeric(15,2)", 2), valor("ALIQ_PIS", "1.65::numeric(7,4)", 4),
        {"QUANT_BC_PIS", "' '", "' '"}, {"ALIQ_PIS_QUANT", "' '", "' '"}, valor("VL_PIS", "0::numeric(15,2)", 2),
        {"CST_COFINS", "'1'", "lpad(btrim('1'), 2, '0')"}, valor("VL_BC_COFINS", "0::numeric(15,2)", 2),
        valor("ALIQ_COFINS", "7.6::numeric(7,4)", 4), {"QUANT_BC_COFINS", "' '", "' '"},
        {"ALIQ_COFINS_QUANT", "' '", "' '"}, valor("VL_COFINS", "0::numeric(15,2)", 2), {"COD_CTA", "' '", "' '"},
        {"VL_ABAT_NT", "'0,00'", "'0,00'"}, {korvo::kColunaSaida, "g % 2 = 0", "g % 2 = 0"}};
    std::string sql = "SELECT ";
    // The quotes keep the names' case, which PostgreSQL would otherwise fold to lower.
    for (const Campo& c : campos) sql += (peloPrograma ? c.bruto : c.formado) + " \"" + c.nome + "\", ";
    // Drops the last comma and space, which would be a syntax error before FROM.
    sql.resize(sql.size() - 2);
    sql += " FROM generate_series(1, :n) g";
    const int rows = static_cast<int>(state.range(1));
    int64_t lines = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        // The lines go to a sink: the time is the rows' reading and forming.
        auto saida = [&bytes](const std::string& l) { bytes += l.size(); };
        korvo::TArquivoEFD arq([](const std::string&, double) {}, saida);
        arq.Criar("");
        korvo::TQuery q;
        q.UniDirectional = true;
        if (peloPrograma)
            for (const Campo& c : campos) q.KeepNumericText(c.nome);
        q.SQL().SetText(sql);
        q.ParamByName("n").SetInteger(rows);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            if (peloPrograma) {
                arq.GravarRegistro(q);
            } else {
                // The line as the writer wrote a row whose query formed every field.
                std::string l = korvo::MontaLinhaRegistro(q, 38, "|", 1);
                // Turns the server's decimal dots into commas, 3.70300 into 3,70300. It changes
                // the whole line, which works here because none of the query's texts holds a dot.
                for (char& ch : l)
                    if (ch == '.') ch = ',';
                saida(l);
            }
        }
        lines += rows;
    }
    // Keeps the byte count in use, so that the compiler cannot drop the sink's work.
    benchmark::DoNotOptimize(bytes);
    state.counters["lines_per_second"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    db.SetHandle(nullptr);
    PQfinish(conn);
}

} // namespace

BENCHMARK(BM_EfdLines)->Arg(200000)->Unit(benchmark::kMillisecond);
// The first argument picks who forms the fields, the second the number of rows; equal rows let the
// two rates be compared directly.
BENCHMARK(BM_EfdC170)->Args({0, 200000})->Args({1, 200000})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
