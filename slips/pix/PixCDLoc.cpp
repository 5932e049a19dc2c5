/*
 * Runs PIX calls against a PSP over HTTP and makes QR codes for a receiver. An endpoint builds a
 * body and hands it to Enviar, which has the PSP authenticate, clears the HTTP object, sends
 * through AcessarEndPoint and TransmitirHttp, and turns an unexpected status into a problem
 * record. Replies are checked before a call reports success. TPixCDLoc and TPixCDPSP point at each
 * other, and either setter keeps both ends in step. The endpoints of a PSP share its HTTP object
 * and parameters, so one call must end before the next begins.
 */
#include "slips/pix/PixCDLoc.h"

#include "core/CodePage.h"
#include "core/Strings.h"
#include "net/HttpClient.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QString>

#include <openssl/crypto.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace korvo::pix {

namespace {

const char* const kCRLF = "\r\n";
const char* const kSemComponente = "Componente KvPSP não atribuido";

std::string trimmed(const std::string& s) { return Trim(s); }

std::string valorTexto(int64_t v) { return MoedaParaTexto(v); }

// Compares without regard to letter case; a text shorter than the prefix does not match.
bool comecaCom(const std::string& s, const std::string& p)
{
    return s.size() >= p.size() && SameText(s.substr(0, p.size()), p);
}

// A compressed reply whose stream does not reach its end, or that expands past the body
// limit: what arrived is not a reply the client takes.
class ERespostaComprimida : public EKvPixHttpException { using EKvPixHttpException::EKvPixHttpException; };

// gzip, zlib or a one-entry zip; the text as it is when it is none of these.
std::string descomprimir(const std::string& data, size_t limite)
{
    // Bytes are read as unsigned so that the shifts below do not carry a sign. The index is not
    // checked, so each signature test looks at the size first.
    auto b = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
    int windowBits;
    size_t inicio = 0;
    if (data.size() >= 3 && b(0) == 0x1F && b(1) == 0x8B && b(2) == 0x08) {
        // Adding 16 to the window size makes zlib expect a gzip header and trailer; the plain size
        // below expects the zlib wrapper.
        windowBits = 16 + MAX_WBITS;
    } else if (data.size() >= 2 && b(0) == 0x78 && b(1) == 0x9C) {
        windowBits = MAX_WBITS;
    } else if (data.size() >= 30 && data.compare(0, 4, "PK\x03\x04") == 0) {
        // Zip header numbers are little-endian. The data starts after 30 fixed bytes, the file
        // name and the extra block, so a five-letter name without extra data puts it at 35.
        int metodo = b(8) | (b(9) << 8);
        size_t nome = b(26) | (b(27) << 8), extra = b(28) | (b(29) << 8);
        inicio = 30 + nome + extra;
        if (inicio > data.size()) return data;
        // Method 0 is stored data, copied without inflating. The declared size is cut to what
        // arrived.
        if (metodo == 0) {
            size_t n = static_cast<size_t>(b(18)) | (static_cast<size_t>(b(19)) << 8) |
                       (static_cast<size_t>(b(20)) << 16) | (static_cast<size_t>(b(21)) << 24);
            return data.substr(inicio, std::min(n, data.size() - inicio));
        }
        if (metodo != 8) return data;
        // A negative window size tells zlib that the stream is bare deflate, as inside a zip
        // entry, with no wrapper of its own.
        windowBits = -MAX_WBITS;
    } else {
        return data;
    }
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) return data;
    std::string out;
    char buf[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + inicio));
    z.avail_in = static_cast<uInt>(data.size() - inicio);
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        // Appends just the part of the buffer that this round filled.
        out.append(buf, sizeof buf - z.avail_out);
        // Tested after each round, so the text passes the limit by at most one buffer before the
        // call gives up. The zlib state is released before the throw, since nothing else would do
        // it.
        if (out.size() > limite) {
            inflateEnd(&z);
            throw ERespostaComprimida("A resposta comprimida do PSP excede o limite de " + std::to_string(limite) +
                                      " bytes ao ser descomprimida");
        }
    } while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    inflateEnd(&z);
    // Only Z_STREAM_END proves that the stream was whole. A cut reply runs out of input earlier
    // and must not pass for a shorter but valid one.
    if (rc != Z_STREAM_END) throw ERespostaComprimida("A resposta comprimida do PSP está incompleta ou corrompida");
    return out;
}

std::string origemHttps(const std::string& url)
{
    // An address that cannot be parsed and one that is not https both give an empty origin, which
    // TransmitirHttp takes as a reason not to follow a redirect.
    try {
        net::TUrl u = net::TUrl::Parse(url);
        return u.scheme == "https" ? u.Origin() : std::string();
    } catch (const net::EHttpError&) {
        return {};
    }
}

// A location the slip can use: a whole positive id and a location text that is not blank.
bool locationUtilizavel(const QJsonObject& o)
{
    const QJsonValue location = o.value(QStringLiteral("location"));
    return IdDeLocation(o.value(QStringLiteral("id"))) > 0 && location.isString() &&
           !Trim(location.toString().toStdString()).empty();
}

std::string env(const char* name, const char* def)
{
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as not set.
    return v && *v ? v : def;
}

} // namespace

// ---- URL encoding and query parameters ----------------------------------------------

std::string URLEncode(const std::string& text)
{
    static const std::string reservados = "\"#%&+/:;<=>?@[\\]^`{|}";
    std::string r;
    for (unsigned char c : text) {
        // Works byte by byte, so each byte of a UTF-8 letter gets its own escape: ç becomes %C3%A7
        // and a space %20. The slash is escaped as well, which keeps a path parameter in one
        // segment.
        if (c < 0x21 || c > 0x7E || reservados.find(static_cast<char>(c)) != std::string::npos) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            r += buf;
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}

std::string URLDecode(const std::string& text)
{
    std::string r;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs two hexadecimal digits after the percent sign; an incomplete or
        // malformed one is copied as it stands. A plus sign stays a plus sign and does not become
        // a space.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            r += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            r += text[i];
        }
    }
    return r;
}

void TKvQueryParams::SetValue(const std::string& name, const std::string& value)
{
    // Items are kept as plain name=value text and escaped later by AsURL. The first item of that
    // name is replaced in place, so it keeps its position; a new name goes to the end.
    for (auto& it : Items)
        if (it.substr(0, it.find('=')) == name) {
            it = name + "=" + value;
            return;
        }
    Add(name, value);
}

std::string TKvQueryParams::AsURL() const
{
    std::string r;
    for (const auto& it : Items) {
        // The split is at the first equals sign, so a value may hold others. An item without one
        // is written as a name with an empty value, and one without a name is skipped.
        size_t eq = it.find('=');
        std::string name = it.substr(0, eq);
        if (name.empty()) continue;
        if (!r.empty()) r += "&";
        r += URLEncode(name) + "=" + URLEncode(eq == std::string::npos ? std::string() : it.substr(eq + 1));
    }
    return r;
}

