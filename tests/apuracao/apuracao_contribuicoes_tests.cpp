// FEEF, Fundersul and Fundeinfra contributions written as ICMS adjustment entries.
#include "ApuracaoFixture.h"

using korvo::test::ApuracaoTest;

// Fixture for the contribution tests. Mes builds period 100 with five sales, and Lancamentos reads
// back what the server wrote for that period, so each test calls Mes before running a procedure.
class Contribuicoes : public ApuracaoTest {
protected:
    // Company 1 in the given UF; sales of the soy (1), corn (2) and other (3) categories.
    void Mes(const std::string& uf)
    {
        // Company 1 and its branch 2 are both moved to the UF, so the branch's sales match the
        // same category rows when a run consolidates.
        Exec("UPDATE korvo_fis.empresa SET uf = '" + uf + "' WHERE codigo_empresa IN (1, 2)");
        // Every category row below points to history 17. With extra_apuracao 1, its entries are
        // counted among the extra-assessment debits rather than in the ICMS balance.
        Exec("INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, tipo, estorno, extra_apuracao, efd_gia) "
             "VALUES (17, 'Contribuição', 'D', 0, 1, 1)");
        // Period 100 is the one Lancamentos reads and every procedure call writes to.
        Periodo(100, 1, "2025-11-01", "2025-11-30");
        const std::string cols = "valor_contabil, valor_desoneracao_icms";
        Item(Nota('S', 1, 1, "2025-11-03", "00", 1), 5101, "040", cols, "10000.00, 300.00");
        // This is the branch's sale, counted only when consolidating: soy 10000 + 2000 = 12000,
        // relieved 300 + 200 = 500.
        Item(Nota('S', 2, 1, "2025-11-04", "00", 1), 5101, "040", cols, "2000.00, 200.00");
        Item(Nota('S', 1, 1, "2025-11-05", "00", 2), 5101, "040", cols, "5000.00, 0");
        // Category 3 only has a row for SP in these tests, so its 7000 and 50 never reach a
        // contribution.
        Item(Nota('S', 1, 1, "2025-11-06", "00", 3), 5101, "000", cols, "7000.00, 50.00");
        // Situation 02 is cancelled, so its 9000 and 90 stay out of every total.
        Item(Nota('S', 1, 1, "2025-11-07", "02", 1), 5101, "040", cols, "9000.00, 90.00");
    }

    // Gives one line per entry as "origem code value due-date", largest value first. A missing
    // code leaves two spaces, a missing due date prints "-", and with no entries the tests expect
    // an empty string.
    std::string Lancamentos()
    {
        return Scalar("SELECT string_agg(origem || ' ' || COALESCE(codigo_ajuste, '') || ' ' || valor || ' ' || "
                      "COALESCE(to_char(data_vencimento, 'YYYY-MM-DD'), '-'), ', ' ORDER BY valor DESC) "
                      "FROM korvo_fis.apuracao_icms_item WHERE id_apuracao_icms = 100");
    }
};

// Soy 12000 at 1.65% = 198.00, corn 5000 at 1.10% = 55.00.
TEST_F(Contribuicoes, FundeinfraOnTheSalesOfTheCategoriesOfTheCompanysUf)
{
    Mes("GO");
    Exec("INSERT INTO korvo_ven.categoria_ajustes_efd (categoria, uf, finalidade, id_historico_icms, codigo_ajuste, percentual) "
         "VALUES (1, 'GO', 'FI', 17, 'GO000001', 1.65), (2, 'GO', 'FI', 17, 'GO000001', 1.10), "
         "(3, 'SP', 'FI', 17, 'SP000001', 5)");
    Exec("INSERT INTO korvo_ven.parametros (codigo_empresa, gerar_contribuicao_fundeinfra, recolhimento_fundeinfra) "
         "VALUES (1, 1, 'A')");

    // The last argument is written as the due date of every entry.
    Exec("SELECT pkg_apuracao_icms.apurar_fundeinfra(1, '01/11/2025', '30/11/2025', 100, 0, '12/12/2025')");
    EXPECT_EQ(Lancamentos(), "I GO000001 198.00 2025-12-12, I GO000001 55.00 2025-12-12");

    // without a due date the server computes it; a new run replaces the entries
    Exec("SELECT pkg_apuracao_icms.apurar_fundeinfra(1, '01/11/2025', '30/11/2025', 100, 0, NULL)");
    // There are still two entries, not four, so the earlier run's entries were removed first; the
    // computed date is 10 December.
    EXPECT_EQ(Lancamentos(), "I GO000001 198.00 2025-12-10, I GO000001 55.00 2025-12-10");

    // a company that does not pay Fundeinfra through the assessment gets none
    Exec("UPDATE korvo_ven.parametros SET recolhimento_fundeinfra = 'N'");
    // With 'N', the run removes the earlier entries and writes nothing.
    Exec("SELECT pkg_apuracao_icms.apurar_fundeinfra(1, '01/11/2025', '30/11/2025', 100, 0, NULL)");
    EXPECT_EQ(Lancamentos(), "");
}

