#include "JanelaApuracaoFixture.h"

#include "apuracao/U_ApuracaoIcmsIPIDetalheApuracaoParcial.h"
#include "core/DateTime.h"
#include "db/Query.h"
#include "support/Layout.h"
#include "ui/Grid.h"

#include <libpq-fe.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <functional>
#include <string>

using namespace korvo;

namespace {

// Partial sub-periods of the demo month (November 2025, period 2) through the
// period window and the partial-assessment window.
class Parcial : public test::JanelaApuracaoTest {
protected:
    using Janela = TF_ApuracaoIcmsIPIDetalheApuracaoParcial;
    Janela& JanelaParcial() { return *Detalhe().F_ApuracaoIcmsIPIDetalheApuracaoParcial; }
    TQuery& Linha() { return Detalhe().Q_ApuracaoParcial; }

    // Runs the script in the partial window opened by one of the period
    // window's partial buttons; what is left in edit is dropped on leaving.
    void NaParcial(TSpeedButton* botao, const std::function<void(Janela&)>& script)
    {
        TForm::QueueModalScript([this, script](TForm&) {
            try {
                script(JanelaParcial());
            } catch (const std::exception& e) {
                ADD_FAILURE() << "script raised: " << e.what();
            }
            if (!JanelaParcial().isVisible()) return;
            if (Linha().Editing()) Linha().Cancel();
            JanelaParcial().B_Sair->click();
            if (JanelaParcial().isVisible()) {
                ADD_FAILURE() << "the partial window refused to close";
                JanelaParcial().close();
            }
        });
        Detalhe().PageControl1->SetActivePage(Detalhe().TabApuracaoParcial);
        botao->click();
    }
    void Datas(const char* inicio, const char* fim)
    {
        Linha().FieldByName("DATA_INICIAL").SetValue(Variant(StrToDate(inicio)));
        Linha().FieldByName("DATA_FINAL").SetValue(Variant(StrToDate(fim)));
    }
    // A new partial saved through the window; returns its id.
    std::string NovaParcial(const char* inicio, const char* fim)
    {
        NaParcial(Detalhe().B_IncluiApuracaoParcial, [&](Janela& j) {
            Datas(inicio, fim);
            j.B_Grava->Click();
            EXPECT_FALSE(j.isVisible());
        });
        return Scalar("SELECT max(id_apuracao_icms_parcial) FROM korvo_fis.relacionamento_apuracao_icms"
                      " WHERE id_apuracao_icms_principal = 2");
    }
    void PagamentoParcial(const Variant& obrigacao, const Variant& receita, const Variant& vencimento)
    {
        if (!Linha().Editing()) Linha().Edit();
        Linha().FieldByName("ID_TABELA_OBRIGACAO_ICMS").SetValue(obrigacao);
        Linha().FieldByName("CODIGO_RECEITA_EFD").SetValue(receita);
        Linha().FieldByName("DATA_VENCIMENTO_RECOLHER").SetValue(vencimento);
    }
    // Runs the partial until it stores its result: payment fields typed for every tax due.
    void ApuraComPagamento(Janela& j)
    {
        j.btnApurar->Click();
        erros.clear();
        PagamentoParcial(Variant(1), Variant("101"), Variant(StrToDate("10/12/2025")));
        Pagamento(j.Q_ResumoIcmsST, 3, "100099", "09/12/2025");
        Pagamento(j.Q_ResumoDIFAL, 4, "100102", "09/12/2025");
        j.btnApurar->Click();
        EXPECT_TRUE(erros.empty()) << erros.front();
    }
    std::string Contagem(const std::string& tabela, const std::string& onde)
    {
        return Scalar("SELECT count(*) FROM " + tabela + " WHERE " + onde);
    }
};

TEST_F(Parcial, EachRefusalOfTheSaveShowsItsMessageAndWritesNothing)
{
    // A partial of October's principal dated in November: the overlap test takes every principal's partials.
    Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final)"
         " VALUES (40, 1, 'P', '2025-11-20', '2025-11-25')");
    Exec("INSERT INTO korvo_fis.relacionamento_apuracao_icms VALUES (nextval('korvo_fis.sq_relaciona_apuracao_icms'), 1, 40)");
    struct Caso { const char* inicio; const char* fim; std::string mensagem; } casos[] = {
        {"25/10/2025", "10/11/2025",
         "Não é permitido informar um período que não esteja dentro do período da Apuração Principal! Por favor, verifique!"},
        {"10/11/2025", "01/12/2025",
         "Não é permitido informar um período que não esteja dentro do período da Apuração Principal! Por favor, verifique!"},
        {"01/11/2025", "30/11/2025",
         "Não é permitido informar um período parcial que seja igual ao da Apuração Principal! Por favor, verifique!"},
        {"20/11/2025", "10/11/2025", "Período Inválido! Data Inicial maior que a Data Final! Por favor, verifique!"},
        {"10/11/2025", "20/11/2025", "Já existe Apuração Parcial para o Período Informado! Por favor, verifique!"},
        {"25/11/2025", "28/11/2025", "Já existe Apuração Parcial para o Período Informado! Por favor, verifique!"},
        {"21/11/2025", "22/11/2025", "Já existe Apuração Parcial para o Período Informado! Por favor, verifique!"},
    };
    std::string id;
    AbreLista();
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        EXPECT_TRUE(d.B_IncluiApuracaoParcial->isEnabled());
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.inicio) + "-" + c.fim);
            DialogService::Instance().Reset();
            NaParcial(d.B_IncluiApuracaoParcial, [&](Janela& j) {
                EXPECT_EQ(j.Caption(), "Apuração ICMS e IPI Detalhe - Apuração Parcial - (01) Comercial Exemplo de Alimentos Ltda"
                                       " - CNPJ: 11.222.333/0001-81");
                Datas(c.inicio, c.fim);
                j.B_Grava->Click();
                EXPECT_TRUE(j.isVisible());
                EXPECT_EQ(Linha().State(), TDataSetState::dsInsert);
                ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
                EXPECT_EQ(DialogService::Instance().Shown()[0].type, TMsgDlgType::Error);
                EXPECT_EQ(DialogService::Instance().Shown()[0].text, c.mensagem);
            });
        }
        EXPECT_EQ(Contagem("korvo_fis.apuracao_icms", "id_apuracao_icms NOT IN (1, 2, 40, 8000, 4301, 4302, 4401)"), "0");
        // From the principal's first day to the day before the other partial: saved and tied to this principal.
        id = NovaParcial("01/11/2025", "19/11/2025");
        EXPECT_EQ(Scalar("SELECT concat_ws('|', a.codigo_empresa, a.tipo, a.ano, a.mes, a.crc_contador, a.data_final::date)"
                         " FROM korvo_fis.apuracao_icms a WHERE a.id_apuracao_icms = " + id),
                  "1|P|2025|11|SP123456/O-1|2025-11-19");
        EXPECT_EQ(d.Q_ApuracaoParcial.RecordCount(), 1);
        EXPECT_EQ(d.Q_ApuracaoParcial.FieldByName("ESTADO").AsString(), " <Todos>");
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(Contagem("korvo_fis.relacionamento_apuracao_icms", "id_apuracao_icms_principal = 2"), "1");
    // A partial never shows as a period of the list.
    lista->B_Localiza->click();
    for (Periodo().First(); !Periodo().Eof(); Periodo().Next()) {
        const std::string periodo = Periodo().FieldByName("ID_APURACAO_ICMS").AsString();
        EXPECT_NE(periodo, "40");
        EXPECT_NE(periodo, id);
    }
}

