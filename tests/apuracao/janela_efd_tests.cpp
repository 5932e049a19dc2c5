#include "JanelaApuracaoFixture.h"

#include "efd/current/U_DespachoEFD.h"
#include "core/DateTime.h"
#include "db/Query.h"

#include <QLineEdit>
#include <QWidget>

#include <cstdio>
#include <fstream>
#include <optional>

using namespace korvo;

namespace {

class LancadorEFD : public test::JanelaApuracaoTest {
protected:
    void SetUp() override
    {
        JanelaApuracaoTest::SetUp();
        if (!Conn()) return;
        arquivo = "/tmp/korvo_efd_" + DbName() + ".txt";
        std::remove(arquivo.c_str());
        // A generator of the test: records what it received and writes the
        // file, unless its window is to end without a file.
        RegistraGeradorEFD("019", [this](QWidget*, const TEntradaEFD& e) {
            recebido = e;
            if (gera) std::ofstream(e.CaminhoArquivo, std::ios::binary) << "|0000|019|\r\n";
            return gera;
        });
    }
    void TearDown() override
    {
        RegistraGeradorEFD("019", nullptr);
        if (!arquivo.empty()) std::remove(arquivo.c_str());
        JanelaApuracaoTest::TearDown();
    }
    // Clicks the EFD button of a period with a path typed.
    void Gera(int id, const std::string& caminho)
    {
        NaJanela(id, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
            d.PageControl1->SetActivePage(d.TabSheet4);
            d.EdtSalvarEmEFD->setText(QString::fromStdString(caminho));
            d.SpeedButton10->Click();
        });
    }
    std::string Carimbo(int id)
    {
        return Scalar("SELECT concat_ws('|', COALESCE(usuario_geracao_efd = upper(session_user::text), false), data_geracao_efd IS NOT NULL)"
                      " FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = " + std::to_string(id));
    }
    void NotaOutubro(const std::string& colunas, const std::string& valores)
    {
        Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, id_entidade, documento, data_emissao, " +
             colunas + ") VALUES (900, 1, 'S', 1, 900, '2025-10-10', " + valores + ")");
    }
    std::string arquivo;
    std::optional<TEntradaEFD> recebido;
    bool gera = true;
};

