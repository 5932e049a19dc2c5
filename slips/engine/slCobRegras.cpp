/*
 * Holds the rules the bank adapters share for a slip's printed texts, check digits and free
 * fields, and the fitting and reading of CNAB fields. In korvo::regras, a value is checked against
 * its width before it is joined to others, so an oversized one is refused instead of shifting the
 * digits after it. In korvo::arquivo, the writers turn values into text of the field's width, and
 * the readers cut positions from a line, check them and convert them. Readers report bad content
 * as EConvertError, which LerDetalhe notes for its line and LerCabecalho rethrows with the line
 * number.
 */
#include "slips/engine/slCobRegras.h"

namespace korvo {

void TslBancoBase::FormatarBoleto(const TslTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                  std::string& ANossoNumero, std::string& ACarteira,
                                  std::string& AEspecieDocumento, std::string& AUsoBanco) const
{
    // The struct starts with the caller's texts, so a text that Formatar leaves alone goes back as
    // it came.
    TslTextosBoleto x{AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco};
    Formatar(ATitulo, x);
    AAgenciaCodigoCedente = x.AgenciaCodigoCedente;
    ANossoNumero = x.NossoNumero;
    ACarteira = x.Carteira;
    AEspecieDocumento = x.EspecieDocumento;
    AUsoBanco = x.UsoBanco;
}

bool TslBancoBase::GerarRemessa(TslCobranca&, TStrings&) const
{
    // Only an adapter set to Recusa throws here. Otherwise false tells the caller that this base
    // wrote nothing.
    if (arquivos_ == Arquivos::Recusa)
        throw Exception(FormatMsg("Geração de arquivo remessa não está disponível para o banco %s - %s",
                                  {codigo_, nome_}));
    return false;
}

bool TslBancoBase::LerRetorno(TslCobranca&, const TStrings&) const
{
    if (arquivos_ == Arquivos::Recusa)
        throw Exception(FormatMsg("Processamento de arquivo retorno não está disponível para o banco %s - %s",
                                  {codigo_, nome_}));
    return false;
}

namespace {
// The text as a field writes it, before it is cut or filled to the field's width.
std::string Normalizado(const std::string& s)
{
    // Asking for one position more than the text has keeps the width from cutting it; the fill,
    // and any blanks the text ended with, come off on the next line. For an all-blank text
    // find_last_not_of gives npos, npos + 1 is 0, and the result is empty.
    std::string t = FormatarCampo(s, static_cast<int>(s.size()) + 1, true, ' ');
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}
} // namespace

namespace regras {

namespace {
void Caber(const std::string& s, int n, const char* campo)
{
    const std::string t = Normalizado(s);
    // Extra positions are accepted when they hold only leading zeros. With n = 4, 001234 is two
    // over and its first other digit is at index 2, so it passes; 011234 has one at index 1 and is
    // refused. A text of zeros alone passes at any length.
    if (t.size() > static_cast<size_t>(n) && t.find_first_not_of('0') < t.size() - static_cast<size_t>(n))
        throw ECampoBoleto(campo, Trim(s), n);
}
} // namespace

std::string Z(const std::string& s, int n, const char* campo)
{
    Caber(s, n, campo);
    return Z(s, n);
}

std::string B(const std::string& s, int n, const char* campo)
{
    Caber(s, n, campo);
    return B(s, n);
}

std::string P(const std::string& s)
{
    // The digit is 11 less the remainder, with two exceptions: 1 would give 10, written as P, and
    // 0 would give 11, written as 0. Remainders 2 to 10 give 9 down to 1, so the result is one
    // character.
    int r = std::stoi(CalcularModulo11(s, 7, true));
    if (r == 1) return "P";
    if (r == 0) return "0";
    return std::to_string(11 - r);
}

std::string YY()
{
    // Read from the clock at each call, not from the slip. DvBradesco and CampoLivreBradesco both
    // put it before the 8-digit number in their 422 case.
    return FormatDateTime("yy", Now());
}

std::string CedenteW(const TslTitulo& t)
{
    const std::string& c = t.Cedente.CodigoCedente;
    // The width is 7 but grows with the code, so a code of 8 or more characters keeps its own
    // length and is not cut.
    return Z(c, c.size() >= 8 ? static_cast<int>(c.size()) : 7);
}

std::string DvCarteiraNossoNumero11(const TslTitulo& t)
{
    return P(Z(t.Carteira, 2, "carteira") + Z(t.NossoNumero, 11, "nosso número"));
}

std::string CampoLivreAgenciaCarteiraConta(const TslTitulo& t)
{
    // The widths 4, 2, 11 and 7 and the closing 0 add up to 25 positions; changing one width moves
    // everything after it.
    return Z(Conta(t).CodigoAgencia, 4, "agência") + Z(t.Carteira, 2, "carteira") +
           Z(t.NossoNumero, 11, "nosso número") + Z(Conta(t).NumeroConta, 7, "conta") + "0";
}

// The caller computes dv and passes it in. The agency is fitted twice with different widths:
// agency 123 is 00123 beside the beneficiary's code and 0123 in front of its own digit.
void TextosAgenciaCarteiraConvenio(const TslTitulo& t, const std::string& dv, TslTextosBoleto& x)
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 5, "agência") + "/" +
                             Z(t.Cedente.CodigoCedente, 8, "código do beneficiário") + t.Cedente.DigitoCodigoCedente;
    x.NossoNumero = Z(c.CodigoAgencia, 4, "agência") + Z(c.DigitoAgencia, 1, "dígito da agência") + "/" +
                    Z(t.Carteira, 3, "carteira") + "/" + Z(t.NossoNumero, 10, "nosso número") + "-" + dv;
    x.Carteira = Z(t.Carteira, 3, "carteira");
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

void TextosCarteiraNossoNumero11(const TslTitulo& t, const std::string& dv, TslTextosBoleto& x)
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "-" + c.DigitoAgencia + "/" + CedenteW(t) + "-" +
                             t.Cedente.DigitoCodigoCedente;
    x.NossoNumero = Z(t.Carteira, 2, "carteira") + "/" + Z(t.NossoNumero, 11, "nosso número") + "-" + dv;
    x.Carteira = Z(t.Carteira, 2, "carteira");
    x.EspecieDocumento = "DM";
    // Copied as it is, blank or not, so a text already in x is replaced; UsoBanco7, by contrast,
    // keeps it when the account has none.
    x.UsoBanco = c.UsoBanco;
}

