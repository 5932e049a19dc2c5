/*
 * Drives the Sintegra and PGVAT buttons of the period window against a database and a temporary
 * folder. Both tests click their button twice on period 1: the first run closes the generator
 * window unused and expects the stamp "f|f", the second generates and expects "t|t" and a file.
 * Clica queues a script and clicks, the script acts on the opened window, and Carimbo reads the
 * row back. The unused run has to come first, as nothing clears the stamp between them.
 */
#include "JanelaApuracaoFixture.h"

#include "declarations/windows/U_ExportacaoPGVAT.h"
#include "declarations/windows/U_ExportacaoSintegra.h"
#include "core/TextFile.h"
#include "db/Query.h"
#include "support/Files.h"

#include <QLineEdit>
#include <QToolButton>

#include <filesystem>

using namespace korvo;

namespace {

namespace fs = std::filesystem;

// The Sintegra and PGVAT buttons of the period window: the window they open,
// what it receives, and the stamp written only when it wrote its file.
class LancadorDeclaracoes : public test::JanelaApuracaoTest {
protected:
    void SetUp() override
    {
        JanelaApuracaoTest::SetUp();
        // Without a connection pasta stays empty, and the remove_all in TearDown finds nothing to
        // delete.
        if (!Conn()) return;
        pasta = temporaria_.caminho / ("declaracoes_" + DbName());
        // A file left by an interrupted run would break the check that closing unused writes none.
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        DialogService::Instance().SetScripted(true);
    }
    void TearDown() override
    {
        fs::remove_all(pasta);
        DialogService::Instance().SetScripted(false);
        JanelaApuracaoTest::TearDown();
    }
    std::string Carimbo(const std::string& tipo, int id)
    {
        // concat_ws skips nulls, so without COALESCE a row with no user would give "f" instead of
        // "f|f". The user must match the session's in upper case.
        return Scalar("SELECT concat_ws('|', COALESCE(usuario_geracao_" + tipo + " = upper(session_user::text), false), data_geracao_" +
                      tipo + " IS NOT NULL) FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = " + std::to_string(id));
    }
    // Clicks a button of the period's files page with a path typed; the
    // generator window runs its script when it shows.
    void Clica(int id, QLineEdit* TF_ApuracaoIcmsIPIDetalhe::*edit, TSpeedButton* TF_ApuracaoIcmsIPIDetalhe::*botao,
               const std::string& caminho, std::function<void(TForm&)> gerador)
    {
        NaJanela(id, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
            d.PageControl1->SetActivePage(d.TabSheet4);
            QLineEdit* e = d.*edit;
            d.PgcArquivos->SetTabVisible(e->parentWidget(), true);
            d.PgcArquivos->SetActivePage(e->parentWidget());
            e->setText(QString::fromStdString(caminho));
            TForm::QueueModalScript(gerador);
            (d.*botao)->Click();
        });
    }
    fs::path pasta;
};

TEST_F(LancadorDeclaracoes, SintegraWindowReceivesThePeriodAndItsFileStampsIt)
{
    const std::string arquivo = (pasta / "Sintegra-10.txt").string();
    AbreLista();
    bool visto = false;
    // Closed without generating: no stamp.
    Clica(1, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmSintegra, &TF_ApuracaoIcmsIPIDetalhe::SpeedButton12, arquivo,
          [&](TForm& f) {
              auto& w = dynamic_cast<TF_ExportacaoSintegra&>(f);
              visto = true;
              EXPECT_EQ(w.v_empresa, 1);
              EXPECT_EQ(DateToStr(w.v_data_inicial), "01/10/2025");
              EXPECT_EQ(DateToStr(w.v_data_final), "31/10/2025");
              EXPECT_EQ(w.v_arquivo, arquivo);
              EXPECT_EQ(w.v_uf_empresa, "SP");
              w.Close();
          });
    // Had the window never opened, the checks in the script would be skipped and the stamp would
    // still read "f|f".
    EXPECT_TRUE(visto);
    EXPECT_EQ(Carimbo("sintegra", 1), "f|f");
    EXPECT_FALSE(fs::exists(arquivo));

    // Generated: the file and the stamp.
    Clica(1, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmSintegra, &TF_ApuracaoIcmsIPIDetalhe::SpeedButton12, "  " + arquivo,
          [&](TForm& f) {
              auto& w = dynamic_cast<TF_ExportacaoSintegra&>(f);
              w.B_Visualiza->click();
              w.Close();
          });
    // The streamed erros.front() is evaluated only when the expectation fails, so an empty list is
    // never read.
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(Carimbo("sintegra", 1), "t|t");
    // The path was typed with two leading spaces; the file must be at the path without them.
    ASSERT_TRUE(fs::exists(arquivo));
    const std::string bytes = test::ReadFile(arquivo);
    EXPECT_EQ(bytes.substr(0, 2), "10");
    // The last byte is a digit, so no line break may follow the last record.
    EXPECT_EQ(bytes.back(), '2');
}

TEST_F(LancadorDeclaracoes, PGVATWindowReceivesThePeriodAndItsFileStampsIt)
{
    const std::string arquivo = (pasta / "PGVAT-10.txt").string();
    AbreLista();
    Clica(1, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmPGVAT, &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoPGVAT, arquivo,
          [&](TForm& f) {
              auto& w = dynamic_cast<TF_ExportacaoPGVAT&>(f);
              EXPECT_EQ(w.v_CodigoEmpresa, 1);
              EXPECT_EQ(w.v_idApuracaoIcms, 1);
              w.Close();
          });
    EXPECT_EQ(Carimbo("pgvat", 1), "f|f");

    Clica(1, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmPGVAT, &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoPGVAT, arquivo,
          [&](TForm& f) {
              auto& w = dynamic_cast<TF_ExportacaoPGVAT&>(f);
              // Queued before the click, so the answer is ready if generating asks a question.
              DialogService::Instance().QueueAnswer(mrNo);
              w.B_Imprime->click();
              w.Close();
          });
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(Carimbo("pgvat", 1), "t|t");
    std::string erro, texto;
    ASSERT_TRUE(ReadTextLines(arquivo, erro, texto)) << erro;
    // 27 characters of leading fields and bars plus the 17 of the name make 44; what follows is
    // not compared.
    EXPECT_EQ(texto.substr(0, 44), "0000|PRODCRED|01|01|102025|Comercial Exemplo");
}

} // namespace
