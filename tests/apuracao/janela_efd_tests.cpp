#include "JanelaApuracaoFixture.h"

#include "efd/engine/U_ArquivoEFD.h"
#include "efd/windows/U_DespachoEFD.h"
#include "support/Files.h"
#include "core/DateTime.h"
#include "db/Query.h"

#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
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
        arquivo = temporaria_.Arquivo("korvo_efd_" + DbName() + ".txt");
        std::remove(arquivo.c_str());
        // A generator of the test: records what it received and writes the
        // file, unless its window is to end without a file.
        RegistraGeradorEFD("019", [this](QWidget*, const TEntradaEFD& e) {
            recebido = e;
            if (!gera) return false;
            TArquivoEFD a([](const std::string&, double) {});
            a.Criar(e.CaminhoArquivo);
            std::vector<std::string> campos{"0000"};  // the fields of `linha`, between its bars
            for (size_t i = 0, f; i <= linha.size(); i = f + 1) {
                f = std::min(linha.find('|', i), linha.size());
                campos.push_back(linha.substr(i, f - i));
            }
            a.GravarLinha(campos);
            a.Confirmar(e.RegistrarArquivo);
            return true;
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
    std::string linha = "019";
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
                       " VALUES (80, 1, 'P', '2015-01-01', '2015-01-31', 'SP1', 0, '2015-02-10', 'KORVO')"); },
         80, "x", "Não há gerador do arquivo EFD para a versão 009 do leiaute.", "f|f"},
        // The dispatcher's own refusal returns normally, and nothing is stamped either.
        {"no path", [] {}, 1, "  ", "Por favor especifique o arquivo antes de continuar.", "f|f"},
        // Block K is on in November: an order still open after the month's end stops the file.
        {"production order still open",
         [this] {
             Exec("UPDATE korvo_fis.apuracao_icms SET data_fechamento = '2025-12-05', usuario_fechamento = 'KORVO'"
                  " WHERE id_apuracao_icms = 2");
             Exec("INSERT INTO korvo_pcp.ordem_producao (id_ordem_producao, id_linha_producao, codigo_produto, data_abertura)"
                  " VALUES (6001, 1, 'P007', '2025-11-29 07:00')");
             Exec("INSERT INTO korvo_pcp.tabela_pcp (id_tabela_pcp, id_apuracao_icms, codigo_empresa, id_ordem_producao,"
                  " id_linha_producao, data_programacao) VALUES (6001, 2, 1, 6001, 1, '2025-11-29 07:00')");
         },
         2, "x",
         "Atenção! Para gerar o Arquivo EFD com a opção \"Gera Bloco K\" ativo é necessário que as Ordens de Produção do "
         "Período da Apuração estejam Fechadas!\r OPs: 6001-29/11/2025",
         "f|f"},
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

