#pragma once
// Private keys and signing requests for the PSP's certificate service.
#include "slips/pix/KvPix.h"

#include <memory>
#include <string>

namespace korvo::pix {

enum TKvOpenSSLAlgorithm { algSHA256, algSHA512 };

class TKvOpenSSLUtils {
public:
    TKvOpenSSLUtils();
    ~TKvOpenSSLUtils();
    TKvOpenSSLUtils(const TKvOpenSSLUtils&) = delete;
    TKvOpenSSLUtils& operator=(const TKvOpenSSLUtils&) = delete;

    // PEM or DER; EKvPixException when the text holds no key.
    void LoadPrivateKeyFromFile(const std::string& file, const std::string& password);
    void LoadPrivateKeyFromString(const std::string& key, const std::string& password);
    bool HasPrivateKey() const;
    std::string PrivateKeyAsString() const;  // PEM
    // A PKCS#10 request signed with the loaded key, in PEM.
    std::string CreateCertificateSignRequest(const std::string& CN_CommonName, const std::string& O_OrganizationName,
                                             const std::string& OU_OrganizationalUnitName,
                                             const std::string& L_Locality, const std::string& ST_StateOrProvinceName,
                                             const std::string& C_CountryName, const std::string& EMAIL_EmailAddress,
                                             TKvOpenSSLAlgorithm Algorithm) const;

private:
    struct Key;
    std::unique_ptr<Key> key_;
};

} // namespace korvo::pix
