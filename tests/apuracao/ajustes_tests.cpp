#include "JanelaApuracaoFixture.h"

#include "apuracao/U_ApuracaoICMSCadHistorico.h"
#include "apuracao/U_ApuracaoICMSInserirCadHistorico.h"
#include "apuracao/U_ApuracaoICMSInserirDocumentos.h"
#include "apuracao/U_ApuracaoICMSInserirInfoAdicional.h"
#include "frame/C_PesquisaGlobal5.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "db/Query.h"
#include "ui/Grid.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <memory>

using namespace korvo;

namespace {

using Editor = TF_ApuracaoICMSInserirCadHistorico;

class Ajustes : public test::JanelaApuracaoTest {
protected:
    void SetUp() override
    {
        JanelaApuracaoTest::SetUp();
        if (!Conn()) GTEST_SKIP() << "no test cluster";
        // Histories of each refund table and a model of an electronic document.
        Exec(R"SQL(
INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, codigo_subitem, descricao_fundamentacao_legal,
       tipo, estorno, extra_apuracao, efd_gia) VALUES
    (3101, 'Crédito Q26', 2.10, 'Fundamento Q26', 'C', 0, 0, 1),
    (3102, 'Crédito Q27', 7.01, 'Fundamento Q27', 'C', 0, 0, 1),
    (3103, 'Crédito Q28', 2.20, 'Fundamento Q28', 'C', 0, 0, 1),
    (3104, 'Crédito fora das tabelas', 7.99, 'Fundamento livre', 'C', 0, 0, 1),
    (3105, 'Crédito sem subitem', NULL, 'Sem subitem', 'C', 0, 0, 1);
INSERT INTO korvo_fis.modelo_documento_efd (id_modelo_documento_efd, codigo, descricao, eletronico) VALUES
    (3101, '55', 'Nota Fiscal Eletrônica', 1), (3102, '01', 'Nota Fiscal modelo 1', 0);
)SQL");
    }
    void TearDown() override
    {
        aberta.reset();
        JanelaApuracaoTest::TearDown();
    }

    // A list shown as the period window shows it (not modal here).
    TF_ApuracaoICMSCadHistorico& Abre(const std::string& tipo, const std::string& detalhe, int id, int parcial = 0,
                                      int principal = 0)
    {
        aberta = std::make_unique<TF_ApuracaoICMSCadHistorico>(nullptr, tipo, detalhe, 1, id, parcial);
        if (principal) aberta->SetMainIdApuracaoICMS(principal);
        aberta->show();
        Application().ProcessMessages();
        return *aberta;
    }
    static Editor& Ed(TF_ApuracaoICMSCadHistorico& l) { return *l.F_ApuracaoICMSInserirCadHistorico; }
    // Runs the script in the editor that the next click opens, then leaves it
    // without saving what is left.
    static void NoEditor(TF_ApuracaoICMSCadHistorico& l, std::function<void(Editor&)> script)
    {
        TForm::QueueModalScript([&l, script](TForm&) {
            Editor& e = Ed(l);
            try {
                script(e);
            } catch (const std::exception& x) {
                ADD_FAILURE() << "script raised: " << x.what();
            }
            if (e.isVisible()) {
                TQuery& m = l.MainTable;
                if (m.Editing()) m.Cancel();
                m.CancelUpdates();
                e.Close();
            }
        });
    }
    // Types a value into a column of the list's current row.
    static void Campo(TF_ApuracaoICMSCadHistorico& l, const char* campo, const Variant& v)
    {
        if (!l.MainTable.Editing()) l.MainTable.Edit();
        l.MainTable.FieldByName(campo).SetValue(v);
    }
    static bool Vai(TQuery& q, const char* campo, const Variant& v)
    {
        for (q.First(); !q.Eof(); q.Next())
            if (q.FieldByName(campo).Value() == v) return true;
        return false;
    }
    // The search dialog picks the row whose column (1-based) holds the text.
    static void Escolhe(int coluna, const std::string& valor)
    {
        TForm::QueueModalScript([coluna, valor](TForm& f) {
            auto& p = static_cast<TF_PesquisaGlobal5&>(f);
            bool achou = false;
            for (p.Query.First(); !p.Query.Eof(); p.Query.Next())
                if (p.Query.Fields(coluna - 1).AsString() == valor) {
                    achou = true;
                    break;
                }
            EXPECT_TRUE(achou) << valor;
            p.SetModalResult(achou ? mrOk : mrCancel);
        });
    }
    std::string Ultima() const { return Mensagens().empty() ? std::string() : Mensagens().back(); }
    int Conta(const std::string& sql) { return std::stoi(Scalar(sql)); }
    // A partial period (3000) of November under the demo month, with an
    // entry (3001, history 3001) copied into the principal (3002).
    void Parcial()
    {
        Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final) "
             "VALUES (3000, 1, 'P', '2025-11-01', '2025-11-15');"
             "INSERT INTO korvo_fis.relacionamento_apuracao_icms VALUES (3000, 2, 3000);"
             "INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor, "
             "codigo_ajuste, origem) VALUES (3001, 3000, 3001, 30.00, 'SP020730', 'M');"
             "INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor, "
             "codigo_ajuste, origem, id_apuracao_icms_item_parcial) VALUES (3002, 2, 3001, 30.00, 'SP020730', 'M', 3001)");
    }
    std::unique_ptr<TF_ApuracaoICMSCadHistorico> aberta;
};

