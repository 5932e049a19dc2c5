// Every row the assessment steps store (the period row, its ICMS-ST and
// DIFAL/FCP rows and the entries they write), compared column for column with
// the values the steps stored before their queries were reworked for speed:
// on the demo month and on a month with ST, DIFAL, FCP, fuel lines, presumed
// credit, a consolidated branch and a partial of one UF; each step called on
// its own and within a run of the period window, whose steps share one read
// of the month's items.
#include "ApuracaoFixture.h"

#include "db/Query.h"

#include <functional>
#include <string>

using korvo::test::ApuracaoTest;
using korvo::test::PgDemoTest;

namespace {

// The stored rows of a period as text, one line per row: the period's totals,
// each ICMS-ST row (by UF) and DIFAL/FCP row (by UF and origin) with every
// amount, and each adjustment entry; surrogate ids left out (sequences).
std::string RowsSql(const std::string& id)
{
    return "SELECT string_agg(l, E'\\n' ORDER BY l) FROM ("
           " SELECT concat_ws('|', 'P', valor_saida, valor_entrada, valor_saida_subst, valor_entrada_subst,"
           "  estorno_credito, estorno_debito, saldo_credor_periodo_anterior, deducao, total_debito, total_credito,"
           "  saldo_devedor, imposto_recolher, saldo_credor_transportar) AS l"
           "  FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = " + id +
           " UNION ALL SELECT concat_ws('|', 'S', uf, valor_saida, valor_entrada, saldo_credor_periodo_anterior,"
           "  valor_devolucao_icms_st, valor_icms_extra_apuracao_st, total_debito, outro_debito, total_credito,"
           "  outro_credito, estorno_credito, estorno_debito, saldo_devedor, imposto_recolher,"
           "  saldo_credor_transportar, deducao)"
           "  FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = " + id +
           " UNION ALL SELECT concat_ws('|', 'D', uf, origem, valor_saida_difal, valor_entrada_difal, valor_saida_fcp,"
           "  valor_entrada_fcp, saldo_credor_periodo_anterior, valor_devolucao_difal, saldo_devedor,"
           "  imposto_recolher, deducao, total_debito, outro_debito, total_credito, outro_credito, estorno_credito,"
           "  estorno_debito, saldo_credor_transportar)"
           "  FROM korvo_fis.apuracao_difal WHERE id_apuracao_icms = " + id +
           " UNION ALL SELECT concat_ws('|', 'I', id_historico_icms, valor, observacao, codigo_ajuste, origem,"
           "  data_vencimento, automatico, gerado_por)"
           "  FROM korvo_fis.apuracao_icms_item WHERE id_apuracao_icms = " + id + ") x";
}

void Step(const std::string& sql)
{
    korvo::TQuery q;
    q.SQL().SetText(sql);
    q.Open();
}

// The steps of one run (company 1 from 01/11/2025 to fim); with emExecucao
// as the period window runs them, sharing one read of the month.
void Execucao(bool emExecucao, const std::string& fim, const std::function<void()>& passos)
{
    if (emExecucao) Step("SELECT pkg_apuracao_icms.preparar_movimento_apuracao(1, '01/11/2025', '" + fim + "')");
    passos();
    if (emExecucao) Step("SELECT pkg_apuracao_icms.descartar_movimento_apuracao()");
}

std::string NomeExecucao(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "InARun" : "StepByStep";
}

} // namespace

class ApuracaoResultadosDemo : public PgDemoTest, public ::testing::WithParamInterface<bool> {};

// The whole run of the period window on the demo month.
TEST_P(ApuracaoResultadosDemo, StoredRowsOfTheDemoMonth)
{
    Execucao(GetParam(), "30/11/2025", [] {
        for (const char* s : {
                 "SELECT pkg_apuracao_icms.apurar_feef(1, '01/11/2025', '30/11/2025', 2, 0, 1)",
                 "SELECT pkg_apuracao_icms.apurar_fundersul(1, '01/11/2025', '30/11/2025', 2, 0, 1)",
                 "SELECT pkg_apuracao_icms.apurar_fundeinfra(1, '01/11/2025', '30/11/2025', 2, 0, NULL)",
                 "SELECT pkg_apuracao_icms_st.apurar_icms_st(2)",
                 "SELECT pkg_apuracao_difal.apurar_difal(2)",
                 "SELECT pkg_apuracao_icms.gerar_apuracao_icms(1, '01/11/2025', '30/11/2025', 2, 0, 1)"})
            Step(s);
    });
    EXPECT_EQ(Scalar(RowsSql("2")),
              "D|BA|D|53.83|0.00|0.00|0.00|5.00|0.00|48.83|48.83|0.00|53.83|0.00|5.00|0.00|0.00|0.00|0.00\n"
              "D|BA|F|0.00|0.00|8.97|0.00|0.00|0.00|8.97|8.97|0.00|8.97|0.00|0.00|0.00|0.00|0.00|0.00\n"
              "D|RJ|D|32.59|0.00|0.00|0.00|0.00|5.58|27.01|27.01|0.00|32.59|0.00|5.58|0.00|0.00|0.00|0.00\n"
              "D|RJ|F|0.00|0.00|8.15|0.00|0.00|1.40|6.75|6.75|0.00|8.15|0.00|1.40|0.00|0.00|0.00|0.00\n"
              "I|1|25.00|Diferença de alíquota de material de uso e consumo|SP000207|M|0\n"
              "I|2|10.00|Estorno de crédito de mercadoria perdida|SP010305|M|0\n"
              "I|5|15.00|Dedução de programa de incentivo|SP040899|M|0\n"
              "I|6|40.00|CIAP - parcela de novembro|SP020708|M|0\n"
              "I|7|12.00|ICMS recolhido em guia à parte|M|0\n"
              "P|8897.77|8204.98|1954.93|105.19|10.00|0.00|150.00|15.00|8932.77|8394.98|537.79|522.79|0.00\n"
              "S|MG|1533.73|0.00|0.00|105.19|0.00|1533.73|0.00|105.19|0.00|0.00|0.00|1428.54|1428.54|0.00|0.00\n"
              "S|SP|421.20|0.00|0.00|0.00|0.00|421.20|0.00|0.00|0.00|0.00|0.00|421.20|421.20|0.00|0.00");
}

