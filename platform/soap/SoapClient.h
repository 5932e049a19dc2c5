#pragma once
#include "soap/Registry.h"
#include "soap/Remotable.h"

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QXmlStreamReader;

namespace korvo::soap {

// A SOAP fault that the service answered.
class ESOAPFault : public ESOAPError {
public:
    ESOAPFault(std::string code, std::string text, std::string detail)
        : ESOAPError(text.empty() ? code : text), FaultCode(std::move(code)), FaultString(std::move(text)),
          FaultDetail(std::move(detail)) {}
    std::string FaultCode, FaultString, FaultDetail;
};

// How a port carries its calls: SOAP envelopes, or the plain HTTP GET and
// POST ports of some services, whose parameters travel as form fields and
// whose reply is the bare result document.
enum class TBinding { Soap, HttpGet, HttpPost };

// The longest reply body that a client accepts unless told otherwise.
inline constexpr std::size_t DefaultMaxReplyBytes = 16u << 20;

// SOAP 1.1 client of a registered interface at the caller's endpoint. The
// style is the interface's: document/literal when registered with
// ioDocument, otherwise rpc/encoded.
class THTTPRIO {
public:
    THTTPRIO(const TIntfInfo& intf, std::string url);
    ~THTTPRIO();

    std::string URL;
    int TimeoutSeconds = 60;
    // The whole exchange, name resolution to the reply read; 0 takes three
    // times TimeoutSeconds.
    int DeadlineSeconds = 0;
    std::string CAFile, CertificateFile, PrivateKeyFile;  // for https endpoints
    // A longer reply body is refused, before it is read whole.
    std::size_t MaxReplyBytes = DefaultMaxReplyBytes;
    TBinding Binding = TBinding::Soap;
    // Header records sent with every call, in order (not owned); each must be
    // of a header class registered for the interface.
    std::vector<const TRemotable*> Headers;

    // Calls an operation with one argument per parameter, in parameter order:
    // for a record, decimal or date-time parameter the const TRemotable* itself
    // (null sends nil), otherwise the address of the value (std::string,
    // int32_t, bool, double, int64_t, int32_t for an enumeration, the
    // container of an array). A var or out parameter's value is replaced by
    // the one the reply carries. `result` is the address of what receives the
    // return value (an ObjectSlot for a record), null when there is none.
    void Call(const std::string& method, std::initializer_list<const void*> args, void* result);
    // The same for an operation that returns a record; null when absent.
    std::unique_ptr<TRemotable> Invoke(const std::string& method, std::initializer_list<const void*> args);

    // The request envelope for the same arguments, as Call sends it.
    std::string BuildRequest(const TMethodDesc& m, std::initializer_list<const void*> args) const;
    // The form fields of an HTTP GET or POST port ("a=1&b=2").
    std::string BuildForm(const TMethodDesc& m, std::initializer_list<const void*> args) const;
    std::unique_ptr<TRemotable> ParseResponse(const TMethodDesc& m, const std::string& xml);
    // Reads a reply into `result`, the var and out arguments and the reply's headers.
    void ParseResponse(const TMethodDesc& m, const std::string& xml, std::initializer_list<const void*> args,
                       void* result);

    const std::string& LastRequest() const { return lastRequest_; }
    const std::string& LastResponse() const { return lastResponse_; }
    // The records of the last reply's SOAP header, of the header classes
    // registered for the interface, in the reply's order; other headers are
    // read past, whatever their mustUnderstand says. Kept until the next call.
    const std::vector<std::unique_ptr<TRemotable>>& LastResponseHeaders() const { return responseHeaders_; }
    // The first of them of the class given (or derived from it); null when none came.
    const TRemotable* LastResponseHeader(const TClassInfo& cls) const;

private:
    const TMethodDesc& method(const std::string& name) const;
    bool documentStyle() const;
    void parseBare(const TMethodDesc& m, const std::string& xml, void* result) const;
    void readHeaders(QXmlStreamReader& r);
    const TIntfInfo& intf_;
    std::string lastRequest_, lastResponse_;
    std::vector<std::unique_ptr<TRemotable>> responseHeaders_;
    // Set while Call reads its reply, which shares the exchange's deadline.
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

} // namespace korvo::soap
