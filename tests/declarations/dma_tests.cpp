// The DMA file of Bahia: each record against lines built by hand from the layout.
#include "declarations/windows/U_ExportacaoDMA.h"
#include "declarations/engine/U_MesDeclaracao.h"

#include "core/Exceptions.h"
#include "support/Files.h"
#include "support/PgTest.h"
#include "ui/Dialogs.h"
#include "PlanoDeclaracaoTeste.h"

#include <QString>

#include <cstdio>
#include <filesystem>

using namespace korvo;
using namespace korvo::test;

namespace {

const std::string Z12 = "000000000000";

std::string Pad(const std::string& t, size_t n) { return t + std::string(n - QString::fromStdString(t).size(), ' '); }

std::vector<std::string> LinhasDe(const std::string& bytes)
{
    EXPECT_TRUE(bytes.empty() || bytes.compare(bytes.size() - 2, 2, "\r\n") == 0) << "a line without CR LF";
    return Linhas(bytes);
}

class DmaTest : public PgTest {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        PgTest::SetUp();
        if (!Conn()) return;
        DialogService::Instance().Reset();
        arquivo = temporaria_.Arquivo("dma_" + DbName() + ".txt");
        std::remove(arquivo.c_str());
        Exec("INSERT INTO korvo_mat.estado (uf, nome, codigo_ibge, codigo_regiao_uf) VALUES"
             " ('BA', 'Bahia', 29, 'NE'), ('SP', 'São Paulo', 35, 'SE'), ('GO', 'Goiás', 52, 'DE')");
        Exec("INSERT INTO korvo_fin.cidade (id_cidade, nome, uf, codigo_municipio_ibge) VALUES"
             " (1, 'Salvador', 'BA', 2927408), (2, 'Camaçari', 'BA', 2905701)");
        Exec("INSERT INTO korvo_fin.cep (cep, id_cidade) VALUES ('40000000', 1), ('42800000', 2)");
        Exec("INSERT INTO korvo_ven.entidade (id_entidade, codigo_entidade, nome, uf) VALUES"
             " (1, 1, 'Cliente Paulista', 'SP'), (2, 2, 'Cliente Baiano', 'BA'), (3, 3, 'Fornecedor Goiano', 'GO')");
        Empresa(1, "Empresa Baiana Ltda", "40000-000");
        Exec("INSERT INTO korvo_fis.configuracao_exercicio (codigo_empresa, ano, contador_nome, contador_crc, contador_cpf,"
             " data_inicio, data_final, end_escritorio_contabil, num_escritorio_contabil, bairro_escritorio_contabil,"
             " cep_escritorio_contabil, fone_escritorio_contabil) VALUES (1, 2025, 'Ana Contadora', 'BA12345',"
             " '123.456.789-09', '2025-01-01', '2025-12-31', 'Rua das Flores', '100', 'Centro', '40000-000',"
             " '(71) 3333-4444')");
        Exec("INSERT INTO korvo_fis.apuracao_icms (id_apuracao_icms, codigo_empresa, tipo, data_inicial, data_final, ano,"
             " mes, data_fechamento, valor_saida, total_debito, imposto_recolher, saldo_devedor) VALUES"
             " (1, 1, 'P', '2025-11-01', '2025-11-30', 2025, 11, '2025-12-05', 12, 12, 12, 12)");
    }
    void TearDown() override
    {
        if (!arquivo.empty()) std::remove(arquivo.c_str());
        DialogService::Instance().Reset();
        PgTest::TearDown();
    }
    void Empresa(int codigo, const std::string& nome, const std::string& cep)
    {
        Exec("INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, cgc, inscricao_estadual, uf, cep) VALUES (" +
             std::to_string(codigo) + ", '" + nome + "', '11.222.333/0001-81', '123456-63', 'BA', '" + cep + "')");
    }
    // One note of one item.
    void Nota(int id, int empresa, char tipo, int entidade, const std::string& emissao, const std::string& entrada,
              int cfop, const std::string& cols, const std::string& vals)
    {
        const std::string n = std::to_string(id);
        Exec("INSERT INTO korvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, tipo_nota, sequencial_nota, id_entidade,"
             " documento, data_emissao, data_saida_entrada) VALUES (" + n + ", " + std::to_string(empresa) + ", '" +
             std::string(1, tipo) + "', " + n + ", " + std::to_string(entidade) + ", " + n + ", '" + emissao + "', '" +
             entrada + "')");
        Exec("INSERT INTO korvo_nfe.item_nota (id_nota_fiscal, numero_item, cfop, cst_icms" + cols + ") VALUES (" + n +
             ", 1, " + std::to_string(cfop) + ", '000'" + vals + ")");
    }
    void Gera()
    {
        TF_ExportacaoDMA w(nullptr, 1, 1, EncodeDate(2025, 11, 1), EncodeDate(2025, 11, 30), "  " + arquivo + " ");
        w.GerarArquivo();
    }
    std::vector<std::string> Arquivo() { return LinhasDe(ReadFile(arquivo)); }
    std::string arquivo;
};

