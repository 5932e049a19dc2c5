#include "bench/efd_bench_setup.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace korvo::bench {

namespace {

// A month or day (1 to 31) in two digits.
std::string Dois(int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

int Ambiente(const char* nome, int padrao, int minimo, int maximo)
{
    const char* v = std::getenv(nome);
    if (!v || !*v) return padrao;
    const int n = std::atoi(v);
    return n < minimo ? minimo : n > maximo ? maximo : n;
}

// Ids of the scratch rows, far above the demo's and the sequences' ranges:
// participants and items from here, history month k from kHistorico + k * kFaixa.
constexpr long long kCadastro = 800000000LL;
constexpr long long kHistorico = 1000000000LL;
constexpr long long kFaixa = 10000000LL;

} // namespace

const TTamanho& Tamanho()
{
    // Up to a million documents a month (5 million items) fits an id range;
    // 48 months of history stay after the demo's years.
    static const TTamanho t = [] {
        TTamanho r{};
        r.documentos = Ambiente("KORVO_BENCH_DOCUMENTOS", 100000, 10, 1000000);
        r.historico = Ambiente("KORVO_BENCH_HISTORICO", 0, 0, 48);
        r.participantes = r.documentos / 4 < 10 ? 10 : r.documentos / 4;
        r.itens = r.documentos / 10 < 10 ? 10 : r.documentos / 10;
        return r;
    }();
    return t;
}

std::string InicioMes(const TMesBench& m) { return std::to_string(kAno) + "-" + Dois(m.mes) + "-01"; }

int UltimoDia(const TMesBench& m)
{
    static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return dias[m.mes - 1] + (m.mes == 2 && kAno % 4 == 0 ? 1 : 0);
}

std::string FimMes(const TMesBench& m) { return std::to_string(kAno) + "-" + Dois(m.mes) + "-" + Dois(UltimoDia(m)); }

namespace {

// A month of any year, for the history.
struct TMes {
    int ano, mes;
    long long primeiroId;
    const char* colunasExtra;
    const char* valoresExtra;
};

int DiasDoMes(int ano, int mes)
{
    static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return dias[mes - 1] + (mes == 2 && ano % 4 == 0 && (ano % 100 != 0 || ano % 400 == 0) ? 1 : 0);
}

std::string Inicio(const TMes& m) { return std::to_string(m.ano) + "-" + Dois(m.mes) + "-01"; }
std::string Seguinte(const TMes& m)
{
    return m.mes == 12 ? std::to_string(m.ano + 1) + "-01-01" : std::to_string(m.ano) + "-" + Dois(m.mes + 1) + "-01";
}

std::string Filtro(const TMes& m, const std::string& v)
{
    return v + ".codigo_empresa = " + std::to_string(kEmpresa) + " AND " + v + ".data_emissao >= TIMESTAMP '" +
           Inicio(m) + "' AND " + v + ".data_emissao < TIMESTAMP '" + Seguinte(m) + "'";
}

TMes MesDe(const TMesBench& m) { return {kAno, m.mes, m.primeiroId, m.colunasExtra, m.valoresExtra}; }

// The k-th month of history before March of kAno, plain sales.
TMes MesDoHistorico(int k)
{
    int ano = kAno, mes = kMesLargo.mes - k;
    while (mes < 1) {
        mes += 12;
        --ano;
    }
    return {ano, mes, kHistorico + k * kFaixa, "", ""};
}

} // namespace

std::string FiltroMes(const TMesBench& m) { return Filtro(MesDe(m), "v"); }

bool Executa(PGconn* conn, const std::string& sql, const std::vector<std::string>& params, std::string& erro)
{
    std::vector<const char*> valores;
    for (const std::string& p : params) valores.push_back(p.c_str());
    PGresult* r = PQexecParams(conn, sql.c_str(), static_cast<int>(valores.size()), nullptr, valores.data(), nullptr,
                               nullptr, 0);
    const ExecStatusType st = PQresultStatus(r);
    const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    if (!ok) erro = PQerrorMessage(conn);
    PQclear(r);
    return ok;
}

namespace {

bool Executa(PGconn* conn, const std::string& sql, std::string& erro) { return korvo::bench::Executa(conn, sql, {}, erro); }

long long Conta(PGconn* conn, const std::string& sql)
{
    PGresult* r = PQexec(conn, sql.c_str());
    long long n = -1;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) n = std::stoll(PQgetvalue(r, 0, 0));
    PQclear(r);
    return n;
}

// The participants (copies of demo document 1's, each with its own code and
// a CNPJ with valid check digits) and the items (copies of its first item's
// material and product) the months' documents spread over; the ones missing
// for the run's size are added.
bool PreparaCadastros(PGconn* conn, std::string& erro)
{
    const TTamanho& t = Tamanho();
    const std::string base = std::to_string(kCadastro);
    const std::string cnpj =
        "CREATE OR REPLACE FUNCTION pg_temp.bench_cnpj(n bigint) RETURNS text LANGUAGE sql IMMUTABLE AS $f$"
        " WITH b AS (SELECT lpad((10000000 + n)::text, 8, '0') || '0001' AS s),"
        " d1 AS (SELECT s, (SELECT sum(substr(s, i, 1)::int * (ARRAY[5,4,3,2,9,8,7,6,5,4,3,2])[i])"
        "  FROM generate_series(1, 12) i) % 11 AS r FROM b),"
        " e1 AS (SELECT s || CASE WHEN r < 2 THEN 0 ELSE 11 - r END AS s FROM d1),"
        " d2 AS (SELECT s, (SELECT sum(substr(s, i, 1)::int * (ARRAY[6,5,4,3,2,9,8,7,6,5,4,3,2])[i])"
        "  FROM generate_series(1, 13) i) % 11 AS r FROM e1)"
        " SELECT s || CASE WHEN r < 2 THEN 0 ELSE 11 - r END FROM d2 $f$";
    return Executa(conn, cnpj, erro) &&
           Executa(conn,
                   "INSERT INTO korvo_ven.entidade SELECT (jsonb_populate_record(e, jsonb_build_object("
                   " 'id_entidade', " + base + " + g, 'codigo_entidade', " + base + " + g,"
                   " 'nome', 'Cliente de teste ' || g, 'cpf_cnpj', pg_temp.bench_cnpj(g)))).*"
                   "  FROM korvo_ven.entidade e, generate_series(1, " + std::to_string(t.participantes) + ") g"
                   " WHERE e.id_entidade = (SELECT d.id_entidade FROM korvo_nfe.nota_fiscal d WHERE d.id_nota_fiscal = 1)"
                   " ON CONFLICT DO NOTHING",
                   erro) &&
           Executa(conn,
                   "INSERT INTO korvo_mat.material SELECT (jsonb_populate_record(m, jsonb_build_object("
                   " 'codigo_material', " + base + " + g, 'nome', 'Item de teste ' || g))).*"
                   "  FROM korvo_mat.material m, generate_series(1, " + std::to_string(t.itens) + ") g"
                   " WHERE m.codigo_material = (SELECT i.codigo_material FROM korvo_nfe.item_nota i WHERE i.id_item_nota = 1)"
                   " ON CONFLICT DO NOTHING",
                   erro) &&
           Executa(conn,
                   "INSERT INTO korvo_ven.produto SELECT (jsonb_populate_record(p, jsonb_build_object("
                   " 'codigo_produto', 'B' || g, 'codigo_material', " + base + " + g,"
                   " 'descricao', 'Item de teste ' || g, 'sequencial_produto', NULL))).*"
                   "  FROM korvo_ven.produto p, generate_series(1, " + std::to_string(t.itens) + ") g"
                   " WHERE p.codigo_produto = (SELECT i.codigo_produto FROM korvo_nfe.item_nota i WHERE i.id_item_nota = 1)"
                   " ON CONFLICT DO NOTHING",
                   erro);
}

// Whether the month holds the run's size (its documents, items and
// participants) in issue order.
bool MesPronto(PGconn* conn, const TMes& m)
{
    const TTamanho& t = Tamanho();
    const std::string nf = Filtro(m, "nf");
    const std::string faixa = " AND nf.id_nota_fiscal > " + std::to_string(m.primeiroId) +
                              " AND nf.id_nota_fiscal < " + std::to_string(m.primeiroId + kFaixa);
    const long long participantes = t.participantes < t.documentos ? t.participantes : t.documentos;
    return Conta(conn, "SELECT count(*) FROM korvo_nfe.nota_fiscal nf WHERE " + nf) == t.documentos &&
           Conta(conn, "SELECT count(DISTINCT nf.id_entidade) FROM korvo_nfe.nota_fiscal nf WHERE " + nf + faixa) ==
               participantes &&
           Conta(conn, "SELECT count(*) FROM korvo_nfe.item_nota i JOIN korvo_nfe.nota_fiscal nf"
                       " ON nf.id_nota_fiscal = i.id_nota_fiscal WHERE " + nf + faixa) ==
               static_cast<long long>(t.documentos) * kItensPorDocumento &&
           Conta(conn, "SELECT count(*) FROM (SELECT nf.data_emissao < lag(nf.data_emissao) OVER (ORDER BY"
                       " nf.id_nota_fiscal) AS antes FROM korvo_nfe.nota_fiscal nf WHERE " + nf + faixa + ") x"
                       " WHERE x.antes") == 0;
}

// Sales spread over the month's days and participants, each a copy of demo
// document 1 with its own number and key, its items copies of its first item
// spread over the items. Numbered and stored in issue order, as a company's
// database fills: a day holds as many documents as numbers s with that
// s % days, and its documents follow the day before's.
bool ConstroiMes(PGconn* conn, const TMes& m, std::string& erro)
{
    const TTamanho& t = Tamanho();
    const std::string primeiro = std::to_string(m.primeiroId), cadastro = std::to_string(kCadastro);
    const std::string inicio = Inicio(m), aamm = Dois(m.ano % 100) + Dois(m.mes), dias = std::to_string(DiasDoMes(m.ano, m.mes));
    const std::string n = std::to_string(t.documentos), k = std::to_string(kItensPorDocumento);
    return Executa(conn, "BEGIN", erro) &&
           Executa(conn, "DELETE FROM korvo_nfe.nota_fiscal nf WHERE " + Filtro(m, "nf") + " OR (nf.id_nota_fiscal > " +
                             primeiro + " AND nf.id_nota_fiscal < " + std::to_string(m.primeiroId + kFaixa) + ")",
                   erro) &&
           Executa(conn,
                   "INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota,"
                   " id_entidade, modelo, serie, documento, data_emissao, data_saida_entrada, chave_acesso,"
                   " situacao_nfe, cod_sit, emitente, tipo_documento, categoria, consumidor_final, modalidade_frete,"
                   " valor_total, vr_icms_inter_uf_rem_tot, vlr_icms_inter_uf_destino_tot, vlr_combate_pobreza_tot)"
                   " SELECT " + primeiro + " + g, d.codigo_empresa, d.tipo_nota, NULL,"
                   " " + cadastro + " + 1 + g % " + std::to_string(t.participantes) + ", d.modelo, d.serie, g,"
                   " TIMESTAMP '" + inicio + " 10:00' + o.dia * INTERVAL '1 day',"
                   " TIMESTAMP '" + inicio + " 14:00' + o.dia * INTERVAL '1 day',"
                   " '35" + aamm + "1122233300018155001' || lpad(g::text, 9, '0') || lpad((g % 10000000000)::text, 10, '0'),"
                   " d.situacao_nfe, d.cod_sit, d.emitente, d.tipo_documento, d.categoria, d.consumidor_final,"
                   " d.modalidade_frete, " + k + " * 4500.00, 0, 0, 0"
                   "  FROM korvo_nfe.nota_fiscal d, (SELECT row_number() OVER (ORDER BY s % " + dias + ", s) AS g,"
                   " s % " + dias + " AS dia FROM generate_series(1, " + n + ") s) o WHERE d.id_nota_fiscal = 1"
                   " ORDER BY o.g",
                   erro) &&
           Executa(conn,
                   "INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material,"
                   " codigo_produto, descricao, ncm, codigo_cest, unidade_medida, quantidade, valor_unitario,"
                   " total_item, valor_contabil, cfop, cst_icms, cst_ipi, cst_pis, cst_cofins, base_calculo_icms,"
                   " aliquota_icms, valor_icms, base_calculo_ipi, aliquota_ipi, vlr_ipi_item" + std::string(m.colunasExtra) + ")"
                   " SELECT " + primeiro + " + (g - 1) * " + k + " + j, " + primeiro + " + g, j,"
                   " " + cadastro + " + x.p, 'B' || x.p, 'Item de teste ' || x.p, t.ncm, t.codigo_cest, t.unidade_medida,"
                   " t.quantidade, t.valor_unitario, t.total_item, t.valor_contabil, t.cfop, t.cst_icms, t.cst_ipi,"
                   " t.cst_pis, t.cst_cofins, t.base_calculo_icms, t.aliquota_icms, t.valor_icms,"
                   " t.base_calculo_ipi, t.aliquota_ipi, t.vlr_ipi_item" + std::string(m.valoresExtra) +
                   "  FROM korvo_nfe.item_nota t, generate_series(1, " + n + ") g, generate_series(1, " + k + ") j,"
                   " LATERAL (SELECT 1 + ((g - 1) * " + k + " + j) % " + std::to_string(t.itens) + " AS p) x"
                   " WHERE t.id_item_nota = 1",
                   erro) &&
           Executa(conn, "COMMIT", erro);
}

// An export of the month: its first document is the sale note of a finished
// order shipped in a container of an invoice of the month (its bill of lading
// and clearance on the 15th), so that the file's export records and the items
// of their 1105 lines are read. Rebuilt on every run, as the month may be.
bool PreparaExportacao(PGconn* conn, const TMes& m, std::string& erro)
{
    const std::string id = std::to_string(m.primeiroId + 1), empresa = std::to_string(kEmpresa);
    const std::string dia = "TIMESTAMP '" + Inicio(m) + " 09:00' + INTERVAL '14 days'";
    return Executa(conn,
                   "INSERT INTO korvo_ven.pedido (numero_pedido, codigo_empresa, situacao) VALUES (" + id + ", " +
                       empresa + ", 'F') ON CONFLICT DO NOTHING",
                   erro) &&
           Executa(conn,
                   "INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, serie, numero, data_emissao,"
                   " numero_pedido) SELECT " + id + ", nf.codigo_empresa, nf.serie, nf.documento, nf.data_emissao, " + id +
                       " FROM korvo_nfe.nota_fiscal nf WHERE nf.id_nota_fiscal = " + id +
                       " ON CONFLICT (sequencial_nota) DO UPDATE SET data_emissao = EXCLUDED.data_emissao",
                   erro) &&
           Executa(conn, "UPDATE korvo_nfe.nota_fiscal SET sequencial_nota = " + id + " WHERE id_nota_fiscal = " + id +
                             " AND sequencial_nota IS DISTINCT FROM " + id,
                   erro) &&
           Executa(conn,
                   "INSERT INTO korvo_ven.invoice (id_invoice, codigo_empresa, tipo_declaracao_exp, numero_declaracao_exp,"
                   " data_declaracao_exp, numero_re, numero_bl, data_bl, data_averbacao_sd) VALUES (" + id + ", " + empresa +
                       ", 0, 'DE' || " + id + ", " + dia + ", '31/0000001-001', 'BL-' || " + id + ", " + dia + ", " + dia +
                       ") ON CONFLICT DO NOTHING",
                   erro) &&
           Executa(conn,
                   "INSERT INTO korvo_ven.container (id_container, id_invoice, numero_pedido) VALUES (" + id + ", " + id +
                       ", " + id + ") ON CONFLICT DO NOTHING",
                   erro) &&
           // A few rows, fewer than the server's automatic analysis waits for:
           // without statistics the planner took them for many.
           Executa(conn, "ANALYZE korvo_ven.pedido, korvo_mat.nota_saida, korvo_ven.invoice, korvo_ven.container", erro);
}

bool PreparaHistorico(PGconn* conn, bool& construiu, std::string& erro)
{
    const TTamanho& t = Tamanho();
    // Months of an earlier run with a longer history go.
    const std::string alem = std::to_string(kHistorico + (t.historico + 1) * kFaixa);
    if (Conta(conn, "SELECT count(*) FROM (SELECT 1 FROM korvo_nfe.nota_fiscal WHERE id_nota_fiscal > " + alem +
                        " AND id_nota_fiscal < " + std::to_string(2 * kHistorico) + " LIMIT 1) x") != 0 &&
        !Executa(conn, "DELETE FROM korvo_nfe.nota_fiscal WHERE id_nota_fiscal > " + alem + " AND id_nota_fiscal < " +
                           std::to_string(2 * kHistorico), erro))
        return false;
    for (int k = 1; k <= t.historico; ++k) {
        const TMes m = MesDoHistorico(k);
        if (MesPronto(conn, m)) continue;
        if ((!construiu && !PreparaCadastros(conn, erro)) || !ConstroiMes(conn, m, erro)) return false;
        construiu = true;
    }
    return true;
}

} // namespace

