// The ICMS-ST (E210) and DIFAL/FCP (E310) assessments per UF.
#include "ApuracaoFixture.h"

#include "core/Exceptions.h"
#include "db/Query.h"

using korvo::test::ApuracaoTest;

// Opens October (99) and November (100) for company 1. November is the period being assessed, and
// October's rows supply the credit carried into it.
class ApuracaoSt : public ApuracaoTest {
protected:
    void SetUp() override
    {
        ApuracaoTest::SetUp();
        // Without a connection no period is created.
        if (!Conn())
            return;
        // The two periods are created before any test body runs, so both routines find them.
        Periodo(99, 1, "2025-10-01", "2025-10-31");
        Periodo(100, 1, "2025-11-01", "2025-11-30");
    }

    // Returns the row of one UF in period 100, in the column order of the expected strings, which
    // join the columns with '|'.
    std::string St(const std::string& uf)
    {
        return Linha("valor_saida, valor_entrada, valor_devolucao_icms_st, saldo_credor_periodo_anterior, "
                     "outro_debito, deducao, total_debito, total_credito, saldo_devedor, imposto_recolher, "
                     "saldo_credor_transportar",
                     "FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = 100 AND uf = '" + uf + "'");
    }

    // DIFAL rows are keyed by UF and origin. The tests use 'D' for DIFAL and 'F' for FCP.
    std::string Difal(const std::string& uf, const std::string& origem)
    {
        return Linha("valor_saida_difal, valor_entrada_difal, valor_saida_fcp, valor_entrada_fcp, "
                     "valor_devolucao_difal, saldo_credor_periodo_anterior, deducao, outro_credito, total_debito, "
                     "total_credito, saldo_devedor, imposto_recolher, saldo_credor_transportar",
                     "FROM korvo_fis.apuracao_difal WHERE id_apuracao_icms = 100 AND uf = '" + uf +
                     "' AND origem = '" + origem + "'");
    }
};

// SP: retained 50, refund 5 -> 45 to pay. MG: retained 80 + 20 and other
// debits 2 against returns 10 and October's credit 12 -> 80, less the
// deduction 8 -> 72. RJ: only October's credit 3, carried on.
TEST_F(ApuracaoSt, AssessesEachUfOfTheParticipants)
{
    // October leaves credits of 12 for MG and 3 for RJ. BA carries nothing and has no November
    // movement, so it gets no November row.
    Exec("INSERT INTO korvo_fis.apuracao_icms_st (id_apuracao_icms, uf, saldo_credor_transportar) VALUES "
         "(99, 'MG', 12), (99, 'RJ', 3), (99, 'BA', 0)");
    Item(Nota('S', 1, 1, "2025-11-03"), 5403, "010", "valor_icms, valor_icms_st", "18.00, 50.00");
    Item(Nota('S', 1, 3, "2025-11-04"), 6403, "010", "valor_icms_st", "80.00");
    Item(Nota('S', 2, 3, "2025-11-05"), 6404, "010", "valor_icms_st", "20.00");
    // The note with code "02" is left out: MG's exits total 80 + 20 = 100, not 1100.
    Item(Nota('S', 1, 3, "2025-11-06", "02"), 6403, "010", "valor_icms_st", "1000.00");
    Item(Nota('E', 1, 3, "2025-11-07"), 2411, "010", "valor_icms_st", "10.00");
    Item(Nota('E', 1, 1, "2025-11-08"), 1603, "090", "valor_icms_st", "5.00");
    Item(Nota('E', 1, 4, "2025-11-09"), 2403, "010", "valor_icms_st", "33.00");   // ST paid to the supplier

    // The first run creates the rows, so MG's id exists to hang the adjustment items on.
    Exec("SELECT pkg_apuracao_icms_st.apurar_icms_st(100)");
    const std::string mg = Scalar("SELECT id_apuracao_icms_st FROM korvo_fis.apuracao_icms_st "
                                  "WHERE id_apuracao_icms = 100 AND uf = 'MG'");
    // Adjustment code 14 with 8.00 becomes MG's deducao, and code 10 with 2.00 becomes its
    // outro_debito.
    Exec("INSERT INTO korvo_fis.apuracao_icms_st_item VALUES (1, " + mg + ", 14, 8.00, null, null), (2, " + mg +
         ", 10, 2.00, null, null)");
    Exec("UPDATE korvo_fis.apuracao_icms_st SET codigo_receita_efd = '100099' WHERE id_apuracao_icms_st = " + mg);
    // The second run takes the adjustments into the totals.
    Exec("SELECT pkg_apuracao_icms_st.apurar_icms_st(100)");

    EXPECT_EQ(Scalar("SELECT string_agg(uf, ',' ORDER BY uf) FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = 100"),
              "MG,RJ,SP");
    // SP: total_debito 50 against total_credito 5 leaves saldo_devedor 45.
    EXPECT_EQ(St("SP"), "50.00|5.00|0.00|0.00|0.00|0.00|50.00|5.00|45.00|45.00|0.00");
    // The deduction is not part of total_credito: 102 − 22 = 80 owed, then 80 − 8 = 72 to pay.
    EXPECT_EQ(St("MG"), "100.00|0.00|10.00|12.00|2.00|8.00|102.00|22.00|80.00|72.00|0.00");
    // With only a credit of 3, nothing is owed and the 3 is carried on.
    EXPECT_EQ(St("RJ"), "0.00|0.00|0.00|3.00|0.00|0.00|0.00|3.00|0.00|0.00|3.00");
    // the row keeps its id and its payment fields from run to run
    EXPECT_EQ(Scalar("SELECT id_apuracao_icms_st || codigo_receita_efd FROM korvo_fis.apuracao_icms_st "
                     "WHERE id_apuracao_icms = 100 AND uf = 'MG'"), mg + "100099");
}

