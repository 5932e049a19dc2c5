/*
 * Turns the current row of a query, or values already formatted, into lines of export files, with
 * the text and date helpers they need. One private builder makes a row's line; GravaLinhaRegistro
 * writes it to the file and MontaLinhaRegistro returns it. Values pass through AcrescentaCampo on
 * the way, so text from the database adds no line and no "|" field. Nothing here moves the query
 * to its next row.
 */
#include "frame/dados/U_FuncoesExportacao.h"
#include "core/Strings.h"
#include "frame/dados/U_ConferenciaArquivo.h"
#include "core/TextFile.h"
#include "db/Query.h"

namespace korvo {

namespace {

// Appends a column's text, trimmed when asked, without copying a text column
// first; it never brings a line end or, in a "|" file, a separator of its own.
void AppendText(std::string& line, std::string_view text, bool trim, bool bar)
{
    size_t b = 0, e = text.size();
    // Trimming drops control characters at the ends as well as blanks, and runs before
    // AcrescentaCampo would turn them into blanks: a tab before "AB" vanishes instead of leaving a
    // space.
    if (trim) {
        while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
        while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    }
    AcrescentaCampo(line, text.substr(b, e - b), bar);
}

void AppendColumn(std::string& line, const Variant& value, bool trim, bool bar)
{
    if (const std::string* text = value.TextPtr()) AppendText(line, *text, trim, bar);
    else AppendText(line, value.AsString(), trim, bar);
}

bool IsEndMarker(const Variant& value)
{
    const std::string* text = value.TextPtr();
    return text ? *text == "#FIM#" : value.AsString() == "#FIM#";
}

std::string BuildLine(TQuery& query, int colunas, const std::string& separador, int modo,
                      const TFormaColuna* forma = nullptr)
{
    // A blank or empty separator turns trimming off even in modes 1 and 9, so values padded to a
    // fixed width keep their positions.
    const bool trim = !TrimEspacos(separador).empty() && (modo == 1 || modo == 9);
    const bool bar = separador == "|";
    std::string line;
    line.reserve(256);
    if (modo == 1) line += separador;
    if (colunas > 0) {
        for (int i = 0; i < colunas; ++i) {
            const Variant& v = query.Fields(i).Value();
            const std::string* formado = forma ? (*forma)(i, v) : nullptr;
            if (formado) AppendText(line, *formado, trim, bar);
            else AppendColumn(line, v, trim, bar);
            // With values A and B, separator "|" and N = 2, mode 0 gives "A|B", mode 1 "|A|B|" and
            // mode 9 "A|B|".
            if (!(modo == 0 && i == colunas - 1)) line += separador;
        }
    } else {
        for (int i = 0;; ++i) {
            const Variant& v = query.Fields(i).Value();  // raises past the last column
            if (IsEndMarker(v)) break;
            AppendColumn(line, v, trim, bar);
            line += separador;
        }
    }
    return line;
}

} // namespace

void GravaLinhaRegistro(TQuery& query, int colunas, const std::string& separador, TTextFile& arquivo, int modo)
{
    // The line is built whole first, so a failing column writes nothing.
    arquivo.WriteLn(BuildLine(query, colunas, separador, modo));
}

std::string MontaLinhaRegistro(TQuery& query, int colunas, const std::string& separador, int modo)
{
    return MontaLinhaRegistro(query, colunas, separador, modo, TFormaColuna());
}

std::string MontaLinhaRegistro(TQuery& query, int colunas, const std::string& separador, int modo,
                               const TFormaColuna& forma)
{
    std::string line = BuildLine(query, colunas, separador, modo, forma ? &forma : nullptr);
    // Unlike GravaLinhaRegistro, this drops the blanks at the line's end, so padding in a last
    // column with no separator after it is not kept.
    size_t e = line.size();
    while (e > 0 && static_cast<unsigned char>(line[e - 1]) <= ' ') --e;
    line.resize(e);
    return line;
}

std::string MontaLinhaBarra(const std::vector<std::string>& campos, bool barrasNasPontas)
{
    // For C100, an empty value and 5 the line is "|C100||5|" with bars at the ends and "C100||5"
    // without; an empty value keeps its place.
    std::string linha = barrasNasPontas ? "|" : "";
    for (size_t i = 0; i < campos.size(); ++i) {
        if (i > 0 && !barrasNasPontas) linha += '|';
        AcrescentaCampo(linha, campos[i], true);
        if (barrasNasPontas) linha += '|';
    }
    return linha;
}

std::string CompletaEspacos(const std::string& texto, int tamanho)
{
    std::string t = TrimEspacos(texto);
    // Positions of the file are characters (one byte each in its code page), not UTF-8 bytes.
    int caracteres = 0;
    for (unsigned char c : t)
        if ((c & 0xC0) != 0x80) ++caracteres;
    // "São" has 4 bytes and 3 characters, so a width of 5 adds 2 blanks. A text already wider is
    // returned whole, not cut.
    if (caracteres < tamanho) t.append(static_cast<size_t>(tamanho - caracteres), ' ');
    return t;
}

std::string TrimEspacos(const std::string& texto) { return TrimEsquerda(TrimDireita(texto)); }

std::string TrimEsquerda(const std::string& texto)
{
    size_t b = texto.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : texto.substr(b);
}

std::string TrimDireita(const std::string& texto)
{
    size_t e = texto.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : texto.substr(0, e + 1);
}

std::string RepeteCaractere(char caractere, int quantidade)
{
    // A negative count would become a huge size_t, so it gives an empty text as zero does.
    return quantidade > 0 ? std::string(static_cast<size_t>(quantidade), caractere) : std::string();
}

std::string Espacos(int quantidade) { return RepeteCaractere(' ', quantidade); }

void DecodificaDataHora(TDataHoraDecodificada& r, TDateTime dataHora)
{
    TDateParts d = DecodeDate(dataHora);
    TTimeParts t = DecodeTime(dataHora);
    r.Ano = static_cast<uint16_t>(d.year);
    r.Mes = static_cast<uint16_t>(d.month);
    r.Dia = static_cast<uint16_t>(d.day);
    r.Hora = static_cast<uint16_t>(t.hour);
    r.Minuto = static_cast<uint16_t>(t.minute);
    r.Segundo = static_cast<uint16_t>(t.second);
    r.Milissegundo = static_cast<uint16_t>(t.msec);
}

TDateTime PrimeiroDiaMes(TDateTime data)
{
    TDateParts d = DecodeDate(data);
    return EncodeDate(d.year, d.month, 1);
}

TDateTime UltimoDiaMes(TDateTime data)
{
    // The last day is the day before the next month's first: a day of February 2024 leads to 1
    // March and back to 29 February. The time of day is dropped.
    TDateTime next = PrimeiroDiaMes(IncMonth(DateOf(data), 1));
    return TDateTime(next.Value() - 1);
}

Variant NVL(const Variant& valor, const Variant& substituto) { return valor.IsNull() ? substituto : valor; }

} // namespace korvo