// The number's width depends on the correspondent bank, because other parts take up its positions.
// For 320 the parts are 2 + 2 + 9 digits, which matches the 2 + 11 of the general case; for 422
// the year and a digit computed from the number go around 8 positions. Any other code, or none,
// falls to the last line.
std::string DvBradesco(const TslTitulo& t)
{
    const auto& c = Conta(t);
    if (c.BancoCorrespondente == "320")
        return P(Z(t.Carteira, 2, "carteira") + Z(c.CodigoAgenciaCorrespondente, 2, "agência do correspondente") +
                 Z(t.NossoNumero, 9, "nosso número"));
    if (c.BancoCorrespondente == "422")
        return P(Z(t.Carteira, 2, "carteira") + YY() + Z(t.NossoNumero, 8, "nosso número") +
                 MV(Z(t.NossoNumero, 8, "nosso número")));
    return P(Z(t.Carteira, 2, "carteira") + Z(t.NossoNumero, 11, "nosso número"));
}

// Branches on other codes than DvBradesco: 320 has no case here and takes the general layout,
// while 229 and 707 have one here and take the general check digit there. A new correspondent has
// to be considered in both. For 229 and 707 the beneficiary's code stands in the 7 positions of
// the account, so the total stays 4 + 2 + 11 + 7 + 1 = 25.
std::string CampoLivreBradesco(const TslTitulo& t)
{
    const auto& c = Conta(t);
    std::string base = Z(c.CodigoAgencia, 4, "agência") + Z(t.Carteira, 2, "carteira");
    if (c.BancoCorrespondente == "229" || c.BancoCorrespondente == "707")
        return base + Z(t.NossoNumero, 11, "nosso número") + Z(t.Cedente.CodigoCedente, 7, "código do beneficiário") +
               "0";
    if (c.BancoCorrespondente == "422")
        return base + YY() + Z(t.NossoNumero, 8, "nosso número") + MV(Z(t.NossoNumero, 8, "nosso número")) +
               Z(c.NumeroConta, 7, "conta") + "0";
    return base + Z(t.NossoNumero, 11, "nosso número") + Z(c.NumeroConta, 7, "conta") + "0";
}

std::string DvAgenciaCarteiraNossoNumero(const TslTitulo& t)
{
    return M10(Z(Conta(t).CodigoAgencia, 4, "agência") + Z(t.Carteira, 3, "carteira") +
               Z(t.NossoNumero, 10, "nosso número"));
}

