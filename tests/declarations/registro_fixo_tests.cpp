/*
 * Checks fixed-width records from their declaration to the bytes on disk. A TRegistroFixo lists
 * its fields in order; Monta checks the values and joins them into a line, Le cuts a line back by
 * the same widths, and TLeiauteFixo finds the record a line belongs to. TEscritorFixo writes such
 * lines from value lists or query rows and counts them. With a TArquivoDestino the order is write,
 * Fechar, Confere, then Colocar and Concluir, so a damaged file is stopped before it takes the
 * earlier one's place. Two sample records, one with a field of varying width, serve most of the
 * tests.
 */
#include "frame/dados/U_RegistroFixo.h"
#include "core/SafeFile.h"
#include "core/TextFile.h"
#include "db/Query.h"
#include "support/Files.h"
#include "support/PgTest.h"

#include <filesystem>
#include <fstream>
#include <functional>

using namespace korvo;

namespace {

// A small record of every kind: code "10", a 6-digit number, a 4-character
// text, an amount of 5 digits and a date of the form YYYYMMDD (25 characters).
const TRegistroFixo& Amostra()
{
    // Built on the first call and kept until the program ends, so its address can be handed to a
    // TLeiauteFixo and compared later. The widths add up as 2 + 6 + 4 + 5 + 8 = 25.
    static const TRegistroFixo r("10", {CampoFixo("CR", "10"), CampoNumero("CODIGO", 6), CampoTexto("NOME", 4),
                                        CampoValor("VALOR", 5), CampoData("DATA", "YYYYMMDD")});
    return r;
}

// A record whose registration field varies in width, as a refund record does.
const TRegistroFixo& Variavel()
{
    // Width 0 marks the varying field: it takes what the others leave. In a line of 17 characters,
    // 17 - 2 - 3 leaves 12 for IE; in "257007" it leaves 1.
    static const TRegistroFixo r("25", {CampoFixo("CR", "25"), CampoNumero("IE", 0), CampoValor("VALOR", 3)});
    return r;
}

} // namespace

TEST(RegistroFixo, JoinsWellFormedValuesWithoutSeparator)
{
    // Widths count characters, not bytes: "Café" is five bytes in UTF-8 and still fills a text
    // field of 4.
    EXPECT_EQ(Amostra().Largura(), 25);
    EXPECT_EQ(Amostra().Monta({"10", "000123", "Café", "00150", "20251130"}), "10000123Café0015020251130");
    EXPECT_EQ(Variavel().Monta({"25", "110042490114", "007"}), "25110042490114007");
    EXPECT_EQ(Variavel().Monta({"25", "7", "007"}), "257007");
}