INSTANTIATE_TEST_SUITE_P(, ApuracaoResultadosDemo, ::testing::Bool(), NomeExecucao);

class ApuracaoResultadosMes : public ApuracaoTest {
protected:
    void SetUp() override
    {
        ApuracaoTest::SetUp();
        if (!Conn())
            return;
        Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, uf) VALUES "
             "(6, 106, 'Sem UF', 'J', NULL)");
        Periodo(99, 1, "2025-10-01", "2025-10-31");
        Periodo(100, 1, "2025-11-01", "2025-11-30");
        Periodo(101, 1, "2025-11-01", "2025-11-15");
        Exec("UPDATE korvo_fis.apuracao_icms SET uf = 'RJ' WHERE id_apuracao_icms = 101");
        Exec("INSERT INTO korvo_fis.relacionamento_apuracao_icms VALUES (1, 100, 101)");
        Exec("UPDATE korvo_fis.apuracao_icms SET saldo_credor_transportar = 150 WHERE id_apuracao_icms = 99");
        Exec("INSERT INTO korvo_fis.apuracao_icms_st (id_apuracao_icms, uf, saldo_credor_transportar) VALUES "
             "(99, 'MG', 12), (99, 'RJ', 3), (99, 'BA', 0)");
        Exec("INSERT INTO korvo_fis.apuracao_difal (id_apuracao_icms, uf, origem, saldo_credor_transportar) VALUES "
             "(99, 'BA', 'D', 100), (99, 'RJ', 'F', 1.5)");

        // Sales: own ICMS, IPI and ST per UF, the consolidated branch (2) in,
        // the other company (3), void documents and other months out.
        long n = Nota('S', 1, 1, "2025-11-03");
        Item(n, 5102, "000", "valor_icms, vlr_ipi_item, valor_contabil", "18.00, 5.00, 100.00");
        Item(n, 5403, "010", "valor_icms, valor_icms_st", "9.00, 30.00");
        Item(Nota('S', 1, 3, "2025-11-04"), 6403, "010", "valor_icms, valor_icms_st", "12.00, 80.55");
        Item(Nota('S', 2, 3, "2025-11-05"), 6404, "010", "valor_icms_st", "20.00");
        Item(Nota('S', 3, 3, "2025-11-05"), 6403, "010", "valor_icms, valor_icms_st", "70.00, 999.00");
        Item(Nota('S', 1, 3, "2025-11-06", "02"), 6403, "010", "valor_icms, valor_icms_st", "50.00, 1000.00");
        Item(Nota('S', 1, 1, "2025-11-06", "05"), 5102, "000", "valor_icms", "40.00");
        Item(Nota('S', 1, 1, "2025-10-31 23:59"), 5102, "000", "valor_icms", "41.00");
        Item(Nota('S', 1, 1, "2025-12-01"), 5102, "000", "valor_icms", "42.00");
        Item(Nota('S', 1, 1, "2025-11-30 23:00"), 5102, "000", "valor_icms, vlr_ipi_item", "3.33, 1.10");
        Item(Nota('S', 1, 6, "2025-11-20"), 5403, "010", "valor_icms_st, valor_icms_inter_uf_destino", "7.00, 3.00");
        // Lines with empty amounts count as zero.
        Item(Nota('S', 1, 3, "2025-11-13"), 6403, "010",
             "valor_icms, valor_icms_st, tributacao_monofasica, valor_icms_inter_uf_destino, valor_icms_inter_uf_rem, "
             "valor_combate_pobreza, vlr_ipi_item", "2.00, NULL, NULL, NULL, NULL, NULL, NULL");
        Item(Nota('E', 1, 3, "2025-11-14"), 2411, "010", "valor_icms, valor_icms_st, valor_icms_inter_uf_destino",
             "1.00, NULL, NULL");
        // Fuel lines: own ICMS only with CST 053 and a mixture index, ST with
        // CST 002 and 015 as ICMS plus the monophasic ICMS retained.
        n = Nota('S', 1, 1, "2025-11-07");
        Item(n, 5656, "053", "tributacao_monofasica, indice_mistura, valor_icms", "1, 0.5, 7.77");
        Item(n, 5656, "053", "tributacao_monofasica, indice_mistura, valor_icms", "1, 0, 6.00");
        Item(n, 5656, "002", "tributacao_monofasica, valor_icms, vicmsmonoreten, valor_icms_st", "1, 4.40, 1.10, 99.00");
        Item(n, 5656, "015", "tributacao_monofasica, valor_icms, vicmsmonoreten", "1, 2.00, 0.25");
        Item(n, 5656, "061", "tributacao_monofasica, valor_icms, valor_icms_st", "1, 8.00, 8.00");
        Item(n, 5656, "002", "tributacao_monofasica, valor_icms, vicmsmonoreten, valor_icms_st", "1, NULL, 0.40, NULL");
        // DIFAL and FCP of sales to consumers of other UFs.
        Item(Nota('S', 1, 2, "2025-11-10"), 6108, "000",
             "valor_icms, valor_icms_inter_uf_destino, valor_icms_inter_uf_rem, valor_combate_pobreza",
             "24.00, 180.33, 11.11, 20.02");
        Item(Nota('S', 2, 5, "2025-11-18"), 6108, "000", "valor_icms, valor_icms_inter_uf_destino, valor_combate_pobreza",
             "14.00, 90.00, 9.00");
        Item(Nota('S', 1, 5, "2025-11-19", "02"), 6108, "000", "valor_icms_inter_uf_destino", "500.00");
        // Presumed credit per history and adjustment code.
        n = Nota('S', 1, 1, "2025-11-12");
        Item(n, 5101, "000", "valor_icms, id_historico_cred_presumido, valor_credito_presumido, "
             "cod_ajuste_presumido_apuracao", "10.00, 16, 3.21, 'SP020001'");
        Item(n, 5101, "000", "id_historico_cred_presumido, valor_credito_presumido, cod_ajuste_presumido_apuracao",
             "16, 1.00, 'SP020001'");
        Item(n, 5101, "000", "id_historico_cred_presumido, valor_credito_presumido, cod_ajuste_presumido_apuracao",
             "16, 2.50, 'SP020002'");
        Item(n, 5101, "000", "id_historico_cred_presumido, valor_credito_presumido", "16, 0");
        Item(Nota('S', 1, 1, "2025-11-12", "02"), 5101, "000",
             "id_historico_cred_presumido, valor_credito_presumido, cod_ajuste_presumido_apuracao", "16, 9.00, 'SP020001'");

        // Entries, dated by entry: ST returns and refunds, DIFAL returns,
        // credits; one issued in October and entered in November, one entered
        // in December, one void.
        n = Nota('E', 1, 3, "2025-11-08");
        Item(n, 2411, "010", "valor_icms, vlr_ipi_item, valor_icms_st", "5.00, 2.00, 10.00");
        Item(Nota('E', 1, 1, "2025-11-09"), 1603, "090", "valor_icms_st", "5.00");
        Item(Nota('E', 1, 4, "2025-11-09"), 2403, "010", "valor_icms, valor_icms_st", "100.00, 33.00");
        Item(Nota('E', 1, 2, "2025-11-21"), 2202, "000", "valor_icms_inter_uf_destino, valor_combate_pobreza",
             "18.00, 2.00");
        Item(Nota('E', 2, 5, "2025-11-22"), 2102, "000", "valor_icms, valor_icms_inter_uf_destino", "6.00, 4.44");
        Item(Nota('E', 1, 4, "2025-10-28", "00", 3, "2025-11-02"), 2102, "000", "valor_icms, vlr_ipi_item",
             "11.00, 1.50");
        Item(Nota('E', 1, 4, "2025-11-29", "00", 3, "2025-12-01"), 2102, "000", "valor_icms", "13.00");
        Item(Nota('E', 1, 3, "2025-11-10", "02"), 2411, "010", "valor_icms, valor_icms_st", "7.00, 70.00");

        for (auto [h, v] : {std::pair{10, "25.00"}, {11, "3.00"}, {12, "40.00"}, {13, "10.00"}, {14, "15.00"},
                            {15, "12.00"}})
            Lancamento(100, h, v);
        Lancamento(101, 12, "4.00");
    }

    static void Passos(const std::string& id, const std::string& parcial, const std::string& fim)
    {
        Step("SELECT pkg_apuracao_icms_st.apurar_icms_st(" + id + ")");
        Step("SELECT pkg_apuracao_difal.apurar_difal(" + id + ")");
        Step("SELECT pkg_apuracao_icms.gerar_apuracao_icms(1, '01/11/2025', '" + fim + "', 100, " + parcial + ", 1)");
    }
};