const std::string P = "2025" "11" "12345663";  // year, month and registration of every record but 00 and 99

TEST_F(DmaTest, OneEstablishmentMonthMatchesTheLayoutLineByLine)
{
    if (!Conn()) GTEST_SKIP();
    Nota(10, 1, 'S', 1, "2025-11-10", "2025-11-10", 6102,
         ", valor_contabil, base_calculo_icms, valor_icms, base_calculo_icms_st, valor_icms_st",
         ", 100, 100, 12, 40, 5");
    Nota(11, 1, 'S', 2, "2025-11-11", "2025-11-11", 5101, ", valor_contabil, valor_icms_isentas", ", 50, 50");
    // Entered in November, issued in October: dated by the entry.
    Nota(20, 1, 'E', 1, "2025-10-30", "2025-11-02", 2102,
         ", valor_contabil, base_calculo_icms, valor_icms, base_calculo_icms_st, valor_icms_st", ", 80, 80, 9.6, 20, 3");
    Nota(21, 1, 'E', 1, "2025-11-05", "2025-11-05", 2551, ", valor_contabil, valor_icms_outras", ", 30, 30");
    // Another month and a cancelled note stay out.
    Nota(22, 1, 'E', 1, "2025-12-01", "2025-12-01", 2102, ", valor_contabil", ", 999");
    Nota(23, 1, 'S', 1, "2025-11-12", "2025-11-12", 6102, ", valor_contabil", ", 777");
    Exec("UPDATE korvo_nfe.nota_fiscal SET situacao_nfe = 'C' WHERE id_nota_fiscal = 23");

    Gera();
    const std::vector<std::string> esperado = {
        "00" "DMA  " "O" "12345678909" + Pad("Ana Contadora", 35) + "2000",
        "01" + P + "NNNN" "01112025" + Pad("Empresa Baiana Ltda", 50) + "27408" "1511301" "51" "N",
        "08" + P + "SP" "000000011000" "000000008000" "000000003000" + Z12 + "000000000300",
        "09" + P + "BA" + Z12 + "000000005000" + Z12 + Z12 + Z12 + Z12,
        "09" + P + "SP" "000000010000" + Z12 + "000000010000" + Z12 + Z12 + "000000000500",
        "10" + P + "E" "1" "01" "000000008000" "000000008000" + Z12 + Z12,
        "10" + P + "E" "1" "07" "000000003000" + Z12 + Z12 + "000000003000",
        "11" + P + "S" "0" "01" "000000005000" + Z12 + "000000005000" + Z12,
        "11" + P + "S" "1" "01" "000000010000" "000000010000" + Z12 + Z12,
        "13" + P + "S" + Z12 + Z12 + Z12 + Z12 + Z12 + "00000000000" + Z12,
        "13" + P + "E" "000000003000" + Z12 + Z12 + Z12 + Z12 + "00000000000" "000000003000",
        "14" + P + "000000001200" + Z12 + Z12 + Z12 + Z12 + Z12 + Z12,
        "15" + P + Z12 + "000000001200" "000000001200" + Z12 + "000000001200" + Z12 + Z12,
        "16" + P + "000000000300" "000000000500" + Z12 + Z12 + Z12 + Z12,
        "17" + P + "000000" "0000000" "00000000000" + Z12 + Z12 + Z12 + Z12 + Z12,
        "21" + P + "BA12345" "BA" + Pad("Ana Contadora", 35) + "   " + Pad("Rua das Flores", 30) + "BA",
        "22" + P + Pad("Centro", 16) + Pad("100", 9) + Pad("7133334444", 16) + "40000000" "0    " + Pad("Salvador", 30),
        "99" "00001",
    };
    EXPECT_EQ(Arquivo(), esperado);
    ASSERT_FALSE(DialogService::Instance().Shown().empty());
    EXPECT_EQ(DialogService::Instance().Shown().back().text, "Processamento Concluído!");
}