TEST(RegistroFixo, RefusesEachMalformedFieldNamingRecordAndField)
{
    // Each row but the last spoils one value and keeps the others good, so the message can only
    // come from that field.
    struct Caso {
        std::vector<std::string> valores;
        std::string mensagem;
    };
    // The rows also fix the order of the checks. "-00150" is too wide and negative, and the sign
    // is what gets reported; "-0150" has the right width and is refused all the same. "1,50 "
    // fills its five characters, so only the digit check can catch it. Text is neither cut nor
    // padded: "Cafés" and "Caf" are both refused.
    const std::vector<Caso> casos = {
        {{"11", "000123", "Café", "00150", "20251130"}, "Registro 10, campo CR: deve ser \"10\", veio \"11\"."},
        {{"10", "00123", "Café", "00150", "20251130"},
         "Registro 10, campo CODIGO: o valor \"00123\" tem 5 caracteres; o campo tem 6."},
        {{"10", "12.345", "Café", "00150", "20251130"}, "Registro 10, campo CODIGO: o valor \"12.345\" deve ter só dígitos."},
        {{"10", "000123", "Cafés", "00150", "20251130"},
         "Registro 10, campo NOME: o valor \"Cafés\" tem 5 caracteres; o campo tem 4."},
        {{"10", "000123", "Caf", "00150", "20251130"},
         "Registro 10, campo NOME: o valor \"Caf\" tem 3 caracteres; o campo tem 4."},
        {{"10", "000123", "Café", "-00150", "20251130"},
         "Registro 10, campo VALOR: valor negativo (\"-00150\") não cabe no campo."},
        {{"10", "000123", "Café", "-0150", "20251130"},
         "Registro 10, campo VALOR: valor negativo (\"-0150\") não cabe no campo."},
        {{"10", "000123", "Café", "100150", "20251130"},
         "Registro 10, campo VALOR: o valor \"100150\" tem 6 caracteres; o campo tem 5."},
        {{"10", "000123", "Café", "1,50 ", "20251130"}, "Registro 10, campo VALOR: o valor \"1,50 \" deve ter só dígitos."},
        {{"10", "000123", "Café", "00150", "20251131"},
         "Registro 10, campo DATA: \"20251131\" não é uma data na forma YYYYMMDD."},
        {{"10", "000123", "Café", "00150", "20250229"},
         "Registro 10, campo DATA: \"20250229\" não é uma data na forma YYYYMMDD."},
        {{"10", "000123", "Café", "00150", "30112025"},
         "Registro 10, campo DATA: \"30112025\" não é uma data na forma YYYYMMDD."},
        // a year the form cannot hold, and a date cut short
        {{"10", "000123", "Café", "00150", "100001130"},
         "Registro 10, campo DATA: \"100001130\" não é uma data na forma YYYYMMDD."},
        {{"10", "000123", "Café", "00150", "2025113"},
         "Registro 10, campo DATA: \"2025113\" não é uma data na forma YYYYMMDD."},
        {{"10", "000123", "Café", "00150"}, "Registro 10: 4 valores para 5 campos."},
    };
    for (const Caso& c : casos) {
        // Caught by hand because the text of the refusal is compared, not just its type.
        // ADD_FAILURE does not leave the loop, so the remaining cases still run.
        try {
            Amostra().Monta(c.valores);
            ADD_FAILURE() << "accepted: " << c.mensagem;
        } catch (const ERegistroFixo& e) {
            EXPECT_EQ(e.Message(), c.mensagem);
        }
    }
    // A varying width does not make the field optional: an empty value is refused.
    EXPECT_THROW(Variavel().Monta({"25", "", "007"}), ERegistroFixo);
    // The leap-year counterpart of 20250229 above: the day is checked against its own year.
    EXPECT_NO_THROW(Amostra().Monta({"10", "000123", "Café", "00150", "20240229"}));
}

// A date holds what its form holds: the letters digits of a real day, any
// other character as the form has it, no year beyond four digits.
// An alphanumeric CNPJ with sound check digits is refused by a numeric field
// as what it is, not as a wrong number; a text field holds it.
TEST(RegistroFixo, AnAlphanumericCnpjDoesNotFitANumericField)
{
    const TRegistroFixo r("10", {CampoFixo("CR", "10"), CampoNumero("CNPJ", 14), CampoTexto("CNPJ_TEXTO", 14)});
    EXPECT_EQ(r.Monta({"10", "11222333000181", "12ABC34501DE35"}), "101122233300018112ABC34501DE35");
    // The values differ in the last digit alone. With 35 the check digits hold and the message
    // speaks of an alphanumeric CNPJ; with 36 they do not, and the value is reported as any other
    // that has letters.
    const struct {
        const char* cnpj;
        const char* mensagem;
    } casos[] = {
        {"12ABC34501DE35", "Registro 10, campo CNPJ: o CNPJ alfanumérico 12ABC34501DE35 não cabe no campo numérico do leiaute."},
        {"12ABC34501DE36", "Registro 10, campo CNPJ: o valor \"12ABC34501DE36\" deve ter só dígitos."},
    };
    for (const auto& c : casos) {
        try {
            r.Monta({"10", c.cnpj, "11222333000181"});
            ADD_FAILURE() << "accepted: " << c.cnpj;
        } catch (const ERegistroFixo& e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem);
        }
    }
}