class ApuracaoResultados : public ApuracaoResultadosMes, public ::testing::WithParamInterface<bool> {
protected:
    void Apurar(const std::string& id, const std::string& parcial, const std::string& fim)
    {
        Execucao(GetParam(), fim, [&] { Passos(id, parcial, fim); });
    }
};

INSTANTIATE_TEST_SUITE_P(, ApuracaoResultados, ::testing::Bool(), NomeExecucao);

// Run twice, with the ST and DIFAL rows' own entries typed in between.
TEST_P(ApuracaoResultados, StoredRowsOfAMonthWithStDifalAndFcp)
{
    Apurar("101", "101", "15/11/2025");
    Apurar("100", "0", "30/11/2025");
    Exec("INSERT INTO korvo_fis.apuracao_icms_st_item SELECT 1, id_apuracao_icms_st, 14, 8.00, null, null "
         "FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = 100 AND uf = 'MG'");
    Exec("INSERT INTO korvo_fis.apuracao_icms_st_item SELECT 2, id_apuracao_icms_st, 15, 2.00, null, null "
         "FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = 100 AND uf = 'SP'");
    Exec("INSERT INTO korvo_fis.apuracao_difal_item SELECT 1, id_apuracao_difal, 14, 12.00, null, null "
         "FROM korvo_fis.apuracao_difal WHERE id_apuracao_icms = 100 AND uf = 'RJ' AND origem = 'D'");
    Exec("INSERT INTO korvo_fis.apuracao_difal_item SELECT 2, id_apuracao_difal, 13, 1.00, null, null "
         "FROM korvo_fis.apuracao_difal WHERE id_apuracao_icms = 100 AND uf = 'BA' AND origem = 'F'");
    Apurar("101", "101", "15/11/2025");
    Apurar("100", "0", "30/11/2025");
    EXPECT_EQ(Scalar(RowsSql("100")),
              "D|BA|D|90.00|4.44|0.00|0.00|100.00|0.00|0.00|-14.44|0.00|90.00|0.00|104.44|0.00|0.00|0.00|14.44\n"
              "D|BA|F|0.00|0.00|9.00|0.00|0.00|0.00|10.00|10.00|0.00|10.00|0.00|0.00|0.00|1.00|0.00|0.00\n"
              "D|RJ|D|180.33|0.00|0.00|0.00|0.00|18.00|162.33|150.33|12.00|180.33|0.00|18.00|0.00|0.00|0.00|0.00\n"
              "D|RJ|F|0.00|0.00|20.02|0.00|1.50|2.00|16.52|16.52|0.00|20.02|0.00|3.50|0.00|0.00|0.00|0.00\n"
              "D|SP|D|14.11|0.00|0.00|0.00|0.00|0.00|14.11|14.11|0.00|14.11|0.00|0.00|0.00|0.00|0.00|0.00\n"
              "I|10|25.00|0\n"
              "I|11|3.00|0\n"
              "I|12|40.00|0\n"
              "I|13|10.00|0\n"
              "I|14|15.00|0\n"
              "I|15|12.00|0\n"
              "I|16|2.50|Crédito presumido/outorgado das saídas 01/11/2025 a 30/11/2025|SP020002|I|1|CREDITO_PRESUMIDO\n"
              "I|16|4.21|Crédito presumido/outorgado das saídas 01/11/2025 a 30/11/2025|SP020001|I|1|CREDITO_PRESUMIDO\n"
              "P|100.10|123.00|145.70|48.00|10.00|3.00|150.00|15.00|135.10|333.42|0.00|0.00|213.32\n"
              "S|MG|100.55|0.00|12.00|10.00|0.00|100.55|0.00|22.00|0.00|0.00|0.00|78.55|70.55|0.00|8.00\n"
              "S|RJ|0.00|0.00|3.00|0.00|0.00|0.00|0.00|3.00|0.00|0.00|0.00|0.00|0.00|3.00|0.00\n"
              "S|SP|45.15|5.00|0.00|0.00|2.00|45.15|0.00|5.00|0.00|0.00|0.00|40.15|40.15|0.00|0.00");
    // The partial of RJ: that UF only, no carried balance.
    EXPECT_EQ(Scalar(RowsSql("101")),
              "D|RJ|D|180.33|0.00|0.00|0.00|0.00|0.00|180.33|180.33|0.00|180.33|0.00|0.00|0.00|0.00|0.00|0.00\n"
              "D|RJ|F|0.00|0.00|20.02|0.00|0.00|0.00|20.02|20.02|0.00|20.02|0.00|0.00|0.00|0.00|0.00|0.00\n"
              "I|12|4.00|0\n"
              "I|16|2.50|Crédito presumido/outorgado das saídas 01/11/2025 a 15/11/2025|SP020002|I|1|CREDITO_PRESUMIDO\n"
              "I|16|4.21|Crédito presumido/outorgado das saídas 01/11/2025 a 15/11/2025|SP020001|I|1|CREDITO_PRESUMIDO\n"
              "P|82.77|117.00|138.70|48.00|0.00|0.00|0.00|0.00|82.77|127.71|0.00|0.00|44.94");
}

