/*
 * Turns a slip into its bar code, typeable line and bar pattern, with the field formatting,
 * rounding and check digits these need. A slip pads its bank code to three digits, looks up
 * "TslBanco" plus that code in one process-wide registry, and asks the adapter for the free field
 * or the own number's digit; the remaining positions are built here. The resulting TslCobCodBar
 * derives its texts from Codigo alone. Adapters must be registered before a slip asks for
 * anything, because an unknown code throws.
 */
#include "slips/engine/slCobranca.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "core/Variant.h"

namespace korvo {

int64_t Centavos(Currency v)
{
    // Currency counts ten-thousandths, and division truncates toward zero, so the remainder
    // carries the amount's sign: 1.2350 is 12350, giving 123 rest 50 and then 124, while -1.2350
    // gives -124.
    int64_t q = v.scaled / 100, r = v.scaled % 100;
    if (r >= 50) ++q;
    else if (r <= -50) --q;
    return q;
}

// ---- Helpers ------------------------------------------------------------------------

std::string FormatMsg(const std::string& Pattern, std::initializer_list<std::string> Args)
{
    std::string out;
    auto it = Args.begin();
    for (size_t i = 0; i < Pattern.size(); ++i) {
        if (Pattern[i] == '%' && i + 1 < Pattern.size() && (Pattern[i + 1] == 's' || Pattern[i + 1] == 'd')
            && it != Args.end()) {
            // Inserted text is not scanned again, so a "%s" inside a value stays as typed. Once
            // the arguments run out, further placeholders are copied literally.
            out += *it++;
            ++i;
        } else {
            out += Pattern[i];
        }
    }
    return out;
}

ECampoBoleto::ECampoBoleto(const std::string& campo, const std::string& valor, int largura)
    : Exception("o campo " + campo + " (" + valor + ") não cabe nas " + std::to_string(largura) + " posições do campo"),
      Campo(campo), Valor(valor), Largura(largura)
{
}

// Only ECampoBoleto is rewritten with the slip's numbers; other exceptions pass through unchanged.
// What leaves here is a plain Exception, so a caller can no longer catch it as ECampoBoleto or
// read its Campo and Largura.
void NoTitulo(const TslTitulo& ATitulo, const std::function<void()>& f)
{
    try {
        f();
    } catch (const ECampoBoleto& e) {
        throw Exception(FormatMsg("Título de Nosso Número %s / Seu Número %s: %s",
                                  {ATitulo.NossoNumero, ATitulo.SeuNumero, e.Message()}));
    }
}

namespace {

// UTF-8 into code points; a stray byte counts as the Windows-1252 character it is.
std::vector<char32_t> Decode(const std::string& s)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte announces; 99 marks a byte that
        // cannot start a sequence.
        size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
        char32_t cp = c;
        bool ok = n != 99 && i + n < s.size();
        if (ok && n > 0) {
            // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for n of 1, 2 or 3.
            // For C3 A7 this gives 3, then 3 * 64 + 0x27 = 0xE7, the letter "ç".
            cp = c & (0x3F >> n);
            for (size_t k = 1; k <= n && ok; ++k) {
                unsigned char cc = static_cast<unsigned char>(s[i + k]);
                ok = (cc >> 6) == 2;
                cp = (cp << 6) | (cc & 0x3F);
            }
        }
        // Only the lead byte is consumed on failure, so the bytes after it are decoded afresh and
        // a valid character there survives.
        if (!ok) { out.push_back(c); ++i; continue; }
        out.push_back(cp);
        i += n + 1;
    }
    return out;
}

char32_t Upper(char32_t c)
{
    if (c >= 'a' && c <= 'z') return c - 32;
    // Latin-1 capitals sit 0x20 below their small letters, except that 0xF7 is the division sign
    // and has no capital.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    return c;
}

// Knows accented capitals only, so Upper must run first; a small accented letter would become a
// blank. Each code point yields exactly one character, which keeps field widths counted in
// characters, not UTF-8 bytes.
char Fold(char32_t c)
{
    if (c >= 0x20 && c <= 0x7E && c != '?') return static_cast<char>(c);
    if (c >= 0xC0 && c <= 0xC4) return 'A';
    if (c == 0xC7) return 'C';
    if (c >= 0xC8 && c <= 0xCB) return 'E';
    if (c >= 0xCC && c <= 0xCF) return 'I';
    if (c == 0xD1) return 'N';
    if (c >= 0xD2 && c <= 0xD6) return 'O';
    if (c >= 0xD9 && c <= 0xDC) return 'U';
    return ' ';
}

