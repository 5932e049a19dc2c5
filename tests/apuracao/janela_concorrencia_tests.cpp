// Two users on one period: what one stores is never undone by the other's window.
#include "JanelaApuracaoFixture.h"

#include "db/Query.h"
#include "ui/Controls.h"
#include "ui/Grid.h"

#include <algorithm>

#include <libpq-fe.h>

using namespace korvo;

namespace {

class Concorrencia : public test::JanelaApuracaoTest {
protected:
    static void Apura(TF_ApuracaoIcmsIPIDetalhe& d)
    {
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.btnApurar->Click();
    }
    static void FechaOuReabre(TF_ApuracaoIcmsIPIDetalhe& d)
    {
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.btnReabrir->Click();
    }
};

TEST_F(Concorrencia, AssessmentStoresTheServerTotalsNotTheOnesTheWindowRead)
{
    // Totals of an earlier run that no longer hold.
    Exec("UPDATE korvo_fis.apuracao_icms SET valor_saida = 1, total_debito = 1, imposto_recolher = 1, deducao = 1"
         " WHERE id_apuracao_icms = 2");
    AbreLista();
    PGconn* outro = OpenConnection();
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        // A pending edit of this user, and another user's removal of the deduction meanwhile.
        TQuery& m = Periodo();
        if (!m.Editing()) m.Edit();
        m.FieldByName("NOME_CONTADOR").SetValue(Variant("Ana Contadora"));
        test::Exec(outro, "DELETE FROM korvo_fis.apuracao_icms_item WHERE id_apuracao_icms_item = 4");
        Apura(d);
        ASSERT_TRUE(erros.empty()) << erros.front();
        // The window shows the row as stored, with nothing left to write.
        EXPECT_NEAR(m.FieldByName("TOTAL_DEBITO").AsFloat(), 8932.77, 0.001);
        EXPECT_NEAR(m.FieldByName("IMPOSTO_RECOLHER").AsFloat(), 537.79, 0.001);
        EXPECT_NEAR(m.FieldByName("DEDUCAO").AsFloat(), 0.0, 0.001);
        EXPECT_EQ(m.FieldByName("NOME_CONTADOR").AsString(), "Ana Contadora");
        EXPECT_FALSE(m.FieldByName("DATA_APURACAO").IsNull());
        EXPECT_EQ(m.State(), TDataSetState::dsEdit);
        m.Post();
        EXPECT_FALSE(m.UpdatesPending());
        m.Edit();
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
    // Without the 15.00 deduction the tax to pay is 15.00 more than the demo month's 522.79.
    EXPECT_EQ(Scalar("SELECT concat_ws('|', total_debito, deducao, imposto_recolher, nome_contador,"
                     " usuario_apuracao = upper(session_user::text))"
                     " FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"),
              "8932.77|0.00|537.79|Ana Contadora|t");
    // Every total stored is the server's own summary of the period.
    EXPECT_EQ(Scalar("SELECT a.valor_saida = r.valor_imposto_icms_debito AND a.valor_entrada = r.valor_imposto_icms_credito"
                     "   AND a.total_credito = r.total_credito_imposto_icms AND a.saldo_devedor = r.saldo_devedor_icms"
                     "   AND a.saldo_credor_transportar = r.saldocr_trans_seguinte_icms"
                     "  FROM korvo_fis.apuracao_icms a,"
                     "       pkg_apuracao_icms.resumo_apuracao(a.data_inicial, a.data_final, a.codigo_empresa, 2, 1) r"
                     " WHERE a.id_apuracao_icms = 2"),
              "t");
}

TEST_F(Concorrencia, CloseAndReopenRefuseWhenAnotherUserChangedThePeriod)
{
    struct Caso {
        int id;
        const char* outroUsuario;  // what the other user stores while the window is open
        const char* erro;
        const char* legenda;       // the button afterwards
        const char* guardado;      // closing columns as stored at the end
    } casos[] = {
        {2,
         "UPDATE korvo_fis.apuracao_icms SET data_fechamento = '2025-12-02 10:00:00', usuario_fechamento = 'ANA'"
         " WHERE id_apuracao_icms = 2",
         "Operação não permitida! A apuração foi fechada por outro usuário. Por favor, verifique!", "Reabrir",
         "2025-12-02 10:00:00|ANA|0.00"},
        {1,
         "UPDATE korvo_fis.apuracao_icms SET data_fechamento = NULL, usuario_fechamento = NULL WHERE id_apuracao_icms = 1",
         "Operação não permitida! A apuração foi reaberta por outro usuário. Por favor, verifique!", "Fechar", ""},
    };
    PGconn* outro = OpenConnection();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.erro);
        Exec("UPDATE korvo_fis.apuracao_icms SET imposto_recolher = 0 WHERE id_apuracao_icms = " + std::to_string(c.id));
        AbreLista();
        erros.clear();
        NaJanela(c.id, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
            const char* antes = c.id == 2 ? "Fechar" : "Reabrir";
            EXPECT_EQ(Caption(d.btnReabrir), antes);
            test::Exec(outro, c.outroUsuario);
            FechaOuReabre(d);
            ASSERT_EQ(erros.size(), 1u);
            EXPECT_EQ(erros[0], c.erro);
            // The window now shows what the other user stored.
            EXPECT_EQ(Caption(d.btnReabrir), c.legenda);
            EXPECT_EQ(d.btnApurar->isEnabled(), std::string(c.legenda) == "Fechar");
            EXPECT_EQ(Periodo().FieldByName("DATA_FECHAMENTO").IsNull(), std::string(c.legenda) == "Fechar");
        });
        delete lista;
        lista = nullptr;
        // Nothing of this user's reached the row: neither a close nor a reopening.
        EXPECT_EQ(Scalar("SELECT concat_ws('|', to_char(data_fechamento, 'YYYY-MM-DD HH24:MI:SS'), usuario_fechamento,"
                         " CASE WHEN data_fechamento IS NOT NULL THEN imposto_recolher END)"
                         " FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = " + std::to_string(c.id)),
                  c.guardado);
    }
    // No lock is left behind: the other user can still write the rows.
    test::Exec(outro, "SET lock_timeout = '2s'");
    test::Exec(outro, "UPDATE korvo_fis.apuracao_icms SET nome_contador = nome_contador WHERE id_apuracao_icms IN (1, 2)");
}

