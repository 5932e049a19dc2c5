#include "bench/efd_bench_setup.h"

#include <string>

namespace korvo::bench {

namespace {

// A month or day (1 to 31) in two digits.
std::string Dois(int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

} // namespace

std::string InicioMes(const TMesBench& m) { return std::to_string(kAno) + "-" + Dois(m.mes) + "-01"; }

int UltimoDia(const TMesBench& m)
{
    static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return dias[m.mes - 1] + (m.mes == 2 && kAno % 4 == 0 ? 1 : 0);
}

std::string FimMes(const TMesBench& m) { return std::to_string(kAno) + "-" + Dois(m.mes) + "-" + Dois(UltimoDia(m)); }

namespace {

// The first day after the month.
std::string Seguinte(const TMesBench& m)
{
    return m.mes == 12 ? std::to_string(kAno + 1) + "-01-01" : std::to_string(kAno) + "-" + Dois(m.mes + 1) + "-01";
}

} // namespace

std::string FiltroMes(const TMesBench& m)
{
    return "v.codigo_empresa = " + std::to_string(kEmpresa) + " AND v.data_emissao >= TIMESTAMP '" + InicioMes(m) +
           "' AND v.data_emissao < TIMESTAMP '" + Seguinte(m) + "'";
}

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

} // namespace

bool PreparaMes(PGconn* conn, const TMesBench& m, std::string& erro)
{
    // Ids far above the demo's and the sequences' ranges.
    const std::string primeiroDocumento = std::to_string(m.primeiroId), primeiroItem = primeiroDocumento;
    std::string mesSql = FiltroMes(m);
    for (size_t i; (i = mesSql.find("v.")) != std::string::npos;) mesSql.replace(i, 2, "nf.");
    const std::string inicio = InicioMes(m), aamm = std::to_string(kAno % 100) + Dois(m.mes);
    const std::string docs = "SELECT count(*) FROM korvo_nfe.nota_fiscal nf WHERE " + mesSql;
    const std::string itens = "SELECT count(*) FROM korvo_nfe.item_nota i JOIN korvo_nfe.nota_fiscal nf"
                              " ON nf.id_nota_fiscal = i.id_nota_fiscal WHERE " + mesSql;
    if (Conta(conn, docs) == kDocumentos && Conta(conn, itens) == static_cast<long long>(kDocumentos) * kItensPorDocumento)
        return true;
    if (Conta(conn, "SELECT count(*) FROM korvo_nfe.nota_fiscal WHERE id_nota_fiscal = 1") != 1) {
        erro = "demo document 1 not found: run against the demo database (db/demo loaded)";
        return false;
    }
    // Sales spread over the month's days, each a copy of demo document 1 with
    // its own number and key; every item a copy of its first item.
    const std::string n = std::to_string(kDocumentos), k = std::to_string(kItensPorDocumento);
    return Executa(conn, "BEGIN", erro) &&
           Executa(conn, "DELETE FROM korvo_nfe.nota_fiscal nf WHERE " + mesSql, erro) &&
           Executa(conn,
                   "INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota,"
                   " id_entidade, modelo, serie, documento, data_emissao, data_saida_entrada, chave_acesso,"
                   " situacao_nfe, cod_sit, emitente, tipo_documento, categoria, consumidor_final, modalidade_frete,"
                   " valor_total, vr_icms_inter_uf_rem_tot, vlr_icms_inter_uf_destino_tot, vlr_combate_pobreza_tot)"
                   " SELECT " + primeiroDocumento + " + g, d.codigo_empresa, d.tipo_nota, NULL,"
                   " d.id_entidade, d.modelo, d.serie, g, TIMESTAMP '" + inicio + " 10:00' + (g % " +
                       std::to_string(UltimoDia(m)) + ") * INTERVAL '1 day',"
                   " TIMESTAMP '" + inicio + " 14:00' + (g % " + std::to_string(UltimoDia(m)) + ") * INTERVAL '1 day',"
                   " '35" + aamm + "1122233300018155001' || lpad(g::text, 9, '0') || lpad((g % 10000000000)::text, 10, '0'),"
                   " d.situacao_nfe, d.cod_sit, d.emitente, d.tipo_documento, d.categoria, d.consumidor_final,"
                   " d.modalidade_frete, " + k + " * 4500.00, 0, 0, 0"
                   "  FROM korvo_nfe.nota_fiscal d, generate_series(1, " + n + ") g WHERE d.id_nota_fiscal = 1",
                   erro) &&
           Executa(conn,
                   "INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material,"
                   " codigo_produto, descricao, ncm, codigo_cest, unidade_medida, quantidade, valor_unitario,"
                   " total_item, valor_contabil, cfop, cst_icms, cst_ipi, cst_pis, cst_cofins, base_calculo_icms,"
                   " aliquota_icms, valor_icms, base_calculo_ipi, aliquota_ipi, vlr_ipi_item" + std::string(m.colunasExtra) + ")"
                   " SELECT " + primeiroItem + " + (g - 1) * " + k + " + j, " + primeiroDocumento + " + g, j,"
                   " t.codigo_material, t.codigo_produto, t.descricao, t.ncm, t.codigo_cest, t.unidade_medida,"
                   " t.quantidade, t.valor_unitario, t.total_item, t.valor_contabil, t.cfop, t.cst_icms, t.cst_ipi,"
                   " t.cst_pis, t.cst_cofins, t.base_calculo_icms, t.aliquota_icms, t.valor_icms,"
                   " t.base_calculo_ipi, t.aliquota_ipi, t.vlr_ipi_item" + std::string(m.valoresExtra) +
                   "  FROM korvo_nfe.item_nota t, generate_series(1, " + n + ") g, generate_series(1, " + k + ") j"
                   " WHERE t.id_item_nota = 1",
                   erro) &&
           Executa(conn, "COMMIT", erro) && Executa(conn, "ANALYZE korvo_nfe.nota_fiscal", erro) &&
           Executa(conn, "ANALYZE korvo_nfe.item_nota", erro);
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

int64_t CopiaItens(PGconn* conn, std::string& erro)
{
    const std::string sql = "COPY (SELECT * FROM korvo_fis.v_nota_saida_icms v WHERE " + FiltroMes(kMesLargo) +
                            " ORDER BY v.id_nota_fiscal, v.numero_item) TO STDOUT";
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

} // namespace korvo::bench
