/*
 * Splits a PIX request into layers: an endpoint object holds typed request and reply records, the
 * PSP client turns method, endpoint and parameters into an HTTP exchange through overridable
 * steps, and THTTPSend carries it. TPixCDLoc supplies the settings for those steps and is tied to
 * its client by a raw pointer on either side. The client owns its endpoints, along with the single
 * transport, parameter lists and token used for its requests, so these must run one after another.
 * A component has to be linked before anything is sent.
 */
#pragma once
// The PIX component (receiver, environment, log, BR Codes), the frame of every
// PSP client and the PSP's endpoints: payload locations, charges and due-date charges.
#include "slips/pix/KvPix.h"
#include "slips/pix/PixHttpSend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvo::pix {

// Raised when an exchange or its answer fails, such as a token request with a status other than
// 200; EKvPSPException reports a property the client needs and finds blank. Both can be caught as
// EKvPixException.
class EKvPixHttpException : public EKvPixException { using EKvPixException::EKvPixException; };
class EKvPSPException : public EKvPixException { using EKvPixException::EKvPixException; };

enum TKvPixCDAmbienteLoc { ambTeste, ambProducao, ambPreProducao };

// The ordinal is the bit position in TKvPSPScopes, so inserting or moving a value changes what
// existing masks mean. The twelve values take bits 0 to 11; ordinals up to 15 would fit.
enum TKvPSPScope { scCobWrite, scCobRead, scCobVWrite, scCobVRead, scLoteCobVWrite, scLoteCobVRead, scPixWrite,
                   scPixRead, scWebhookWrite, scWebhookRead, scPayloadLocationWrite, scPayloadLocationRead };
using TKvPSPScopes = uint16_t;  // bit n set for the scope of ordinal n
// scPixWrite has ordinal 6, so its bit is 1 << 6 = 64. The cast drops bits above 15, so an ordinal
// of 16 or more would give 0.
constexpr TKvPSPScopes ScopeBit(TKvPSPScope s) { return static_cast<TKvPSPScopes>(1u << s); }

// Percent-encodes every byte outside 21..7E and the reserved characters.
std::string URLEncode(const std::string& text);
std::string URLDecode(const std::string& text);

// An ordered list that also serves for form bodies: the token request is built with it. Add does
// not look for an existing name, so repeated names stay as separate pairs. AsURL is const and
// leaves Items filled, so a caller that put secrets in must wipe them itself.
class TKvQueryParams {
public:
    std::vector<std::string> Items;  // "name=value"
    void Clear() { Items.clear(); }
    void Add(const std::string& name, const std::string& value) { Items.push_back(name + "=" + value); }
    void SetValue(const std::string& name, const std::string& value);
    std::string AsURL() const;
    void SetAsURL(const std::string& text);
};

class TKvPixRecebedor {
public:
    const std::string& Nome() const { return nome_; }
    const std::string& Cidade() const { return cidade_; }
    const std::string& UF() const { return uf_; }
    const std::string& CEP() const { return cep_; }
    int CodCategoriaComerciante() const { return mcc_; }
    void SetNome(const std::string& v);
    void SetCidade(const std::string& v);
    void SetUF(const std::string& v);
    void SetCEP(const std::string& v);
    void SetCodCategoriaComerciante(int v);
    void Clear();
    void Assign(const TKvPixRecebedor& o);

private:
    std::string nome_, cidade_, uf_, cep_;
    int mcc_ = 0;
};

struct TKvPixDadosAutomacao {
    std::string NomeSoftwareHouse, CNPJSoftwareHouse, NomeAplicacao, VersaoAplicacao;
    void Clear() { *this = TKvPixDadosAutomacao(); }
    void Assign(const TKvPixDadosAutomacao& o) { *this = o; }
};

// Port stays text until the transport checks it. THTTPSend takes an empty proxy host as no proxy;
// otherwise the port must be 1 to 5 digits with a value from 1 to 65535, or the exchange stops
// before connecting.
struct TKvHttpProxy {
    std::string Host, Port, User, Pass;
    void Clear() { *this = TKvHttpProxy(); }
    void Assign(const TKvHttpProxy& o) { *this = o; }
};