// "Última apuração" of the partial window is the partial's own: none for a new
// partial, whatever its principal shows; its user and time once it ran.
TEST_F(Parcial, TheLastAssessmentStampIsThePartialsOwn)
{
    Exec("UPDATE korvo_fis.apuracao_icms SET usuario_apuracao = 'CONTADOR', data_apuracao = '2025-12-01 08:30:00'"
         " WHERE id_apuracao_icms = 2");
    AbreLista();
    std::string id;
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        ASSERT_EQ(d.DBTextUsuarioApuracao->text().toStdString(), "CONTADOR");
        NaParcial(d.B_IncluiApuracaoParcial, [&](Janela& j) {
            EXPECT_EQ(j.dbtxtUltimaApuracao->text().toStdString(), "");
            EXPECT_EQ(j.dbtxtDataUltimaApuracao->text().toStdString(), "");
            Datas("01/11/2025", "15/11/2025");
            j.B_Grava->Click();
        });
        id = Scalar("SELECT max(id_apuracao_icms_parcial) FROM korvo_fis.relacionamento_apuracao_icms"
                    " WHERE id_apuracao_icms_principal = 2");
        ASSERT_FALSE(id.empty());
        NaParcial(d.B_ModificaApuracaoParcial, [&](Janela& j) {
            EXPECT_EQ(j.dbtxtDataUltimaApuracao->text().toStdString(), "");
            ApuraComPagamento(j);
            EXPECT_EQ(j.dbtxtDataUltimaApuracao->text().toStdString(),
                      Scalar("SELECT usuario_apuracao FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = " + id));
            EXPECT_NE(j.dbtxtDataUltimaApuracao->text().toStdString(), "CONTADOR");
            EXPECT_FALSE(j.dbtxtUltimaApuracao->text().isEmpty());
            test::SaveShot(&j, "F_ApuracaoIcmsIPIDetalheApuracaoParcial_carimbo");
        });
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Parcial, APartialIsSavedAssessedAndDeletedWithNothingLeftBehind)
{
    AbreLista();
    std::string id;
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        id = NovaParcial("01/11/2025", "15/11/2025");
        ASSERT_FALSE(id.empty());
        // Saving it again moves its link instead of adding one.
        NaParcial(d.B_ModificaApuracaoParcial, [&](Janela& j) {
            EXPECT_EQ(Linha().State(), TDataSetState::dsEdit);
            EXPECT_EQ(j.dbtxtApuracao->text().toStdString(), "2");
            j.B_Grava->Click();
        });
        EXPECT_EQ(Contagem("korvo_fis.relacionamento_apuracao_icms", "id_apuracao_icms_parcial = " + id), "1");

        // The run stops at the first UF of ICMS-ST due without payment fields, then stores the result.
        NaParcial(d.B_ModificaApuracaoParcial, [&](Janela& j) {
            EXPECT_TRUE(j.btnApurar->isEnabled());
            j.btnApurar->Click();
            ASSERT_EQ(erros.size(), 1u);
            EXPECT_EQ(erros[0].rfind("Operação não permitida! Por favor informe o Código Obrigação para o ICMS ST (", 0), 0u)
                << erros[0];
            // The month's sums that the run's steps shared went with them.
            EXPECT_EQ(Scalar("SELECT to_regclass('pg_temp.movimento_apuracao') IS NULL"), "t");
            EXPECT_FALSE(j.Q_ResumoIcmsST.IsEmpty());
            EXPECT_TRUE(j.Panel23->isEnabled());
            // A deduction of the first UF lowers its ICMS-ST to pay, as in the period window.
            Exec("INSERT INTO korvo_fis.apuracao_icms_st_item (id_apuracao_icms_st_item, id_apuracao_icms_st, id_historico_icms, valor)"
                 " SELECT 9200, id_apuracao_icms_st, 5, 10 FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = " + id +
                 " ORDER BY uf LIMIT 1");
            ApuraComPagamento(j);
            TQuery& st = j.Q_ResumoIcmsST;
            st.First();
            EXPECT_NEAR(st.FieldByName("DEDUCAO_ICMS").AsFloat(), 10.0, 0.001);
            ASSERT_GT(st.FieldByName("IMPOSTO_RECOLHER").AsFloat(), 10.0);
            EXPECT_NEAR(st.FieldByName("IMPOSTO_RECOLHER_ICMS").AsFloat(), st.FieldByName("IMPOSTO_RECOLHER").AsFloat() - 10.0, 0.001);
            // The DIFAL page takes the partial's DIFAL rows only; its FCP rows keep what the server stored.
            EXPECT_EQ(std::to_string(j.Q_ResumoDIFAL.RecordCount()),
                      Contagem("korvo_fis.apuracao_difal", "origem = 'D' AND id_apuracao_icms = " + id));
            TQuery& r = j.QryResumo;
            EXPECT_NEAR(r.FieldByName("SALDO_CREDOR_ICMS").AsFloat(), 150.00, 0.001);  // October's carry
            EXPECT_NEAR(r.FieldByName("SALDOCR_TRANS_SEGUINTE_ICMS").AsFloat(), 941.28, 0.001);
            EXPECT_NEAR(r.FieldByName("SALDO_CREDOR_IPI").AsFloat(), 30.00, 0.001);
            EXPECT_NEAR(r.FieldByName("IMPOSTO_RECOLHER_IPI").AsFloat(), 58.00, 0.001);
        });
        EXPECT_TRUE(erros.empty()) << erros.front();
    });
    ASSERT_FALSE(id.empty());
    const std::string parcial = "id_apuracao_icms = " + id;
    EXPECT_EQ(Scalar("SELECT concat_ws('|', usuario_apuracao = upper(session_user::text), data_apuracao IS NOT NULL,"
                     " saldo_credor_periodo_anterior, saldo_credor_transportar, imposto_recolher, codigo_receita_efd)"
                     " FROM korvo_fis.apuracao_icms WHERE " + parcial),
              "t|t|150.00|941.28|0.00|101");
    EXPECT_EQ(Scalar("SELECT concat_ws('|', imposto_recolher, saldo_credor_periodo_anterior, ano, mes, data_inicial::date)"
                     " FROM korvo_fis.apuracao_ipi WHERE id_apuracao_ipi = " + id),
              "58.00|30.00|2025|11|2025-11-01");
    // Each UF of the partial stores its tax after its deductions, with the payment fields typed.
    EXPECT_EQ(Scalar("SELECT deducao FROM korvo_fis.apuracao_icms_st s JOIN korvo_fis.apuracao_icms_st_item i"
                     " ON i.id_apuracao_icms_st = s.id_apuracao_icms_st WHERE i.id_apuracao_icms_st_item = 9200"), "10.00");
    EXPECT_EQ(Scalar("SELECT string_agg(uf || '=' || (imposto_recolher = GREATEST(total_debito - total_credito - deducao, 0))"
                     " || '/' || codigo_receita_efd, ',' ORDER BY uf) FROM korvo_fis.apuracao_icms_st WHERE " + parcial),
              Scalar("SELECT string_agg(uf || '=true/100099', ',' ORDER BY uf) FROM korvo_fis.apuracao_icms_st WHERE " + parcial));
    EXPECT_EQ(Scalar("SELECT usuario_apuracao IS NOT NULL FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 2"), "t");
    EXPECT_EQ(Scalar("SELECT string_agg(uf || '=' || total_debito || '/' || imposto_recolher, ',' ORDER BY uf)"
                     " FROM korvo_fis.apuracao_difal WHERE origem = 'F' AND " + parcial), "BA=6.98/6.98,RJ=8.15/8.15");

    // What hangs on the partial: two payables with cost rows, entries, their copies in the principal, ST and DIFAL entries.
    Exec("INSERT INTO korvo_fin.titulo_pagar (id_titulo_pagar, numero_titulo, data_vencimento, valor, sequencial_titulo_pagar,"
         " id_apuracao_icms) VALUES (9001, 'ICMS-1', '2025-12-10', 10, 501, " + id + "), (9002, 'ICMS-2', '2025-12-10', 20, 502, " +
         id + "), (9003, 'ICMS-NOV', '2025-12-10', 30, 503, 2)");
    Exec("INSERT INTO korvo_fin.custo_titulo_pagar (sequencial_titulo_pagar, valor) VALUES (501, 10), (502, 15), (502, 5), (503, 30)");
    Exec("INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor, origem)"
         " VALUES (9101, " + id + ", 3, 7, 'I'), (9102, " + id + ", 1, 4, 'M')");
    Exec("INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor, origem,"
         " id_apuracao_icms_item_parcial) VALUES (9103, 2, 3, 7, 'I', 9101)");
    Exec("INSERT INTO korvo_fis.apuracao_icms_st_item (id_apuracao_icms_st_item, id_apuracao_icms_st, id_historico_icms, valor)"
         " SELECT 9201, min(id_apuracao_icms_st), 5, 1 FROM korvo_fis.apuracao_icms_st WHERE " + parcial);
    Exec("INSERT INTO korvo_fis.apuracao_difal (id_apuracao_icms, uf, origem) VALUES (" + id + ", 'BA', 'F')"
         " ON CONFLICT DO NOTHING");
    Exec("INSERT INTO korvo_fis.apuracao_difal_item (id_apuracao_difal_item, id_apuracao_difal, id_historico_icms, valor)"
         " SELECT 9301, min(id_apuracao_difal), 1, 2 FROM korvo_fis.apuracao_difal WHERE " + parcial);
    const std::string itensPrincipal = Contagem("korvo_fis.apuracao_icms_item", "id_apuracao_icms = 2 AND id_apuracao_icms_item_parcial IS NULL");

    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabApuracaoParcial);
        ASSERT_EQ(d.Q_ApuracaoParcial.RecordCount(), 1);
        DialogService::Instance().Reset();
        DialogService::Instance().QueueAnswer(mrYes);
        d.B_ExcluiApuracaoParcial->click();
        EXPECT_EQ(DialogService::Instance().Shown().at(0).text, "Deseja excluir registro?");
        EXPECT_EQ(DialogService::Instance().Shown().at(0).defaultButton, mbNo);
        EXPECT_TRUE(d.Q_ApuracaoParcial.IsEmpty());
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
    struct Resto { const char* tabela; std::string onde; } restos[] = {
        {"korvo_fis.apuracao_icms", parcial},
        {"korvo_fis.relacionamento_apuracao_icms", "id_apuracao_icms_parcial = " + id},
        {"korvo_fis.apuracao_icms_item", parcial + " OR id_apuracao_icms_item_parcial IS NOT NULL"},
        {"korvo_fis.apuracao_ipi", "id_apuracao_ipi = " + id},
        {"korvo_fis.apuracao_ipi_item", "id_apuracao_ipi = " + id},
        {"korvo_fis.apuracao_icms_st", parcial},
        {"korvo_fis.apuracao_icms_st_item", "id_apuracao_icms_st_item IN (9200, 9201)"},
        {"korvo_fis.apuracao_difal", parcial},
        {"korvo_fis.apuracao_difal_item", "id_apuracao_difal_item = 9301"},
        {"korvo_fin.titulo_pagar", "id_apuracao_icms = " + id},
        {"korvo_fin.custo_titulo_pagar", "sequencial_titulo_pagar IN (501, 502)"},
    };
    for (const Resto& r : restos) EXPECT_EQ(Contagem(r.tabela, r.onde), "0") << r.tabela;
    // The principal keeps its own entries and payables.
    EXPECT_EQ(Contagem("korvo_fis.apuracao_icms_item", "id_apuracao_icms = 2"), itensPrincipal);
    EXPECT_EQ(Contagem("korvo_fin.custo_titulo_pagar", "sequencial_titulo_pagar = 503"), "1");
    EXPECT_EQ(Contagem("korvo_fin.titulo_pagar", "id_apuracao_icms = 2"), "1");
}

