#include "core/Exceptions.h"
#include "db/Query.h"
#include "efd/windows/U_ExportacaoEFD318.h"
#include "efd/engine/U_GeradorEFD.h"
#include "frame/U_Preview.h"
#include "report/Report.h"
#include "support/Files.h"
#include "support/PgTest.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "NovembroDoDemo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace korvo;

namespace {

const char* const kSemConfiguracao =
    "Não existe Configuração do Exercício cadastrada para o Ano relativo ao período selecionado! ";
const char* const kPergunta = "O arquivo foi gerado com algumas Inconsistências! Deseja visualizá-las ?";

// The run's own queries, and a stand-in for the 0100 check, so that the run
// is tested apart from the record queries.
TCatalogoEFD CatalogoDoTeste()
{
    TCatalogoEFD c;
    DefinirConsultasGeracao(c);
    c.Definir("Q_Registro0100",
              "SELECT '0100' REG FROM KORVO_FIS.APURACAO_ICMS WHERE ID_APURACAO_ICMS = :id_apuracao_icms");
    // the opening record for the purpose 0 alone
    c.Definir("Q_Registro0000", "SELECT '0000' REG FROM KORVO_FIS.APURACAO_ICMS WHERE ID_APURACAO_ICMS = "
                                ":id_apuracao_icms AND CAST(:codigo_finalidade AS integer) = 0");
    return c;
}

// The blocks as bare frames; the run's order is what is under test.
class GeradorDoTeste : public TGeradorEFD, public TJanelaGeradorEFD {
public:
    explicit GeradorDoTeste(const TCatalogoEFD& c) : TGeradorEFD(c) { Janela = this; }
    std::vector<std::string> passos;
    bool falharNoBlocoD = false;

    void Bloco0() override { Frame('0'); }
    void BlocoB() override { Frame('B'); }
    void BlocoC() override { Frame('C'); }
    void BlocoD() override
    {
        if (falharNoBlocoD) {
            Arquivo().AbrirBloco('D', false);
            throw EDatabaseError("falha no bloco D");
        }
        Frame('D');
    }
    void BlocoE() override { Frame('E'); }
    void BlocoG() override { Frame('G'); }
    void BlocoH() override { Frame('H'); }
    void BlocoK() override { Frame('K'); }
    void Bloco1() override { Frame('1'); }
    void RegistrarCodigosInventario() override { passos.push_back("inventario"); }
    void ResolverTabelaPreco() override { passos.push_back("tabela"); }
    void PostarInventarioEditado() override { passos.push_back("postar"); }

private:
    void Frame(char b)
    {
        passos.push_back(std::string(1, b));
        Arquivo().AbrirBloco(b, false);
        Arquivo().FecharBloco(b);
    }
};

class GeracaoEFD : public korvo::test::PgDemoTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgDemoTest::SetUp();
        Application().EnsureQt();
        DialogService::Instance().Reset();
        TForm::ClearModalScripts();
        caminho = temporaria_.Arquivo("efd_geracao_" + DbName() + ".txt");
    }
    void TearDown() override
    {
        std::remove(caminho.c_str());
        DialogService::Instance().Reset();
        PgDemoTest::TearDown();
    }

    void Preparar(TGeradorEFD& g, int idApuracao = 2)
    {
        test::NovembroDoDemo(g, caminho, idApuracao);
    }

    std::string Chave(int chave, const std::string& filtro = "")
    {
        return Scalar("SELECT string_agg(numero::text, ',' ORDER BY numero) FROM korvo.clausula_in WHERE chave = " +
                      std::to_string(chave) + filtro);
    }

    std::vector<std::string> Textos()
    {
        std::vector<std::string> t;
        for (const auto& d : DialogService::Instance().Shown()) t.push_back(d.text);
        return t;
    }

    // A second establishment of company 1 (same CNPJ and state registration)
    // and another company of the same CNPJ with another registration.
    void Estabelecimentos()
    {
        Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, inscricao_estadual, uf) "
             "VALUES (2, 'Filial', '11222333000181', '110042490114', 'SP'), "
             "(3, 'Outra IE', '11222333000181', '999999999999', 'SP')");
    }

    void NotaSaidaECF(int id, int empresa, const std::string& serie, int sequencial)
    {
        Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, "
             "id_entidade, modelo, serie, documento, data_emissao, registro_efd) VALUES (" +
             std::to_string(id) + ", " + std::to_string(empresa) + ", 'S', " + std::to_string(sequencial) +
             ", 4, '2D', '" + serie + "', " + std::to_string(id) + ", '2025-11-30 18:00:00', 'C400')");
        Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, codigo_material, descricao, cfop, cst_icms) VALUES (" +
             std::to_string(id) + ", 1, 1, 'Arroz', 5102, '000')");
    }

    void NotaEntradaDifal(int id, int empresa, int sequencial, const std::string& registro, int categoria,
                          const std::string& ajuste)
    {
        Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, "
             "id_entidade, serie, documento, data_emissao, data_saida_entrada, registro_efd, categoria, "
             "cod_ajuste_difal, emitente) VALUES (" +
             std::to_string(id) + ", " + std::to_string(empresa) + ", 'E', " + std::to_string(sequencial) +
             ", 6, '7', " + std::to_string(id) + ", '2025-11-20', '2025-11-21', '" + registro + "', " +
             std::to_string(categoria) + ", " + (ajuste.empty() ? "NULL" : "'" + ajuste + "'") + ", 'T')");
        Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, codigo_material, descricao, cfop, "
             "aliquota_icms_diferencial, valor_icms_diferencial, cst_icms) VALUES (" +
             std::to_string(id) + ", 1, 5, 'Caixa', 2556, 6, 12, '090')");
    }

    std::string caminho;
};

} // namespace

