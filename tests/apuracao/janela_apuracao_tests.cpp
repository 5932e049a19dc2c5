/*
 * Drives the ICMS and IPI assessment window against a demo database and checks what a run, a close
 * and a reopen show on screen and store in the tables. A test typically changes rows with SQL,
 * opens the list with AbreLista, works on one period in the lambda given to NaJanela, and then
 * reads the tables back with Scalar. Refusals are collected in erros, while warnings and notices
 * go through the dialog service; both keep their contents until cleared, so tests that provoke
 * several empty them in between. AbreLista has to come before NaJanela, and the payment fields are
 * filled after the run and before the close.
 */
#include "JanelaApuracaoFixture.h"

#include "db/Query.h"
#include "support/Layout.h"
#include "ui/Grid.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <map>

#include "core/DateTime.h"

using namespace korvo;

namespace {

// Adds column readers and button presses to the shared window fixture. The members are protected
// because TEST_F turns each test into a class derived from this one, which can then call them
// directly.
class Apuracao : public test::JanelaApuracaoTest {
protected:
    // Amount of a column of a summary, per UF.
    static std::map<std::string, double> PorUF(TQuery& q, const char* coluna)
    {
        // Keyed by UF, so a second row of the same state would replace the first instead of adding
        // to it. Callers read the map with [], which yields 0 for an absent state, so a missing
        // row shows up as a wrong amount.
        std::map<std::string, double> r;
        // The walk leaves the dataset at its end; a caller that needs a current row afterwards has
        // to position it again.
        for (q.First(); !q.Eof(); q.Next()) r[q.FieldByName("UF").AsString()] = q.FieldByName(coluna).AsFloat();
        return r;
    }
    // Reads the current row only and does not move the cursor.
    static double Valor(TQuery& q, const char* coluna) { return q.FieldByName(coluna).AsFloat(); }
    // Fills the three payment fields of the own ICMS. They belong to the period row, so the values
    // go through Periodo() and the window argument stays unnamed. A default Variant() leaves the
    // field without a value.
    void PagamentoIcms(TF_ApuracaoIcmsIPIDetalhe&, const Variant& obrigacao, const Variant& receita, const Variant& vencimento)
    {
        TQuery& m = Periodo();
        // After a run the period is already in edit state, so Edit is called only when needed.
        // Nothing is posted here: the values wait in the edit buffer until the window's close
        // handles them.
        if (!m.Editing()) m.Edit();
        m.FieldByName("ID_TABELA_OBRIGACAO_ICMS").SetValue(obrigacao);
        m.FieldByName("CODIGO_RECEITA_EFD").SetValue(receita);
        m.FieldByName("DATA_VENCIMENTO_RECOLHER").SetValue(vencimento);
    }
    // Selects the page before clicking, so the outcome does not depend on the page an earlier step
    // left open.
    void Apura(TF_ApuracaoIcmsIPIDetalhe& d)
    {
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.btnApurar->Click();
    }
    // One button does both jobs: its caption is "Fechar" on an open period and "Reabrir" on a
    // closed one. The state of the period therefore decides what this click does, and a second
    // click after a successful close would undo it.
    static void FechaOuReabre(TF_ApuracaoIcmsIPIDetalhe& d)
    {
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.btnReabrir->Click();
    }
};

// Runs the demo month, period 2, and compares the screen totals with fixed amounts. Any change to
// the demo documents or parameters that touches November changes these figures.
TEST_F(Apuracao, DemoMonthMatchesTheTotalsComputedFromItsDocuments)
{
    AbreLista();
    // The first argument is the id_apuracao_icms of the period to open; 2 is November 2025 and 1
    // is October in the demo data.
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        EXPECT_EQ(d.Caption(), "Apuração ICMS e IPI - Detalhe - (01) Comercial Exemplo de Alimentos Ltda - CNPJ: 11.222.333/0001-81");
        EXPECT_EQ(Caption(d.btnReabrir), "Fechar");
        EXPECT_TRUE(d.btnApurar->isEnabled());
        Apura(d);
        // A failed ASSERT leaves only the lambda, so the checks after NaJanela still run. The
        // message calls erros.front() only on failure, which is when the list has an element.
        ASSERT_TRUE(erros.empty()) << erros.front();
        TQuery& r = d.QryResumo;
        EXPECT_NEAR(Valor(r, "TOTAL_DEBITO_IMPOSTO_ICMS"), 8932.77, 0.001);
        EXPECT_NEAR(Valor(r, "TOTAL_CREDITO_IMPOSTO_ICMS"), 8394.98, 0.001);
        EXPECT_NEAR(Valor(r, "SALDO_CREDOR_ICMS"), 150.00, 0.001);  // October's credit carried
        EXPECT_NEAR(Valor(r, "DEDUCAO_ICMS"), 15.00, 0.001);
        // The figures tie up as 8932.77 - 8394.98 - 15.00 = 522.79. The 150.00 carried from
        // October is not a further term: subtracting it again would give 372.79.
        EXPECT_NEAR(Valor(r, "IMPOSTO_RECOLHER_ICMS"), 522.79, 0.001);
        EXPECT_NEAR(Valor(r, "IMPOSTO_RECOLHER_IPI"), 574.00, 0.001);
        auto st = PorUF(d.Q_ResumoIcmsST, "IMPOSTO_RECOLHER_ICMS");
        EXPECT_NEAR(st["MG"], 1428.54, 0.001);
        EXPECT_NEAR(st["SP"], 421.20, 0.001);
        auto difal = PorUF(d.Q_ResumoDIFAL, "IMPOSTO_RECOLHER_DIFAL");
        EXPECT_NEAR(difal["BA"], 48.83, 0.001);
        EXPECT_NEAR(difal["RJ"], 27.01, 0.001);
        auto fcp = PorUF(d.Q_ResumoFCP, "IMPOSTO_RECOLHER_DIFAL");
        EXPECT_NEAR(fcp["BA"], 8.97, 0.001);
        EXPECT_NEAR(fcp["RJ"], 6.75, 0.001);
        EXPECT_TRUE(d.cxPageControl1->isTabVisible(d.cxPageControl1->indexOf(d.TabICMSST)));
        EXPECT_TRUE(d.cxPageControl1->isTabVisible(d.cxPageControl1->indexOf(d.TabDIFAL)));
        // The Fundeinfra page is hidden with the demo parameters; the Fundersul and Fundeinfra
        // test switches the company parameter on and expects the page to appear.
        EXPECT_FALSE(d.cxPageControl1->isTabVisible(d.cxPageControl1->indexOf(d.TabFUNDEINFRA)));
        EXPECT_EQ(Periodo().State(), TDataSetState::dsEdit);  // the period stays in edit after the run
    });
    // The run stamped the period and wrote its IPI assessment.
    EXPECT_EQ(Scalar("SELECT usuario_apuracao = upper(session_user::text) AND data_apuracao IS NOT NULL"
                     " FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"), "t");
    // The IPI assessment shares its id with the ICMS period. concat_ws skips NULLs, so a column
    // left unfilled shortens the string and the comparison fails.
    EXPECT_EQ(Scalar("SELECT concat_ws('|', imposto_recolher, ano, mes, crc_contador) FROM korvo_fis.apuracao_ipi"
                     " WHERE id_apuracao_ipi = 2"), "574.00|2025|11|SP123456/O-1");
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// Deleting the IPI row first makes the run insert it; the second run finds it and must update it.
// The count proves no second row was added, and the amount proves the existing one was rewritten:
// 574.00 + 5.00 = 579.00.
TEST_F(Apuracao, FirstRunInsertsTheIpiAssessmentAndASecondRunUpdatesIt)
{
    Exec("DELETE FROM korvo_fis.apuracao_ipi WHERE id_apuracao_ipi = 2");
    AbreLista();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) { Apura(d); });
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.apuracao_ipi WHERE id_apuracao_ipi = 2"), "1");
    // Without the November IPI entry, the balance goes up by its 5.00 on the next run.
    Exec("DELETE FROM korvo_fis.apuracao_ipi_item WHERE id_apuracao_ipi = 2");
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) { Apura(d); });
    EXPECT_EQ(Scalar("SELECT count(*) || '|' || max(imposto_recolher) FROM korvo_fis.apuracao_ipi WHERE id_apuracao_ipi = 2"),
              "1|579.00");
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The run's steps share one read of the month, which goes with the run: a
// step that fails ends it (the steps before stay stored), and the next run
// reads the documents as they are then.
TEST_F(Apuracao, EachRunReadsTheMonthAgainAndAFailedStepLeavesNothingBehind)
{
    // Asks whether the temporary table holding the month's documents still exists; "f" after a run
    // means it is gone. pg_temp is resolved per session, so this query has to run on the same
    // connection as the window.
    const char* somas = "SELECT to_regclass('pg_temp.movimento_apuracao') IS NOT NULL";
    // The own ICMS of the period row and the ST retained of its UF rows.
    const char* debito = "SELECT a.valor_saida || '|' || (SELECT sum(st.valor_saida) FROM korvo_fis.apuracao_icms_st st"
                         " WHERE st.id_apuracao_icms = a.id_apuracao_icms) FROM korvo_fis.apuracao_icms a"
                         " WHERE a.id_apuracao_icms = 2";
    AbreLista();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) { Apura(d); });
    ASSERT_TRUE(erros.empty()) << erros.front();
    // In PostgreSQL is_called turns true once a sequence has given out a value, so this shows the
    // run drew a number. Without it, the absent temporary table below could also mean that nothing
    // had run.
    EXPECT_EQ(Scalar("SELECT is_called FROM korvo_fis.sq_execucao_apuracao"), "t");  // a run was opened
    EXPECT_EQ(Scalar(somas), "f");
    EXPECT_EQ(Scalar(debito), "8897.77|1954.93");

    // One more sale line, and a DIFAL step that fails.
    Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, cfop, cst_icms, valor_icms, valor_icms_st)"
         " SELECT id_nota_fiscal, 99, 5102, '000', 100.00, 10.00 FROM korvo_nfe.nota_fiscal"
         "  WHERE tipo_nota = 'S' AND codigo_empresa = 1 AND cod_sit = '00'"
         "    AND data_emissao >= '2025-11-01' AND data_emissao < '2025-12-01'"
         "  ORDER BY id_nota_fiscal LIMIT 1");
    // Raising in a BEFORE trigger aborts the statement that writes the DIFAL rows, which makes
    // exactly that step of the run fail. The temporary function disappears with its session.
    Exec("CREATE FUNCTION pg_temp.recusa() RETURNS trigger LANGUAGE plpgsql AS"
         " $$ BEGIN RAISE EXCEPTION 'DIFAL recusado'; END $$");
    Exec("CREATE TRIGGER recusa BEFORE INSERT OR UPDATE ON korvo_fis.apuracao_difal"
         " FOR EACH ROW EXECUTE FUNCTION pg_temp.recusa()");
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) { Apura(d); });
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_NE(erros[0].find("DIFAL recusado"), std::string::npos) << erros[0];
    EXPECT_EQ(Scalar(somas), "f");
    // The ST step before it stored the new line; the own ICMS after it did not run.
    EXPECT_EQ(Scalar(debito), "8897.77|1964.93");

    // The trigger has to go before the third run, or the DIFAL step would fail again and the own
    // ICMS would never be reached.
    Exec("DROP TRIGGER recusa ON korvo_fis.apuracao_difal");
    // Changing the added line between the runs tells a fresh read from a reused one: the own ICMS
    // must rise by 200.00, from 8897.77 to 9097.77. A kept copy of the failed run's documents
    // would give 8997.77. The ST value is untouched, so its sum stays at 1964.93.
    Exec("UPDATE korvo_nfe.item_nota SET valor_icms = 200.00 WHERE numero_item = 99");
    // The expected refusal of the failed run is still in the list and would be taken for an error
    // of the next one.
    erros.clear();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) { Apura(d); });
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(Scalar(somas), "f");
    EXPECT_EQ(Scalar(debito), "9097.77|1964.93");
}

