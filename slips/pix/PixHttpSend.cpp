/*
 * Carries one HTTP exchange: copies proxy, time limits and TLS material into a fresh
 * net::THttpClient, sends, and stores the answer back in the same object. Headers works both ways,
 * holding request lines before the call and response lines after it, so it must be refilled for
 * each request. A true result means a response arrived, whatever its status; false leaves the
 * reason in Sock.LastError.
 */
#include "slips/pix/PixHttpSend.h"

#include "net/HttpClient.h"

#include <openssl/crypto.h>

namespace korvo::pix {

namespace {
void wipe(std::string& s)
{
    OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}
} // namespace

// CAFile is not in the list, so the chosen trust roots survive the wipe.
void TKvSSLConfig::ClearMaterial()
{
    for (std::string* p : {&PFX, &PFXfile, &KeyPassword, &Certificate, &CertificateFile, &PrivateKey, &PrivateKeyFile})
        wipe(*p);
}

void THTTPSend::Clear()
{
    Headers.clear();
    wipe(Document);
    MimeType = "text/html";
    ResultCode = 0;
    ResultString.clear();
    Sock.LastError.clear();
    // Wipes the caller's buffer but keeps the pointer, so the next exchange writes to the same
    // place.
    if (OutputStream) wipe(*OutputStream);
}

bool THTTPSend::HTTPMethod(const std::string& Method, const std::string& URL)
{
    ResultCode = 0;
    ResultString.clear();
    Sock.LastError.clear();
    if (OutputStream) OutputStream->clear();
    net::THttpClient http;
    if (!ProxyHost.empty()) {
        // Going around a proxy that was set would be a surprise: a port that is no port stops the exchange.
        const bool digits = !ProxyPort.empty() && ProxyPort.size() <= 5 &&
                            ProxyPort.find_first_not_of("0123456789") == std::string::npos;
        // The limit of five digits keeps std::stoi within range; "70000" passes that test and is
        // refused by the range check below.
        http.ProxyPort = digits ? std::stoi(ProxyPort) : 0;
        if (http.ProxyPort < 1 || http.ProxyPort > 65535) {
            Sock.LastError = ProxyPort.empty() ? "A porta do proxy não foi informada"
                                               : "A porta do proxy é inválida: " + ProxyPort.substr(0, 20);
            Headers.clear();
            return false;
        }
        http.ProxyHost = ProxyHost;
        http.ProxyUser = ProxyUser;
        http.ProxyPass = ProxyPass;
    }
    // Rounds up to whole seconds: 1500 ms gives 2499 / 1000 = 2. Zero or less leaves the client's
    // own timeout.
    if (Timeout > 0) http.TimeoutSeconds = (Timeout + 999) / 1000;
    http.DeadlineSeconds = DeadlineSeconds;
    http.MaxBodyBytes = MaxBodyBytes;
    http.CAFile = Sock.SSL.CAFile;
    http.PFX = Sock.SSL.PFX;
    http.PFXFile = Sock.SSL.PFXfile;
    http.KeyPassword = Sock.SSL.KeyPassword;
    http.Certificate = Sock.SSL.Certificate;
    http.CertificateFile = Sock.SSL.CertificateFile;
    http.PrivateKey = Sock.SSL.PrivateKey;
    http.PrivateKeyFile = Sock.SSL.PrivateKeyFile;
    net::THeaders headers;
    for (const auto& line : Headers) {
        size_t c = line.find(':');
        if (c == std::string::npos) continue;
        std::string v = line.substr(c + 1);
        // A value made of spaces alone becomes empty, since npos erases to the end.
        v.erase(0, v.find_first_not_of(' '));
        headers.emplace_back(line.substr(0, c), v);
    }
    // These three methods send a Content-Type even when the body is empty.
    if (!Document.empty() || Method == "POST" || Method == "PUT" || Method == "PATCH")
        headers.emplace_back("Content-Type", MimeType);
    bool ok = false;
    try {
        net::THttpResponse r = http.Request(Method, URL, headers, Document);
        ResultCode = r.status;
        ResultString = r.reason;
        Headers.clear();
        for (auto& h : r.headers) Headers.push_back(h.first + ": " + h.second);
        if (OutputStream) *OutputStream = std::move(r.body);
        ok = true;
    } catch (const net::EHttpError& e) {
        Sock.LastError = e.what();
        Headers.clear();
    }
    for (auto& h : headers) wipe(h.second);
    wipe(http.KeyPassword);
    wipe(http.ProxyPass);
    wipe(http.PrivateKey);
    wipe(http.PFX);
    return ok;
}

} // namespace korvo::pix