// Accents folded to plain letters, other characters outside printable ASCII blanked.
std::string RemoverAcentos(const std::string& text);

class TPixCDPSP;

using TKvGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

// Copying is disabled: a copy would carry the same psp_, while the client can point back to a
// single component.
class TPixCDLoc {
public:
    TPixCDLoc();
    ~TPixCDLoc();
    TPixCDLoc(const TPixCDLoc&) = delete;
    TPixCDLoc& operator=(const TPixCDLoc&) = delete;

    TKvPixRecebedor Recebedor;
    TKvPixDadosAutomacao DadosAutomacao;
    TKvHttpProxy Proxy;
    // In milliseconds, 90 seconds by default. With PrazoTotal left at 0, the whole exchange then
    // has 3 x 90000 = 270000 ms.
    int TimeOut = 90000;
    // The whole exchange of one request, in milliseconds, name resolution to
    // the last byte; 0 takes three times TimeOut (or the client's own when TimeOut is 0).
    int PrazoTotal = 0;
    TKvPixCDAmbienteLoc Ambiente = ambTeste;
    std::string ArqLOG;
    uint8_t NivelLog = 1;
    TKvGravarLog QuandoGravarLog;
    // Trusted roots of the PSP's certificates; empty uses the system's (setting KORVO_PIX_CA_FILE).
    std::string ArquivoCA;
    // Texts of the payer the log must not show (name, CPF, CNPJ).
    std::vector<std::string> DadosProtegidos;

    TPixCDPSP* PSP() const { return psp_; }
    void SetPSP(TPixCDPSP* value);

    void RegistrarLog(const std::string& ALinha, int aNivelLog);
    [[noreturn]] void RegistrarEDispararErroPix(const EKvPixException& e);
    void ExigirPSP();

    std::string GerarQRCodeEstatico(int64_t Valor, const std::string& infoAdicional, const std::string& TxId);
    std::string GerarQRCodeEstatico(const std::string& ChavePix, int64_t Valor, const std::string& infoAdicional,
                                    const std::string& TxId);
    std::string GerarQRCodeDinamico(const std::string& Location, const std::string& TxID, int64_t Valor);

    // The line with every secret and payer's datum masked.
    std::string Mascarar(const std::string& line) const;

private:
    // The two classes are friends of each other, so either side can set or break both ends of the
    // link directly. psp_ and the client's pixCD_ must change together, or one side is left
    // pointing at an object that no longer knows it.
    friend class TPixCDPSP;
    TPixCDPSP* psp_ = nullptr;
};

// Calls report success by their bool and keep the details of a refusal in problem_. The record
// lasts until it is cleared or overwritten, so read it right after the call that failed.
class TKvPixEndPoint {
public:
    explicit TKvPixEndPoint(TPixCDPSP* psp);
    virtual ~TKvPixEndPoint() = default;
    const TKvPIXProblema& Problema() const { return problema_; }
    const std::string& EndPoint() const { return endPoint_; }
    virtual void Clear() { problema_.Clear(); }

protected:
    // Sends the body with the method to the endpoint with the path parameters; true when the PSP answered `expected`.
    bool Enviar(const std::string& method, const std::vector<std::string>& path, const std::string& body,
                int expected, std::string& reply,
                const std::vector<std::pair<std::string, std::string>>& query = {});
    // A reply the caller cannot use: false, with the problem record naming the status and what is wrong.
    bool RespostaInvalida(int status, const std::string& detail);
    // True when the object names a location the slip can use (a whole id from 1 to 2^53 and a
    // location that is not blank); `onde` says where in the reply it was sought.
    bool LocationNaResposta(const QJsonObject& o, int status, const char* onde = "");
    // The charge of a reply read into cob; an amount that does not read fails the call.
    bool CobrancaNaResposta(const std::string& reply, int status, TKvPIXCobCompleta& cob);
    // A created charge (201): its location as a location reply must give it, then its amounts.
    bool CobrancaCriada(const std::string& reply, TKvPIXCobCompleta& cob);
    // Both pointers are borrowed: the default destructor deletes neither, and the endpoint must
    // not outlive the client that owns it.
    TPixCDPSP* fPSP;
    THTTPSend* fHTTP;
    TKvPIXProblema problema_;
    std::string endPoint_;
};