// The stamp and the stored copy are written with the file and only with it:
// the copy holds the file's very bytes, and a stamp that cannot be committed
// takes the new file back out, leaving the earlier one with its permissions.
TEST_F(LancadorEFD, TheStampAndTheStoredCopyGoWithTheFileOnly)
{
    std::ofstream(arquivo, std::ios::binary) << "|0000|anterior|\r\n";
    std::filesystem::permissions(arquivo, std::filesystem::perms(0640));
    // The commit of the stamp fails while the flag is set (a check deferred to the commit).
    Exec("CREATE TABLE falha_commit (ativo boolean)");
    Exec("INSERT INTO falha_commit VALUES (true)");
    Exec("CREATE FUNCTION recusa_no_commit() RETURNS trigger LANGUAGE plpgsql AS $$"
         " BEGIN IF (SELECT ativo FROM falha_commit) THEN RAISE EXCEPTION 'recusado no commit'; END IF; RETURN NULL; END $$");
    Exec("CREATE CONSTRAINT TRIGGER recusa AFTER UPDATE ON korvo_fis.apuracao_icms DEFERRABLE INITIALLY DEFERRED"
         " FOR EACH ROW EXECUTE FUNCTION recusa_no_commit()");
    linha = "019|Ação";
    AbreLista();
    Gera(1, arquivo);
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_NE(erros[0].find("recusado no commit"), std::string::npos) << erros[0];
    EXPECT_EQ(test::ReadFile(arquivo), "|0000|anterior|\r\n");
    EXPECT_EQ(std::filesystem::status(arquivo).permissions(), std::filesystem::perms(0640));
    EXPECT_TRUE(test::SobrasAoLado(arquivo).empty());
    EXPECT_EQ(Carimbo(1), "f|f");
    EXPECT_EQ(Scalar("SELECT arquivo_efd_fiscal IS NULL FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 1"), "t");

    // Committed: the file in place with the earlier permissions, its bytes in the row, the window shows the stamp.
    erros.clear();
    Exec("UPDATE falha_commit SET ativo = false");
    NaJanela(1, [&](TF_ApuracaoIcmsIPIDetalhe& d) {
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.EdtSalvarEmEFD->setText(QString::fromStdString(arquivo));
        d.SpeedButton10->Click();
        EXPECT_FALSE(Periodo().FieldByName("DATA_GERACAO_EFD").IsNull());
        EXPECT_FALSE(Periodo().UpdatesPending());
    });
    EXPECT_TRUE(erros.empty()) << erros.front();
    EXPECT_EQ(test::ReadFile(arquivo), "|0000|019|A\xE7\xE3o|\r\n");  // the authorities' code page
    EXPECT_EQ(std::filesystem::status(arquivo).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(Carimbo(1), "t|t");
    EXPECT_EQ(Scalar("SELECT encode(arquivo_efd_fiscal, 'hex') FROM korvo_fis.apuracao_icms WHERE id_apuracao_icms = 1"),
              "7c303030307c3031397c41e7e36f7c0d0a");
}

// Block K on: the open production orders of the period stop the file, listed
// by programming date, at most ten and then " e mais ..." (also after exactly
// ten); cancelled, closed and still-running orders and those of other months
// are not listed, and without block K the file goes on.
TEST_F(LancadorEFD, OpenProductionOrdersAreListedUpToTenThenEMais)
{
    Exec("UPDATE korvo_fis.apuracao_icms SET data_fechamento = '2025-12-05', usuario_fechamento = 'KORVO'"
         " WHERE id_apuracao_icms = 2");
    // A line whose orders still run long after the period.
    Exec("INSERT INTO korvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, dias_producao)"
         " VALUES (90, 1, 'Cura longa', 99999)");
    auto ordem = [this](int id, int linha, const std::string& data, const std::string& extra, const std::string& valores) {
        const std::string n = std::to_string(id);
        Exec("INSERT INTO korvo_pcp.ordem_producao (id_ordem_producao, id_linha_producao, codigo_produto, data_abertura)"
             " VALUES (" + n + ", " + std::to_string(linha) + ", 'P007', '" + data + "')");
        Exec("INSERT INTO korvo_pcp.tabela_pcp (id_tabela_pcp, id_apuracao_icms, codigo_empresa, id_ordem_producao,"
             " id_linha_producao, data_programacao" + extra + ") VALUES (" + n + ", 2, 1, " + n + ", " +
             std::to_string(linha) + ", '" + data + "'" + valores + ")");
    };
    // Earlier than every open order, so that any of them listed would come first.
    ordem(6090, 1, "2025-11-01 06:00", ", situacao", ", 'C'");
    ordem(6091, 1, "2025-11-01 06:00", ", data_fechamento", ", '2025-11-02'");
    ordem(6092, 90, "2025-11-01 06:00", "", "");
    ordem(6093, 1, "2025-10-31 06:00", "", "");
    const std::string mensagem = "Atenção! Para gerar o Arquivo EFD com a opção \"Gera Bloco K\" ativo é necessário que as "
                                 "Ordens de Produção do Período da Apuração estejam Fechadas!\r OPs: ";
    // Order 6100 + i is programmed on day 20 - i, so the list goes by date, not by number:
    // the first k by date of n orders.
    auto primeiras = [](int n, int k) {
        std::string r;
        for (int i = n; i > n - k; --i) {
            char op[32];
            std::snprintf(op, sizeof op, "%d-%02d/11/2025", 6100 + i, 20 - i);
            r += std::string(r.empty() ? "" : ", ") + op;
        }
        return r;
    };
    struct Caso { int abertas; std::string lista; } casos[] = {
        {1, "6101-19/11/2025"},
        {9, primeiras(9, 9)},
        {10, primeiras(10, 10) + " e mais ..."},
        {11, "6111-09/11/2025, 6110-10/11/2025, 6109-11/11/2025, 6108-12/11/2025, 6107-13/11/2025, 6106-14/11/2025, "
             "6105-15/11/2025, 6104-16/11/2025, 6103-17/11/2025, 6102-18/11/2025 e mais ..."},
        {13, primeiras(13, 10) + " e mais ..."},
    };
    int criadas = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.abertas) + " open orders");
        for (; criadas < c.abertas; ++criadas) {
            char data[32];
            std::snprintf(data, sizeof data, "2025-11-%02d 07:00", 19 - criadas);
            ordem(6101 + criadas, 1, data, "", "");
        }
        DialogService::Instance().Reset();
        recebido.reset();
        AbreLista();
        Gera(2, arquivo);
        EXPECT_FALSE(recebido.has_value());
        ASSERT_FALSE(Mensagens().empty());
        EXPECT_EQ(Mensagens().front(), mensagem + c.lista);
        EXPECT_EQ(DialogService::Instance().Shown().front().type, TMsgDlgType::Error);
        EXPECT_EQ(Carimbo(2), "f|f");
        delete lista;
        lista = nullptr;
    }

    // Without block K the orders stop nothing.
    Exec("UPDATE korvo_fis.apuracao_icms SET gera_bloco_k = 0 WHERE id_apuracao_icms = 2");
    DialogService::Instance().Reset();
    AbreLista();
    Gera(2, arquivo);
    EXPECT_TRUE(recebido.has_value());
    EXPECT_EQ(Carimbo(2), "t|t");
    EXPECT_TRUE(erros.empty()) << erros.front();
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
    struct Caso { const char* arquivo; Botao botao; Caminho caminho; std::string vazio; } casos[] = {
        {"SINTEGRA", &TF_ApuracaoIcmsIPIDetalhe::SpeedButton12, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmSintegra, semCaminho},
        {"DMA", &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoDMA, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmDma, semArquivo},
        {"DIME", &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoDIME, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmDIME, semArquivo},
        {"PGVAT", &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoPGVAT, &TF_ApuracaoIcmsIPIDetalhe::EdtSalvarEmPGVAT, semArquivo},
        {"DIEF", &TF_ApuracaoIcmsIPIDetalhe::b_GerarArquivoDIEF, &TF_ApuracaoIcmsIPIDetalhe::edtSalvarEmDIEF, semArquivo},
    };
    // Every declaration has its generator (the launchers' own tests cover them).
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
        // a declaration of a single state is refused for a company of São Paulo
        const std::string outroEstado = kind == "DMA" ? "BA" : kind == "DIME" ? "SC" : kind == "DIEF" ? "PA" : "";
        if (!outroEstado.empty()) {
            EXPECT_EQ(gera(1, "/nao/gerado.txt"), "Atenção! O Arquivo " + kind + " é entregue somente por empresas de " +
                                                     outroEstado + ". Por favor, verifique!");
        }
        // No file was written, so no stamp.
        EXPECT_EQ(carimbo(), "f");
    }
    EXPECT_TRUE(erros.empty()) << erros.front();
}

} // namespace
