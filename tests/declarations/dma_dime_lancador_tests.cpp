// The DMA and DIME buttons of the period window over the demo companies of
// Bahia (20) and Santa Catarina (21), October 2025 closed.
#include "apuracao/JanelaApuracaoFixture.h"

#include "declarations/windows/U_ExportacaoDIME.h"
#include "GiaFixture.h"
#include "ui/Controls.h"
#include "support/Files.h"

#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

#include <cstdio>
#include <fstream>

using namespace korvo;

namespace {

class LancadorDmaDime : public test::JanelaApuracaoTest {
protected:
    void SetUp() override
    {
        JanelaApuracaoTest::SetUp();
        if (!Conn()) return;
        ArquivoTemporario("declaracao_");
    }
    // Opens the list and chooses the company in it, as the user does.
    void AbreEmpresa(int codigo)
    {
        AbreLista();
        Escolhe(codigo);
    }
    void Escolhe(int codigo)
    {
        std::vector<int> codigos;
        TQuery& q = lista->QryEmpresa;
        for (q.First(); !q.Eof(); q.Next()) codigos.push_back(q.FieldByName("CODIGO_EMPRESA").AsInteger());
        auto i = std::find(codigos.begin(), codigos.end(), codigo);
        ASSERT_NE(i, codigos.end()) << "company " << codigo << " not in the list";
        emit lista->cmbEmpresa->activated(static_cast<int>(i - codigos.begin()));
    }
    void Gera(int id, QLineEdit* TF_ApuracaoIcmsIPIDetalhe::*edit, TSpeedButton* TF_ApuracaoIcmsIPIDetalhe::*botao,
              const std::string& caminho)
    {
        NaJanela(id, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
            d.PageControl1->SetActivePage(d.TabSheet4);
            QLineEdit* e = d.*edit;
            d.PgcArquivos->SetActivePage(e->parentWidget());
            e->setText(QString::fromStdString(caminho));
            (d.*botao)->Click();
        });
    }
    std::string Carimbo(int id, const char* tipo)
    {
        return Scalar(std::string("SELECT concat_ws('|', COALESCE(usuario_geracao_") + tipo +
                      " = upper(session_user::text), false), data_geracao_" + tipo +
                      " IS NOT NULL) FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = " + std::to_string(id));
    }
    std::vector<std::string> Linhas() { return test::Linhas(test::ReadFile(arquivo)); }
};

const std::string Z12 = "000000000000";

TEST_F(LancadorDmaDime, DmaOfTheBahiaCompanyIsWrittenAndStamped)
{
    if (!Conn()) GTEST_SKIP();
    AbreEmpresa(20);
    Gera(4301, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmDma, &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoDMA, arquivo);
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Processamento Concluído!"});
    const std::vector<std::string> l = Linhas();
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[0], "00" "DMA  " "O" "52998224725" "Beatriz Contadora" + std::string(18, ' ') + "2000");
    EXPECT_EQ(l[1].substr(0, 28), "01" "2025" "10" "12345663" "NNNN" "01102025");
    // The purchase of 800.00 from São Paulo, by state; the sales by destination.
    EXPECT_NE(std::find(l.begin(), l.end(), "08" "2025" "10" "12345663" "SP" "000000080000" "000000080000" + Z12 + Z12 + Z12),
              l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "09" "2025" "10" "12345663" "BA" + Z12 + "000000050000" + Z12 +
                                                 "000000050000" + Z12 + Z12),
              l.end());
    // Assessment of October: debits 210.00, credits 96.00, to pay 114.00.
    EXPECT_NE(std::find(l.begin(), l.end(), "14" "2025" "10" "12345663" "000000021000" + Z12 + Z12 + "000000009600" +
                                                 Z12 + Z12 + Z12),
              l.end());
    EXPECT_EQ(l.back(), "99" "00001");
    EXPECT_EQ(Carimbo(4301, "dma"), "t|t");
}

TEST_F(LancadorDmaDime, DmaFailureStampsNothing)
{
    if (!Conn()) GTEST_SKIP();
    AbreEmpresa(20);
    const korvo::test::PastaTemporaria temporaria;
    Gera(4301, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmDma, &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoDMA,
         temporaria.Arquivo("korvo-sem-pasta/ADMA.txt"));
    EXPECT_EQ(erros.size(), 1u);
    EXPECT_TRUE(Mensagens().empty());
    EXPECT_EQ(Carimbo(4301, "dma"), "f|f");
}

