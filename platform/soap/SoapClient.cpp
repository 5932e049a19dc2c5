#include "soap/SoapClient.h"
#include "soap/XmlSerializer.h"

#include "net/HttpClient.h"

#include <QBuffer>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cctype>
#include <optional>

namespace korvo::soap {

namespace {
QString qstr(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
const QString kEnv = QString::fromLatin1(SOAPEnvelopeNamespace);
const QString kEnc = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString kXsi = QString::fromLatin1(XMLSchemaInstanceNamespace);

std::string lower(std::string s)
{
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool latin1(const std::string& encoding) { return lower(encoding) == "iso-8859-1"; }

std::string charsetOf(const std::string& contentType)
{
    const std::string l = lower(contentType);
    size_t p = l.find("charset=");
    if (p == std::string::npos) return {};
    std::string v = contentType.substr(p + 8);
    v = v.substr(0, v.find(';'));
    v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}

// The message as the interface's declared encoding wants it on the wire;
// a character that Latin-1 lacks becomes "?".
std::string encodeMessage(const QString& body, const std::string& encoding)
{
    if (latin1(encoding)) {
        QString text = body;
        for (auto& ch : text)
            if (ch.unicode() > 0xFF) ch = QLatin1Char('?');
        return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>" + text.toLatin1().toStdString();
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body.toStdString();
}

const THeaderReg* headerOf(const std::vector<THeaderReg>& regs, const TRemotable* obj)
{
    for (const TClassInfo* c = obj ? obj->SoapClass() : nullptr; c; c = c->parent)
        for (const auto& h : regs)
            if (h.cls == c) return &h;
    return nullptr;
}

// Reads a reply where it lies, a piece at a time, so that the XML reader
// holds no copy of it whole.
struct TReplyReader {
    explicit TReplyReader(const std::string& xml)
    {
        buffer.setData(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    }
    QBuffer buffer;
    QXmlStreamReader reader;
};
} // namespace

THTTPRIO::THTTPRIO(const TIntfInfo& intf, std::string url) : URL(std::move(url)), intf_(intf) {}
THTTPRIO::~THTTPRIO() = default;

const TMethodDesc& THTTPRIO::method(const std::string& name) const
{
    for (int i = 0; i < intf_.methodCount; ++i)
        if (name == intf_.methods[i].name) return intf_.methods[i];
    throw ESOAPError("Interface " + std::string(intf_.name) + " has no operation " + name);
}

bool THTTPRIO::documentStyle() const { return InvRegistry().HasInvokeOption(intf_, ioDocument); }

std::string THTTPRIO::BuildRequest(const TMethodDesc& m, std::initializer_list<const void*> args) const
{
    auto& inv = InvRegistry();
    if (!inv.IsRegistered(intf_)) throw ESOAPError("Interface " + std::string(intf_.name) + " is not registered");
    if (static_cast<int>(args.size()) != m.paramCount)
        throw ESOAPError(std::string("Wrong number of arguments for ") + m.name);
    const std::string ns = inv.Namespace(intf_);
    const bool document = documentStyle();
    QString out;
    QXmlStreamWriter w(&out);
    w.writeNamespace(kEnv, document ? QStringLiteral("soap") : QStringLiteral("SOAP-ENV"));
    w.writeNamespace(kXsi, QStringLiteral("xsi"));
    if (!document) {
        w.writeNamespace(QString::fromLatin1(XMLSchemaNamespace), QStringLiteral("xsd"));
        w.writeNamespace(kEnc, QStringLiteral("SOAP-ENC"));
    }
    w.writeStartElement(kEnv, QStringLiteral("Envelope"));
    if (!Headers.empty()) {
        const auto regs = inv.HeaderClasses(intf_);
        w.writeStartElement(kEnv, QStringLiteral("Header"));
        for (const TRemotable* h : Headers) {
            const THeaderReg* reg = headerOf(regs, h);
            if (!reg) throw ESOAPError("Not a header of interface " + std::string(intf_.name));
            WriteRecord(w, reg->ns, reg->name, h, false);
        }
        w.writeEndElement();
    }
    w.writeStartElement(kEnv, QStringLiteral("Body"));
    if (!document) w.writeAttribute(kEnv, QStringLiteral("encodingStyle"), kEnc);
    w.writeNamespace(qstr(ns), QStringLiteral("ns0"));
    w.writeStartElement(qstr(ns), QString::fromLatin1(m.name));
    int i = 0;
    for (const void* v : args) {
        const TParamDesc& p = m.params[i++];
        if (p.mode == pmOut) continue;
        if (!document) {
            WriteEncodedValue(w, p.name, p.type, v);
            continue;
        }
        auto reg = inv.ParamInfo(intf_, m.name, p.name);
        uint8_t flags = reg ? static_cast<uint8_t>(reg->flags) : 0;
        std::string item = reg ? reg->itemName : std::string();
        WriteValue(w, (flags & xoUnqualified) ? std::string() : ns, p.name, p.type, v, flags, item);
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    return encodeMessage(out, inv.WSDLEncoding(intf_));
}

std::string THTTPRIO::BuildForm(const TMethodDesc& m, std::initializer_list<const void*> args) const
{
    if (static_cast<int>(args.size()) != m.paramCount)
        throw ESOAPError(std::string("Wrong number of arguments for ") + m.name);
    std::string form;
    int i = 0;
    for (const void* v : args) {
        const TParamDesc& p = m.params[i++];
        if (p.type.kind != Kind::String) throw ESOAPError(std::string("The HTTP ports take text only: ") + p.name);
        if (!form.empty()) form += '&';
        form += QUrl::toPercentEncoding(QString::fromLatin1(p.name)).toStdString() + "=" +
                QUrl::toPercentEncoding(qstr(*static_cast<const std::string*>(v))).toStdString();
    }
    return form;
}

std::unique_ptr<TRemotable> THTTPRIO::ParseResponse(const TMethodDesc& m, const std::string& xml)
{
    if (m.result.kind != Kind::Record) throw ESOAPError(std::string("Operation ") + m.name + " returns no record");
    ObjectSlot slot;
    ParseResponse(m, xml, {}, &slot);
    return std::unique_ptr<TRemotable>(slot.release());
}

const TRemotable* THTTPRIO::LastResponseHeader(const TClassInfo& cls) const
{
    for (const auto& h : responseHeaders_)
        for (const TClassInfo* c = h->SoapClass(); c; c = c->parent)
            if (c == &cls) return h.get();
    return nullptr;
}

// Each child of the header that a registered class names is read into a record
// of it; the others are read past, both within the bounds of the body.
void THTTPRIO::readHeaders(QXmlStreamReader& r)
{
    const auto regs = InvRegistry().HeaderClasses(intf_);
    while (r.readNextStartElement()) {
        const auto reg = std::find_if(regs.begin(), regs.end(), [&](const THeaderReg& h) {
            return r.name() == qstr(h.name) && r.namespaceUri() == qstr(h.ns);
        });
        if (reg == regs.end()) {
            SkipFragment(r, deadline_);
            continue;
        }
        const TXmlFragment tokens = ReadFragment(r, deadline_);
        TXmlCursor c(tokens, 0);
        if (auto h = ReadRecord(c, *reg->cls)) responseHeaders_.push_back(std::move(h));
    }
}

void THTTPRIO::ParseResponse(const TMethodDesc& m, const std::string& xml, std::initializer_list<const void*> args,
                             void* result)
{
    responseHeaders_.clear();
    CheckXmlLimits(xml);
    TReplyReader in(xml);
    QXmlStreamReader& r = in.reader;
    auto fail = [&](const std::string& why) -> ESOAPError {
        return ESOAPError("Invalid SOAP reply of " + std::string(m.name) + ": " + why);
    };
    if (!r.readNextStartElement() || r.name() != QLatin1String("Envelope") || r.namespaceUri() != kEnv)
        throw fail(r.hasError() ? r.errorString().toStdString() : "no SOAP 1.1 envelope");
    bool body = false;
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("Body") && r.namespaceUri() == kEnv) {
            body = true;
            break;
        }
        if (r.name() == QLatin1String("Header") && r.namespaceUri() == kEnv) readHeaders(r);
        else SkipFragment(r, deadline_);
    }
    if (!body) throw fail(r.hasError() ? r.errorString().toStdString() : "no body");
    // The body is read once; references between its elements point into it.
    const TXmlFragment tokens = ReadFragment(r, deadline_);
    TXmlCursor c(tokens, 0);
    if (!c.ReadNextStartElement()) return;
    if (c.Name() == QLatin1String("Fault") && c.NamespaceUri() == kEnv) {
        std::string code, text, detail;
        while (c.ReadNextStartElement()) {
            if (c.Name() == QLatin1String("faultcode")) code = c.ReadElementText(true);
            else if (c.Name() == QLatin1String("faultstring")) text = c.ReadElementText(true);
            else if (c.Name() == QLatin1String("detail")) detail = c.ReadElementText(true);
            else c.SkipCurrentElement();
        }
        throw ESOAPFault(code, text, detail);
    }
    const bool document = documentStyle();
    // rpc/encoded replies may hold their values apart, as elements of the body
    // that the return value refers to by id.
    std::optional<TMultiRefs> refs;
    if (!document) refs.emplace(tokens, deadline_);
    const std::string ret = InvRegistry().ReturnName(intf_, m.name);
    const bool withArgs = static_cast<int>(args.size()) == m.paramCount;
    bool gotResult = false;
    while (c.ReadNextStartElement()) {
        const std::string name = c.Name().toString().toStdString();
        int param = -1;
        for (int i = 0; withArgs && i < m.paramCount; ++i)
            if (m.params[i].mode != pmIn && name == m.params[i].name) param = i;
        if (param >= 0) {
            // A var or out value replaces what the caller passed.
            ReadValue(c, m.params[param].type, const_cast<void*>(*(args.begin() + param)));
        } else if (result && m.result.kind != Kind::None && !gotResult && (document ? name == ret : true)) {
            // In rpc style the return value is the first element that names no parameter.
            ReadValue(c, m.result, result);
            gotResult = true;
        } else {
            c.SkipCurrentElement();
        }
    }
}

void THTTPRIO::parseBare(const TMethodDesc& m, const std::string& xml, void* result) const
{
    CheckXmlLimits(xml);
    TReplyReader in(xml);
    QXmlStreamReader& r = in.reader;
    if (!r.readNextStartElement())
        throw ESOAPError("Invalid reply of " + std::string(m.name) + ": " +
                         (r.hasError() ? r.errorString().toStdString() : "no document"));
    const TXmlFragment tokens = ReadFragment(r, deadline_);
    TXmlCursor c(tokens, 0);
    if (result && m.result.kind != Kind::None) ReadValue(c, m.result, result);
}

void THTTPRIO::Call(const std::string& name, std::initializer_list<const void*> args, void* result)
{
    const TMethodDesc& m = method(name);
    net::THttpClient http;
    http.TimeoutSeconds = TimeoutSeconds;
    http.DeadlineSeconds = DeadlineSeconds > 0 ? DeadlineSeconds : 3 * std::max(1, TimeoutSeconds);
    http.CAFile = CAFile;
    http.CertificateFile = CertificateFile;
    http.PrivateKeyFile = PrivateKeyFile;
    http.MaxBodyBytes = MaxReplyBytes;
    auto tooLarge = [&] {
        return ESOAPError("A resposta de " + name + " passa do limite de " + std::to_string(MaxReplyBytes) + " bytes");
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(http.DeadlineSeconds);
    lastResponse_.clear();
    responseHeaders_.clear();
    std::string base = URL;
    while (!base.empty() && base.back() == '/') base.pop_back();
    net::THttpResponse resp;
    if (Binding == TBinding::HttpGet) {
        // The GET port takes the account's credentials in the query text:
        // they leave this process only inside TLS, and no message shows them.
        if (lower(URL.substr(0, 8)) != "https://")
            throw ESOAPError("The HTTP GET port of " + std::string(intf_.name) + " is used over https only");
        lastRequest_ = BuildForm(m, args);
        const std::string query = "?" + lastRequest_;
        try {
            resp = http.Request("GET", base + "/" + m.name + query, {}, {});
        } catch (const net::EHttpTooLarge&) {
            throw tooLarge();
        } catch (const std::exception& e) {
            std::string text = e.what();
            for (size_t p; (p = text.find(query)) != std::string::npos;) text.erase(p, query.size());
            throw ESOAPError(text);
        }
    } else {
        net::THeaders headers;
        std::string url;
        if (Binding == TBinding::HttpPost) {
            lastRequest_ = BuildForm(m, args);
            url = base + "/" + m.name;
            headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        } else {
            lastRequest_ = BuildRequest(m, args);
            auto& inv = InvRegistry();
            std::string charset = inv.WSDLEncoding(intf_);
            if (!latin1(charset)) charset = "utf-8";
            url = URL;
            headers = {{"Content-Type", "text/xml; charset=" + charset},
                       {"SOAPAction", "\"" + inv.SOAPAction(intf_, m.name) + "\""}};
        }
        // The callers of a service know its errors as ESOAPError, whatever the layer.
        try {
            resp = http.Post(url, headers, lastRequest_);
        } catch (const net::EHttpTooLarge&) {
            throw tooLarge();
        } catch (const net::EHttpError& e) {
            throw ESOAPError(e.what());
        }
    }
    // The reply is held once, as the last response, and read from there.
    lastResponse_ = std::move(resp.body);
    // A Latin-1 reply without an XML declaration says its encoding in the header only.
    if (latin1(charsetOf(resp.Header("Content-Type"))) && lastResponse_.rfind("<?xml", 0) != 0)
        lastResponse_ = QString::fromLatin1(lastResponse_.data(), static_cast<qsizetype>(lastResponse_.size())).toStdString();
    const std::string where = Binding == TBinding::Soap ? URL : base + "/" + m.name;
    struct Bounded {
        std::optional<std::chrono::steady_clock::time_point>& d;
        ~Bounded() { d.reset(); }
    } bounded{deadline_};
    deadline_ = deadline;
    if (resp.status != 200) {
        // A fault comes with status 500; anything else that is not a fault is a transport error.
        if (Binding == TBinding::Soap && lastResponse_.find("Fault") != std::string::npos)
            ParseResponse(m, lastResponse_, args, result);
        throw ESOAPError("HTTP " + std::to_string(resp.status) + " " + resp.reason + " from " + where);
    }
    if (Binding == TBinding::Soap) ParseResponse(m, lastResponse_, args, result);
    else parseBare(m, lastResponse_, result);
}

std::unique_ptr<TRemotable> THTTPRIO::Invoke(const std::string& name, std::initializer_list<const void*> args)
{
    if (method(name).result.kind != Kind::Record)
        throw ESOAPError("Operation " + name + " returns no record");
    ObjectSlot slot;
    Call(name, args, &slot);
    return std::unique_ptr<TRemotable>(slot.release());
}

} // namespace korvo::soap
