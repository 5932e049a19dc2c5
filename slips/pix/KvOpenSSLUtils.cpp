/*
 * Loads a private key through OpenSSL, keeps it in memory and uses it to export PEM text or to
 * sign a certificate request. A load must succeed before a request can be made. Results are built
 * in memory BIOs and copied into strings, and failures to load or sign are reported as
 * EKvPixException.
 */
#include "slips/pix/KvOpenSSLUtils.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace korvo::pix {

// Frees the OpenSSL key together with its owner. Being defined only here, it keeps OpenSSL types
// out of the header.
struct TKvOpenSSLUtils::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

namespace {

// Copies the bytes, because the data belongs to the BIO and is gone once that is freed.
std::string bioText(BIO* b)
{
    char* data = nullptr;
    long n = BIO_get_mem_data(b, &data);
    return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

// Supplying a callback stops OpenSSL from prompting on the terminal. It returns the length, so no
// terminating zero is needed.
int passCb(char* buf, int size, int, void* u)
{
    const std::string* p = static_cast<const std::string*>(u);
    int n = static_cast<int>(std::min<size_t>(p->size(), static_cast<size_t>(size)));
    std::copy_n(p->data(), n, buf);
    return n;
}

} // namespace

TKvOpenSSLUtils::TKvOpenSSLUtils() = default;
TKvOpenSSLUtils::~TKvOpenSSLUtils() = default;

void TKvOpenSSLUtils::LoadPrivateKeyFromFile(const std::string& file, const std::string& password)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw EKvPixException("Arquivo de chave privada não encontrado: " + file);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LoadPrivateKeyFromString(content, password);
    OPENSSL_cleanse(content.data(), content.size());
}

void TKvOpenSSLUtils::LoadPrivateKeyFromString(const std::string& key, const std::string& password)
{
    BIO* b = BIO_new_mem_buf(key.data(), static_cast<int>(key.size()));
    std::string pw = password;
    EVP_PKEY* k = b ? PEM_read_bio_PrivateKey(b, nullptr, passCb, &pw) : nullptr;
    BIO_free(b);
    // Text that gives no PEM key is tried as DER. The password plays no part in that attempt.
    if (!k) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(key.data());
        k = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(key.size()));
    }
    // A failed PEM attempt leaves entries in the error queue even when DER then succeeds.
    ERR_clear_error();
    OPENSSL_cleanse(pw.data(), pw.size());
    if (!k) throw EKvPixException("Chave privada inválida");
    auto n = std::make_unique<Key>();
    n->pkey = k;
    // Replaced only after a successful load, so a rejected key leaves the earlier one in place.
    key_ = std::move(n);
}

bool TKvOpenSSLUtils::HasPrivateKey() const { return key_ != nullptr; }

std::string TKvOpenSSLUtils::PrivateKeyAsString() const
{
    if (!key_) return {};
    BIO* b = BIO_new(BIO_s_mem());
    // No cipher is passed, so the exported key is not encrypted.
    PEM_write_bio_PrivateKey(b, key_->pkey, nullptr, nullptr, 0, nullptr, nullptr);
    std::string r = bioText(b);
    BIO_free(b);
    return r;
}

std::string TKvOpenSSLUtils::CreateCertificateSignRequest(const std::string& CN, const std::string& O,
                                                          const std::string& OU, const std::string& L,
                                                          const std::string& ST, const std::string& C,
                                                          const std::string& EMAIL, TKvOpenSSLAlgorithm alg) const
{
    if (!key_) throw EKvPixException("Chave privada não carregada");
    X509_REQ* req = X509_REQ_new();
    X509_REQ_set_version(req, 0);
    // This name belongs to the request: entries added to it go straight in, and it must not be
    // freed separately.
    X509_NAME* name = X509_REQ_get_subject_name(req);
    for (auto [field, value] : {std::pair{"CN", &CN}, {"O", &O}, {"OU", &OU}, {"L", &L}, {"ST", &ST}, {"C", &C},
                                {"emailAddress", &EMAIL}})
        if (!value->empty())
            X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value->c_str()),
                                       -1, -1, 0);
    // The public key is set first because the signature covers it. X509_REQ_sign returns the
    // signature's size, hence the test for more than zero.
    bool ok = X509_REQ_set_pubkey(req, key_->pkey) == 1 &&
              X509_REQ_sign(req, key_->pkey, alg == algSHA512 ? EVP_sha512() : EVP_sha256()) > 0;
    std::string r;
    if (ok) {
        BIO* b = BIO_new(BIO_s_mem());
        PEM_write_bio_X509_REQ(b, req);
        r = bioText(b);
        BIO_free(b);
    }
    X509_REQ_free(req);
    ERR_clear_error();
    if (!ok) throw EKvPixException("Falha ao gerar a requisição de certificado");
    return r;
}

} // namespace korvo::pix