TEST_F(GeracaoEFD, KeysOfTheRunCoverEveryEstablishmentOfTheSameRegistration)
{
    Estabelecimentos();
    Exec("UPDATE korvo_fis.empresa SET gerar_registro_c197 = 1, gerar_registro_d197 = 1 WHERE codigo_empresa IN (1, 2, 3)");
    Exec("INSERT INTO korvo_fin.pdv (sequencial_pdv, codigo_empresa, codigo_pdv, serie_nota) VALUES (901, 1, '901', 'E7')");
    NotaSaidaECF(9001, 1, "E7", 901);   // series of an equipment: not listed
    NotaSaidaECF(9002, 2, "E9", 902);   // second establishment, unknown series
    NotaSaidaECF(9003, 3, "E9", 903);   // other registration: outside the file
    NotaEntradaDifal(9101, 2, 911, "C100", 1, "");          // no code anywhere
    NotaEntradaDifal(9102, 1, 912, "C100", 2, "");          // the category's code
    NotaEntradaDifal(9103, 1, 913, "C100", 1, "SP000207");  // the document's code
    NotaEntradaDifal(9104, 1, 914, "D100", 1, "");          // D100 without code
    NotaEntradaDifal(9105, 3, 915, "C100", 1, "");          // other registration
    // Rows a previous run of this session left are emptied first.
    Exec("INSERT INTO korvo.clausula_in (chave, numero) VALUES (20, 77), (12, 1), (16, 1), (7, 5)");
    Exec("INSERT INTO korvo.clausula_in (chave, caracter, numero) VALUES (2, 'C100', 9)");

    const TCatalogoEFD c = CatalogoDoTeste();
    GeradorDoTeste g(c);
    Preparar(g);
    DialogService::Instance().QueueAnswer(mrNo);
    GerarComMensagens(g, nullptr);

    EXPECT_EQ(Chave(20), "1,2");
    // The test's documents among those of the demo month.
    const std::string meus = " AND numero BETWEEN 900 AND 999";
    EXPECT_EQ(Chave(12, meus), "902");
    EXPECT_EQ(Chave(16, meus), "911,914");
    EXPECT_EQ(Chave(7), "");
    EXPECT_EQ(Scalar("SELECT count(*) FROM korvo.clausula_in WHERE chave = 2 AND caracter = 'C100'"), "0");
    EXPECT_EQ(g.passos, (std::vector<std::string>{"0", "B", "C", "D", "E", "G", "H", "K", "1"}));

    // The inconsistency list names the ECF note and the two entry notes.
    TQuery q;
    q.SQL().SetText(c.Sql("Q_Inscricao"));
    q.ParamByName("data_inicial").SetDate(EncodeDate(2025, 11, 1));
    q.ParamByName("data_final").SetDate(EncodeDate(2025, 11, 30));
    q.Open();
    std::vector<std::string> linhas;
    for (; !q.Eof(); q.Next())
        if (q.FieldByName("CODIGO").AsString().rfind("9", 0) == 0 && q.FieldByName("CODIGO").AsString().size() == 4)
            linhas.push_back(q.FieldByName("RELATORIO").AsString().substr(0, 15) + "|" + q.FieldByName("CODIGO").AsString() +
                         "|" + q.FieldByName("NOME").AsString() + "|" + q.FieldByName("RG_INSCRICAO").AsString() + "|" +
                         q.FieldByName("CONTADOR").AsString());
    EXPECT_EQ(linhas, (std::vector<std::string>{
                          "Notas de Entrad|9101|7|Compra para revenda ou industrialização|1",
                          "Notas de Entrad|9104|7|Compra para revenda ou industrialização|1",
                          "Notas de Saída|9002|E9||1",
                      }));

    std::string texto = korvo::test::ReadFile(caminho);
    EXPECT_EQ(texto.rfind("|0001|1|\r\n|0990|2|\r\n|B001|1|", 0), 0u) << texto;
    EXPECT_NE(texto.find("|9999|"), std::string::npos);
    EXPECT_EQ(Textos(), (std::vector<std::string>{kPergunta, "Processamento Concluído!"}));
}

