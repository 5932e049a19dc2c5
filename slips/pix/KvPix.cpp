/*
 * Builds and checks the text of PIX QR codes and carries the PSP's JSON into records and back.
 * Both AsString builders join fields through campo, share cauda for the receiver's part and end in
 * fechar, which adds the CRC; ConferirBRCodePSP walks the same layout the other way through
 * lerCampos. Amounts are integers with four implied decimals and become text just at the edges.
 * The builders and the amount readers throw EKvPixException, while the checker returns its finding
 * as text. The functions share no state, so no order of calls is needed between them.
 */
#include "slips/pix/KvPix.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvo::pix {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& v) { return v.toStdString(); }

// Keeps the ASCII digits and drops the rest. DetectarTipoChave compares the result with its input
// to learn whether a key is made of digits alone.
std::string digits(const std::string& t)
{
    std::string d;
    for (char c : t)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// Recomputes both check digits with weights falling to 2. For 123456789 the first sum is 210, and
// 2100 % 11 is 10, which becomes 0; with that 0 added the second sum is 255, and 2550 % 11 is 9,
// so 12345678909 passes. The text must hold digits only, as each character is used as a number.
bool cpfValido(const std::string& d)
{
    // The size test comes first because d[0] and the loops below read fixed positions. One digit
    // repeated eleven times satisfies the arithmetic, so it has to be refused apart.
    if (d.size() != 11 || d.find_first_not_of(d[0]) == std::string::npos) return false;
    for (int n : {9, 10}) {
        int sum = 0;
        for (int i = 0; i < n; ++i) sum += (d[static_cast<size_t>(i)] - '0') * (n + 1 - i);
        int dv = (sum * 10) % 11 % 10;
        if (dv != d[static_cast<size_t>(n)] - '0') return false;
    }
    return true;
}

// Same idea as cpfValido with other weights. For 112223330001 the first sum is 102, the remainder
// 3 and the digit 11 - 3 = 8; with the 8 added the second sum is 120, the remainder 10 and the
// digit 1, so the number ends in 81.
bool cnpjValido(const std::string& d)
{
    // Fourteen zeros give two check digits of 0 and would pass the sums below.
    if (d.size() != 14 || d.find_first_not_of(d[0]) == std::string::npos) return false;
    for (int n : {12, 13}) {
        // The first weight is 5 for twelve digits and 6 for thirteen. It falls to 2 and then
        // starts again at 9, so the last digit summed has weight 2 in both rounds.
        int sum = 0, w = n - 7;
        for (int i = 0; i < n; ++i) {
            sum += (d[static_cast<size_t>(i)] - '0') * w;
            w = w == 2 ? 9 : w - 1;
        }
        int r = sum % 11;
        int dv = r < 2 ? 0 : 11 - r;
        if (dv != d[static_cast<size_t>(n)] - '0') return false;
    }
    return true;
}

// One EMV field: id, two-digit length, value. Its length has two digits: a
// longer value would shift every field after it, so it is refused by name, as
// is a value over the field's own size in the standard.
std::string campo(const std::string& id, const std::string& valor, const char* nome, size_t maximo = 99)
{
    // The limit never passes 99 in the calls here, which keeps the length within the two digits
    // that the buffer below has room for.
    if (valor.size() > maximo)
        throw EKvPixException("BR Code: o campo " + id + " (" + nome + ") tem " + std::to_string(valor.size()) +
                              " caracteres; o máximo é " + std::to_string(maximo));
    char len[3];
    std::snprintf(len, sizeof len, "%02d", static_cast<int>(valor.size()));
    // Just the last two characters of the id are written; a dotted id such as 26.01 serves the
    // error messages. Currency 986 under id 53 becomes 5303986.
    return id.substr(id.size() - 2) + len + valor;
}

// A field the standard requires: an empty one, or one of blanks only, is refused by name.
std::string obrigatorio(const std::string& id, const std::string& valor, const char* nome, size_t maximo = 99)
{
    // The blank test only refuses; a value that passes is written as it came, outer spaces
    // included.
    if (valor.find_first_not_of(' ') == std::string::npos) throw EKvPixException("BR Code: o campo " + id + " (" + nome + ") é obrigatório e está vazio");
    return campo(id, valor, nome, maximo);
}

// The CRC also covers its own id and length, so 6304 is added before the sum is taken. Nothing may
// be appended to the payload after this.
std::string fechar(std::string payload)
{
    payload += "6304";
    return payload + CRC16BRCode(payload);
}

std::string contaPix(const std::string& conteudo)
{
    // The inner GUI field takes 18 characters, 4 of header and 14 of value. The outer limit of 99
    // therefore leaves 81 for what follows it, the headers of those subfields included.
    return campo("26", campo("26.00", "br.gov.bcb.pix", "GUI") + conteudo, "conta PIX");
}

// The txid of a BR Code: up to 25 letters and digits, or "***" for none.
void conferirTxId(const std::string& txid)
{
    if (txid == "***") return;
    // The text from GerarTxId has 32 characters, so it is too long for a BR Code and is refused
    // here.
    bool ok = !txid.empty() && txid.size() <= 25;
    for (char c : txid) ok = ok && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    if (!ok)
        throw EKvPixException("BR Code: o campo 62.05 (txid) \"" + txid +
                              "\" não segue o padrão: até 25 letras e dígitos, ou ***");
}

// Writes the fields that static and dynamic codes have in common, from 52 to 62 in rising order.
// The caller puts the account before them and the CRC after.
std::string cauda(const std::string& nome, const std::string& cidade, const std::string& cep, int64_t valor,
                  const std::string& txid)
{
    std::string p = campo("52", "0000", "categoria do recebedor") + campo("53", "986", "moeda");
    // 0 leaves the amount out; an amount written must be above zero.
    if (valor != 0) {
        // The rounded text is tested as well as the sign. An amount of 49, that is 0.0049, is
        // above zero but would be written as 0.00; 50 already gives 0.01.
        std::string v = MoedaParaTexto(valor);
        if (valor < 0 || v == "0.00")
            throw EKvPixException("BR Code: o campo 54 (valor) deve ser maior que zero: " + v);
        // Thirteen characters hold ten digits, the point and two decimals, the same range
        // decimalDoPadrao accepts in a reply.
        p += campo("54", v, "valor", 13);
    }
    p += campo("58", "BR", "país") + obrigatorio("59", nome, "nome do recebedor", 25);
    p += obrigatorio("60", cidade, "cidade do recebedor", 15);
    if (!cep.empty()) p += campo("61", cep, "CEP do recebedor");
    // An empty txid stands for none and is written as the three asterisks conferirTxId accepts.
    const std::string t = txid.empty() ? "***" : txid;
    conferirTxId(t);
    p += campo("62", campo("62.05", t, "txid"), "dados adicionais");
    return p;
}

// Empty parts are left out rather than sent as empty text. Callers test Vazio first, so an empty
// debtor object is not sent.
QJsonObject devedorJSON(const TKvPIXDevedor& d)
{
    QJsonObject o;
    if (!d.cpf.empty()) o["cpf"] = q(d.cpf);
    if (!d.cnpj.empty()) o["cnpj"] = q(d.cnpj);
    if (!d.nome.empty()) o["nome"] = q(d.nome);
    return o;
}

std::string texto(const QJsonObject& o) { return s(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))); }

