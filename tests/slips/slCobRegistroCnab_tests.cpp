// The declared CNAB record and its writer: declaration faults, pictures, cuts.
#include <gtest/gtest.h>

#include "slips/engine/slCobRegistroCnab.h"
#include "SlipsTestSupport.h"

using namespace korvo;
using namespace korvo::arquivo;
using korvo::test::Mensagem;

namespace {

struct Fonte {
    TslTitulo titulo;
    TslCobranca lote;
    std::unique_ptr<TslBancoAdapter> banco;
    Fonte()
    {
        RegisterBankAdapters();
        banco = CreateBankAdapter("TslBanco341");
        titulo.NossoNumero = "77";
        titulo.SeuNumero = "S1";
    }
    TFonteCnab operator()() { return {titulo, lote, 0, *banco}; }
};

TTextoCnab De(std::string v)
{
    return [v](const TFonteCnab&) { return v; };
}

} // namespace

TEST(RegistroCnab, DeclaracaoComPosicaoOuLarguraErradaERecusada)
{
    EXPECT_EQ(Mensagem([] { TRegistroCnab("r", 5, {Fixo(1, "a", "12"), Brancos(4, 3)}); }),
              "Registro r, campo brancos: declarado na posição 4; os campos anteriores terminam na posição 2.");
    EXPECT_EQ(Mensagem([] { TRegistroCnab("r", 6, {Fixo(1, "a", "12"), Brancos(3, 3)}); }),
              "Registro r: os campos somam 5 posições; o registro tem 6.");
    EXPECT_EQ(Mensagem([] { TRegistroCnab("r", 5, {Fixo(1, "a", "12"), Brancos(3, 3)}); }), "(no error)");
}

TEST(RegistroCnab, CadaRegraAjustaOuRecusaOValor)
{
    Fonte f;
    const std::string titulo = "Título de Nosso Número 77 / Seu Número S1: ";
    struct Caso {
        TCampoCnab campo;
        std::string linha;     // the record's 6 positions, or "" when refused
        std::string mensagem;  // the refusal
    };
    const std::vector<Caso> casos = {
        {Num(1, 6, "número", De("42")), "000042", ""},
        {Num(1, 6, "número", De("4A2")), "",
         titulo + "o campo número (4A2) tem caracteres que não são dígitos; o campo é numérico no layout do banco (9(6))"},
        {Num(1, 6, "número", De("1234567")), "", titulo + "o campo número (1234567) não cabe nas 6 posições do campo"},
        {NumEsquerda(1, 6, "cep", De("123")), "123000", ""},
        {Txt(1, 6, "texto", De("ação")), "ACAO  ", ""},
        {Txt(1, 6, "texto", De("abcdefg")), "", titulo + "o campo texto (abcdefg) não cabe nas 6 posições do campo"},
        {Quantia(1, 6, "valor", [](const TFonteCnab&) { return Currency::FromDouble(12.34); }), "001234", ""},
        {Quantia(1, 6, "valor", [](const TFonteCnab&) { return Currency::FromDouble(12345.67); }), "",
         titulo + "o valor (12.345,67) não cabe nas 6 posições do campo"},
        {Pronto(1, CampoPronto("código", 6, true), De("12345")), "",
         "Registro r, campo código: o valor \"12345\" tem 5 caracteres; o campo tem 6."},
        {Pronto(1, CampoPronto("código", 6, true), De("12345X")), "",
         "Registro r, campo código: o valor \"12345X\" deve ter só dígitos."},
        {Pronto(1, CampoPronto("código", 6, false), De("12345X")), "12345X", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo.Campo.Nome + " " + c.linha + c.mensagem);
        const TRegistroCnab r("r", 6, {c.campo});
        std::string linha;
        EXPECT_EQ(Mensagem([&] { linha = r.Monta(f()); }), c.mensagem.empty() ? "(no error)" : c.mensagem);
        EXPECT_EQ(linha, c.linha);
    }
}