TEST_F(GeracaoEFD, WithoutPeriodConfigurationAnEarlierFileStaysAndTheRunEndsSilently)
{
    const TCatalogoEFD c = CatalogoDoTeste();
    GeradorDoTeste g(c);
    Preparar(g, 999);
    g.Opcoes.GerarBlocoH = true;
    std::ofstream(caminho, std::ios::binary) << "|0000|anterior|\r\n";
    EXPECT_THROW(GerarComMensagens(g, nullptr), EAbort);
    EXPECT_FALSE(g.Arquivo().Aberto());
    EXPECT_EQ(korvo::test::ReadFile(caminho), "|0000|anterior|\r\n");
    EXPECT_TRUE(korvo::test::SobrasAoLado(caminho).empty());
    EXPECT_FALSE(g.ArquivoGerado);
    EXPECT_TRUE(g.passos.empty());  // neither the inventory nor any block ran
    const auto& shown = DialogService::Instance().Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, kSemConfiguracao);
    EXPECT_EQ(shown[0].type, TMsgDlgType::Error);
    EXPECT_EQ(shown[0].buttons, mbOK);
    EXPECT_EQ(shown[1].text, "Erro ao tentar gerar o arquivo!");
    EXPECT_EQ(shown[1].type, TMsgDlgType::Warning);
    EXPECT_EQ(shown[1].buttons, mbOK);
    EXPECT_EQ(Chave(20), "1");  // keys written before the check stay
}