// Every line of the month carrying ST, DIFAL and FCP (so that no line is
// left out by the steps' line filters), fuel and void lines included.
TEST_P(ApuracaoResultados, StoredRowsWhenEveryLineCarriesStDifalAndFcp)
{
    Exec("UPDATE korvo_nfe.item_nota SET valor_icms_st = COALESCE(valor_icms_st, 0) + 1.11,"
         " base_calculo_icms_st = COALESCE(base_calculo_icms_st, 0) + 10,"
         " valor_icms_inter_uf_destino = COALESCE(valor_icms_inter_uf_destino, 0) + 2.22,"
         " valor_icms_inter_uf_rem = COALESCE(valor_icms_inter_uf_rem, 0) + 0.33,"
         " valor_combate_pobreza = COALESCE(valor_combate_pobreza, 0) + 0.44");
    Apurar("101", "101", "15/11/2025");
    Apurar("100", "0", "30/11/2025");
    EXPECT_EQ(Scalar(RowsSql("100")),
              "D|BA|D|92.22|6.66|0.00|0.00|100.00|0.00|0.00|-14.44|0.00|92.22|0.00|106.66|0.00|0.00|0.00|14.44\n"
              "D|BA|F|0.00|0.00|9.44|0.44|0.00|0.00|9.00|9.00|0.00|9.44|0.00|0.44|0.00|0.00|0.00|0.00\n"
              "D|MG|D|6.66|0.00|0.00|0.00|0.00|4.44|2.22|2.22|0.00|6.66|0.00|4.44|0.00|0.00|0.00|0.00\n"
              "D|MG|F|0.00|0.00|1.32|0.00|0.00|0.88|0.44|0.44|0.00|1.32|0.00|0.88|0.00|0.00|0.00|0.00\n"
              "D|PR|D|0.00|4.44|0.00|0.00|0.00|0.00|0.00|-4.44|0.00|0.00|0.00|4.44|0.00|0.00|0.00|4.44\n"
              "D|PR|F|0.00|0.00|0.00|0.88|0.00|0.00|0.00|-0.88|0.00|0.00|0.00|0.88|0.00|0.00|0.00|0.88\n"
              "D|RJ|D|182.55|0.00|0.00|0.00|0.00|20.22|162.33|162.33|0.00|182.55|0.00|20.22|0.00|0.00|0.00|0.00\n"
              "D|RJ|F|0.00|0.00|20.46|0.00|1.50|2.44|16.52|16.52|0.00|20.46|0.00|3.94|0.00|0.00|0.00|0.00\n"
              "D|SP|D|51.46|3.54|0.00|0.00|0.00|0.99|46.93|46.93|0.00|51.46|0.00|4.53|0.00|0.00|0.00|0.00\n"
              "D|SP|F|0.00|0.00|6.16|0.44|0.00|0.00|5.72|5.72|0.00|6.16|0.00|0.44|0.00|0.00|0.00|0.00\n"
              "I|10|25.00|0\n"
              "I|11|3.00|0\n"
              "I|12|40.00|0\n"
              "I|13|10.00|0\n"
              "I|14|15.00|0\n"
              "I|15|12.00|0\n"
              "I|16|2.50|Crédito presumido/outorgado das saídas 01/11/2025 a 30/11/2025|SP020002|I|1|CREDITO_PRESUMIDO\n"
              "I|16|4.21|Crédito presumido/outorgado das saídas 01/11/2025 a 30/11/2025|SP020001|I|1|CREDITO_PRESUMIDO\n"
              "P|100.10|123.00|160.13|55.77|10.00|3.00|150.00|15.00|135.10|333.42|0.00|0.00|213.32\n"
              "S|BA|1.11|0.00|0.00|0.00|0.00|1.11|0.00|0.00|0.00|0.00|0.00|1.11|1.11|0.00|0.00\n"
              "S|MG|103.88|0.00|12.00|12.22|0.00|103.88|0.00|24.22|0.00|0.00|0.00|79.66|79.66|0.00|0.00\n"
              "S|RJ|1.11|0.00|3.00|0.00|0.00|1.11|0.00|3.00|0.00|0.00|0.00|0.00|0.00|1.89|0.00\n"
              "S|SP|54.03|6.11|0.00|0.00|0.00|54.03|0.00|6.11|0.00|0.00|0.00|47.92|47.92|0.00|0.00");
    EXPECT_EQ(Scalar(RowsSql("101")),
              "D|RJ|D|182.55|0.00|0.00|0.00|0.00|0.00|182.55|182.55|0.00|182.55|0.00|0.00|0.00|0.00|0.00|0.00\n"
              "D|RJ|F|0.00|0.00|20.46|0.00|0.00|0.00|20.46|20.46|0.00|20.46|0.00|0.00|0.00|0.00|0.00|0.00\n"
              "I|12|4.00|0\n"
              "I|16|2.50|Crédito presumido/outorgado das saídas 01/11/2025 a 15/11/2025|SP020002|I|1|CREDITO_PRESUMIDO\n"
              "I|16|4.21|Crédito presumido/outorgado das saídas 01/11/2025 a 15/11/2025|SP020001|I|1|CREDITO_PRESUMIDO\n"
              "P|82.77|117.00|149.80|53.55|0.00|0.00|0.00|0.00|82.77|127.71|0.00|0.00|44.94\n"
              "S|RJ|1.11|0.00|0.00|0.00|0.00|1.11|0.00|0.00|0.00|0.00|0.00|1.11|1.11|0.00|0.00");
}