TEST_F(Apuracao, FundersulAndFundeinfraPagesAfterTheRun)
{
    // A Fundersul rate on the sales category; no Fundersul book parameters: obligation "90", revenue "910".
    Exec("INSERT INTO korvo_ven.categoria_ajustes_efd (categoria, uf, finalidade, id_historico_icms, codigo_ajuste, percentual)"
         " VALUES (1, 'SP', 'FU', 7, 'SP000001', 1)");
    // The due day belongs to the month after the period, so day 10 for November 2025 gives the
    // 10/12/2025 checked below.
    Exec("UPDATE korvo_ven.parametros SET gerar_contribuicao_fundeinfra = 1, dia_vencimento_fundeinfra = 10 WHERE codigo_empresa = 1");
    AbreLista();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        Apura(d);
        ASSERT_TRUE(erros.empty()) << erros.front();
        TQuery& fu = d.Q_ResumoFundersul;
        ASSERT_FALSE(fu.IsEmpty());
        EXPECT_TRUE(d.cxPageControl1->isTabVisible(d.cxPageControl1->indexOf(d.TabFUNDERSUL)));
        EXPECT_EQ(fu.FieldByName("ID_TABELA_OBRIGACAO_ICMS").AsString(), "90");
        EXPECT_EQ(fu.FieldByName("CODIGO_RECEITA_EFD").AsString(), "910");
        EXPECT_GT(fu.FieldByName("VALOR").AsFloat(), 0);
        // Without Fundeinfra entries its page still shows the due date computed by the server.
        EXPECT_TRUE(d.cxPageControl1->isTabVisible(d.cxPageControl1->indexOf(d.TabFUNDEINFRA)));
        // One row is expected even without entries: it carries the due date while VALOR stays
        // NULL.
        ASSERT_EQ(d.Q_ResumoFundeinfra.RecordCount(), 1);
        EXPECT_TRUE(d.Q_ResumoFundeinfra.FieldByName("VALOR").IsNull());
        EXPECT_EQ(DateToStr(d.Q_ResumoFundeinfra.FieldByName("DATA_VENCIMENTO").AsDateTime()), "10/12/2025");
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// Runs the same documents on both sides of the starting month, so the date is the only thing that
// differs: February 2019 must give no Fundersul entry and March 2019 must give some.
TEST_F(Apuracao, APeriodBeforeMarch2019RunsNoFundersulStep)
{
    Exec("INSERT INTO korvo_ven.categoria_ajustes_efd (categoria, uf, finalidade, id_historico_icms, codigo_ajuste, percentual)"
         " VALUES (1, 'SP', 'FU', 7, 'SP000001', 1)");
    // November's documents moved into February 2019, with the period.
    Exec("UPDATE korvo_fis.apuracao_icms SET data_inicial = '2019-02-01', data_final = '2019-02-28' WHERE id_apuracao_icms = 2");
    // 81 months are six years and nine months, which takes November 2025 to February 2019.
    // PostgreSQL cuts a day the target month lacks, so 30 November becomes 28 February and stays
    // inside the period. There is no filter, so the documents of other months move as well.
    Exec("UPDATE korvo_nfe.nota_fiscal SET data_emissao = data_emissao - interval '81 month',"
         " data_saida_entrada = data_saida_entrada - interval '81 month'");
    AbreLista();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        Apura(d);
        ASSERT_TRUE(erros.empty()) << erros.front();
        EXPECT_TRUE(d.Q_ResumoFundersul.IsEmpty());
        EXPECT_FALSE(d.cxPageControl1->isTabVisible(d.cxPageControl1->indexOf(d.TabFUNDERSUL)));
    });
    // Origin 'U' marks the Fundersul entries. The count covers every period, so it also shows that
    // none existed beforehand and that those counted after the March run come from that run.
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.apuracao_icms_item WHERE origem = 'U'"), "0");
    // The same documents a month later do give the contribution.
    Exec("UPDATE korvo_fis.apuracao_icms SET data_inicial = '2019-03-01', data_final = '2019-03-31' WHERE id_apuracao_icms = 2");
    Exec("UPDATE korvo_nfe.nota_fiscal SET data_emissao = data_emissao + interval '1 month',"
         " data_saida_entrada = data_saida_entrada + interval '1 month'");
    // The list was filled while the period still had its February dates, so it is searched again
    // before the window is opened from it.
    lista->B_Localiza->click();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) { Apura(d); });
    EXPECT_NE(Scalar("SELECT count(*) FROM korvo_fis.apuracao_icms_item WHERE origem = 'U'"), "0");
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The button is disabled on a closed period, so a click would not reach the handler. Calling the
// handler directly tests its own check: it must answer with a message, raise no error and leave
// the stored run date as it was.
TEST_F(Apuracao, RunOnAClosedPeriodOnlyInforms)
{
    AbreLista();
    NaJanela(1, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        EXPECT_FALSE(d.btnApurar->isEnabled());
        EXPECT_EQ(Caption(d.btnReabrir), "Reabrir");
        // Guard stands in for the event loop's handling of errors, so an exception from the
        // handler would be looked for in erros below instead of ending the test.
        Application().Guard([&d] { d.btnApurarClick(); });
    });
    EXPECT_EQ(Mensagens().front(), "Atenção! Para Apurar o ICMS é necessario reabrir a Apuração! Por favor, verifique! ");
    EXPECT_EQ(Scalar("SELECT data_apuracao FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 1"), "2025-11-05 10:00:00");
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// Each case sets the two book parameters, runs the month and compares the warnings shown. The
// error list is never cleared and must be empty at the end, which proves that a missing parameter
// does not stop the run.
TEST_F(Apuracao, MissingDifalBookParametersOnlyWarn)
{
    struct Caso { const char* parametros; std::string aviso; } casos[] = {
        {"id_tabela_obrigacao_difal = NULL, codigo_receita_difal = NULL",
         "Código de Obrigação e Código Receita para o Difal não informados nos Parametros Livros Fiscais! Por favor verifique!."},
        {"id_tabela_obrigacao_difal = NULL, codigo_receita_difal = '100102'",
         "Código de Obrigação para o Difal não informados nos Parametros Livros Fiscais! Por favor verifique!."},
        {"id_tabela_obrigacao_difal = 9, codigo_receita_difal = ''",
         "Código Receita para o Difal não informados nos Parametros Livros Fiscais! Por favor verifique!."},
        {"id_tabela_obrigacao_difal = 9, codigo_receita_difal = '100102'", ""},
    };
    // The demo's use-and-consumption category gets an adjustment code with "7" and "0" as third and fourth.
    Exec("UPDATE korvo_mat.categoria_nota_entrada SET codigo_ajuste_dif_aliquota = 'SP70000207'"
         " WHERE sequencial_categoria_entrada = 2");
    AbreLista();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.parametros);
        Exec(std::string("UPDATE korvo_fis.parametro_livros SET ") + c.parametros + " WHERE codigo_empresa = 1");
        // Shown dialogs accumulate, so without this reset a case would also see the warnings of
        // the cases before it.
        DialogService::Instance().Reset();
        NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) { Apura(d); });
        std::vector<std::string> avisos;
        for (const auto& s : DialogService::Instance().Shown())
            if (s.type == TMsgDlgType::Warning) avisos.push_back(s.text);
        // Comparing whole lists also catches a repeated warning or an additional one. A case
        // without text expects no warning at all, while dialogs of other types are left out by the
        // filter above.
        EXPECT_EQ(avisos, c.aviso.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.aviso});
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// Breaks one payment field at a time and expects the close to stop at the first problem with a
// single error. The order of the checks shows in the messages: own ICMS and ST are reported while
// the FCP still lacks its obligation code.
TEST_F(Apuracao, CloseChecksThePaymentFieldsOfEveryTaxToPay)
{
    AbreLista();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        Apura(d);
        ASSERT_TRUE(erros.empty()) << erros.front();
        TQuery& st = d.Q_ResumoIcmsST;
        // The cases build on each other and cannot be reordered. Each one keeps what the previous
        // ones filled in: the ST revenue case sets no own ICMS fields because the case before it
        // left them valid. An obligation of 0 and a revenue code of blanks count as not informed.
        struct Caso { std::function<void()> prepara; std::string erro; } casos[] = {
            {[&] { PagamentoIcms(d, Variant(), Variant(), Variant()); },
             "Operação não permitida! Por favor informe o Código Obrigação para o ICMS Próprio."},
            {[&] { PagamentoIcms(d, Variant(0), Variant("101"), Variant(StrToDate("10/12/2025"))); },
             "Operação não permitida! Por favor informe o Código Obrigação para o ICMS Próprio."},
            {[&] { PagamentoIcms(d, Variant(1), Variant("   "), Variant(StrToDate("10/12/2025"))); },
             "Operação não permitida! Por favor informe o Código Receita para o ICMS Próprio."},
            {[&] { PagamentoIcms(d, Variant(1), Variant("101"), Variant()); },
             "Operação não permitida! Por favor informe a Data do Vencimento do recolhimento para o ICMS Próprio."},
            // a tax of November is not due before the month has ended
            {[&] { PagamentoIcms(d, Variant(1), Variant("101"), Variant(StrToDate("29/11/2025"))); },
             "Operação não permitida! A Data do Vencimento do recolhimento para o ICMS Próprio (29/11/2025) é anterior "
             "ao fim do período (30/11/2025)."},
            {[&] {
                 // The last day of the period is accepted as a due date: 29/11/2025 was refused in
                 // the previous case, while with 30/11/2025 the refusal moves on to the ST.
                 PagamentoIcms(d, Variant(1), Variant("101"), Variant(StrToDate("30/11/2025")));
                 PagamentoSt(d.Q_ResumoIcmsST, "100099", "10/12/2025");
                 // The rows are in UF order, MG then SP, so the last one is SP. Only its date is
                 // spoiled, which shows that the check goes past a valid first row and names the
                 // state at fault.
                 st.Last();
                 st.Edit();
                 st.FieldByName("DATA_VENCIMENTO_RECOLHER").SetValue(Variant(StrToDate("28/02/2025")));
                 st.Post();
             },
             "Operação não permitida! A Data do Vencimento do recolhimento para o ICMS ST (SP) (28/02/2025) é anterior "
             "ao fim do período (30/11/2025)."},
            {[&] {
                 PagamentoIcms(d, Variant(1), Variant("101"), Variant(StrToDate("10/12/2025")));
                 Pagamento(d.Q_ResumoIcmsST, 0, "", "10/12/2025");
             },
             "Operação não permitida! Por favor informe o Código Obrigação para o ICMS ST (MG)."},
            {[&] { Pagamento(d.Q_ResumoIcmsST, 3, " ", "10/12/2025"); },
             "Operação não permitida! Por favor informe o Código Receita para o ICMS ST (MG)."},
            {[&] { Pagamento(d.Q_ResumoIcmsST, 3, "100099", "10/12/2025"); Pagamento(d.Q_ResumoDIFAL, 4, "100102", "10/12/2025"); },
             "Operação não permitida! Por favor informe o Código Obrigação para o FCP (BA)."},
        };
        for (auto& c : casos) {
            SCOPED_TRACE(c.erro);
            c.prepara();
            // Cleared after the preparation, so that only errors of the close are counted.
            erros.clear();
            // Every case must be refused. If one were accepted, the period would be closed and the
            // next click would reopen it instead of checking the fields.
            FechaOuReabre(d);
            ASSERT_EQ(erros.size(), 1u);
            EXPECT_EQ(erros[0], c.erro);
            EXPECT_EQ(Scalar("SELECT data_fechamento IS NULL FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"), "t");
        }
        // A due date of a state row of ST missing: the row named stays current and in sight, the page scrolled to it.
        erros.clear();
        st.Last();
        st.Edit();
        st.FieldByName("DATA_VENCIMENTO_RECOLHER").Clear();
        st.Post();
        // Moves back to MG, so that SP can only be current afterwards if the close itself went to
        // it.
        st.First();
        d.PageControl1->SetActivePage(d.TabSheet4);
        QScrollArea* pagina = nullptr;
        // Climbs from the grid to the nearest enclosing scroll area. Being an ancestor of the grid
        // is also what allows mapTo to convert the row's position further down.
        for (QWidget* p = d.dcgICMSST->parentWidget(); p && !pagina; p = p->parentWidget()) pagina = qobject_cast<QScrollArea*>(p);
        ASSERT_NE(pagina, nullptr);
        // Both the page and the grid start at the top, so that a visible SP row is the result of
        // the refusal and not of an earlier scroll position.
        pagina->verticalScrollBar()->setValue(0);
        QTableView* v = d.dcgICMSST->View();
        v->verticalScrollBar()->setValue(0);
        FechaOuReabre(d);
        ASSERT_EQ(erros.size(), 1u);
        EXPECT_EQ(erros[0], "Operação não permitida! Por favor informe a Data do Vencimento do recolhimento para o ICMS ST (SP).");
        EXPECT_EQ(st.FieldByName("UF").AsString(), "SP");
        // Lets pending events, such as layout and scrolling, take effect before positions are
        // measured.
        Application().ProcessMessages();
        // RecNo counts from 1 and view rows from 0: SP is record 2 and must be row 1.
        ASSERT_EQ(v->currentIndex().row(), st.RecNo() - 1);
        const QRect linha = v->visualRect(v->currentIndex());
        EXPECT_TRUE(v->viewport()->rect().contains(linha.center()));
        // The row can be visible inside the grid while the grid itself is scrolled off the page,
        // so its centre is also checked in the page's coordinates.
        const QPoint noPainel = v->viewport()->mapTo(pagina->viewport(), linha.center());
        EXPECT_TRUE(pagina->viewport()->rect().contains(noPainel)) << noPainel.x() << "," << noPainel.y();
        test::SaveShot(&d, "F_ApuracaoIcmsIPIDetalhe_FecharRecusado");

        // A due date left half typed: "Fechar" refuses naming it, and closes nothing.
        st.Edit();
        // SP is still the current row after the refusal. Giving its date back keeps the ST from
        // being the reason for the next refusal.
        st.FieldByName("DATA_VENCIMENTO_RECOLHER").SetValue(Variant(StrToDate("10/12/2025")));
        st.Post();
        erros.clear();
        DialogService::Instance().Reset();
        d.ddeDataVencimentoIcms->setFocus();
        // Six digits give day 10, month 12 and only half of a four-digit year. Tab then leaves the
        // field, and the text has to remain marked as incomplete.
        QTest::keyClicks(d.ddeDataVencimentoIcms, "101225");
        QTest::keyClick(d.ddeDataVencimentoIcms, Qt::Key_Tab);
        ASSERT_TRUE(d.ddeDataVencimentoIcms->HalfTyped());
        FechaOuReabre(d);
        // The FCP still has no obligation code, yet no payment error appears: the incomplete date
        // is caught before those checks and is reported as a message.
        EXPECT_TRUE(erros.empty()) << erros.front();
        ASSERT_FALSE(Mensagens().empty());
        EXPECT_EQ(Mensagens().back(),
                  "Data incompleta em \"Data Vencimento\": digite a data inteira (dia, mês e ano) ou escolha-a no calendário.");
        EXPECT_EQ(Scalar("SELECT data_fechamento IS NULL FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"), "t");
        // The half-typed text did not reach the dataset, which still holds the date set by the
        // earlier cases.
        EXPECT_EQ(DateToStr(Periodo().FieldByName("DATA_VENCIMENTO_RECOLHER").AsDateTime()), "10/12/2025");
    });
}