// The standard's amount text: up to ten digits, a point and two decimals.
bool decimalDoPadrao(const std::string& t)
{
    // The position of the point fixes the whole shape: 12.50 has it at 2 and a size of 5. Both 1.5
    // and .50 fail, as does a text with a sign.
    size_t p = t.find('.');
    if (p == std::string::npos || p == 0 || p > 10 || t.size() != p + 3) return false;
    for (size_t i = 0; i < t.size(); ++i)
        if (i != p && (t[i] < '0' || t[i] > '9')) return false;
    return true;
}

// An amount of a reply, absent as 0. Anything but a JSON number or a text of the
// standard's form is an error of the reply: read leniently it would pass as another amount.
// A number below zero is one too, as the text form, which has no sign, cannot be.
int64_t moedaDe(const QJsonValue& v, const std::string& nome)
{
    if (v.isUndefined() || v.isNull()) return 0;
    // The value as it goes into the error text. A QJsonDocument holds an array or an object, so a
    // value that is not text is wrapped in an array and the brackets are cut off again on the next
    // line.
    std::string lido = v.isString() ? "\"" + s(v.toString()) + "\""
                                    : s(QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)));
    if (!v.isString() && lido.size() >= 2) lido = lido.substr(1, lido.size() - 2);
    // The bound matches the ten digits of the text form and keeps the scaled amount at about 1e14,
    // well inside an int64_t.
    if (v.isDouble() && std::isfinite(v.toDouble()) && std::fabs(v.toDouble()) < 1e10) {
        if (v.toDouble() < 0)
            throw EKvPixException("Resposta do PSP inválida: o valor " + nome + " (" + lido + ") é negativo");
        return ParaMoeda(v.toDouble());
    }
    // The shape is checked first because TextoParaMoeda reports no error: it stops at the first
    // character it cannot use and returns what it has.
    if (v.isString() && decimalDoPadrao(s(v.toString()))) return TextoParaMoeda(s(v.toString()));
    throw EKvPixException("Resposta do PSP inválida: o valor " + nome + " (" + lido +
                          ") não é um número nem um decimal na forma 0.00");
}

} // namespace