TEST_F(Parcial, TheRunAsksThePaymentFieldsOfTheOwnIcmsDue)
{
    AbreLista();
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        NovaParcial("16/11/2025", "30/11/2025");  // 1,484.07 of own ICMS due
        NaParcial(d.B_ModificaApuracaoParcial, [&](Janela& j) {
            struct Caso { Variant obrigacao, receita, vencimento; std::string erro; } casos[] = {
                {Variant(), Variant(), Variant(), "Operação não permitida! Por favor informe o Código Obrigação para o ICMS Próprio."},
                {Variant(0), Variant("101"), Variant(StrToDate("10/12/2025")),
                 "Operação não permitida! Por favor informe o Código Obrigação para o ICMS Próprio."},
                {Variant(1), Variant("  "), Variant(StrToDate("10/12/2025")),
                 "Operação não permitida! Por favor informe o Código Receita para o ICMS Próprio."},
                {Variant(1), Variant("101"), Variant(),
                 "Operação não permitida! Por favor informe a Data do Vencimento do recolhimento para o ICMS Próprio."},
            };
            for (const Caso& c : casos) {
                SCOPED_TRACE(c.erro);
                PagamentoParcial(c.obrigacao, c.receita, c.vencimento);
                erros.clear();
                j.btnApurar->Click();
                ASSERT_EQ(erros.size(), 1u);
                EXPECT_EQ(erros[0], c.erro);
                EXPECT_NEAR(j.QryResumo.FieldByName("IMPOSTO_RECOLHER_ICMS").AsFloat(), 1484.07, 0.001);
                EXPECT_TRUE(Linha().Editing());
            }
        });
    });
}

