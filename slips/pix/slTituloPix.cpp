// The PIX methods of a slip, over the routines of UQrCode.
#include "slips/pix/PixCDLoc.h"
#include "slips/pix/UQrCode.h"
#include "slips/engine/slCobranca.h"

namespace korvo {

namespace {

pix::TConfiguracaoPix configuracao(const TEmissaoQrCode& e)
{
    pix::TConfiguracaoPix c;
    c.ChavePIX = e.ChavePIX;
    c.RecebedorNome = e.RecebedorNome;
    c.RecebedorCEP = e.RecebedorCEP;
    c.RecebedorCidade = e.RecebedorCidade;
    c.RecebedorUF = e.RecebedorUF;
    c.Ambiente = e.Ambiente;
    c.TimeOut = e.TimeOut;
    c.CodigoBanco = e.CodigoBanco;
    c.ClientID = e.ClientID;
    c.ClientSecret = e.ClientSecret;
    c.ArqChavePrivada = e.ArqChavePrivada;
    c.ArqCertificado = e.ArqCertificado;
    return c;
}

// The due-date charge takes neither expiry nor location.
pix::TCobranca cobranca(const TEmissaoQrCode& e, bool completa)
{
    pix::TCobranca c;
    c.CompradorDocumento = e.CompradorDocumento;
    c.CompradorNome = e.CompradorNome;
    c.Vencimento = e.Vencimento;
    c.DiasPagarAposVenc = e.DiasPagarAposVenc;
    c.ValorOriginal = e.ValorOriginal;
    c.MultaModaliade = e.MultaModaliade;
    c.MultaValorPerc = e.MultaValorPerc;
    c.JurosModaliade = e.JurosModaliade;
    c.JurosValorPerc = e.JurosValorPerc;
    c.DescontoModaliade = e.DescontoModaliade;
    c.DescontoValorPerc = e.DescontoValorPerc;
    c.QR_TXID = e.TXID;
    // With completa false the expiry stays 0, AlterarValor false and the location fields empty.
    if (completa) {
        c.TempoExpiracao = e.TempoExpiracao;
        c.AlterarValor = e.AlterarValor;
        c.QR_IDLOCATION = e.idLocation;
        c.QR_LOCATION = e.Location;
    }
    return c;
}

void copiar(const pix::TDadosQrCode& d, TQrCodePIX& q)
{
    q.idLocation = d.idLocation;
    q.Location = d.Location;
    q.QrCode = d.QrCode;
    q.IdTX = d.IdTX;
}

// The slip keeps the printed text beside its result.
TQrCodePIX& guardar(TslTitulo& t)
{
    // Call this after the last change to QRCodePix; otherwise QrCodeTexto would go on holding an
    // older code.
    t.EmissaoQrCode.QrCodeTexto = t.QRCodePix.QrCode;
    return t.QRCodePix;
}

// A charge whose PSP code fails its check: the slip keeps the charge (txid, location) to
// cancel or reuse it, with no code to print, and the error goes on.
template <class F>
void criar(TslTitulo& t, F&& f)
{
    try {
        copiar(f(), t.QRCodePix);
    } catch (const pix::ECodigoPixInvalido& e) {
        copiar(e.Dados, t.QRCodePix);
        t.QRCodePix.QrCode.clear();
        // Stored before the rethrow, because the caller's own guardar is skipped when the
        // exception leaves.
        guardar(t);
        throw;
    }
}

// True for a whole positive number. convertido tells the other cases apart: "0" and "-5" convert
// but return false, while "12a" stops after 2 of 3 characters and, like an empty or overflowing
// text, does not convert.
bool idPositivo(const std::string& id, bool& convertido)
{
    try {
        size_t n = 0;
        long long v = std::stoll(id, &n);
        convertido = n == id.size();
        return convertido && v > 0;
    } catch (const std::exception&) {
        convertido = false;
        return false;
    }
}

} // namespace

// Replaces the slip's due-date charge: the old one is cancelled by its txid, then a new one is
// created. With Gerar other than 1 the result is emptied and no request is sent.
TQrCodePIX& TslTitulo::GerarCobrancaPix()
{
    if (EmissaoQrCode.Gerar != 1) {
        QRCodePix = TQrCodePIX();
        return guardar(*this);
    }
    auto conf = configuracao(EmissaoQrCode);
    // Copied before EmissaoQrCode.TXID is cleared below, so the old txid is still there to cancel.
    auto cob = cobranca(EmissaoQrCode, false);
    // Two payable charges must never exist for one slip: a failed cancellation stops here.
    if (!cob.QR_TXID.empty()) pix::CancelarCobrancaVencimentoPix(conf, cob);
    EmissaoQrCode.TXID.clear();
    QRCodePix.QrCode.clear();
    criar(*this, [&] { return pix::CriarCobrancaVencimentoPix(conf, cob); });
    return guardar(*this);
}

// Unlike the due-date charge, nothing is cancelled: cob takes the old txid before it is cleared,
// and CriarCobrancaImediataPix uses it to look for an active charge to reuse.
TQrCodePIX& TslTitulo::GerarCobrancaImediataPix()
{
    if (EmissaoQrCode.Gerar != 1) {
        QRCodePix = TQrCodePIX();
        return guardar(*this);
    }
    auto conf = configuracao(EmissaoQrCode);
    auto cob = cobranca(EmissaoQrCode, true);
    QRCodePix.QrCode.clear();
    EmissaoQrCode.TXID.clear();
    criar(*this, [&] { return pix::CriarCobrancaImediataPix(conf, cob); });
    return guardar(*this);
}

// A slip that already has a location id gets its code assembled from stored data; a blank id asks
// the PSP for a new location.
TQrCodePIX& TslTitulo::GerarLocationPix()
{
    if (EmissaoQrCode.Gerar != 1) {
        QRCodePix = TQrCodePIX();
        return guardar(*this);
    }
    auto conf = configuracao(EmissaoQrCode);
    auto cob = cobranca(EmissaoQrCode, true);
    QRCodePix.IdTX = EmissaoQrCode.TXID;
    if (!Trim(EmissaoQrCode.idLocation).empty()) {
        pix::TDadosQrCode d = pix::MontarQrCodeLocationPix(conf, cob);
        QRCodePix.QrCode = d.QrCode;
        QRCodePix.idLocation = d.idLocation;
        QRCodePix.Location = d.Location;
        // d comes back empty when the slip has no Location; the txid set above then stays.
        if (!Trim(d.IdTX).empty()) QRCodePix.IdTX = d.IdTX;
    } else {
        EmissaoQrCode.TXID.clear();
        copiar(pix::CriarLocationPix(conf, cob), QRCodePix);
    }
    return guardar(*this);
}

// An id that is not a positive number sends no request and leaves the result without a code. With
// Gerar other than 1 the earlier result is returned untouched.
TQrCodePIX& TslTitulo::ConsultarLocation()
{
    if (EmissaoQrCode.Gerar != 1) return QRCodePix;
    auto conf = configuracao(EmissaoQrCode);
    auto cob = cobranca(EmissaoQrCode, true);
    QRCodePix.QrCode.clear();
    bool convertido = false;
    if (idPositivo(EmissaoQrCode.idLocation, convertido)) {
        EmissaoQrCode.TXID.clear();
        copiar(pix::ConsultarLocationPix(conf, cob), QRCodePix);
    }
    return guardar(*this);
}

// Reads the location to learn its txid, then reads the charge under that txid. The caller gets an
// object even when nothing was read.
std::unique_ptr<TConsultaImediata> TslTitulo::ConsultarCobrancaImediataTXId()
{
    auto r = std::make_unique<TConsultaImediata>();
    if (EmissaoQrCode.Gerar != 1) return r;
    auto conf = configuracao(EmissaoQrCode);
    auto cob = cobranca(EmissaoQrCode, true);
    QRCodePix.QrCode.clear();
    bool convertido = false;
    std::string txidLocation;
    if (idPositivo(EmissaoQrCode.idLocation, convertido)) {
        EmissaoQrCode.TXID.clear();
        copiar(pix::ConsultarLocationPix(conf, cob), QRCodePix);
        txidLocation = QRCodePix.IdTX;
    } else if (!convertido) {
        // Text that is not a number ends the reading here. An id of 0 or below goes on instead,
        // with the txid QRCodePix already holds.
        guardar(*this);
        return r;
    }
    guardar(*this);
    r->QrCodePIX = QRCodePix;
    r->ConsultaJson = txidLocation;
    if (!QRCodePix.IdTX.empty()) {
        // cob was copied earlier, so the txid just found must be put into it before the charge is
        // read.
        cob.QR_TXID = QRCodePix.IdTX;
        EmissaoQrCode.TXID = QRCodePix.IdTX;
        pix::TDadosPagamento pagamento;
        pix::ConsultarCobrancaImediataPix(conf, cob, pagamento, r->CobCompleta);
        r->RetornoJson = r->CobCompleta.json;
        r->DadosPagamento = {pagamento.endToEndId, pagamento.Valor, pagamento.DataHora, pagamento.Status,
                             pagamento.Retorno};
    }
    return r;
}

} // namespace korvo
