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