PGconn* AbreMes(const TMesBench& m, bool comPeriodo, std::string& erro)
{
    PGconn* conn = PQconnectdb("");
    if (PQstatus(conn) != CONNECTION_OK) {
        erro = PQerrorMessage(conn);
        PQfinish(conn);
        return nullptr;
    }
    if (!PreparaMes(conn, m, erro) || (comPeriodo && !PreparaPeriodo(conn, m, erro))) {
        PQfinish(conn);
        return nullptr;
    }
    return conn;
}

bool PreparaMes(PGconn* conn, const TMesBench& m, std::string& erro)
{
    if (Conta(conn, "SELECT count(*) FROM korvo_nfe.nota_fiscal WHERE id_nota_fiscal = 1") != 1) {
        erro = "demo document 1 not found: run against the demo database (db/demo loaded)";
        return false;
    }
    // The history first: its checks read every other month through the
    // server's buffers, and the month's own check, last, leaves the month
    // there as a run without history does, so that both start alike.
    bool construiu = false;
    if (!PreparaHistorico(conn, construiu, erro)) return false;
    if (!MesPronto(conn, MesDe(m))) {
        if (!PreparaCadastros(conn, erro) || !ConstroiMes(conn, MesDe(m), erro)) return false;
        construiu = true;
    }
    if (!PreparaExportacao(conn, MesDe(m), erro)) return false;
    if (!construiu) return true;
    // Vacuumed too, as the server's automatic vacuum does after so many
    // inserts (and would otherwise do during a timed run): the visibility
    // map spares index-only reads their visits to the table.
    return Executa(conn, "VACUUM (ANALYZE) korvo_nfe.nota_fiscal, korvo_nfe.item_nota", erro) &&
           Executa(conn, "ANALYZE korvo_ven.entidade", erro) && Executa(conn, "ANALYZE korvo_mat.material", erro) &&
           Executa(conn, "ANALYZE korvo_ven.produto", erro);
}

