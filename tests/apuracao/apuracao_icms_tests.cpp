// The own ICMS assessment (E110), the layout codes and the Fundeinfra due date.
#include "ApuracaoFixture.h"

#include "core/Exceptions.h"
#include "db/Query.h"

using namespace korvo;
using korvo::test::ApuracaoTest;

// Fixture for the own-ICMS tests. Mes loads October's balances and November's periods, documents
// and entries. Gerar runs gerar_apuracao_icms with named parameters, and totais_ is the E110
// column list compared by two tests.
class ApuracaoIcms : public ApuracaoTest {
protected:
    // November 2025 of company 1 (period 100) with its partial 101, October's
    // period 99 with a credit balance of 15.00 (IPI 7.00), and the month's documents.
    void Mes()
    {
        // October's carried credit of 15 becomes November's saldo_credor_periodo_anterior in the
        // principal run.
        Periodo(99, 1, "2025-10-01", "2025-10-31");
        Exec("UPDATE korvo_fis.apuracao_icms SET saldo_credor_transportar = 15 WHERE id_apuracao_icms = 99");
        // October's IPI carry of 7 joins November's IPI credits: 20 + 7 = 27.
        Exec("INSERT INTO korvo_fis.apuracao_ipi (id_apuracao_ipi, codigo_empresa, data_inicial, data_final, "
             "saldo_credor_transportar) VALUES (99, 1, '2025-10-01', '2025-10-31', 7)");
        Periodo(100, 1, "2025-11-01", "2025-11-30");
        // A partial covering the first half of the month. Its row is written only when its id is
        // passed to Gerar.
        Periodo(101, 1, "2025-11-01", "2025-11-15");
        Exec("INSERT INTO korvo_fis.relacionamento_apuracao_icms VALUES (1, 100, 101)");

        long s1 = Nota('S', 1, 1, "2025-11-05");
        Item(s1, 5102, "000", "valor_icms, vlr_ipi_item", "180.00, 50.00");
        Item(s1, 5102, "000", "valor_icms", "36.00");
        // The branch's sale (company 2) is counted only with consolidation; without it,
        // valor_saida drops from 386 to 266.
        Item(Nota('S', 2, 3, "2025-11-06"), 6102, "000", "valor_icms, vlr_ipi_item", "120.00, 10.00");
        // Company 3 is never part of company 1's assessment, consolidated or not.
        Item(Nota('S', 3, 1, "2025-11-06"), 5102, "000", "valor_icms", "999.00");          // other company
        Item(Nota('S', 1, 1, "2025-11-07", "02"), 5102, "000", "valor_icms", "500.00");    // cancelled
        long s5 = Nota('S', 1, 1, "2025-11-08");
        // Of the monophasic lines, only CST 053's 40.00 enters the debits. CST 061's 77.00 stays
        // out, and CST 002's 12.00 plus its 8.00 retained give the 20.00 expected in
        // valor_saida_subst.
        Item(s5, 5656, "053", "tributacao_monofasica, indice_mistura, valor_icms", "1, 0.27, 40.00");
        Item(s5, 5656, "061", "tributacao_monofasica, valor_icms", "1, 77.00");
        Item(s5, 5656, "002", "tributacao_monofasica, valor_icms, vicmsmonoreten", "1, 12.00, 8.00");
        // This sale falls in December, so it stays out of both November's principal and its
        // partial.
        Item(Nota('S', 1, 1, "2025-12-01"), 5102, "000", "valor_icms", "300.00");          // next month
        // A time on the last day still counts, so the end date covers that whole day; the partial
        // ending on the 15th leaves it out.
        Item(Nota('S', 1, 1, "2025-11-30 15:30"), 5102, "000", "valor_icms", "10.00");     // last day, afternoon

        // A purchase whose 60.00 is an ICMS credit; its 20.00 of IPI is the whole IPI credit from
        // documents.
        Item(Nota('E', 1, 4, "2025-11-04"), 2102, "000", "valor_icms, vlr_ipi_item", "60.00, 20.00");
        Item(Nota('E', 2, 4, "2025-11-09"), 1102, "000", "valor_icms", "25.50");
        // Issued in October but entered on 3 November. The entry date decides, so its 4.50 is
        // credited in both the month and the partial.
        Item(Nota('E', 1, 4, "2025-10-28", "00", 3, "2025-11-03"), 2102, "000", "valor_icms", "4.50");
        // Issued in November but entered in December, so it is left out of every credit.
        Item(Nota('E', 1, 4, "2025-11-02", "00", 3, "2025-12-02"), 2102, "000", "valor_icms", "70.00");

        // As the totals show: history 10 is other debits, 13 a credit reversal, 12 other credits,
        // 11 a debit reversal, 14 a deduction, and 15 an extra-assessment debit (7.00 in the
        // summary).
        Lancamento(100, 10, "30.00");
        Lancamento(100, 13, "12.00");
        Lancamento(100, 12, "8.00");
        Lancamento(100, 11, "5.00");
        Lancamento(100, 14, "20.00");
        Lancamento(100, 15, "7.00");
        // The partial's own entry; it is the only entry used when partial 101 is assessed (other
        // debits 4).
        Lancamento(101, 10, "4.00");
        // the partial's entry copied into the principal counts once
        Lancamento(100, 10, "4.00", "(SELECT max(id_apuracao_icms_item) FROM korvo_fis.apuracao_icms_item "
                                    "WHERE id_apuracao_icms = 101)");
        // November's IPI period. History 20 adds 5.00 to the IPI debits and history 22 is a 3.00
        // deduction.
        Exec("INSERT INTO korvo_fis.apuracao_ipi (id_apuracao_ipi, codigo_empresa, data_inicial, data_final) "
             "VALUES (100, 1, '2025-11-01', '2025-11-30')");
        Exec("INSERT INTO korvo_fis.apuracao_ipi_item VALUES (1, 100, 20, 5.00, null, null), (2, 100, 22, 3.00, null, null)");
    }