// The message takes the form "Erro PIX 404: title - detail", without the parts that are empty. The
// base class is initialised before the members, so title and detail are still whole when the
// message is built and are moved from afterwards.
EKvPixProblema::EKvPixProblema(int status, std::string title, std::string detail)
    : EKvPixException("Erro PIX " + std::to_string(status) + (title.empty() ? "" : ": " + title) +
                      (detail.empty() ? "" : " - " + detail)),
      Status(status), Title(std::move(title)), Detail(std::move(detail))
{
}

// Tells the kind of a key from its form alone, after cutting outer spaces. Each form is tried in
// turn and tchNenhuma means none fits, so callers use it as the test of a valid key.
TKvPIXTipoChave DetectarTipoChave(const std::string& chave)
{
    std::string k = chave;
    while (!k.empty() && k.front() == ' ') k.erase(0, 1);
    while (!k.empty() && k.back() == ' ') k.pop_back();
    if (k.empty()) return tchNenhuma;
    size_t at = k.find('@');
    if (at != std::string::npos && at > 0 && at + 1 < k.size() && k.size() <= 77 && k.find(' ') == std::string::npos &&
        k.find('@', at + 1) == std::string::npos && k.find('.', at) != std::string::npos)
        return tchEmail;
    // The key is not empty here, so equality means digits only. Eleven digits that fail the CPF
    // check are no telephone number either, because that form needs its plus sign.
    if (digits(k) == k) {
        if (cpfValido(k)) return tchCPF;
        if (cnpjValido(k)) return tchCNPJ;
        return tchNenhuma;
    }
    // The size counts the plus sign and 55, which leaves ten or eleven digits for the number
    // itself.
    if (k[0] == '+' && digits(k.substr(1)) == k.substr(1) && k.size() >= 13 && k.size() <= 14 &&
        k.compare(0, 3, "+55") == 0)
        return tchCelular;
    // A GUID without braces, in either letter case. The text from GerarGUID has 38 characters
    // because of its braces and does not match.
    if (k.size() == 36) {
        bool ok = true;
        for (size_t i = 0; i < k.size() && ok; ++i) {
            char c = k[i];
            if (i == 8 || i == 13 || i == 18 || i == 23) ok = c == '-';
            else ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }
        if (ok) return tchAleatoria;
    }
    return tchNenhuma;
}

// These are the names the PSP's JSON carries, so they must stay letter for letter. A status
// without a name gives an empty text.
std::string StatusCobrancaToString(TKvPIXStatusCobranca st)
{
    switch (st) {
    case stcATIVA: return "ATIVA";
    case stcCONCLUIDA: return "CONCLUIDA";
    case stcREMOVIDA_PELO_USUARIO_RECEBEDOR: return "REMOVIDA_PELO_USUARIO_RECEBEDOR";
    case stcREMOVIDA_PELO_PSP: return "REMOVIDA_PELO_PSP";
    default: return "";
    }
}

TKvPIXStatusCobranca StringToStatusCobranca(const std::string& t)
{
    // Searches through StatusCobrancaToString, so the names are kept in one place. A new status
    // has to be added to this list too, or it is read back as stcNENHUM.
    for (auto st : {stcATIVA, stcCONCLUIDA, stcREMOVIDA_PELO_USUARIO_RECEBEDOR, stcREMOVIDA_PELO_PSP})
        if (StatusCobrancaToString(st) == t) return st;
    return stcNENHUM;
}