// The client keeps one object of this class and epLoc() returns that same object each time, so
// records left by one call are still there at the next until something clears or replaces them.
class TKvPixEndPointLoc : public TKvPixEndPoint {
public:
    explicit TKvPixEndPointLoc(TPixCDPSP* psp);
    TKvPIXLocationCobSolicitada LocSolicitada;
    TKvPIXLocationCompleta LocCompleta;
    std::string CopiaECola;
    bool CriarLocation(const std::string& TxId);
    bool ConsultarLocation(const std::string& idLocation);
    void Clear() override;
};

class TKvPixEndPointCob : public TKvPixEndPoint {
public:
    explicit TKvPixEndPointCob(TPixCDPSP* psp);
    TKvPIXCobSolicitada CobSolicitada;
    TKvPIXCobCompleta CobGerada, CobCompleta;
    bool CriarCobrancaImediata(const std::string& TxId);
    bool ConsultarCobrancaImediata(const std::string& TxId, int Revisao);
    void Clear() override;
};

class TKvPixEndPointCobV : public TKvPixEndPoint {
public:
    explicit TKvPixEndPointCobV(TPixCDPSP* psp);
    TKvPIXCobVSolicitada CobVSolicitada;
    TKvPIXCobCompleta CobVGerada;
    TKvPIXCobVRevisada CobVRevisada;
    bool CriarCobranca(const std::string& TxId);
    bool RevisarCobranca(const std::string& TxId);
    void Clear() override;
};

using TKvQuandoTransmitirHttp = std::function<void(std::string& AURL, std::string& AMethod,
                                                   std::vector<std::string>& ReqHeaders, const std::string& ReqBody)>;
using TKvQuandoReceberRespostaHttp =
    std::function<void(const std::string& AURL, const std::string& AMethod, const std::vector<std::string>& RespHeaders,
                       int& AResultCode, std::string& RespostaHttp)>;
using TKvQuandoAcessarEndPoint =
    std::function<void(const std::string& AEndPoint, std::string& AURL, std::string& AMethod)>;
using TKvQuandoReceberRespostaEndPoint =
    std::function<void(const std::string& AEndPoint, const std::string& URL, const std::string& AMethod,
                       int& AResultCode, std::string& RespostaHttp)>;
using TKvOnAntesAutenticar = std::function<void(std::string& aToken, TDateTime& aValidadeToken)>;
using TKvOnDepoisAutenticar = std::function<void(const std::string& aToken, TDateTime aValidadeToken)>;

// A frame of virtual steps with default behaviour: a bank client overrides those where it differs,
// calling the parent's version first when it only adds something. Token, headers, body and
// parameters are members rather than arguments, so two exchanges on one instance would overwrite
// each other.
class TPixCDPSP {
public:
    TPixCDPSP();
    virtual ~TPixCDPSP();
    TPixCDPSP(const TPixCDPSP&) = delete;
    TPixCDPSP& operator=(const TPixCDPSP&) = delete;

    virtual std::string ClassName() const { return "TPixCDPSP"; }

    TKvPIXAPIVersion APIVersion = ver262;
    // The default sets bits 0, 1, 6 and 7: 1 + 2 + 64 + 128 = 195. Scopes for due-date charges,
    // batches, webhooks and payload locations have to be added by the caller.
    TKvPSPScopes Scopes = ScopeBit(scCobWrite) | ScopeBit(scCobRead) | ScopeBit(scPixWrite) | ScopeBit(scPixRead);
    TKvQuandoReceberRespostaHttp QuandoReceberRespostaHttp;
    TKvQuandoTransmitirHttp QuandoTransmitirHttp;
    TKvOnAntesAutenticar OnAntesAutenticar;
    TKvOnDepoisAutenticar OnDepoisAutenticar;

    const std::string& ChavePIX() const { return chavePIX_; }
    void SetChavePIX(const std::string& value);
    TKvPIXTipoChave TipoChave() const { return tipoChave_; }
    // Returned by value, unlike ChavePIX: the credential is held scrambled, so plain text is
    // produced for the caller, who should keep it briefly and wipe it.
    std::string ClientID() const;
    void SetClientID(const std::string& value);
    std::string ClientSecret() const;
    void SetClientSecret(const std::string& value);