int DigitOf(char c, const std::string& text)
{
    if (c < '0' || c > '9') throw EConvertError("'" + text + "' is not a valid integer value");
    return c - '0';
}

} // namespace

std::string FormatarCampo(const std::string& Texto, int Width, bool FillRight, char Fill)
{
    bool fillOk = (Fill >= '0' && Fill <= '9') || (Fill >= 'a' && Fill <= 'z') || (Fill >= 'A' && Fill <= 'Z');
    char fill = fillOk ? Fill : ' ';
    std::vector<char32_t> cps = Decode(Texto);
    for (auto& c : cps) c = Upper(c);
    // Trimming comes before folding, so a character that folds to a blank still holds its
    // position: "?12" becomes " 12" and counts as three.
    size_t b = 0, e = cps.size();
    while (b < e && cps[b] <= ' ') ++b;
    while (e > b && cps[e - 1] <= ' ') --e;
    std::string s;
    for (size_t i = b; i < e; ++i) s += Fold(cps[i]);
    size_t w = Width < 0 ? 0 : static_cast<size_t>(Width);
    std::string r;
    // The side that is filled is also the side that is cut: "12345" at width 3 gives "123" when
    // filling on the right and "345" when filling on the left. Empty text gives a field made of
    // fill alone.
    if (FillRight) {
        r = s.substr(0, w);
        r.append(w - r.size(), fill);
    } else {
        r = s.size() > w ? s.substr(s.size() - w) : s;
        r.insert(0, w - r.size(), fill);
    }
    // The text is already in capitals here; this still affects a small letter passed as Fill.
    return UpperCaseAscii(r);
}

std::string AplicarMascara(const std::string& Mascara, const std::string& Texto)
{
    // body;save;blank
    std::string body = Mascara;
    // The blank stands in for positions the text does not reach: "00000-000;0;_" with "12345"
    // gives "12345-___". Text beyond the last position is dropped.
    char blank = ' ';
    size_t p = body.find(';');
    if (p != std::string::npos) {
        std::string rest = body.substr(p + 1);
        body = body.substr(0, p);
        size_t q = rest.find(';');
        if (q != std::string::npos && q + 1 < rest.size()) blank = rest[q + 1];
    }
    std::string out;
    size_t t = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        char m = body[i];
        if (m == '!' || m == '>' || m == '<') continue;
        if (m == '\\' && i + 1 < body.size()) { out += body[++i]; continue; }
        if (std::string("#09LlAaCc").find(m) != std::string::npos) {
            out += t < Texto.size() ? Texto[t++] : blank;
            continue;
        }
        out += m;
    }
    return out;
}

// Drops whatever precedes the first minus sign or nonzero digit, letters and blanks included; text
// holding neither, such as "000", gives an empty result.
std::string RetirarZerosEsquerda(const std::string& Texto)
{
    for (size_t i = 0; i < Texto.size(); ++i)
        if (Texto[i] == '-' || (Texto[i] >= '1' && Texto[i] <= '9')) return Texto.substr(i);
    return {};
}

std::string CalcularModulo10(const std::string& Digitos)
{
    int peso = 2, soma = 0;
    for (size_t i = Digitos.size(); i-- > 0;) {
        int prod = DigitOf(Digitos[i], Digitos) * peso;
        // A two-digit product counts as the sum of its digits. For "18": 8 * 2 = 16 counts 7, plus
        // 1 * 1, makes 8, so the digit is 2.
        soma += prod / 10 + prod % 10;
        peso = peso == 2 ? 1 : 2;
    }
    int d = 10 - soma % 10;
    return std::to_string(d == 10 ? 0 : d);
}

namespace {
int Resto11(const std::string& Digitos, int PesoMaximo)
{
    int peso = 2, soma = 0;
    for (size_t i = Digitos.size(); i-- > 0;) {
        soma += DigitOf(Digitos[i], Digitos) * peso;
        // Weights run from 2 up to PesoMaximo starting at the rightmost digit, then restart at 2.
        peso = peso >= PesoMaximo ? 2 : peso + 1;
    }
    return soma % 11;
}
} // namespace

std::string CalcularModulo11(const std::string& Digitos, int PesoMaximo, bool Resto)
{
    int r = Resto11(Digitos, PesoMaximo);
    if (Resto) return std::to_string(r);
    int d = 11 - r;
    // Remainders 0 and 1 would give 11 and 10, which do not fit one digit, so both become "0". The
    // variant below differs only at remainder 0, where it answers "1".
    return std::to_string(d >= 10 ? 0 : d);
}

std::string CalcularModulo11Padrao(const std::string& Digitos) { return CalcularModulo11(Digitos, 9, false); }

