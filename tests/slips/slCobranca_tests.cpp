// The slip, its helpers, the due-date factor, the bar code and the slip list.
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "slips/engine/slCobranca.h"
#include "SlipsTestSupport.h"
#include "support/Files.h"

using namespace korvo;
namespace fs = std::filesystem;

namespace {

using test::Mensagem;

TslTitulo Itau()
{
    // Agency 0057, account 12345, portfolio 109, own number 12345678.
    TslTitulo t;
    t.Cedente.ContaBancaria.Banco.SetCodigo("341");
    t.Cedente.ContaBancaria.CodigoAgencia = "0057";
    t.Cedente.ContaBancaria.NumeroConta = "12345";
    t.Carteira = "109";
    t.NossoNumero = "12345678";
    t.DataVencimento = EncodeDate(2025, 2, 22);
    t.ValorDocumento = Currency::FromDouble(100.0);
    return t;
}

class SlipTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterBankAdapters(); }
};

} // namespace

TEST(FormatarCampo, CortaPreencheEDobraAcentos)
{
    struct { const char* texto; int w; bool dir; char fill; const char* esperado; } casos[] = {
        {"ação", 6, false, '0', "00ACAO"},
        {"12345", 3, false, '0', "345"},
        {"12345", 3, true, '0', "123"},
        {"ab", 4, false, '-', "  AB"},
        {"  José Ñandú ", 12, true, ' ', "JOSE NANDU  "},
        {"a?b", 3, true, ' ', "A B"},
        {"x", 3, true, 'z', "XZZ"},
    };
    for (const auto& c : casos) EXPECT_EQ(FormatarCampo(c.texto, c.w, c.dir, c.fill), c.esperado) << c.texto;
}

TEST(Helpers, ZerosEsquerdaEMascara)
{
    EXPECT_EQ(RetirarZerosEsquerda("000120"), "120");
    EXPECT_EQ(RetirarZerosEsquerda("00-5"), "-5");
    EXPECT_EQ(RetirarZerosEsquerda("000"), "");
    EXPECT_EQ(AplicarMascara("!##\\.###\\.###\\/####\\-##;0; ", "12345678000195"), "12.345.678/0001-95");
    EXPECT_EQ(AplicarMascara("#####\\-##;0; ", "0123456"), "01234-56");
}

TEST(Helpers, Modulos)
{
    // "341": 1x2 + 4x3 + 3x4 = 26, r 4 -> 7; "237": 7x2+3x3+2x4 = 31, r 9 -> 2;
    // "001": 1x2 = 2 -> 9; "104": 4x2+0+1x4 = 12, r 1 -> 0.
    EXPECT_EQ(CalcularModulo11("341", 9, false), "7");
    EXPECT_EQ(CalcularModulo11("237", 9, false), "2");
    EXPECT_EQ(CalcularModulo11("001", 9, false), "9");
    EXPECT_EQ(CalcularModulo11("104", 9, false), "0");
    EXPECT_EQ(CalcularModulo11("104", 9, true), "1");
    EXPECT_EQ(CalcularModulo11Padrao("341"), "7");
    // Variant: remainder 1 gives 0, remainder 0 gives 1 ("0" sums to 0).
    EXPECT_EQ(CalcularModulo11Variante("104", 9, false), "0");
    EXPECT_EQ(CalcularModulo11Variante("0", 9, false), "1");
    // "341910912": digit sums from the right 4,1,0,9,2,1,8,4,6 -> 35 -> 5 -> 3.
    EXPECT_EQ(CalcularModulo10("341910912"), "3");
    // Weights 0,1,9,7: 1x0 + 2x1 + 3x9 + 4x7 = 57 -> 7.
    EXPECT_EQ(CalcularModulo10Pesos("1234"), "7");
    EXPECT_THROW(CalcularModulo10("12a"), EConvertError);
    EXPECT_THROW(CalcularModulo11("1 2"), EConvertError);
}

TEST(FatorVencimento, ReiniciaEm2025)
{
    struct { int a, m, d; const char* f; } casos[] = {
        {1997, 10, 7, "0"},     {2000, 7, 3, "1000"},   {2025, 2, 21, "9999"},
        {2025, 2, 22, "1000"},  {2025, 2, 23, "1001"},  {1997, 10, 6, "-1"},
        {2025, 7, 1, "1129"},  // 6 days of February, 31+30+31+30 to July: 1000 + 129
        // 2025-02-22 + 8999 days is 2049-10-13; the next day starts again at 1000, and again 9000 days later.
        {2049, 10, 13, "9999"}, {2049, 10, 14, "1000"}, {2049, 10, 15, "1001"}, {2074, 6, 5, "1000"},
    };
    for (const auto& c : casos) EXPECT_EQ(CalcularFatorVencimento(EncodeDate(c.a, c.m, c.d)), c.f);
    EXPECT_EQ(CalcularFatorVencimento(TDateTime(45710.75)), "1000");
    EXPECT_EQ(CalcularFatorVencimento(TDateTime(0)), "-35710");
}

