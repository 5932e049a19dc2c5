// Bank rules worth telling apart: portfolio digit, agreement width, printed texts,
// file refusals.
#include <gtest/gtest.h>

#include "slips/engine/slCob021.h"
#include "slips/engine/slCobRegras.h"
#include "slips/engine/slCobranca.h"
#include "SlipsTestSupport.h"

using namespace korvo;

namespace {

class RegrasTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterBankAdapters(); }
    static TslTitulo Titulo(const std::string& banco)
    {
        TslTitulo t;
        t.Cedente.ContaBancaria.Banco.SetCodigo(banco);
        t.Cedente.ContaBancaria.CodigoAgencia = "0123";
        t.Cedente.ContaBancaria.NumeroConta = "0045678";
        t.Carteira = "09";
        t.NossoNumero = "12345678";
        t.DataVencimento = EncodeDate(2025, 2, 22);
        return t;
    }
};

using test::Mensagem;

} // namespace

TEST_F(RegrasTest, CarteiraDeBradescoEBtg)
{
    // "1900000000002": 2x2 + 9x7 + 1x2 = 69, r 3 -> 8; with "09": 67, r 1 -> P; "...7": 77, r 0 -> 0.
    for (const char* banco : {"237", "208"}) {
        TslTitulo t = Titulo(banco);
        t.Carteira = "19";
        t.NossoNumero = "00000000002";
        EXPECT_EQ(t.CalcularDigitoNossoNumero(), "8");
        t.Carteira = "09";
        EXPECT_EQ(t.CalcularDigitoNossoNumero(), "P");
        t.NossoNumero = "00000000007";
        EXPECT_EQ(t.CalcularDigitoNossoNumero(), "0");
    }
}

TEST_F(RegrasTest, Banestes)
{
    TslTitulo t = Titulo("021");
    // d1: 12345678 sums 156, r 2 -> 9; d2 over 123456789 with weights up to 10: 210, r 1 -> 0.
    EXPECT_EQ(t.CalcularDigitoNossoNumero(), "90");
    auto cb = t.CodigoBarra();
    EXPECT_EQ(t.ChaveASBACE, cb->Codigo.substr(19));
    // K 00000007 00000456789 4 021: 2-1 sum 48 -> d1 2; M11/7 remainder with 2: 254, r 1, so d1 becomes 3;
    // with 3: 256, r 3 -> d2 8.
    EXPECT_EQ(CalcularDigitosChaveASBACE("00000007000004567894021"), "38");
    TslTitulo outro = Titulo("341");
    outro.ChaveASBACE = "x";
    outro.CodigoBarra();
    EXPECT_EQ(outro.ChaveASBACE, "");
}

TEST_F(RegrasTest, BancoDoBrasilConvenioDeSeteDigitos)
{
    TslTitulo t = Titulo("001");
    t.Cedente.CodigoConvenio = "1234567";
    auto a = CreateBankAdapter("TslBanco001");
    // 17-position own number 00000000012345678 after six zeros, portfolio 09.
    EXPECT_EQ(a->GetCampoLivreCodigoBarra(t), "000000" "00000000012345678" "09");
    // M11 of 00000000012345678: 156, r 2 -> 9.
    EXPECT_EQ(t.CalcularDigitoNossoNumero(), "9");
    std::string ag, nn, cart, esp, uso;
    t.Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;
    a->FormatarBoleto(t, ag, nn, cart, esp, uso);
    EXPECT_EQ(nn, "00000000012345678-9");
}

TEST_F(RegrasTest, SicrediUsaAContaSemCodigoDoCedente)
{
    TslTitulo t = Titulo("748");
    t.Cedente.CodigoCedente = "0";
    t.Cedente.ContaBancaria.PostoAgencia = "05";
    // M11(0123 05 45678 12345678): sum 335, r 5 -> 6.
    EXPECT_EQ(t.CalcularDigitoNossoNumero(), "6");
    auto a = CreateBankAdapter("TslBanco748");
    EXPECT_EQ(a->GetCampoLivreCodigoBarra(t).substr(0, 24), "1" "9" "123456786" "0123" "05" "45678" "10");
}

