#include "GiaFixture.h"

#include "declarations/windows/U_ExportacaoNovaGIA.h"
#include "declarations/engine/U_ConsultasGIA.h"
#include "declarations/engine/U_RegistrosGIA.h"

#include "ui/Application.h"
#include "ui/Forms.h"
#include "PlanoDeclaracaoTeste.h"

#include <QGroupBox>
#include <QToolButton>

#include <fstream>
#include <map>

using namespace korvo;
using korvo::test::Brancos;
using korvo::test::Z15;

namespace {

// An SP company of preference version 01.00 with a month of notes, three
// adjustment entries (two with refund rows) and a transport note with a CT-e.
class GiaSaoPaulo : public test::GiaTest {
protected:
    void SetUp() override
    {
        GiaTest::SetUp();
        if (!Conn()) return;
        Empresa(10, "SP", "110.042.490.114", ", versao_pref, versao_front_end", ", '0100', '4.01'");
        const std::string itens = ", valor_contabil, base_calculo_icms, valor_icms, valor_icms_isentas, valor_icms_outras, valor_icms_st";
        Nota(1, 10, 'S', 1, "2025-11-03 10:00:00", 5102, itens, ", 1000.00, 1000.00, 180.00, 0, 0, 0");
        Nota(2, 10, 'S', 2, "2025-11-05 10:00:00", 6102, itens, ", 500.00, 500.00, 60.00, 0, 0, 10.00");
        Nota(3, 10, 'S', 3, "2025-11-10 09:30:00", 6109, itens, ", 300.00, 0, 0, 300.00, 0, 0", ", valor_total", ", 300.00");
        Nota(4, 10, 'E', 2, "2025-11-12 08:00:00", 2102, itens, ", 200.00, 200.00, 24.00, 0, 5.00, 0");
        Nota(5, 10, 'S', 1, "2025-11-13 10:00:00", 5102, itens, ", 999.00, 999.00, 179.82, 0, 0, 0", ", situacao_nfe", ", 'C'");
        Nota(6, 10, 'S', 1, "2025-11-14 10:00:00", 5927, itens, ", 50.00, 0, 0, 0, 50.00, 0");
        Nota(7, 10, 'S', 1, "2025-11-20 10:00:00", 5353, itens, ", 150.00, 0, 0, 0, 150.00, 0", ", valor_total", ", 150.00");
        Nota(8, 10, 'S', 1, "2025-12-01 10:00:00", 5102, itens, ", 70.00, 70.00, 12.60, 0, 0, 0");
        Exec("INSERT INTO korvo_fis.cte (codigo_empresa, sequencial_nota_saida) VALUES (10, 7)");
        Periodo(100, 10);
        Exec("INSERT INTO korvo_fis.historico_icms (id_historico_icms, descricao, codigo_subitem, descricao_fundamentacao_legal,"
             " tipo, estorno) VALUES"
             " (1, 'Outros débitos diversos', 2.99, 'Art. 1 do RICMS', 'D', 0),"
             " (2, 'Ressarcimento de ICMS-ST', 7.30, 'Art. 269', 'C', 0),"
             " (3, 'Crédito de ressarcimento autorizado', 2.21, 'Art. 270', 'D', 0)");
        Exec("INSERT INTO korvo_fis.apuracao_icms_item (id_apuracao_icms_item, id_apuracao_icms, id_historico_icms, valor) VALUES"
             " (1, 100, 1, 12.34), (2, 100, 2, 50.00), (3, 100, 3, 5.00), (4, 100, 1, 0)");
        Exec("INSERT INTO korvo_fis.ressarcimento (id_apuracao_icms_item, tipo_tabela, ie, nota_fiscal, valor, codigo_autorizacao)"
             " VALUES (2, 'Q26', '123.456', '7', 20.00, NULL), (2, 'Q25', '110.042.490.114', '123', 30.00, NULL),"
             " (3, 'Q28', NULL, NULL, 5.00, 'AUT-77')");
    }
};

// Records 01 and 05 of the fixture, with the counts given.
std::string Registro05(const std::string& contagens)
{
    return "05" "110042490114" "11222333000181" "0000000" "01" "202511" "000000" "01" "1" "0" + Z15 + Z15 +
           "11222333000181" "0" + Z15 + std::string(32, '0') + "0000" + contagens;
}

std::string SemHora(std::string linha)
{
    // The master record carries the server's time of day.
    if (linha.size() >= 18) linha.replace(12, 6, "HHMMSS");
    return linha;
}

} // namespace

