#pragma once
// The HTTP client of a PSP: request state kept between the steps that prepare a
// request, one exchange per call over the platform's client.
#include <cstddef>
#include <string>
#include <vector>

namespace korvo::pix {

struct TKvSSLConfig {
    std::string PFX, PFXfile, KeyPassword, Certificate, CertificateFile, PrivateKey, PrivateKeyFile;
    std::string CAFile;  // trusted roots of the PSP; empty uses the system's
    void ClearMaterial();  // everything but the trusted roots
};

struct TKvSock {
    int ConnectionTimeout = 0, InterPacketTimeout = 0, NonblockSendTimeout = 0, SocksTimeout = 0,
        HTTPTunnelTimeout = 0;
    std::string LastError;
    TKvSSLConfig SSL;
};

class THTTPSend {
public:
    std::vector<std::string> Headers;  // "Name: value"; the reply's after a call
    std::string Document;              // request body
    std::string MimeType = "text/html";
    int ResultCode = 0;
    std::string ResultString;
    std::string UserName, Password;
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    int Timeout = 90000;  // milliseconds
    int DeadlineSeconds = 300;
    std::size_t MaxBodyBytes = 16u << 20;
    TKvSock Sock;
    std::string* OutputStream = nullptr;  // receives the reply body

    // Request headers, body and reply state; the TLS material stays.
    void Clear();
    // False when no exchange took place (Sock.LastError says why); the status is the caller's to judge.
    bool HTTPMethod(const std::string& Method, const std::string& URL);
};

} // namespace korvo::pix
