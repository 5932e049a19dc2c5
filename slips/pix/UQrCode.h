#pragma once
// The PIX routines of a slip: plain records in, plain records out; each routine
// builds its own component and PSP and frees both before it returns.
#include "slips/pix/KvPix.h"
#include "slips/engine/slCobranca.h"

#include <string>

namespace korvo::pix {

class TPixCDLoc;
class TPixCDPSPItau;

struct TConfiguracaoPix {
    std::string ChavePIX, RecebedorNome, RecebedorCEP, RecebedorCidade, RecebedorUF;
    int Ambiente = 0, TimeOut = 0;
    double CodigoBanco = 0;
    std::string ClientID, ClientSecret, ArqChavePrivada, ArqCertificado;
};

struct TCobranca {
    std::string CompradorDocumento, CompradorNome;
    TDateTime Vencimento;
    int DiasPagarAposVenc = 0;
    double ValorOriginal = 0;
    int MultaModaliade = 0;
    double MultaValorPerc = 0;
    int JurosModaliade = 0;
    double JurosValorPerc = 0;
    int DescontoModaliade = 0;
    double DescontoValorPerc = 0;
    int TempoExpiracao = 0;
    bool AlterarValor = false;
    std::string QR_TXID, QR_IDLOCATION, QR_LOCATION;
};

struct TDadosQrCode {
    std::string idLocation, Location, QrCode, IdTX;
};

struct TDadosPagamento {
    std::string endToEndId;
    double Valor = 0;
    TDateTime DataHora;
    TKvPIXStatusCobranca Status = stcNENHUM;
    std::string Retorno;
};

// The charge was made, but the code its PSP returned fails its check and is not printed:
// the charge's id, location and txid come with the error, its code empty.
class ECodigoPixInvalido : public EKvPixException {
public:
    ECodigoPixInvalido(const std::string& mensagem, TDadosQrCode dados)
        : EKvPixException(mensagem), Dados(std::move(dados)) {}
    TDadosQrCode Dados;
};

bool TextoVazio(const std::string& s);
bool TextoPreenchido(const std::string& s);
std::string ApenasDigitos(const std::string& s);

// True when a PSP was attached (bank 341 only).
bool ConfigurarPixCD(const TConfiguracaoPix& config, TPixCDLoc& pix, TPixCDPSPItau& psp);
// A request the bank refuses raises EKvPixProblema; no PSP (another bank) gives false or empty results.
bool CancelarCobrancaVencimentoPix(TConfiguracaoPix config, TCobranca cobranca);
TDadosQrCode CriarCobrancaVencimentoPix(TConfiguracaoPix config, TCobranca cobranca);
TDadosQrCode CriarCobrancaImediataPix(TConfiguracaoPix config, TCobranca cobranca);
TDadosQrCode MontarQrCodeCobrancaPix(TConfiguracaoPix config, TCobranca cobranca, TPixCDLoc& pix);
bool ConsultarCobrancaImediataPix(TConfiguracaoPix config, TCobranca cobranca, TDadosPagamento& pagamento,
                                  TKvPIXCobCompleta& cobLida);
TDadosQrCode CriarLocationPix(TConfiguracaoPix config, TCobranca cobranca);
TDadosQrCode ConsultarLocationPix(TConfiguracaoPix config, TCobranca cobranca);
TDadosQrCode MontarQrCodeLocationPix(TConfiguracaoPix config, TCobranca cobranca);

} // namespace korvo::pix

namespace korvo {

struct TPagamentoPix {
    std::string endToEndId;
    double Valor = 0;
    TDateTime DataHora;
    pix::TKvPIXStatusCobranca Status = pix::stcNENHUM;
    std::string Retorno;
};

// What a reading of the immediate charge yields; the caller owns it and everything in it.
class TConsultaImediata {
public:
    TQrCodePIX QrCodePIX;
    pix::TKvPIXCobCompleta CobCompleta;
    TPagamentoPix DadosPagamento;
    std::string ConsultaJson, RetornoJson;
};

} // namespace korvo
