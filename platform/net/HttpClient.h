#pragma once
#include "core/Exceptions.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace korvo::net {

class EHttpError : public Exception { using Exception::Exception; };
// The reply body passes MaxBodyBytes.
class EHttpTooLarge : public EHttpError { using EHttpError::EHttpError; };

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
    // EHttpError when not http(s), malformed, or holding control characters or blanks.
    static TUrl Parse(const std::string& url);
    // scheme://host[:port], the port only when it is not the scheme's default.
    std::string Origin() const;
};

// A small HTTP/1.1 client: one request per connection, TLS through OpenSSL
// for https with the peer's certificate and host name verified.
class THttpClient {
public:
    int TimeoutSeconds = 60;             // longest wait for any single step
    int DeadlineSeconds = 300;           // the whole exchange, connect to last byte
    std::size_t MaxBodyBytes = 64u << 20; // a longer reply body is refused
    std::string CAFile;          // trusted roots; empty uses the system's
    std::string CertificateFile; // client certificate (PEM), optional
    std::string PrivateKeyFile;  // its key (PEM), optional
    // The same material held in memory (PEM or DER), used when the file names are empty.
    std::string Certificate, PrivateKey;
    std::string PFX, PFXFile;    // a PKCS#12 bundle instead of certificate and key
    std::string KeyPassword;     // of the private key or the PFX
    // An HTTP proxy to go through; an empty host goes to the server directly.
    // The proxy opens a tunnel (CONNECT) for http and https alike, so the
    // request reaches the server as it would without it; the user and password
    // go to the proxy alone, by Basic authentication on the CONNECT request.
    std::string ProxyHost;
    int ProxyPort = 0;
    std::string ProxyUser, ProxyPass;

    THttpResponse Request(const std::string& method, const std::string& url, const THeaders& headers,
                          const std::string& body) const;
    THttpResponse Post(const std::string& url, const THeaders& headers, const std::string& body) const
    {
        return Request("POST", url, headers, body);
    }
};

} // namespace korvo::net
