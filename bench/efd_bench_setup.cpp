#include "bench/efd_bench_setup.h"

#include <string>

namespace korvo::bench {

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

PGconn* AbreMes(bool comPeriodo, std::string& erro)
{
    PGconn* conn = PQconnectdb("");
    if (PQstatus(conn) != CONNECTION_OK) {
        erro = PQerrorMessage(conn);
        PQfinish(conn);
        return nullptr;
    }
    if (!PreparaMes(conn, erro) || (comPeriodo && !PreparaPeriodo(conn, erro))) {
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

// Ids far above the demo's and the sequences' ranges.
constexpr const char* kPrimeiroDocumento = "900000000";
constexpr const char* kPrimeiroItem = "900000000";

const char* const kMesSql = "nf.codigo_empresa = 1 AND nf.data_emissao >= TIMESTAMP '2031-03-01'"
                            " AND nf.data_emissao < TIMESTAMP '2031-04-01'";

} // namespace

bool PreparaMes(PGconn* conn, std::string& erro)
{
    const std::string docs = "SELECT count(*) FROM korvo_nfe.nota_fiscal nf WHERE " + std::string(kMesSql);
    const std::string itens = "SELECT count(*) FROM korvo_nfe.item_nota i JOIN korvo_nfe.nota_fiscal nf"
                              " ON nf.id_nota_fiscal = i.id_nota_fiscal WHERE " + std::string(kMesSql);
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
           Executa(conn, "DELETE FROM korvo_nfe.nota_fiscal nf WHERE " + std::string(kMesSql), erro) &&
           Executa(conn,
                   "INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota,"
                   " id_entidade, modelo, serie, documento, data_emissao, data_saida_entrada, chave_acesso,"
                   " situacao_nfe, cod_sit, emitente, tipo_documento, categoria, consumidor_final, modalidade_frete,"
                   " valor_total, vr_icms_inter_uf_rem_tot, vlr_icms_inter_uf_destino_tot, vlr_combate_pobreza_tot)"
                   " SELECT " + std::string(kPrimeiroDocumento) + " + g, d.codigo_empresa, d.tipo_nota, NULL,"
                   " d.id_entidade, d.modelo, d.serie, g, TIMESTAMP '2031-03-01 10:00' + (g % 31) * INTERVAL '1 day',"
                   " TIMESTAMP '2031-03-01 14:00' + (g % 31) * INTERVAL '1 day',"
                   " '3531031122233300018155001' || lpad(g::text, 9, '0') || lpad((g % 10000000000)::text, 10, '0'),"
                   " d.situacao_nfe, d.cod_sit, d.emitente, d.tipo_documento, d.categoria, d.consumidor_final,"
                   " d.modalidade_frete, " + k + " * 4500.00, 0, 0, 0"
                   "  FROM korvo_nfe.nota_fiscal d, generate_series(1, " + n + ") g WHERE d.id_nota_fiscal = 1",
                   erro) &&
           Executa(conn,
                   "INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, codigo_material,"
                   " codigo_produto, descricao, ncm, codigo_cest, unidade_medida, quantidade, valor_unitario,"
                   " total_item, valor_contabil, cfop, cst_icms, cst_ipi, cst_pis, cst_cofins, base_calculo_icms,"
                   " aliquota_icms, valor_icms, base_calculo_ipi, aliquota_ipi, vlr_ipi_item)"
                   " SELECT " + std::string(kPrimeiroItem) + " + (g - 1) * " + k + " + j, " +
                       std::string(kPrimeiroDocumento) + " + g, j,"
                   " t.codigo_material, t.codigo_produto, t.descricao, t.ncm, t.codigo_cest, t.unidade_medida,"
                   " t.quantidade, t.valor_unitario, t.total_item, t.valor_contabil, t.cfop, t.cst_icms, t.cst_ipi,"
                   " t.cst_pis, t.cst_cofins, t.base_calculo_icms, t.aliquota_icms, t.valor_icms,"
                   " t.base_calculo_ipi, t.aliquota_ipi, t.vlr_ipi_item"
                   "  FROM korvo_nfe.item_nota t, generate_series(1, " + n + ") g, generate_series(1, " + k + ") j"
                   " WHERE t.id_item_nota = 1",
                   erro) &&
           Executa(conn, "COMMIT", erro) && Executa(conn, "ANALYZE korvo_nfe.nota_fiscal", erro) &&
           Executa(conn, "ANALYZE korvo_nfe.item_nota", erro);
}

bool PreparaPeriodo(PGconn* conn, std::string& erro)
{
    const std::string id = std::to_string(kApuracao);
    return Executa(conn,
                   "INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final,"
                   " ano, mes, nome_contador, cpf_contador, crc_contador, id_entidade_escritorio, id_historico_icms,"
                   " gera_bloco_k) SELECT " + id + ", a.codigo_empresa, a.tipo, TIMESTAMP '2031-03-01',"
                   " TIMESTAMP '2031-03-31', 2031, 3, a.nome_contador, a.cpf_contador, a.crc_contador,"
                   " a.id_entidade_escritorio, a.id_historico_icms, 0 FROM korvo_fis.apuracao_icms a"
                   " WHERE a.id_apuracao_icms = 2 AND NOT EXISTS (SELECT 1 FROM korvo_fis.apuracao_icms x"
                   " WHERE x.id_apuracao_icms = " + id + ")",
                   erro);
}

} // namespace korvo::bench