TEST_F(Parcial, TheFundeinfraStepTakesTheDueDateOrToday)
{
    Exec("INSERT INTO korvo_ven.categoria_ajustes_efd (categoria, uf, finalidade, id_historico_icms, codigo_ajuste, percentual)"
         " VALUES (1, 'SP', 'FI', 7, 'SP000002', 1)");
    Exec("UPDATE korvo_ven.parametros SET gerar_contribuicao_fundeinfra = 1, recolhimento_fundeinfra = 'A' WHERE codigo_empresa = 1");
    AbreLista();
    std::string id;
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        id = NovaParcial("01/11/2025", "15/11/2025");
        NaParcial(d.B_ModificaApuracaoParcial, [&](Janela& j) {
            struct Caso { Variant vencimento; std::string esperado; } casos[] = {
                {Variant(), Scalar("SELECT current_date::text")},
                {Variant(StrToDate("20/12/2025")), "2025-12-20"},
            };
            for (const Caso& c : casos) {
                SCOPED_TRACE(c.esperado);
                if (!Linha().Editing()) Linha().Edit();
                Linha().FieldByName("DATA_VENCIMENTO_RECOLHER").SetValue(c.vencimento);
                j.btnApurar->Click();
                EXPECT_EQ(Scalar("SELECT string_agg(DISTINCT data_vencimento::date::text, ',') FROM korvo_fis.apuracao_icms_item"
                                 " WHERE gerado_por = 'FUNDEINFRA' AND id_apuracao_icms = " + id), c.esperado);
            }
        });
    });
}

