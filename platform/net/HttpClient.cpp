/*
 * Sends one HTTP/1.1 request per call over a new connection and parses the reply. Request parses
 * the URL with TUrl::Parse and builds the request text. It then opens a Connection, which resolves
 * the host, connects and, for https, runs a verified TLS handshake. It writes the whole request,
 * then reads until the blank line that ends the reply's header. The status line and header lines
 * fill a THttpResponse, and the body is read as chunks, up to Content-Length, or until the server
 * closes. The Connection's destructor closes TLS and the socket whether Request returns or throws.
 */
#include "net/HttpClient.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace korvo::net {

namespace {

// Passes each byte to std::tolower as unsigned char, because a negative char value above 0x7F is
// not a valid argument to tolower.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string sslError(const std::string& what)
{
    // Takes the oldest entry from OpenSSL's error queue; with an empty queue the message is just
    // what, with no colon.
    unsigned long e = ERR_get_error();
    char buf[256] = "";
    if (e) ERR_error_string_n(e, buf, sizeof buf);
    return what + (e ? std::string(": ") + buf : std::string());
}

// One connection, plain or TLS.
class Connection {
public:
    // Tries the addresses from getaddrinfo in order and keeps the first that connects. If every
    // one fails, the error reported is that of the last failed connect, or "no address" if no
    // connect was tried. timeoutMs_ holds the same limit in milliseconds for poll.
    Connection(const TUrl& url, const THttpClient& cfg) : timeoutMs_(cfg.TimeoutSeconds * 1000)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        int rc = getaddrinfo(url.host.c_str(), std::to_string(url.port).c_str(), &hints, &res);
        if (rc != 0) throw EHttpError("Cannot resolve host " + url.host + ": " + gai_strerror(rc));
        // Frees the address list on every exit from the constructor, including the throws below.
        std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(res, freeaddrinfo);
        std::string lastError = "no address";
        for (addrinfo* a = res; a; a = a->ai_next) {
            // SOCK_CLOEXEC keeps the descriptor out of programs started later with exec.
            int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (s < 0) continue;
            // Bounds connect and the TLS handshake as well as each later read and write.
            timeval tv{cfg.TimeoutSeconds, 0};
            ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            if (::connect(s, a->ai_addr, a->ai_addrlen) == 0) {
                fd_ = s;
                break;
            }
            lastError = std::strerror(errno);
            ::close(s);
        }
        if (fd_ < 0) throw EHttpError("Cannot connect to " + url.host + ":" + std::to_string(url.port) + ": " + lastError);
        // The handshake runs only after TCP connect succeeds, so a constructed https Connection
        // always has an established TLS session.
        if (url.scheme == "https") startTls(url, cfg);
    }
    // Releases in reverse order of creation: the TLS session, with a close notification, then the
    // context, then the socket.
    ~Connection()
    {
        if (ssl_) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        if (ctx_) SSL_CTX_free(ctx_);
        if (fd_ >= 0) ::close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Loops because send and SSL_write may take fewer bytes than offered; off counts what has been
    // written so far. The plain path polls first, so a stalled peer ends at timeoutMs_.
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE signal.
    // The TLS path depends on the socket's SO_SNDTIMEO.
    void WriteAll(const std::string& data)
    {
        size_t off = 0;
        while (off < data.size()) {
            long n;
            if (ssl_) {
                n = SSL_write(ssl_, data.data() + off, static_cast<int>(data.size() - off));
                if (n <= 0) throw EHttpError(sslError("TLS write failed"));
            } else {
                wait(POLLOUT);
                n = ::send(fd_, data.data() + off, data.size() - off, MSG_NOSIGNAL);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    throw EHttpError(std::string("Send failed: ") + std::strerror(errno));
                }
            }
            off += static_cast<size_t>(n);
        }
    }

    // Appends what arrives to buf; false at the end of the stream.
    bool Read(std::string& buf)
    {
        // Reads at most 16 KiB per call; callers loop until their data is complete.
        char tmp[16384];
        long n;
        if (ssl_) {
            // Bytes OpenSSL has already decrypted do not show on the socket, so polling then would
            // wait for nothing; it polls only when nothing is pending.
            if (SSL_pending(ssl_) == 0) wait(POLLIN);
            n = SSL_read(ssl_, tmp, sizeof tmp);
            if (n <= 0) {
                int err = SSL_get_error(ssl_, static_cast<int>(n));
                // A clean TLS close and a system-level error, such as the peer dropping TCP
                // without a close notification, both count as the end of the stream.
                if (err == SSL_ERROR_ZERO_RETURN || err == SSL_ERROR_SYSCALL) return false;
                throw EHttpError(sslError("TLS read failed"));
            }
        } else {
            wait(POLLIN);
            n = ::recv(fd_, tmp, sizeof tmp, 0);
            if (n < 0) {
                // An interrupted recv counts as progress with nothing appended, so the caller
                // simply reads again.
                if (errno == EINTR) return true;
                throw EHttpError(std::string("Receive failed: ") + std::strerror(errno));
            }
            if (n == 0) return false;
        }
        buf.append(tmp, static_cast<size_t>(n));
        return true;
    }

private:
    // Waits up to timeoutMs_ and restarts with the full timeout after EINTR. A timeout and a poll
    // failure both throw.
    void wait(short events)
    {
        pollfd p{fd_, events, 0};
        int rc;
        do rc = ::poll(&p, 1, timeoutMs_);
        while (rc < 0 && errno == EINTR);
        if (rc == 0) throw EHttpError("The server did not answer in time");
        if (rc < 0) throw EHttpError(std::string("poll failed: ") + std::strerror(errno));
    }