// Line ends, tabs, DEL and a C1 control in the company's name and in the
// accountant's name, street and district: each is one blank of its field, cut
// or padded to the field's width, so the month without documents keeps its
// eight lines and nothing of theirs starts a line.
TEST_F(DmaTest, HostileTextsStayInsideTheirFields)
{
    if (!Conn()) GTEST_SKIP();
    Exec(R"(UPDATE korvo_fis.empresa SET razao_social = E'Empresa Baiana\r\n9900001\tLtda\x7F\u0085';
UPDATE korvo_fis.configuracao_exercicio SET contador_nome = E'Ana\tContadora\r\n21FORGED',
       end_escritorio_contabil = E'Rua das Flores\r\n22X\u0085', bairro_escritorio_contabil = E'Centro\n99\x7F00001\r\nABC';)");
    Gera();
    const std::string bytes = ReadFile(arquivo);
    EXPECT_TRUE(SoQuebrasDeLinha(bytes));
    const std::vector<std::string> esperado = {
        "00" "DMA  " "O" "12345678909" + Pad("Ana Contadora  21FORGED", 35) + "2000",
        "01" + P + "NNNN" "01112025" + Pad("Empresa Baiana  9900001 Ltda  ", 50) + "27408" "1511301" "51" "N",
        "14" + P + "000000001200" + Z12 + Z12 + Z12 + Z12 + Z12 + Z12,
        "15" + P + Z12 + "000000001200" "000000001200" + Z12 + "000000001200" + Z12 + Z12,
        "17" + P + "000000" "0000000" "00000000000" + Z12 + Z12 + Z12 + Z12 + Z12,
        "21" + P + "BA12345" "BA" + Pad("Ana Contadora  21FORGED", 35) + "   " + Pad("Rua das Flores  22X ", 30) + "BA",
        // The district is cut to its 16 characters, the last of them its CR.
        "22" + P + "Centro 99 00001 " + Pad("100", 9) + Pad("7133334444", 16) + "40000000" "0    " + Pad("Salvador", 30),
        "99" "00001",
    };
    EXPECT_EQ(LinhasDe(bytes), esperado);
}

// The month runs to the last second of its last day, and not a second into
// the months beside it.
TEST_F(DmaTest, TheMonthsLastSecondCountsAndTheNeighbouringMonthsDoNot)
{
    if (!Conn()) GTEST_SKIP();
    const std::string cols = ", valor_contabil, valor_icms_isentas";
    Nota(30, 1, 'S', 2, "2025-11-30 23:59:59", "2025-11-30 23:59:59", 5101, cols, ", 50, 50");
    Nota(31, 1, 'S', 2, "2025-12-01 00:00:00", "2025-12-01 00:00:00", 5101, cols, ", 999, 999");
    Nota(32, 1, 'S', 2, "2025-10-31 23:59:59", "2025-10-31 23:59:59", 5101, cols, ", 777, 777");
    // An entry counts by the later of its dates.
    Nota(33, 1, 'E', 2, "2025-10-31 23:59:59", "2025-11-30 23:59:59", 1102, cols, ", 30, 30");
    Nota(34, 1, 'E', 2, "2025-11-30 23:59:59", "2025-12-01 00:00:00", 1102, cols, ", 888, 888");
    Gera();
    std::vector<std::string> estados;
    for (const std::string& l : Arquivo())
        if (l.rfind("08", 0) == 0 || l.rfind("09", 0) == 0) estados.push_back(l);
    EXPECT_EQ(estados, (std::vector<std::string>{
                           "08" + P + "BA" "000000003000" + Z12 + Z12 + Z12 + Z12,
                           "09" + P + "BA" + Z12 + "000000005000" + Z12 + Z12 + Z12 + Z12,
                       }));
}

// The run's reads plan for a month among many others (reads by index, no JIT,
// cursors read whole), with no transaction open and in the caller's; the
// session's own settings come back after it.
TEST_F(DmaTest, TheRunPlansItsReadsForAMonthAmongOthers)
{
    if (!Conn()) GTEST_SKIP();
    const std::string ajustes = "SELECT " + kAjustesDoPlano;
    Exec(kAjustaSessao);
    Nota(30, 1, 'S', 2, "2025-11-10", "2025-11-10", 5101, ", valor_contabil, valor_icms_isentas", ", 50, 50");
    for (const bool doChamador : {false, true}) {
        SCOPED_TRACE(doChamador ? "the caller's transaction" : "no transaction");
        if (doChamador) Db().StartTransaction();
        TGeradorDMA g;
        g.Pedido.Empresa = 1;
        g.Pedido.IdApuracaoIcms = 1;
        g.Pedido.DataInicial = PrimeiroDiaDoMes(2025, 11);
        g.Pedido.DataFinal = UltimoDiaDoMes(2025, 11);
        g.Pedido.Arquivo = arquivo;
        std::string durante;
        g.Pedido.RegistrarArquivo = [&](const std::string&) { durante = Scalar(ajustes); };
        const TResultadoDeclaracao r = g.Executar();
        EXPECT_EQ(r.Recusa, "");
        ASSERT_TRUE(r.ArquivoGerado);
        EXPECT_EQ(durante, kAjustesDaRun);
        EXPECT_EQ(Db().InTransaction(), doChamador);
        if (doChamador) Db().Commit();
        EXPECT_EQ(Scalar(ajustes), kAjustesDaSessao);
    }
}

