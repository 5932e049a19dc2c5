#include "JanelaApuracaoFixture.h"

#include "db/Query.h"

#include <QGroupBox>
#include <QTableWidget>
#include <QCoreApplication>
#include <QKeyEvent>

using namespace korvo;

namespace {

class Parametros : public test::JanelaApuracaoTest {
protected:
    static bool Aba(TPageControl* p, QWidget* page) { return p->isTabVisible(p->indexOf(page)); }
};

TEST_F(Parametros, FilePagesFollowTheCompanysState)
{
    struct Caso { const char* uf; bool dime, dma, dief; } casos[] = {
        {"SP", false, false, false}, {"SC", true, false, false}, {"BA", false, true, false}, {"PA", false, false, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.uf);
        Exec(std::string("UPDATE korvo_fis.empresa SET uf = '") + c.uf + "' WHERE codigo_empresa = 1");
        AbreLista();
        NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
            EXPECT_EQ(Aba(d.PgcArquivos, d.tbsDIME), c.dime);
            EXPECT_EQ(Aba(d.PgcArquivos, d.tbsDMA), c.dma);
            EXPECT_EQ(Aba(d.PgcArquivos, d.tbsDIEF), c.dief);
            for (QWidget* todos : {d.TbsEFD, d.TbsSintegra, d.TbsGIA, d.TbsPGVAT}) EXPECT_TRUE(Aba(d.PgcArquivos, todos));
            EXPECT_FALSE(d.GpB_ApuracaoConsolidada->isVisible());
        });
        delete lista;
        lista = nullptr;
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Parametros, BlockKIsForcedFromItsValidityMonthOn)
{
    // Before its validity month the period keeps its own choice (the demo
    // may store either, so each is set here); from that month on it is forced.
    struct Caso { const char* vigencia; int gravado; bool marcado, habilitado; } casos[] = {
        {"NULL", 0, false, true}, {"'2025-12-01'", 0, false, true},
        {"'2025-11-01 10:00'", 0, true, false}, {"'2024-01-01'", 0, true, false},
        {"NULL", 1, true, true}, {"'2025-12-01'", 1, true, true}, {"'2024-01-01'", 1, true, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.vigencia) + " gera_bloco_k=" + std::to_string(c.gravado));
        Exec(std::string("UPDATE korvo_fis.empresa SET data_vigencia_bloco_k = ") + c.vigencia + " WHERE codigo_empresa = 1");
        Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = " + std::to_string(c.gravado) + " WHERE id_apuracao_icms = 2");
        AbreLista();
        NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
            EXPECT_EQ(d.chkGeraBlocoK->isChecked(), c.marcado);
            EXPECT_EQ(d.chkGeraBlocoK->isEnabled(), c.habilitado);
            EXPECT_EQ(d.gbBlocoK->isEnabled(), c.marcado);
        });
        delete lista;
        lista = nullptr;
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Parametros, BalancesOnlyChoiceDisablesTheProductionRecordChoice)
{
    Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = 1 WHERE id_apuracao_icms = 2");
    AbreLista();
    NaJanela(2, [](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.chkGeraBlocoK->setChecked(true);
        d.chkGeraBlocoKClick();
        EXPECT_TRUE(d.rdgTipoDocBlocoK->isEnabled());
        d.rdgBlocoKCompleto->Button(2)->click();
        d.rdgBlocoKCompletoClick();
        EXPECT_FALSE(d.rdgTipoDocBlocoK->isEnabled());
        // The information button shows which records each option generates.
        std::vector<std::string> linha;
        TForm::QueueModalScript([&linha](TForm& f) {
            auto* g = f.findChild<QTableWidget*>("grdRegistros");
            for (int c = 0; g && c < 4; ++c) linha.push_back(g->item(4, c)->text().toStdString());
            EXPECT_EQ(f.Caption(), "Detalhes Bloco K");
            f.Close();
        });
        d.BTN_Informacao->Click();
        EXPECT_EQ(linha, (std::vector<std::string>{"K220 Outras Movimentações Internas entre Mercadorias", "Sim", "Sim", "Não"}));
    });
}

