#pragma once
// The PSP client of Itaú's PIX API: OAuth2 client credentials, the bank's headers,
// the client-certificate rule and the certificate request and renewal.
#include "slips/pix/KvOpenSSLUtils.h"
#include "slips/pix/PixCDLoc.h"

namespace korvo::pix {

class TPixCDPSPItau : public TKvPSPCertificate {
public:
    TPixCDPSPItau();
    std::string ClassName() const override { return "TPixCDPSPItau"; }

    TKvQuandoNecessitarCredencial QuandoNecessitarCredenciais;
    std::string xCorrelationID;
    std::string SandboxStatusCode;
    // The bank's hosts (scheme and host); settings KORVO_ITAU_HOST_API, KORVO_ITAU_HOST_AUTENTICACAO
    // and KORVO_ITAU_HOST_PORTAL.
    std::string ItauHostAPI, ItauHostAutenticacao, ItauHostPortal;

    std::string ObterURLAmbiente(TKvPixCDAmbienteLoc Ambiente) override;
    void ConfigurarHeaders(const std::string& Method, const std::string& URL) override;
    void AjustarParametrosConsulta(const std::string& Method, const std::string& EndPoint) override;
    void Autenticar() override;
    bool UsaCertificado(const std::string& Method, const std::string& URL) const override;
    bool UsaChavePrivada(const std::string& Method, const std::string& URL) const override;

    std::string SolicitarCertificado(const std::string& TokenTemporario);
    std::string RenovarCertificado();
    std::string GerarCertificadoCSR();

    std::string URLToken() const;
    std::string URLSolicitacao() const;
    std::string URLRenovacao() const;

private:
    bool producao() const;
    void carregarChavePrivada();
    std::string enviarCSR(const std::string& url, const std::string& token, const std::string& csr);
    void postarSecreto(const std::string& url, int& rc, std::string& reply);
    TKvOpenSSLUtils fSSLUtils;
};

} // namespace korvo::pix