TEST_F(Parcial, TheRunStopsWhenAnEarlierPeriodWasClosedAfterIt)
{
    Exec("UPDATE korvo_fis.apuracao_icms SET data_fechamento = localtimestamp + interval '1 day' WHERE id_apuracao_icms = 1");
    AbreLista();
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        NovaParcial("16/11/2025", "30/11/2025");
        NaParcial(d.B_ModificaApuracaoParcial, [&](Janela& j) {
            erros.clear();
            j.btnApurar->Click();
            ASSERT_EQ(erros.size(), 1u);
            EXPECT_EQ(erros[0], "Operação não permitida! Por favor apure novamente o período pois existem lançamentos "
                                "anteriores fechados após a apuração atual.");
        });
    });
}

TEST_F(Parcial, APeriodWithAPartialClosesAndReopensWithIt)
{
    Exec("UPDATE korvo_fis.apuracao_icms_st SET id_tabela_obrigacao_icms = 3, codigo_receita_efd = '100099',"
         " data_vencimento_recolher = '2025-12-09'");
    AbreLista();
    std::string id;
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        id = NovaParcial("01/11/2025", "15/11/2025");
        NaParcial(d.B_ModificaApuracaoParcial, [&](Janela& j) { ApuraComPagamento(j); });
        // The month's own run and close.
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.btnApurar->Click();
        TQuery& m = Periodo();
        if (!m.Editing()) m.Edit();
        m.FieldByName("ID_TABELA_OBRIGACAO_ICMS").SetValue(Variant(1));
        m.FieldByName("CODIGO_RECEITA_EFD").SetValue(Variant("101"));
        m.FieldByName("DATA_VENCIMENTO_RECOLHER").SetValue(Variant(StrToDate("10/12/2025")));
        PagamentoSt(d.Q_ResumoIcmsST, "100099", "10/12/2025");
        for (TQuery* q : {&d.Q_ResumoDIFAL, &d.Q_ResumoFCP}) Pagamento(*q, 4, "100102", "10/12/2025");
        d.btnReabrir->Click();
        ASSERT_TRUE(erros.empty()) << erros.front();
        EXPECT_EQ(Caption(d.btnReabrir), "Reabrir");
        EXPECT_FALSE(d.B_IncluiApuracaoParcial->isEnabled());
        EXPECT_FALSE(d.B_ModificaApuracaoParcial->isEnabled());
        EXPECT_FALSE(d.B_ExcluiApuracaoParcial->isEnabled());
        // A closed partial is not assessed again.
        d.PageControl1->SetActivePage(d.TabApuracaoParcial);
        TForm::QueueModalScript([&](TForm&) {
            Janela& j = JanelaParcial();
            EXPECT_FALSE(j.btnApurar->isEnabled());
            DialogService::Instance().Reset();
            Application().Guard([&j] { j.btnApurarClick(); });
            ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
            EXPECT_EQ(DialogService::Instance().Shown()[0].text,
                      "Atenção! Para Apurar o ICMS é necessário reabrir a Apuração! Por favor, verifique! ");
            if (Linha().Editing()) Linha().Cancel();
            j.B_Sair->click();
        });
        d.B_ModificaApuracaoParcialClick();
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
    ASSERT_FALSE(id.empty());
    // The month's totals are those of its documents and entries; the partial carries the principal's stamp.
    EXPECT_EQ(Scalar("SELECT concat_ws('|', total_debito, total_credito, imposto_recolher) FROM korvo_fis.apuracao_icms"
                     " WHERE id_apuracao_icms = 2"), "8932.77|8394.98|522.79");
    EXPECT_EQ(Scalar("SELECT (a.data_fechamento = p.data_fechamento AND a.usuario_fechamento = p.usuario_fechamento"
                     " AND i.data_fechamento = p.data_fechamento AND i.usuario_fechamento = p.usuario_fechamento)::text"
                     " FROM korvo_fis.apuracao_icms a JOIN korvo_fis.apuracao_ipi i ON i.id_apuracao_ipi = a.id_apuracao_icms"
                     " JOIN korvo_fis.apuracao_icms p ON p.id_apuracao_icms = 2 WHERE a.id_apuracao_icms = " + id), "true");

    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.btnReabrir->Click();
        ASSERT_TRUE(erros.empty()) << erros.front();
        EXPECT_EQ(Caption(d.btnReabrir), "Fechar");
        EXPECT_TRUE(d.B_ModificaApuracaoParcial->isEnabled());
        NaParcial(d.B_ModificaApuracaoParcial, [&](Janela& j) { EXPECT_TRUE(j.btnApurar->isEnabled()); });
    });
    EXPECT_EQ(Contagem("korvo_fis.apuracao_icms", "id_apuracao_icms IN (2, " + id + ") AND data_fechamento IS NULL"
                       " AND usuario_fechamento IS NULL"), "2");
    EXPECT_EQ(Contagem("korvo_fis.apuracao_ipi", "id_apuracao_ipi IN (2, " + id + ") AND data_fechamento IS NULL"
                       " AND usuario_fechamento IS NULL"), "2");
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Parcial, DetailLabelsAndPrintHandTheirPartialToTheEntryListAndTheBooks)
{
    std::vector<TLancamentosParcial> pedidos;
    std::vector<std::string> livros;
    const auto abreLancamentos = Janela::AbreLancamentos;
    const auto imprimeLivros = Janela::ImprimeLivros;
    Janela::AbreLancamentos = [&pedidos](const TLancamentosParcial& l) { pedidos.push_back(l); };
    Janela::ImprimeLivros = [&livros](QWidget*, TDateTime ini, TDateTime fim, const Variant& empresa, const Variant& id) {
        livros.push_back(DateToStr(ini) + "|" + DateToStr(fim) + "|" + empresa.AsString() + "|" + id.AsString());
    };
    AbreLista();
    std::string id, st;
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        id = NovaParcial("01/11/2025", "15/11/2025");
        NaParcial(d.B_ModificaApuracaoParcial, [&](Janela& j) {
            ApuraComPagamento(j);
            st = j.Q_ResumoIcmsST.FieldByName("ID_APURACAO_ICMS_ST").AsString();
            for (QLabel* l : {j.Label15, j.Label20, j.lblDetalheDeducoesST}) {
                QMouseEvent clique(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                                   Qt::NoModifier);
                QApplication::sendEvent(l, &clique);
            }
            j.btnImprimirApuracao->Click();
            EXPECT_EQ(Linha().State(), TDataSetState::dsEdit);
        });
    });
    Janela::AbreLancamentos = abreLancamentos;
    Janela::ImprimeLivros = imprimeLivros;
    EXPECT_TRUE(erros.empty()) << erros.front();
    ASSERT_EQ(pedidos.size(), 3u);
    struct Esperado { const char* tipo; const char* detalhe; std::string id; std::string principal; } esperados[] = {
        {"ICMS", "Outros Débitos - ICMS", id, ""},
        {"IPI", "Outros Créditos - ICMS IPI", id, ""},
        {"ST", "Deduções - ICMS ST", st, id},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(esperados[i].detalhe);
        EXPECT_EQ(pedidos[i].Tipo, esperados[i].tipo);
        EXPECT_EQ(pedidos[i].Detalhe, esperados[i].detalhe);
        EXPECT_EQ(pedidos[i].CodigoEmpresa.AsString(), "1");
        EXPECT_EQ(pedidos[i].IdApuracao.AsString(), esperados[i].id);
        EXPECT_EQ(pedidos[i].Parcial, 1);
        EXPECT_EQ(pedidos[i].MainIdApuracaoICMS.IsNull() ? "" : pedidos[i].MainIdApuracaoICMS.AsString(), esperados[i].principal);
    }
    EXPECT_EQ(livros, std::vector<std::string>{"01/11/2025|15/11/2025|1|" + id});
}

