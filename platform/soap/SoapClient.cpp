#include "soap/SoapClient.h"
#include "soap/XmlSerializer.h"

#include "net/HttpClient.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace korvo::soap {

namespace {
QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
const QString kEnv = QString::fromLatin1(SOAPEnvelopeNamespace);
}

THTTPRIO::THTTPRIO(const TIntfInfo& intf, std::string url) : URL(std::move(url)), intf_(intf) {}
THTTPRIO::~THTTPRIO() = default;

const TMethodDesc& THTTPRIO::method(const std::string& name) const
{
    for (int i = 0; i < intf_.methodCount; ++i)
        if (name == intf_.methods[i].name) return intf_.methods[i];
    throw ESOAPError("Interface " + std::string(intf_.name) + " has no operation " + name);
}

std::string THTTPRIO::BuildRequest(const TMethodDesc& m, std::initializer_list<const void*> args) const
{
    auto& inv = InvRegistry();
    if (!inv.IsRegistered(intf_)) throw ESOAPError("Interface " + std::string(intf_.name) + " is not registered");
    if (!inv.HasInvokeOption(intf_, ioDocument))
        throw ESOAPError("Interface " + std::string(intf_.name) + " is not registered for document style");
    if (static_cast<int>(args.size()) != m.paramCount)
        throw ESOAPError(std::string("Wrong number of arguments for ") + m.name);
    const std::string ns = inv.Namespace(intf_);
    QString out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(kEnv, QStringLiteral("soap"));
    w.writeNamespace(QString::fromLatin1(XMLSchemaInstanceNamespace), QStringLiteral("xsi"));
    w.writeStartElement(kEnv, QStringLiteral("Envelope"));
    w.writeStartElement(kEnv, QStringLiteral("Body"));
    w.writeStartElement(q(ns), QString::fromLatin1(m.name));
    w.writeDefaultNamespace(q(ns));
    int i = 0;
    for (const void* v : args) {
        const TParamDesc& p = m.params[i++];
        auto reg = inv.ParamInfo(intf_, m.name, p.name);
        uint8_t flags = reg ? static_cast<uint8_t>(reg->flags) : 0;
        std::string item = reg ? reg->itemName : std::string();
        WriteValue(w, ns, p.name, p.type, v, flags, item);
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out.toStdString();
}

std::unique_ptr<TRemotable> THTTPRIO::ParseResponse(const TMethodDesc& m, const std::string& xml) const
{
    QXmlStreamReader r(q(xml));
    auto fail = [&](const std::string& why) -> ESOAPError {
        return ESOAPError("Invalid SOAP reply of " + std::string(m.name) + ": " + why);
    };
    if (!r.readNextStartElement() || r.name() != QLatin1String("Envelope") || r.namespaceUri() != kEnv)
        throw fail("no SOAP 1.1 envelope");
    bool body = false;
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("Body") && r.namespaceUri() == kEnv) {
            body = true;
            break;
        }
        r.skipCurrentElement();
    }
    if (!body) throw fail("no body");
    if (!r.readNextStartElement()) return nullptr;
    if (r.name() == QLatin1String("Fault") && r.namespaceUri() == kEnv) {
        std::string code, text, detail;
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("faultcode")) code = r.readElementText().toStdString();
            else if (r.name() == QLatin1String("faultstring")) text = r.readElementText().toStdString();
            else if (r.name() == QLatin1String("detail"))
                detail = r.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
            else r.skipCurrentElement();
        }
        throw ESOAPFault(code, text, detail);
    }
    const std::string ret = InvRegistry().ReturnName(intf_, m.name);
    std::unique_ptr<TRemotable> result;
    while (r.readNextStartElement()) {
        if (r.name() == q(ret) && m.result.kind == Kind::Record) {
            result = ReadRecord(r, *m.result.asClass());
        } else {
            r.skipCurrentElement();
        }
    }
    if (r.hasError()) throw fail(r.errorString().toStdString());
    return result;
}

std::unique_ptr<TRemotable> THTTPRIO::Invoke(const std::string& name, std::initializer_list<const void*> args)
{
    const TMethodDesc& m = method(name);
    lastRequest_ = BuildRequest(m, args);
    lastResponse_.clear();
    net::THttpClient http;
    http.TimeoutSeconds = TimeoutSeconds;
    http.CAFile = CAFile;
    http.CertificateFile = CertificateFile;
    http.PrivateKeyFile = PrivateKeyFile;
    const std::string action = InvRegistry().SOAPAction(intf_, m.name);
    net::THttpResponse resp = http.Post(
        URL, {{"Content-Type", "text/xml; charset=utf-8"}, {"SOAPAction", "\"" + action + "\""}}, lastRequest_);
    lastResponse_ = resp.body;
    if (resp.status != 200) {
        // A fault comes with status 500; anything else that is not a fault is a transport error.
        if (resp.body.find("Fault") != std::string::npos) ParseResponse(m, resp.body);
        throw ESOAPError("HTTP " + std::to_string(resp.status) + " " + resp.reason + " from " + URL);
    }
    return ParseResponse(m, resp.body);
}

} // namespace korvo::soap