bool PreparaPeriodo(PGconn* conn, const TMesBench& m, std::string& erro)
{
    const std::string id = std::to_string(m.apuracao);
    return Executa(conn,
                   "INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final,"
                   " ano, mes, nome_contador, cpf_contador, crc_contador, id_entidade_escritorio, id_historico_icms,"
                   " gera_bloco_k) SELECT " + id + ", a.codigo_empresa, a.tipo, TIMESTAMP '" + InicioMes(m) + "',"
                   " TIMESTAMP '" + FimMes(m) + "', " + std::to_string(kAno) + ", " + std::to_string(m.mes) + ", a.nome_contador, a.cpf_contador, a.crc_contador,"
                   " a.id_entidade_escritorio, a.id_historico_icms, 0 FROM korvo_fis.apuracao_icms a"
                   " WHERE a.id_apuracao_icms = 2 AND NOT EXISTS (SELECT 1 FROM korvo_fis.apuracao_icms x"
                   " WHERE x.id_apuracao_icms = " + id + ")",
                   erro);
}

namespace {

// The month's sales by the index of their issue date, as a list computed
// before the rest (an array of ids), so that the planner cannot fold the
// month into a scan of the whole table by its key, nor price it by what the
// history holds: the yardsticks read each document of the list by its id.
std::string DocumentosDoMes(const TMesBench& m)
{
    return "ANY (ARRAY(SELECT n.id_nota_fiscal FROM korvo_nfe.nota_fiscal n WHERE n.tipo_nota = 'S' AND " +
           Filtro(MesDe(m), "n") + "))";
}

// The rows a statement of this session read from the documents and from
// their items (rows of sequential scans and entries of their indexes), as
// counted since the counts were last sent to the server's statistics: the
// difference of two readings in one transaction is what ran between them.
bool LidasAte(PGconn* conn, long long& documentos, long long& itens)
{
    PGresult* r = PQexec(conn,
                         "SELECT t.relid, sum(pg_stat_get_xact_tuples_returned(c.oid)) FROM"
                         " (VALUES ('korvo_nfe.nota_fiscal'::regclass), ('korvo_nfe.item_nota'::regclass)) t (relid)"
                         " JOIN pg_class c ON c.oid = t.relid OR c.oid IN"
                         " (SELECT x.indexrelid FROM pg_index x WHERE x.indrelid = t.relid)"
                         " GROUP BY t.relid ORDER BY t.relid = 'korvo_nfe.item_nota'::regclass");
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 2;
    if (ok) {
        documentos = std::atoll(PQgetvalue(r, 0, 1));
        itens = std::atoll(PQgetvalue(r, 1, 1));
    }
    PQclear(r);
    return ok;
}

// Runs one COPY ... TO STDOUT and drains it: bytes read, or -1 with erro.
int64_t Copia(PGconn* conn, const std::string& sql, std::string& erro)
{
    PGresult* r = PQexec(conn, sql.c_str());
    if (PQresultStatus(r) != PGRES_COPY_OUT) {
        erro = PQerrorMessage(conn);
        PQclear(r);
        return -1;
    }
    PQclear(r);
    int64_t bytes = 0;
    char* buf = nullptr;
    int n;
    while ((n = PQgetCopyData(conn, &buf, 0)) > 0) {
        bytes += n;
        PQfreemem(buf);
    }
    if (n == -2) erro = PQerrorMessage(conn);
    while ((r = PQgetResult(conn)) != nullptr) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && erro.empty()) erro = PQerrorMessage(conn);
        PQclear(r);
    }
    return erro.empty() ? bytes : -1;
}

} // namespace