    TPixCDLoc* KvPixCD() const { return pixCD_; }
    void SetKvPixCD(TPixCDLoc* value);

    bool IsBacen() const { return true; }
    bool Autenticado() const { return autenticado_; }
    TDateTime ValidadeToken() const { return validadeToken_; }

    TKvPixEndPointLoc& epLoc() { return *epLoc_; }
    TKvPixEndPointCob& epCob() { return *epCob_; }
    TKvPixEndPointCobV& epCobV() { return *epCobV_; }
    // The live transport, not a copy. Headers and Document set through it are lost if the
    // transport is cleared afterwards, so clear first and fill after.
    THTTPSend& Http() { return http_; }
    std::vector<std::string>& URLPathParams() { return pathParams_; }
    TKvQueryParams& URLQueryParams() { return queryParams_; }

    virtual std::string ObterURLAmbiente(TKvPixCDAmbienteLoc Ambiente);
    virtual void ConfigurarHTTP();
    virtual void ConfigurarProxy();
    virtual void ConfigurarTimeOut();
    virtual void ConfigurarHeaders(const std::string& Method, const std::string& URL);
    virtual void ConfigurarAutenticacao(const std::string& Method, const std::string& EndPoint);
    // This hook and the next two do nothing here, so a bank client overrides just those it needs.
    // AjustarCorpo gets the body by reference and can replace it.
    virtual void AjustarParametrosCaminho(const std::string& Method, const std::string& EndPoint) {}
    virtual void AjustarParametrosConsulta(const std::string& Method, const std::string& EndPoint) {}
    virtual void AjustarCorpo(const std::string& Method, const std::string& EndPoint, std::string& Body) {}
    virtual void LimparHTTP();
    virtual void PrepararHTTP();
    virtual bool AcessarEndPoint(const std::string& Method, const std::string& EndPoint, int& ResultCode,
                                 std::string& RespostaHttp);
    virtual std::string CalcularURLEndPoint(const std::string& Method, const std::string& EndPoint);
    virtual std::string MontarCaminhoEndPoint(const std::string& Method, const std::string& EndPoint);
    virtual std::string NomeEscopo(TKvPSPScope scope) const;
    // Judge the outcome by ResultCode: the secret postings of TPixCDPSPItau ignore the bool, start
    // the code at 0 and read 0 as no HTTP answer.
    virtual bool TransmitirHttp(const std::string& Method, const std::string& URL, int& ResultCode,
                                std::string& RespostaHttp);
    virtual void TratarRetornoComErro(int ResultCode, const std::string& RespostaHttp, TKvPIXProblema& Problema);
    virtual void PreencherProblemaHttp(TKvPIXProblema& Problema);
    virtual void Clear();
    // An override has to leave the whole token state behind: fpToken, fpRefreshToken,
    // validadeToken_ and autenticado_. With the flag set last, a first attempt that throws leaves
    // it false.
    virtual void Autenticar();
    virtual void VerificarValidadeToken();
    virtual void RenovarToken();
    virtual void VerificarAutenticacao();

    // Must not return while no component is linked: GerarCertificadoCSR dereferences KvPixCD()
    // after this call without a null test.
    void ExigirComponentePix();
    void RegistrarLogPSP(const std::string& line, int level);
    int NivelLogPSP() const;
    [[noreturn]] void RegistrarEDispararErro(const EKvPixException& e);
    bool AutenticarManualmente();

    // Secrets held now, for the log's masking.
    std::vector<std::string> Segredos() const;

protected:
    // Set around exchanges that carry secrets (token, certificates): their bodies are never logged.
    bool fTrocaSecreta = false;
    std::string fpToken, fpRefreshToken;
    bool autenticado_ = false;
    TDateTime validadeToken_;
    TKvQuandoAcessarEndPoint fpQuandoAcessarEndPoint;
    TKvQuandoReceberRespostaEndPoint fpQuandoReceberRespostaEndPoint;
    // The reply body as the transport delivered it. A certificate request returns this buffer
    // instead of the processed reply text.
    std::string fHttpRespStream;