TEST_F(Parcial, VoidDocumentsCarryNoTaxIntoAPartial)
{
    auto debito = [this] {
        return Scalar("SELECT valor_imposto_icms_debito FROM pkg_apuracao_icms.resumo_apuracao_parcial('2025-11-01',"
                      " '2025-11-15', 1, 0, 2)");
    };
    const std::string antes = debito();
    Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade, modelo,"
         " serie, documento, data_emissao, data_saida_entrada, situacao_nfe, cod_sit, emitente, tipo_documento, categoria)"
         " VALUES (9500, 1, 'S', 9500, 1, '55', '1', 9500, '2025-11-05', '2025-11-05', 'C', '02', 'P', '1', 1)");
    Exec("INSERT INTO korvo_nfe.item_nota (id_item_nota, id_nota_fiscal, numero_item, cfop, cst_icms, valor_icms, vlr_ipi_item)"
         " VALUES (9500, 9500, 1, 5102, '000', 100, 10)");
    EXPECT_EQ(debito(), antes);
    Exec("UPDATE korvo_nfe.nota_fiscal SET cod_sit = '00', situacao_nfe = 'A' WHERE id_nota_fiscal = 9500");
    EXPECT_NEAR(std::stod(debito()) - std::stod(antes), 100.0, 0.001);
}