TEST_F(GiaSaoPaulo, WritesEveryRecordAtItsPositions)
{
    TF_ExportacaoNovaGIA w;
    Gera(w, 10);
    const std::vector<std::string> esperado = {
        "01" "01" "20251101" "HHMMSS" "0401" "0100" "0001",
        Registro05("0005" "0003" "0001" "0000"),
        "10" "210200" "000000000020000" "000000000020000" "000000000002400" + Z15 + "000000000000500" + Z15 + Z15 + Z15 + Z15 + "0001",
        "14" "19" "000000000020000" "000000000020000" + Z15 + Z15 + "000000000002400" "000000000000500" + Z15 + Z15 + Z15 + "0" "0000",
        "10" "510200" "000000000100000" "000000000100000" "000000000018000" + Z15 + Z15 + Z15 + Z15 + Z15 + Z15 + "0000",
        "10" "535300" "000000000015000" + Z15 + Z15 + Z15 + "000000000015000" + Z15 + Z15 + Z15 + Z15 + "0000",
        "10" "610200" "000000000050000" "000000000050000" "000000000006000" + Z15 + Z15 + Z15 + "000000000001000" + Z15 + Z15 + "0001",
        "14" "19" "000000000050000" "000000000050000" + Z15 + Z15 + "000000000006000" + Z15 + "000000000001000" + Z15 + Z15 + "0" "0000",
        "10" "610900" "000000000030000" + Z15 + Z15 + "000000000030000" + Z15 + Z15 + Z15 + Z15 + Z15 + "0001",
        "14" "04" "000000000030000" + Z15 + Z15 + Z15 + Z15 + Z15 + Z15 + Z15 + Z15 + "1" "0001",
        "18" "000003" "20251110" "000000000030000" "04123456000100" "00255",
        "20" "00221" "000000000000500" "0" + std::string(400, ' ') + "0000" "0000" "0000" "0001",
        "28" "AUT-77" "000000000000500",
        "20" "00299" "000000000001234" "0" + Brancos("Outros débitos diversos", 100) + Brancos("Art. 1 do RICMS", 300) +
            "0000" "0000" "0000" "0000",
        "20" "00730" "000000000005000" "0" + std::string(400, ' ') + "0001" "0001" "0000" "0000",
        "25" "110042490114" "000123" "000000000003000",
        "26" "123456" "000007" "000000000002000",
        "30" "23" "10031" "000000000015000",
    };
    std::vector<std::string> linhas = Arquivo();
    ASSERT_FALSE(linhas.empty());
    EXPECT_TRUE(linhas[0].substr(12, 6).find_first_not_of("0123456789") == std::string::npos) << linhas[0];
    linhas[0] = SemHora(linhas[0]);
    EXPECT_EQ(linhas, esperado);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Processamento Concluído!"});
    EXPECT_TRUE(w.ArquivoGerado());

    // Every line reads back through the same declarations, at its nominal width.
    TLeiauteFixo leiaute = RegistrosGIA().SaoPaulo(false);
    for (const std::string& l : Arquivo()) {
        const TRegistroFixo* r = leiaute.Registro(l);
        ASSERT_NE(r, nullptr) << l;
        EXPECT_NO_THROW(r->Le(l)) << l;
    }
}