// A period whose 0000 query gives no row (here the stand-in's purpose 1)
// writes no file without its opening record: the run stops with a message.
TEST_F(GeracaoEFD, WithoutTheOpeningRecordNoFileIsWritten)
{
    const TCatalogoEFD c = CatalogoDoTeste();
    GeradorDoTeste g(c);
    Preparar(g, 2);
    g.Opcoes.Finalidade = 1;
    std::ofstream(caminho, std::ios::binary) << "|0000|anterior|\r\n";
    const TResultadoEFD r = g.Executar();
    EXPECT_TRUE(r.SemRegistro0000);
    EXPECT_FALSE(r.ArquivoGerado);
    EXPECT_EQ(korvo::test::ReadFile(caminho), "|0000|anterior|\r\n");
    EXPECT_TRUE(korvo::test::SobrasAoLado(caminho).empty());
    EXPECT_TRUE(g.passos.empty());
    EXPECT_THROW(GerarComMensagens(g, nullptr), EAbort);
    const auto& shown = DialogService::Instance().Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Não foi possível gerar o Registro 0000 do período! Verifique o período da apuração e o CEP "
                             "e a cidade da empresa.");
    EXPECT_EQ(shown[0].type, TMsgDlgType::Error);
    EXPECT_EQ(shown[1].text, "Erro ao tentar gerar o arquivo!");
}

TEST_F(GeracaoEFD, AFailingBlockLeavesTheEarlierFileAsItWasAndRaisesAgain)
{
    const TCatalogoEFD c = CatalogoDoTeste();
    GeradorDoTeste g(c);
    Preparar(g);
    g.falharNoBlocoD = true;
    std::ofstream(caminho, std::ios::binary) << "|0000|anterior|\r\n";
    try {
        GerarComMensagens(g, nullptr);
        FAIL() << "no exception";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "falha no bloco D");
    }
    EXPECT_FALSE(g.Arquivo().Aberto());
    EXPECT_EQ(korvo::test::ReadFile(caminho), "|0000|anterior|\r\n");  // the blocks before D went with the run
    EXPECT_TRUE(korvo::test::SobrasAoLado(caminho).empty());
    EXPECT_FALSE(g.ArquivoGerado);
    EXPECT_EQ(Textos(), (std::vector<std::string>{"Erro ao tentar gerar o arquivo!"}));

    // Without an earlier file none is left behind.
    std::remove(caminho.c_str());
    GeradorDoTeste k(c);
    Preparar(k);
    k.falharNoBlocoD = true;
    EXPECT_THROW(GerarComMensagens(k, nullptr), EDatabaseError);
    EXPECT_FALSE(std::filesystem::exists(caminho));
    EXPECT_TRUE(korvo::test::SobrasAoLado(caminho).empty());

    // A path that cannot be created goes the same way.
    GeradorDoTeste h(c);
    Preparar(h);
    h.Entrada.CaminhoArquivo = "/nao/existe/efd.txt";
    DialogService::Instance().Reset();
    EXPECT_ANY_THROW(GerarComMensagens(h, nullptr));
    EXPECT_TRUE(h.passos.empty());
    EXPECT_EQ(Textos(), (std::vector<std::string>{"Erro ao tentar gerar o arquivo!"}));
}

TEST_F(GeracaoEFD, InventoryStepsRunOnlyWithBlockHAndThePriceTableOnlyWhenItsBasisIsChosen)
{
    struct Caso {
        bool blocoH;
        bool editar;
        int valor;
        std::vector<std::string> antes;  // steps before block 0
    };
    const Caso casos[] = {
        {false, true, 2, {}},
        {true, false, 0, {"inventario"}},
        {true, true, 1, {"postar", "inventario"}},
        {true, false, 2, {"tabela", "inventario"}},
        {true, true, 2, {"tabela", "postar", "inventario"}},
    };
    const TCatalogoEFD c = CatalogoDoTeste();
    for (const Caso& k : casos) {
        GeradorDoTeste g(c);
        Preparar(g);
        g.Opcoes.GerarBlocoH = k.blocoH;
        g.Opcoes.EditarItensH010 = k.editar;
        g.Opcoes.ValorUnitario = k.valor;
        g.Opcoes.SeqTabelaPreco = 5;  // reset by the run, so the table is read from its edit again
        GerarComMensagens(g, nullptr);
        std::vector<std::string> antes(g.passos.begin(), g.passos.end() - 9);
        EXPECT_EQ(antes, k.antes) << k.blocoH << k.editar << k.valor;
        EXPECT_EQ(g.Opcoes.SeqTabelaPreco, 0);
    }
}