TEST_F(Parcial, ACompanyWithoutStateRegistrationKeepsItsOwnDocuments)
{
    const char* debito = "SELECT valor_imposto_icms_debito FROM pkg_apuracao_icms.resumo_apuracao_parcial('2025-11-01',"
                         " '2025-11-15', 1, 0, 2)";
    const std::string antes = Scalar(debito);
    ASSERT_GT(std::stod(antes), 0.0);
    Exec("UPDATE korvo_fis.empresa SET inscricao_estadual = NULL WHERE codigo_empresa = 1");
    EXPECT_EQ(Scalar(debito), antes);
}

TEST_F(Parcial, TheDeleteBlockTakesOnlyAPartialOfTheGivenPrincipal)
{
    Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final)"
         " VALUES (40, 1, 'P', '2025-11-01', '2025-11-10')");
    Exec("INSERT INTO korvo_fis.relacionamento_apuracao_icms VALUES (1, 2, 40)");
    struct Caso { const char* chamada; const char* erro; } casos[] = {
        {"SELECT korvo_fis.exclui_apuracao_parcial(2, 1)", "A apuração 2 não é parcial da apuração 1."},
        {"SELECT korvo_fis.exclui_apuracao_parcial(40, 1)", "A apuração 40 não é parcial da apuração 1."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chamada);
        PGresult* r = PQexec(Conn(), c.chamada);
        EXPECT_EQ(PQresultStatus(r), PGRES_FATAL_ERROR);
        EXPECT_NE(std::string(PQresultErrorMessage(r)).find(c.erro), std::string::npos) << PQresultErrorMessage(r);
        PQclear(r);
    }
    EXPECT_EQ(Contagem("korvo_fis.apuracao_icms_item", "id_apuracao_icms = 2"), "5");
    EXPECT_EQ(Contagem("korvo_fis.apuracao_ipi", "id_apuracao_ipi = 2"), "1");
    EXPECT_EQ(Contagem("korvo_fis.relacionamento_apuracao_icms", "id_apuracao_icms_parcial = 40"), "1");

    // Through the window: a refused delete rolls back and keeps the row in the list.
    AbreLista();
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabApuracaoParcial);
        ASSERT_EQ(d.Q_ApuracaoParcial.RecordCount(), 1);
        Exec("UPDATE korvo_fis.relacionamento_apuracao_icms SET id_apuracao_icms_principal = 1 WHERE id_apuracao_icms_parcial = 40");
        DialogService::Instance().QueueAnswer(mrYes);
        d.B_ExcluiApuracaoParcial->click();
        ASSERT_EQ(erros.size(), 1u);
        EXPECT_NE(erros[0].find("A apuração 40 não é parcial da apuração 2."), std::string::npos) << erros[0];
        EXPECT_EQ(d.Q_ApuracaoParcial.RecordCount(), 1);
        EXPECT_FALSE(d.Q_ApuracaoParcial.UpdatesPending());
    });
    EXPECT_EQ(Contagem("korvo_fis.apuracao_icms", "id_apuracao_icms = 40"), "1");
}