    // Builds a context that requires TLS 1.2 or later and peer verification. Trust comes from
    // CAFile or, when it is empty, from the system defaults. An optional client certificate takes
    // its key from PrivateKeyFile or, if that is empty, from the certificate's own PEM file.
    void startTls(const TUrl& url, const THttpClient& cfg)
    {
        ctx_ = SSL_CTX_new(TLS_client_method());
        if (!ctx_) throw EHttpError(sslError("TLS setup failed"));
        SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
        // With SSL_VERIFY_PEER and no callback, SSL_connect fails whenever the server's chain does
        // not verify.
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
        int ok = cfg.CAFile.empty() ? SSL_CTX_set_default_verify_paths(ctx_)
                                    : SSL_CTX_load_verify_locations(ctx_, cfg.CAFile.c_str(), nullptr);
        if (ok != 1) throw EHttpError(sslError("Cannot load trusted certificates"));
        if (!cfg.CertificateFile.empty()) {
            if (SSL_CTX_use_certificate_chain_file(ctx_, cfg.CertificateFile.c_str()) != 1 ||
                SSL_CTX_use_PrivateKey_file(ctx_, (cfg.PrivateKeyFile.empty() ? cfg.CertificateFile : cfg.PrivateKeyFile).c_str(),
                                            SSL_FILETYPE_PEM) != 1 ||
                SSL_CTX_check_private_key(ctx_) != 1)
                throw EHttpError(sslError("Cannot load the client certificate"));
        }
        ssl_ = SSL_new(ctx_);
        if (!ssl_) throw EHttpError(sslError("TLS setup failed"));
        SSL_set_fd(ssl_, fd_);
        // An address literal is checked against the certificate's IP entries, a name against its DNS names.
        unsigned char addr[16];
        // addr only receives the parsed bytes; what matters is whether host parses as an IPv4 or
        // IPv6 address.
        bool literal = inet_pton(AF_INET, url.host.c_str(), addr) == 1 || inet_pton(AF_INET6, url.host.c_str(), addr) == 1;
        int hostOk = literal ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), url.host.c_str())
                             : SSL_set1_host(ssl_, url.host.c_str());
        if (hostOk != 1) throw EHttpError(sslError("TLS setup failed"));
        // Server name indication carries only names, so it is not sent for an address literal.
        if (!literal) SSL_set_tlsext_host_name(ssl_, url.host.c_str());
        if (SSL_connect(ssl_) != 1) {
            // A failed certificate check is reported with its own reason; any other handshake
            // failure falls back to the OpenSSL error queue.
            long v = SSL_get_verify_result(ssl_);
            if (v != X509_V_OK)
                throw EHttpError(std::string("The server's certificate was refused: ") + X509_verify_cert_error_string(v));
            throw EHttpError(sslError("TLS handshake failed"));
        }
    }

    // -1 until a connect succeeds; the destructor closes it only once it is set.
    int fd_ = -1;
    int timeoutMs_;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
};

// True when the text has no CR or LF, which would otherwise end a header line early and let the
// rest be read as further headers.
bool headerNeedsNoCRLF(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

} // namespace

std::string THttpResponse::Header(const std::string& name) const
{
    // Compares lowercased names. A missing header and a present but empty one both give an empty
    // string.
    const std::string n = lower(name);
    for (const auto& h : headers)
        if (lower(h.first) == n) return h.second;
    return {};
}

TUrl TUrl::Parse(const std::string& url)
{
    TUrl u;
    size_t p = url.find("://");
    if (p == std::string::npos) throw EHttpError("Invalid URL: " + url);
    u.scheme = lower(url.substr(0, p));
    if (u.scheme != "http" && u.scheme != "https") throw EHttpError("Unsupported URL scheme: " + url);
    size_t hs = p + 3;
    // The host part ends at the first /, ? or #, so a colon in the path is never taken for a port.
    size_t pe = url.find_first_of("/?#", hs);
    std::string hostport = url.substr(hs, pe == std::string::npos ? std::string::npos : pe - hs);
    u.path = pe == std::string::npos ? "/" : url.substr(pe);
    if (size_t h = u.path.find('#'); h != std::string::npos) u.path.erase(h);
    if (!u.path.empty() && u.path[0] == '?') u.path = "/" + u.path;
    if (hostport.find('@') != std::string::npos) throw EHttpError("Credentials in URLs are not supported");
    u.port = u.scheme == "https" ? 443 : 80;
    // Brackets mark an IPv6 literal, whose own colons must not be read as the port separator; the
    // brackets are stripped from host.
    if (!hostport.empty() && hostport[0] == '[') {
        size_t e = hostport.find(']');
        if (e == std::string::npos) throw EHttpError("Invalid URL: " + url);
        u.host = hostport.substr(1, e - 1);
        if (e + 1 < hostport.size() && hostport[e + 1] == ':') u.port = std::stoi(hostport.substr(e + 2));
    } else if (size_t c = hostport.rfind(':'); c != std::string::npos) {
        u.host = hostport.substr(0, c);
        try {
            u.port = std::stoi(hostport.substr(c + 1));
        } catch (const std::exception&) {
            throw EHttpError("Invalid port in URL: " + url);
        }
    } else {
        u.host = hostport;
    }
    // Also rejects ports outside 1..65535, such as ":0" or ":70000".
    if (u.host.empty() || u.port <= 0 || u.port > 65535) throw EHttpError("Invalid URL: " + url);
    return u;
}