// Line ends, tabs, DEL and a C1 control in an adjustment's description and
// legal basis and in a refund's authorisation code: each is one blank of its
// field, so every line keeps its record's width and reads back through the
// layout, and nothing of theirs starts a line.
TEST_F(GiaSaoPaulo, HostileTextsStayInsideTheirFields)
{
    TF_ExportacaoNovaGIA comum;
    Gera(comum, 10);
    std::vector<std::string> esperado = Arquivo();
    ASSERT_FALSE(esperado.empty());
    Exec(R"(UPDATE korvo_fis.historico_icms SET descricao = E'Outros d\u00e9bitos\r\n20002990000\tdiversos\x7F\u0085',
       descricao_fundamentacao_legal = E'Art. 1\r\n30|23\tRICMS' WHERE id_historico_icms = 1;
UPDATE korvo_fis.ressarcimento SET codigo_autorizacao = E'AUT\r\n28X\t77' WHERE tipo_tabela = 'Q28';)");
    TF_ExportacaoNovaGIA w;
    Gera(w, 10);
    const std::string bytes = test::ReadFile(arquivo);
    EXPECT_TRUE(test::SoQuebrasDeLinha(bytes));

    size_t trocadas = 0;
    for (std::string& l : esperado) {
        if (l.rfind("2000299", 0) == 0) {
            l = "20" "00299" "000000000001234" "0" + Brancos("Outros débitos  20002990000 diversos  ", 100) +
                Brancos("Art. 1  30|23 RICMS", 300) + "0000" "0000" "0000" "0000";
            ++trocadas;
        } else if (l.rfind("28", 0) == 0) {
            l = "28" "AUT  28X 77" "000000000000500";
            ++trocadas;
        }
    }
    EXPECT_EQ(trocadas, 2u);
    std::vector<std::string> linhas = test::Linhas(bytes);
    ASSERT_FALSE(linhas.empty());
    linhas[0] = SemHora(linhas[0]);
    esperado[0] = SemHora(esperado[0]);
    EXPECT_EQ(linhas, esperado);
    TLeiauteFixo leiaute = RegistrosGIA().SaoPaulo(false);
    for (const std::string& l : test::Linhas(bytes)) {
        const TRegistroFixo* r = leiaute.Registro(l);
        ASSERT_NE(r, nullptr) << l;
        EXPECT_NO_THROW(r->Le(l)) << l;
    }
}

// The month holds its last day to the end and nothing of the days around it,
// on the issue date of outputs and the entry date of inputs.
TEST_F(GiaSaoPaulo, TheMonthsBoundsTakeTheWholeLastDayOnly)
{
    const std::string itens = ", valor_contabil, base_calculo_icms, valor_icms, valor_icms_isentas, valor_icms_outras, valor_icms_st";
    Exec("UPDATE korvo_nfe.nota_fiscal SET data_emissao = '2025-12-01 00:00:00', data_saida_entrada = '2025-12-01 00:00:00'"
         " WHERE id_nota_fiscal = 8");
    Nota(9, 10, 'S', 1, "2025-11-30 23:59:59", 5102, itens, ", 1000.00, 1000.00, 180.00, 0, 0, 0");
    Nota(10, 10, 'E', 2, "2025-11-30 23:30:00", 2102, itens, ", 100.00, 100.00, 12.00, 0, 0, 0");
    Nota(11, 10, 'E', 2, "2025-10-31 23:59:59", 2102, itens, ", 40.00, 40.00, 4.80, 0, 0, 0");
    TF_ExportacaoNovaGIA w;
    Gera(w, 10);
    std::map<std::string, std::string> contabil;
    for (const std::string& l : Arquivo())
        if (l.rfind("10", 0) == 0 && l.size() >= 23) contabil[l.substr(2, 6)] = l.substr(8, 15);
    EXPECT_EQ(contabil["510200"], "000000000200000");
    EXPECT_EQ(contabil["210200"], "000000000030000");
}

TEST_F(GiaSaoPaulo, AnEmptyMonthHasOnlyTheMasterAndTheHeader)
{
    Exec("DELETE FROM korvo_fis.apuracao_icms_item");
    Exec("DELETE FROM korvo_nfe.nota_fiscal");
    TF_ExportacaoNovaGIA w;
    Gera(w, 10);
    std::vector<std::string> linhas = Arquivo();
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(SemHora(linhas[0]), "01" "01" "20251101" "HHMMSS" "0401" "0100" "0001");
    EXPECT_EQ(linhas[1], Registro05("0000" "0000" "0000" "0000"));
}