// 12.34 becomes 123400. The scaled value must fit an int64_t, which moedaDe ensures by its own
// limit before calling.
int64_t ParaMoeda(double valor)
{
    // nearbyint rounds in the default mode: to nearest, an exact half to even.
    return static_cast<int64_t>(std::nearbyint(valor * 10000.0));
}

double DeMoeda(int64_t moeda) { return static_cast<double>(moeda) / 10000.0; }

std::string MoedaParaTexto(int64_t moeda)
{
    bool neg = moeda < 0;
    // Adding 1 before the sign is changed lets the lowest int64_t pass without overflow. For -5 it
    // gives 4, then 5.
    uint64_t m = neg ? static_cast<uint64_t>(-(moeda + 1)) + 1 : static_cast<uint64_t>(moeda);
    // Four decimals to two: a half cent goes up.
    uint64_t cents = (m + 50) / 100;
    char buf[40];
    // Rounding works on the magnitude, so both signs behave alike: 12345 gives 1.23, 12350 gives
    // 1.24 and -12350 gives -1.24.
    std::snprintf(buf, sizeof buf, "%s%llu.%02llu", neg ? "-" : "", static_cast<unsigned long long>(cents / 100),
                  static_cast<unsigned long long>(cents % 100));
    return buf;
}

int64_t TextoParaMoeda(const std::string& t)
{
    bool neg = !t.empty() && t[0] == '-';
    size_t i = neg ? 1 : 0;
    int64_t inteiro = 0, frac = 0;
    int casas = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        if (inteiro < 100000000000000LL) inteiro = inteiro * 10 + (t[i] - '0');
    if (i < t.size() && t[i] == '.')
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
            if (casas < 4) {
                frac = frac * 10 + (t[i] - '0');
                ++casas;
            }
    // Fills the fraction up to four places, so that "1.5" has 5 become 5000 and ends as 15000.
    // Decimals past the fourth were skipped above, not rounded.
    while (casas < 4) {
        frac *= 10;
        ++casas;
    }
    int64_t v = inteiro * 10000 + frac;
    return neg ? -v : v;
}

std::string GerarGUID() { return s(QUuid::createUuid().toString(QUuid::WithBraces)); }

std::string GerarTxId()
{
    QUuid u = QUuid::createUuid();
    // A null GUID gives an empty text instead of 32 zeros, which would look like a usable txid.
    if (u.isNull()) return {};
    return s(u.toString(QUuid::Id128));
}

