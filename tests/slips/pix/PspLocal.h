#pragma once
// A PSP on the loopback address for the PIX tests: its own CA made here, server
// certificates issued by it (or by another CA), one request per connection.
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace korvo::testsupport {

inline void writePem(const std::string& file, X509* cert, EVP_PKEY* key)
{
    FILE* f = std::fopen(file.c_str(), "w");
    if (cert) PEM_write_X509(f, cert);
    if (key) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
}

// A certificate authority with its key; issues server and client certificates.
class TestCA {
public:
    TestCA(const std::string& dir, const std::string& name) : dir_(dir)
    {
        key_ = EVP_RSA_gen(2048);
        cert_ = make(name, key_, nullptr, "critical,CA:TRUE", nullptr);
        CertFile = dir + "/" + name + "-ca.crt";
        writePem(CertFile, cert_, nullptr);
    }
    ~TestCA()
    {
        X509_free(cert_);
        EVP_PKEY_free(key_);
    }
    TestCA(const TestCA&) = delete;
    TestCA& operator=(const TestCA&) = delete;

    struct Issued { std::string certFile, keyFile; };
    // A certificate for the subject alternative names given (e.g. "IP:127.0.0.1").
    Issued Issue(const std::string& name, const char* san) const
    {
        EVP_PKEY* key = EVP_RSA_gen(2048);
        X509* cert = make(name, key, this, "CA:FALSE", san);
        Issued r{dir_ + "/" + name + ".crt", dir_ + "/" + name + ".key"};
        writePem(r.certFile, cert, nullptr);
        writePem(r.keyFile, nullptr, key);
        X509_free(cert);
        EVP_PKEY_free(key);
        return r;
    }
    std::string CertFile;

private:
    static X509* make(const std::string& cn, EVP_PKEY* key, const TestCA* issuer, const char* bc, const char* san)
    {
        X509* cert = X509_new();
        X509_set_version(cert, 2);
        static int serial = 1;
        ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* n = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
        X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer->cert_) : n);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, issuer ? issuer->cert_ : cert, cert, nullptr, nullptr, 0);
        std::vector<std::pair<int, const char*>> exts = {{NID_basic_constraints, bc}};
        if (san) exts.emplace_back(NID_subject_alt_name, san);
        for (auto [nid, value] : exts) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        X509_sign(cert, issuer ? issuer->key_ : key, EVP_sha256());
        return cert;
    }
    std::string dir_;
    EVP_PKEY* key_ = nullptr;
    X509* cert_ = nullptr;
};

struct PspRequest {
    std::string method, target, body, clientSubject;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string path() const { return target.substr(0, target.find('?')); }
    std::string query() const
    {
        size_t q = target.find('?');
        return q == std::string::npos ? std::string() : target.substr(q + 1);
    }
    std::string header(const std::string& n) const
    {
        auto it = headers.find(n);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct PspReply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string reason = "OK";
};

inline PspReply Json(int status, const std::string& body)
{
    PspReply r;
    r.status = status;
    r.body = body;
    r.reason = status == 200 ? "OK" : status == 201 ? "Created" : status == 401 ? "Unauthorized" : "Erro";
    r.headers.push_back({"Content-Type", "application/json"});
    return r;
}

// Serves TLS connections on 127.0.0.1 until destroyed; asks for (but does not demand) a client certificate.
class PspLocal {
public:
    using Handler = std::function<PspReply(const PspRequest&)>;

    PspLocal(const TestCA::Issued& cert, const std::string& clientCA, Handler handler) : handler_(std::move(handler))
    {
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(ctx_, cert.certFile.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(ctx_, cert.keyFile.c_str(), SSL_FILETYPE_PEM);
        if (!clientCA.empty()) {
            SSL_CTX_load_verify_locations(ctx_, clientCA.c_str(), nullptr);
            SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, [](int, X509_STORE_CTX*) { return 1; });
        }
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
            throw std::runtime_error("cannot listen on the loopback address");
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~PspLocal()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
        SSL_CTX_free(ctx_);
    }
    PspLocal(const PspLocal&) = delete;
    PspLocal& operator=(const PspLocal&) = delete;

    std::string Origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::vector<PspRequest> Requests()
    {
        std::lock_guard<std::mutex> g(m_);
        return requests_;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> g(m_);
        return requests_.size();
    }

private:
    void serve()
    {
        // Bounded: at most 400 connections, and the loop ends when the test ends.
        for (int n = 0; n < 400 && !stop_;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            ++n;
            timeval tv{5, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            one(c);
            ::close(c);
        }
    }

    void one(int c)
    {
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, c);
        if (SSL_accept(ssl) == 1) {
            PspRequest req;
            if (X509* peer = SSL_get1_peer_certificate(ssl)) {
                char buf[256];
                X509_NAME_oneline(X509_get_subject_name(peer), buf, sizeof buf);
                req.clientSubject = buf;
                X509_free(peer);
            }
            std::string data;
            char tmp[4096];
            size_t he;
            while ((he = data.find("\r\n\r\n")) == std::string::npos) {
                int n = SSL_read(ssl, tmp, sizeof tmp);
                if (n <= 0) break;
                data.append(tmp, static_cast<size_t>(n));
            }
            if (he != std::string::npos) {
                std::string head = data.substr(0, he);
                size_t le = head.find("\r\n");
                std::string line = head.substr(0, le);
                size_t s1 = line.find(' '), s2 = line.find(' ', s1 + 1);
                req.method = line.substr(0, s1);
                req.target = line.substr(s1 + 1, s2 - s1 - 1);
                for (size_t p = le; p != std::string::npos && p < head.size();) {
                    size_t e = head.find("\r\n", p + 2);
                    std::string h = head.substr(p + 2, e == std::string::npos ? std::string::npos : e - p - 2);
                    size_t colon = h.find(':');
                    if (colon != std::string::npos) {
                        std::string name = h.substr(0, colon);
                        for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                        std::string v = h.substr(colon + 1);
                        v.erase(0, v.find_first_not_of(' '));
                        req.headers[name] = v;
                    }
                    p = e;
                }
                size_t len = std::stoul(req.header("content-length").empty() ? "0" : req.header("content-length"));
                req.body = data.substr(he + 4);
                while (req.body.size() < len) {
                    int n = SSL_read(ssl, tmp, sizeof tmp);
                    if (n <= 0) break;
                    req.body.append(tmp, static_cast<size_t>(n));
                }
                PspReply r = handler_(req);
                {
                    std::lock_guard<std::mutex> g(m_);
                    requests_.push_back(req);
                }
                std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
                for (auto& [n, v] : r.headers) out += n + ": " + v + "\r\n";
                out += "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n" + r.body;
                SSL_write(ssl, out.data(), static_cast<int>(out.size()));
                SSL_shutdown(ssl);
            }
        }
        ERR_clear_error();
        SSL_free(ssl);
    }

    Handler handler_;
    SSL_CTX* ctx_ = nullptr;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::vector<PspRequest> requests_;
};

} // namespace korvo::testsupport