TEST_F(RegrasTest, C6ImpressaoTipo1TerminaEm4)
{
    TslTitulo t = Titulo("336");
    auto a = CreateBankAdapter("TslBanco336");
    EXPECT_EQ(a->GetCampoLivreCodigoBarra(t).back(), '3');
    t.TipoImpressaoBoleto = 1;
    EXPECT_EQ(a->GetCampoLivreCodigoBarra(t).back(), '4');
}

TEST_F(RegrasTest, TextosImpressos)
{
    TslTitulo t = Titulo("341");
    t.Carteira = "109";
    t.Cedente.CodigoCedente = "12345";
    t.Cedente.DigitoCodigoCedente = "6";
    t.Cedente.ContaBancaria.UsoBanco = "  X ";
    std::string ag, nn, cart, esp = "?", uso;
    CreateBankAdapter("TslBanco341")->FormatarBoleto(t, ag, nn, cart, esp, uso);
    // DV: M10(0123 45678 109 12345678) -> digit sum 83 -> 7.
    EXPECT_EQ(ag, "0123/12345-6");
    EXPECT_EQ(nn, "109/12345678-7");
    EXPECT_EQ(cart, "109");
    EXPECT_EQ(esp, "DM");
    EXPECT_EQ(uso, "X");

    TslTitulo c = Titulo("104");
    c.EspecieDocumento = edDuplicataMercantialIndicacao;
    CreateBankAdapter("TslBanco104")->FormatarBoleto(c, ag, nn, cart, esp, uso);
    EXPECT_EQ(esp, "DMI");
    EXPECT_EQ(cart, "09");
    c.EspecieDocumento = edWarrant;
    CreateBankAdapter("TslBanco104")->FormatarBoleto(c, ag, nn, cart, esp, uso);
    EXPECT_EQ(esp, "");
}

TEST_F(RegrasTest, HsbcSemRegistroSoLimpaAEspecie)
{
    TslTitulo t = Titulo("399");
    t.CobrancaRegistrada = 0;
    std::string ag = "a", nn = "n", cart = "c", esp = "e", uso = "u";
    CreateBankAdapter("TslBanco399")->FormatarBoleto(t, ag, nn, cart, esp, uso);
    EXPECT_EQ(ag + nn + cart + esp + uso, "ancu");
}

TEST_F(RegrasTest, ArquivosRecusadosOuFalsos)
{
    TslCobranca lote;
    TStrings linhas;
    EXPECT_EQ(Mensagem([&] { CreateBankAdapter("TslBanco001")->GerarRemessa(lote, linhas); }),
              "Geração de arquivo remessa não está disponível para o banco 001 - Banco do Brasil SA");
    EXPECT_EQ(Mensagem([&] { CreateBankAdapter("TslBanco001")->LerRetorno(lote, linhas); }),
              "Processamento de arquivo retorno não está disponível para o banco 001 - Banco do Brasil SA");
    EXPECT_FALSE(CreateBankAdapter("TslBanco707")->LerRetorno(lote, linhas));
    EXPECT_FALSE(CreateBankAdapter("TslBanco707")->GerarRemessa(lote, linhas));
    EXPECT_EQ(CreateBankAdapter("TslBanco212")->GetNomeBanco(), " Banco Original S/A");
}

