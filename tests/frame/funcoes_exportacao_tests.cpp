/*
 * Checks how one query row becomes one delimited text line, first as a returned string and then as
 * bytes in a file, and pins the text and date helpers. The row tests select literal values, so no
 * table data affects them. A column count of 0 means the row itself must hold the end marker
 * '#FIM#'.
 */
#include "frame/dados/U_FuncoesExportacao.h"
#include "core/TextFile.h"
#include "db/Query.h"
#include "support/Files.h"
#include "support/PgTest.h"


using namespace korvo;

namespace {

class RowWriter : public korvo::test::PgTest {
protected:
    // Opens a fresh query for each call, so the line comes from the first row and no case inherits
    // an earlier cursor.
    std::string Line(const std::string& select, int n, const std::string& sep, int mode)
    {
        TQuery q;
        q.SQL().SetText(select);
        q.Open();
        return MontaLinhaRegistro(q, n, sep, mode);
    }
};

} // namespace

TEST_F(RowWriter, ModesSeparatorsAndTrimming)
{
    const std::string abc = "SELECT 'A' AS a, 'B  ' AS b, 'C' AS c";
    // Mode 1 puts a separator at both ends and trims values; mode 0 does neither, yet ends with a
    // separator when the marker stops the row: 'D' is dropped and "A|B|" remains.
    struct Case { std::string select; int n; std::string sep; int mode; std::string line; } cases[] = {
        {abc, 3, "|", 1, "|A|B|C|"},
        {abc, 3, "|", 0, "A|B  |C"},
        {"SELECT 'A', 'B', '#FIM#', 'D'", 0, "|", 1, "|A|B|"},
        {"SELECT 'A', 'B', '#FIM#', 'D'", 0, "|", 0, "A|B|"},
        {"SELECT ' A', 'B'", 2, ";", 9, "A;B;"},
        {"SELECT ' A', 'B'", 2, ";", 2, " A;B;"},
        {"SELECT ' A ', 'B'", 2, "  ", 1, "   A   B"},  // blank separator: no trimming (line end trimmed)
        {"SELECT 'A', NULL, 'C'", 3, "|", 1, "|A||C|"},
        {"SELECT 'A', 'B   '", 2, "|", 0, "A|B"},          // the built line loses its trailing blanks
        {"SELECT 1.5::numeric, 7, DATE '2025-01-31'", 3, "|", 1, "|1,5|7|31/01/2025|"},
    };
    for (const Case& c : cases) EXPECT_EQ(Line(c.select, c.n, c.sep, c.mode), c.line) << c.select << " mode " << c.mode;
}

TEST_F(RowWriter, WritesLinesToTheFileAndFailsWithoutEndMarker)
{
    const korvo::test::PastaTemporaria temporaria;
    std::string path = temporaria.Arquivo("korvo_row_writer.txt");
    TTextFile file;
    file.Rewrite(path);
    TQuery q;
    q.SQL().SetText("SELECT '0000' AS reg, 'São Paulo  ' AS nome");
    q.Open();
    GravaLinhaRegistro(q, 2, "|", file, 1);
    GravaLinhaRegistro(q, 2, "|", file, 0);
    // A count of 0 without the marker must throw before anything is written, since the file is
    // expected to hold just the two earlier lines.
    EXPECT_THROW(GravaLinhaRegistro(q, 0, "|", file, 1), EDatabaseError);
    file.Close();
    // The file holds one byte per character (ã is E3) and CRLF ends; unlike the built line, the
    // mode 0 line keeps its trailing blanks here.
    EXPECT_EQ(korvo::test::ReadFile(path), std::string("|0000|S\xE3o Paulo|\r\n0000|S\xE3o Paulo  \r\n"));
    std::remove(path.c_str());
}

TEST(TextHelpers, PaddingTrimmingAndDates)
{
    EXPECT_EQ(CompletaEspacos("  ab  ", 10), "ab        ");
    EXPECT_EQ(CompletaEspacos("abcdef", 3), "abcdef");
    // The text has 8 characters but 10 UTF-8 bytes, so padding by bytes would add nothing.
    EXPECT_EQ(CompletaEspacos("São João", 10), "São João  ");  // characters, not bytes
    EXPECT_EQ(TrimEsquerda("    x"), "x");
    EXPECT_EQ(TrimEsquerda("    "), "");
    EXPECT_EQ(TrimDireita("\tx  "), "\tx");
    EXPECT_EQ(TrimEspacos("  x y  "), "x y");
    EXPECT_EQ(RepeteCaractere('0', 3), "000");
    EXPECT_EQ(RepeteCaractere('0', -2), "");
    EXPECT_EQ(Espacos(2), "  ");
    EXPECT_EQ(UltimoDiaMes(EncodeDate(2024, 1, 31)), EncodeDate(2024, 1, 31));
    EXPECT_EQ(UltimoDiaMes(EncodeDate(2024, 2, 15)), EncodeDate(2024, 2, 29));
    // The time of day is dropped, so the result equals a plain date.
    EXPECT_EQ(UltimoDiaMes(EncodeDateTime(2023, 12, 5, 10, 0, 0)), EncodeDate(2023, 12, 31));
    EXPECT_EQ(PrimeiroDiaMes(EncodeDateTime(2025, 3, 17, 8, 30, 0)), EncodeDate(2025, 3, 1));
    TDataHoraDecodificada r;
    DecodificaDataHora(r, EncodeDateTime(2025, 12, 31, 23, 59, 58, 7));
    EXPECT_EQ(r.Ano, 2025);
    EXPECT_EQ(r.Mes, 12);
    EXPECT_EQ(r.Dia, 31);
    EXPECT_EQ(r.Hora, 23);
    EXPECT_EQ(r.Minuto, 59);
    EXPECT_EQ(r.Segundo, 58);
    EXPECT_EQ(r.Milissegundo, 7);
    EXPECT_EQ(NVL(Variant(), Variant(3)).AsInteger(), 3);
    EXPECT_EQ(NVL(Variant("x"), Variant(3)).AsString(), "x");
}