TEST(RegistroFixo, ADateHoldsOnlyWhatItsFormHolds)
{
    // Separators must be exactly those of the form, so neither 03-11-2025 nor 03112025 fits
    // DD/MM/YYYY. A form without a day still has its month checked: 112025 is November, 132025 is
    // refused. The year 10000 makes the value one character longer than its form.
    const struct {
        const char* valor;
        const char* forma;
        bool valida;
    } casos[] = {
        {"03/11/2025", "DD/MM/YYYY", true},   {"03/11/10000", "DD/MM/YYYY", false},
        {"03-11-2025", "DD/MM/YYYY", false},  {"03112025", "DD/MM/YYYY", false},
        {"29022024", "DDMMYYYY", true},       {"031110000", "DDMMYYYY", false},
        {"112025", "MMYYYY", true},           {"1110000", "MMYYYY", false},
        {"132025", "MMYYYY", false},          {"00000000", "YYYYMMDD", false},
    };
    for (const auto& c : casos) EXPECT_EQ(DataValida(c.valor, c.forma), c.valida) << c.valor << " " << c.forma;
    // The zeros of a cancelled line's date stand only at the field's width.
    TCampoFixo zerada = CampoData("DATA", "YYYYMMDD");
    // Set before the record is built from the field. Without the flag a date of zeros is invalid,
    // as the last row above shows.
    zerada.DataZerada = true;
    const TRegistroFixo r("50", {CampoFixo("CR", "50"), zerada});
    EXPECT_EQ(r.Monta({"50", "00000000"}), "5000000000");
    EXPECT_THROW(r.Monta({"50", "000000000"}), ERegistroFixo);
}

TEST(RegistroFixo, DeclarationWithTwoVaryingFieldsIsRefused)
{
    // With two open widths a line would not tell where the first field ends, so the declaration
    // itself throws, before there is any line.
    EXPECT_THROW(TRegistroFixo("X", {CampoNumero("A", 0), CampoNumero("B", 0)}), ERegistroFixo);
}

TEST(RegistroFixo, ReaderCutsLinesByTheSameDeclaration)
{
    // Le gives back the very values that Monta joined in the first test, text in UTF-8 included.
    EXPECT_EQ(Amostra().Le("10000123Café0015020251130"),
              (std::vector<std::string>{"10", "000123", "Café", "00150", "20251130"}));
    EXPECT_EQ(Variavel().Le("25110042490114007"), (std::vector<std::string>{"25", "110042490114", "007"}));
    EXPECT_THROW(Amostra().Le("10000123Café001502025113"), ERegistroFixo);  // a character short
    // A blank too many counts as a 26th character; the reader does not trim it.
    EXPECT_THROW(Amostra().Le("10000123Café0015020251130 "), ERegistroFixo);
    // The width is right here, so the reader must be checking each field's content as well as
    // cutting it.
    EXPECT_THROW(Amostra().Le("10000A23Café0015020251130"), ERegistroFixo);

    // The layout is given addresses and answers with the same pointers, so the records must
    // outlive it. The leading code decides: "10" and "25" are known, and "99" gives nullptr, which
    // a caller has to test for.
    TLeiauteFixo leiaute({&Amostra(), &Variavel()});
    EXPECT_EQ(leiaute.Registro("10000123Café0015020251130"), &Amostra());
    EXPECT_EQ(leiaute.Registro("257007"), &Variavel());
    EXPECT_EQ(leiaute.Registro("99xxxx"), nullptr);
}

