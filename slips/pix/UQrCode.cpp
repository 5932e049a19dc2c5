/*
 * Turns a slip's plain records into PIX requests to a PSP and the replies back into plain records.
 * The routines that call an endpoint build a Cliente, return false or an empty result when no PSP
 * was attached, clear and fill the endpoint's request, send it, and raise through recusada when
 * the call fails. New charges pass through resultadoCobranca, which decides whether a printable
 * code comes out. The two Montar routines start from stored location data and make no endpoint
 * call of their own.
 */
#include "slips/pix/UQrCode.h"

#include "slips/pix/PixCDPSPItau.h"

#include <cstdlib>

namespace korvo::pix {

namespace {

// Where the PIX exchanges of a slip are logged; no file by default.
void configurarLog(TPixCDLoc& pix)
{
    if (const char* f = std::getenv("KORVO_PIX_LOG_FILE"); f && *f) pix.ArqLOG = f;
    // atoi gives 0 for text that does not start with a number, so such a level is stored as 0.
    if (const char* n = std::getenv("KORVO_PIX_LOG_LEVEL"); n && *n) pix.NivelLog = static_cast<uint8_t>(std::atoi(n));
}

// Takes the error from the endpoint's Problema(), so call it straight after the failed request,
// before another request on the same endpoint can replace it.
[[noreturn]] void recusada(const TKvPixEndPoint& ep)
{
    const TKvPIXProblema& p = ep.Problema();
    throw EKvPixProblema(p.status, p.title, p.detail);
}

// A blank buyer name yields an empty debtor, and a document without a name is ignored. Once there
// is a name, a document with no digits throws before the charge request is sent.
TKvPIXDevedor devedor(const TCobranca& c, TPixCDLoc& pix)
{
    TKvPIXDevedor d;
    if (Trim(c.CompradorNome).empty()) return d;
    d.nome = Trim(c.CompradorNome);
    std::string doc = ApenasDigitos(c.CompradorDocumento);
    if (doc.empty()) throw EKvPixException("Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ");
    // The digit count picks the field: 123.456.789-09 leaves 11 digits and goes to cpf, while a
    // 14-digit number goes to cnpj.
    if (doc.size() < 12) d.cpf = doc;
    else d.cnpj = doc;
    for (const std::string& v : {d.nome, doc, c.CompradorDocumento}) pix.DadosProtegidos.push_back(v);
    return d;
}

// r gets the charge's id, location and txid first and its code last, so the copy carried by the
// exception identifies the charge while its QrCode is still empty.
TDadosQrCode resultadoCobranca(const TKvPIXCobCompleta& gerada, const std::string& txid, TPixCDLoc& pix)
{
    TDadosQrCode r;
    r.idLocation = std::to_string(gerada.loc.id);
    r.Location = gerada.loc.location;
    r.IdTX = txid;
    const std::string copia = Trim(gerada.pixCopiaECola);
    if (copia.empty()) {
        r.QrCode = pix.GerarQRCodeDinamico(gerada.loc.location, "", 0);
        return r;
    }
    // The PSP's own code goes to the payer as it came: what would not take the payer to this
    // charge (a wrong CRC, a broken field, another location) is never printed.
    const std::string erro = ConferirBRCodePSP(copia, gerada.loc.location);
    if (!erro.empty()) {
        const ECodigoPixInvalido e("A cobrança PIX " + txid + " (location " + gerada.loc.location +
                                       ") foi criada, mas o código PIX que o PSP devolveu para ela não será impresso: " +
                                       erro,
                                   r);
        pix.RegistrarLog("ECodigoPixInvalido: " + e.Message(), 1);
        throw e;
    }
    r.QrCode = copia;
    return r;
}

// Component and PSP of one routine, linked and configured.
struct Cliente {
    TPixCDLoc pix;
    TPixCDPSPItau psp;
    bool comPSP;
    explicit Cliente(const TConfiguracaoPix& config)
    {
        configurarLog(pix);
        comPSP = ConfigurarPixCD(config, pix, psp);
    }
    // pix holds a pointer to psp, and psp, declared later, is destroyed first; the link is cut
    // here while both are still alive.
    ~Cliente() { pix.SetPSP(nullptr); }
};

} // namespace

bool TextoVazio(const std::string& s) { return s.empty(); }
bool TextoPreenchido(const std::string& s) { return !s.empty(); }

std::string ApenasDigitos(const std::string& s)
{
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// Receiver, environment and timeout are set for every bank; only for 341 does pix receive the
// address of psp, which must then outlive that link.
bool ConfigurarPixCD(const TConfiguracaoPix& config, TPixCDLoc& pix, TPixCDPSPItau& psp)
{
    pix.Recebedor.SetNome(config.RecebedorNome);
    pix.Recebedor.SetCEP(config.RecebedorCEP);
    pix.Recebedor.SetCidade(config.RecebedorCidade);
    pix.Recebedor.SetUF(config.RecebedorUF);
    bool r = false;
    if (config.CodigoBanco == 341) {
        pix.SetPSP(&psp);
        psp.SetChavePIX(config.ChavePIX);
        psp.SetClientID(config.ClientID);
        psp.SetClientSecret(config.ClientSecret);
        psp.SetArquivoChavePrivada(config.ArqChavePrivada);
        psp.SetArquivoCertificado(config.ArqCertificado);
        r = true;
    }
    // Codes other than 1 and 2, the default 0 included, select the test environment.
    pix.Ambiente = config.Ambiente == 1 ? ambProducao : config.Ambiente == 2 ? ambPreProducao : ambTeste;
    pix.TimeOut = config.TimeOut;
    return r;
}

// A slip with no txid has nothing to cancel and counts as success, without building a client.
bool CancelarCobrancaVencimentoPix(TConfiguracaoPix config, TCobranca cobranca)
{
    if (cobranca.QR_TXID.empty()) return true;
    Cliente c(config);
    if (!c.comPSP) return false;
    auto& ep = c.psp.epCobV();
    ep.CobVRevisada.Clear();
    // The revision is cleared first so that it carries the new status and no field of an earlier
    // request.
    ep.CobVRevisada.status = stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
    if (!ep.RevisarCobranca(cobranca.QR_TXID)) recusada(ep);
    return true;
}

TDadosQrCode CriarCobrancaVencimentoPix(TConfiguracaoPix config, TCobranca cobranca)
{
    Cliente c(config);
    if (!c.comPSP) return {};
    auto& ep = c.psp.epCobV();
    auto& s = ep.CobVSolicitada;
    s.Clear();
    s.chave = c.psp.ChavePIX();
    s.dataDeVencimento = cobranca.Vencimento;
    s.validadeAposVencimento = cobranca.DiasPagarAposVenc;
    s.devedor = devedor(cobranca, c.pix);
    s.valorOriginal = ParaMoeda(cobranca.ValorOriginal);
    s.multa = {cobranca.MultaModaliade, ParaMoeda(cobranca.MultaValorPerc)};
    s.juros = {cobranca.JurosModaliade, ParaMoeda(cobranca.JurosValorPerc)};
    s.desconto.modalidade = cobranca.DescontoModaliade;
    // Modalities 1 and 2 carry the discount in a dated list, here one entry at the due date:
    // modality 1 with 5.00 on a slip due 10 March gives {10 March, 5.00}. The other modalities put
    // the number in desconto.valorPerc.
    if (cobranca.DescontoModaliade == 1 || cobranca.DescontoModaliade == 2)
        s.descontosDataFixa.push_back({cobranca.Vencimento, ParaMoeda(cobranca.DescontoValorPerc)});
    else
        s.desconto.valorPerc = ParaMoeda(cobranca.DescontoValorPerc);
    std::string txid = GerarTxId();
    if (!ep.CriarCobranca(txid)) recusada(ep);
    return resultadoCobranca(ep.CobVGerada, txid, c.pix);
}

TDadosQrCode MontarQrCodeCobrancaPix(TConfiguracaoPix, TCobranca cobranca, TPixCDLoc& pix)
{
    TDadosQrCode r;
    if (cobranca.QR_TXID.empty() || cobranca.QR_LOCATION.empty()) return r;
    r.Location = cobranca.QR_LOCATION;
    r.idLocation = cobranca.QR_IDLOCATION;
    r.IdTX = cobranca.QR_TXID;
    try {
        // A dynamic code carries "***" as its txid, as a new charge's code does: the
        // charge's own txid (26 to 35 characters) does not fit the code's field.
        r.QrCode = pix.GerarQRCodeDinamico(cobranca.QR_LOCATION, "", 0);
    } catch (const Exception&) {
        // An empty code tells CriarCobrancaImediataPix that it has nothing to reuse.
        r.QrCode.clear();
    }
    return r;
}

// Reuses the slip's charge when it is still active and its code can be rebuilt; otherwise creates
// one under a fresh txid.
TDadosQrCode CriarCobrancaImediataPix(TConfiguracaoPix config, TCobranca cobranca)
{
    Cliente c(config);
    if (!c.comPSP) return {};
    auto& ep = c.psp.epCob();
    auto& s = ep.CobSolicitada;
    s.Clear();
    s.chave = c.psp.ChavePIX();
    s.expiracao = cobranca.TempoExpiracao;
    s.solicitacaoPagador.clear();
    s.devedor = devedor(cobranca, c.pix);
    s.valorOriginal = ParaMoeda(cobranca.ValorOriginal);
    s.modalidadeAlteracao = cobranca.AlterarValor;
    TDadosQrCode r;
    if (!cobranca.QR_TXID.empty()) {
        // A 404 means the PSP does not know the txid, and the routine goes on. Another failure
        // stops here, because the state of the old charge is then unknown and a second one could
        // be payable beside it.
        if (!ep.ConsultarCobrancaImediata(cobranca.QR_TXID, 0) && ep.Problema().status != 404) recusada(ep);
        if (ep.CobCompleta.status == stcATIVA) r = MontarQrCodeCobrancaPix(config, cobranca, c.pix);
    }
    if (!r.QrCode.empty()) return r;
    std::string txid = GerarTxId();
    if (!ep.CriarCobrancaImediata(txid)) recusada(ep);
    return resultadoCobranca(ep.CobGerada, txid, c.pix);
}

// An empty txid returns true with cobLida cleared and pagamento as the caller passed it; a missing
// PSP returns false in the same state.
bool ConsultarCobrancaImediataPix(TConfiguracaoPix config, TCobranca cobranca, TDadosPagamento& pagamento,
                                  TKvPIXCobCompleta& cobLida)
{
    cobLida.Clear();
    if (cobranca.QR_TXID.empty()) return true;
    Cliente c(config);
    if (!c.comPSP) return false;
    auto& ep = c.psp.epCob();
    if (!ep.ConsultarCobrancaImediata(cobranca.QR_TXID, 0)) recusada(ep);
    cobLida = ep.CobCompleta;
    pagamento.Valor = 0;
    pagamento.endToEndId.clear();
    pagamento.Status = cobLida.status;
    pagamento.Retorno = cobLida.json;
    // Value, end-to-end id and time come from the first payment, and only once the charge is
    // concluded; until then Valor is 0 and the id is empty.
    if (cobLida.status == stcCONCLUIDA && !cobLida.pix.empty()) {
        pagamento.Valor = DeMoeda(cobLida.pix.front().valor);
        pagamento.endToEndId = cobLida.pix.front().endToEndId;
        pagamento.DataHora = cobLida.pix.front().horario;
    }
    return true;
}

TDadosQrCode CriarLocationPix(TConfiguracaoPix config, TCobranca)
{
    Cliente c(config);
    if (!c.comPSP) return {};
    auto& ep = c.psp.epLoc();
    ep.LocSolicitada.Clear();
    if (!ep.CriarLocation(GerarTxId())) recusada(ep);
    TDadosQrCode r;
    r.QrCode = Trim(ep.CopiaECola);
    if (r.QrCode.empty()) r.QrCode = c.pix.GerarQRCodeDinamico(ep.LocCompleta.location, "", 0);
    r.idLocation = std::to_string(ep.LocCompleta.id);
    r.Location = ep.LocCompleta.location;
    r.IdTX = ep.LocCompleta.txId;
    return r;
}

TDadosQrCode ConsultarLocationPix(TConfiguracaoPix config, TCobranca cobranca)
{
    Cliente c(config);
    if (!c.comPSP) return {};
    auto& ep = c.psp.epLoc();
    ep.LocSolicitada.Clear();
    if (!ep.ConsultarLocation(cobranca.QR_IDLOCATION)) recusada(ep);
    TDadosQrCode r;
    r.QrCode = c.pix.GerarQRCodeDinamico(ep.LocCompleta.location, "", 0);
    r.idLocation = std::to_string(ep.LocCompleta.id);
    r.Location = ep.LocCompleta.location;
    r.IdTX = ep.LocCompleta.txId;
    return r;
}

// Needs neither PSP nor client: the code is assembled from the stored location and the configured
// receiver. A missing id or location gives an empty record.
TDadosQrCode MontarQrCodeLocationPix(TConfiguracaoPix config, TCobranca cobranca)
{
    TDadosQrCode r;
    if (cobranca.QR_IDLOCATION.empty() || cobranca.QR_LOCATION.empty()) return r;
    r.Location = cobranca.QR_LOCATION;
    r.idLocation = cobranca.QR_IDLOCATION;
    r.IdTX = cobranca.QR_TXID;
    // The receiver as the component takes it, so that the code of a stored location is
    // the one its creation gave.
    TKvPixRecebedor recebedor;
    recebedor.SetNome(config.RecebedorNome);
    recebedor.SetCEP(config.RecebedorCEP);
    recebedor.SetCidade(config.RecebedorCidade);
    TKvPIXQRCodeDinamico qr;
    qr.NomeRecebedor = recebedor.Nome();
    qr.CidadeRecebedor = recebedor.Cidade();
    qr.CEPRecebedor = recebedor.CEP();
    qr.URL = cobranca.QR_LOCATION;
    // The location's txid stays out of the code, as in the code of a new location.
    r.QrCode = qr.AsString();
    return r;
}

} // namespace korvo::pix