// The previous credit balances of a partial's summary.
TEST_F(Parcial, PreviousBalancesComeFromTheLatestEarlierAssessmentNeverFromThePrincipal)
{
    auto saldos = [this](const char* inicio, const char* fim) {
        return Scalar(std::string("SELECT saldo_credor_icms || '|' || saldo_credor_ipi FROM pkg_apuracao_icms.resumo_apuracao_parcial('") +
                      inicio + "', '" + fim + "', 1, 0, 2)");
    };
    // November's principal carries a balance that a partial must never take.
    Exec("UPDATE korvo_fis.apuracao_icms SET saldo_credor_transportar = 999 WHERE id_apuracao_icms = 2");
    Exec("UPDATE korvo_fis.apuracao_ipi SET saldo_credor_transportar = 888 WHERE id_apuracao_ipi = 2");
    struct Caso { const char* prepara; const char* inicio; const char* fim; const char* saldos; } casos[] = {
        // From the first day: October's principal.
        {"", "2025-11-01", "2025-11-10", "150.00|30.00"},
        // From the 16th with no earlier partial: nothing, not the principal.
        {"", "2025-11-16", "2025-11-30", "0|0"},
        // An earlier partial of the month gives its carry.
        {"INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final,"
         " saldo_credor_transportar) VALUES (50, 1, 'P', '2025-11-01', '2025-11-10', 7);"
         "INSERT INTO korvo_fis.apuracao_ipi (id_apuracao_ipi, codigo_empresa, data_inicial, saldo_credor_transportar)"
         " VALUES (50, 1, '2025-11-01', 3)",
         "2025-11-16", "2025-11-30", "7.00|3.00"},
        // The latest start wins; on the same start, the latest id.
        {"INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final,"
         " saldo_credor_transportar) VALUES (51, 1, 'P', '2025-11-11', '2025-11-12', 11), (52, 1, 'P', '2025-11-11', '2025-11-13', 12);"
         "INSERT INTO korvo_fis.apuracao_ipi (id_apuracao_ipi, codigo_empresa, data_inicial, saldo_credor_transportar)"
         " VALUES (52, 1, '2025-11-11', 5), (51, 1, '2025-11-11', 4)",
         "2025-11-16", "2025-11-30", "12.00|5.00"},
        // A start on the 1st of the month after looks at this month only.
        {"", "2025-12-01", "2025-12-15", "12.00|5.00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.inicio) + " " + c.prepara);
        if (*c.prepara) Exec(c.prepara);
        EXPECT_EQ(saldos(c.inicio, c.fim), c.saldos);
    }
}

} // namespace
