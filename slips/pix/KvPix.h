#pragma once
// The PIX vocabulary the client needs: kinds, errors, records of the PSP API,
// BR Code builders, key-kind detection, amounts and txids.
#include "core/DateTime.h"
#include "core/Exceptions.h"

#include <cstdint>
#include <string>
#include <vector>

class QJsonObject;
class QJsonValue;

namespace korvo::pix {

class EKvPixException : public Exception { using Exception::Exception; };

// A request the PSP refused, with the parts of its problem record.
class EKvPixProblema : public EKvPixException {
public:
    EKvPixProblema(int status, std::string title, std::string detail);
    int Status;
    std::string Title, Detail;
};

enum TKvPIXTipoChave { tchNenhuma, tchEmail, tchCPF, tchCNPJ, tchCelular, tchAleatoria };
enum TKvPIXAPIVersion { verNenhuma, verPropria, ver200, ver210, ver211, ver212, ver220, ver221, ver222, ver230,
                        ver250, ver260, ver261, ver262 };
enum TKvPIXStatusCobranca { stcNENHUM, stcATIVA, stcCONCLUIDA, stcREMOVIDA_PELO_USUARIO_RECEBEDOR,
                            stcREMOVIDA_PELO_PSP };

TKvPIXTipoChave DetectarTipoChave(const std::string& chave);
std::string StatusCobrancaToString(TKvPIXStatusCobranca s);
TKvPIXStatusCobranca StringToStatusCobranca(const std::string& s);

// Amounts are fixed point with four decimals, an exact half rounded to even.
int64_t ParaMoeda(double valor);
double DeMoeda(int64_t moeda);
// The amount with two decimals and a point, as the PSP API and the BR Code take it.
std::string MoedaParaTexto(int64_t moeda);
int64_t TextoParaMoeda(const std::string& texto);

// 32 hexadecimal digits of a fresh random GUID.
std::string GerarTxId();
// A fresh GUID as {8-4-4-4-12}.
std::string GerarGUID();

// CRC-16/CCITT-FALSE (polynomial 1021, start FFFF) as four upper-case hexadecimal digits.
std::string CRC16BRCode(const std::string& texto);

// Merchant-presented PIX payloads. A field the standard requires left empty, or one over
// its size there (name 25, city 15, amount 13 characters), is an EKvPixException naming it.
struct TKvPIXQRCodeEstatico {
    std::string NomeRecebedor, CidadeRecebedor, CEPRecebedor, ChavePix, InfoAdicional, TxId;
    int64_t Valor = 0;  // fixed point; 0 leaves the amount out
    std::string AsString() const;
};
struct TKvPIXQRCodeDinamico {
    std::string NomeRecebedor, CidadeRecebedor, CEPRecebedor, URL, TxId;
    int64_t Valor = 0;
    std::string AsString() const;
};

// What is wrong with a BR Code a PSP returned for a charge, or empty when it may be printed:
// every field an id of two digits, a length of two and that many characters (the account
// templates 26 to 51, 62, 64 and 80 to 99 made of such fields too), no id twice, the payload
// format 01 first and a CRC16 last that matches, the fields 52, 53, 58, 59 and 60 present, and
// a PIX account (26.00 br.gov.bcb.pix) whose location (26.25) is the charge's, schemes aside.
std::string ConferirBRCodePSP(const std::string& codigo, const std::string& location);

// ---- Records of the PSP API -------------------------------------------------------

struct TKvPIXProblema {
    std::string type_uri, title, detail, correlationId;
    int status = 0;
    std::vector<std::pair<std::string, std::string>> violacoes;  // razao, propriedade
    void Clear() { *this = TKvPIXProblema(); }
    // False when the text is not a JSON object.
    bool LerJSON(const std::string& json);
};

struct TKvPIXLocationCobSolicitada {
    std::string tipoCob;
    void Clear() { tipoCob.clear(); }
    std::string AsJSON() const;
};

struct TKvPIXLocationCompleta {
    int64_t id = 0;
    std::string location, tipoCob, txId;
    TDateTime criacao;
    void Clear() { *this = TKvPIXLocationCompleta(); }
    void LerJSON(const std::string& json);
};

struct TKvPIXDevedor {
    std::string nome, cpf, cnpj;
    bool Vazio() const { return nome.empty() && cpf.empty() && cnpj.empty(); }
};

struct TKvPIXLocRef {
    int64_t id = 0;
    std::string location;
};

struct TKvPIXCobSolicitada {
    int expiracao = 0;
    TKvPIXDevedor devedor;
    int64_t valorOriginal = 0;
    bool modalidadeAlteracao = false;
    std::string chave, solicitacaoPagador;
    void Clear() { *this = TKvPIXCobSolicitada(); }
    std::string AsJSON() const;
};

struct TKvPIXPagamento {
    std::string endToEndId;
    int64_t valor = 0;
    TDateTime horario;
};

// A charge as the PSP returns it (created or read).
struct TKvPIXCobCompleta {
    std::string txid, pixCopiaECola, chave;
    int revisao = 0;
    TKvPIXLocRef loc;
    TKvPIXStatusCobranca status = stcNENHUM;
    int64_t valorOriginal = 0;
    std::vector<TKvPIXPagamento> pix;
    std::string json;  // the text as received
    void Clear() { *this = TKvPIXCobCompleta(); }
    void LerJSON(const std::string& text);
};

struct TKvPIXModalidadeValor {
    int modalidade = 0;
    int64_t valorPerc = 0;
};
struct TKvPIXDescontoDataFixa {
    TDateTime data;
    int64_t valorPerc = 0;
};

struct TKvPIXCobVSolicitada {
    TDateTime dataDeVencimento;
    int validadeAposVencimento = 0;
    TKvPIXDevedor devedor;
    int64_t valorOriginal = 0;
    TKvPIXModalidadeValor multa, juros, desconto;
    std::vector<TKvPIXDescontoDataFixa> descontosDataFixa;
    std::string chave;
    void Clear() { *this = TKvPIXCobVSolicitada(); }
    std::string AsJSON() const;
};

struct TKvPIXCobVRevisada {
    TKvPIXStatusCobranca status = stcNENHUM;
    void Clear() { status = stcNENHUM; }
    std::string AsJSON() const;
};

// The JSON text of a document, read as an object; an empty object when it is not one.
QJsonObject LerObjetoJSON(const std::string& json, bool* ok = nullptr);
// The id of a location as a reply gives it: a whole number from 1 to 2^53, else 0.
int64_t IdDeLocation(const QJsonValue& id);
// yyyy-mm-dd and RFC 3339 times as the PSP writes them.
std::string DataParaTexto(TDateTime d);
TDateTime TextoParaDataHora(const std::string& texto);

} // namespace korvo::pix