    // consolidar defaults to 1. With parcial 0, the principal row is assessed; a partial id writes
    // that row instead and leaves the principal untouched.
    void Gerar(long periodo, long parcial, const std::string& inicio, const std::string& fim, int consolidar = 1)
    {
        TQuery q;
        q.SQL().SetText("SELECT pkg_apuracao_icms.gerar_apuracao_icms(:p_codigo_empresa, :p_data_inicio, "
                        ":p_data_final, :p_id_apuracao_icms, :p_id_apuracao_parcial, :p_consolidar_empresa_cnpj)");
        q.ParamByName("p_codigo_empresa").SetInteger(1);
        q.ParamByName("p_data_inicio").SetDate(StrToDate(inicio));
        q.ParamByName("p_data_final").SetDate(StrToDate(fim));
        // The ids are narrowed to int for SetInteger; those used here are small.
        q.ParamByName("p_id_apuracao_icms").SetInteger(static_cast<int>(periodo));
        q.ParamByName("p_id_apuracao_parcial").SetInteger(static_cast<int>(parcial));
        q.ParamByName("p_consolidar_empresa_cnpj").SetInteger(consolidar);
        q.Open();
    }

    // The expected strings of two tests list their values in this same column order.
    const std::string totais_ = "valor_saida, valor_entrada, valor_saida_subst, estorno_credito, estorno_debito, "
                                "saldo_credor_periodo_anterior, deducao, total_debito, total_credito, saldo_devedor, "
                                "imposto_recolher, saldo_credor_transportar";
};

// Debits 180 + 36 + 120 (branch) + 40 (monophasic CST 053) + 10 = 386; credits
// 60 + 25.50 + 4.50 = 90; other debits 30 + 4 (partial), credit reversals 12:
// D = 432; other credits 8, debit reversals 5, previous 15: C = 118; balance
// 314, deductions 20, to pay 294. The ST of the monophasic CST 002 line: 20.
TEST_F(ApuracaoIcms, StoresTheE110TotalsComputedFromDocumentsAndEntries)
{
    Mes();
    // A principal run (no partial), consolidated, over the whole month.
    Gerar(100, 0, "01/11/2025", "30/11/2025");
    EXPECT_EQ(Linha(totais_, "FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 100"),
              "386.00|90.00|20.00|12.00|5.00|15.00|20.00|432.00|118.00|314.00|294.00|0.00");
    // the partial row is left alone
    EXPECT_EQ(Linha("total_debito, imposto_recolher", "FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 101"),
              "0.00|0.00");
}