TEST_F(Parametros, UncheckingADevolutionBoxClearsTheHistory)
{
    AbreLista();
    NaJanela(2, [this](TF_ApuracaoIcmsIPIDetalhe& d) {
        EXPECT_TRUE(d.DBEdt_HistoricoDevolucaoSaida->isEnabled());
        EXPECT_EQ(Periodo().FieldByName("DESCRICAO_HISTORICO_ICMS").AsString(), "Devolução de vendas");
        d.CK_DevolucaoSaidaDebito_e110->click();
        EXPECT_FALSE(d.DBEdt_HistoricoDevolucaoSaida->isEnabled());
        EXPECT_FALSE(d.SpB_HistoricoDevolucaoSaida->isEnabled());
        EXPECT_TRUE(Periodo().FieldByName("ID_HISTORICO_ICMS").IsNull());
        EXPECT_TRUE(Periodo().FieldByName("DESCRICAO_HISTORICO_ICMS").IsNull());
    });
}

TEST_F(Parametros, AClosedPeriodLocksItsOptionsButNotTheFundersulPanel)
{
    AbreLista();
    NaJanela(1, [](TF_ApuracaoIcmsIPIDetalhe& d) {
        EXPECT_TRUE(d.DBEdit2->isReadOnly());
        EXPECT_TRUE(d.DBEdit4->isReadOnly());
        EXPECT_TRUE(d.edtEscritorioContabilidade->isReadOnly());
        EXPECT_FALSE(d.b_entidade->isEnabled());
        EXPECT_FALSE(d.rgpAtividade->isEnabled());
        EXPECT_FALSE(d.chkRegistro1400->isEnabled());
        EXPECT_FALSE(d.CK_GeraRegistro_c197->isEnabled());
        EXPECT_FALSE(d.pnlResultadoIcmsIpi->isEnabled());
        EXPECT_TRUE(d.TabFUNDERSUL->isEnabled());
        EXPECT_TRUE(d.dtpDataInicial->isReadOnly());
        EXPECT_FALSE(d.B_IncluiApuracaoParcial->isEnabled());
    });
    NaJanela(2, [](TF_ApuracaoIcmsIPIDetalhe& d) {
        EXPECT_FALSE(d.DBEdit4->isReadOnly());
        EXPECT_TRUE(d.rgpAtividade->isEnabled());
        EXPECT_TRUE(d.B_IncluiApuracaoParcial->isEnabled());
        EXPECT_FALSE(d.dtpDataInicial->isReadOnly());
        EXPECT_TRUE(d.dtpDataFinal->isReadOnly());
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Parametros, EndDateFollowsTheStartMonthUnlessTheConfigurationAllowsTyping)
{
    struct Caso { int permite; const char* fim; } casos[] = {{0, "31/12/2025"}, {1, "30/11/2025"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.permite);
        Exec("UPDATE korvo.config_korvo SET permite_alt_periodo_apuracao = " + std::to_string(c.permite));
        AbreLista();
        NaJanela(2, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
            EXPECT_EQ(d.dtpDataFinal->isReadOnly(), c.permite == 0);
            Periodo().FieldByName("DATA_INICIAL").SetValue(Variant(EncodeDate(2025, 12, 1)));
            d.dtpDataInicialExit();
            EXPECT_EQ(Periodo().FieldByName("DATA_FINAL").AsString().substr(0, 10), c.fim);
        });
        delete lista;
        lista = nullptr;
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(Parametros, F3InTheOfficeAndHistoryEditsOpensTheirSearch)
{
    AbreLista();
    NaJanela(2, [](TF_ApuracaoIcmsIPIDetalhe& d) {
        for (QWidget* edit : {static_cast<QWidget*>(d.edtEscritorioContabilidade),
                              static_cast<QWidget*>(d.DBEdt_HistoricoDevolucaoSaida)}) {
            SCOPED_TRACE(edit->objectName().toStdString());
            std::string caption;
            TForm::QueueModalScript([&caption](TForm& f) {
                caption = f.objectName().toStdString();
                f.Close();
            });
            QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
            QCoreApplication::sendEvent(edit, &f3);
            EXPECT_EQ(caption, "F_PesquisaGlobal5");
            EXPECT_EQ(TForm::PendingModalScripts(), 0u);
        }
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
}

} // namespace