// 12000 at 0.5% = 60.00; the due date typed on the entry survives a new run.
TEST_F(Contribuicoes, FundersulKeepsTheDueDateTypedOnItsEntry)
{
    Mes("MS");
    Exec("INSERT INTO korvo_ven.categoria_ajustes_efd (categoria, uf, finalidade, id_historico_icms, codigo_ajuste, percentual) "
         "VALUES (1, 'MS', 'FU', 17, 'MS000010', 0.5)");
    Exec("SELECT pkg_apuracao_icms.apurar_fundersul(1, '01/11/2025', '30/11/2025', 100, 0, 1)");
    // Fundersul writes no due date of its own, hence "-".
    EXPECT_EQ(Lancamentos(), "U MS000010 60.00 -");
    Exec("UPDATE korvo_fis.apuracao_icms_item SET data_vencimento = '20/12/2025' WHERE id_apuracao_icms = 100");
    // A manual entry (origem M, history 10, no code) that the rerun must leave in place.
    Exec("INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor, origem) "
         "VALUES (nextval('korvo_fis.sq_apuracao_icms_item'), 100, 10, 1.00, 'M')");
    Exec("SELECT pkg_apuracao_icms.apurar_fundersul(1, '01/11/2025', '30/11/2025', 100, 0, 1)");
    // The 60.00 stays out of total_debito_imposto_icms, which equals the manual entry's 1.00.
    EXPECT_EQ(Lancamentos(), "U MS000010 60.00 2025-12-20, M  1.00 -");
    // counted among the extra-assessment debits, not in the balance
    EXPECT_EQ(Linha("debitos_extra_apuracao, outros_debitos_icms, total_debito_imposto_icms",
                    "FROM pkg_apuracao_icms.resumo_apuracao('01/11/2025', '30/11/2025', 1, 100)"),
              "60.00|1.00|1.00");
}

// FEEF: 10% of the relieved ICMS, 300 + 200 = 500 -> 50.00; not consolidated: 300 -> 30.00.
TEST_F(Contribuicoes, FeefOnTheRelievedIcms)
{
    Mes("RJ");
    Exec("INSERT INTO korvo_ven.categoria_ajustes_efd (categoria, uf, finalidade, id_historico_icms, codigo_ajuste, percentual) "
         "VALUES (1, 'RJ', 'FE', 17, 'RJ000020', 10)");
    // Consolidated: 10% of company 1's 300 plus the branch's 200 gives 50.00. Category 3's 50 and
    // the cancelled 90 are left out.
    Exec("SELECT pkg_apuracao_icms.apurar_feef(1, '01/11/2025', '30/11/2025', 100, 0, 1)");
    EXPECT_EQ(Lancamentos(), "F RJ000020 50.00 -");
    // With 0, only company 1's 300 counts, giving 30.00, and this replaces the 50.00 entry.
    Exec("SELECT pkg_apuracao_icms.apurar_feef(1, '01/11/2025', '30/11/2025', 100, 0, 0)");
    EXPECT_EQ(Lancamentos(), "F RJ000020 30.00 -");
}

TEST_F(Contribuicoes, PartialIdWritesTheEntriesOfThePartial)
{
    Mes("MS");
    // Partial 101 covers 1 to 3 November, so only the sale of the 3rd falls inside it.
    Periodo(101, 1, "2025-11-01", "2025-11-03");
    // Ties partial 101 to principal 100.
    Exec("INSERT INTO korvo_fis.relacionamento_apuracao_icms VALUES (1, 100, 101)");
    Exec("INSERT INTO korvo_ven.categoria_ajustes_efd (categoria, uf, finalidade, id_historico_icms, codigo_ajuste, percentual) "
         "VALUES (1, 'MS', 'FU', 17, 'MS000010', 0.5)");
    Exec("SELECT pkg_apuracao_icms.apurar_fundersul(1, '01/11/2025', '03/11/2025', 100, 101, 1)");
    // Reads the whole table: its single row belongs to 101, 10000 at 0.5% = 50.00, and principal
    // 100 gets nothing.
    EXPECT_EQ(Scalar("SELECT id_apuracao_icms || ' ' || valor FROM korvo_fis.apuracao_icms_item"), "101 50.00");
}