TEST_F(LancadorEFD, ClosedPeriodRunsTheGeneratorOfItsLayoutAndStampsIt)
{
    Exec("UPDATE korvo_fis.apuracao_icms SET codigo_conta_contabil = '1.1.01' WHERE id_apuracao_icms = 1");
    Exec("UPDATE korvo_fis.empresa SET gera_bloco_1010_efd_fiscal = 1 WHERE codigo_empresa = 1");
    AbreLista();
    Gera(1, arquivo);
    ASSERT_TRUE(recebido.has_value());
    EXPECT_EQ(recebido->CodigoEmpresa, 1);
    EXPECT_EQ(recebido->IdApuracaoIcms, 1);
    EXPECT_EQ(recebido->GeraBloco1010, 1);
    EXPECT_EQ(DateToStr(recebido->DataInicial), "01/10/2025");
    EXPECT_EQ(DateToStr(recebido->DataFinal), "31/10/2025");
    EXPECT_EQ(recebido->CaminhoArquivo, arquivo);
    EXPECT_EQ(recebido->ContaContabil.AsString(), "1.1.01");
    EXPECT_EQ(Carimbo(1), "t|t");
    EXPECT_EQ(Scalar("SELECT convert_from(arquivo_efd_fiscal, 'UTF8') FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 1"),
              "|0000|019|\r\n");
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(LancadorEFD, RefusalsStopBeforeTheGenerator)
{
    struct Caso { const char* nome; std::function<void()> prepara; int id; std::string caminho; std::string mensagem; std::string carimbo; } casos[] = {
        {"open period", [] {}, 2, "x",
         "Atenção! Para gerar o Arquivo EFD é necessário que a Apuração ICMS para este período esteja Fechada! Por favor, verifique! ",
         "f|f"},
        {"notes being typed", [this] { NotaOutubro("situacao", "'D'"); }, 1, "x",
         "Não é possível gerar o arquivo EFD. O período possui Notas \"Em Digitação\" e \"Em Processamento\" ! "
         "Favor verificar as notas com problema, apurar e tentar novamente!",
         "f|f"},
        {"contingency, answered No", [this] { NotaOutubro("forma_emissao, situacao_nfe", "'2', 'P'"); DialogService::Instance().QueueAnswer(mrNo); },
         1, "x", "Encontramos notas em Contingência no período não autorizadas! Deseja continuar? ", "f|f"},
        {"layout without a generator",
         [this] { Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final,"
                       " crc_contador, devolucao_saida_debito_e110, data_fechamento, usuario_fechamento)"
                       " VALUES (80, 1, 'P', '2016-01-01', '2016-01-31', 'SP1', 0, '2016-02-10', 'KORVO')"); },
         80, "x", "Não há gerador do arquivo EFD para a versão 010 do leiaute.", "f|f"},
        // The dispatcher's own refusal returns normally, and nothing is stamped either.
        {"no path", [] {}, 1, "  ", "Por favor especifique o arquivo antes de continuar.", "f|f"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Exec("DELETE FROM korvo_nfe.nota_fiscal WHERE id_nota_fiscal = 900");
        Exec("UPDATE korvo_fis.apuracao_icms SET usuario_geracao_efd = NULL, data_geracao_efd = NULL");
        DialogService::Instance().Reset();
        recebido.reset();
        c.prepara();
        AbreLista();
        Gera(c.id, c.caminho);
        EXPECT_FALSE(recebido.has_value());
        ASSERT_FALSE(Mensagens().empty());
        EXPECT_EQ(Mensagens().front(), c.mensagem);
        EXPECT_EQ(Carimbo(c.id), c.carimbo);
        delete lista;
        lista = nullptr;
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The generator window closed without a file written (cancelled, or its run
// failed): neither the stamp nor the file that was already at the path is kept.
TEST_F(LancadorEFD, AWindowThatWroteNoFileStampsNothing)
{
    std::ofstream(arquivo, std::ios::binary) << "|0000|anterior|\r\n";
    gera = false;
    AbreLista();
    Gera(1, arquivo);
    EXPECT_TRUE(recebido.has_value());
    EXPECT_EQ(Carimbo(1), "f|f");
    EXPECT_EQ(Scalar("SELECT arquivo_efd_fiscal IS NULL FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 1"), "t");
    EXPECT_TRUE(erros.empty()) << erros.front();

    // A later run that writes the file stamps the period.
    gera = true;
    Gera(1, arquivo);
    EXPECT_EQ(Carimbo(1), "t|t");
    EXPECT_EQ(Scalar("SELECT convert_from(arquivo_efd_fiscal, 'UTF8') FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 1"),
              "|0000|019|\r\n");
}

TEST_F(LancadorEFD, ContingencyAnsweredYesGoesOn)
{
    NotaOutubro("forma_emissao, situacao_nfe", "'2', 'P'");
    DialogService::Instance().QueueAnswer(mrYes);
    AbreLista();
    Gera(1, arquivo);
    EXPECT_TRUE(recebido.has_value());
    EXPECT_EQ(Carimbo(1), "t|t");
    EXPECT_TRUE(erros.empty()) << erros.front();
}

TEST_F(LancadorEFD, DeclarationLaunchersRefuseAnOpenPeriodAndAPathMissing)
{
    using Botao = TSpeedButton* TF_ApuracaoIcmsIPIDetalhe::*;
    using Caminho = QLineEdit* TF_ApuracaoIcmsIPIDetalhe::*;
    const std::string semCaminho = "Por favor especifique o caminho do arquivo antes de continuar.";
    const std::string semArquivo = "Por favor especifique o arquivo antes de continuar.";
    struct Caso { const char* arquivo; Botao botao; Caminho caminho; std::string vazio; bool carimbaSemCaminho; } casos[] = {
        {"SINTEGRA", &TF_ApuracaoIcmsIPIDetalhe::SpeedButton12, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmSintegra, semCaminho, false},
        {"DMA", &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoDMA, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmDma, semArquivo, false},
        {"DIME", &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoDIME, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmDIME, semArquivo, false},
        {"PGVAT", &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoPGVAT, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmPGVAT, semArquivo, true},
        {"DIEF", &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoDIEF, &TF_ApuracaoIcmsIPIDetalhe::edtSalvarEmDIEF, semArquivo, false},
    };
    // The GIA has its generator (its launcher's own tests cover it).
    // Every page shows, whatever the company's state, for the button to be clicked.
    AbreLista();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.arquivo);
        std::string kind = c.arquivo;
        auto gera = [&](int id, const char* caminho) {
            DialogService::Instance().Reset();
            NaJanela(id, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
                d.PageControl1->SetActivePage(d.TabSheet4);
                QLineEdit* e = d.*c.caminho;
                d.PgcArquivos->SetTabVisible(e->parentWidget(), true);
                d.PgcArquivos->SetActivePage(e->parentWidget());
                e->setText(caminho);
                (d.*c.botao)->Click();
            });
            return Mensagens().empty() ? std::string() : Mensagens().front();
        };
        auto carimbo = [&] {
            return Scalar("SELECT usuario_geracao_" + kind + " IS NOT NULL FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 1");
        };
        EXPECT_EQ(gera(2, "x"), "Atenção! Para gerar o Arquivo " + kind +
                                    " é necessário que a Apuração ICMS para este período esteja Fechada! Por favor, verifique! ");
        EXPECT_EQ(gera(1, " "), c.vazio);
        EXPECT_EQ(carimbo(), c.carimbaSemCaminho ? "t" : "f");
        // The DMA and the DIME have their generators (their launchers' own tests cover them).
        if (kind == "DMA" || kind == "DIME") continue;
        EXPECT_EQ(gera(1, "/tmp/x.txt"), "Não há gerador do arquivo " + kind + " disponível.");
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

} // namespace