// No Gerar run is needed: resumo_apuracao adds up the documents and entries itself, and ICMS other
// debits come to 30 + 4 = 34 because the copied partial entry counts once.
TEST_F(ApuracaoIcms, SummaryGivesTheIpiBalanceAndTheExtraAssessmentDebits)
{
    Mes();
    // IPI: D = 50 + 10 + 5 = 65, C = 20 + 7 = 27, to pay 38 - 3.
    EXPECT_EQ(Linha("valor_imposto_ipi_debito, valor_imposto_ipi_credito, total_debito_imposto_ipi, "
                    "total_credito_imposto_ipi, saldo_devedor_ipi, deducao_ipi, imposto_recolher_ipi, "
                    "saldocr_trans_seguinte_ipi, debitos_extra_apuracao, outros_debitos_icms",
                    "FROM pkg_apuracao_icms.resumo_apuracao('01/11/2025', '30/11/2025', 1, 100)"),
              "60.00|20.00|65.00|27.00|38.00|3.00|35.00|0.00|7.00|34.00");
}

TEST_F(ApuracaoIcms, WithoutConsolidationTakesOnlyTheCompanysDocuments)
{
    Mes();
    // With 0: 180 + 36 + 40 + 10 = 266 of debits and 60 + 4.50 = 64.50 of credits, dropping the
    // branch's 120 and 25.50.
    Gerar(100, 0, "01/11/2025", "30/11/2025", 0);
    EXPECT_EQ(Linha("valor_saida, valor_entrada", "FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 100"),
              "266.00|64.50");
}

// A partial is assessed on its own dates and entries, without a previous balance.
TEST_F(ApuracaoIcms, PartialIdWritesThePartialRow)
{
    Mes();
    // The partial's dates leave out the 10.00 sale of the 30th. Only entries on 101 count, and no
    // October balance applies.
    Gerar(100, 101, "01/11/2025", "15/11/2025");
    // debits 180 + 36 + 120 + 40, credits 60 + 25.50 + 4.50, other debits 4
    EXPECT_EQ(Linha(totais_, "FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 101"),
              "376.00|90.00|20.00|0.00|0.00|0.00|0.00|380.00|90.00|290.00|290.00|0.00");
    // The principal row is not written by a partial run.
    EXPECT_EQ(Linha("total_debito", "FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 100"), "0.00");
}

TEST_F(ApuracaoIcms, DeductionsBeyondTheBalanceAreCarriedAsCredit)
{
    // Company 3 gets its own period, with no partial, no previous balance and no related
    // companies.
    Periodo(300, 3, "2025-11-01", "2025-11-30");
    Item(Nota('S', 3, 1, "2025-11-10"), 5102, "000", "valor_icms", "100.00");
    Item(Nota('E', 3, 4, "2025-11-11"), 2102, "000", "valor_icms", "30.00");
    Lancamento(300, 14, "90.00");
    // The balance 100 - 30 = 70 less deductions of 90 gives -20, so nothing is paid and 20 is
    // carried as credit.
    Exec("SELECT pkg_apuracao_icms.gerar_apuracao_icms(3, '01/11/2025', '30/11/2025', 300, 0, 1)");
    EXPECT_EQ(Linha("total_debito, total_credito, saldo_devedor, imposto_recolher, saldo_credor_transportar",
                    "FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 300"),
              "100.00|30.00|70.00|0.00|20.00");
}