int64_t CopiaItens(PGconn* conn, std::string& erro, const TMesBench& m)
{
    return Copia(conn,
                 "COPY (SELECT v.* FROM korvo_fis.v_nota_saida_icms v WHERE v.id_nota_fiscal = " + DocumentosDoMes(m) +
                 " AND " + FiltroMes(m) + " ORDER BY v.id_nota_fiscal, v.numero_item) TO STDOUT",
                 erro);
}

int64_t CopiaItensCrus(PGconn* conn, std::string& erro, const TMesBench& m)
{
    return Copia(conn,
                 "COPY (SELECT i.* FROM korvo_nfe.item_nota i WHERE i.id_nota_fiscal = " + DocumentosDoMes(m) +
                 " ORDER BY i.id_nota_fiscal, i.numero_item) TO STDOUT",
                 erro);
}

int64_t CopiasCronometradas(PGconn* conn, std::string& erro, TCopias& c, const TMesBench& m)
{
    // The yardstick runs in a transaction of its own, in which the session
    // sends none of its counts to the statistics: the two readings around it
    // count its reads alone. Without parallel workers, whose reads the
    // session's counts leave out (its plan by the list has none anyway).
    long long documentos0 = 0, itens0 = 0, documentos1 = 0, itens1 = 0;
    if (!Executa(conn, "BEGIN", {}, erro)) return -1;
    if (!Executa(conn, "SET LOCAL max_parallel_workers_per_gather = 0", {}, erro)) {
        Executa(conn, "ROLLBACK", {}, erro);
        return -1;
    }
    const bool contou = LidasAte(conn, documentos0, itens0);
    const auto t0 = std::chrono::steady_clock::now();
    const int64_t bytes = CopiaItens(conn, erro, m);
    const auto t1 = std::chrono::steady_clock::now();
    const bool contado = bytes >= 0 && contou && LidasAte(conn, documentos1, itens1);
    if (!Executa(conn, bytes < 0 ? "ROLLBACK" : "COMMIT", {}, erro) || bytes < 0) return -1;
    const auto t2 = std::chrono::steady_clock::now();
    if (CopiaItensCrus(conn, erro, m) < 0) return -1;
    c.seg += std::chrono::duration<double>(t1 - t0).count();
    c.segCrua += std::chrono::duration<double>(std::chrono::steady_clock::now() - t2).count();
    if (!contado || c.documentosLidos < 0) {
        c.documentosLidos = c.itensLidos = -1;
    } else {
        c.documentosLidos += documentos1 - documentos0;
        c.itensLidos += itens1 - itens0;
    }
    return bytes;
}