void TKvQueryParams::SetAsURL(const std::string& text)
{
    Clear();
    std::string t = trimmed(text);
    if (!t.empty() && t[0] == '?') t.erase(0, 1);
    t = URLDecode(t);
    // Without this return an empty text would leave one empty item in the list.
    if (t.empty()) return;
    size_t start = 0;
    for (;;) {
        size_t amp = t.find('&', start);
        // Empty pieces are kept, so a=1&&b=2 gives three items; AsURL later passes over the one
        // without a name.
        Items.push_back(t.substr(start, amp == std::string::npos ? std::string::npos : amp - start));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
}

// ---- Receiver ----------------------------------------------------------------------

std::string RemoverAcentos(const std::string& text)
{
    // Decomposition turns ã into a plain a followed by a combining mark, and the loop then drops
    // the mark.
    QString d = QString::fromStdString(text).normalized(QString::NormalizationForm_D);
    std::string r;
    for (QChar c : d) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        ushort u = c.unicode();
        // What is left outside printable ASCII, apart from backspace and line ends, turns into a
        // space. The result has one byte per character, so the byte count in campo is also the
        // count of characters.
        if ((u >= 0x20 && u < 0x7F) || u == 0x08 || u == '\n' || u == '\r') r += static_cast<char>(u);
        else r += ' ';
    }
    return r;
}

namespace {
std::string primeiros(const std::string& utf8, int n)
{
    // The cut is made on QString text, not on bytes, so it cannot split the UTF-8 sequence of an
    // accented letter.
    return QString::fromStdString(utf8).left(n).toStdString();
}
} // namespace

void TKvPixRecebedor::SetNome(const std::string& v)
{
    // Cuts to 25 because campo refuses a longer name in field 59; a long name is thus shortened
    // here instead of failing when the code is built. SetCidade does the same with the 15 of field
    // 60.
    if (v != nome_) nome_ = RemoverAcentos(primeiros(trimmed(v), 25));
}

void TKvPixRecebedor::SetCidade(const std::string& v)
{
    if (v != cidade_) cidade_ = RemoverAcentos(primeiros(trimmed(v), 15));
}

void TKvPixRecebedor::SetCEP(const std::string& v)
{
    // Punctuation is dropped, so 12345-678 is stored as 12345678. The number of digits is not
    // checked.
    std::string d;
    for (char c : v)
        if (c >= '0' && c <= '9') d += c;
    cep_ = d;
}

void TKvPixRecebedor::SetUF(const std::string& v)
{
    static const char* const ufs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA",
                                      "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI", "RJ", "RN",
                                      "RS", "RO", "RR", "SC", "SP", "SE", "TO", "EX"};
    std::string t = trimmed(v);
    // The comparison is exact, so lower case is refused. An empty text is accepted and clears the
    // field.
    if (!t.empty() && std::none_of(std::begin(ufs), std::end(ufs), [&](const char* u) { return t == u; }))
        throw EKvPixException("UF inválido: " + t);
    uf_ = t;
}

void TKvPixRecebedor::SetCodCategoriaComerciante(int v)
{
    // Zero means that no category is set and is let through beside the range.
    if (v != 0 && (v < 100 || v > 9999)) throw EKvPixException("MCC fora da Faixa, 0100-9999");
    mcc_ = v;
}

void TKvPixRecebedor::Clear()
{
    nome_.clear();
    cidade_.clear();
    cep_.clear();
    mcc_ = 0;
}

void TKvPixRecebedor::Assign(const TKvPixRecebedor& o)
{
    nome_ = o.nome_;
    cidade_ = o.cidade_;
    cep_ = o.cep_;
    mcc_ = o.mcc_;
}

// ---- Component ---------------------------------------------------------------------

TPixCDLoc::TPixCDLoc() : ArquivoCA(env("KORVO_PIX_CA_FILE", "")) {}

// Detaches the PSP so that it does not keep a pointer to a component that is gone. With a PSP
// attached this still writes a log line, so the log handler can be called during destruction.
TPixCDLoc::~TPixCDLoc() { SetPSP(nullptr); }

// Links a PSP and undoes the old link on both sides. Neither object owns the other, so nothing is
// deleted here.
void TPixCDLoc::SetPSP(TPixCDPSP* value)
{
    if (value == psp_) return;
    RegistrarLog(value ? "Atribuindo PSP: " + value->ClassName() : "Atribuindo PSP: Nil", 1);
    TPixCDPSP* old = psp_;
    // Each setter writes its own pointer before calling the other's, and the other calls back just
    // when that pointer does not match yet. This order is what ends the mutual calls.
    psp_ = nullptr;
    if (old && old->pixCD_ == this) old->pixCD_ = nullptr;
    psp_ = value;
    if (value && value->pixCD_ != this) value->SetKvPixCD(this);
}