TEST_F(SlipTest, CodigoELinhaDoExemploItau)
{
    TslCobCodBar cb;
    cb.Codigo = "34191100000000100001091234567811234123450000";
    EXPECT_EQ(cb.LinhaDigitavel(), "34191.09123 34567.811236 41234.500001 1 10000000010000");
}

TEST_F(SlipTest, TituloItau)
{
    TslTitulo t = Itau();
    // DV = M10(0057 12345 109 12345678) = 0; account digit M10(005712345) = 7.
    EXPECT_EQ(t.DigitoNossoNumero(), "0");
    auto cb = t.CodigoBarra();
    // 341 9 1000 0000010000 1091234567800057123457000: M11 sum 578, r 6 -> 5.
    EXPECT_EQ(cb->Codigo, "34195100000000100001091234567800057123457000");
    // Groups: M10(341910912) digit sum 37 -> 3, M10(3456780005) 34 -> 6, M10(7123457000) 29 -> 1.
    EXPECT_EQ(cb->LinhaDigitavel(), "34191.09123 34567.800056 71234.570001 5 10000000010000");
}

TEST_F(SlipTest, SemVencimentoFatorZeroEValorGrandeRecusado)
{
    TslTitulo t = Itau();
    t.DataVencimento = TDateTime();
    EXPECT_EQ(t.CodigoBarra()->Codigo.substr(5, 4), "0000");
    // A real date never gets the no-due-date mark, also where the factor starts again.
    for (auto [d, f] : {std::pair{EncodeDate(2049, 10, 13), "9999"}, std::pair{EncodeDate(2049, 10, 14), "1000"}}) {
        t.DataVencimento = d;
        EXPECT_EQ(t.CodigoBarra()->Codigo.substr(5, 4), f);
    }
    t.DataVencimento = TDateTime();
    t.ValorDocumento = Currency::FromDouble(99999999.99);
    EXPECT_EQ(t.CodigoBarra()->Codigo.substr(9, 10), "9999999999");
    t.ValorDocumento = Currency::FromDouble(100000000.00);
    EXPECT_NE(Mensagem([&] { t.CodigoBarra(); }).find("não cabe nos dez dígitos"), std::string::npos);
}

TEST_F(SlipTest, BancoDesconhecido)
{
    TslTitulo t = Itau();
    t.Cedente.ContaBancaria.Banco.SetCodigo("999");
    EXPECT_EQ(Mensagem([&] { t.CodigoBarra(); }), "Os boletos para o banco 999 não estão disponíveis");
    EXPECT_EQ(Mensagem([&] { t.CalcularDigitoNossoNumero(); }), "Os boletos para o banco 999 não estão disponíveis");
    t.Cedente.ContaBancaria.Banco.SetCodigo("229");
    EXPECT_EQ(Mensagem([&] { t.CalcularDigitoNossoNumero(); }), "Os boletos para o banco 237 não estão disponíveis");
    TslBanco b;
    EXPECT_EQ(Mensagem([&] { b.Nome(); }), "O banco 000 não está disponível");
}

TEST_F(SlipTest, ImagemDasBarras)
{
    TslCobCodBar cb;
    cb.Codigo = "34191100000000100001091234567811234123450000";
    std::string p = cb.PadraoBarras();
    EXPECT_EQ(p.size(), 227u);
    EXPECT_EQ(p.substr(0, 4), "0000");
    EXPECT_EQ(p.substr(224), "100");
    // "3" 11000 and "4" 00101 interleave to 1 0, 1 0, 0 1, 0 0, 0 1.
    EXPECT_EQ(p.substr(4, 10), "1010010001");
    QImage img = cb.Imagem();
    // 405 pixels of bars between quiet zones of ten narrow elements.
    EXPECT_EQ(img.width(), 425);
    EXPECT_EQ(img.height(), 50);
    for (int x : {0, 9, 415, 424}) EXPECT_EQ(img.pixel(x, 25), qRgb(255, 255, 255)) << x;
    EXPECT_EQ(img.pixel(10, 0), qRgb(0, 0, 0));      // start: bar
    EXPECT_EQ(img.pixel(11, 49), qRgb(255, 255, 255));  // then space
    EXPECT_EQ(img.pixel(14, 10), qRgb(0, 0, 0));     // first data bar, wide: 14..16
    EXPECT_EQ(img.pixel(16, 10), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(414, 10), qRgb(0, 0, 0));    // stop: wide bar, space, bar
    // A reader decodes the bare image as it is.
    const korvo::test::PastaTemporaria temporaria;
    std::string png = temporaria.Arquivo("korvo_barras.png");
    ASSERT_TRUE(img.save(QString::fromStdString(png)));
    QProcess z;
    z.start("zbarimg", {"-q", QString::fromStdString(png)});
    z.waitForFinished(60000);
    fs::remove(png);
    EXPECT_EQ(QString::fromUtf8(z.readAllStandardOutput()).trimmed().toStdString(),
              "I2/5:34191100000000100001091234567811234123450000");
    cb.Codigo = "12X4";
    EXPECT_EQ(cb.PadraoBarras(), "Erro");
    EXPECT_TRUE(cb.Imagem().isNull());
    cb.Codigo = "1";  // odd: a leading 0 pads the pair; 00110 with 10001 interleaved
    EXPECT_EQ(cb.PadraoBarras(), "0000" "0100101001" "100");
}