TEST_F(DmaTest, TwoDeclarantsOfOneRegistrationAndAMonthWithoutDocuments)
{
    if (!Conn()) GTEST_SKIP();
    Empresa(2, "Empresa Baiana Filial Ltda", "42800-000");
    Gera();
    const std::vector<std::string> l = Arquivo();
    std::vector<std::string> tipos;
    for (const auto& x : l) tipos.push_back(x.substr(0, 2));
    EXPECT_EQ(tipos, (std::vector<std::string>{"00", "01", "01", "14", "15", "17", "17", "21", "22", "99"}));
    EXPECT_EQ(l[2], "01" + P + "NNNN" "01112025" + Pad("Empresa Baiana Filial Ltda", 50) + "05701" "1511301" "51" "N");
    EXPECT_EQ(l.back(), "9900002");
}

TEST_F(DmaTest, CompanyOutsideThePostalTableAndTheHeadOfficeIbgeCode)
{
    if (!Conn()) GTEST_SKIP();
    Exec("UPDATE korvo_fin.cidade SET codigo_municipio_ibge = 2903201 WHERE id_cidade = 1");
    Gera();
    EXPECT_EQ(Arquivo()[1].substr(78, 5), "03202");
}

// What records 00, 01, 21 and 22 cannot go without: the company's postal code,
// the accountant and the office of the fiscal year valid in the month, the
// company's CNPJ and registration (which find the group the month reads) with
// sound check digits, the accountant's CPF too. Each missing setting is named;
// no file takes the earlier one's place.
TEST_F(DmaTest, MissingSettingsAreNamedAndKeepTheEarlierFile)
{
    if (!Conn()) GTEST_SKIP();
    const struct {
        const char* tira;
        const char* volta;
        const char* mensagem;
    } casos[] = {
        {"UPDATE korvo_fis.empresa SET cep = '99999-999'", "UPDATE korvo_fis.empresa SET cep = '40000-000'",
         "Informe o CEP da empresa no seu cadastro (um CEP cadastrado, com a sua cidade)."},
        {"UPDATE korvo_fis.configuracao_exercicio SET contador_cpf = NULL",
         "UPDATE korvo_fis.configuracao_exercicio SET contador_cpf = '123.456.789-09'",
         "Informe o CPF do contabilista na configuração do exercício da empresa."},
        {"UPDATE korvo_fis.configuracao_exercicio SET data_inicio = '2025-12-01'",
         "UPDATE korvo_fis.configuracao_exercicio SET data_inicio = '2025-01-01'",
         "Informe a configuração do exercício da empresa que vale no mês: o contabilista, o seu escritório e as datas "
         "de início e fim do exercício."},
        {"UPDATE korvo_fis.configuracao_exercicio SET contador_crc = NULL",
         "UPDATE korvo_fis.configuracao_exercicio SET contador_crc = 'BA12345'",
         "Informe o CRC do contabilista na configuração do exercício da empresa."},
        {"UPDATE korvo_fis.empresa SET inscricao_estadual = NULL",
         "UPDATE korvo_fis.empresa SET inscricao_estadual = '123456-63'",
         "Informe a inscrição estadual da empresa no seu cadastro."},
        // The declarant's keys and the accountant's CPF, whose check digits the validator computes.
        {"UPDATE korvo_fis.empresa SET cgc = NULL", "UPDATE korvo_fis.empresa SET cgc = '11.222.333/0001-81'",
         "Informe o CNPJ da empresa no seu cadastro."},
        {"UPDATE korvo_fis.empresa SET cgc = '11.222.333/0001-82'",
         "UPDATE korvo_fis.empresa SET cgc = '11.222.333/0001-81'",
         "Corrija o CNPJ da empresa no seu cadastro: 11.222.333/0001-82 não tem os dígitos verificadores de um CNPJ."},
        {"UPDATE korvo_fis.empresa SET inscricao_estadual = '12345664'",
         "UPDATE korvo_fis.empresa SET inscricao_estadual = '123456-63'",
         "Corrija a inscrição estadual da empresa no seu cadastro: 12345664 não tem os dígitos verificadores de uma "
         "inscrição de BA."},
        {"UPDATE korvo_fis.configuracao_exercicio SET contador_cpf = '123.456.789-01'",
         "UPDATE korvo_fis.configuracao_exercicio SET contador_cpf = '123.456.789-09'",
         "Corrija o CPF do contabilista na configuração do exercício da empresa: 12345678901 não tem os dígitos "
         "verificadores de um CPF."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        {
            std::FILE* f = std::fopen(arquivo.c_str(), "wb");
            std::fputs("anterior\r\n", f);
            std::fclose(f);
        }
        Exec(c.tira);
        DialogService::Instance().Reset();
        EXPECT_THROW(Gera(), EAbort);
        ASSERT_EQ(DialogService::Instance().Shown().size(), 1u);
        EXPECT_EQ(DialogService::Instance().Shown()[0].text, c.mensagem);
        EXPECT_EQ(ReadFile(arquivo), "anterior\r\n");
        Exec(c.volta);
    }
}

// The office's address, telephone, postal code and city are not asked for:
// records 21 and 22 carry blanks for what the fiscal-year setting lacks (and
// "0" for the city's GIA code), the accountant's CRC and name still required.
TEST_F(DmaTest, TheOfficesDataMissingFromTheSettingAreWrittenBlank)
{
    if (!Conn()) GTEST_SKIP();
    Exec("UPDATE korvo_fis.configuracao_exercicio SET end_escritorio_contabil = NULL, num_escritorio_contabil = NULL,"
         " bairro_escritorio_contabil = NULL, cep_escritorio_contabil = NULL, fone_escritorio_contabil = NULL");
    Gera();
    const std::vector<std::string> l = Arquivo();
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[l.size() - 3], "21" + P + "BA12345" "  " + Pad("Ana Contadora", 35) + "   " + Pad("", 30) + "  ");
    EXPECT_EQ(l[l.size() - 2], "22" + P + Pad("", 16) + Pad("", 9) + Pad("", 16) + Pad("", 8) + "0    " + Pad("", 30));
    EXPECT_EQ(DialogService::Instance().Shown().back().text, "Processamento Concluído!");
}