// "Sair", "Dados alterados" answered "Sim": the period row is saved and with
// it the UF row of ICMS ST in edit, while another user has changed that UF
// row since the window read it. What the clerk did not type stays as the
// other user stored it; a field both changed is refused and nothing is saved.
TEST_F(Concorrencia, SavingOnExitKeepsAnotherUsersPaymentFieldsOfAnIcmsStRow)
{
    const std::string mensagem =
        "Operação não permitida! Os dados de pagamento do ICMS ST (MG) foram alterados por outro usuário. Por favor, verifique!";
    struct Caso {
        const char* nome;
        const char* digitado;      // revenue code this user types in the MG row, none when null
        const char* outroUsuario;  // the other user's change to the MG row meanwhile
        bool recusa;
        const char* guardado;      // MG obligation|revenue code|due date|accountant, as stored at the end
    } casos[] = {
        {"nothing typed in the row", nullptr, "codigo_receita_efd = '100099'", false, "-|100099|-|Ana Contadora"},
        {"another field typed", "100102", "data_vencimento_recolher = '2025-12-20'", false,
         "-|100102|2025-12-20|Ana Contadora"},
        {"the same field typed", "100102", "codigo_receita_efd = '100099', id_tabela_obrigacao_icms = 3", true,
         "3|100099|-|Carlos Contador"},
    };
    PGconn* outro = OpenConnection();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // the run keeps what the rows hold: each case starts from empty payment fields
        Exec("UPDATE korvo_fis.apuracao_icms_st SET id_tabela_obrigacao_icms = NULL, codigo_receita_efd = NULL,"
             " data_vencimento_recolher = NULL WHERE id_apuracao_icms = 2");
        Exec("UPDATE korvo_fis.apuracao_icms SET nome_contador = 'Carlos Contador' WHERE id_apuracao_icms = 2");
        AbreLista();
        erros.clear();
        VaiPara(2);
        bool fechou = false;
        TForm::QueueModalScript([&](TForm&) {
            TF_ApuracaoIcmsIPIDetalhe& d = Detalhe();
            struct Fecha {  // whatever fails above, the window goes
                TF_ApuracaoIcmsIPIDetalhe& d; TQuery& m;
                ~Fecha()
                {
                    if (!d.isVisible()) return;
                    ADD_FAILURE() << "the window is still open";
                    if (m.Editing()) m.Cancel();
                    m.CancelUpdates();
                    d.close();
                }
            } fecha{d, Periodo()};
            Apura(d);
            ASSERT_TRUE(erros.empty()) << erros.front();
            Periodo().FieldByName("NOME_CONTADOR").SetValue(Variant("Ana Contadora"));
            TQuery& st = d.Q_ResumoIcmsST;
            st.First();
            ASSERT_EQ(st.FieldByName("UF").AsString(), "MG");
            if (!st.Editing()) st.Edit();  // as the window leaves it once loaded
            if (c.digitado) st.FieldByName("CODIGO_RECEITA_EFD").SetValue(Variant(c.digitado));
            test::Exec(outro, std::string("UPDATE korvo_fis.apuracao_icms_st SET ") + c.outroUsuario +
                                  " WHERE id_apuracao_icms = 2 AND uf = 'MG'");
            DialogService::Instance().QueueAnswer(mrYes);
            d.B_Sair->click();
            fechou = !d.isVisible();
            if (fechou) return;
            // Refused: the window stays, showing the row as the other user stored it.
            EXPECT_TRUE(st.Editing());
            EXPECT_EQ(st.FieldByName("UF").AsString(), "MG");
            EXPECT_EQ(st.FieldByName("CODIGO_RECEITA_EFD").AsString(), "100099");
            DialogService::Instance().QueueAnswer(mrNo);
            d.B_Sair->click();
            EXPECT_FALSE(d.isVisible());
        });
        lista->B_Altera->Click();
        EXPECT_EQ(fechou, !c.recusa);
        if (c.recusa) {
            ASSERT_EQ(erros.size(), 1u);
            EXPECT_EQ(erros[0], mensagem);
        } else {
            EXPECT_TRUE(erros.empty()) << erros.front();
        }
        delete lista;
        lista = nullptr;
        EXPECT_EQ(Scalar("SELECT concat_ws('|', coalesce(s.id_tabela_obrigacao_icms::text, '-'), coalesce(s.codigo_receita_efd, '-'),"
                         " coalesce(to_char(s.data_vencimento_recolher, 'YYYY-MM-DD'), '-'), a.nome_contador)"
                         " FROM korvo_fis.apuracao_icms_st s JOIN korvo_fis.apuracao_icms a USING (id_apuracao_icms)"
                         " WHERE s.id_apuracao_icms = 2 AND s.uf = 'MG'"),
                  c.guardado);
        // the other UF row, which nobody touched, as the run left it
        EXPECT_EQ(Scalar("SELECT concat_ws('|', id_tabela_obrigacao_icms, codigo_receita_efd, data_vencimento_recolher)"
                         " FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = 2 AND uf = 'SP'"),
                  "");
    }
}

} // namespace