// Hides secrets in a line in two passes. The first goes by field names and PEM markers, the second
// looks for the very values in DadosProtegidos and in the PSP, which catches them where no known
// name stands beside them.
std::string TPixCDLoc::Mascarar(const std::string& line) const
{
    // Group 1 keeps the name, colon and spacing, so the log still shows which field was there.
    // Just quoted values are matched; the pattern steps over escaped quotes inside them.
    static const QRegularExpression json(
        R"re(("(?:cpf|cnpj|nome|access_token|refresh_token|client_secret|client_id|token|senha|password)"\s*:\s*)"(?:[^"\\]|\\.)*")re",
        QRegularExpression::CaseInsensitiveOption);
    // Covers form bodies and query strings: client_secret=abc&x=1 becomes client_secret=***&x=1.
    static const QRegularExpression form(R"re(((?:^|[&?\s])(?:client_secret|client_id|access_token|refresh_token)=)[^&\s]*)re",
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression header(R"re(((?:^|\n)\s*(?:Authorization|x-sandbox-token)\s*:)[^\r\n]*)re",
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression pem(R"re(-----BEGIN [^-]+-----[\s\S]*?-----END [^-]+-----)re");
    QString t = QString::fromStdString(line);
    t.replace(json, "\\1\"***\"");
    t.replace(form, "\\1***");
    t.replace(header, "\\1 ***");
    t.replace(pem, "[PEM omitido]");
    std::string r = t.toStdString();
    std::vector<std::string> valores = DadosProtegidos;
    if (psp_)
        for (auto& s : psp_->Segredos()) valores.push_back(std::move(s));
    for (const auto& v : valores) {
        // A very short value would blank out unrelated text. An empty one would be found again at
        // each pass, and the loop below would not end.
        if (v.size() < 3) continue;
        for (size_t p; (p = r.find(v)) != std::string::npos;) r.replace(p, v.size(), "***");
    }
    // The list holds plain copies of the secrets, so they are wiped before the memory is given
    // back.
    for (auto& v : valores) OPENSSL_cleanse(v.data(), v.size());
    return r;
}

// Takes a line through masking, then to the handler, then to the file. The handler sees each line
// whatever its level and may set tratado to keep it out of the file.
void TPixCDLoc::RegistrarLog(const std::string& ALinha, int aNivelLog)
{
    try {
        std::string linha = Mascarar(ALinha);
        bool tratado = false;
        if (QuandoGravarLog) QuandoGravarLog(linha, tratado);
        if (tratado || NivelLog < aNivelLog || ArqLOG.empty()) return;
        // The file is opened for each line and closed on return, so a line is not held back in a
        // buffer. If it cannot be opened, the line is dropped.
        std::ofstream f(ArqLOG, std::ios::app | std::ios::binary);
        if (!f) return;
        f << FormatDateTime("dd/mm/yy hh:nn:ss:zzz", Now()) << " - " << Utf8ToCp1252(linha) << kCRLF;
    } catch (...) {
        // The log never fails a call.
    }
}

void TPixCDLoc::RegistrarEDispararErroPix(const EKvPixException& e)
{
    RegistrarLog(std::string("EKvPixException: ") + e.what(), 1);
    throw e;
}

void TPixCDLoc::ExigirPSP()
{
    if (!psp_) RegistrarEDispararErroPix(EKvPixException(kSemComponente));
}

std::string TPixCDLoc::GerarQRCodeEstatico(int64_t Valor, const std::string& infoAdicional, const std::string& TxId)
{
    // Must come before the next line, which reads the key through psp_.
    ExigirPSP();
    return GerarQRCodeEstatico(psp_->ChavePIX(), Valor, infoAdicional, TxId);
}

std::string TPixCDLoc::GerarQRCodeEstatico(const std::string& ChavePix, int64_t Valor,
                                           const std::string& infoAdicional, const std::string& TxId)
{
    RegistrarLog("GerarQRCodeEstatico( " + valorTexto(Valor) + ", " + ChavePix + ", " + infoAdicional + ", " + TxId +
                     " )",
                 1);
    // Problems are gathered so that the caller gets them in one exception. An empty key adds two
    // lines, since DetectarTipoChave finds no kind for it either.
    std::string erros;
    if (Recebedor.Nome().empty()) erros += std::string("Nome do Recebedor não informado") + kCRLF;
    if (Recebedor.Cidade().empty()) erros += std::string("Cidade do Recebedor não informada") + kCRLF;
    if (ChavePix.empty()) erros += std::string("Chave Pix não informada") + kCRLF;
    if (DetectarTipoChave(ChavePix) == tchNenhuma) erros += std::string("Chave Pix inválida") + kCRLF;
    if (!erros.empty()) RegistrarEDispararErroPix(EKvPixException(erros));
    TKvPIXQRCodeEstatico qr;
    qr.NomeRecebedor = Recebedor.Nome();
    qr.CidadeRecebedor = Recebedor.Cidade();
    qr.CEPRecebedor = Recebedor.CEP();
    qr.ChavePix = ChavePix;
    qr.Valor = Valor;
    qr.InfoAdicional = infoAdicional;
    qr.TxId = TxId;
    std::string r;
    // AsString has limits of its own, such as the size of the additional text or the form of the
    // txid. Catching them here puts those refusals in the log too.
    try {
        r = qr.AsString();
    } catch (const EKvPixException& e) {
        RegistrarEDispararErroPix(e);
    }
    RegistrarLog("   " + r, 1);
    return r;
}

std::string TPixCDLoc::GerarQRCodeDinamico(const std::string& Location, const std::string& TxID, int64_t Valor)
{
    RegistrarLog("GerarQRCodeDinamico( " + Location + (TxID.empty() ? "" : ", " + TxID) +
                     (Valor > 0 ? ", " + valorTexto(Valor) : "") + " )",
                 1);
    std::string erros;
    if (Recebedor.Nome().empty()) erros += std::string("Nome do Recebedor não informado") + kCRLF;
    if (Recebedor.Cidade().empty()) erros += std::string("Cidade do Recebedor não informada") + kCRLF;
    if (!erros.empty()) RegistrarEDispararErroPix(EKvPixException(erros));
    TKvPIXQRCodeDinamico qr;
    qr.NomeRecebedor = Recebedor.Nome();
    qr.CidadeRecebedor = Recebedor.Cidade();
    qr.CEPRecebedor = Recebedor.CEP();
    qr.URL = Location;
    if (!TxID.empty()) qr.TxId = TxID;
    // A negative amount is passed on and refused by AsString, although the log line above shows
    // amounts above zero only.
    if (Valor != 0) qr.Valor = Valor;
    std::string r;
    try {
        r = qr.AsString();
    } catch (const EKvPixException& e) {
        RegistrarEDispararErroPix(e);
    }
    RegistrarLog("   " + r, 1);
    return r;
}

// ---- Endpoints ---------------------------------------------------------------------

TKvPixEndPoint::TKvPixEndPoint(TPixCDPSP* psp) : fPSP(psp), fHTTP(psp ? &psp->Http() : nullptr)
{
    // The initialiser of fHTTP runs before this test, which is why it checks psp for null by
    // itself.
    if (!psp) throw EKvPixException(kSemComponente);
}

// The common path of the endpoint calls. It returns true just for the expected status, with the
// text in reply; otherwise problema_ says what went wrong.
bool TKvPixEndPoint::Enviar(const std::string& method, const std::vector<std::string>& path, const std::string& body,
                            int expected, std::string& reply,
                            const std::vector<std::pair<std::string, std::string>>& query)
{
    // Has to come first: it authenticates and then empties the request, so a parameter or body set
    // earlier would be lost.
    fPSP->PrepararHTTP();
    for (const auto& [name, value] : query) fPSP->URLQueryParams().SetValue(name, value);
    std::string corpo = body;
    if (!corpo.empty()) {
        // The PSP may change the body here, before it is handed to the HTTP object.
        fPSP->AjustarCorpo(method, endPoint_, corpo);
        fHTTP->Document = corpo;
        fHTTP->MimeType = "application/json";
    }
    for (const auto& p : path) fPSP->URLPathParams().push_back(p);
    int rc = 0;
    fPSP->AcessarEndPoint(method, endPoint_, rc, reply);
    // The status must match exactly, so a 200 where 201 is expected counts as a failure. The
    // returned flag of AcessarEndPoint is not needed, as a transport failure shows as status 0.
    if (rc == expected) return true;
    fPSP->TratarRetornoComErro(rc, reply, problema_);
    // A transport failure names its cause (a refused certificate names the host).
    if (rc == 0 && !fHTTP->Sock.LastError.empty()) problema_.detail = fHTTP->Sock.LastError;
    return false;
}

TKvPixEndPointLoc::TKvPixEndPointLoc(TPixCDPSP* psp) : TKvPixEndPoint(psp) { endPoint_ = "/loc"; }

// Reports a reply that came with the right status but cannot be used. It returns false in each
// case, so a caller can return its result directly.
bool TKvPixEndPoint::RespostaInvalida(int status, const std::string& detail)
{
    problema_.Clear();
    problema_.status = status;
    problema_.title = "Resposta inválida do PSP";
    problema_.detail = detail;
    fPSP->RegistrarLogPSP(problema_.title + ": " + problema_.detail, 1);
    return false;
}

bool TKvPixEndPoint::LocationNaResposta(const QJsonObject& o, int status, const char* onde)
{
    if (locationUtilizavel(o)) return true;
    // The text in onde goes into the middle of the sentence, so a text that is not empty must end
    // with a space.
    return RespostaInvalida(status, std::string("A resposta do PSP não traz ") + onde + "um id e uma location utilizáveis");
}

bool TKvPixEndPoint::CobrancaNaResposta(const std::string& reply, int status, TKvPIXCobCompleta& cob)
{
    try {
        // LerJSON throws on a bad amount after some fields are already set. The record is cleared
        // then, so that a half-read charge is not taken for a real one.
        cob.LerJSON(reply);
        return true;
    } catch (const EKvPixException& e) {
        cob.Clear();
        return RespostaInvalida(status, e.what());
    }
}

bool TKvPixEndPoint::CobrancaCriada(const std::string& reply, TKvPIXCobCompleta& cob)
{
    // The slip prints the charge's location: a charge without one is no charge it can use.
    return LocationNaResposta(LerObjetoJSON(reply).value(QStringLiteral("loc")).toObject(), 201, "em loc ") &&
           CobrancaNaResposta(reply, 201, cob);
}

void TKvPixEndPointLoc::Clear()
{
    TKvPixEndPoint::Clear();
    LocSolicitada.Clear();
    LocCompleta.Clear();
    CopiaECola.clear();
}

bool TKvPixEndPointLoc::CriarLocation(const std::string& TxId)
{
    if (fPSP->NivelLogPSP() >= 2) fPSP->RegistrarLogPSP("CriarLocation( " + TxId + " )", 1);
    // Taken before Clear, which also empties LocSolicitada; the other way round the request would
    // lose its content.
    std::string body = trimmed(LocSolicitada.AsJSON());
    std::string semChaves = body;
    // With the braces removed, blank text means that the object had no fields, and the default
    // body is sent instead.
    std::erase_if(semChaves, [](char c) { return c == '{' || c == '}'; });
    if (trimmed(semChaves).empty()) body = "{\"tipoCob\" : \"cob\"}";
    Clear();
    std::string reply;
    if (!Enviar("POST", {}, body, 201, reply)) return false;
    if (!LocationNaResposta(LerObjetoJSON(reply), 201)) return false;
    LocCompleta.LerJSON(reply);
    // The location already exists at the PSP by now. The copy-and-paste text is an extra, so a
    // failure to build it leaves that text empty and the call still succeeds. Without a receiver's
    // name and city it is not tried.
    try {
        TPixCDLoc* c = fPSP->KvPixCD();
        if (trimmed(CopiaECola).empty() && c && !LocCompleta.location.empty() && !c->Recebedor.Nome().empty() &&
            !c->Recebedor.Cidade().empty())
            CopiaECola = c->GerarQRCodeDinamico(LocCompleta.location, "", 0);
    } catch (...) {
        CopiaECola.clear();
    }
    return true;
}

bool TKvPixEndPointLoc::ConsultarLocation(const std::string& idLocation)
{
    // Returns before Clear, so the results and the problem of an earlier call stay as they were.
    if (idLocation.empty()) return false;
    if (fPSP->NivelLogPSP() >= 2) fPSP->RegistrarLogPSP("ConsultarLocation( " + idLocation + " )", 1);
    Clear();
    std::string reply;
    if (!Enviar("GET", {idLocation}, "", 200, reply)) return false;
    if (!LocationNaResposta(LerObjetoJSON(reply), 200)) return false;
    LocCompleta.LerJSON(reply);
    return true;
}

TKvPixEndPointCob::TKvPixEndPointCob(TPixCDPSP* psp) : TKvPixEndPoint(psp) { endPoint_ = "/cob"; }

void TKvPixEndPointCob::Clear()
{
    TKvPixEndPoint::Clear();
    CobGerada.Clear();
    CobCompleta.Clear();
}

bool TKvPixEndPointCob::CriarCobrancaImediata(const std::string& TxId)
{
    if (fPSP->NivelLogPSP() >= 2) fPSP->RegistrarLogPSP("CriarCobrancaImediata( " + TxId + " )", 1);
    // Empties results only. CobSolicitada is kept, so the caller fills it before this call and the
    // next line still finds it.
    Clear();
    std::string reply;
    // The reply is read just when the status was 201; after any other, CobGerada stays empty and
    // problema_ holds the cause.
    return Enviar("PUT", {TxId}, CobSolicitada.AsJSON(), 201, reply) && CobrancaCriada(reply, CobGerada);
}

bool TKvPixEndPointCob::ConsultarCobrancaImediata(const std::string& TxId, int Revisao)
{
    if (fPSP->NivelLogPSP() >= 2)
        fPSP->RegistrarLogPSP("ConsultarCobrancaImediata( " + TxId + ", " + std::to_string(Revisao) + " )", 1);
    Clear();
    std::string reply;
    std::vector<std::pair<std::string, std::string>> query;
    // A revision of zero or less is not sent.
    if (Revisao > 0) query.emplace_back("revisao", std::to_string(Revisao));
    return Enviar("GET", {TxId}, "", 200, reply, query) && CobrancaNaResposta(reply, 200, CobCompleta);
}

TKvPixEndPointCobV::TKvPixEndPointCobV(TPixCDPSP* psp) : TKvPixEndPoint(psp) { endPoint_ = "/cobv"; }

void TKvPixEndPointCobV::Clear()
{
    TKvPixEndPoint::Clear();
    CobVGerada.Clear();
}

bool TKvPixEndPointCobV::CriarCobranca(const std::string& TxId)
{
    if (fPSP->NivelLogPSP() >= 2) fPSP->RegistrarLogPSP("CriarCobranca( " + TxId + " )", 1);
    Clear();
    std::string reply;
    return Enviar("PUT", {TxId}, CobVSolicitada.AsJSON(), 201, reply) && CobrancaCriada(reply, CobVGerada);
}

bool TKvPixEndPointCobV::RevisarCobranca(const std::string& TxId)
{
    if (fPSP->NivelLogPSP() >= 2) fPSP->RegistrarLogPSP("RevisarCobranca( " + TxId + " )", 1);
    // Clears the problem alone, so the charge created earlier in CobVGerada survives a revision.
    // The reply to the revision is not read into a record.
    TKvPixEndPoint::Clear();
    std::string reply;
    return Enviar("PATCH", {TxId}, CobVRevisada.AsJSON(), 200, reply);
}

// ---- PSP frame ---------------------------------------------------------------------

TPixCDPSP::TPixCDPSP()
{
    // The HTTP object writes reply bodies into this member, and the endpoints below keep a pointer
    // to this PSP. The object must therefore stay at one address for its whole life.
    http_.OutputStream = &fHttpRespStream;
    epLoc_ = std::make_unique<TKvPixEndPointLoc>(this);
    epCob_ = std::make_unique<TKvPixEndPointCob>(this);
    epCobV_ = std::make_unique<TKvPixEndPointCobV>(this);
}

TPixCDPSP::~TPixCDPSP()
{
    // Detaching comes before the wipe because it writes a log line, and masking that line still
    // reads this PSP's secrets.
    SetKvPixCD(nullptr);
    for (std::string* s : {&fpToken, &fpRefreshToken, &fClientSecret, &fHttpRespStream})
        OPENSSL_cleanse(s->data(), s->size());
}

void TPixCDPSP::SetChavePIX(const std::string& value)
{
    if (value == chavePIX_) return;
    // Detection ignores outer spaces, so the key is stored trimmed to match what was checked. An
    // empty value is refused as well, unless the key is already empty.
    TKvPIXTipoChave t = DetectarTipoChave(value);
    if (t == tchNenhuma) throw EKvPixException("Chave Inválida: " + value);
    chavePIX_ = trimmed(value);
    tipoChave_ = t;
}

// Combines each byte with the repeating key by exclusive or, so a second pass with the same key
// gives the text back. A with key character 1 becomes p, and p with 1 becomes A again. The value
// must hold no zero byte, since that would not come back.
std::string TPixCDPSP::Embaralhar(const std::string& value, const std::string& key)
{
    if (value.empty() || key.empty()) return value;
    std::string r = value;
    for (size_t i = 0; i < r.size(); ++i) {
        char x = static_cast<char>(r[i] ^ key[i % key.size()]);
        // A byte equal to its key byte would become zero. It is left alone instead, and the second
        // pass leaves it alone too.
        if (x != 0) r[i] = x;
    }
    return r;
}

std::string TPixCDPSP::NovaChave() { return FormatDateTime("hhnnsszzz", Now()); }

// Stores a value under a fresh key and tells whether it changed. Callers use that answer to drop
// an authentication made with the old credentials.
bool TPixCDPSP::GuardarEmbaralhado(std::string& stored, std::string& key, const std::string& value)
{
    // The new value is run through the current key and compared in its stored form, so the old one
    // need not be put back into plain text.
    if (!key.empty() && Embaralhar(value, key) == stored) return false;
    OPENSSL_cleanse(stored.data(), stored.size());
    key = NovaChave();
    stored = Embaralhar(value, key);
    return true;
}

std::string TPixCDPSP::ClientID() const { return Embaralhar(fClientID, fk1); }
void TPixCDPSP::SetClientID(const std::string& value)
{
    if (GuardarEmbaralhado(fClientID, fk1, value)) autenticado_ = false;
}
std::string TPixCDPSP::ClientSecret() const { return Embaralhar(fClientSecret, fk2); }
void TPixCDPSP::SetClientSecret(const std::string& value)
{
    if (GuardarEmbaralhado(fClientSecret, fk2, value)) autenticado_ = false;
}

// Gives Mascarar the plain values to look for in log lines. The list holds copies, which the
// receiver should wipe after use as Mascarar does. Empty values are left out.
std::vector<std::string> TPixCDPSP::Segredos() const
{
    std::vector<std::string> r;
    for (std::string s : {fpToken, fpRefreshToken, ClientSecret()})
        if (!s.empty()) r.push_back(std::move(s));
    return r;
}

void TPixCDPSP::SetKvPixCD(TPixCDLoc* value)
{
    if (value == pixCD_) return;
    TPixCDLoc* old = pixCD_;
    // Mirrors TPixCDLoc::SetPSP: the own pointer is cleared before the old component is told and
    // set before the new one is, so the calls back stop at once. A PSP moved to another component
    // leaves the first one without a PSP.
    pixCD_ = nullptr;
    if (old && old->psp_ == this) old->SetPSP(nullptr);
    pixCD_ = value;
    if (value && value->psp_ != this) value->SetPSP(this);
}

void TPixCDPSP::ExigirComponentePix()
{
    if (!pixCD_) throw EKvPixException(kSemComponente);
}

void TPixCDPSP::RegistrarLogPSP(const std::string& line, int level)
{
    if (pixCD_) pixCD_->RegistrarLog(line, level);
}

// Without a component the level counts as 1.
int TPixCDPSP::NivelLogPSP() const { return pixCD_ ? pixCD_->NivelLog : 1; }

void TPixCDPSP::log(int level, const std::string& line)
{
    // The level is tested here and the line is then passed on as level 1. Lines above the chosen
    // level therefore do not reach the log handler through this path.
    if (NivelLogPSP() >= level) RegistrarLogPSP(line, 1);
}

void TPixCDPSP::RegistrarEDispararErro(const EKvPixException& e)
{
    const char* cls = dynamic_cast<const EKvPixHttpException*>(&e) ? "EKvPixHttpException"
                      : dynamic_cast<const EKvPSPException*>(&e) ? "EKvPSPException"
                                                                  : "EKvPixException";
    RegistrarLogPSP(std::string(cls) + ": " + e.what(), 1);
    // A throw copies the declared type of its operand, so a bare throw of e would lose the derived
    // class. The casts let callers still catch the specific types.
    if (auto* h = dynamic_cast<const EKvPixHttpException*>(&e)) throw *h;
    if (auto* p = dynamic_cast<const EKvPSPException*>(&e)) throw *p;
    throw e;
}

std::string TPixCDPSP::ObterURLAmbiente(TKvPixCDAmbienteLoc)
{
    // The base class has no address to offer. A PSP class must supply one, or CalcularURLEndPoint
    // ends in this exception.
    throw EKvPixHttpException("Método ObterURLAmbiente não implementado na Classe " + ClassName());
}

void TPixCDPSP::ConfigurarHTTP()
{
    log(3, "ConfigurarHTTP");
    ConfigurarProxy();
    ConfigurarTimeOut();
}

void TPixCDPSP::ConfigurarProxy()
{
    ExigirComponentePix();
    log(4, "ConfigurarProxy");
    http_.ProxyHost = pixCD_->Proxy.Host;
    http_.ProxyPort = pixCD_->Proxy.Port;
    http_.ProxyUser = pixCD_->Proxy.User;
    http_.ProxyPass = pixCD_->Proxy.Pass;
    http_.Sock.SSL.CAFile = pixCD_->ArquivoCA;
}

void TPixCDPSP::ConfigurarTimeOut()
{
    ExigirComponentePix();
    log(4, "ConfigurarTimeOut");
    // The deadline bounds what a PSP that drips its reply may hold the caller.
    const int prazo = pixCD_->PrazoTotal > 0 ? pixCD_->PrazoTotal : 3 * pixCD_->TimeOut;
    // Milliseconds are rounded up to whole seconds. A TimeOut of 500 with no PrazoTotal gives 1500
    // and thus 2 seconds; if neither is set, the default of a new HTTP object applies.
    http_.DeadlineSeconds = prazo > 0 ? (prazo + 999) / 1000 : THTTPSend().DeadlineSeconds;
    // Zero leaves the single timeouts as the HTTP object has them. The deadline above is set in
    // either case.
    if (pixCD_->TimeOut == 0) return;
    http_.Timeout = pixCD_->TimeOut;
    http_.Sock.ConnectionTimeout = http_.Sock.NonblockSendTimeout = http_.Sock.SocksTimeout =
        http_.Sock.HTTPTunnelTimeout = pixCD_->TimeOut;
    http_.Sock.InterPacketTimeout = 0;
}

void TPixCDPSP::ConfigurarHeaders(const std::string& Method, const std::string& URL)
{
    log(3, "ConfigurarHeaders( " + Method + ", " + URL + " )");
    // Asks for compressed replies, which TransmitirHttp expands when the reply names such an
    // encoding.
    http_.Headers.push_back("Accept-Encoding: gzip, compress, deflate");
}

void TPixCDPSP::ConfigurarAutenticacao(const std::string& Method, const std::string& EndPoint)
{
    log(3, "ConfigurarAutenticacao( " + Method + ", " + EndPoint + " )");
    // The token goes to the front of the headers. LimparHTTP has emptied the HTTP object before
    // each endpoint call, which keeps an older token from staying beside it.
    if (!fpToken.empty()) http_.Headers.insert(http_.Headers.begin(), "Authorization:Bearer " + fpToken);
}

void TPixCDPSP::LimparHTTP()
{
    log(3, "LimparHTTP");
    http_.Clear();
    // Path and query parameters live in the PSP, not in the call, so those left from the last
    // request would end up in the next address.
    pathParams_.clear();
    queryParams_.Clear();
    http_.UserName.clear();
    http_.Password.clear();
}

void TPixCDPSP::PrepararHTTP()
{
    log(3, "PrepararHTTP");
    ExigirComponentePix();
    // Authentication comes before the clearing, so what it leaves in the shared HTTP object does
    // not reach the request being prepared.
    VerificarAutenticacao();
    LimparHTTP();
}

bool TPixCDPSP::AcessarEndPoint(const std::string& Method, const std::string& EndPoint, int& ResultCode,
                                std::string& RespostaHttp)
{
    RespostaHttp.clear();
    log(2, "AcessarEndPoint( " + Method + ", " + EndPoint + " )");
    ConfigurarAutenticacao(Method, EndPoint);
    std::string url = CalcularURLEndPoint(Method, EndPoint);
    std::string method = Method;
    // The handler may change the address and the method, and the changed values are what is sent.
    // The later event may likewise change the status and reply that Enviar then judges.
    ChamarEventoQuandoAcessarEndPoint(EndPoint, url, method);
    bool ok = TransmitirHttp(method, url, ResultCode, RespostaHttp);
    ChamarEventoQuandoReceberRespostaEndPoint(EndPoint, url, method, ResultCode, RespostaHttp);
    log(2, "  ResultCode:" + std::to_string(ResultCode));
    log(3, "  RespostaHttp: " + RespostaHttp);
    return ok;
}

std::string TPixCDPSP::CalcularURLEndPoint(const std::string& Method, const std::string& EndPoint)
{
    log(4, "CalcularURLEndPoint( " + Method + ", " + EndPoint + " )");
    std::string path = MontarCaminhoEndPoint(Method, EndPoint);
    ExigirComponentePix();
    std::string url = ObterURLAmbiente(pixCD_->Ambiente);
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += path;
    // Both adjustments can still change the parameters, so they run before the address is put
    // together from them.
    AjustarParametrosCaminho(Method, EndPoint);
    AjustarParametrosConsulta(Method, EndPoint);
    for (const auto& p : pathParams_) {
        // Each parameter is escaped by itself and joined with one slash: the endpoint /cob with
        // the txid abc ends in /cob/abc.
        std::string e = URLEncode(p);
        while (!e.empty() && e.back() == '/') e.pop_back();
        if (url.empty() || url.back() != '/') url += "/";
        url += e;
    }
    std::string q = queryParams_.AsURL();
    if (!q.empty()) url += "?" + q;
    log(4, "  " + url);
    return url;
}

std::string TPixCDPSP::MontarCaminhoEndPoint(const std::string&, const std::string& EndPoint)
{
    return trimmed(EndPoint);
}

std::string TPixCDPSP::NomeEscopo(TKvPSPScope scope) const
{
    // The names stand in the order of the values of TKvPSPScope, so a change there needs the same
    // change here. A value outside the table gives an empty text.
    static const char* const nomes[] = {"cob.write",        "cob.read",       "cobv.write",
                                        "cobv.read",        "lotecobv.write", "lotecobv.read",
                                        "pix.write",        "pix.read",       "webhook.write",
                                        "webhook.read",     "payloadlocation.write", "payloadlocation.read"};
    int i = static_cast<int>(scope);
    return i >= 0 && i < 12 ? nomes[i] : "";
}

std::string TPixCDPSP::headerDump(const std::vector<std::string>& lines) const
{
    std::string r;
    for (const auto& l : lines) {
        // Names are compared without their outer spaces and in any letter case. A line without a
        // colon is taken whole as a name.
        size_t c = l.find(':');
        std::string name = c == std::string::npos ? l : trimmed(l.substr(0, c));
        if (SameText(name, "Authorization") || SameText(name, "x-sandbox-token")) r += name + ": ***";
        else r += l;
        r += kCRLF;
    }
    return r;
}

// Sends one request, and TransmitirHttp calls it again for each redirect. Proxy, timeouts and
// headers are therefore set anew each time.
bool TPixCDPSP::ExecutarRequisicaoHttp(const std::string& Method, const std::string& URL, int& ResultCode)
{
    ConfigurarHTTP();
    ConfigurarHeaders(Method, URL);
    std::string url = URL, method = Method;
    // Runs after the headers are in place, so the handler sees the request as it stands and can
    // still change it. The log lines below show the result of its changes.
    ChamarEventoQuandoTransmitirHttp(url, method);
    log(3, "  Req.Headers:" + std::string(kCRLF) + headerDump(http_.Headers));
    // While fTrocaSecreta is set, bodies are kept out of the log; the reply in TransmitirHttp
    // follows the same flag.
    if (!fTrocaSecreta) log(3, "  Req.Body:" + std::string(kCRLF) + http_.Document);
    std::string tls;
    if (!http_.Sock.SSL.PrivateKeyFile.empty())
        tls += "Http.Sock.SSL.PrivateKeyFile: " + http_.Sock.SSL.PrivateKeyFile + kCRLF;
    if (!http_.Sock.SSL.CertificateFile.empty())
        tls += "Http.Sock.SSL.CertificateFile: " + http_.Sock.SSL.CertificateFile + kCRLF;
    if (!tls.empty()) RegistrarLogPSP(kCRLF + tls, 4);
    // Empties the reply text so that a body from an earlier request or redirect is not read as
    // this one's.
    fHttpRespStream.clear();
    bool ok = http_.HTTPMethod(method, url);
    ResultCode = http_.ResultCode;
    log(2, "  ResultCode: " + std::to_string(ResultCode) + " - " + http_.ResultString);
    log(4, "  Sock.LastError: " + http_.Sock.LastError);
    // By now http_.Headers holds the headers of the reply, not those that were sent.
    log(4, "  Resp.Headers:" + std::string(kCRLF) + headerDump(http_.Headers));
    return ok;
}

bool TPixCDPSP::TransmitirHttp(const std::string& Method, const std::string& URL, int& ResultCode,
                               std::string& RespostaHttp)
{
    RespostaHttp.clear();
    ExigirComponentePix();
    log(2, "TransmitirHttp( " + Method + ", " + URL + " )");
    // Copies are needed because the exchange replaces the headers. They are taken before
    // ExecutarRequisicaoHttp adds its own, so a repeated request does not carry those twice.
    const std::vector<std::string> headers = http_.Headers;
    const std::string body = http_.Document, mime = http_.MimeType;
    std::string method = Method, url = URL;
    ResultCode = 0;
    bool ok = ExecutarRequisicaoHttp(method, url, ResultCode);
    // Follows up to eleven redirects, and no other codes than these four. When the loop stops
    // early, the redirect status stays in ResultCode and the caller handles it as a failure.
    for (int n = 0; ok && n <= 10 && (ResultCode == 301 || ResultCode == 302 || ResultCode == 303 || ResultCode == 307);) {
        ++n;
        log(3, "  Redirect: " + std::to_string(n));
        std::string alvo;
        for (const auto& h : http_.Headers) {
            size_t c = h.find(':');
            if (c != std::string::npos && SameText(trimmed(h.substr(0, c)), "Location")) {
                alvo = trimmed(h.substr(c + 1));
                break;
            }
        }
        alvo = trimmed(alvo.substr(0, alvo.find(';')));
        std::string novo;
        // A target starting with two slashes takes the scheme of the current address. One with a
        // known beginning is used as it is, and the rest is joined to the current address up to
        // its last slash.
        if (alvo.rfind("//", 0) == 0) novo = url.substr(0, url.find(':') + 1) + alvo;
        else if (comecaCom(alvo, "http://") || comecaCom(alvo, "https://") || comecaCom(alvo, "ftp://") ||
                 comecaCom(alvo, "www."))
            novo = alvo;
        else
            novo = url.substr(0, url.rfind('/') + 1) + alvo;
        // The token, the body and the client certificate stay with the origin they were meant for.
        std::string origem = origemHttps(url);
        // The comparison is with the address just requested, so each hop is checked in turn. An
        // address that is not https has an empty origin, and its redirects are not followed.
        if (origem.empty() || origemHttps(novo) != origem) {
            log(1, "  Redirect recusado: destino fora de " + (origem.empty() ? url : origem));
            break;
        }
        // The HTTP object still holds the redirect reply. It is emptied and then given the saved
        // request back.
        http_.Clear();
        http_.Headers = headers;
        http_.Document = body;
        http_.MimeType = mime;
        // A 303 asks for the result with GET. After 301 or 302 only a POST turns into GET, so PUT
        // and PATCH are repeated as they were, and 307 keeps the method in each case.
        if (ResultCode == 303) method = "GET";
        else if ((ResultCode == 301 || ResultCode == 302) && method == "POST") method = "GET";
        url = novo;
        ok = ExecutarRequisicaoHttp(method, url, ResultCode);
    }
    std::string enc;
    for (const auto& h : http_.Headers) {
        size_t c = h.find(':');
        if (c != std::string::npos && SameText(trimmed(h.substr(0, c)), "Content-Encoding")) {
            enc = h.substr(c + 1);
            break;
        }
    }
    // Just the declared encoding starts the expansion; descomprimir then goes by the first bytes
    // and gives the text back unchanged if it knows none of the forms.
    if (enc.find("gzip") != std::string::npos || enc.find("compress") != std::string::npos ||
        enc.find("deflate") != std::string::npos) {
        log(3, "    Decompress Content");
        try {
            RespostaHttp = descomprimir(fHttpRespStream, http_.MaxBodyBytes);
        } catch (const ERespostaComprimida& e) {
            // A failed exchange, as a cut connection would be: no status, the cause named.
            ok = false;
            // Status 0 makes Enviar treat this as a transport failure and copy LastError into the
            // problem's detail. ResultString is cleared so that the title does not say the
            // exchange went well.
            ResultCode = http_.ResultCode = 0;
            http_.ResultString.clear();
            http_.Sock.LastError = e.what();
            log(1, std::string("  ") + e.what());
        }
    } else {
        RespostaHttp = fHttpRespStream;
    }
    if (!fTrocaSecreta) log(3, "Resp.Body:" + std::string(kCRLF) + RespostaHttp);
    // Runs after the expansion, so the handler gets readable text and has the last word on status
    // and reply at this level.
    ChamarEventoQuandoReceberRespostaHttp(url, method, RespostaHttp, ResultCode);
    return ok;
}

void TPixCDPSP::TratarRetornoComErro(int ResultCode, const std::string& RespostaHttp, TKvPIXProblema& Problema)
{
    log(3, "TratarRetornoComErro( " + std::to_string(ResultCode) + " )");
    // The token is no longer accepted, so the next call authenticates again. The failed call
    // itself is not repeated.
    if (ResultCode == 401) autenticado_ = false;
    Problema.Clear();
    if (!trimmed(RespostaHttp).empty()) {
        std::string texto = RespostaHttp;
        if (QString::fromUtf8(QByteArray::fromStdString(texto)).isEmpty()) texto = Cp1252ToUtf8(texto);
        if (!Problema.LerJSON(texto)) Problema.Clear();
    }
    // A problem without a detail says too little, so the gaps are filled from the HTTP exchange.
    // Parts the PSP did send are kept.
    if (trimmed(RespostaHttp).empty() || Problema.detail.empty()) {
        PreencherProblemaHttp(Problema);
        // The HTTP object's own status was tried first; this uses the one given by the caller,
        // which an event handler may have changed.
        if (Problema.status == 0) Problema.status = ResultCode;
    }
}

void TPixCDPSP::PreencherProblemaHttp(TKvPIXProblema& Problema)
{
    if (Problema.status == 0) Problema.status = http_.ResultCode;
    if (Problema.title.empty()) Problema.title = http_.ResultString;
    // This is the body as it arrived, before any expansion or change by a handler.
    if (Problema.detail.empty()) Problema.detail = fHttpRespStream;
}

// Clears the request and the results of the three endpoints. The token and the credentials stay,
// so the next call need not authenticate again.
void TPixCDPSP::Clear()
{
    http_.Clear();
    queryParams_.Clear();
    epLoc_->Clear();
    epCob_->Clear();
    epCobV_->Clear();
}

// The frame itself obtains no token and just marks the PSP as authenticated.
void TPixCDPSP::Autenticar() { autenticado_ = true; }

void TPixCDPSP::VerificarValidadeToken()
{
    // A validity of zero means that no expiry is known, and such a token is not renewed by time.
    if (validadeToken_.Value() != 0 && Now() > validadeToken_) {
        log(3, "RenovarToken");
        RenovarToken();
    }
}

void TPixCDPSP::RenovarToken()
{
    Autenticar();
    if (OnDepoisAutenticar) OnDepoisAutenticar(fpToken, validadeToken_);
}

void TPixCDPSP::VerificarAutenticacao()
{
    // OnAntesAutenticar gets the first chance, and Autenticar runs just when it gives no usable
    // token.
    if (!autenticado_ && !AutenticarManualmente()) {
        log(3, "Autenticar");
        Autenticar();
        if (OnDepoisAutenticar) OnDepoisAutenticar(fpToken, validadeToken_);
    }
    // Checked on each call, right after an authentication too. A token handed over with a validity
    // already past is thus renewed before the request goes out.
    VerificarValidadeToken();
}

bool TPixCDPSP::AutenticarManualmente()
{
    if (!OnAntesAutenticar) return false;
    std::string token;
    TDateTime validade;
    OnAntesAutenticar(token, validade);
    // Both parts are needed: a token without a validity does not count, and VerificarAutenticacao
    // goes on to Autenticar.
    autenticado_ = !token.empty() && validade.Value() != 0;
    fpToken = token;
    validadeToken_ = validade;
    // Wipes the local copy; the token lives on in fpToken.
    OPENSSL_cleanse(token.data(), token.size());
    log(2, std::string("Efetuada autenticação manual") + kCRLF + " - Validade: " + DateTimeToStr(validade));
    return autenticado_;
}

void TPixCDPSP::ChamarEventoQuandoAcessarEndPoint(const std::string& EndPoint, std::string& URL, std::string& Method)
{
    if (!fpQuandoAcessarEndPoint) return;
    log(3, "ChamarEventoQuandoAcessarEndPoint( " + EndPoint + ", " + URL + ", " + Method + " )");
    // The handler works on copies, so each change can be noticed and logged before it takes
    // effect. The body is not a parameter, and a copy of it shows whether the handler altered
    // http_.Document.
    std::string body = http_.Document, url = URL, method = Method;
    fpQuandoAcessarEndPoint(EndPoint, url, method);
    if (url != URL) {
        log(3, "  URL modificada: " + URL + " -> " + url);
        URL = url;
    }
    if (method != Method) {
        log(3, "  Method modificado: " + Method + " -> " + method);
        Method = method;
    }
    if (NivelLogPSP() >= 3 && http_.Document != body) {
        if (NivelLogPSP() >= 4) log(4, "  Body Original:" + std::string(kCRLF) + body);
        else log(3, "  Body Modificado");
    }
}

void TPixCDPSP::ChamarEventoQuandoReceberRespostaEndPoint(const std::string& EndPoint, const std::string& URL,
                                                          const std::string& Method, int& ResultCode,
                                                          std::string& RespostaHttp)
{
    if (!fpQuandoReceberRespostaEndPoint) return;
    log(3, "ChamarEventoQuandoReceberRespostaEndPoint( " + EndPoint + ", " + Method + " )");
    int rc = ResultCode;
    std::string reply = RespostaHttp;
    // A status changed here decides the outcome, since Enviar compares this value with the one it
    // expects.
    fpQuandoReceberRespostaEndPoint(EndPoint, URL, Method, rc, reply);
    if (rc != ResultCode) {
        log(3, "  ResultCode modificado: " + std::to_string(ResultCode) + " -> " + std::to_string(rc));
        ResultCode = rc;
    }
    if (reply != RespostaHttp) {
        if (NivelLogPSP() >= 4) log(4, "  RespostaHttp Original:" + std::string(kCRLF) + RespostaHttp);
        else log(3, "  RespostaHTTP Modificada:");
        RespostaHttp = reply;
    }
}

void TPixCDPSP::ChamarEventoQuandoTransmitirHttp(std::string& URL, std::string& Method)
{
    if (!QuandoTransmitirHttp) return;
    log(3, "ChamarEventoQuandoTransmitirHttp( " + URL + ", " + Method + " )");
    std::string url = URL, method = Method;
    // Headers and body are passed as the live members, so changes to them count at once and are
    // not compared. Just the address and the method go through copies.
    QuandoTransmitirHttp(url, method, http_.Headers, http_.Document);
    if (url != URL) {
        log(3, "  URL modificada: " + URL + " -> " + url);
        URL = url;
    }
    if (method != Method) {
        log(3, "  Method modificado: " + Method + " -> " + method);
        Method = method;
    }
}

void TPixCDPSP::ChamarEventoQuandoReceberRespostaHttp(const std::string& URL, const std::string& Method,
                                                      std::string& RespostaHttp, int& ResultCode)
{
    if (!QuandoReceberRespostaHttp) return;
    log(3, "ChamarEventoQuandoReceberRespostaHttp( " + URL + ", " + Method + " )");
    int rc = ResultCode;
    std::string reply = RespostaHttp;
    QuandoReceberRespostaHttp(URL, Method, http_.Headers, rc, reply);
    if (rc != ResultCode) {
        log(3, "  ResultCode modificado: " + std::to_string(ResultCode) + " -> " + std::to_string(rc));
        ResultCode = rc;
    }
    if (reply != RespostaHttp) {
        if (NivelLogPSP() >= 4) log(4, "  RespostaHttp Original:" + std::string(kCRLF) + RespostaHttp);
        else log(3, "  RespostaHttp Modificada:");
        RespostaHttp = reply;
    }
}

// ---- Certificate PSP ---------------------------------------------------------------

std::string PEMParaBinario(const std::string& text)
{
    // A text without PEM markers is returned unchanged, so binary content passes straight through.
    // Of several blocks, just the first is decoded.
    size_t b = text.find("-----BEGIN ");
    if (b == std::string::npos) return text;
    size_t be = text.find('\n', b);
    size_t e = text.find("-----END ", be == std::string::npos ? b : be);
    if (be == std::string::npos || e == std::string::npos) return text;
    std::string b64;
    // Starts after the line of the opening marker and stops at the closing one. Line breaks are
    // left out, so only the encoded text is joined.
    for (size_t i = be + 1; i < e; ++i)
        if (!std::isspace(static_cast<unsigned char>(text[i]))) b64 += text[i];
    QByteArray bin = QByteArray::fromBase64(QByteArray::fromStdString(b64));
    return bin.toStdString();
}

TKvPSPCertificate::TKvPSPCertificate() = default;

TKvPSPCertificate::~TKvPSPCertificate()
{
    // Wipes the password, the private key and the PFX; the certificate is public and is left to
    // the normal release.
    for (std::string* s : {&senhaPFX_, &key_, &pfx_}) OPENSSL_cleanse(s->data(), s->size());
}

// File name and content exclude each other for the certificate, the key and the PFX alike: setting
// one clears the other, so the last one set is the one used.
void TKvPSPCertificate::SetArquivoCertificado(const std::string& v)
{
    arqCert_ = trimmed(v);
    cert_.clear();
}
void TKvPSPCertificate::SetCertificado(const std::string& v)
{
    cert_ = v;
    arqCert_.clear();
}
void TKvPSPCertificate::SetArquivoChavePrivada(const std::string& v)
{
    arqKey_ = trimmed(v);
    // The bytes are overwritten first because clear only sets the length to zero and can leave the
    // old key in the buffer.
    OPENSSL_cleanse(key_.data(), key_.size());
    key_.clear();
}
void TKvPSPCertificate::SetChavePrivada(const std::string& v)
{
    OPENSSL_cleanse(key_.data(), key_.size());
    key_ = v;
    arqKey_.clear();
}
void TKvPSPCertificate::SetArquivoPFX(const std::string& v)
{
    arqPFX_ = trimmed(v);
    OPENSSL_cleanse(pfx_.data(), pfx_.size());
    pfx_.clear();
}
void TKvPSPCertificate::SetPFX(const std::string& v)
{
    OPENSSL_cleanse(pfx_.data(), pfx_.size());
    pfx_ = v;
    arqPFX_.clear();
}
std::string TKvPSPCertificate::SenhaPFX() const { return Embaralhar(senhaPFX_, fK); }
void TKvPSPCertificate::SetSenhaPFX(const std::string& v) { GuardarEmbaralhado(senhaPFX_, fK, v); }

bool TKvPSPCertificate::UsaPFX(const std::string&, const std::string&) const
{
    // Content or a file name is enough. This rule looks at neither the method nor the address.
    return !pfx_.empty() || !arqPFX_.empty();
}
bool TKvPSPCertificate::UsaCertificado(const std::string&, const std::string&) const
{
    return !cert_.empty() || !arqCert_.empty();
}
bool TKvPSPCertificate::UsaChavePrivada(const std::string&, const std::string&) const
{
    return !key_.empty() || !arqKey_.empty();
}

// Adds the client certificate material to the headers of the base class. ExecutarRequisicaoHttp
// calls this before each exchange, redirects included.
void TKvPSPCertificate::ConfigurarHeaders(const std::string& Method, const std::string& URL)
{
    TPixCDPSP::ConfigurarHeaders(Method, URL);
    // Each request takes only the material its own rule allows.
    TKvSSLConfig& ssl = Http().Sock.SSL;
    // Emptied first, so material from an earlier request cannot stay when this one uses less.
    ssl.ClearMaterial();
    std::string senha = SenhaPFX();
    // A PFX carries both certificate and key, so it takes precedence and separately set ones are
    // ignored.
    if (UsaPFX(Method, URL)) {
        if (!pfx_.empty()) ssl.PFX = pfx_;
        else ssl.PFXfile = arqPFX_;
        if (!senha.empty()) ssl.KeyPassword = senha;
    } else {
        if (UsaCertificado(Method, URL)) {
            // The certificate is handed over in binary form, while a file is passed on by name.
            if (!cert_.empty()) ssl.Certificate = PEMParaBinario(cert_);
            else ssl.CertificateFile = arqCert_;
        }
        if (UsaChavePrivada(Method, URL)) {
            if (!key_.empty()) ssl.PrivateKey = key_;  // PEM (also encrypted) or DER, as given
            else ssl.PrivateKeyFile = arqKey_;
            // One password serves both cases: it opens the PFX or, here, an encrypted private key.
            if (!senha.empty()) ssl.KeyPassword = senha;
        }
    }
    // SenhaPFX gave a plain copy of the password, which is wiped once the settings have been made.
    OPENSSL_cleanse(senha.data(), senha.size());
}

} // namespace korvo::pix