THttpResponse THttpClient::Request(const std::string& method, const std::string& url, const THeaders& headers,
                                   const std::string& body) const
{
    TUrl u = TUrl::Parse(url);
    // The request has the request line, then Host, the caller's headers, Content-Length (sent even
    // for an empty body) and Connection: close, then a blank line and the body.
    std::string req = method + " " + u.path + " HTTP/1.1\r\n";
    // The Host header carries the port only when it differs from the scheme's default.
    bool defaultPort = (u.scheme == "http" && u.port == 80) || (u.scheme == "https" && u.port == 443);
    // A host that contains a colon is written in brackets, as an IPv6 literal.
    std::string host = u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host;
    req += "Host: " + host + (defaultPort ? "" : ":" + std::to_string(u.port)) + "\r\n";
    for (const auto& h : headers) {
        if (!headerNeedsNoCRLF(h.first) || !headerNeedsNoCRLF(h.second)) throw EHttpError("Invalid header " + h.first);
        req += h.first + ": " + h.second + "\r\n";
    }
    // Connection: close lets a reply with neither chunking nor Content-Length be read until the
    // server closes.
    req += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    req += body;

    Connection c(u, *this);
    c.WriteAll(req);

    std::string buf;
    size_t headEnd;
    while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
        if (!c.Read(buf)) throw EHttpError("The connection closed before the reply's header");
        // The header may not grow past 1 << 20 = 1048576 bytes without its blank line appearing.
        if (buf.size() > 1 << 20) throw EHttpError("The reply's header is too long");
    }
    THttpResponse r;
    std::string head = buf.substr(0, headEnd);
    std::string rest = buf.substr(headEnd + 4);
    size_t le = head.find("\r\n");
    std::string status = head.substr(0, le);
    // In "HTTP/1.1 200 OK", bytes 9–11 are the code 200 and everything from byte 13 on is the
    // reason. A line shorter than 12 bytes cannot hold the three-digit code.
    if (status.rfind("HTTP/1.", 0) != 0 || status.size() < 12) throw EHttpError("Invalid reply: " + status);
    r.status = std::atoi(status.substr(9, 3).c_str());
    r.reason = status.size() > 13 ? status.substr(13) : std::string();
    // p sits on the CRLF before each header line, so starting at le skips the status line. Lines
    // without a colon are ignored; names keep their case, and values lose only their leading
    // blanks.
    for (size_t p = le; p != std::string::npos && p < head.size();) {
        size_t s = p + 2;
        size_t e = head.find("\r\n", s);
        std::string line = head.substr(s, e == std::string::npos ? std::string::npos : e - s);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string v = line.substr(colon + 1);
            v.erase(0, v.find_first_not_of(" \t"));
            r.headers.emplace_back(line.substr(0, colon), v);
        }
        p = e;
    }

    // Each chunk is a hexadecimal size line, that many bytes, then CRLF. pos walks through rest,
    // and more is read whenever the size line or the chunk with its CRLF is not fully present. For
    // "5\r\nhello\r\n0\r\n\r\n" the body is "hello". Nothing after the zero-size line is read.
    if (lower(r.Header("Transfer-Encoding")).find("chunked") != std::string::npos) {
        std::string out;
        size_t pos = 0;
        for (;;) {
            size_t crlf;
            while ((crlf = rest.find("\r\n", pos)) == std::string::npos)
                if (!c.Read(rest)) throw EHttpError("The connection closed inside a chunked reply");
            size_t len = std::stoul(rest.substr(pos, crlf - pos), nullptr, 16);
            pos = crlf + 2;
            if (len == 0) break;
            while (rest.size() < pos + len + 2)
                if (!c.Read(rest)) throw EHttpError("The connection closed inside a chunked reply");
            out.append(rest, pos, len);
            pos += len + 2;
        }
        r.body = std::move(out);
    } else if (std::string cl = r.Header("Content-Length"); !cl.empty()) {
        size_t len = std::stoul(cl);
        while (rest.size() < len)
            if (!c.Read(rest)) throw EHttpError("The connection closed before the end of the reply");
        rest.resize(len);
        r.body = std::move(rest);
    } else {
        // With neither chunking nor a length, the body is everything up to the server's close.
        while (c.Read(rest)) {}
        r.body = std::move(rest);
    }
    return r;
}

} // namespace korvo::net
