/*
 * Adapts the general PSP client to one bank: it chooses addresses by environment, adds the bank's
 * headers, logs in with client credentials and sends certificate requests. Login and certificate
 * calls both go through postarSecreto, which marks the exchange as secret while it runs. Login
 * stores the token that later calls send as a bearer or sandbox header. Certificate calls build
 * the signing request first, then clear the transport, fill it and post, because clearing would
 * erase a body already set.
 */
#include "slips/pix/PixCDPSPItau.h"

#include "core/Strings.h"

#include <QJsonObject>

#include <openssl/crypto.h>

#include <cstdlib>
#include <filesystem>

namespace korvo::pix {

namespace {

// A variable set to an empty string counts as unset and gives the default.
std::string setting(const char* name, const char* def)
{
    const char* v = std::getenv(name);
    return v && *v ? v : def;
}

std::string semBarraFinal(std::string s)
{
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// clear() alone would leave the bytes in memory; OPENSSL_cleanse overwrites them in a way the
// compiler does not optimise away, and must run before the size drops to 0.
void limpar(std::string& s)
{
    OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

} // namespace

TPixCDPSPItau::TPixCDPSPItau()
    : ItauHostAPI(setting("KORVO_ITAU_HOST_API", "https://secure.api.itau")),
      ItauHostAutenticacao(setting("KORVO_ITAU_HOST_AUTENTICACAO", "https://sts.itau.com.br")),
      ItauHostPortal(setting("KORVO_ITAU_HOST_PORTAL", "https://devportal.itau.com.br"))
{
}

bool TPixCDPSPItau::producao() const { return KvPixCD() && KvPixCD()->Ambiente == ambProducao; }

std::string TPixCDPSPItau::ObterURLAmbiente(TKvPixCDAmbienteLoc Ambiente)
{
    // Only ambProducao reaches the API host; ambPreProducao shares the sandbox address with
    // ambTeste.
    return Ambiente == ambProducao ? semBarraFinal(ItauHostAPI) + "/pix_recebimentos/v2"
                                   : semBarraFinal(ItauHostPortal) + "/sandboxapi/pix_recebimentos_ext_v2/v2";
}

std::string TPixCDPSPItau::URLToken() const
{
    return producao() ? semBarraFinal(ItauHostAutenticacao) + "/as/token.oauth2" : semBarraFinal(ItauHostPortal) + "/api/jwt";
}

std::string TPixCDPSPItau::URLSolicitacao() const
{
    return producao() ? semBarraFinal(ItauHostAutenticacao) + "/seguranca/v1/certificado/solicitacao"
                      : semBarraFinal(ItauHostPortal) + "/sandboxapi/seguranca/v1/certificado/solicitacao";
}

std::string TPixCDPSPItau::URLRenovacao() const
{
    return producao() ? semBarraFinal(ItauHostAutenticacao) + "/seguranca/v1/certificado/renovacao"
                      : semBarraFinal(ItauHostPortal) + "/sandboxapi/seguranca/v1/certificado/renovacao";
}

void TPixCDPSPItau::ConfigurarHeaders(const std::string& Method, const std::string& URL)
{
    TKvPSPCertificate::ConfigurarHeaders(Method, URL);
    std::string id = Trim(xCorrelationID);
    // A blank property gives a new GUID for each request; a fixed one is repeated on all of them
    // until changed.
    if (id.empty()) id = GerarGUID();
    if (!id.empty()) Http().Headers.push_back("x-correlationID: " + id);
    if (KvPixCD() && KvPixCD()->Ambiente == ambTeste && !fpToken.empty())
        Http().Headers.push_back("x-sandbox-token: " + fpToken);
}

void TPixCDPSPItau::AjustarParametrosConsulta(const std::string& Method, const std::string& EndPoint)
{
    TKvPSPCertificate::AjustarParametrosConsulta(Method, EndPoint);
    if (!SandboxStatusCode.empty()) URLQueryParams().SetValue("status_code", SandboxStatusCode);
}

bool TPixCDPSPItau::UsaCertificado(const std::string& Method, const std::string& URL) const
{
    // The first certificate is still being asked for at "/solicitacao", so none can be presented
    // there. Renewal has a different path and may present the current one. Outside production the
    // answer is false whatever the parent says.
    return TKvPSPCertificate::UsaCertificado(Method, URL) && producao() &&
           URL.find("/solicitacao") == std::string::npos;
}

bool TPixCDPSPItau::UsaChavePrivada(const std::string& Method, const std::string& URL) const
{
    return TKvPSPCertificate::UsaChavePrivada(Method, URL) && producao() &&
           URL.find("/solicitacao") == std::string::npos;
}

void TPixCDPSPItau::Autenticar()
{
    ExigirComponentePix();
    // Has to precede the lines that fill Document and MimeType, which belong to the new request.
    LimparHTTP();
    const std::string url = URLToken();
    TKvQueryParams corpo;
    corpo.Add("grant_type", "client_credentials");
    corpo.Add("client_id", ClientID());
    corpo.Add("client_secret", ClientSecret());
    Http().Document = corpo.AsURL();
    // AsURL made its own copy, so the pairs holding the secret can be wiped before sending.
    for (auto& item : corpo.Items) limpar(item);
    Http().MimeType = "application/x-www-form-urlencoded";
    int rc = 0;
    std::string reply;
    postarSecreto(url, rc, reply);
    if (rc != 200) {
        limpar(reply);
        // A status of 0 means no HTTP answer arrived, so the transport's own error text is added
        // when there is one.
        std::string causa = rc == 0 && !Http().Sock.LastError.empty() ? " (" + Http().Sock.LastError + ")" : "";
        RegistrarEDispararErro(EKvPixHttpException("Erro HTTP: " + std::to_string(rc) + ", Metodo: POST, URL: " + url + causa));
    }
    QJsonObject o = LerObjetoJSON(reply);
    limpar(reply);
    std::string token = o["access_token"].toString().toStdString();
    int expira = o["expires_in"].toInt();
    std::string refresh = o["refresh_token"].toString().toStdString();
    // Throws before the stored token is touched, so a reply without a usable token leaves the
    // previous one in place.
    if (Trim(token).empty()) RegistrarEDispararErro(EKvPixHttpException("Erro de Autenticação"));
    limpar(fpToken);
    fpToken = token;
    limpar(token);
    limpar(fpRefreshToken);
    fpRefreshToken = refresh;
    limpar(refresh);
    // Dates count in days: 3600 seconds add 3600 / 86400.0, about 0.0417 of a day. An absent or
    // non-numeric expires_in reads as 0, which makes the token expire at once.
    validadeToken_ = Now() + expira / 86400.0;
    autenticado_ = true;
}

void TPixCDPSPItau::carregarChavePrivada()
{
    // Tries the file, then the text, then the hook. A configured file that does not exist falls
    // through to the next source instead of failing; GerarCertificadoCSR later checks that a key
    // is loaded.
    if (!ArquivoChavePrivada().empty() && std::filesystem::exists(ArquivoChavePrivada())) {
        fSSLUtils.LoadPrivateKeyFromFile(ArquivoChavePrivada(), "");
    } else if (!ChavePrivada().empty()) {
        fSSLUtils.LoadPrivateKeyFromString(ChavePrivada(), "");
    } else if (QuandoNecessitarCredenciais) {
        std::string resposta;
        QuandoNecessitarCredenciais(crePrivKey, resposta);
        // What the hook answers is a private key.
        if (!Trim(resposta).empty()) fSSLUtils.LoadPrivateKeyFromString(resposta, "");
        limpar(resposta);
    }
}

std::string TPixCDPSPItau::GerarCertificadoCSR()
{
    ExigirComponentePix();
    carregarChavePrivada();
    TPixCDLoc* c = KvPixCD();
    const std::pair<const char*, std::string> exigidas[] = {
        {"ClientID", ClientID()},
        {"KvPixCD.Recebedor.Nome", c->Recebedor.Nome()},
        {"KvPixCD.Recebedor.Cidade", c->Recebedor.Cidade()},
        {"KvPixCD.Recebedor.UF", c->Recebedor.UF()},
        {"KvPixCD.DadosAutomacao.NomeAplicacao", c->DadosAutomacao.NomeAplicacao},
    };
    // Stops at the first blank value in list order and names that property in the message.
    for (const auto& [nome, valor] : exigidas)
        if (Trim(valor).empty()) throw EKvPSPException(std::string("Propriedade ") + nome + " não atribuida");
    if (!fSSLUtils.HasPrivateKey()) throw EKvPSPException("Propriedade ChavePrivada não atribuida");
    return fSSLUtils.CreateCertificateSignRequest(ClientID(), c->Recebedor.Nome(), c->DadosAutomacao.NomeAplicacao,
                                                  c->Recebedor.Cidade(), c->Recebedor.UF(), "BR", "", algSHA512);
}

// A POST that carries secrets either way: the log keeps neither its body nor the reply.
void TPixCDPSPItau::postarSecreto(const std::string& url, int& rc, std::string& reply)
{
    fTrocaSecreta = true;
    try {
        TransmitirHttp("POST", url, rc, reply);
    } catch (...) {
        // Reset on the failing path too, or later ordinary exchanges would still be treated as
        // secret.
        fTrocaSecreta = false;
        limpar(reply);
        throw;
    }
    fTrocaSecreta = false;
}

std::string TPixCDPSPItau::enviarCSR(const std::string& url, const std::string& token, const std::string& csr)
{
    Http().Document = csr;
    Http().MimeType = "text/plain";
    // Placed ahead of headers already present; an empty token sends no Authorization line.
    if (!token.empty()) Http().Headers.insert(Http().Headers.begin(), "Authorization:Bearer " + token);
    int rc = 0;
    std::string reply;
    postarSecreto(url, rc, reply);
    if (rc != 200) {
        std::string causa = rc == 0 && !Http().Sock.LastError.empty() ? " (" + Http().Sock.LastError + ")" : "";
        RegistrarEDispararErro(EKvPixHttpException("Erro HTTP: " + std::to_string(rc) + ", Metodo: POST, URL: " + url + causa));
    }
    // The raw reply buffer: a compressed certificate is not expanded here.
    return fHttpRespStream;
}

std::string TPixCDPSPItau::SolicitarCertificado(const std::string& TokenTemporario)
{
    ExigirComponentePix();
    // Outside production the ordinary login token can serve as bearer, so it is checked first. In
    // production the caller normally passes the temporary token.
    if (!producao()) VerificarAutenticacao();
    const std::string url = URLSolicitacao();
    std::string csr = GerarCertificadoCSR();  // fails before anything is sent
    LimparHTTP();
    std::string token = Trim(TokenTemporario).empty() ? fpToken : Trim(TokenTemporario);
    std::string r = enviarCSR(url, token, csr);
    limpar(token);
    return r;
}

std::string TPixCDPSPItau::RenovarCertificado()
{
    ExigirComponentePix();
    if (!producao()) VerificarAutenticacao();
    const std::string url = URLRenovacao();
    // Built before the transport is cleared, so a blank property throws while the transport is
    // still untouched.
    std::string csr = GerarCertificadoCSR();
    LimparHTTP();
    PrepararHTTP();
    return enviarCSR(url, fpToken, csr);
}

} // namespace korvo::pix