    void log(int level, const std::string& line);
    static std::string Embaralhar(const std::string& value, const std::string& key);
    static std::string NovaChave();
    // Stores a scrambled value under a fresh key unless it is already held; true when it changed.
    static bool GuardarEmbaralhado(std::string& stored, std::string& key, const std::string& value);

private:
    bool ExecutarRequisicaoHttp(const std::string& Method, const std::string& URL, int& ResultCode);
    void ChamarEventoQuandoAcessarEndPoint(const std::string& EndPoint, std::string& URL, std::string& Method);
    void ChamarEventoQuandoReceberRespostaEndPoint(const std::string& EndPoint, const std::string& URL,
                                                   const std::string& Method, int& ResultCode,
                                                   std::string& RespostaHttp);
    void ChamarEventoQuandoTransmitirHttp(std::string& URL, std::string& Method);
    // The handler gets the status and the reply text by reference, so code that runs after it sees
    // the handler's values, not necessarily the PSP's.
    void ChamarEventoQuandoReceberRespostaHttp(const std::string& URL, const std::string& Method,
                                               std::string& RespostaHttp, int& ResultCode);
    std::string headerDump(const std::vector<std::string>& lines) const;

    friend class TPixCDLoc;
    std::string chavePIX_;
    TKvPIXTipoChave tipoChave_ = tchNenhuma;
    std::string fClientID, fClientSecret, fk1, fk2;
    TPixCDLoc* pixCD_ = nullptr;
    // Declared before the endpoints on purpose of lifetime: members are destroyed in reverse
    // order, so the endpoints, which hold a THTTPSend pointer, are gone before the transport and
    // the parameter lists.
    THTTPSend http_;
    std::vector<std::string> pathParams_;
    TKvQueryParams queryParams_;
    std::unique_ptr<TKvPixEndPointLoc> epLoc_;
    std::unique_ptr<TKvPixEndPointCob> epCob_;
    std::unique_ptr<TKvPixEndPointCobV> epCobV_;
};

enum TKvCredencial { crePrivKey };
using TKvQuandoNecessitarCredencial = std::function<void(TKvCredencial tipo, std::string& resposta)>;

// Holds the client's identity as a PFX or as a certificate with its private key, given either as a
// file name or as content. These are separate properties; setting one form does not by itself say
// which is sent.
class TKvPSPCertificate : public TPixCDPSP {
public:
    TKvPSPCertificate();
    ~TKvPSPCertificate() override;
    std::string ClassName() const override { return "TKvPSPCertificate"; }

    const std::string& ArquivoCertificado() const { return arqCert_; }
    void SetArquivoCertificado(const std::string& v);
    const std::string& Certificado() const { return cert_; }
    void SetCertificado(const std::string& v);
    const std::string& ArquivoChavePrivada() const { return arqKey_; }
    void SetArquivoChavePrivada(const std::string& v);
    const std::string& ChavePrivada() const { return key_; }
    void SetChavePrivada(const std::string& v);
    const std::string& ArquivoPFX() const { return arqPFX_; }
    void SetArquivoPFX(const std::string& v);
    const std::string& PFX() const { return pfx_; }
    void SetPFX(const std::string& v);
    std::string SenhaPFX() const;
    void SetSenhaPFX(const std::string& v);

    void ConfigurarHeaders(const std::string& Method, const std::string& URL) override;
    // These three predicates take the method and address, so the answer can differ from one
    // request to the next. An override should combine its own rule with the parent's by &&, so
    // that it can only narrow the choice.
    virtual bool UsaPFX(const std::string& Method, const std::string& URL) const;
    virtual bool UsaCertificado(const std::string& Method, const std::string& URL) const;
    virtual bool UsaChavePrivada(const std::string& Method, const std::string& URL) const;

private:
    std::string fK, senhaPFX_;
    std::string arqCert_, cert_, arqKey_, key_, arqPFX_, pfx_;
};

// The binary form of a PEM text (the Base64 lines between its markers); the text itself otherwise.
std::string PEMParaBinario(const std::string& text);

} // namespace korvo::pix
