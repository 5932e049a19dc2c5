#include "apuracao/JanelaApuracaoFixture.h"

#include "declarations/windows/U_GeracaoGIA.h"
#include "GiaFixture.h"
#include "support/Files.h"

#include <QLineEdit>
#include <QToolButton>

#include <cstdio>
#include <fstream>

using namespace korvo;

namespace {

// The GIA button of the period window over the demo (company 1, SP,
// preference version 0210; October closed, November open).
class LancadorGIA : public test::JanelaApuracaoTest {
protected:
    void SetUp() override
    {
        JanelaApuracaoTest::SetUp();
        if (!Conn()) return;
        ArquivoTemporario("novagia_");
    }
    // Clicks the GIA button of a period with a path typed; a window the
    // launcher shows runs the script given.
    void Gera(int id, const std::string& caminho, std::function<void(TF_GeracaoGIA&)> naJanelaGIA = nullptr)
    {
        NaJanela(id, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
            d.PageControl1->SetActivePage(d.TabSheet4);
            d.PgcArquivos->SetTabVisible(d.EdtSalvarEmGIA->parentWidget(), true);
            d.PgcArquivos->SetActivePage(d.EdtSalvarEmGIA->parentWidget());
            d.EdtSalvarEmGIA->setText(QString::fromStdString(caminho));
            if (naJanelaGIA)
                TForm::QueueModalScript([naJanelaGIA](TForm& f) {
                    auto& janela = dynamic_cast<TF_GeracaoGIA&>(f);
                    naJanelaGIA(janela);
                    janela.close();
                });
            d.b_GerarArquivoGIA->Click();
        });
    }
    std::string Carimbo(int id)
    {
        return Scalar("SELECT concat_ws('|', COALESCE(usuario_geracao_gia = upper(session_user::text), false), "
                      "data_geracao_gia IS NOT NULL) FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = " +
                      std::to_string(id));
    }
};

} // namespace

TEST_F(LancadorGIA, SaoPauloPeriodGeneratesAtOnceAndIsStamped)
{
    AbreLista();
    Gera(1, "  " + arquivo + " ");
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Processamento Concluído!"});
    const std::vector<std::string> linhas = test::Linhas(test::ReadFile(arquivo));
    ASSERT_EQ(linhas.size(), 2u);
    // October of the demo: master and header of a 0210 company; its previous balance is none.
    EXPECT_EQ(linhas[0].substr(0, 12), "01" "01" "20251001");
    EXPECT_EQ(linhas[0].substr(18), "0401" "0210" "0001");
    EXPECT_EQ(linhas[1].substr(0, 28), "05" "110042490114" "11222333000181");
    EXPECT_EQ(Carimbo(1), "t|t");
}

TEST_F(LancadorGIA, RefusalsAndFailuresStampNothing)
{
    AbreLista();
    Gera(2, arquivo);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{
                               "Atenção! Para gerar o Arquivo GIA é necessário que a Apuração ICMS para este período esteja "
                               "Fechada! Por favor, verifique! "});
    EXPECT_EQ(Carimbo(2), "f|f");

    DialogService::Instance().Reset();
    Gera(1, "   ");
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Por favor especifique o caminho do arquivo antes de continuar."});
    EXPECT_EQ(Carimbo(1), "f|f");

    // A folder that does not exist: the writer's error reaches the user, no stamp.
    DialogService::Instance().Reset();
    const korvo::test::PastaTemporaria temporaria;
    Gera(1, temporaria.Arquivo("korvo-sem-pasta/NOVAGIA-10.txt"));
    EXPECT_EQ(erros.size(), 1u);
    EXPECT_TRUE(Mensagens().empty());
    EXPECT_EQ(Carimbo(1), "f|f");
}

TEST_F(LancadorGIA, WindowsOfMsAndMtStampOnlyAfterAFileWasWritten)
{
    Exec("UPDATE korvo_fis.empresa SET uf = 'MS', inscricao_estadual = '28.345.678-7', versao_pref = '0100' "
         "WHERE codigo_empresa = 1");
    AbreLista();
    // Opened and closed without generating.
    bool mostrada = false;
    Gera(1, arquivo, [&](TF_GeracaoGIA& j) {
        mostrada = true;
        EXPECT_EQ(j.objectName().toStdString(), "F_ExportacaoNovaGIA");
        EXPECT_EQ(j.v_empresa, 1);
        EXPECT_EQ(j.v_arquivo, arquivo);
    });
    EXPECT_TRUE(mostrada);
    EXPECT_EQ(Carimbo(1), "f|f");
    EXPECT_FALSE(std::ifstream(arquivo).good());

    // Generated from the window, then closed.
    Gera(1, arquivo, [](TF_GeracaoGIA& j) { j.B_Imprime->click(); });
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(Carimbo(1), "t|t");
    const std::vector<std::string> linhas = test::Linhas(test::ReadFile(arquivo));
    ASSERT_FALSE(linhas.empty());
    EXPECT_EQ(linhas[0], "283456787" "2025" "00" "10" "1" "00" "0" "    " "  " "  " "0" "1" "    " "  " "0");
}