// FEEF, Fundersul and Fundeinfra of the categories of the company's UF, then
// the rest of the run: their entries and the balance they reach.
TEST_P(ApuracaoResultados, StoredRowsWithFeefFundersulAndFundeinfra)
{
    Exec("INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, tipo, estorno, extra_apuracao, efd_gia) "
         "VALUES (17, 'Contribuição', 'D', 0, 1, 1)");
    Exec("INSERT INTO korvo_ven.parametros (codigo_empresa, gerar_contribuicao_fundeinfra, recolhimento_fundeinfra) "
         "VALUES (1, 1, 'A')");
    Exec("UPDATE korvo_nfe.item_nota SET valor_contabil = COALESCE(valor_contabil, 0) + 1000,"
         " valor_desoneracao_icms = COALESCE(valor_desoneracao_icms, 0) + 12.34");
    Exec("UPDATE korvo_nfe.nota_fiscal SET categoria = 1 + id_nota_fiscal % 3");
    Exec("INSERT INTO korvo_ven.categoria_ajustes_efd (categoria, uf, finalidade, id_historico_icms, codigo_ajuste,"
         " percentual) VALUES (1, 'SP', 'FE', 17, 'SP000020', 10), (2, 'SP', 'FE', 17, 'SP000021', 2.5),"
         " (1, 'SP', 'FU', 17, 'SP000010', 0.5), (3, 'SP', 'FU', 17, 'SP000010', 0.75),"
         " (2, 'SP', 'FI', 17, 'SP000001', 1.65), (3, 'SP', 'FI', 17, 'SP000002', 1.1),"
         " (1, 'RJ', 'FI', 17, 'RJ000001', 50)");
    for (const std::string& id : {std::string("101"), std::string("100")}) {
        const std::string parcial = id == "101" ? "101" : "0";
        const std::string fim = id == "101" ? "15/11/2025" : "30/11/2025";
        // Fundersul not consolidated: in a run it reads the items itself.
        Execucao(GetParam(), fim, [&] {
            Step("SELECT pkg_apuracao_icms.apurar_feef(1, '01/11/2025', '" + fim + "', 100, " + parcial + ", 1)");
            Step("SELECT pkg_apuracao_icms.apurar_fundersul(1, '01/11/2025', '" + fim + "', 100, " + parcial + ", 0)");
            Step("SELECT pkg_apuracao_icms.apurar_fundeinfra(1, '01/11/2025', '" + fim + "', 100, " + parcial +
                 (id == "101" ? ", '12/12/2025')" : ", NULL)"));
            Passos(id, parcial, fim);
        });
    }
    EXPECT_EQ(Scalar(RowsSql("100")),
              "D|BA|D|90.00|4.44|0.00|0.00|100.00|0.00|0.00|-14.44|0.00|90.00|0.00|104.44|0.00|0.00|0.00|14.44\n"
              "D|BA|F|0.00|0.00|9.00|0.00|0.00|0.00|9.00|9.00|0.00|9.00|0.00|0.00|0.00|0.00|0.00|0.00\n"
              "D|RJ|D|180.33|0.00|0.00|0.00|0.00|18.00|162.33|162.33|0.00|180.33|0.00|18.00|0.00|0.00|0.00|0.00\n"
              "D|RJ|F|0.00|0.00|20.02|0.00|1.50|2.00|16.52|16.52|0.00|20.02|0.00|3.50|0.00|0.00|0.00|0.00\n"
              "D|SP|D|14.11|0.00|0.00|0.00|0.00|0.00|14.11|14.11|0.00|14.11|0.00|0.00|0.00|0.00|0.00|0.00\n"
              "I|10|25.00|0\n"
              "I|11|3.00|0\n"
              "I|12|40.00|0\n"
              "I|13|10.00|0\n"
              "I|14|15.00|0\n"
              "I|15|12.00|0\n"
              "I|16|2.50|Crédito presumido/outorgado das saídas 01/11/2025 a 30/11/2025|SP020002|I|1|CREDITO_PRESUMIDO\n"
              "I|16|4.21|Crédito presumido/outorgado das saídas 01/11/2025 a 30/11/2025|SP020001|I|1|CREDITO_PRESUMIDO\n"
              "I|17|150.15|FUNDEINFRA 1.65% sobre 9100.00|SP000001|I|2025-12-10 00:00:00|1|FUNDEINFRA\n"
              "I|17|2.78|FEEF 2.50% sobre 111.06|SP000021|F|1|FEEF\n"
              "I|17|33.00|FUNDEINFRA 1.10% sobre 3000.00|SP000002|I|2025-12-10 00:00:00|1|FUNDEINFRA\n"
              "I|17|35.00|FUNDERSUL 0.50% sobre 7000.00|SP000010|U|1|FUNDERSUL\n"
              "I|17|7.50|FUNDERSUL 0.75% sobre 1000.00|SP000010|U|1|FUNDERSUL\n"
              "I|17|8.64|FEEF 10.00% sobre 86.38|SP000020|F|1|FEEF\n"
              "P|100.10|123.00|145.70|48.00|10.00|3.00|150.00|15.00|135.10|333.42|0.00|0.00|213.32\n"
              "S|MG|100.55|0.00|12.00|10.00|0.00|100.55|0.00|22.00|0.00|0.00|0.00|78.55|78.55|0.00|0.00\n"
              "S|RJ|0.00|0.00|3.00|0.00|0.00|0.00|0.00|3.00|0.00|0.00|0.00|0.00|0.00|3.00|0.00\n"
              "S|SP|45.15|5.00|0.00|0.00|0.00|45.15|0.00|5.00|0.00|0.00|0.00|40.15|40.15|0.00|0.00");
    EXPECT_EQ(Scalar(RowsSql("101")),
              "D|RJ|D|180.33|0.00|0.00|0.00|0.00|0.00|180.33|180.33|0.00|180.33|0.00|0.00|0.00|0.00|0.00|0.00\n"
              "D|RJ|F|0.00|0.00|20.02|0.00|0.00|0.00|20.02|20.02|0.00|20.02|0.00|0.00|0.00|0.00|0.00|0.00\n"
              "I|12|4.00|0\n"
              "I|16|2.50|Crédito presumido/outorgado das saídas 01/11/2025 a 15/11/2025|SP020002|I|1|CREDITO_PRESUMIDO\n"
              "I|16|4.21|Crédito presumido/outorgado das saídas 01/11/2025 a 15/11/2025|SP020001|I|1|CREDITO_PRESUMIDO\n"
              "I|17|11.00|FUNDEINFRA 1.10% sobre 1000.00|SP000002|I|2025-12-12 00:00:00|1|FUNDEINFRA\n"
              "I|17|133.65|FUNDEINFRA 1.65% sobre 8100.00|SP000001|I|2025-12-12 00:00:00|1|FUNDEINFRA\n"
              "I|17|2.47|FEEF 2.50% sobre 98.72|SP000021|F|1|FEEF\n"
              "I|17|35.00|FUNDERSUL 0.50% sobre 7000.00|SP000010|U|1|FUNDERSUL\n"
              "I|17|8.64|FEEF 10.00% sobre 86.38|SP000020|F|1|FEEF\n"
              "P|82.77|117.00|138.70|48.00|0.00|0.00|0.00|0.00|82.77|127.71|0.00|0.00|44.94");
}