TEST_F(GiaSaoPaulo, ExportRegistrationsOfTheMonthsContainers)
{
    Exec("INSERT INTO korvo_ven.pedido (numero_pedido, codigo_empresa) VALUES (501, 10), (502, 10)");
    Exec("INSERT INTO korvo_mat.nota_saida (sequencial_nota, codigo_empresa, numero, data_emissao, numero_pedido, situacao)"
         " VALUES (901, 10, 901, '2025-11-18', 501, 'N'), (902, 10, 902, '2025-11-19', 502, 'N'), (903, 10, 903, '2025-11-20', 502, 'C')");
    Exec("INSERT INTO korvo_ven.invoice (id_invoice, codigo_empresa, numero_re) VALUES (1, 10, '25/1234567-001')");
    Exec("INSERT INTO korvo_ven.container (id_container, id_invoice, numero_pedido, numero_re) VALUES"
         " (1, 1, 501, NULL), (2, 1, 502, '25/7654321-001AB')");
    TF_ExportacaoNovaGIA w;
    Gera(w, 10);
    std::vector<std::string> linhas = Arquivo();
    ASSERT_GE(linhas.size(), 2u);
    EXPECT_EQ(linhas[1], Registro05("0005" "0003" "0001" "0002"));
    // Letters end the digits that count: "257654321001AB" gives its digits before "AB".
    EXPECT_EQ(std::vector<std::string>(linhas.end() - 2, linhas.end()),
              (std::vector<std::string>{"31" "000251234567001", "31" "000257654321001"}));
}

TEST_F(GiaSaoPaulo, ACityWithoutGiaCodeStopsTheFileAndKeepsTheEarlierOne)
{
    // A CT-e note of a São Paulo city that has no GIA code.
    const std::string itens = ", valor_contabil, valor_icms_outras";
    Nota(20, 10, 'S', 4, "2025-11-21 10:00:00", 5353, itens, ", 80.00, 80.00", ", valor_total", ", 80.00");
    Exec("INSERT INTO korvo_fis.cte (codigo_empresa, sequencial_nota_saida) VALUES (10, 20)");
    std::ofstream(arquivo, std::ios::binary) << "anterior\r\n";
    TF_ExportacaoNovaGIA w;
    try {
        Gera(w, 10);
        ADD_FAILURE() << "generated";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Erro na geração do arquivo!!!\r\rCódigo GIA não cadastrado para a cidade (Campinas).");
    }
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Código GIA não cadastrado para a cidade (Campinas)."});
    EXPECT_EQ(test::ReadFile(arquivo), "anterior\r\n");
    EXPECT_FALSE(w.ArquivoGerado());
}

TEST_F(GiaSaoPaulo, ANegativeAmountIsRefusedByRecordAndField)
{
    // A return booked as a negative output makes the CFOP's total negative.
    Nota(21, 10, 'S', 1, "2025-11-22 10:00:00", 5102, ", valor_contabil", ", -1500.00");
    TF_ExportacaoNovaGIA w;
    try {
        Gera(w, 10);
        ADD_FAILURE() << "generated";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "Erro na geração do arquivo!!!\r\rRegistro 10, campo VALOR_CONTABIL: valor negativo (\"-000000000050000\") "
                  "não cabe no campo.");
    }
    EXPECT_FALSE(std::ifstream(arquivo).good());
    EXPECT_TRUE(Mensagens().empty());
}