TEST_F(LancadorDmaDime, DimeWindowStampsOnlyAfterAFileWasWritten)
{
    if (!Conn()) GTEST_SKIP();
    AbreEmpresa(21);
    // Closed without generating: no file, no stamp.
    TForm::QueueModalScript([](TForm& f) { f.close(); });
    Gera(4302, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmDIME, &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoDIME, arquivo);
    EXPECT_EQ(Carimbo(4302, "dime"), "f|f");
    EXPECT_FALSE(std::ifstream(arquivo).good());

    TForm::QueueModalScript([](TForm& f) {
        auto& j = dynamic_cast<TF_ExportacaoDIME&>(f);
        j.B_Visualiza->click();
        j.close();
    });
    Gera(4302, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmDIME, &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoDIME, arquivo);
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(Carimbo(4302, "dime"), "t|t");
    const std::vector<std::string> l = Linhas();
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[0], "20" "  " "11144477735" "Carlos Contador" + std::string(35, ' '));
    EXPECT_EQ(l[1].substr(0, 13), "21" "00" "255123450");
    EXPECT_NE(std::find(l.begin(), l.end(), "25" "04" "010" "00000000000017100"), l.end());
    EXPECT_EQ(l.back().substr(0, 4), "99  ");
}

// The period window is kept between companies: the declaration pages follow
// the company's state, and the tab bar shows no gap where a page went away.
TEST_F(LancadorDmaDime, DeclarationPagesFollowTheStateOfEachCompanyChosen)
{
    if (!Conn()) GTEST_SKIP();
    struct Caso { int empresa; int periodo; bool dime; bool dma; bool dief; };
    const Caso casos[] = {{21, 4302, true, false, false}, {22, 4401, false, false, true}, {20, 4301, false, true, false},
                          {21, 4302, true, false, false}, {1, 1, false, false, false}};
    AbreLista();
    for (const Caso& c : casos) {
        SCOPED_TRACE("company " + std::to_string(c.empresa));
        Escolhe(c.empresa);
        NaJanela(c.periodo, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
            d.PageControl1->SetActivePage(d.TabSheet4);
            QApplication::processEvents();
            TPageControl* p = d.PgcArquivos;
            EXPECT_EQ(p->isTabVisible(p->indexOf(d.tbsDIME)), c.dime);
            EXPECT_EQ(p->isTabVisible(p->indexOf(d.tbsDMA)), c.dma);
            EXPECT_EQ(p->isTabVisible(p->indexOf(d.tbsDIEF)), c.dief);
            // Each tab shown starts where the one before it ends and answers a click.
            int fim = -1;
            for (int i = 0; i < p->count(); ++i) {
                const QRect r = p->tabBar()->tabRect(i);
                if (!p->isTabVisible(i)) {
                    EXPECT_EQ(r.width(), 0) << "tab " << i;
                    continue;
                }
                if (fim >= 0) {
                    EXPECT_EQ(r.left(), fim + 1) << "gap before tab " << i;
                }
                EXPECT_EQ(p->tabBar()->tabAt(r.center()), i);
                fim = r.right();
            }
        });
    }
}

// The same pages on their own: the period window sets them again on every
// opening, and a call that changes nothing must not undo the one before it.
TEST(PaginasDasDeclaracoes, PageShownAgainWhileTheWindowIsHiddenStaysDrawnAndClickable)
{
    Application().EnsureQt();
    QWidget janela;
    janela.resize(700, 200);
    auto* p = new TPageControl(&janela, "PgcArquivos");
    const char* nomes[] = {"TbsEFD", "TbsSintegra", "TbsGIA", "tbsDMA", "tbsDIME", "TbsPGVAT", "tbsDIEF"};
    for (const char* n : nomes) p->AddPage(n, n);
    p->resize(700, 200);
    QWidget* dma = p->Page("tbsDMA");
    QWidget* dime = p->Page("tbsDIME");
    p->SetTabVisible(dime, true);
    p->SetTabVisible(dma, false);
    janela.show();
    QApplication::processEvents();
    janela.hide();
    for (int vez = 0; vez < 2; ++vez) {
        p->SetTabVisible(dime, false);
        p->SetTabVisible(dma, true);
    }
    janela.show();
    QApplication::processEvents();
    const int i = p->indexOf(dma);
    const QRect r = p->tabBar()->tabRect(i);
    ASSERT_GT(r.width(), 0) << "the DMA page has no tab to click";
    EXPECT_EQ(p->tabBar()->tabAt(r.center()), i);
    EXPECT_EQ(p->tabBar()->tabRect(p->indexOf(dime)).width(), 0);
}

} // namespace
