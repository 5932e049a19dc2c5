// The forms that the file's writer gives the fields a query leaves raw
// (C170's), each against the server's own expression that the query held
// before, run here on the test server: values and their edges, a null.
#include "efd/engine/U_FormasEFD.h"
#include "db/Query.h"
#include "support/PgTest.h"

#include <optional>

using namespace korvo;

namespace {

class FormasEFD : public korvo::test::PgTest {};

using TValor = std::optional<std::string>;

// Written as text and cast by the server, so no digit is lost on the way in. Ties of both signs
// sit beside values that carry (99.9999 to two places gives 100,00) and negatives that round to
// zero, such as -0.004.
const std::vector<TValor> kNumeros = {
    "0", "-0", "0.004", "-0.004", "0.005", "-0.005", "-0.001", "1.005", "2.675", "9.995", "-9.995", "99.9999",
    "0.125", "-0.125", "1.2345", "-1.2345", "1.23449", "0.99995", "123", "-123", "100.0000", "0.00004999",
    "0.00005", "-0.00005", "999999999999999.99999", "-999999999999999.99999", "12.3456789012345678901234",
    "0.0000000001", "NaN", "Infinity", "-Infinity", std::nullopt};
// The picture FM0000 has room for four digits: 9999.5 rounds up to 10000 and comes out as ####,
// just as 12345 does, while 5102.5 still fits as 5103.
const std::vector<TValor> kNaturezas = {"5102", "1", "0", "-5", "999", "9999", "-9999", "12345", "-12345",
                                        "9999.5", "-9999.5", "5102.5", "0.49", "-0.4", "-0.5", "NaN",
                                        "Infinity", "-Infinity", std::nullopt};
// lpad cuts as well as pads, counting characters and not bytes: at width 3, "12345" gives "123"
// and "" gives "000". btrim takes off spaces only, so the tab of "\t1" counts towards the width.
const std::vector<TValor> kCodigos = {"1", " 1 ", "", "   ", "12345", "ÁÉÍ", "Áb", "\t1", "0 1", "1|2", "ÿ",
                                      "中文字", "01", std::nullopt};

std::vector<TValor> Descricoes()
{
    // "\t x \r" pins the order of the steps: the control characters go first, then the spaces they
    // had shielded, leaving "x".
    std::vector<TValor> v = {"Peça de reposição", "  Café \t", "a\r\nb\tc", "\t x \r", "", " ", "plain ascii",
                             "ÁÀÂÃÄÅáàâãäåÉÈÊËéèêëÍÌÎÏíìîïÓÒÔÕÖóòôõöÚÙÛÜúùûüÇçÑñÝýÿ", "Æ Ð Ø × ß Þ þ ð ÷ ø",
                             "€ 中文 ✓ ñ", "x\x01y", "a|b", " \xC2\x85 ", "\r\n", std::nullopt};
    // Every character from U+0080 to U+00FF, alone and all together.
    std::string todos;
    for (unsigned c = 0x80; c <= 0xFF; ++c) {
        // The two UTF-8 bytes of the code point: 0xE7 becomes 0xC3 0xA7.
        std::string u{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        // The letters on both sides keep the character away from the ends, where the trim works.
        v.push_back("a" + u + "b");
        todos += u;
    }
    v.push_back(todos);
    return v;
}

} // namespace

TEST_F(FormasEFD, EachFormGivesWhatTheServersExpressionGave)
{
    struct Caso {
        const char* nome;
        TFormaCampoEFD forma;
        const char* tipo;
        const char* expressao;  // of x
        std::vector<TValor> valores;
    };
    // In "quantity" the second number only pads: 1.2345 is cut to 1.234 and written 1,23400.
    const Caso casos[] = {
        {"round 2", Arredondado(2), "numeric", "replace(CAST(round(x, 2) AS varchar), '.', ',')", kNumeros},
        {"round 4", Arredondado(4), "numeric", "replace(CAST(round(x, 4) AS varchar), '.', ',')", kNumeros},
        {"trunc 2", Truncado(2), "numeric", "replace(CAST(trunc(x, 2) AS varchar), '.', ',')", kNumeros},
        {"trunc 4", Truncado(4), "numeric", "replace(CAST(trunc(x, 4) AS varchar), '.', ',')", kNumeros},
        {"quantity", Truncado(3, 5), "numeric", "replace(CAST(round(trunc(x, 3), 5) AS varchar), '.', ',')", kNumeros},
        {"CFOP", Natureza(), "numeric", "to_char(x, 'FM0000')", kNaturezas},
        {"CST 3", ZerosAEsquerda(3), "text", "lpad(btrim(x), 3, '0')", kCodigos},
        {"CST 2", ZerosAEsquerda(2), "text", "lpad(btrim(x), 2, '0')", kCodigos},
        {"description", Descricao(), "text",
         "btrim(CASE WHEN octet_length(x) = char_length(x) THEN translate(x, E'\\r\\n\\t', '')"
         " ELSE korvo.tira_acento(translate(x, E'\\r\\n\\t', '')) END)",
         Descricoes()},
    };
    for (const Caso& c : casos) {
        TQuery q;
        // Set before the query opens, so that x arrives with the server's digits as text.
        q.KeepNumericText("x");
        // The subselect binds the value once, so the raw column and the expression see the same
        // typed x.
        q.SQL().SetText(std::string("SELECT x, ") + c.expressao + " e FROM (SELECT CAST(:v AS " + c.tipo + ") x) t");
        for (const TValor& v : c.valores) {
            SCOPED_TRACE(std::string(c.nome) + " of " + (v ? "'" + *v + "'" : "null"));
            q.Close();
            q.ParamByName("v").SetString(v.value_or(""));
            // Clearing comes after SetString, so a null stays distinct from the empty string,
            // which is a case of its own.
            if (!v) q.ParamByName("v").Clear();
            q.Open();
            const TField& x = q.FieldByName("x");
            const TField& e = q.FieldByName("e");
            // A null stays null: the writer leaves its field empty.
            ASSERT_EQ(x.IsNull(), !v);
            ASSERT_EQ(e.IsNull(), !v);
            if (!v) continue;
            ASSERT_EQ(x.Value().Type(), VarType::String);
            // The text already there shows that a form appends to the line and leaves what
            // precedes it alone.
            std::string formado = "prefixo|";
            FormaCampoEFD(c.forma, x.AsString(), formado);
            EXPECT_EQ(formado, "prefixo|" + e.AsString());
        }
    }
}