std::string CampoLivreAgenciaCarteiraConvenio(const TslTitulo& t)
{
    // The check digit at the end covers the agency, carteira and number but not the convênio,
    // which sits between them. The widths here must match those in DvAgenciaCarteiraNossoNumero,
    // or the digit would be computed over other text than the one written.
    return Z(Conta(t).CodigoAgencia, 4, "agência") + Z(t.Carteira, 3, "carteira") +
           Z(t.Cedente.CodigoConvenio, 7, "convênio") + Z(t.NossoNumero, 10, "nosso número") +
           DvAgenciaCarteiraNossoNumero(t);
}

std::string DvNossoNumeroAgenciaConta(const TslTitulo& t)
{
    return M10(Z(t.NossoNumero, 15, "nosso número") + Z(Conta(t).CodigoAgencia, 4, "agência") +
               Z(Conta(t).NumeroConta, 7, "conta"));
}

void UsoBanco7(const TslTitulo& t, TslTextosBoleto& x)
{
    // A blank value leaves x.UsoBanco untouched, so whatever the adapter put there earlier is
    // kept.
    if (!Trim(Conta(t).UsoBanco).empty()) x.UsoBanco = Z(Conta(t).UsoBanco, 7, "uso do banco");
}

} // namespace regras
} // namespace korvo

#include "core/CodePage.h"

#include <algorithm>