TEST_F(RegrasTest, VariantesDasRegras)
{
    auto campo = [](const TslTitulo& t) {
        return CreateBankAdapter("TslBanco" + t.Cedente.ContaBancaria.Banco.Codigo())->GetCampoLivreCodigoBarra(t);
    };
    TslTitulo cef = Titulo("104");
    cef.Cedente.CodigoCedente = "7654321";
    cef.Cedente.Cedente7posicoes = true;
    // 7654321 + N[3..5] 000 + N[1] 0 + N[6..8] 000 + N[2] 0 + N[9..17] 012345678; M11 sum 352, r 0 -> 0.
    EXPECT_EQ(campo(cef), "765432100000000012345678" "0");

    TslTitulo brad = Titulo("237");
    brad.Cedente.CodigoCedente = "7654321";
    brad.Cedente.ContaBancaria.BancoCorrespondente = "229";
    EXPECT_EQ(campo(brad), "0123" "09" "00012345678" "7654321" "0");
    brad.Cedente.ContaBancaria.BancoCorrespondente = "320";
    brad.Cedente.ContaBancaria.CodigoAgenciaCorrespondente = "45";
    // P(09 45 012345678): sum 250, r 8 -> 3.
    EXPECT_EQ(brad.CalcularDigitoNossoNumero(), "3");

    TslTitulo hsbc = Titulo("399");
    hsbc.Cedente.CodigoCedente = "7654321";
    hsbc.CobrancaRegistrada = 0;
    hsbc.DataJuliana = "0535";
    // M11 of 12345678 as it is: 156, r 2 -> 9.
    EXPECT_EQ(hsbc.CalcularDigitoNossoNumero(), "9");
    EXPECT_EQ(campo(hsbc), "7654321" "0000000012345" "0535" "2");
    hsbc.CobrancaRegistrada = 1;
    hsbc.Cedente.ContaBancaria.BancoCorrespondente = "637";
    hsbc.Cedente.ContaBancaria.DigitoConta = "9";
    // M11/7 of 0012345678: 138, r 6 -> 5; account in six positions with its one digit.
    EXPECT_EQ(campo(hsbc), "0012345678" "5" "0123" "045678" "9" "001");

    TslTitulo sant = Titulo("033");
    sant.Cedente.CodigoCedente = "7654321";
    sant.NossoNumero = "1234567";
    // M11 of 1234567: 112, r 2 -> 9.
    EXPECT_EQ(campo(sant), "9" "7654321" "00000" "1234567" "9" "0" "009");

    TslTitulo bb = Titulo("001");
    bb.Cedente.CodigoConvenio = "123456";
    bb.Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;
    std::string ag, nn, cart, esp, uso;
    CreateBankAdapter("TslBanco001")->FormatarBoleto(bb, ag, nn, cart, esp, uso);
    EXPECT_EQ(nn, "00012345678-9");
}

TEST_F(RegrasTest, CampoLivreForaDoTamanhoRecusado)
{
    // Correspondent 637 takes the account digit as it stands: three characters overflow the field.
    TslTitulo t = Titulo("399");
    t.Cedente.ContaBancaria.BancoCorrespondente = "637";
    t.Cedente.ContaBancaria.DigitoConta = "123";
    EXPECT_NE(Mensagem([&] { t.CodigoBarra(); }).find("não tem 25 posições"), std::string::npos);
}

// A bank that only chooses among the shared rules is a row of the bank table: a row
// of its own, with no class, answers the rules it names.
TEST_F(RegrasTest, BancoDaTabelaRespondeAsRegrasQueEscolhe)
{
    const TslBancoLinha linha{"999", "Banco de Teste", TslBancoBase::Arquivos::Recusa, regras::DvCarteiraNossoNumero11,
                              regras::CampoLivreAgenciaCarteiraConta, regras::TextosCarteiraNossoNumero11};
    const TslBancoDaTabela banco(linha);
    TslTitulo t = Titulo("999");
    t.Cedente.ContaBancaria.DigitoAgencia = "4";
    t.Cedente.CodigoCedente = "7654321";
    t.Cedente.DigitoCodigoCedente = "5";
    EXPECT_EQ(banco.GetNomeBanco(), "Banco de Teste");
    // P(0900012345678), weights 2..7 from the right: sum 201, r 3 -> 8.
    EXPECT_EQ(banco.CalcularDigitoNossoNumero(t), "8");
    // Agency 0123, portfolio 09, own number in 11, account in 7, 0.
    EXPECT_EQ(banco.GetCampoLivreCodigoBarra(t), "0123" "09" "00012345678" "0045678" "0");
    std::string ag, nn, cart, esp, uso;
    banco.FormatarBoleto(t, ag, nn, cart, esp, uso);
    EXPECT_EQ(ag, "0123-4/7654321-5");
    EXPECT_EQ(nn, "09/00012345678-8");
    EXPECT_EQ(cart, "09");
    EXPECT_EQ(esp, "DM");
    TslCobranca lote;
    TStrings linhas;
    EXPECT_EQ(Mensagem([&] { banco.GerarRemessa(lote, linhas); }),
              "Geração de arquivo remessa não está disponível para o banco 999 - Banco de Teste");
    // Each row of the table is registered under its code, with its name.
    for (const TslBancoLinha& l : BancosDaTabela()) {
        auto a = CreateBankAdapter(std::string("TslBanco") + l.Codigo);
        ASSERT_TRUE(a) << l.Codigo;
        EXPECT_EQ(a->GetNomeBanco(), l.Nome);
    }
}
