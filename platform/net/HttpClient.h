#pragma once
#include "core/Exceptions.h"

#include <string>
#include <utility>
#include <vector>

namespace korvo::net {

class EHttpError : public Exception { using Exception::Exception; };

using THeaders = std::vector<std::pair<std::string, std::string>>;

struct THttpResponse {
    int status = 0;
    std::string reason;
    THeaders headers;
    std::string body;
    std::string Header(const std::string& name) const;  // first match, case-insensitive
};

struct TUrl {
    std::string scheme, host, path;
    int port = 0;
    static TUrl Parse(const std::string& url);  // EHttpError when not http(s)
};

// A small HTTP/1.1 client: one request per connection, TLS through OpenSSL
// for https with the peer's certificate and host name verified.
class THttpClient {
public:
    int TimeoutSeconds = 60;
    std::string CAFile;          // trusted roots; empty uses the system's
    std::string CertificateFile; // client certificate (PEM), optional
    std::string PrivateKeyFile;  // its key (PEM), optional

    THttpResponse Request(const std::string& method, const std::string& url, const THeaders& headers,
                          const std::string& body) const;
    THttpResponse Post(const std::string& url, const THeaders& headers, const std::string& body) const
    {
        return Request("POST", url, headers, body);
    }
};

} // namespace korvo::net