TEST_F(Ajustes, CreationRefusesMissingArgumentsAndUnknownKinds)
{
    struct Caso { const char* tipo; const char* detalhe; int empresa, id; const char* mensagem; } casos[] = {
        {"", "Outros Débitos - ICMS", 1, 2, "Campos não foram preenchidos.(Tipo)"},
        {"ICMS", "", 1, 2, "Campos não foram preenchidos.(Detalhe)"},
        {"ICMS", "Outros Débitos - ICMS", 0, 2, "Código da empresa é obrigatório"},
        {"ICMS", "Outros Débitos - ICMS", 1, 0, "Id da Apuração é obrigatório"},
        {"PIS", "Outros Débitos - PIS", 1, 2, "Os Tipos de Apuração só podem ser :\"ICMS,ST,IPI,DIFAL\". Por favor verifique!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        try {
            TF_ApuracaoICMSCadHistorico l(nullptr, c.tipo, c.detalhe, c.empresa, c.id, 0);
            ADD_FAILURE() << "created";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem);
        }
    }
}

TEST_F(Ajustes, TheCaptionChoosesTheEntriesOfOneAmount)
{
    struct Caso { const char* tipo; const char* detalhe; std::vector<double> valores; } casos[] = {
        {"ICMS", "Outros Débitos - ICMS", {25.00}},  // the extra-assessment debit is not among them
        {"ICMS", "Estorno de Créditos - ICMS", {10.00}},
        {"ICMS", "Outros Créditos - ICMS", {40.00}},
        {"ICMS", "Estorno de Débitos - ICMS", {}},
        {"ICMS", "Deduções - ICMS", {15.00}},
        {"ICMS", "Valores recolhidos ou a recolher extra-apuração - ICMS", {12.00}},
        {"IPI", "Outros Créditos - ICMS IPI", {5.00}},  // IPI kind, credits
        {"ipi", "Outros Débitos - IPI", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.detalhe);
        auto& l = Abre(c.tipo, c.detalhe, 2);
        EXPECT_EQ(l.Caption(), std::string("Detalhes ") + c.detalhe);
        std::vector<double> valores;
        for (l.MainTable.First(); !l.MainTable.Eof(); l.MainTable.Next())
            valores.push_back(l.MainTable.FieldByName("Valor").AsFloat());
        EXPECT_EQ(valores, c.valores);
        EXPECT_EQ(l.dbgrid_Pricipal->ColumnCount(), 3);
        EXPECT_EQ(l.dbgrid_Pricipal->Columns()[2].DisplayFormat, "#,0.00");
        EXPECT_FALSE(l.B_Print->isVisibleTo(&l));
        EXPECT_FALSE(l.B_Filtro->isVisibleTo(&l));
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Ajustes, AnIcmsEntryIsRefusedUntilCodeAndAdjustmentCodeAreGivenThenStored)
{
    auto& l = Abre("ICMS", "Outros Débitos - ICMS", 2);
    NoEditor(l, [&](Editor& e) {
        EXPECT_EQ(e.Caption(), "Detalhes Outros Débitos - ICMS");
        EXPECT_TRUE(e.PGC_Informacoes->isVisibleTo(&e));
        EXPECT_FALSE(e.edtCodAjuste->isHidden());
        e.B_Grava->click();
        EXPECT_EQ(Ultima(), "Código é obrigatório.");
        EXPECT_EQ(DialogService::Instance().Shown().back().title, "Advertência");
        // A credit history does not serve a debit amount.
        Campo(l, "Código", Variant(3));
        e.edt_Codigo->setText("3");
        e.edt_CodigoExit();
        EXPECT_EQ(Ultima(), "Histórico não cadastrado.");
        Campo(l, "Código", Variant(1));
        e.edt_CodigoExit();
        EXPECT_EQ(e.txtSubItem->text().toStdString(), "00299");  // a code as the GIA names it, not an amount
        // the amount shows as every amount: two decimals and thousands
        for (auto [valor, mostrado] : {std::pair{25.0, "25,00"}, std::pair{1234.5, "1.234,50"}, std::pair{7.5, "7,50"}}) {
            Campo(l, "Valor", Variant(valor));
            EXPECT_EQ(e.edt_Valor->text().toStdString(), mostrado);
        }
        Campo(l, "Observação", Variant("Ajuste de teste"));
        e.B_Grava->click();
        EXPECT_EQ(Ultima(), "O campo Código Ajuste deve ser preenchido!");
        EXPECT_TRUE(e.isVisible());
        Campo(l, "CODIGO_AJUSTE", Variant("SP000299"));
        e.B_Grava->click();
        EXPECT_FALSE(e.isVisible());
    });
    l.B_Novo->Click();
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(Scalar("SELECT id_apuracao_icms || '/' || valor || '/' || origem || '/' || codigo_ajuste || '/' || observacao "
                     "FROM korvo_fis.apuracao_icms_item WHERE id_historico_icms = 1 AND valor = 7.5"),
              "2/7.50/M/SP000299/Ajuste de teste");
    EXPECT_EQ(l.MainTable.RecordCount(), 2);  // the list was read again
}

TEST_F(Ajustes, EachKindStoresItsEntryInItsOwnTable)
{
    const std::string st = Scalar("INSERT INTO korvo_fis.apuracao_icms_st (id_apuracao_icms, uf) VALUES (2, 'MG') "
                                  "RETURNING id_apuracao_icms_st");
    const std::string difal = Scalar("INSERT INTO korvo_fis.apuracao_difal (id_apuracao_icms, uf, origem) VALUES (2, 'BA', 'D') "
                                     "RETURNING id_apuracao_difal");
    const std::string fcp = Scalar("INSERT INTO korvo_fis.apuracao_difal (id_apuracao_icms, uf, origem) VALUES (2, 'BA', 'F') "
                                   "RETURNING id_apuracao_difal");
    struct Caso {
        const char* tipo; const char* detalhe; std::string id; int historico; bool codigoAjuste; std::string gravado;
    } casos[] = {
        {"IPI", "Outros Débitos - IPI", "2", 1, false,
         "SELECT id_apuracao_ipi || '/' || valor FROM korvo_fis.apuracao_ipi_item WHERE id_historico_ipi = 1"},
        {"ST", "Outros Créditos - ICMS ST", st, 3, true,
         "SELECT id_apuracao_icms_st || '/' || id_apuracao_icms || '/' || valor || '/' || codigo_ajuste "
         "FROM korvo_fis.apuracao_icms_st_item"},
        {"DIFAL", "Deduções - DIFAL", difal, 5, true,
         "SELECT id_apuracao_difal || '/' || valor || '/' || codigo_ajuste FROM korvo_fis.apuracao_difal_item "
         "WHERE id_apuracao_difal = " + difal},
        {"FCP", "Estorno de Créditos - FCP", fcp, 2, true,
         "SELECT id_apuracao_difal || '/' || valor || '/' || codigo_ajuste FROM korvo_fis.apuracao_difal_item "
         "WHERE id_apuracao_difal = " + fcp},
    };
    const std::map<std::string, std::string> esperado = {
        {"IPI", "2/9.90"}, {"ST", st + "/2/9.90/MG100099"}, {"DIFAL", difal + "/9.90/BA100099"}, {"FCP", fcp + "/9.90/BA100099"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.detalhe);
        auto& l = Abre(c.tipo, c.detalhe, std::stoi(c.id), 0, c.tipo == std::string("IPI") ? 0 : 2);
        NoEditor(l, [&](Editor& e) {
            // The small window: no refund, information or document pages.
            EXPECT_EQ(e.width(), 642);
            EXPECT_EQ(e.height(), 245);
            EXPECT_FALSE(e.PGC_Informacoes->isVisibleTo(&e));
            EXPECT_FALSE(e.GroupBox1->isVisibleTo(&e));
            EXPECT_EQ(e.memo_Observacao->y(), 90);
            EXPECT_EQ(e.edt_Valor->y(), 183);
            EXPECT_EQ(e.edtCodAjuste->isHidden(), !c.codigoAjuste);
            Campo(l, "Código", Variant(c.historico));
            e.edt_CodigoExit();
            EXPECT_FALSE(e.Q_Historico.IsEmpty());
            Campo(l, "Valor", Variant(9.9));
            if (c.codigoAjuste) {
                e.B_Grava->click();
                EXPECT_EQ(Ultima(), "O campo Código Ajuste deve ser preenchido!");
                Campo(l, "CODIGO_AJUSTE", Variant(c.tipo == std::string("ST") ? "MG100099" : "BA100099"));
            }
            e.B_Grava->click();
            EXPECT_FALSE(e.isVisible());
        });
        l.B_Novo->Click();
        EXPECT_EQ(Scalar(c.gravado), esperado.at(c.tipo));
        EXPECT_EQ(l.MainTable.RecordCount(), 1);
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Ajustes, AClosedAssessmentRefusesNewChangedAndDeletedEntries)
{
    // The DIFAL row of the closed October; the closing test reads the named
    // assessment, never the DIFAL row's own.
    const int difal = std::stoi(Scalar("SELECT id_apuracao_difal FROM korvo_fis.apuracao_difal WHERE id_apuracao_icms = 1"));
    Exec("INSERT INTO korvo_fis.apuracao_difal_item (id_apuracao_difal_item, id_apuracao_difal, id_historico_icms, valor) "
         "VALUES (3001, " + std::to_string(difal) + ", 1, 3.00)");
    Exec("INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor) "
         "VALUES (3003, 1, 1, 4.00)");
    struct Caso { const char* tipo; int id, principal; bool fechada; } casos[] = {
        {"ICMS", 1, 0, true}, {"DIFAL", difal, 1, true}, {"DIFAL", difal, 2, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + std::to_string(c.principal));
        DialogService::Instance().Reset();
        auto& l = Abre(c.tipo, "Outros Débitos", c.id, 0, c.principal);
        ASSERT_EQ(l.MainTable.RecordCount(), 1);
        if (c.fechada) {
            // no button offers what a closed period refuses
            for (QWidget* b : std::initializer_list<QWidget*>{l.B_Novo, l.B_Altera, l.B_Exclui})
                EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
            l.B_NovoClick();
            l.B_AlteraClick();
            l.B_ExcluiClick();
            ASSERT_EQ(Mensagens().size(), 3u);
            for (const auto& d : DialogService::Instance().Shown()) {
                EXPECT_EQ(d.text, "Apuração já está fechada.");
                EXPECT_EQ(d.title, "Advertência");  // a warning is never titled "Informação"
                EXPECT_EQ(d.type, TMsgDlgType::Warning);  // a refusal warns
            }
            EXPECT_EQ(l.MainTable.RecordCount(), 1);
        } else {
            NoEditor(l, [](Editor&) {});
            l.B_NovoClick();
            EXPECT_EQ(TForm::PendingModalScripts(), 0u);
            EXPECT_TRUE(Mensagens().empty());
        }
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Ajustes, AnAutomaticEntryIsReadOnlyAndAsksTwiceBeforeItIsDeleted)
{
    Exec("UPDATE korvo_fis.apuracao_icms_item SET automatico = 1 WHERE id_apuracao_icms_item = 1");
    {
        auto& l = Abre("ICMS", "Outros Débitos - ICMS", 2);
        NoEditor(l, [](Editor& e) {
            EXPECT_FALSE(e.edt_Codigo->isEnabled());
            EXPECT_FALSE(e.edt_Valor->isEnabled());
            EXPECT_FALSE(e.edtCodAjuste->isEnabled());
            EXPECT_FALSE(e.Grava1->isEnabled());
            EXPECT_TRUE(e.memo_Observacao->isEnabled());
            EXPECT_TRUE(e.memo_Observacao->isReadOnly());
            EXPECT_TRUE(e.B_Sair->isEnabled());
        });
        l.B_AlteraClick();
        EXPECT_EQ(TForm::PendingModalScripts(), 0u);
    }
    struct Caso { int primeira, segunda; size_t perguntas; int restam; } casos[] = {
        {mrNo, mrYes, 1, 1}, {mrYes, mrNo, 2, 1}, {mrYes, mrYes, 2, 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.primeira) + "/" + std::to_string(c.segunda));
        DialogService::Instance().Reset();
        auto& l = Abre("ICMS", "Outros Débitos - ICMS", 2);
        DialogService::Instance().QueueAnswer(c.primeira);
        DialogService::Instance().QueueAnswer(c.segunda);
        l.B_ExcluiClick();
        ASSERT_EQ(Mensagens().size(), c.perguntas);
        EXPECT_EQ(Mensagens()[0], "Este registro foi gerado automaticamente pelo processo de apuração. Confirma a exclusão?");
        if (c.perguntas == 2) {
            EXPECT_EQ(Mensagens()[1], "Deseja excluir registro?");
        }
        EXPECT_EQ(Conta("SELECT count(*) FROM korvo_fis.apuracao_icms_item WHERE id_apuracao_icms_item = 1"), c.restam);
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Ajustes, APartialsEntriesAreCopiesInThePrincipalAndOrdinaryInThePartial)
{
    Parcial();
    {
        auto& l = Abre("ICMS", "Outros Créditos - ICMS", 2);
        ASSERT_TRUE(Vai(l.MainTable, "ID_APURACAO_ICMS_ITEM", Variant(int64_t(3002))));
        l.dbgrid_PricipalCellClick();
        EXPECT_FALSE(l.B_Exclui->isEnabled());
        EXPECT_FALSE(l.Exclui1->isEnabled());
        EXPECT_TRUE(l.B_Altera->isEnabled());
        EXPECT_TRUE(l.B_Novo->isEnabled());
        EXPECT_TRUE(l.dbgrid_Pricipal->isEnabled());
        NoEditor(l, [](Editor& e) {
            EXPECT_FALSE(e.Grava1->isEnabled());
            EXPECT_TRUE(e.edt_Codigo->isReadOnly());
            EXPECT_FALSE(e.B_Adiciona->isEnabled());
            EXPECT_TRUE(e.B_Sair->isEnabled());
        });
        l.B_AlteraClick();
        ASSERT_TRUE(Vai(l.MainTable, "ID_APURACAO_ICMS_ITEM", Variant(int64_t(3))));
        l.dbgrid_PricipalCellClick();
        EXPECT_TRUE(l.B_Exclui->isEnabled());
    }
    // In the partial the entry is ordinary; deleting it removes its copy.
    auto& l = Abre("ICMS", "Outros Créditos - ICMS", 3000, 1);
    ASSERT_EQ(l.MainTable.RecordCount(), 1);
    l.dbgrid_PricipalCellClick();
    EXPECT_TRUE(l.B_Exclui->isEnabled());
    DialogService::Instance().QueueAnswer(mrYes);
    l.B_Exclui->Click();
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(Conta("SELECT count(*) FROM korvo_fis.apuracao_icms_item WHERE id_apuracao_icms_item IN (3001, 3002)"), 0);
}

TEST_F(Ajustes, APartialRefusesASecondEntryOfTheSameHistoryAndAPrincipalTakesIt)
{
    Parcial();
    struct Caso { int id, parcial; bool recusa; } casos[] = {{3000, 1, true}, {2, 0, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id);
        DialogService::Instance().Reset();
        auto& l = Abre("ICMS", "Outros Créditos - ICMS", c.id, c.parcial);
        const int antes = l.MainTable.RecordCount();
        NoEditor(l, [&](Editor& e) {
            Campo(l, "Código", Variant(3001));
            e.edt_CodigoExit();
            Campo(l, "Valor", Variant(1.0));
            Campo(l, "CODIGO_AJUSTE", Variant("SP020730"));
            e.B_Grava->click();
            EXPECT_EQ(e.isVisible(), c.recusa);
        });
        l.B_NovoClick();
        if (c.recusa) {
            EXPECT_EQ(Ultima(), "Já existe uma apuração parcial com esse Código do Histórico!, Código:3001, Histórico: "
                                "Art. 269 do RICMS/SP");
        }
        EXPECT_EQ(l.MainTable.RecordCount(), antes + (c.recusa ? 0 : 1));
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Ajustes, RefundRecordsFollowTheSubItemTable)
{
    struct Caso {
        int historico; const char* tabela; const char* titulo; bool ie, nf, datas, autorizacao;
        const char* mensagem; std::string gravado;
    } casos[] = {
        {3001, "Q25", "I.E.", true, false, false, false, nullptr, "Q25|110042490114||||12.34|"},
        {3101, "Q26", "I.E.Substituído", true, true, true, false, nullptr,
         "Q26|110042490114|123456|2025-11-01 00:00:00|2025-11-30 00:00:00|12.34|"},
        {3102, "Q27", "I.E.Substituído", true, true, false, false, nullptr, "Q27|110042490114|123456|||12.34|"},
        {3103, "Q28", "I.E.", false, false, false, true, nullptr, "Q28|||||12.34|AUT-9"},
        {3104, nullptr, nullptr, false, false, false, false, nullptr, ""},
        {3105, nullptr, nullptr, false, false, false, false, "Não existe SubItem para ressarcimento!", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.historico);
        DialogService::Instance().Reset();
        auto& l = Abre("ICMS", "Outros Créditos - ICMS", 2);
        NoEditor(l, [&](Editor& e) {
            Campo(l, "Código", Variant(c.historico));
            e.edt_CodigoExit();
            Campo(l, "Valor", Variant(50.0));
            Campo(l, "CODIGO_AJUSTE", Variant("SP020799"));
            e.B_Adiciona->click();
            if (c.mensagem) {
                EXPECT_EQ(Ultima(), c.mensagem);
                EXPECT_EQ(DialogService::Instance().Shown().back().type, TMsgDlgType::Error);
            } else {
                EXPECT_TRUE(Mensagens().empty()) << Ultima();
            }
            EXPECT_EQ(e.TipoTabela(), c.tabela ? c.tabela : "");
            EXPECT_EQ(e.Q_Ressarcimento.Editing(), c.tabela != nullptr);
            const auto& cols = e.DBGrid1->Columns();
            EXPECT_EQ(cols[0].Visible, c.ie);
            EXPECT_EQ(cols[1].Visible, c.nf);
            EXPECT_EQ(cols[2].Visible, c.datas);
            EXPECT_EQ(cols[3].Visible, c.autorizacao);
            if (c.titulo) {
                EXPECT_EQ(cols[0].Caption, c.titulo);
            }
            EXPECT_EQ(e.edt_IE->isEnabled(), c.ie);
            EXPECT_EQ(e.edt_NF->isEnabled(), c.nf);
            EXPECT_EQ(e.dte_Inicial->isEnabled(), c.datas);
            EXPECT_EQ(e.edt_CodAutorizacao->isEnabled(), c.autorizacao);
            EXPECT_EQ(e.edt_ValorRessarcimento->isEnabled(), c.tabela != nullptr);
            if (c.tabela) {
                TQuery& r = e.Q_Ressarcimento;
                if (c.ie) r.FieldByName("IE").SetValue(Variant("110042490114"));
                if (c.nf) r.FieldByName("NOTA_FISCAL").SetValue(Variant("123456"));
                if (c.autorizacao) r.FieldByName("CODIGO_AUTORIZACAO").SetValue(Variant("AUT-9"));
                r.FieldByName("VALOR").SetValue(Variant(12.34));
                e.B_GravaRessarcimento->click();
                EXPECT_FALSE(e.edt_ValorRessarcimento->isEnabled());
            }
            // The entry was stored with the first refund: leaving saves nothing more.
            EXPECT_EQ(Conta("SELECT count(*) FROM korvo_fis.apuracao_icms_item WHERE id_historico_icms = " +
                            std::to_string(c.historico)), c.mensagem ? 0 : 1);
        });
        l.B_NovoClick();
        EXPECT_EQ(Scalar("SELECT r.tipo_tabela || '|' || COALESCE(r.ie, '') || '|' || COALESCE(r.nota_fiscal, '') || '|' || "
                         "COALESCE(r.data_inicial::text, '') || '|' || COALESCE(r.data_final::text, '') || '|' || r.valor || '|' || "
                         "COALESCE(r.codigo_autorizacao, '') FROM korvo_fis.ressarcimento r "
                         "JOIN korvo_fis.apuracao_icms_item i USING (id_apuracao_icms_item) WHERE i.id_historico_icms = " +
                         std::to_string(c.historico)),
                  c.gravado);
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Ajustes, ARefundRecordIsDeletedAtOnce)
{
    Exec("INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor, codigo_ajuste) "
         "VALUES (3004, 2, 3001, 20.00, 'SP020730');"
         "INSERT INTO korvo_fis.ressarcimento (id_ressarcimento, id_apuracao_icms_item, tipo_tabela, ie, valor) "
         "VALUES (3001, 3004, 'Q25', '110042490114', 20.00)");
    auto& l = Abre("ICMS", "Outros Créditos - ICMS", 2);
    ASSERT_TRUE(Vai(l.MainTable, "ID_APURACAO_ICMS_ITEM", Variant(int64_t(3004))));
    NoEditor(l, [&](Editor& e) {
        ASSERT_EQ(e.Q_Ressarcimento.RecordCount(), 1);
        EXPECT_TRUE(e.DBGrid1->Columns()[0].Visible);
        EXPECT_FALSE(e.DBGrid1->Columns()[1].Visible);
        e.B_Exclui->click();
        EXPECT_EQ(Conta("SELECT count(*) FROM korvo_fis.ressarcimento"), 0);
        EXPECT_TRUE(e.Q_Ressarcimento.IsEmpty());
    });
    l.B_AlteraClick();
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Ajustes, AdditionalInformationNeedsADocumentOrAProcessWithItsDescription)
{
    auto& l = Abre("ICMS", "Outros Débitos - ICMS", 2);
    ASSERT_TRUE(Vai(l.MainTable, "ID_APURACAO_ICMS_ITEM", Variant(int64_t(1))));
    NoEditor(l, [&](Editor& e) {
        EXPECT_TRUE(e.PGC_Informacoes->isTabVisible(e.PGC_Informacoes->indexOf(e.TBS_InfoAdicional)));
        TForm::QueueModalScript([&](TForm& f) {
            auto& w = static_cast<TF_ApuracaoICMSInserirInfoAdicional&>(f);
            EXPECT_EQ(w.Caption(), "Detalhes Informações Adicionais");
            TQuery& q = e.Q_Adicional;
            EXPECT_EQ(q.FieldByName("ORIGEM_PROCESSO").AsString(), "0");
            w.B_Grava->click();
            EXPECT_EQ(Ultima(), "É obrigatório preencher o Documento Arrecadação ou o Número do Processo. Por Favor, Verifique!");
            q.FieldByName("NUMERO_PROCESSO").SetValue(Variant("  0001234-56.2025  "));
            q.FieldByName("DESCRICAO").SetValue(Variant("   "));
            w.B_Grava->click();
            EXPECT_EQ(Ultima(), "É obrigatório informar uma descrição!");
            EXPECT_TRUE(w.isVisible());
            q.FieldByName("DESCRICAO").SetValue(Variant("Mandado de segurança"));
            q.FieldByName("ORIGEM_PROCESSO").SetValue(Variant("1"));
            w.B_Grava->click();
            EXPECT_FALSE(w.isVisible());
        });
        e.B_AddInfo->click();
        // A collection document alone needs no description.
        TForm::QueueModalScript([&](TForm& f) {
            auto& w = static_cast<TF_ApuracaoICMSInserirInfoAdicional&>(f);
            e.Q_Adicional.FieldByName("DOCUMENTO_ARRECADACAO").SetValue(Variant("GARE 998877"));
            w.B_Grava->click();
            EXPECT_FALSE(w.isVisible());
        });
        e.B_AddInfo->click();
    });
    l.B_AlteraClick();
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(Scalar("SELECT string_agg(COALESCE(documento_arrecadacao, '-') || '/' || COALESCE(numero_processo, '-') || '/' || "
                     "origem_processo || '/' || COALESCE(descricao, '-'), ';' ORDER BY id_hist_icms_adicionais) "
                     "FROM korvo_fis.historico_icms_inf_adicionais WHERE id_apuracao_icms_item = 1"),
              "-/  0001234-56.2025  /1/Mandado de segurança;GARE 998877/-/0/-");
}

TEST_F(Ajustes, ADocumentIsRefusedFieldByFieldAndItsItemsMayAddUpToTheEntry)
{
    Exec("UPDATE korvo_fin.cliente SET situacao = 'I' WHERE codigo_cliente = 102");
    auto& l = Abre("ICMS", "Outros Débitos - ICMS", 2);
    ASSERT_TRUE(Vai(l.MainTable, "ID_APURACAO_ICMS_ITEM", Variant(int64_t(1))));  // 25.00
    NoEditor(l, [&](Editor& e) {
        TForm::QueueModalScript([&](TForm& f) {
            auto& w = static_cast<TF_ApuracaoICMSInserirDocumentos&>(f);
            TQuery& d = e.Q_Documentos;
            EXPECT_EQ(w.Caption(), "Detalhes Documentos");
            EXPECT_EQ(d.FieldByName("TIPO").AsString(), "E");
            EXPECT_FALSE(d.FieldByName("EMISSAO").IsNull());
            EXPECT_EQ(w.lblEmitente->text().toStdString(), "Emitente");
            d.FieldByName("EMISSAO").Clear();
            const char* recusas[] = {"O Número do Documento é obrigatório e/ou não pode ser zero.",
                                     "Atenção. É obrigatório informar o Modelo do documento. Por Favor, Verifique!",
                                     "É obrigatorio informar o Emitente/Destinatário. Por Favor, Verifique!",
                                     "É obrigatório informar a Data de Emissão. Por Favor, Verifique!"};
            for (const char* r : recusas) {
                w.B_Grava->click();
                EXPECT_EQ(Ultima(), r);
                if (std::string(r).find("Número") != std::string::npos) d.FieldByName("NUMERO_DOCUMENTO").SetValue(Variant(4455));
                else if (std::string(r).find("Modelo") != std::string::npos) {
                    // A model of a non-electronic document keeps the key disabled.
                    d.FieldByName("MODELO").SetValue(Variant(3102));
                    w.DBEModeloExit();
                    EXPECT_FALSE(w.DBEChaveAcesso->isEnabled());
                    Escolhe(3, "Nota Fiscal Eletrônica");
                    w.B_ModeloClick();
                    EXPECT_TRUE(w.DBEChaveAcesso->isEnabled());
                    EXPECT_EQ(d.FieldByName("MODELO_DESCRICAO").AsString(), "Nota Fiscal Eletrônica");
                } else if (std::string(r).find("Emitente") != std::string::npos) {
                    d.FieldByName("ID_ENTIDADE_EMITENTE").SetValue(Variant(999));
                    EXPECT_THROW(w.DBEEmitenteExit(), EAbort);
                    EXPECT_EQ(Ultima(), "Emitente/Destinatário não encontrado, Por Favor, Verifique!");
                    EXPECT_TRUE(d.FieldByName("ID_ENTIDADE_EMITENTE").IsNull());
                    // Outputs search the active customers.
                    d.FieldByName("TIPO").SetValue(Variant("S"));
                    w.DBRDG_TipoClick();
                    EXPECT_EQ(w.lblEmitente->text().toStdString(), "Destinatário");
                    EXPECT_EQ(w.lblEmitente->x(), 39);
                    std::vector<std::string> clientes;
                    TForm::QueueModalScript([&clientes](TForm& f2) {
                        auto& p = static_cast<TF_PesquisaGlobal5&>(f2);
                        for (p.Query.First(); !p.Query.Eof(); p.Query.Next()) clientes.push_back(p.Query.Fields(0).AsString());
                        p.Query.First();
                        p.SetModalResult(mrOk);
                    });
                    w.B_EmitenteClick();
                    std::sort(clientes.begin(), clientes.end());
                    EXPECT_EQ(clientes, (std::vector<std::string>{"101", "103"}));
                    EXPECT_EQ(d.FieldByName("ID_ENTIDADE_EMITENTE").AsInteger(), 1);
                } else {
                    d.FieldByName("EMISSAO").SetValue(Variant(EncodeDate(2025, 11, 10)));
                }
            }
            d.FieldByName("CHAVE_ACESSO").SetValue(Variant("35251111222333000181550010000044551000044558"));
            // Items: the first stores the document, values are checked against the entry's 25.00.
            Escolhe(1, "1");
            w.B_Add->click();
            Escolhe(1, "2");
            w.B_Add->click();
            ASSERT_EQ(w.Q_Itens.RecordCount(), 2);
            EXPECT_EQ(Conta("SELECT count(*) FROM korvo_fis.historico_icms_doc_itens"), 2);
            w.Q_Itens.First();
            EXPECT_FALSE(w.CXG_ItensDBTableView1Column3PropertiesValidate("0"));
            EXPECT_EQ(Ultima(), "O Valor não pode ser zero ou negativo, Por favor, Verifique!");
            EXPECT_FALSE(w.CXG_ItensDBTableView1Column3PropertiesValidate(""));
            EXPECT_TRUE(w.CXG_ItensDBTableView1Column3PropertiesValidate("20,00"));
            // Leaving with an item without value is refused.
            w.B_Sair->click();
            EXPECT_EQ(Ultima(), "Existem itens sem Valor de Ajuste. Por Favor, Verifique!");
            EXPECT_TRUE(w.isVisible());
            w.Q_Itens.Last();
            EXPECT_FALSE(w.CXG_ItensDBTableView1Column3PropertiesValidate("5,01"));
            EXPECT_EQ(Ultima(), "A Soma dos Itens (R$25,01) Não pode ser maior do que o Valor do Ajuste (R$25)");
            EXPECT_TRUE(w.Q_Itens.FieldByName("VALOR_AJUSTE").IsNull());
            EXPECT_TRUE(w.CXG_ItensDBTableView1Column3PropertiesValidate("5,00"));
            // A material already in the document, or unknown, is refused.
            EXPECT_FALSE(w.CXG_ItensDBTableView1Column1PropertiesValidate("1"));
            EXPECT_EQ(Ultima(), "Material não cadastrado ou já existe no Documento Histórico de ICMS");
            EXPECT_FALSE(w.CXG_ItensDBTableView1Column1PropertiesValidate("99999"));
            EXPECT_TRUE(w.CXG_ItensDBTableView1Column1PropertiesValidate("3"));
            w.B_Grava->click();
            EXPECT_FALSE(w.isVisible());
        });
        e.B_AddDoc->click();
        ASSERT_EQ(e.Q_Documentos.RecordCount(), 1);
        EXPECT_EQ(e.Q_Documentos.FieldByName("DESC_TIPO").AsString(), "Saída");
        EXPECT_EQ(e.Q_Documentos.FieldByName("COD_MODELO").AsString(), "55");
    });
    l.B_AlteraClick();
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(Scalar("SELECT d.numero_documento || '/' || d.tipo || '/' || d.modelo || '/' || d.id_entidade_emitente || '/' || "
                     "d.emissao::date || '/' || string_agg(i.codigo_material || '=' || i.valor_ajuste, ',' ORDER BY i.id_doc_item) "
                     "FROM korvo_fis.historico_icms_doc d JOIN korvo_fis.historico_icms_doc_itens i USING (id_historico_icms_doc) "
                     "WHERE d.id_apuracao_icms_item = 1 GROUP BY d.id_historico_icms_doc"),
              "4455/S/3101/1/2025-11-10/1=20.00,3=5.00");
}

TEST_F(Ajustes, ThePeriodWindowsLabelsOpenTheListOfTheirAmount)
{
    const std::string st = Scalar("INSERT INTO korvo_fis.apuracao_icms_st (id_apuracao_icms, uf) VALUES (2, 'MG') "
                                  "RETURNING id_apuracao_icms_st");
    struct Caso { const char* rotulo; const char* caption; int id, principal, linhas; } casos[] = {
        {"Label1", "Detalhes Outros Créditos - ICMS", 2, 0, 1},
        {"Label20", "Detalhes Outros Créditos - ICMS IPI", 2, 0, 1},
        {"Label32", "Detalhes Valores recolhidos ou a recolher extra-apuração - ICMS", 2, 0, 1},
        {"lblDetalheCreditosST", "Detalhes Outros Créditos - ICMS ST", std::stoi(st), 2, 0},
    };
    AbreLista();
    NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.TabSheet4Show();
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.rotulo);
            auto* rotulo = d.findChild<QLabel*>(c.rotulo);
            ASSERT_TRUE(rotulo);
            bool aberta = false;
            TForm::QueueModalScript([&](TForm& f) {
                auto& l = static_cast<TF_ApuracaoICMSCadHistorico&>(f);
                aberta = true;
                EXPECT_EQ(l.Caption(), c.caption);
                EXPECT_EQ(l.MainIdApuracaoICMS(), c.principal);
                EXPECT_EQ(l.MainTable.RecordCount(), c.linhas);
                l.Close();
            });
            QMouseEvent clique(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
            QCoreApplication::sendEvent(rotulo, &clique);
            EXPECT_TRUE(aberta);
        }
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Ajustes, TheHistorySearchOffersTheHistoriesOfTheAmount)
{
    struct Caso { const char* tipo; const char* detalhe; const char* historico; int estorno; std::vector<int> codigos; } casos[] = {
        {"ICMS", "Outros Débitos - ICMS", "D", 0, {1, 7, 8, 3002}},
        {"ICMS", "Valores recolhidos ou a recolher extra-apuração - ICMS", "D", 0, {7}},
        {"ICMS", "Estorno de Créditos - ICMS", "C", 1, {2}},
        {"ICMS", "Outros Créditos - ICMS", "C", 0, {3, 6, 3001, 3101, 3102, 3103, 3104, 3105}},
        {"ICMS", "Estorno de Débitos - ICMS", "D", 1, {4}},
        {"ICMS", "Deduções - ICMS", "E", 0, {5}},
        {"IPI", "Outros Créditos - ICMS IPI", "C", 0, {2}},
        {"IPI", "Valores recolhidos ou a recolher extra-apuração - IPI", "E", 0, {3}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.detalhe);
        auto& l = Abre(c.tipo, c.detalhe, 2);
        Editor& e = Ed(l);
        EXPECT_EQ(e.TipoHistorico(), c.historico);
        EXPECT_EQ(e.EstornoHistorico(), c.estorno);
        NoEditor(l, [&](Editor& ed) {
            std::vector<int> codigos;
            std::string escolhido;
            TForm::QueueModalScript([&](TForm& f) {
                auto& p = static_cast<TF_PesquisaGlobal5&>(f);
                EXPECT_EQ(p.Query.Fields(2).FieldName(), "Descrição Fundamentação Legal");
                // Looked up by words of the description, anywhere in it; a caption with no trailing blank.
                EXPECT_EQ(p.ComboBox1->currentText().toStdString(), "Descrição");
                EXPECT_EQ(p.ComboBox2->currentText().toStdString(), "Contendo");
                EXPECT_EQ(p.Caption(), "Pesquisa");
                for (p.Query.First(); !p.Query.Eof(); p.Query.Next()) codigos.push_back(p.Query.Fields(0).AsInteger());
                p.Query.Last();
                escolhido = p.Query.Fields(0).AsString();
                p.SetModalResult(mrOk);
            });
            QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
            QCoreApplication::sendEvent(ed.edt_Codigo, &f3);
            std::sort(codigos.begin(), codigos.end());
            EXPECT_EQ(codigos, c.codigos);
            // The chosen history is the entry's, with its description.
            EXPECT_EQ(l.MainTable.FieldByName("Código").AsString(), escolhido);
            EXPECT_FALSE(ed.Q_Historico.IsEmpty());
            EXPECT_EQ(ed.Q_Historico.FieldByName("id_historico").AsString(), escolhido);
        });
        l.B_NovoClick();
        EXPECT_EQ(TForm::PendingModalScripts(), 0u);
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Ajustes, AValueTypedInTheItemGridIsCheckedAgainstTheEntry)
{
    auto& l = Abre("ICMS", "Outros Débitos - ICMS", 2);
    ASSERT_TRUE(Vai(l.MainTable, "ID_APURACAO_ICMS_ITEM", Variant(int64_t(1))));  // 25.00
    NoEditor(l, [&](Editor& e) {
        TForm::QueueModalScript([&](TForm& f) {
            auto& w = static_cast<TF_ApuracaoICMSInserirDocumentos&>(f);
            TQuery& d = e.Q_Documentos;
            d.FieldByName("NUMERO_DOCUMENTO").SetValue(Variant(77));
            d.FieldByName("MODELO").SetValue(Variant(3102));
            d.FieldByName("ID_ENTIDADE_EMITENTE").SetValue(Variant(7));
            Escolhe(1, "4");
            w.B_Add->click();
            ASSERT_EQ(w.Q_Itens.RecordCount(), 1);
            EXPECT_EQ(w.Q_Itens.FieldByName("NOME_MATERIAL").AsString(), "Azeite extra virgem 500ml");
            QAbstractItemModel* modelo = w.CXG_Itens->Model();
            auto digita = [&](int coluna, const char* texto) {
                QLineEdit editor;
                editor.setText(QString::fromUtf8(texto));
                w.CXG_Itens->View()->itemDelegate()->setModelData(&editor, modelo, modelo->index(0, coluna));
            };
            digita(2, "25,01");
            EXPECT_EQ(Ultima(), "A Soma dos Itens (R$25,01) Não pode ser maior do que o Valor do Ajuste (R$25)");
            EXPECT_EQ(w.CXG_Itens->SelectedIndex(), 0);
            digita(2, "25,00");
            EXPECT_EQ(Scalar("SELECT valor_ajuste FROM korvo_fis.historico_icms_doc_itens"), "25.00");
            EXPECT_EQ(w.CXG_Itens->FooterText(2).find("25"), 0u) << w.CXG_Itens->FooterText(2);
            digita(0, "5");
            EXPECT_EQ(Scalar("SELECT codigo_material FROM korvo_fis.historico_icms_doc_itens"), "5");
            EXPECT_EQ(w.Q_Itens.FieldByName("NOME_MATERIAL").AsString(), "Caixa de papelão");
            DialogService::Instance().QueueAnswer(mrNo);
            w.B_Remove->click();
            EXPECT_EQ(Ultima(), "Tem Certeza que deseja excluir esse Material?");
            EXPECT_EQ(w.Q_Itens.RecordCount(), 1);
            DialogService::Instance().QueueAnswer(mrYes);
            w.B_Remove->click();
            EXPECT_EQ(Conta("SELECT count(*) FROM korvo_fis.historico_icms_doc_itens"), 0);
            w.B_Grava->click();
            EXPECT_FALSE(w.isVisible());
        });
        e.B_AddDoc->click();
        EXPECT_EQ(e.Q_Documentos.RecordCount(), 1);
    });
    l.B_AlteraClick();
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Ajustes, TheUsersRightsAndAnEmptyListStillDecideTheButtons)
{
    Exec("INSERT INTO korvo.usuario_permissao VALUES (upper(session_user::text), 0, 0, 1)");
    struct Caso { const char* detalhe; bool linhas; } casos[] = {{"Outros Débitos - ICMS", true}, {"Estorno de Débitos - ICMS", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.detalhe);
        auto& l = Abre("ICMS", c.detalhe, 2);
        l.dbgrid_PricipalCellClick();
        EXPECT_TRUE(l.B_Novo->isEnabled());
        EXPECT_EQ(l.B_Altera->isEnabled(), c.linhas);
        EXPECT_FALSE(l.B_Exclui->isEnabled());
        EXPECT_FALSE(l.Exclui1->isEnabled());
    }
}

} // namespace