std::string CRC16BRCode(const std::string& texto)
{
    uint16_t crc = 0xFFFF;
    // Bytes are taken as unsigned so that one above 127, as in UTF-8 text, does not spread its
    // sign into the high half. The known check text 123456789 gives 29B1.
    for (unsigned char c : texto) {
        crc ^= static_cast<uint16_t>(c << 8);
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    char buf[5];
    std::snprintf(buf, sizeof buf, "%04X", crc);
    return buf;
}

namespace {

// One field of a BR Code: its id and its value, as characters.
struct CampoBR {
    std::string id;
    // Held as code points because the declared length counts characters: an accented letter is one
    // here but two bytes in UTF-8.
    std::u32string valor;
};

std::string utf8(const std::u32string& t) { return s(QString::fromUcs4(t.data(), static_cast<qsizetype>(t.size()))); }

// The fields of a text, or what breaks them ("" when they read whole).
std::string lerCampos(const std::u32string& t, std::vector<CampoBR>& campos)
{
    // Reads two places without a bounds check. The test in the loop makes sure that four
    // characters remain before calling it.
    auto digitos = [&](size_t p) { return t[p] >= U'0' && t[p] <= U'9' && t[p + 1] >= U'0' && t[p + 1] <= U'9'; };
    for (size_t p = 0; p < t.size();) {
        if (t.size() - p < 4 || !digitos(p) || !digitos(p + 2))
            return "o campo na posição " + std::to_string(p + 1) + " não tem id e tamanho de dois dígitos cada: \"" +
                   utf8(t.substr(p, 8)) + "\"";
        const std::string id = utf8(t.substr(p, 2));
        // In 5303986 the length is 3, so the value is 986 and the next field starts seven places
        // on.
        const size_t n = static_cast<size_t>((t[p + 2] - U'0') * 10 + (t[p + 3] - U'0'));
        if (t.size() - p - 4 < n)
            return "o campo " + id + " declara " + std::to_string(n) + " caracteres, mas restam " +
                   std::to_string(t.size() - p - 4);
        // Ids are two digits by now, so the list holds at most a hundred and a plain search is
        // enough. The caller must hand in an empty list, or older entries count as duplicates.
        for (const CampoBR& c : campos)
            if (c.id == id) return "o campo " + id + " aparece mais de uma vez";
        campos.push_back({id, t.substr(p + 4, n)});
        p += 4 + n;
    }
    return {};
}

bool modelo(const std::string& id)
{
    // std::stoi throws on a text that is no number, so the id must come from lerCampos, which lets
    // two digits through and nothing else.
    const int n = std::stoi(id);
    return (n >= 26 && n <= 51) || n == 62 || n == 64 || n >= 80;
}

std::string semEsquema(std::string url)
{
    if (size_t p = url.find("://"); p != std::string::npos) url.erase(0, p + 3);
    return url;
}

} // namespace

// Checks run from the outside in, and the first one that fails is returned: structure, first
// field, CRC, account, then required fields. Later checks rely on earlier ones, so the order
// matters.
std::string ConferirBRCodePSP(const std::string& codigo, const std::string& location)
{
    if (codigo.empty()) return "o código está vazio";
    const QString q8 = QString::fromUtf8(codigo.data(), static_cast<qsizetype>(codigo.size()));
    const std::u32string t = q8.toStdU32String();
    std::vector<CampoBR> campos;
    if (std::string e = lerCampos(t, campos); !e.empty()) return e;
    if (campos.front().id != "00" || campos.front().valor != U"01")
        return "o código não começa pelo campo 00 (formato) com 01";
    const CampoBR& crc = campos.back();
    if (crc.id != "63" || crc.valor.size() != 4) return "o código não termina pelo campo 63 (CRC16) de 4 caracteres";
    // The CRC covers every byte up to its own id and length.
    const std::string calculado = CRC16BRCode(codigo.substr(0, codigo.size() - 4));
    // The code's CRC is raised to upper case first, so a PSP that writes it in lower case is
    // accepted.
    if (s(QString::fromStdU32String(crc.valor).toUpper()) != calculado)
        return "o CRC16 do código é " + utf8(crc.valor) + ", mas o do seu texto é " + calculado;
    std::string conta;
    for (const CampoBR& c : campos) {
        if (!modelo(c.id)) continue;
        std::vector<CampoBR> sub;
        if (std::string e = lerCampos(c.valor, sub); !e.empty()) return "no campo " + c.id + ", " + e;
        // The identifier must be the first subfield, and its letter case does not matter.
        const bool pix = !sub.empty() && sub.front().id == "00" &&
                         QString::fromStdU32String(sub.front().valor).compare("br.gov.bcb.pix", Qt::CaseInsensitive) == 0;
        // Templates that are not PIX accounts were still read above, so a broken one is reported
        // although its content is ignored. Comparing the ids as text works because they all have
        // two digits.
        if (!pix || c.id > "51") continue;
        conta = c.id;
        const auto url = std::find_if(sub.begin(), sub.end(), [](const CampoBR& x) { return x.id == "25"; });
        if (url == sub.end()) return "a conta PIX (campo " + c.id + ") não traz a location (campo 25)";
        // The scheme is dropped on both sides because AsString writes the location without one.
        // The rest must match exactly, letter case included.
        if (semEsquema(utf8(url->valor)) != semEsquema(location))
            return "a location do código (" + utf8(url->valor) + ") não é a da cobrança (" + location + ")";
    }
    if (conta.empty()) return "o código não traz uma conta PIX (campo de 26 a 51 com br.gov.bcb.pix)";
    static const std::pair<const char*, const char*> exigidos[] = {{"52", "categoria do recebedor"}, {"53", "moeda"},
                                                                    {"58", "país"}, {"59", "nome do recebedor"},
                                                                    {"60", "cidade do recebedor"}};
    for (const auto& [id, nome] : exigidos)
        if (std::none_of(campos.begin(), campos.end(), [&](const CampoBR& c) { return c.id == id; }))
            return std::string("falta o campo ") + id + " (" + nome + ")";
    return {};
}

std::string TKvPIXQRCodeEstatico::AsString() const
{
    // The subfields follow in rising order after the 26.00 that contaPix puts in front.
    std::string conta = obrigatorio("26.01", ChavePix, "chave PIX");
    if (!InfoAdicional.empty()) conta += campo("26.02", InfoAdicional, "informação adicional");
    return fechar(campo("00", "01", "formato") + contaPix(conta) +
                  cauda(NomeRecebedor, CidadeRecebedor, CEPRecebedor, Valor, TxId));
}

std::string TKvPIXQRCodeDinamico::AsString() const
{
    // The location goes without its scheme, as the PIX rules want it.
    std::string url = URL;
    if (size_t p = url.find("://"); p != std::string::npos) url.erase(0, p + 3);
    // Field 01 is written for the dynamic code alone, between the format and the account.
    return fechar(campo("00", "01", "formato") + campo("01", "12", "método de iniciação") +
                  contaPix(obrigatorio("26.25", url, "URL")) +
                  cauda(NomeRecebedor, CidadeRecebedor, CEPRecebedor, Valor, TxId));
}

QJsonObject LerObjetoJSON(const std::string& json, bool* ok)
{
    QJsonParseError err{};
    QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(json), &err);
    // Both an invalid text and an empty object come back as an empty object, and ok is what tells
    // them apart. It may be null when the caller does not care.
    if (ok) *ok = err.error == QJsonParseError::NoError && d.isObject();
    return d.isObject() ? d.object() : QJsonObject();
}

