#pragma once
#include "soap/Registry.h"
#include "soap/Remotable.h"

#include <initializer_list>
#include <memory>
#include <string>

namespace korvo::soap {

// A SOAP fault that the service answered.
class ESOAPFault : public ESOAPError {
public:
    ESOAPFault(std::string code, std::string text, std::string detail)
        : ESOAPError(text.empty() ? code : text), FaultCode(std::move(code)), FaultString(std::move(text)),
          FaultDetail(std::move(detail)) {}
    std::string FaultCode, FaultString, FaultDetail;
};

// SOAP 1.1 client of a registered interface at the caller's endpoint.
class THTTPRIO {
public:
    THTTPRIO(const TIntfInfo& intf, std::string url);
    ~THTTPRIO();

    std::string URL;
    int TimeoutSeconds = 60;
    std::string CAFile, CertificateFile, PrivateKeyFile;  // for https endpoints

    // Calls an operation with one argument per parameter, in parameter order:
    // for a record, decimal or date-time parameter the const TRemotable* itself
    // (null sends nil), otherwise the address of the value (std::string,
    // int32_t, bool, double, int64_t, int32_t for an enumeration, the
    // container of an array). Returns the reply record, null when absent.
    std::unique_ptr<TRemotable> Invoke(const std::string& method, std::initializer_list<const void*> args);

    // The request envelope for the same arguments, as Invoke sends it.
    std::string BuildRequest(const TMethodDesc& m, std::initializer_list<const void*> args) const;
    std::unique_ptr<TRemotable> ParseResponse(const TMethodDesc& m, const std::string& xml) const;

    const std::string& LastRequest() const { return lastRequest_; }
    const std::string& LastResponse() const { return lastResponse_; }

private:
    const TMethodDesc& method(const std::string& name) const;
    const TIntfInfo& intf_;
    std::string lastRequest_, lastResponse_;
};

} // namespace korvo::soap