// A UF row whose notes no longer count is removed on the next run instead of being kept with
// zeros.
TEST_F(ApuracaoSt, RowWithoutMovementLeavesOnTheNextRun)
{
    long s = Nota('S', 1, 3, "2025-11-04");
    Item(s, 6403, "010", "valor_icms_st", "80.00");
    Exec("SELECT pkg_apuracao_icms_st.apurar_icms_st(100)");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = 100"), "1");
    // Code "02" takes the only note out of the assessment, as with the "02" notes in the other
    // tests.
    Exec("UPDATE korvo_nfe.nota_fiscal SET cod_sit = '02' WHERE id_nota_fiscal = " + std::to_string(s));
    Exec("SELECT pkg_apuracao_icms_st.apurar_icms_st(100)");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = 100"), "0");
}

// RJ: DIFAL 180 to pay against a return of 18 -> 162, less the deduction 12 -> 150;
// FCP 20 against the return's 2 and other credits 1 -> 17. BA: 90 against
// October's credit 100 -> credit 10 (stored as -10). SP: the sender's share 10.
TEST_F(ApuracaoSt, DifalAndFcpPerUfAndOrigin)
{
    // BA, origin 'D', carries a credit of 100 from October.
    Exec("INSERT INTO korvo_fis.apuracao_difal (id_apuracao_icms, uf, origem, saldo_credor_transportar) VALUES "
         "(99, 'BA', 'D', 100)");
    Item(Nota('S', 1, 2, "2025-11-03"), 6108, "000",
         "valor_icms, valor_icms_inter_uf_destino, valor_combate_pobreza", "24.00, 180.00, 20.00");
    Item(Nota('S', 2, 5, "2025-11-04"), 6108, "000",
         "valor_icms, valor_icms_inter_uf_destino, valor_icms_inter_uf_rem", "14.00, 90.00, 10.00");
    // This "02" note is left out: BA's DIFAL debit is 90, not 590.
    Item(Nota('S', 1, 5, "2025-11-05", "02"), 6108, "000", "valor_icms_inter_uf_destino", "500.00");
    // The entry's 18.00 and 2.00 land in valor_devolucao_difal of the DIFAL and FCP rows, not in
    // valor_entrada.
    Item(Nota('E', 1, 2, "2025-11-20"), 2202, "000",
         "valor_icms_inter_uf_destino, valor_combate_pobreza", "18.00, 2.00");

    Exec("SELECT pkg_apuracao_difal.apurar_difal(100)");
    // Code 14 with 12.00 on RJ 'D' becomes its deducao. Code 12 with 1.00 on RJ 'F' becomes
    // outro_credito, which adds to the return's 2 for a total_credito of 3.
    Exec("INSERT INTO korvo_fis.apuracao_difal_item SELECT 1, id_apuracao_difal, 14, 12.00, null, null "
         "FROM korvo_fis.apuracao_difal WHERE id_apuracao_icms = 100 AND uf = 'RJ' AND origem = 'D'");
    Exec("INSERT INTO korvo_fis.apuracao_difal_item SELECT 2, id_apuracao_difal, 12, 1.00, null, null "
         "FROM korvo_fis.apuracao_difal WHERE id_apuracao_icms = 100 AND uf = 'RJ' AND origem = 'F'");
    Exec("SELECT pkg_apuracao_difal.apurar_difal(100)");

    EXPECT_EQ(Scalar("SELECT string_agg(uf || origem, ',' ORDER BY uf, origem) FROM korvo_fis.apuracao_difal "
                     "WHERE id_apuracao_icms = 100"), "BAD,RJD,RJF,SPD");
    EXPECT_EQ(Difal("RJ", "D"), "180.00|0.00|0.00|0.00|18.00|0.00|12.00|0.00|180.00|18.00|162.00|150.00|0.00");
    EXPECT_EQ(Difal("RJ", "F"), "0.00|0.00|20.00|0.00|2.00|0.00|0.00|1.00|20.00|3.00|17.00|17.00|0.00");
    // The surplus of 10 is stored as -10 to pay and 10 to carry.
    EXPECT_EQ(Difal("BA", "D"), "90.00|0.00|0.00|0.00|0.00|100.00|0.00|0.00|90.00|100.00|0.00|-10.00|10.00");
    // The sender's share of the sale to BA becomes an SP debit of 10 under origin 'D'.
    EXPECT_EQ(Difal("SP", "D"), "10.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|10.00|0.00|10.00|10.00|0.00");
}