std::string CalcularModulo11Variante(const std::string& Digitos, int PesoMaximo, bool Resto)
{
    int r = Resto11(Digitos, PesoMaximo);
    if (Resto) return std::to_string(r);
    return std::to_string(r == 0 ? 1 : r == 1 ? 0 : 11 - r);
}

std::string CalcularModulo10Pesos(const std::string& Digitos)
{
    // Weights are matched from the left, so a shorter text uses the first ones, and the leading
    // digit weighs 0 though it must still be a digit. The result is the sum's last digit, not its
    // complement: "012" gives 1 + 18 = 19, so "9".
    static const std::string pesos = "019731973197319731973";
    if (Digitos.size() > pesos.size())
        throw EConvertError("'" + Digitos + "' has more than 21 digits");
    int soma = 0;
    for (size_t i = 0; i < Digitos.size(); ++i) soma += DigitOf(Digitos[i], Digitos) * (pesos[i] - '0');
    return std::to_string(soma % 10);
}

std::string CalcularFatorVencimento(TDateTime Data)
{
    // Days since 1997-10-07; past 9999 the count starts again at 1000 (2025-02-22,
    // 2049-10-14, ...), so a real date never gets "0000", the mark of no due date.
    long long f = static_cast<long long>(std::trunc(Data.Value() - 35710.0));
    // Day 10000 becomes 1000, 18999 becomes 9999 and 19000 becomes 1000 again, so dates 9000 days
    // apart can share a factor.
    if (f > 9999) f = 1000 + (f - 10000) % 9000;
    return std::to_string(f);
}

int64_t StrToInt64Campo(const std::string& Texto)
{
    int64_t v = 0;
    if (!TryStrToInt(Trim(Texto), v)) throw EConvertError("'" + Texto + "' is not a valid integer value");
    return v;
}

// ---- Adapter registry -------------------------------------------------------------

namespace {
std::map<std::string, TslBancoFactory>& Registry()
{
    // Built on first call, so a registration made during static initialization already finds the
    // map ready.
    static std::map<std::string, TslBancoFactory> r;
    return r;
}

std::string CodigoConsulta(const std::string& codigo) { return FormatarCampo(codigo, 3, false, '0'); }
// Bank 229 is looked up under its own code, but its bar codes and the slip's messages carry 237.
std::string CodigoMostrado(const std::string& c) { return c == "229" ? "237" : c; }
} // namespace

void RegisterBankAdapter(const std::string& ClassName, TslBancoFactory Factory)
{
    // emplace keeps the existing entry, so a second registration under the same name changes
    // nothing.
    Registry().emplace(ClassName, std::move(Factory));
}

std::unique_ptr<TslBancoAdapter> CreateBankAdapter(const std::string& ClassName)
{
    auto it = Registry().find(ClassName);
    if (it == Registry().end()) return nullptr;
    return it->second();
}

// ---- Bank -----------------------------------------------------------------------------

void TslBanco::SetCodigo(const std::string& Value)
{
    std::string c = FormatarCampo(Value, 3, false, '0');
    // An empty or all-zero code is stored as empty, which Digito answers with empty text.
    codigo_ = c == "000" ? std::string() : c;
}

std::string TslBanco::Digito() const
{
    if (codigo_.empty()) return {};
    return CalcularModulo11(codigo_, 9, false);
}

std::string TslBanco::Nome() const
{
    std::string c = CodigoConsulta(codigo_);
    auto a = CreateBankAdapter("TslBanco" + c);
    if (!a) throw Exception(FormatMsg("O banco %s não está disponível", {c}));
    return a->GetNomeBanco();
}

// ---- Slip -----------------------------------------------------------------------------

TslTitulo::TslTitulo() : LocalPagamento("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO") {}
TslTitulo::~TslTitulo() = default;

std::string TslTitulo::CalcularDigitoNossoNumero() const
{
    std::string c = CodigoConsulta(Cedente.ContaBancaria.Banco.Codigo());
    auto a = CreateBankAdapter("TslBanco" + c);
    if (!a) throw Exception(FormatMsg("Os boletos para o banco %s não estão disponíveis", {CodigoMostrado(c)}));
    std::string d;
    NoTitulo(*this, [&] { d = a->CalcularDigitoNossoNumero(*this); });
    return d;
}