int64_t IdDeLocation(const QJsonValue& id)
{
    // Compared as a double first: an id out of range is never converted.
    const double v = id.isDouble() ? id.toDouble() : 0;
    // A value that is no number arrives as 0 and fails here, as do fractions such as 1.5. The 0
    // returned is what locationUtilizavel takes for no id.
    if (!std::isfinite(v) || v < 1 || v > 9007199254740992.0 || v != std::floor(v)) return 0;
    // A whole number the reply wrote as such is kept as written: 2^53 + 1 reads as a
    // double of 2^53, another location's id, and is refused as out of range.
    const qint64 exato = id.toInteger(-1);
    if (exato > 9007199254740992LL) return 0;
    return exato > 0 ? static_cast<int64_t>(exato) : static_cast<int64_t>(v);
}

std::string DataParaTexto(TDateTime d)
{
    TDateParts p = DecodeDate(d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    return buf;
}

TDateTime TextoParaDataHora(const std::string& t)
{
    QDateTime dt = QDateTime::fromString(q(t), Qt::ISODateWithMs);
    if (!dt.isValid()) return TDateTime();
    // An offset in the text is turned into local time, so the stored date and time follow the
    // clock of this machine. A text that cannot be read gave an empty TDateTime above.
    dt = dt.toLocalTime();
    QDate d = dt.date();
    QTime h = dt.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second(), h.msec());
}

bool TKvPIXProblema::LerJSON(const std::string& json)
{
    bool ok = false;
    QJsonObject o = LerObjetoJSON(json, &ok);
    // A refusal leaves the record untouched. Since the violations below are appended, a record
    // used before needs a Clear first, as TratarRetornoComErro does.
    if (!ok) return false;
    type_uri = s(o["type"].toString());
    title = s(o["title"].toString());
    status = o["status"].toInt();
    detail = s(o["detail"].toString());
    correlationId = s(o["correlationId"].toString());
    for (const auto& v : o["violacoes"].toArray()) {
        QJsonObject vo = v.toObject();
        violacoes.emplace_back(s(vo["razao"].toString()), s(vo["propriedade"].toString()));
    }
    return true;
}

std::string TKvPIXLocationCobSolicitada::AsJSON() const
{
    QJsonObject o;
    if (!tipoCob.empty()) o["tipoCob"] = q(tipoCob);
    return texto(o);
}