// Closes a fully paid-up month, compares the stored totals with those of the run, then reopens it.
// A linked partial, period 40, has to receive the same stamps and lose them again.
TEST_F(Apuracao, CloseStampsTheTotalsAndReopenClearsThemWithThePartials)
{
    Exec("UPDATE korvo_fis.apuracao_icms_st SET id_tabela_obrigacao_icms = 3, codigo_receita_efd = '100099',"
         " data_vencimento_recolher = '2025-12-09'");
    // A partial of the month follows its principal.
    Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final, uf)"
         " VALUES (40, 1, 'P', '2025-11-01', '2025-11-15', 'MG')");
    // The partial needs an IPI row under its own id, because closing stamps the ICMS and the IPI
    // rows alike and the queries below expect both.
    Exec("INSERT INTO korvo_fis.apuracao_ipi (id_apuracao_ipi, codigo_empresa) VALUES (40, 1)");
    // Links principal 2 to partial 40; this row is what lets the close and the reopen find the
    // partial.
    Exec("INSERT INTO korvo_fis.relacionamento_apuracao_icms VALUES (1, 2, 40)");
    AbreLista();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        Apura(d);
        PagamentoIcms(d, Variant(1), Variant("101"), Variant(StrToDate("10/12/2025")));
        PagamentoSt(d.Q_ResumoIcmsST, "100099", "10/12/2025");
        // Both pages need their payment fields: a tax to pay without them makes the close refuse,
        // as with the FCP in the test above.
        for (TQuery* q : {&d.Q_ResumoDIFAL, &d.Q_ResumoFCP}) Pagamento(*q, 4, "100102", "10/12/2025");
        FechaOuReabre(d);
        ASSERT_TRUE(erros.empty()) << erros.front();
        EXPECT_EQ(Caption(d.btnReabrir), "Reabrir");
        EXPECT_FALSE(d.btnApurar->isEnabled());
        EXPECT_FALSE(d.chkRegistro1400->isEnabled());
        EXPECT_TRUE(d.dtpDataInicial->isReadOnly());
    });
    // The obligation 1 and revenue 101 at the end were only put in the edit buffer by
    // PagamentoIcms, so finding them here shows that the close stored them.
    EXPECT_EQ(Scalar("SELECT concat_ws('|', usuario_fechamento = upper(session_user::text), data_fechamento IS NOT NULL,"
                     " total_debito, total_credito, saldo_credor_periodo_anterior, deducao, imposto_recolher,"
                     " saldo_credor_transportar, id_tabela_obrigacao_icms, codigo_receita_efd)"
                     " FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"),
              "t|t|8932.77|8394.98|150.00|15.00|522.79|0.00|1|101");
    EXPECT_EQ(Scalar("SELECT concat_ws('|', imposto_recolher, data_fechamento IS NOT NULL) FROM korvo_fis.apuracao_ipi"
                     " WHERE id_apuracao_ipi = 2"), "574.00|t");
    EXPECT_EQ(Scalar("SELECT string_agg(uf || '=' || imposto_recolher, ',' ORDER BY uf) FROM korvo_fis.apuracao_icms_st"
                     " WHERE id_apuracao_icms = 2"), "MG=1428.54,SP=421.20");
    EXPECT_EQ(Scalar("SELECT string_agg(uf || '=' || imposto_recolher || '/' || codigo_receita_efd, ',' ORDER BY uf)"
                     " FROM korvo_fis.apuracao_difal WHERE id_apuracao_icms = 2 AND origem = 'D'"),
              "BA=48.83/100102,RJ=27.01/100102");
    // The cast to text, needed by string_agg, spells a boolean as "true", whereas concat_ws above
    // prints "t". A missing stamp makes the comparison NULL, which string_agg skips, so the check
    // fails then too.
    EXPECT_EQ(Scalar("SELECT string_agg((a.data_fechamento = p.data_fechamento AND a.usuario_fechamento = p.usuario_fechamento"
                     " AND i.data_fechamento = p.data_fechamento)::text, ',') FROM korvo_fis.apuracao_icms a"
                     " JOIN korvo_fis.apuracao_ipi i ON i.id_apuracao_ipi = a.id_apuracao_icms"
                     " JOIN korvo_fis.apuracao_icms p ON p.id_apuracao_icms = 2 WHERE a.id_apuracao_icms = 40"), "true");

    // Reopening clears the principal and its partial, ICMS and IPI rows.
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        // A newly opened window must show the closed state from the stored row, not from what the
        // previous window remembered.
        EXPECT_EQ(Caption(d.btnReabrir), "Reabrir");
        FechaOuReabre(d);
        ASSERT_TRUE(erros.empty()) << erros.front();
        EXPECT_EQ(Caption(d.btnReabrir), "Fechar");
        EXPECT_TRUE(d.btnApurar->isEnabled());
        EXPECT_TRUE(Periodo().FieldByName("DATA_FECHAMENTO").IsNull());
    });
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms IN (2, 40)"
                     " AND data_fechamento IS NULL AND usuario_fechamento IS NULL"), "2");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo_fis.apuracao_ipi WHERE id_apuracao_ipi IN (2, 40)"
                     " AND data_fechamento IS NULL AND usuario_fechamento IS NULL"), "2");
}