// The registration, the CNPJ and the two GIA versions of the company: a file
// without them would say zeros; each is asked for, and the earlier file stays.
TEST_F(GiaSaoPaulo, MissingCompanySettingsAreAskedForAndKeepTheEarlierFile)
{
    const struct {
        const char* ajuste;
        const char* mensagem;
    } casos[] = {
        {"inscricao_estadual = NULL", "Informe a inscrição estadual da empresa no seu cadastro."},
        {"cgc = ''", "Informe o CNPJ da empresa no seu cadastro."},
        {"versao_front_end = NULL", "Informe a versão do front-end da GIA no cadastro da empresa."},
        {"versao_pref = 'x'", "Informe a versão de preferência da GIA no cadastro da empresa."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ajuste);
        Exec("CREATE TEMP TABLE antes AS SELECT * FROM korvo_fis.empresa WHERE codigo_empresa = 10");
        Exec(std::string("UPDATE korvo_fis.empresa SET ") + c.ajuste + " WHERE codigo_empresa = 10");
        std::ofstream(arquivo, std::ios::binary) << "anterior";
        DialogService::Instance().Reset();
        TF_ExportacaoNovaGIA w;
        EXPECT_THROW(Gera(w, 10), EAbort);
        EXPECT_FALSE(w.ArquivoGerado());
        EXPECT_EQ(Mensagens(), std::vector<std::string>{c.mensagem});
        EXPECT_EQ(test::ReadFile(arquivo), "anterior");
        Exec("UPDATE korvo_fis.empresa e SET inscricao_estadual = a.inscricao_estadual, cgc = a.cgc,"
             " versao_front_end = a.versao_front_end, versao_pref = a.versao_pref FROM antes a"
             " WHERE e.codigo_empresa = 10; DROP TABLE antes");
    }
}

TEST_F(GiaSaoPaulo, TheShownWindowWritesTheSameFileAsTheDirectRun)
{
    TF_ExportacaoNovaGIA direto;
    Gera(direto, 10);
    std::vector<std::string> semJanela = Arquivo();

    std::vector<std::string> erros;
    Application().SetOnException([&](const std::exception& e) { erros.push_back(e.what()); });
    TF_ExportacaoNovaGIA w;
    w.v_empresa = 10;
    w.v_data_inicial = EncodeDate(2025, 11, 1);
    w.v_data_final = EncodeDate(2025, 11, 30);
    w.v_arquivo = arquivo;
    TForm::QueueModalScript([&](TForm&) {
        // The options serve MS and MT only.
        EXPECT_TRUE(w.Panel1->isHidden());
        EXPECT_TRUE(w.Panel7->isHidden());
        w.B_Imprime->click();
        w.close();
    });
    w.ShowModal();
    Application().SetOnException(nullptr);
    EXPECT_TRUE(erros.empty()) << erros.front();
    std::vector<std::string> naJanela = Arquivo();
    ASSERT_FALSE(semJanela.empty());
    ASSERT_FALSE(naJanela.empty());
    semJanela[0] = SemHora(semJanela[0]);
    naJanela[0] = SemHora(naJanela[0]);
    EXPECT_EQ(naJanela, semJanela);
}

// The run reads in one transaction of its own, planned for a month among many
// others (reads by index, no JIT, cursors read whole), and keeps the file in
// it; the session's own settings come back after it.
TEST_F(GiaSaoPaulo, TheRunReadsInOneTransactionPlannedForAMonthAmongOthers)
{
    const std::string ajustes = "SELECT " + test::kAjustesDoPlano;
    Exec(test::kAjustaSessao);
    TGeradorGIA g(ConsultasGIA());
    g.Pedido = {10, 100, EncodeDate(2025, 11, 1), EncodeDate(2025, 11, 30), arquivo, {}};
    std::string durante;
    bool emTransacao = false;
    g.Pedido.RegistrarArquivo = [&](const std::string&) {
        durante = Scalar(ajustes);
        emTransacao = Db().InTransaction();
    };
    ASSERT_TRUE(g.Executar().ArquivoGerado);
    EXPECT_EQ(durante, test::kAjustesDaRun);
    EXPECT_TRUE(emTransacao);
    EXPECT_EQ(Scalar(ajustes), test::kAjustesDaSessao);
    EXPECT_FALSE(Db().InTransaction());
    const std::vector<std::string> linhas = Arquivo();
    ASSERT_FALSE(linhas.empty());
    EXPECT_EQ(SemHora(linhas[0]), "01" "01" "20251101" "HHMMSS" "0401" "0100" "0001");
}