TEST_F(GeracaoEFD, InconsistenciesYesShowsTheReportNoSkipsIt)
{
    Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, tipo_pessoa, rg_inscricao, uf) "
         "VALUES (50, 50, 'Cliente Inválido', 'J', '123', 'SP')");
    const TCatalogoEFD c = CatalogoDoTeste();
    for (int resposta : {mrYes, mrNo}) {
        DialogService::Instance().Reset();
        // Lists the participant as the registration choice of block 0 does.
        struct Com7 : GeradorDoTeste {
            using GeradorDoTeste::GeradorDoTeste;
            void Bloco0() override
            {
                IncluirClausulaIN(7, "I", 50);
                GeradorDoTeste::Bloco0();
            }
        } gen(c);
        Preparar(gen);
        std::vector<std::string> paginas;
        std::unique_ptr<TReport> relatorio;
        bool previewAberto = false;
        if (resposta == mrYes)
            TForm::QueueModalScript([&](TForm& f) {
                auto* p = dynamic_cast<TF_Preview*>(&f);
                previewAberto = p != nullptr;
                if (relatorio) {
                    relatorio->Prepare();
                    paginas = relatorio->PageTexts();
                }
                f.close();
            });
        DialogService::Instance().QueueAnswer(resposta);
        GerarComMensagens(gen, nullptr, relatorio);
        EXPECT_EQ(Textos(), (std::vector<std::string>{kPergunta, "Processamento Concluído!"})) << resposta;
        const auto& shown = DialogService::Instance().Shown();
        EXPECT_EQ(shown[0].type, TMsgDlgType::Information);
        EXPECT_EQ(shown[0].buttons, mbYes | mbNo);
        EXPECT_EQ(shown[1].buttons, mbOK);
        EXPECT_EQ(TForm::PendingModalScripts(), 0u);
        if (resposta == mrYes) {
            EXPECT_TRUE(previewAberto);
            ASSERT_EQ(paginas.size(), 1u);
            for (const char* t : {"Inconsistências Inscrição Estadual", "Código", "Nome", "Inscrição", "UF",
                                  "Cliente Inválido", "123", "SP", "Numero de inconsistências encontradas: "})
                EXPECT_NE(paginas[0].find(t), std::string::npos) << t << "\n" << paginas[0];
        } else {
            EXPECT_FALSE(relatorio);
        }
    }
}

TEST_F(GeracaoEFD, WithoutInconsistenciesOnlyTheCompletionMessageShows)
{
    const TCatalogoEFD c = CatalogoDoTeste();
    GeradorDoTeste g(c);
    Preparar(g);
    GerarComMensagens(g, nullptr);
    EXPECT_EQ(Textos(), (std::vector<std::string>{"Processamento Concluído!"}));
}

// The engine alone shows no dialog: its outcome tells the window what to say.
TEST_F(GeracaoEFD, TheEngineReturnsItsOutcomeWithoutADialog)
{
    const TCatalogoEFD c = CatalogoDoTeste();
    struct Caso {
        int apuracao;  // 999: a period without the year's configuration
        bool gerado, semConfiguracao;
    };
    for (const Caso& k : {Caso{2, true, false}, Caso{999, false, true}}) {
        SCOPED_TRACE(k.apuracao);
        DialogService::Instance().Reset();
        GeradorDoTeste g(c);
        Preparar(g, k.apuracao);
        const TResultadoEFD r = g.Executar();
        EXPECT_EQ(r.ArquivoGerado, k.gerado);
        EXPECT_EQ(g.ArquivoGerado, k.gerado);
        EXPECT_EQ(r.SemConfiguracao, k.semConfiguracao);
        EXPECT_EQ(std::filesystem::exists(caminho), k.gerado);
        EXPECT_TRUE(DialogService::Instance().Shown().empty());
        std::remove(caminho.c_str());
    }
}