std::unique_ptr<TslCobCodBar> TslTitulo::CodigoBarra()
{
    std::string c = CodigoConsulta(Cedente.ContaBancaria.Banco.Codigo());
    // A slip without a due date carries the zero factor of the bar-code rules.
    std::string f = DataVencimento.Value() == 0.0
                        ? std::string("0000")
                        : FormatarCampo(CalcularFatorVencimento(DataVencimento), 4, false, '0');
    int64_t cents = Centavos(ValorDocumento);
    // Ten digits hold up to 99,999,999.99. The format below sets only a minimum width, so a larger
    // amount would shift every position after it.
    if (cents > 9999999999LL || cents < 0)
        throw Exception(FormatMsg("O valor do título (%s) não cabe nos dez dígitos do código de barras",
                                  {FormatFloat("#,##0.00", ValorDocumento.ToDouble())}));
    char v[32];
    std::snprintf(v, sizeof v, "%010lld", static_cast<long long>(cents));
    std::string h = CodigoMostrado(c);
    auto a = CreateBankAdapter("TslBanco" + c);
    if (!a) throw Exception(FormatMsg("Os boletos para o banco %s não estão disponíveis", {h}));
    std::string l;
    NoTitulo(*this, [&] { l = a->GetCampoLivreCodigoBarra(*this); });
    if (l.size() != 25)
        throw Exception(FormatMsg("O campo livre do código de barras do banco %s não tem 25 posições: %s", {h, l}));
    // These are 43 digits: bank 3, currency "9", factor 4, amount 10 and free field 25. The check
    // digit is computed over them and then inserted at index 4, making 44.
    std::string t = h + "9" + f + v + l;
    // Cleared for other banks, so a slip moved away from 021 does not keep an old key.
    ChaveASBACE = c == "021" ? l : std::string();
    std::string d = CalcularModulo11(t, 9, false);
    // The general check digit of a bar code is never zero; "1" takes its place.
    if (d == "0") d = "1";
    auto cb = std::make_unique<TslCobCodBar>();
    cb->Codigo = t.substr(0, 4) + d + t.substr(4);
    return cb;
}

std::string TslTitulo::ModuloHsbc(const std::string& Valor1, const std::string& Valor2,
                                  const std::string& Valor3) const
{
    // The result is the plain sum of the three values. Doubles hold whole numbers exactly only up
    // to 2^53, about 16 digits.
    double soma = 0;
    for (const std::string* s : {&Valor1, &Valor2, &Valor3}) {
        double v = 0;
        if (!TryStrToFloat(*s, v)) throw EConvertError("'" + *s + "' is not a valid floating point value");
        soma += v;
    }
    return FloatToStr(soma);
}

// ---- Bar code ---------------------------------------------------------------------------

namespace {
// substr throws when the start lies past the end; this gives empty text instead, so a short Codigo
// yields a short line.
std::string Sub(const std::string& s, size_t pos, size_t n) { return pos >= s.size() ? std::string() : s.substr(pos, n); }
} // namespace

std::string TslCobCodBar::LinhaDigitavel() const
{
    const std::string& c = Codigo;
    // The line reorders the bar code: bank and currency join the first 5 free-field digits, the
    // other 20 fill two groups, and the general digit, factor and amount come last. Only the first
    // three groups get a modulo 10 digit.
    std::string g1 = Sub(c, 0, 4) + Sub(c, 19, 5);
    g1 += CalcularModulo10(g1);
    std::string g2 = Sub(c, 24, 10);
    g2 += CalcularModulo10(g2);
    std::string g3 = Sub(c, 34, 10);
    g3 += CalcularModulo10(g3);
    auto ponto = [](const std::string& g) { return Sub(g, 0, 5) + "." + Sub(g, 5, std::string::npos); };
    return ponto(g1) + " " + ponto(g2) + " " + ponto(g3) + " " + Sub(c, 4, 1) + " " + Sub(c, 5, 14);
}

std::string TslCobCodBar::PadraoBarras() const
{
    static const char* const padroes[10] = {"00110", "10001", "01001", "11000", "00101",
                                            "10100", "01100", "00011", "10010", "01010"};
    std::string digitos = Codigo;
    // Must precede the table lookup, which uses each character as an index.
    for (char ch : digitos)
        if (ch < '0' || ch > '9') return "Erro";
    // Digits are encoded in pairs, so an odd count needs a leading zero.
    if (digitos.size() % 2) digitos.insert(0, "0");
    std::string out = "0000";
    for (size_t i = 0; i < digitos.size(); i += 2) {
        const char* a = padroes[digitos[i] - '0'];
        const char* b = padroes[digitos[i + 1] - '0'];
        // The first digit of a pair sets the bars and the second the spaces between them: "01"
        // interleaves 00110 and 10001 into 0100101001.
        for (int k = 0; k < 5; ++k) { out += a[k]; out += b[k]; }
    }
    return out + "100";
}

} // namespace korvo