namespace korvo::arquivo {

std::string Valor(Currency v, int width, const TslTitulo& t, const std::string& campo)
{
    int64_t c = Centavos(v);
    // The sign is dropped only to count and write the digits; a negative amount is refused below.
    // 1234.56 becomes 123456, and in a field of 13 it goes out as 0000000123456.
    std::string d = std::to_string(c < 0 ? -c : c);
    auto recusa = [&](const std::string& porque) {
        throw Exception(FormatMsg("Título de Nosso Número %s / Seu Número %s: o %s (%s) %s",
                                  {t.NossoNumero, t.SeuNumero, campo, FormatFloat("#,##0.00", v.ToDouble()), porque}));
    };
    if (c < 0) recusa("é negativo");
    // This refusal also guards the subtraction in the return: with more digits than positions the
    // unsigned difference would wrap to a huge count.
    if (d.size() > static_cast<size_t>(width))
        recusa("não cabe nas " + std::to_string(width) + " posições do campo");
    return std::string(static_cast<size_t>(width) - d.size(), '0') + d;
}

std::string Numerico(const std::string& s, int width, const char* campo, bool esquerda)
{
    // A blank value normalises to an empty text, which has no wrong character and goes on to be
    // filled.
    const std::string t = Normalizado(s);
    if (t.find_first_not_of("0123456789") != std::string::npos)
        throw ECampoBoleto(FormatMsg("o campo %s (%s) tem caracteres que não são dígitos; o campo é numérico no "
                                     "layout do banco (9(%s))",
                                     {campo, Trim(s), std::to_string(width)}));
    if (!esquerda) return regras::Z(s, width, campo);
    // Aligned to the left, leading zeros are part of the value and count towards the width.
    // 001234567 is refused in 8 positions here, while Z above would accept it because only a zero
    // is in excess.
    if (t.size() > static_cast<size_t>(width)) throw ECampoBoleto(campo, Trim(s), width);
    return regras::ZR(s, width);
}

// Aligned to the left because the leading zero of a postal code has a meaning: 01310 becomes
// 01310000, where right alignment would give 00001310.
std::string Cep(const TCEP& cep, const char* campo) { return Numerico(cep.Dado(), 8, campo, true); }

namespace {
// The value as a message quotes it: line ends and other controls as blanks.
std::string Citado(const std::string& s)
{
    std::string v = s;
    for (char& c : v)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return Trim(v);
}
} // namespace

std::string Texto(const std::string& s, int width, const char* campo)
{
    // The normalised length is compared, so trailing blanks don't count against the width.
    if (Normalizado(s).size() > static_cast<size_t>(width)) throw ECampoBoleto(campo, Citado(s), width);
    return regras::BR(s, width);
}

std::string TextoLivre(const std::string& s, int width, const char* campo, const TslTitulo& t, TslCobranca& lote)
{
    // Too long a text is no error here: the file gets the cut text, and the note keeps the whole
    // value for the user. A note is compared only with the last one in the list, so an equal note
    // further back doesn't stop a new one.
    if (Normalizado(s).size() > static_cast<size_t>(width)) {
        const std::string nota = FormatMsg("Título de Nosso Número %s / Seu Número %s: o campo %s foi cortado nas %s "
                                           "posições do campo; valor inteiro: %s",
                                           {t.NossoNumero, t.SeuNumero, campo, std::to_string(width), Citado(s)});
        // The file header and the lot header name the beneficiary alike: one note.
        if (lote.TextosCortados.Count() == 0 || lote.TextosCortados[lote.TextosCortados.Count() - 1] != nota)
            lote.TextosCortados.Add(nota);
    }
    return regras::BR(s, width);
}

// Refuses a batch whose last sequence number would outgrow its field. With 5 positions, 2 records
// per slip and 2 extra, the limit is 99999: 49998 slips end at 99998 and pass, 49999 would reach
// 100000. The message gives the same limit, (99999 - 2) / 2 = 49998.
void ConfereSequencia(int titulos, int porTitulo, int extras, int largura, const char* layout)
{
    int64_t maior = 1;
    for (int i = 0; i < largura; ++i) maior *= 10;
    --maior;
    // Widened before multiplying, so that a large batch can't overflow int and slip under the
    // limit.
    const int64_t ultimo = static_cast<int64_t>(titulos) * porTitulo + extras;
    if (ultimo <= maior) return;
    throw Exception(FormatMsg("A remessa %s tem %s títulos: o número sequencial do registro chegaria a %s, que não "
                              "cabe nas %s posições do campo (até %s títulos por arquivo)",
                              {layout, std::to_string(titulos), std::to_string(ultimo), std::to_string(largura),
                               std::to_string((maior - extras) / porTitulo)}));
}

// An unset date is written as zeros, which CampoData6 and CampoData8 read back as no date.
std::string Data6(TDateTime d) { return d.Value() == 0.0 ? Zeros(6) : FormatDateTime("ddmmyy", d); }
std::string Data8(TDateTime d) { return d.Value() == 0.0 ? Zeros(8) : FormatDateTime("ddmmyyyy", d); }
// Minutes are nn, since mm means the month in these format strings. There is no unset case:
// midnight is a valid time and gives 000000.
std::string Hora6(TDateTime d) { return FormatDateTime("hhnnss", d); }

std::string CodigoBanco(const TslTitulo& t) { return FormatarCampo(t.Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0'); }

// Positions are 1-based. A start outside the line gives an empty text, where substr would throw,
// and a line that ends inside the field gives what is there: position 8, width 5, on a line of 10
// gives 3 characters. Readers that need the full width compare the size themselves.
std::string Campo(const std::string& linha, int pos, int width)
{
    size_t p = static_cast<size_t>(pos - 1);
    if (pos < 1 || p >= linha.size()) return {};
    return linha.substr(p, static_cast<size_t>(width));
}

namespace {
std::string Posicoes(const std::string& nome, int pos, int width)
{
    return "o campo " + nome + " (posições " + std::to_string(pos) + " a " + std::to_string(pos + width - 1) + ")";
}

// Text of the layout's code page is seldom valid UTF-8 once it has accented letters;
// a line that is, with bytes above 127, was written as UTF-8.
bool EmUtf8(const std::string& linha)
{
    // Plain ASCII is valid UTF-8 too, but says nothing about how the line was written, so it
    // doesn't count.
    if (std::all_of(linha.begin(), linha.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return false;
    // Well-formed sequences only: no overlong form, surrogate or code point past U+10FFFF.
    for (size_t i = 0; i < linha.size();) {
        const unsigned char c = static_cast<unsigned char>(linha[i]);
        if (c < 0x80) { ++i; continue; }
        size_t n;
        char32_t cp, menor;
        // n is the number of bytes that must follow, cp collects the bits of the code point, and
        // menor is the lowest code point that needs this length. For C3 A7, cp starts at 3 and
        // becomes 3 * 64 + 39 = 231, the letter ç.
        if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; menor = 0x80; }
        else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; menor = 0x800; }
        else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; menor = 0x10000; }
        else return false;
        if (i + n >= linha.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char cc = static_cast<unsigned char>(linha[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Comparing with menor refuses overlong forms: C0 80 decodes to 0, below 0x80.
        if (cp < menor || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}
const char* const kUtf8 = "o layout pede texto de 8 bits, em Windows-1252";
} // namespace

// The checked form of Campo, on which the text and number readers build. It doesn't look at the
// length, so a field cut short by the end of the line comes back short.
std::string Campo(const std::string& linha, int pos, int width, const std::string& nome)
{
    std::string s = Campo(linha, pos, width);
    if (size_t nul = s.find('\0'); nul != std::string::npos)
        throw EConvertError(Posicoes(nome, pos, width) + " contém um byte NUL (posição " +
                            std::to_string(pos + static_cast<int>(nul)) + ")");
    // The field must have a high byte of its own, so a field of plain digits can still be read
    // from a UTF-8 line. The test then runs on the whole line, because the field's limits may
    // split a sequence in two.
    if (std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) && EmUtf8(linha))
        throw EConvertError(Posicoes(nome, pos, width) + " está em UTF-8; " + kUtf8);
    return s;
}

std::string CampoTexto(const std::string& linha, int pos, int width, const std::string& nome)
{
    // The checked Campo has to come first: a line already in UTF-8 would otherwise be converted a
    // second time and its accents garbled.
    return Cp1252ToUtf8(Campo(linha, pos, width, nome));
}

namespace {
int64_t Digitos(const std::string& d)
{
    // Checks nothing: callers must have made sure that d holds only digits, at most 18 of them,
    // which int64_t can hold.
    int64_t v = 0;
    for (char c : d) v = v * 10 + (c - '0');
    return v;
}
} // namespace

int64_t CampoInteiro(const std::string& linha, int pos, int width, const std::string& nome)
{
    std::string s = Campo(linha, pos, width, nome);
    // Comparing the size refuses a field that the end of the line cuts short, which could
    // otherwise pass as a smaller number.
    bool ok = s.size() == static_cast<size_t>(width) && width > 0 && width <= 18;
    for (char c : s) ok = ok && c >= '0' && c <= '9';
    if (!ok) throw EConvertError(Posicoes(nome, pos, width) + " não contém só dígitos: '" + s + "'");
    return Digitos(s);
}

void ConfereTamanho(const std::string& linha, size_t tamanho)
{
    if (linha.size() == tamanho) return;
    // For a short line the message names the positions that are absent: 394 characters in a layout
    // of 400 lack 395 to 400.
    std::string porque =
        linha.size() < tamanho
            ? FormatMsg("o registro de detalhe tem %s posições; faltam as posições %s a %s do layout%s",
                        {std::to_string(linha.size()), std::to_string(linha.size() + 1), std::to_string(tamanho),
                         tamanho == 400 ? ", que termina com o número sequencial do registro" : ""})
            : FormatMsg("o registro de detalhe tem %s posições; o layout tem %s",
                        {std::to_string(linha.size()), std::to_string(tamanho)});
    // A UTF-8 file's accented letters take two bytes: the likely cause, named.
    if (EmUtf8(linha)) porque += std::string(" (a linha está em UTF-8; ") + kUtf8 + ")";
    throw EConvertError(porque);
}

// One bad line doesn't stop the file: its error goes to ErrosRetorno and the caller continues.
// What ler had changed before it threw stays changed. indice is a reference, so if ler advances
// the caller's variable, the message names the line reached.
void LerDetalhe(TslCobranca& ACobranca, const int& indice, const std::function<void()>& ler)
{
    try {
        ler();
    } catch (const Exception& e) {
        ACobranca.ErrosRetorno.Add("Linha " + std::to_string(indice + 1) + ": " + e.Message());
    }
}

void LerCabecalho(int indice, const std::function<void()>& ler)
{
    try {
        ler();
    } catch (const EConvertError& e) {
        // A header that can't be read ends the reading, so the error is thrown again with its line
        // number. Other exception types pass through unchanged.
        throw EConvertError("Linha " + std::to_string(indice + 1) + ": " + e.Message());
    }
}

std::string Onde(const std::string& linha, int indice, int pos, int width, const std::string& nome)
{
    std::string onde = width == 1 ? "posição " + std::to_string(pos)
                                  : "posições " + std::to_string(pos) + " a " + std::to_string(pos + width - 1);
    // Uses the unchecked Campo, so that quoting a bad field can't throw an error of its own.
    return " (linha " + std::to_string(indice + 1) + ", " + onde + ", " + nome + ": '" + Campo(linha, pos, width) + "')";
}

// Returns the record width judged from the first line, 400 or 240, or 0 when it is neither, and
// then the lines are left as they were. For 240 it also changes the list, so callers should run it
// before reading fields by position.
int PrepararLinhasRetorno(TStrings& linhas)
{
    if (linhas.Count() == 0) return 0;
    const std::string& h = linhas[0];
    if (h.size() == 400) return 400;
    // A short first line is taken for a CNAB 240 file header by its lot 0000 and record type 0.
    if (h.size() != 240 && (h.size() > 240 || h.size() < 143 || h.compare(3, 4, "0000") != 0 || h[7] != '0')) return 0;
    // Works on a copy, as the list is cleared before being refilled. Shorter lines are filled with
    // blanks to 240, so their last fields read as blank and not as missing; longer ones keep their
    // length.
    std::vector<std::string> l = linhas.Lines();
    for (auto& x : l)
        if (x.size() < 240) x.append(240 - x.size(), ' ');
    linhas.Clear();
    for (const auto& x : l) linhas.Add(x);
    return 240;
}

Currency CampoValor(const std::string& linha, int pos, int width, const std::string& nome)
{
    // The field has no decimal separator: the digits 0000000123456 are cents and give 1234.56.
    return DeCentavos(CampoInteiro(linha, pos, width, nome));
}

int64_t CampoInteiroAparado(const std::string& linha, int pos, int width, const std::string& nome)
{
    std::string s = Campo(linha, pos, width, nome);
    // Only the outer blanks are dropped: 123 with blanks around it is read, while 1 23 and an
    // all-blank field are refused. The limit of 18 applies to the digits left, so the field itself
    // may be wider.
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    std::string d = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    bool ok = !d.empty() && d.size() <= 18 && s.size() == static_cast<size_t>(width);
    for (char c : d) ok = ok && c >= '0' && c <= '9';
    if (!ok) throw EConvertError(Posicoes(nome, pos, width) + " não contém só dígitos: '" + s + "'");
    return Digitos(d);
}

Currency CampoValorAparado(const std::string& linha, int pos, int width, const std::string& nome)
{
    return DeCentavos(CampoInteiroAparado(linha, pos, width, nome));
}

Currency CampoValorOpcional(const std::string& linha, int pos, int width, const std::string& nome)
{
    const std::string s = Campo(linha, pos, width, nome);
    // Blank must mean blank over the full width. A field cut short by the end of the line goes on
    // to CampoValorAparado, which refuses it.
    if (s.size() == static_cast<size_t>(width) && s.find_first_not_of(' ') == std::string::npos) return Currency();
    return CampoValorAparado(linha, pos, width, nome);
}

namespace {
// A routine confirmation or write-off carries no date: zeros or blanks.
bool SemData(const std::string& s)
{
    // Zeros and blanks mixed together are not an absent date, and neither is an empty text; both
    // go on to the digit check, which refuses them.
    bool zeros = true, brancos = true;
    for (char c : s) {
        zeros = zeros && c == '0';
        brancos = brancos && c == ' ';
    }
    return !s.empty() && (zeros || brancos);
}
TDateTime Data(const std::string& s, int dia, int mes, int ano, const std::string& nome, int pos)
{
    TDateTime d;
    // Digits alone don't make a date: 31 February gets this far and is refused here.
    if (!TryEncodeDate(ano, mes, dia, d))
        throw EConvertError(Posicoes(nome, pos, static_cast<int>(s.size())) + " não é uma data válida: '" + s + "'");
    return d;
}
} // namespace

TDateTime CampoData6(const std::string& linha, int pos, const std::string& nome)
{
    // Read unchecked so that SemData sees it first; CampoInteiro would refuse the blanks that
    // stand for no date.
    std::string s = Campo(linha, pos, 6);
    if (SemData(s)) return TDateTime();
    // Called for its checks alone, the number being unused; Digitos below relies on them.
    CampoInteiro(linha, pos, 6, nome);
    // Two-digit years turn at 70: 69 is read as 2069 and 70 as 1970, so 150370 is 15 March 1970.
    int ano = static_cast<int>(Digitos(s.substr(4, 2)));
    return Data(s, static_cast<int>(Digitos(s.substr(0, 2))), static_cast<int>(Digitos(s.substr(2, 2))),
                ano > 69 ? 1900 + ano : 2000 + ano, nome, pos);
}

TDateTime CampoData8(const std::string& linha, int pos, const std::string& nome)
{
    std::string s = Campo(linha, pos, 8);
    if (SemData(s)) return TDateTime();
    CampoInteiro(linha, pos, 8, nome);
    // The year has its four digits and is taken as written, with no turning point as in
    // CampoData6.
    return Data(s, static_cast<int>(Digitos(s.substr(0, 2))), static_cast<int>(Digitos(s.substr(2, 2))),
                static_cast<int>(Digitos(s.substr(4, 4))), nome, pos);
}

} // namespace korvo::arquivo