// A value's control characters are blanks of its field: the line keeps its width.
TEST(RegistroFixo, ControlCharactersOfAValueAreBlanksOfItsField)
{
    // Each control character becomes one blank: "a", two blanks and "b" make the four characters
    // of NOME.
    EXPECT_EQ(Amostra().Monta({"10", "000123", "a\r\nb", "00150", "20251130"}), "10000123a  b0015020251130");
    // The bytes C2 85 are one control character in UTF-8 and so give one blank, not two. The bar
    // is an ordinary character and stays.
    EXPECT_EQ(Amostra().Monta({"10", "000123", "\t\x7F\xC2\x85|", "00150", "20251130"}), "10000123   |0015020251130");
}

// The file's bytes on disk against the lines written: a file that differs
// is refused by record and line before it is placed, and the earlier file
// stays as it was.
TEST(RegistroFixo, AFileThatFailsItsCheckIsNotPlaced)
{
    const korvo::test::PastaTemporaria temporaria;
    const std::string path = temporaria.Arquivo("registro_fixo_conferido.txt");
    const std::string anterior = "anterior\r\n";
    const std::string prefixo = "O arquivo gravado não confere com o que foi gerado: ";
    struct Caso {
        const char* nome;
        std::function<void(std::string&)> altera;
        std::string erro;
    } casos[] = {
        {"a line end inside line 2", [](std::string& b) { b.replace(b.find("L\xE3  "), 4, "L\xE3\r\n"); },
         "registro 10, linha 2: a linha tem 10 caracteres; o registro tem 25."},
        {"a tab for a blank", [](std::string& b) { b[b.find("L\xE3  ") + 2] = '\t'; },
         "registro 10, linha 2: a linha tem um caractere de controle."},
        {"the last line lost", [](std::string& b) { b.resize(b.find("25110042490114007")); },
         "registro 25, linha 3: o arquivo tem 2 linhas; foram gravadas 3."},
        {"a line added", [](std::string& b) { b += "10FORGED\r\n"; },
         "registro ?, linha 4: o arquivo tem 4 linhas; foram gravadas 3."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::ofstream(path, std::ios::binary) << anterior;
        {
            // Lines go to the temporary file while path keeps the earlier one. The enclosing block
            // destroys arquivo before the final checks look at what is left.
            TArquivoDestino arquivo(path);
            TEscritorFixo escritor(arquivo.Texto());
            escritor.Grava(Amostra(), {"10", "000007", "Pão ", "00150", "20251103"});
            escritor.Grava(Amostra(), {"10", "000042", "Lã  ", "01234", "20251130"});
            escritor.Grava(Variavel(), {"25", "110042490114", "007"});
            // Closed before it is read back, so that everything written has reached the disk.
            arquivo.Fechar();
            std::string bytes = korvo::test::ReadFile(arquivo.Temporario());
            // Fatal on purpose: the alterations find their place by searching for text in these
            // bytes, and would have no valid position if it were absent.
            ASSERT_EQ(bytes, "10000007P\xE3o 0015020251103\r\n10000042L\xE3  0123420251130\r\n25110042490114007\r\n");
            // The untouched file must pass first; otherwise the refusal below would prove nothing
            // about the alteration.
            EXPECT_NO_THROW(escritor.Confere(arquivo));
            c.altera(bytes);
            std::ofstream(arquivo.Temporario(), std::ios::binary | std::ios::trunc) << bytes;
            try {
                escritor.Confere(arquivo);
                // Execution goes on after this failure, so a file that wrongly passed is really
                // placed and the check of the earlier content fails too.
                ADD_FAILURE() << "the altered file passed its check";
                arquivo.Colocar();  // as a generator would
                arquivo.Concluir();
            } catch (const EConferenciaArquivo& e) {
                EXPECT_EQ(e.Message(), prefixo + c.erro);
            }
        }
        EXPECT_EQ(korvo::test::ReadFile(path), anterior);
        // No temporary or reserve file may remain beside the target after a refusal.
        EXPECT_TRUE(korvo::test::SobrasAoLado(path).empty());
    }
    std::filesystem::remove(path);
}

namespace {
class EscritorFixo : public korvo::test::PgTest {};
} // namespace

TEST_F(EscritorFixo, WritesQueryRowsAndCheckedComputedFields)
{
    const korvo::test::PastaTemporaria temporaria;
    const std::string path = temporaria.Arquivo("registro_fixo.txt");
    TTextFile arquivo;
    arquivo.Rewrite(path);
    TEscritorFixo escritor(arquivo);

    TQuery q;
    // Columns are matched to fields by name, whatever the case of the letters, and a column
    // without a field, such as extra, is ignored. FM keeps to_char from putting a blank where the
    // sign would go, which would make the value one character too wide. 1.5 * 100 becomes 00150.
    q.SQL().SetText("SELECT '10' AS cr, to_char(n, 'FM000000') AS codigo, rpad(nome, 4) AS nome,\n"
                    "       to_char(v * 100, 'FM00000') AS valor, to_char(d, 'YYYYMMDD') AS data, 'helper' AS extra\n"
                    "  FROM (VALUES (7, 'Pão', 1.5, date '2025-11-03'), (42, 'Lã', 12.34, date '2025-11-30')) t(n, nome, v, d)\n"
                    " ORDER BY n");
    q.Open();
    for (; !q.Eof(); q.Next()) escritor.Grava(Amostra(), q);
    // Back to the first row, since the loop has left the cursor at the end.
    q.First();
    // The given value replaces the column of that name and the rest still comes from the row:
    // 000007 becomes 999999, while name, amount and date repeat the first line.
    escritor.Grava(Amostra(), q, {{"CODIGO", "999999"}});
    arquivo.Close();
    // Lines are counted, not rows: two rows from the loop and one more written from the first
    // again.
    EXPECT_EQ(escritor.Linhas(), 3);
    // Windows-1252 on disk: "ã" and "õ" are one byte each, lines end in CR LF.
    EXPECT_EQ(korvo::test::ReadFile(path),
              "10000007P\xE3o 0015020251103\r\n"
              "10000042L\xE3  0123420251130\r\n"
              "10999999P\xE3o 0015020251103\r\n");
    std::filesystem::remove(path);
}

TEST_F(EscritorFixo, NegativeOrMissingColumnStopsBeforeTheLine)
{
    const korvo::test::PastaTemporaria temporaria;
    const std::string path = temporaria.Arquivo("registro_fixo_neg.txt");
    TTextFile arquivo;
    arquivo.Rewrite(path);
    TEscritorFixo escritor(arquivo);

    TQuery q;
    // -1.5 * 100 is formatted as "-00150", so the sign reaches the record as part of the text and
    // is refused there.
    q.SQL().SetText("SELECT '10' AS cr, '000001' AS codigo, 'abcd' AS nome,\n"
                    "       to_char(-1.5 * 100, 'FM00000') AS valor, '20251101' AS data");
    q.Open();
    try {
        escritor.Grava(Amostra(), q);
        ADD_FAILURE() << "negative amount written";
    } catch (const ERegistroFixo& e) {
        EXPECT_EQ(e.Message(), "Registro 10, campo VALOR: valor negativo (\"-00150\") não cabe no campo.");
    }
    TQuery sem;
    // The same row without a valor column: a field the query does not bring is an error, not a
    // blank or a zero.
    sem.SQL().SetText("SELECT '10' AS cr, '000001' AS codigo, 'abcd' AS nome, '20251101' AS data");
    sem.Open();
    try {
        escritor.Grava(Amostra(), sem);
        ADD_FAILURE() << "missing column written";
    } catch (const ERegistroFixo& e) {
        EXPECT_EQ(e.Message(), "Registro 10, campo VALOR: a consulta não traz a coluna VALOR.");
    }
    arquivo.Close();
    // Neither attempt counts as a line, and the empty file shows that a record is checked whole
    // before any of it is written: CR, CODIGO and NOME were good both times and still left no
    // bytes.
    EXPECT_EQ(escritor.Linhas(), 0);
    EXPECT_EQ(korvo::test::ReadFile(path), "");
    std::filesystem::remove(path);
}