void ContaCopias(benchmark::State& state, const TCopias& c)
{
    const double it = static_cast<double>(state.iterations());
    if (it <= 0 || c.segCrua <= 0) return;
    state.counters["raw_copy_s"] = c.segCrua / it;
    state.counters["copy_over_raw_copy"] = c.seg / c.segCrua;
    if (c.documentosLidos >= 0) {
        state.counters["copy_document_rows_read"] = static_cast<double>(c.documentosLidos) / it;
        state.counters["copy_item_rows_read"] = static_cast<double>(c.itensLidos) / it;
    }
}

namespace {

struct TPasta {
    std::string caminho;
    ~TPasta()
    {
        std::error_code ec;
        if (!caminho.empty()) std::filesystem::remove_all(caminho, ec);
    }
};

// A field of /proc/<pid>/status in kB, or -1.
long long CampoStatusKb(const std::string& pid, const std::string& campo)
{
    std::ifstream f("/proc/" + pid + "/status");
    std::string linha;
    while (std::getline(f, linha))
        if (linha.rfind(campo + ":", 0) == 0) return std::atoll(linha.c_str() + campo.size() + 1);
    return -1;
}

} // namespace

std::string CaminhoTemporario(const std::string& nome)
{
    static TPasta pasta;
    static std::once_flag uma;
    std::call_once(uma, [] {
        std::error_code ec;
        std::string modelo = (std::filesystem::temp_directory_path(ec) / "korvo_bench_XXXXXX").string();
        if (mkdtemp(modelo.data())) pasta.caminho = modelo;
    });
    return pasta.caminho.empty() ? nome : pasta.caminho + "/" + nome;
}