void TKvPIXLocationCompleta::LerJSON(const std::string& json)
{
    // Clearing first means a field absent from the reply cannot keep an older value. A text that
    // is no object leaves the record empty, with no error raised.
    Clear();
    QJsonObject o = LerObjetoJSON(json);
    id = IdDeLocation(o["id"]);
    location = s(o["location"].toString());
    tipoCob = s(o["tipoCob"].toString());
    txId = s(o["txid"].toString());
    criacao = TextoParaDataHora(s(o["criacao"].toString()));
}

std::string TKvPIXCobSolicitada::AsJSON() const
{
    QJsonObject o, cal, valor;
    if (expiracao > 0) cal["expiracao"] = expiracao;
    // The calendar goes out even when empty; just its expiration is left out at zero or below.
    o["calendario"] = cal;
    if (!devedor.Vazio()) o["devedor"] = devedorJSON(devedor);
    valor["original"] = q(MoedaParaTexto(valorOriginal));
    if (modalidadeAlteracao) valor["modalidadeAlteracao"] = 1;
    o["valor"] = valor;
    o["chave"] = q(chave);
    if (!solicitacaoPagador.empty()) o["solicitacaoPagador"] = q(solicitacaoPagador);
    return texto(o);
}

void TKvPIXCobCompleta::LerJSON(const std::string& text)
{
    // The text must not be this record's own json member, because this line would empty it before
    // it is read.
    Clear();
    json = text;
    QJsonObject o = LerObjetoJSON(text);
    txid = s(o["txid"].toString());
    revisao = o["revisao"].toInt();
    pixCopiaECola = s(o["pixCopiaECola"].toString());
    chave = s(o["chave"].toString());
    status = StringToStatusCobranca(s(o["status"].toString()));
    QJsonObject l = o["loc"].toObject();
    loc.id = IdDeLocation(l["id"]);
    loc.location = s(l["location"].toString());
    // A bad amount throws with the record half filled. CobrancaNaResposta catches that and clears
    // it.
    valorOriginal = moedaDe(o["valor"].toObject()["original"], "valor.original");
    int n = 0;
    for (const auto& v : o["pix"].toArray()) {
        QJsonObject p = v.toObject();
        pix.push_back({s(p["endToEndId"].toString()), moedaDe(p["valor"], "pix[" + std::to_string(n++) + "].valor"),
                       TextoParaDataHora(s(p["horario"].toString()))});
    }
}

std::string TKvPIXCobVSolicitada::AsJSON() const
{
    QJsonObject o, cal, valor;
    cal["dataDeVencimento"] = q(DataParaTexto(dataDeVencimento));
    cal["validadeAposVencimento"] = validadeAposVencimento;
    o["calendario"] = cal;
    if (!devedor.Vazio()) o["devedor"] = devedorJSON(devedor);
    valor["original"] = q(MoedaParaTexto(valorOriginal));
    // Amounts and percentages share the four-decimal form, so 2 percent is held as 20000 and sent
    // as "2.00".
    auto modalidade = [](const TKvPIXModalidadeValor& m) {
        QJsonObject r;
        r["modalidade"] = m.modalidade;
        r["valorPerc"] = q(MoedaParaTexto(m.valorPerc));
        return r;
    };
    if (multa.modalidade > 0) valor["multa"] = modalidade(multa);
    if (juros.modalidade > 0) valor["juros"] = modalidade(juros);
    if (desconto.modalidade > 0) {
        QJsonObject d;
        d["modalidade"] = desconto.modalidade;
        // Discounts by fixed date take the place of the single value: with entries in the list,
        // desconto.valorPerc is not sent.
        if (descontosDataFixa.empty()) {
            d["valorPerc"] = q(MoedaParaTexto(desconto.valorPerc));
        } else {
            QJsonArray a;
            for (const auto& f : descontosDataFixa) {
                QJsonObject fo;
                fo["data"] = q(DataParaTexto(f.data));
                fo["valorPerc"] = q(MoedaParaTexto(f.valorPerc));
                a.append(fo);
            }
            d["descontoDataFixa"] = a;
        }
        valor["desconto"] = d;
    }
    o["valor"] = valor;
    o["chave"] = q(chave);
    return texto(o);
}

std::string TKvPIXCobVRevisada::AsJSON() const
{
    QJsonObject o;
    // With no status set the result is an empty object, as stcNENHUM has no name to send.
    if (status != stcNENHUM) o["status"] = q(StatusCobrancaToString(status));
    return texto(o);
}

} // namespace korvo::pix