// Every payment field as the clerk sees it: open, typed in black; closed,
// locked and greyed alike, the obligation lists as much as the typed fields.
TEST_F(Apuracao, AClosedPeriodShowsEveryPaymentFieldLocked)
{
    AbreLista();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        Apura(d);
        ASSERT_TRUE(erros.empty()) << erros.front();
        const QWidget* campos[] = {d.rcbCodigoObrigacaoIcms, d.dbeCodigoReceita, d.ddeDataVencimentoIcms,
                                   d.dcgICMSST, d.DBCtrlGrid1, d.grdFCP};
        // what a locked control of the window looks like, from a control nobody colours
        const QColor cinza = d.Label34->palette().color(QPalette::Disabled, QPalette::Text);
        // If the locked colour were black as well, the comparisons below could not tell a locked
        // field from an open one.
        ASSERT_NE(cinza, QColor(Qt::black));
        for (const QWidget* w : campos) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(w->isEnabled());
            // The palette group is named explicitly, so the colour read does not depend on which
            // window has the focus.
            EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
        }
        PagamentoIcms(d, Variant(1), Variant("101"), Variant(StrToDate("10/12/2025")));
        PagamentoSt(d.Q_ResumoIcmsST, "100099", "10/12/2025");
        for (TQuery* q : {&d.Q_ResumoDIFAL, &d.Q_ResumoFCP}) Pagamento(*q, 4, "100102", "10/12/2025");
        FechaOuReabre(d);
        ASSERT_TRUE(erros.empty()) << erros.front();
        ASSERT_EQ(Caption(d.btnReabrir), "Reabrir");
        for (const QWidget* w : campos) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_FALSE(w->isEnabled());
            EXPECT_EQ(w->palette().color(QPalette::Disabled, QPalette::Text), cinza) << "looks editable";
        }
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// Tries to close or reopen a period that its neighbours or its date forbid: period 2 is open, so
// the button closes it, while 1 and 71 are closed, so it reopens them. The cases share one
// database and run in order.
TEST_F(Apuracao, CloseAndReopenRefuseOutOfOrderPeriods)
{
    const std::string periodo = "INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial,"
                                " data_final, crc_contador, data_apuracao, data_fechamento, usuario_fechamento) VALUES ";
    // What a case inserts stays for the next ones. In the last case the closed periods 1 and 70
    // both come after 71, yet the message is the one about 2012, so that rule is reported first.
    struct Caso { const char* prepara; int id; std::string erro; } casos[] = {
        // An earlier period still open.
        {"UPDATE korvo_fis.apuracao_icms SET data_fechamento = NULL, usuario_fechamento = NULL WHERE id_apuracao_icms = 1",
         2, "Operação não permitida! Existem períodos anteriores em aberto."},
        // October closed after November's last run.
        {"UPDATE korvo_fis.apuracao_icms SET data_apuracao = '2025-11-06 08:00:00' WHERE id_apuracao_icms = 2",
         2, "Operação não permitida! Por favor apure novamente o período pois existem lançamentos anteriores fechados após a apuração atual."},
        // A later period already closed.
        {"INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final,"
         " data_fechamento, usuario_fechamento) VALUES (70, 1, 'P', '2025-12-01', '2025-12-31', '2026-01-05', 'KORVO')",
         1, "Operação não permitida! Existem períodos de apuração posterior ao atual já fechados."},
        // Before 2012.
        {"INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final,"
         " data_fechamento, usuario_fechamento) VALUES (71, 1, 'P', '2011-12-01', '2011-12-31', '2012-01-05', 'KORVO')",
         71, "Operação não permitida! Só é possível reabrir a apuração apartir do ano de 2012."},
    };
    (void)periodo;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.erro);
        Exec(c.prepara);
        // With no own ICMS to pay on the November row, the two closing cases test the order of the
        // periods and not a missing payment field.
        if (c.id == 2) Exec("UPDATE korvo_fis.apuracao_icms SET imposto_recolher = 0 WHERE id_apuracao_icms = 2");
        AbreLista();
        erros.clear();
        NaJanela(c.id, [](TF_ApuracaoIcmsIPIDetalhe& d) { FechaOuReabre(d); });
        ASSERT_EQ(erros.size(), 1u);
        EXPECT_EQ(erros[0], c.erro);
        // The list is rebuilt for each case so that it shows the rows just prepared. Resetting the
        // pointer keeps the fixture from holding a deleted window after the last case.
        delete lista;
        lista = nullptr;
        // Closes October again after the first case opened it. The second case relies on this
        // time: October closed at 09:00 is later than November's run at 08:00 on the same day, so
        // a new run is demanded. The third needs October closed to have something to reopen.
        Exec("UPDATE korvo_fis.apuracao_icms SET data_fechamento = '2025-11-06 09:00:00', usuario_fechamento = 'KORVO'"
             " WHERE id_apuracao_icms = 1");
    }
    // The refusals must also have stored nothing: November is still open and the 2011 period still
    // closed.
    EXPECT_EQ(Scalar("SELECT data_fechamento IS NULL FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"), "t");
    EXPECT_EQ(Scalar("SELECT data_fechamento IS NOT NULL FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 71"), "t");
}

} // namespace