// The documents' ICMS and IPI that the partial periods and the books read,
// for the consolidated pair, one company alone, and half the month.
TEST_P(ApuracaoResultados, DocumentTaxesOfACompanySet)
{
    const std::string sql = "SELECT concat_ws('|', icms_debito, ipi_debito, icms_credito, ipi_credito)"
                            " FROM pkg_apuracao_icms.impostos_documentos(";
    // In a run of the consolidated pair's month the other sets and dates read the items.
    Execucao(GetParam(), "30/11/2025", [&] {
        EXPECT_EQ(Scalar(sql + "ARRAY[2, 1]::numeric[], '01/11/2025', '30/11/2025')"), "120.50|6.10|123.00|3.50");
        EXPECT_EQ(Scalar(sql + "ARRAY[2]::numeric[], '01/11/2025', '30/11/2025')"), "14.00|0.00|6.00|0.00");
        EXPECT_EQ(Scalar(sql + "ARRAY[1, 2, 3]::numeric[], '01/11/2025', '15/11/2025')"), "173.17|5.00|117.00|3.50");
    });
}

// The contributions leave out sales whose electronic invoice is cancelled or
// denied (situacao_nfe 'C', 'G') though their document is valid, and sales of
// no category; the own ICMS, ST and DIFAL still count them. The balance and the
// documents' taxes of the same month as the period window reads them.
TEST_P(ApuracaoResultados, ContributionsLeaveOutCancelledInvoicesTheTaxesDoNot)
{
    Exec("INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, tipo, estorno, extra_apuracao, efd_gia) "
         "VALUES (17, 'Contribuição', 'D', 0, 1, 1)");
    Exec("INSERT INTO korvo_ven.parametros (codigo_empresa, gerar_contribuicao_fundeinfra, recolhimento_fundeinfra) "
         "VALUES (1, 1, 'A')");
    const std::string cols = "valor_icms, valor_icms_st, valor_contabil, valor_desoneracao_icms";
    long n = Nota('S', 1, 1, "2025-11-04", "00", 1);
    Item(n, 5102, "000", cols, "11.00, 0, 500.00, 5.00");
    Exec("UPDATE korvo_nfe.nota_fiscal SET situacao_nfe = 'G' WHERE id_nota_fiscal = " + std::to_string(n));
    n = Nota('S', 2, 3, "2025-11-05", "00", 2);
    Item(n, 6403, "010", cols, "13.00, 4.00, 700.00, 7.00");
    Exec("UPDATE korvo_nfe.nota_fiscal SET situacao_nfe = 'C' WHERE id_nota_fiscal = " + std::to_string(n));
    n = Nota('S', 1, 2, "2025-11-06", "00", 1);
    Item(n, 6108, "000", cols + ", valor_icms_inter_uf_destino", "17.00, NULL, 300.00, 3.33, 6.00");
    Exec("UPDATE korvo_nfe.nota_fiscal SET situacao_nfe = NULL WHERE id_nota_fiscal = " + std::to_string(n));
    n = Nota('S', 1, 1, "2025-11-07", "00", 2);
    Item(n, 5102, "000", cols, "19.00, NULL, 900.00, 9.00");
    Exec("UPDATE korvo_nfe.nota_fiscal SET categoria = NULL WHERE id_nota_fiscal = " + std::to_string(n));
    Item(Nota('S', 1, 1, "2025-11-08", "00", 2), 5102, "000", cols, "23.00, NULL, 1100.00, NULL");
    Exec("INSERT INTO korvo_ven.categoria_ajustes_efd (categoria, uf, finalidade, id_historico_icms, codigo_ajuste,"
         " percentual) VALUES (1, 'SP', 'FE', 17, 'SP000020', 10), (2, 'SP', 'FE', 17, 'SP000021', 10),"
         " (1, 'SP', 'FU', 17, 'SP000010', 0.5), (2, 'SP', 'FU', 17, 'SP000010', 0.5),"
         " (3, 'SP', 'FU', 17, 'SP000011', 0.75), (2, 'SP', 'FI', 17, 'SP000001', 1.65)");
    Execucao(GetParam(), "30/11/2025", [] {
        for (const char* s : {"SELECT pkg_apuracao_icms.apurar_feef(1, '01/11/2025', '30/11/2025', 100, 0, 1)",
                              "SELECT pkg_apuracao_icms.apurar_fundersul(1, '01/11/2025', '30/11/2025', 100, 0, 1)",
                              "SELECT pkg_apuracao_icms.apurar_fundeinfra(1, '01/11/2025', '30/11/2025', 100, 0, NULL)"})
            Step(s);
        Passos("100", "0", "30/11/2025");
    });
    // FEEF: category 1 only the sale without invoice status (3.33; the denied
    // one out), category 2 no relieved ICMS; Fundersul 300 + 1100 at 0.5% and
    // the fixture's category 3 (100) at 0.75%; Fundeinfra 1100 at 1.65%.
    EXPECT_EQ(Scalar(RowsSql("100")),
              "D|BA|D|90.00|4.44|0.00|0.00|100.00|0.00|0.00|-14.44|0.00|90.00|0.00|104.44|0.00|0.00|0.00|14.44\n"
              "D|BA|F|0.00|0.00|9.00|0.00|0.00|0.00|9.00|9.00|0.00|9.00|0.00|0.00|0.00|0.00|0.00|0.00\n"
              "D|RJ|D|186.33|0.00|0.00|0.00|0.00|18.00|168.33|168.33|0.00|186.33|0.00|18.00|0.00|0.00|0.00|0.00\n"
              "D|RJ|F|0.00|0.00|20.02|0.00|1.50|2.00|16.52|16.52|0.00|20.02|0.00|3.50|0.00|0.00|0.00|0.00\n"
              "D|SP|D|14.11|0.00|0.00|0.00|0.00|0.00|14.11|14.11|0.00|14.11|0.00|0.00|0.00|0.00|0.00|0.00\n"
              "I|10|25.00|0\n"
              "I|11|3.00|0\n"
              "I|12|40.00|0\n"
              "I|13|10.00|0\n"
              "I|14|15.00|0\n"
              "I|15|12.00|0\n"
              "I|16|2.50|Crédito presumido/outorgado das saídas 01/11/2025 a 30/11/2025|SP020002|I|1|CREDITO_PRESUMIDO\n"
              "I|16|4.21|Crédito presumido/outorgado das saídas 01/11/2025 a 30/11/2025|SP020001|I|1|CREDITO_PRESUMIDO\n"
              "I|17|0.33|FEEF 10.00% sobre 3.33|SP000020|F|1|FEEF\n"
              "I|17|0.75|FUNDERSUL 0.75% sobre 100.00|SP000011|U|1|FUNDERSUL\n"
              "I|17|18.15|FUNDEINFRA 1.65% sobre 1100.00|SP000001|I|2025-12-10 00:00:00|1|FUNDEINFRA\n"
              "I|17|7.00|FUNDERSUL 0.50% sobre 1400.00|SP000010|U|1|FUNDERSUL\n"
              "P|183.10|123.00|149.70|48.00|10.00|3.00|150.00|15.00|218.10|326.71|0.00|0.00|123.61\n"
              "S|MG|104.55|0.00|12.00|10.00|0.00|104.55|0.00|22.00|0.00|0.00|0.00|82.55|82.55|0.00|0.00\n"
              "S|RJ|0.00|0.00|3.00|0.00|0.00|0.00|0.00|3.00|0.00|0.00|0.00|0.00|0.00|3.00|0.00\n"
              "S|SP|45.15|5.00|0.00|0.00|0.00|45.15|0.00|5.00|0.00|0.00|0.00|40.15|40.15|0.00|0.00");
    EXPECT_EQ(Linha("valor_imposto_icms_debito, valor_imposto_ipi_debito, valor_imposto_icms_credito,"
                    " valor_imposto_ipi_credito, outros_debitos_icms, debitos_extra_apuracao, valor_icms_st_saida,"
                    " valor_icms_st_entrada, difal_valor_saida_dest, difal_valor_saida_rem, difal_valor_saida_pobreza,"
                    " difal_valor_entr_dest, difal_valor_entr_rem, difal_valor_entr_pobreza, total_debito_imposto_icms,"
                    " total_credito_imposto_icms, imposto_recolher_icms, saldocr_trans_seguinte_icms",
                    "FROM pkg_apuracao_icms.resumo_apuracao('01/11/2025', '30/11/2025', 1, 100)"),
              "183.10|6.10|123.00|3.50|25.00|20.08|149.70|48.00|279.33|11.11|29.02|22.44|0.00|2.00|218.10|326.71|0.00|"
              "123.61");
    EXPECT_EQ(Scalar("SELECT concat_ws('|', icms_debito, ipi_debito, icms_credito, ipi_credito)"
                     " FROM pkg_apuracao_icms.impostos_documentos(ARRAY[1, 2]::numeric[], '01/11/2025', '30/11/2025')"),
              "203.50|6.10|123.00|3.50");
}