namespace {

class Grades : public test::JanelaApuracaoTest {};

// Every grid of the period window sorts by each of its titles, ascending and
// then descending, keeping its rows (an edit under way goes on).
TEST_F(Grades, EveryTitleOfEveryGridOfThePeriodWindowSorts)
{
    AbreLista();
    std::vector<std::string> conferidas;
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.btnApurar->Click();
        d.PageControl1->SetActivePage(d.TabSheet2);  // the output documents
        d.PageControl1->SetActivePage(d.TabSheet3);  // the input documents
        ASSERT_TRUE(erros.empty()) << erros.front();
        for (TDBGrid* g : d.findChildren<TDBGrid*>()) {
            TQuery* q = g->DataSet();
            if (!q || !q->Active() || q->RowCount() < 2) continue;
            SCOPED_TRACE(g->objectName().toStdString());
            const int linhas = q->RowCount();
            const auto colunas = g->Columns();
            for (int c = 0; c < static_cast<int>(colunas.size()); ++c) {
                const std::string campo = colunas[static_cast<size_t>(c)].FieldName;
                if (!q->FindField(campo)) continue;
                for (bool ascendente : {true, false}) {
                    g->SetSelectedIndex(c);
                    g->ClickTitle(c);
                    ASSERT_TRUE(erros.empty()) << campo << ": " << erros.front();
                    EXPECT_EQ(q->RowCount(), linhas);
                    EXPECT_TRUE(Ordenado(*q, campo, ascendente));
                }
            }
            conferidas.push_back(g->objectName().toStdString());
        }
    });
    for (const char* g : {"dcgICMSST", "DBCtrlGrid1", "grdFCP", "cxGrid1", "cxGrid4"})
        EXPECT_NE(std::find(conferidas.begin(), conferidas.end(), g), conferidas.end()) << g;
    EXPECT_TRUE(erros.empty()) << erros.front();
}

} // namespace