// A registration is never cut to its field: Bahia's nine-digit number, whose
// first eight digits are another taxpayer's, stops the run naming the field
// and the number, and the earlier file stays. The shared form gives the
// digits with zeros on the left up to the width, and a longer number whole.
TEST_F(DmaTest, ARegistrationWiderThanItsFieldIsRefusedNeverCut)
{
    if (!Conn()) GTEST_SKIP();
    EXPECT_EQ(Scalar("SELECT korvo_fis.declaracao_inscricao('123456-63', 8)"), "12345663");
    EXPECT_EQ(Scalar("SELECT korvo_fis.declaracao_inscricao('1234.5-6', 9)"), "000123456");
    EXPECT_EQ(Scalar("SELECT korvo_fis.declaracao_inscricao('0012.3456-3', 8)"), "01234563");
    EXPECT_EQ(Scalar("SELECT korvo_fis.declaracao_inscricao('1000003-06', 8)"), "100000306");
    EXPECT_EQ(Scalar("SELECT korvo_fis.declaracao_inscricao(NULL, 8)"), "00000000");
    {
        std::FILE* f = std::fopen(arquivo.c_str(), "wb");
        std::fputs("anterior\r\n", f);
        std::fclose(f);
    }
    Exec("UPDATE korvo_fis.empresa SET inscricao_estadual = '1000003-06'");
    try {
        Gera();
        FAIL() << "a nine-digit registration was written";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("campo INSCRICAO_ESTADUAL: o valor \"100000306\" tem 9 caracteres; o campo tem 8."),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(ReadFile(arquivo), "anterior\r\n");
    for (const auto& d : DialogService::Instance().Shown()) EXPECT_NE(d.text, "Processamento Concluído!");
}

TEST_F(DmaTest, NegativeAmountIsRefusedByRecordAndFieldAndKeepsTheEarlierFile)
{
    if (!Conn()) GTEST_SKIP();
    {
        std::FILE* f = std::fopen(arquivo.c_str(), "wb");
        std::fputs("anterior\r\n", f);
        std::fclose(f);
    }
    Exec("UPDATE korvo_fis.apuracao_icms SET valor_saida = -1");
    try {
        Gera();
        FAIL() << "a negative amount was written";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("Registro 14, campo TRIBUTADO_SAIDA"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(arquivo), "anterior\r\n");
    for (const auto& d : DialogService::Instance().Shown()) EXPECT_NE(d.text, "Processamento Concluído!");
}

} // namespace