class ExecucaoApuracao : public ApuracaoResultadosMes {
protected:
    std::string Impostos(const std::string& empresas, const std::string& fim)
    {
        return Scalar("SELECT concat_ws('|', icms_debito, ipi_debito, icms_credito, ipi_credito)"
                      " FROM pkg_apuracao_icms.impostos_documentos(ARRAY[" + empresas + "]::numeric[], '01/11/2025', '" +
                      fim + "')");
    }
    std::string SomasGuardadas()
    {
        return Scalar("SELECT to_regclass('pg_temp.movimento_apuracao') IS NOT NULL");
    }
};

// A run's steps sum the month as its start read it; the run's end (even one
// rolled back) and a new run read the items again; nothing is left behind.
TEST_F(ExecucaoApuracao, ARunSumsTheMonthAsItsStartReadItAndNothingOutlivesIt)
{
    Step("SELECT pkg_apuracao_icms.preparar_movimento_apuracao(1, '01/11/2025', '30/11/2025')");
    Item(Nota('S', 1, 1, "2025-11-10"), 5102, "000", "valor_icms", "1000.00");
    EXPECT_EQ(Impostos("1, 2", "30/11/2025"), "120.50|6.10|123.00|3.50");
    EXPECT_EQ(Impostos("1, 2, 3", "15/11/2025"), "1173.17|5.00|117.00|3.50");
    Step("SELECT pkg_apuracao_icms.descartar_movimento_apuracao()");
    EXPECT_EQ(SomasGuardadas(), "f");
    EXPECT_EQ(Impostos("1, 2", "30/11/2025"), "1120.50|6.10|123.00|3.50");

    Step("SELECT pkg_apuracao_icms.preparar_movimento_apuracao(1, '01/11/2025', '30/11/2025')");
    Exec("BEGIN");
    Step("SELECT pkg_apuracao_icms.descartar_movimento_apuracao()");
    Exec("ROLLBACK");
    EXPECT_EQ(SomasGuardadas(), "t");
    Item(Nota('S', 2, 1, "2025-11-11"), 5102, "000", "valor_icms", "2000.00");
    EXPECT_EQ(Impostos("1, 2", "30/11/2025"), "3120.50|6.10|123.00|3.50");

    // A new run replaces whatever an earlier one left.
    Step("SELECT pkg_apuracao_icms.preparar_movimento_apuracao(1, '01/11/2025', '30/11/2025')");
    Item(Nota('S', 2, 1, "2025-11-12"), 5102, "000", "valor_icms", "4000.00");
    EXPECT_EQ(Impostos("1, 2", "30/11/2025"), "3120.50|6.10|123.00|3.50");
    Step("SELECT pkg_apuracao_icms.descartar_movimento_apuracao()");
    EXPECT_EQ(SomasGuardadas(), "f");
    EXPECT_EQ(Impostos("1, 2", "30/11/2025"), "7120.50|6.10|123.00|3.50");
}
