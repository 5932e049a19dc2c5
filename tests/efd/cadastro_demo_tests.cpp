// Access keys: the check-digit arithmetic against numbers whose digits are
// worked out by hand; then every company, participant and electronic
// document of the demo database held against the registrations' and the
// keys' check digits, as the tax authority's validator holds a file; and the
// rules of the demo's documents, codes, assets and production that the
// validator holds its records to.
#include "support/Cadastro.h"
#include "support/PgTest.h"

#include <libpq-fe.h>

#include <regex>
#include <vector>

using namespace korvo;
using namespace korvo::test;

namespace {

TEST(CadastroDigitos, AccessKeys)
{
    // 43 digits of an NF-e of SP (35), November 2025, CNPJ 11222333000181,
    // model 55, series 1, number 1001, normal emission, code 00001001.
    const std::string base = "3525111122233300018155001000001001100001001";
    // Weights 2..9 from the right give the sum; the check digit is 11 minus its
    // remainder, 0 for remainders 0 and 1.
    int soma = 0, peso = 2;
    for (size_t i = base.size(); i-- > 0;) {
        soma += (base[i] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const char dv = static_cast<char>('0' + (soma % 11 < 2 ? 0 : 11 - soma % 11));
    EXPECT_EQ(DigitoChave(base), dv);
    const std::string chave = base + dv;
    EXPECT_EQ(ConfereChave(chave, 35, "2511", "11222333000181", "55", "1", 1001), "");
    EXPECT_NE(ConfereChave(base + static_cast<char>(dv == '9' ? '0' : dv + 1), 35, "2511", "11222333000181", "55", "1",
                           1001), "");
    EXPECT_NE(ConfereChave(chave, 35, "2511", "11222333000181", "55", "1", 1002), "");
    EXPECT_NE(ConfereChave(chave, 35, "2511", "11222333000181", "55", "2", 1001), "");
    EXPECT_NE(ConfereChave(chave, 41, "2511", "11222333000181", "55", "1", 1001), "");
    EXPECT_NE(ConfereChave(chave, 35, "2510", "11222333000181", "55", "1", 1001), "");
    EXPECT_NE(ConfereChave(chave, 35, "2511", "11222333000181", "65", "1", 1001), "");
    EXPECT_NE(ConfereChave(chave.substr(0, 41), 35, "2511", "11222333000181", "55", "1", 1001), "");
    // The published example of the key's digit: 5206043300991100250655012000000780026730161 -> 5.
    EXPECT_EQ(DigitoChave("5206043300991100250655012000000780026730161"), '5');
    // A CF-e SAT carries the equipment's 9-digit serial and a 6-digit number.
    const std::string sat = "35251111222333000181599000123450033010000001";
    TChaveAcesso c;
    ASSERT_TRUE(LerChave(sat, c));
    EXPECT_EQ(c.serie, "900012345");
    EXPECT_EQ(c.numero, "003301");
}

// Rows of a query as text, Null as "".
std::vector<std::vector<std::string>> Linhas(PGconn* conn, const std::string& sql)
{
    std::vector<std::vector<std::string>> out;
    PGresult* r = PQexec(conn, sql.c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQresultErrorMessage(r);
    for (int i = 0; i < PQntuples(r); ++i) {
        std::vector<std::string> l;
        for (int j = 0; j < PQnfields(r); ++j) l.push_back(PQgetisnull(r, i, j) ? "" : PQgetvalue(r, i, j));
        out.push_back(l);
    }
    PQclear(r);
    return out;
}

class CadastroDemo : public PgDemoTest {};

TEST_F(CadastroDemo, CompaniesAndTheirRegistrationsInOtherStates)
{
    const auto empresas = Linhas(Conn(), "SELECT codigo_empresa, cgc, uf, inscricao_estadual FROM korvo_fis.empresa");
    ASSERT_FALSE(empresas.empty());
    for (const auto& e : empresas) {
        EXPECT_TRUE(CnpjValido(e[1])) << "company " << e[0] << " CNPJ " << e[1];
        EXPECT_TRUE(InscricaoEstadualValida(e[2], e[3])) << "company " << e[0] << " " << e[2] << " " << e[3];
    }
    const auto outras = Linhas(Conn(), "SELECT codigo_empresa, uf, inscricao_estadual FROM korvo_fis.substituto_tributario");
    for (const auto& s : outras)
        EXPECT_TRUE(InscricaoEstadualValida(s[1], s[2])) << "company " << s[0] << " in " << s[1] << ": " << s[2];
}

TEST_F(CadastroDemo, ParticipantsAndPeople)
{
    const auto entidades = Linhas(Conn(), "SELECT id_entidade, tipo_pessoa, tipo_entidade, cpf_cnpj, uf, rg_inscricao, "
                                          "contribuinte_icms FROM korvo_ven.entidade");
    ASSERT_FALSE(entidades.empty());
    for (const auto& e : entidades) {
        const std::string quem = "entity " + e[0];
        if (e[1] == "J") {
            EXPECT_TRUE(CnpjValido(e[3])) << quem << " CNPJ " << e[3];
            EXPECT_NE(e[2], "F") << quem << " is a company typed as a person";
        } else {
            // Only the unnamed consumer of the coupons goes without a CPF.
            if (!e[3].empty() || e[6] == "1") {
                EXPECT_TRUE(CpfValido(e[3])) << quem << " CPF " << e[3];
            }
        }
        if (e[6] == "1" || !e[5].empty()) {
            EXPECT_TRUE(InscricaoEstadualValida(e[4], e[5])) << quem << " " << e[4] << " " << e[5];
        }
    }
    // The accountants, the software vendor and the documents' recipients.
    for (const auto& c : Linhas(Conn(), "SELECT cpf_contador FROM korvo_fis.apuracao_icms WHERE cpf_contador IS NOT NULL "
                                        "UNION SELECT contador_cpf FROM korvo_fis.configuracao_exercicio "
                                        "WHERE contador_cpf IS NOT NULL "
                                        "UNION SELECT sintegra_fornecedor_cpf_tecnico FROM korvo.config_korvo"))
        EXPECT_TRUE(CpfValido(c[0])) << "CPF " << c[0];
    for (const auto& c : Linhas(Conn(), "SELECT sintegra_fornecedor_cnpj FROM korvo.config_korvo"))
        EXPECT_TRUE(CnpjValido(c[0])) << "vendor CNPJ " << c[0];
    for (const auto& c : Linhas(Conn(), "SELECT id_nota_fiscal, cnpj_cpf_dest FROM korvo_nfe.nota_fiscal "
                                        "WHERE cnpj_cpf_dest IS NOT NULL"))
        EXPECT_TRUE(c[1].size() == 14 ? CnpjValido(c[1]) : CpfValido(c[1])) << "document " << c[0] << " " << c[1];
}

// Every electronic document carries the key of its own issuer, state,
// month, model, series and number.
TEST_F(CadastroDemo, AccessKeysOfEveryElectronicDocument)
{
    const auto docs = Linhas(Conn(),
        "SELECT nf.id_nota_fiscal, coalesce(nf.chave_acesso, ''), est.codigo_ibge, to_char(nf.data_emissao, 'YYMM'), "
        "       CASE WHEN nf.emitente = 'P' THEN emp.cgc ELSE ent.cpf_cnpj END, nf.modelo, "
        "       CASE WHEN nf.modelo = '59' THEN pdv.sat_numero_serie_equipamento ELSE nf.serie END, nf.documento "
        "  FROM korvo_nfe.nota_fiscal nf "
        "  JOIN korvo_fis.empresa emp ON emp.codigo_empresa = nf.codigo_empresa "
        "  LEFT JOIN korvo_ven.entidade ent ON ent.id_entidade = nf.id_entidade "
        "  LEFT JOIN korvo_mat.estado est ON est.uf = CASE WHEN nf.emitente = 'P' THEN emp.uf ELSE ent.uf END "
        "  LEFT JOIN korvo_mat.nota_saida ns ON ns.sequencial_nota = nf.sequencial_nota AND nf.tipo_nota = 'S' "
        "  LEFT JOIN korvo_fin.pdv pdv ON pdv.sequencial_pdv = ns.sequencial_pdv "
        " WHERE nf.modelo IN ('55', '57', '59', '65') ORDER BY 1");
    ASSERT_FALSE(docs.empty());
    for (const auto& d : docs) {
        ASSERT_FALSE(d[2].empty()) << "document " << d[0] << ": issuer's state unknown";
        EXPECT_EQ(ConfereChave(d[1], std::stoi(d[2]), d[3], d[4], d[5], d[6], std::stoll(d[7])), "")
            << "document " << d[0] << " key " << d[1];
    }
}

// What the rows of a query say, one text a row, for a rule that lists its breaches.
std::vector<std::string> Quebras(PGconn* conn, const std::string& sql)
{
    std::vector<std::string> out;
    for (const auto& l : Linhas(conn, sql)) {
        std::string t;
        for (const auto& c : l) t += (t.empty() ? "" : " ") + c;
        out.push_back(t);
    }
    return out;
}

class DadosDemo : public PgDemoTest {};

TEST_F(DadosDemo, ReturnsFollowTheSalesTheyReturn)
{
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_nfe.nota_fiscal_devolucao"), "3");
    EXPECT_EQ(Quebras(Conn(), "SELECT d.id_nota_fiscal_devolucao, v.id_nota_fiscal FROM korvo_nfe.nota_fiscal_devolucao d "
                              "JOIN korvo_nfe.nota_fiscal r ON r.id_nota_fiscal = d.id_nota_fiscal_devolucao "
                              "JOIN korvo_nfe.nota_fiscal v ON v.id_nota_fiscal = d.id_nota_fiscal "
                              "WHERE r.data_emissao < v.data_emissao OR r.id_entidade <> v.id_entidade "
                              "OR v.tipo_nota <> 'S' OR r.tipo_nota <> 'E'"),
              std::vector<std::string>{});
}

// IPI codes 00 to 49 are the entries', 50 to 99 the outputs'; the company's
// own NF-e carry their items only in their XML.
TEST_F(DadosDemo, ItemCodesOfEntriesAndOutputsAndOwnNfe)
{
    EXPECT_EQ(Quebras(Conn(), "SELECT i.id_item_nota, n.tipo_nota, i.cst_ipi FROM korvo_nfe.item_nota i "
                              "JOIN korvo_nfe.nota_fiscal n ON n.id_nota_fiscal = i.id_nota_fiscal "
                              "WHERE i.cst_ipi IS NOT NULL AND (i.cst_ipi !~ '^[0-9]{2}$' "
                              "OR (n.tipo_nota = 'E') <> (i.cst_ipi::int < 50))"),
              std::vector<std::string>{});
    EXPECT_EQ(Quebras(Conn(), "SELECT id_nota_fiscal FROM korvo_nfe.nota_fiscal WHERE emitente = 'P' AND modelo = '55' "
                              "AND codigo_empresa = 1 AND gerar_registro_item <> 0"),
              std::vector<std::string>{});
    // Third parties' NF-e still give their items.
    EXPECT_NE(Scalar("SELECT count(*) FROM korvo_nfe.nota_fiscal WHERE emitente = 'T' AND modelo = '55' "
                     "AND gerar_registro_item = 1"),
              "0");
}

// Codes of the state's tables: the document table's ten characters (state,
// reflex, kind of assessment, six digits), the assessment table's eight (state,
// tax, kind of adjustment, four digits), three digits for IPI; obligations of
// the national table.
TEST_F(DadosDemo, AdjustmentObligationAndRevenueCodes)
{
    const std::regex documento("^SP[0-9][0-3][0-9]{6}$"), apuracao("^SP[0-3][0-5][0-9]{4}$"), ipi("^[0-9]{3}$");
    for (const auto& c : Linhas(Conn(), "SELECT codigo_ajuste_dif_aliquota FROM korvo_mat.categoria_nota_entrada "
                                        "WHERE codigo_ajuste_dif_aliquota IS NOT NULL"))
        EXPECT_TRUE(std::regex_match(c[0], documento)) << c[0];
    for (const auto& c : Linhas(Conn(), "SELECT i.codigo_ajuste FROM korvo_fis.apuracao_icms_item i "
                                        "JOIN korvo_fis.apuracao_icms a USING (id_apuracao_icms) "
                                        "WHERE a.codigo_empresa = 1 AND i.codigo_ajuste IS NOT NULL"))
        EXPECT_TRUE(std::regex_match(c[0], apuracao)) << c[0];
    const auto ipis = Linhas(Conn(), "SELECT coalesce(codigo_ajuste, '') FROM korvo_fis.apuracao_ipi_item");
    ASSERT_FALSE(ipis.empty());
    for (const auto& c : ipis) EXPECT_TRUE(std::regex_match(c[0], ipi)) << c[0];
    EXPECT_EQ(Scalar("SELECT concat_ws('|', t.codigo_obrigacao, p.codigo_receita_difal) FROM korvo_fis.parametro_livros p "
                     "JOIN korvo_fis.tabela_obrigacao_icms t ON t.id_tabela_obrigacao_icms = p.id_tabela_obrigacao_difal "
                     "WHERE p.codigo_empresa = 1"),
              "003|046-2");
    EXPECT_EQ(Scalar("SELECT concat_ws('|', t.codigo_obrigacao, a.codigo_receita_efd) FROM korvo_fis.apuracao_icms a "
                     "JOIN korvo_fis.tabela_obrigacao_icms t USING (id_tabela_obrigacao_icms) WHERE a.id_apuracao_icms = 8000"),
              "000|046-2");
}

// What the closed periods file: each state's ST, DIFAL and FCP to pay with its
// obligation, revenue code and due date (the ST ones among the obligations
// E250 admits), the industrial classification of every period of company 1,
// and products of types 03 and 04 out of every production order.
TEST_F(DadosDemo, ClosedPeriodsCarryWhatTheirFilesAskFor)
{
    const std::string pagamento = "(x.id_tabela_obrigacao_icms IS NULL OR coalesce(trim(x.codigo_receita_efd), '') = '' "
                                  "OR x.data_vencimento_recolher IS NULL)";
    for (const char* tabela : {"apuracao_icms_st", "apuracao_difal"})
        EXPECT_EQ(Quebras(Conn(), std::string("SELECT a.id_apuracao_icms || ' ' || x.uf FROM korvo_fis.") + tabela +
                                      " x JOIN korvo_fis.apuracao_icms a USING (id_apuracao_icms) "
                                      "WHERE a.data_fechamento IS NOT NULL AND x.imposto_recolher <> 0 AND " + pagamento),
                  std::vector<std::string>{})
            << tabela;
    EXPECT_EQ(Quebras(Conn(), "SELECT x.uf || ' ' || t.codigo_obrigacao FROM korvo_fis.apuracao_icms_st x "
                              "JOIN korvo_fis.tabela_obrigacao_icms t USING (id_tabela_obrigacao_icms) "
                              "WHERE t.codigo_obrigacao NOT IN ('001', '002', '006', '999')"),
              std::vector<std::string>{});
    EXPECT_EQ(Quebras(Conn(), "SELECT id_apuracao_icms::text FROM korvo_fis.apuracao_icms WHERE codigo_empresa = 1 "
                              "AND coalesce(atividade_preponderante, 0) = 0 AND efd_clas_estab_ind IS NULL"),
              std::vector<std::string>{});
    EXPECT_EQ(Quebras(Conn(), "SELECT DISTINCT l.codigo_produto || ' ' || coalesce(m.tipo_item_efd, '') "
                              "FROM korvo_pcp.lote_entrada l JOIN korvo_ven.produto p USING (codigo_produto) "
                              "JOIN korvo_mat.material m ON m.codigo_material = p.codigo_material "
                              "WHERE coalesce(m.tipo_item_efd, '') NOT IN ('03', '04')"),
              std::vector<std::string>{});
}

// Each asset of the CIAP ledger names its account, cost centre, place and
// useful life, and each instalment is a 48th of the asset's ICMS.
TEST_F(DadosDemo, FixedAssetsAndTheirInstalments)
{
    EXPECT_EQ(Quebras(Conn(), "SELECT b.codigo_bem FROM korvo_fis.bem b "
                              "LEFT JOIN korvo_fis.categoria c ON c.id_categoria = b.id_categoria "
                              "LEFT JOIN korvo_fis.conta_contabil k ON k.codigo_conta_contabil = c.codigo_conta_aquisicao "
                              "WHERE EXISTS (SELECT 1 FROM korvo_fis.conta_corrente_ciap r WHERE r.id_bem = b.id_bem) "
                              "AND (k.classificacao IS NULL OR b.codigo_objeto_custo IS NULL "
                              "OR coalesce(b.observacao_local, '') = '' OR coalesce(b.vida_util, 0) = 0)"),
              std::vector<std::string>{});
    EXPECT_EQ(Scalar("SELECT string_agg(b.codigo_bem || '=' || b.valor_original_ciap || '/' || "
                     "r.valor_parcela::numeric(15,2), ',' ORDER BY b.codigo_bem) "
                     "FROM korvo_fis.bem b JOIN korvo_fis.conta_corrente_ciap r USING (id_bem) "
                     "WHERE r.data_referencia BETWEEN '2025-11-01' AND '2025-11-30'"),
              "BAL-002=671.04/13.98,BEM0001=480.00/10.00,EMP-001=960.00/20.00");
    EXPECT_EQ(Quebras(Conn(), "SELECT b.codigo_bem FROM korvo_fis.bem b JOIN korvo_fis.conta_corrente_ciap r USING (id_bem) "
                              "WHERE r.valor_parcela <> trunc(b.valor_original_ciap / 48, 2)"),
              std::vector<std::string>{});
    // An asset bought in the month comes in with the item of its purchase of that day, whose value at the
    // asset's internal rate is the ICMS the ledger credits, and no credit of the document's own.
    EXPECT_EQ(Quebras(Conn(), "SELECT b.codigo_bem FROM korvo_fis.bem b "
                              "LEFT JOIN korvo_fis.v_nota_entrada_icms n ON n.sequencial_item_entrada = b.sequencial_item_entrada "
                              "LEFT JOIN korvo_mat.material m ON m.codigo_material = n.codigo_material "
                              "WHERE b.data_aquisicao >= '2025-11-01' AND (n.id_item_nota IS NULL "
                              "OR n.data_saida_entrada::date <> b.data_aquisicao::date OR n.valor_icms <> 0 "
                              "OR round(n.valor_contabil * m.aliquota_icms_interno / 100, 2) <> b.valor_original_ciap)"),
              std::vector<std::string>{});
}

// What the inventory lists is named as the documents name it, and valued: a
// material that the documents name by its product is a product, and every
// product in stock at the month's end has its cost.
TEST_F(DadosDemo, InventoryItemsAsTheDocumentsNameThemWithTheirCosts)
{
    EXPECT_EQ(Quebras(Conn(), "SELECT DISTINCT m.codigo_material FROM korvo_mat.material m "
                              "JOIN korvo_nfe.item_nota i ON i.codigo_material = m.codigo_material "
                              "WHERE i.codigo_produto IS NOT NULL AND m.tipo_material = 'M'"),
              std::vector<std::string>{});
    EXPECT_EQ(Quebras(Conn(), "SELECT DISTINCT p.codigo_produto FROM korvo_mat.estoque e "
                              "JOIN korvo_mat.material m ON m.codigo_material = e.codigo_material "
                              "JOIN korvo_ven.produto p ON p.codigo_material = m.codigo_material AND p.principal = 1 "
                              "WHERE m.tipo_material = 'P' AND korvo_mat.estoque_atual_almoxarifado(m.codigo_material, "
                              "e.codigo_almoxarifado, '2025-11-30') > 0 AND NOT EXISTS (SELECT 1 FROM "
                              "korvo_pcp.custo_produto c WHERE c.sequencial_produto = p.sequencial_produto "
                              "AND c.data_custo <= '2025-11-30')"),
              std::vector<std::string>{});
}

// The orders consume raw materials and packaging, never the goods the company
// resells, and every order of November is closed within it.
TEST_F(DadosDemo, ProductionConsumesItsOwnMaterials)
{
    const std::string consumidos = "SELECT codigo_material FROM korvo_mat.item_requisicao "
                                   "UNION SELECT codigo_material FROM korvo_pcp.tabela_pcp_ret_beneficiamento";
    EXPECT_EQ(Scalar("SELECT string_agg(codigo_material::text, ',' ORDER BY codigo_material) FROM (" + consumidos + ") c"),
              "21,22,24,26");
    EXPECT_EQ(Quebras(Conn(), "SELECT m.codigo_material, m.tipo_item_efd FROM korvo_mat.material m "
                              "WHERE m.codigo_material IN (" + consumidos + ") AND (m.tipo_item_efd NOT IN ('01', '02') "
                              "OR EXISTS (SELECT 1 FROM korvo_ven.produto p WHERE p.codigo_material = m.codigo_material))"),
              std::vector<std::string>{});
    EXPECT_EQ(Quebras(Conn(), "SELECT o.id_ordem_producao FROM korvo_pcp.ordem_producao o "
                              "WHERE o.data_abertura < '2025-12-01' AND (o.data_encerramento IS NULL "
                              "OR o.data_encerramento >= '2025-12-01')"),
              std::vector<std::string>{});
}

} // namespace