TEST(RegistroCnab, TextoLivreCortadoEListadoNaOrdemDoRegistro)
{
    Fonte f;
    const TRegistroCnab r("r", 10, {
        Num(1, 2, "número", De("7")),
        Livre(3, 4, "primeiro", De("abcdef")),
        Livre(7, 4, "segundo", De("ghijkl")),
    });
    EXPECT_EQ(r.Monta(f()), "07ABCDGHIJ");
    EXPECT_EQ(f.lote.TextosCortados.Lines(),
              (std::vector<std::string>{
                  "Título de Nosso Número 77 / Seu Número S1: o campo primeiro foi cortado nas 4 posições do campo; "
                  "valor inteiro: abcdef",
                  "Título de Nosso Número 77 / Seu Número S1: o campo segundo foi cortado nas 4 posições do campo; "
                  "valor inteiro: ghijkl"}));
    // A refused number after the texts: the cuts are listed all the same, a field read first is refused before them.
    f.lote.TextosCortados.Clear();
    const TRegistroCnab s("s", 6, {Livre(1, 4, "texto", De("abcdef")), Num(5, 2, "número", De("X"))});
    EXPECT_NE(Mensagem([&] { s.Monta(f()); }), "(no error)");
    EXPECT_EQ(f.lote.TextosCortados.Count(), 1);
    f.lote.TextosCortados.Clear();
    const TRegistroCnab t("t", 6, {Livre(1, 4, "texto", De("abcdef")), Antes(Num(5, 2, "número", De("X")))});
    EXPECT_NE(Mensagem([&] { t.Monta(f()); }), "(no error)");
    EXPECT_EQ(f.lote.TextosCortados.Count(), 0);
}

TEST(RetornoCnab, DeclaracaoForaDeOrdemSobrepostaOuAlemDoRegistroERecusada)
{
    using L = TLeituraCnab;
    EXPECT_EQ(Mensagem([] { TRetornoCnab("r", 10, {Le(1, 3, "a", L::Bytes), Le(3, 2, "b", L::Bytes)}); }),
              "Registro r, campo b: declarado na posição 3 com 2 posições; os campos anteriores terminam na posição 3, "
              "o registro tem 10.");
    EXPECT_EQ(Mensagem([] { TRetornoCnab("r", 10, {Le(5, 2, "a", L::Bytes), Le(1, 2, "b", L::Bytes)}); }),
              "Registro r, campo b: declarado na posição 1 com 2 posições; os campos anteriores terminam na posição 6, "
              "o registro tem 10.");
    EXPECT_EQ(Mensagem([] { TRetornoCnab("r", 10, {Le(6, 6, "d", L::Data6)}); }),
              "Registro r, campo d: declarado na posição 6 com 6 posições; os campos anteriores terminam na posição 0, "
              "o registro tem 10.");
    EXPECT_EQ(Mensagem([] { TRetornoCnab("r", 10, {Le(1, 8, "d", L::Data6)}); }),
              "Registro r, campo d: declarado na posição 1 com 8 posições; os campos anteriores terminam na posição 0, "
              "o registro tem 10.");
    EXPECT_EQ(Mensagem([] { TRetornoCnab("r", 10, {Le(1, 3, "a", L::Bytes), Le(5, 6, "d", L::Data6)}); }),
              "(no error)");
}

TEST(RetornoCnab, CadaLeituraTomaAsPosicoesDeclaradasENomeiaOCampo)
{
    using L = TLeituraCnab;
    const TRetornoCnab r("r", 30, {
        Le(1, 3, "código", L::Bruto),
        Le(4, 4, "número", L::Inteiro),
        Le(8, 4, "aparado", L::InteiroAparado),
        Le(12, 5, "valor", L::Valor),
        Le(17, 5, "recebido", L::ValorOpcional),
        Le(22, 6, "data", L::Data6),
    });
    // code | number | trimmed number | amount | amount received | date
    const std::string l = std::string("T01") + "0042" + " 127" + "00123" + "     " + "150325";
    EXPECT_EQ(r.Texto(l, "código"), "T01");
    EXPECT_EQ(r.Inteiro(l, "número"), 42);
    EXPECT_EQ(r.Inteiro(l, "aparado"), 127);
    EXPECT_EQ(Centavos(r.Valor(l, "valor")), 123);
    EXPECT_EQ(Centavos(r.Valor(l, "recebido")), 0);  // blank: not paid
    EXPECT_EQ(r.Data(l, "data").Value(), EncodeDate(2025, 3, 15).Value());
    EXPECT_EQ(r.Onde(l, 4, "código"), " (linha 5, posições 1 a 3, código: 'T01')");
    const std::string m = std::string("T01") + "004X" + " 127" + "00123" + "000 1" + "320325";
    EXPECT_EQ(Mensagem([&] { r.Inteiro(m, "número"); }),
              "o campo número (posições 4 a 7) não contém só dígitos: '004X'");
    EXPECT_EQ(Mensagem([&] { r.Valor(m, "recebido"); }),
              "o campo recebido (posições 17 a 21) não contém só dígitos: '000 1'");
    EXPECT_EQ(Mensagem([&] { r.Data(m, "data"); }),
              "o campo data (posições 22 a 27) não é uma data válida: '320325'");
    // A name the record does not declare is a fault of the reader, not of the file.
    EXPECT_EQ(Mensagem([&] { r.Texto(l, "outro"); }), "Registro r: não declara o campo outro.");
    EXPECT_EQ(Mensagem([&] { r.Valor(l, "número"); }), "Registro r: o campo número não é um valor.");
}