TEST_F(ApuracaoIcms, PresumedCreditOfSalesBecomesOneAutomaticEntryPerCode)
{
    Periodo(300, 3, "2025-11-01", "2025-11-30");
    long s = Nota('S', 3, 1, "2025-11-10");
    const std::string cols = "valor_icms, valor_credito_presumido, id_historico_cred_presumido, cod_ajuste_presumido_apuracao";
    // Two valid lines with the same history and code, 11 + 4 = 15, become one entry; the cancelled
    // line's 9 is excluded.
    Item(s, 5102, "000", cols, "50.00, 11.00, 16, 'SP020720'");
    Item(s, 5102, "000", cols, "50.00, 4.00, 16, 'SP020720'");
    Item(Nota('S', 3, 1, "2025-11-12", "02"), 5102, "000", cols, "50.00, 9.00, 16, 'SP020720'");
    // Running twice checks that the rerun replaces the automatic entry rather than adding a second
    // one.
    for (int run = 0; run < 2; ++run)
        Exec("SELECT pkg_apuracao_icms.gerar_apuracao_icms(3, '01/11/2025', '30/11/2025', 300, 0, 1)");
    EXPECT_EQ(Scalar("SELECT count(*) || ' ' || sum(valor) || ' ' || min(origem) || ' ' || min(codigo_ajuste) "
                     "FROM korvo_fis.apuracao_icms_item WHERE id_apuracao_icms = 300"),
              "1 15.00 I SP020720");
    // The 15 counts as a credit, so 100 - 15 = 85 is to pay.
    EXPECT_EQ(Linha("total_debito, total_credito, imposto_recolher",
                    "FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 300"),
              "100.00|15.00|85.00");

    // With the flag off, the next run deletes the automatic entry and the full 100 is to pay.
    Exec("UPDATE korvo_fis.apuracao_icms SET saida_credito_registro_e110 = 0 WHERE id_apuracao_icms = 300");
    Exec("SELECT pkg_apuracao_icms.gerar_apuracao_icms(3, '01/11/2025', '30/11/2025', 300, 0, 1)");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.apuracao_icms_item WHERE id_apuracao_icms = 300"), "0");
    EXPECT_EQ(Linha("imposto_recolher", "FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 300"), "100.00");
}

TEST_F(ApuracaoIcms, ClosedPeriodIsRefused)
{
    Mes();
    // A close date on the period is enough for the run to raise EDatabaseError.
    Exec("UPDATE korvo_fis.apuracao_icms SET data_fechamento = localtimestamp(0), usuario_fechamento = 'X' "
         "WHERE id_apuracao_icms = 100");
    EXPECT_THROW(Gerar(100, 0, "01/11/2025", "30/11/2025"), EDatabaseError);
}

TEST_F(ApuracaoTest, LayoutCodeInForceAtTheDate)
{
    struct Caso { const char* data; const char* versao; };
    // Each date is paired with the first three characters of the layout code in force on it. For
    // example, 2012-06-30 still gives 005 and 2012-07-01 gives 006.
    const Caso casos[] = {
        {"2008-06-01", "002"}, {"2009-01-01", "002"}, {"2011-12-31", "004"}, {"2012-06-30", "005"},
        {"2012-07-01", "006"}, {"2013-05-01", "007"}, {"2016-01-01", "010"}, {"2019-01-01", "013"},
        {"2020-03-01", "014"}, {"2023-02-01", "017"}, {"2024-12-01", "018"}, {"2025-01-01", "019"},
        {"2025-11-01", "019"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Scalar(std::string("SELECT substr(pkg_apuracao_icms.BuscaVersaoEFDFiscal('") + c.data + "'), 1, 3)"),
                  c.versao) << c.data;
    EXPECT_EQ(Scalar("SELECT pkg_apuracao_icms.BuscaVersaoPGVAT('2025-11-01')"), "01");
    // Only the length of the DIEF code is checked: 8 characters.
    EXPECT_EQ(Scalar("SELECT length(pkg_apuracao_icms.BuscaVersaoDIEF('2025-11-01'))"), "8");
}

TEST_F(ApuracaoTest, FundeinfraDueDateIsTheDueDayOfTheNextMonthPastWeekends)
{
    struct Caso { const char* fim; const char* vencimento; };
    // Without a parameters row, the due date is the 10th of the next month, moved forward past
    // weekends: 10 August 2025 is a Sunday, so it becomes the 11th.
    const Caso casos[] = {
        {"31/01/2025", "2025-02-10"},   // Monday
        {"31/07/2025", "2025-08-11"},   // the 10th is a Sunday
        {"30/11/2024", "2024-12-10"},
        {"31/05/2025", "2025-06-10"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Scalar(std::string("SELECT pkg_apuracao_icms.calcula_vencimento_fundeinfra(1, '") + c.fim + "')::date"),
                  c.vencimento) << c.fim;
    // A parameters row with day 20 replaces the 10th: a period ending 28 February gives 20 March
    // 2025, a Thursday.
    Exec("INSERT INTO korvo_ven.parametros (codigo_empresa, dia_vencimento_fundeinfra) VALUES (1, 20)");
    EXPECT_EQ(Scalar("SELECT pkg_apuracao_icms.calcula_vencimento_fundeinfra(1, '28/02/2025')::date"), "2025-03-20");
}