void TPicoMemoria::Inicia()
{
    // Resets this process's peak resident set (VmHWM).
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    servidorKb_ = -1;
    ativo_ = true;
    amostrador_ = std::thread([this] {
        PGconn* conn = PQconnectdb("");
        if (PQstatus(conn) != CONNECTION_OK) {
            PQfinish(conn);
            return;
        }
        const char* sql = "SELECT pid FROM pg_stat_activity WHERE datname = current_database()"
                          " AND pid <> pg_backend_pid() AND backend_type IN ('client backend', 'parallel worker')";
        long long pico = -1;
        while (ativo_) {
            PGresult* r = PQexec(conn, sql);
            if (PQresultStatus(r) == PGRES_TUPLES_OK) {
                long long soma = 0;
                bool leu = false;
                for (int i = 0; i < PQntuples(r); ++i) {
                    const long long kb = CampoStatusKb(PQgetvalue(r, i, 0), "RssAnon");
                    if (kb >= 0) {
                        soma += kb;
                        leu = true;
                    }
                }
                if (leu && soma > pico) pico = soma;
            }
            PQclear(r);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        PQfinish(conn);
        servidorKb_ = pico;
    });
}

void TPicoMemoria::Para()
{
    ativo_ = false;
    if (amostrador_.joinable()) amostrador_.join();
}

double TPicoMemoria::ClienteMb() const
{
    const long long kb = CampoStatusKb("self", "VmHWM");
    if (kb >= 0) return static_cast<double>(kb) / 1024.0;
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return static_cast<double>(uso.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void ContaMemoriaETamanho(benchmark::State& state, const TPicoMemoria& pico)
{
    state.counters["client_peak_mb"] = pico.ClienteMb();
    if (pico.ServidorMb() >= 0) state.counters["server_peak_mb"] = pico.ServidorMb();
    state.counters["documents"] = Tamanho().documentos;
    state.counters["history_months"] = Tamanho().historico;
}

} // namespace korvo::bench