TEST_F(SlipTest, BancoCodigoDigitoENome)
{
    TslBanco b;
    struct { const char* in; const char* cod; } casos[] = {
        {"1", "001"}, {"0341", "341"}, {"abc", "ABC"}, {"", ""}, {"0", ""}, {"00", ""}, {"000", ""}};
    for (const auto& c : casos) { b.SetCodigo(c.in); EXPECT_EQ(b.Codigo(), c.cod) << c.in; }
    struct { const char* cod; const char* dig; } digitos[] = {{"341", "7"}, {"237", "2"}, {"001", "9"}, {"104", "0"}, {"", ""}};
    for (const auto& d : digitos) { b.SetCodigo(d.cod); EXPECT_EQ(b.Digito(), d.dig) << d.cod; }
    b.SetCodigo("341");
    EXPECT_EQ(b.Nome(), "Banco Itaú S.A.");
}

TEST_F(SlipTest, PadroesDeUmTituloNovo)
{
    TslTitulo t;
    EXPECT_EQ(t.EspecieDocumento, edRecibo);
    EXPECT_EQ(t.AceiteDocumento, adNao);
    EXPECT_EQ(t.EmissaoBoleto, ebClienteEmite);
    EXPECT_EQ(t.CobrancaRegistrada, 1);
    EXPECT_EQ(t.TipoIdentificadorBoleto, 4);
    EXPECT_EQ(t.TipoImpressaoBoleto, 0);
    EXPECT_EQ(t.TipoOcorrencia, toRemessaRegistrar);
    EXPECT_EQ(t.LocalPagamento, "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    TslEndereco e;
    e.Estado = "SPX";
    e.CEP = "123456789";
    EXPECT_EQ(e.Estado.str(), "SP");
    EXPECT_EQ(e.CEP.str(), "12345678");
    EXPECT_EQ(t.ModuloHsbc("1", "2", "3"), "6");
    EXPECT_THROW(t.ModuloHsbc("x", "2", "3"), EConvertError);
}

TEST_F(SlipTest, ListaGuardaCopiaCompleta)
{
    TslTituloList l;
    auto t = std::make_unique<TslTitulo>(Itau());
    t->Cedente.ContaBancaria.BancoCorrespondente = "422";
    t->Cedente.CodigoEmpresaBanco = "87654321";
    t->Cedente.IdentificacaoEmpresa = "EMP";
    t->DataJuliana = "1234";
    EXPECT_EQ(l.Add(*t), 0);
    t->NossoNumero = "99";
    t.reset();
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l[0].NossoNumero, "12345678");
    EXPECT_EQ(l[0].Cedente.ContaBancaria.BancoCorrespondente, "422");
    EXPECT_EQ(l[0].Cedente.CodigoEmpresaBanco, "87654321");
    EXPECT_EQ(l[0].Cedente.IdentificacaoEmpresa, "EMP");
    EXPECT_EQ(l[0].DataJuliana, "1234");
    auto novo = std::make_unique<TslTitulo>();
    TslTitulo* p = novo.get();
    l.Insert(0, std::move(novo));
    EXPECT_EQ(l.IndexOf(p), 0);
    EXPECT_EQ(l.FindInstanceOf<TslTitulo>(true, 0), 0);
    EXPECT_EQ(l.FindInstanceOf<TslTitulo>(false, 1), 1);
    EXPECT_EQ(l.FindInstanceOf<TslTitulo>(true, l.Count()), -1);
    EXPECT_EQ(l.Remove(p), 0);
    EXPECT_EQ(l.Remove(p), -1);
    EXPECT_EQ(l.Count(), 1);
    EXPECT_THROW(l.Items(5), Exception);
}
