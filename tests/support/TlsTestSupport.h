#pragma once
// Certificates made here (self-signed, or issued by a test CA) and a one-shot
// HTTPS server on the loopback address, for tests of calls that must go over TLS.
#include "LoopbackSocket.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korvo::testsupport {

inline void WritePem(const std::string& file, X509* cert, EVP_PKEY* key)
{
    FILE* f = std::fopen(file.c_str(), "w");
    if (cert) PEM_write_X509(f, cert);
    if (key) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
}

// A certificate for `key`, signed by the issuer given or by itself; `san` may be null.
inline X509* MakeCertificate(const std::string& cn, EVP_PKEY* key, X509* issuerCert, EVP_PKEY* issuerKey,
                             const char* basicConstraints, const char* san)
{
    static int serial = 1;
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* n = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert, issuerCert ? X509_get_subject_name(issuerCert) : n);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuerCert ? issuerCert : cert, cert, nullptr, nullptr, 0);
    std::vector<std::pair<int, const char*>> exts = {{NID_basic_constraints, basicConstraints}};
    if (san) exts.emplace_back(NID_subject_alt_name, san);
    for (auto [nid, value] : exts) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

struct CertFiles {
    std::string certFile, keyFile;
};

// A self-signed certificate (its own CA) and its key in PEM files under `dir`; an EC key keeps it quick.
struct LoopbackCert : CertFiles {
    LoopbackCert(const std::string& dir, const std::string& name, const char* san = "IP:127.0.0.1")
    {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = MakeCertificate(name, key, nullptr, nullptr, "critical,CA:TRUE", san);
        certFile = dir + "/" + name + ".crt";
        keyFile = dir + "/" + name + ".key";
        WritePem(certFile, cert, nullptr);
        WritePem(keyFile, nullptr, key);
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// A certificate authority with its key; issues server and client certificates.
class TestCA {
public:
    TestCA(const std::string& dir, const std::string& name) : dir_(dir)
    {
        key_ = EVP_RSA_gen(2048);
        cert_ = MakeCertificate(name, key_, nullptr, nullptr, "critical,CA:TRUE", nullptr);
        CertFile = dir + "/" + name + "-ca.crt";
        WritePem(CertFile, cert_, nullptr);
    }
    ~TestCA()
    {
        X509_free(cert_);
        EVP_PKEY_free(key_);
    }
    TestCA(const TestCA&) = delete;
    TestCA& operator=(const TestCA&) = delete;

    using Issued = CertFiles;
    // A certificate for the subject alternative names given (e.g. "IP:127.0.0.1").
    Issued Issue(const std::string& name, const char* san) const
    {
        EVP_PKEY* key = EVP_RSA_gen(2048);
        X509* cert = MakeCertificate(name, key, cert_, key_, "CA:FALSE", san);
        Issued r{dir_ + "/" + name + ".crt", dir_ + "/" + name + ".key"};
        WritePem(r.certFile, cert, nullptr);
        WritePem(r.keyFile, nullptr, key);
        X509_free(cert);
        EVP_PKEY_free(key);
        return r;
    }
    std::string CertFile;

private:
    std::string dir_;
    EVP_PKEY* key_ = nullptr;
    X509* cert_ = nullptr;
};

// The subject line of the client certificate the peer presented; empty when none.
inline std::string PeerSubject(SSL* ssl)
{
    std::string s;
    if (X509* peer = SSL_get1_peer_certificate(ssl)) {
        char buf[256];
        X509_NAME_oneline(X509_get_subject_name(peer), buf, sizeof buf);
        s = buf;
        X509_free(peer);
    }
    return s;
}

// Answers one TLS connection with the reply given and keeps the request's head;
// with a client CA it demands a client certificate.
class LoopbackHttpsServer {
public:
    LoopbackHttpsServer(const CertFiles& cert, std::string reply, const std::string& clientCA = "")
        : reply_(std::move(reply))
    {
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(ctx_, cert.certFile.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(ctx_, cert.keyFile.c_str(), SSL_FILETYPE_PEM);
        if (!clientCA.empty()) {
            SSL_CTX_load_verify_locations(ctx_, clientCA.c_str(), nullptr);
            SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        }
        fd_ = ListenOnLoopback(1, port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackHttpsServer()
    {
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
        SSL_CTX_free(ctx_);
    }
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
    void Join() { if (thread_.joinable()) thread_.join(); }
    std::string RequestHead, ClientSubject;

private:
    void serve()
    {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, c);
        if (SSL_accept(ssl) == 1) {
            ClientSubject = PeerSubject(ssl);
            std::string req;
            char tmp[4096];
            size_t he;
            while ((he = req.find("\r\n\r\n")) == std::string::npos) {
                int n = SSL_read(ssl, tmp, sizeof tmp);
                if (n <= 0) break;
                req.append(tmp, static_cast<size_t>(n));
            }
            RequestHead = req.substr(0, he);
            SSL_write(ssl, reply_.data(), static_cast<int>(reply_.size()));
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(c);
    }
    std::string reply_;
    SSL_CTX* ctx_ = nullptr;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

} // namespace korvo::testsupport