TEST_F(ApuracaoSt, ClosedPeriodIsRefusedAndKeepsItsRows)
{
    Item(Nota('S', 1, 3, "2025-11-04"), 6403, "010", "valor_icms_st", "80.00");
    Exec("SELECT pkg_apuracao_icms_st.apurar_icms_st(100)");
    Exec("UPDATE korvo_fis.apuracao_icms SET data_fechamento = localtimestamp(0) WHERE id_apuracao_icms = 100");
    Item(Nota('S', 1, 3, "2025-11-05"), 6403, "010", "valor_icms_st", "20.00");
    // Each routine runs through a TQuery with an :id parameter, and Open must throw EDatabaseError
    // because period 100 is closed.
    for (const char* sql : {"SELECT pkg_apuracao_icms_st.apurar_icms_st(:id)", "SELECT pkg_apuracao_difal.apurar_difal(:id)"}) {
        korvo::TQuery q;
        q.SQL().SetText(sql);
        q.ParamByName("id").SetInteger(100);
        EXPECT_THROW(q.Open(), korvo::EDatabaseError) << sql;
    }
    // The row still shows 80.00, not 100.00, so the refused run changed nothing.
    EXPECT_EQ(Scalar("SELECT valor_saida FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = 100"), "80.00");
}

TEST_F(ApuracaoSt, DeletingAPeriodTakesItsDependentRows)
{
    // Period 101 is a half-month linked to period 100 through relacionamento_apuracao_icms.
    Periodo(101, 1, "2025-11-01", "2025-11-15");
    Exec("INSERT INTO korvo_fis.relacionamento_apuracao_icms VALUES (1, 100, 101)");
    Lancamento(100, 10, "1.00");
    Lancamento(101, 10, "2.00");
    // The fourth argument makes this item of period 100 point to the last item of period 101.
    Lancamento(100, 10, "2.00", "(SELECT max(id_apuracao_icms_item) FROM korvo_fis.apuracao_icms_item "
                                "WHERE id_apuracao_icms = 101)");
    Item(Nota('S', 1, 3, "2025-11-04"), 6108, "010", "valor_icms_st, valor_icms_inter_uf_destino", "80.00, 9.00");
    Exec("SELECT pkg_apuracao_icms_st.apurar_icms_st(100), pkg_apuracao_difal.apurar_difal(100)");
    Exec("INSERT INTO korvo_fis.apuracao_icms_st_item SELECT 1, id_apuracao_icms_st, 10, 1, null, null "
         "FROM korvo_fis.apuracao_icms_st");
    Exec("INSERT INTO korvo_fis.apuracao_difal_item SELECT 1, id_apuracao_difal, 10, 1, null, null "
         "FROM korvo_fis.apuracao_difal");
    Exec("INSERT INTO korvo_fis.apuracao_ipi (id_apuracao_ipi, codigo_empresa) VALUES (100, 1)");
    Exec("INSERT INTO korvo_fis.apuracao_ipi_item VALUES (1, 100, 20, 1.00, null, null)");

    Exec("DELETE FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 100");
    // Only October remains: deleting period 100 also removed period 101, which was linked to it.
    EXPECT_EQ(Scalar("SELECT string_agg(id_apuracao_icms::text, ',') FROM korvo_fis.apuracao_icms"), "99");
    for (const char* t : {"apuracao_icms_item", "relacionamento_apuracao_icms", "apuracao_icms_st", "apuracao_icms_st_item",
                          "apuracao_difal", "apuracao_difal_item", "apuracao_ipi", "apuracao_ipi_item"})
        EXPECT_EQ(Scalar(std::string("SELECT count(*) FROM korvo_fis.") + t), "0") << t;
}
