// The PIX charges of a slip, end to end against a loopback PSP reached through the settings.
#include "PspLocal.h"
#include "core/CodePage.h"
#include "slips/pix/PixCDLoc.h"
#include "slips/pix/UQrCode.h"
#include "slips/engine/slCobranca.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <filesystem>

using namespace korvo;
using namespace korvo::pix;
using namespace korvo::testsupport;

namespace {

// The routes of the fake bank and the paths the tests expect are both built on this prefix, so a
// change in the client's base path shows up as 404 replies and as path mismatches.
const std::string kBase = "/sandboxapi/pix_recebimentos_ext_v2/v2";

// Text that is not a JSON object gives an empty object, so a malformed request body shows up as
// failed expectations on its fields and not as a crash.
QJsonObject json(const std::string& s) { return QJsonDocument::fromJson(QByteArray::fromStdString(s)).object(); }
// toString gives an empty string for any value that is not a JSON string. An amount sent as the
// number 10.01 would therefore compare as "" and fail, which is how the tests insist on amounts
// sent as text.
std::string str(const QJsonValue& v) { return v.toString().toStdString(); }

// BR Codes as a PSP returns them, worked out by hand (CRC-16/CCITT-FALSE over the text up to
// "6304"): the charge's location psp.local/cob/1, and the faults a code may come with.
const std::string kCopiaECola =
    "00020101021226370014br.gov.bcb.pix2515psp.local/cob/15204000053039865802BR5916ITAU UNIBANCO SA6009SAO PAULO"
    "62070503***6304D53D";
// Swaps the last four characters, D53D, for D53E. The text before them is untouched, so its
// computed CRC stays D53D, and the error expected further down quotes both values.
const std::string kCrcErrado = kCopiaECola.substr(0, kCopiaECola.size() - 4) + "D53E";
// Another charge's location (psp.local/cob/2), its CRC right.
const std::string kOutraLocation =
    "00020101021226370014br.gov.bcb.pix2515psp.local/cob/25204000053039865802BR5916ITAU UNIBANCO SA6009SAO PAULO"
    "62070503***63044BD7";
// The name's length says 17 for 16 characters: every field after it shifts.
const std::string kQuebrado =
    "00020101021226370014br.gov.bcb.pix2515psp.local/cob/15204000053039865802BR5917ITAU UNIBANCO SA6009SAO PAULO"
    "62070503***6304011E";
// The code for location psp.local/cobv/3. That location has 16 characters, one more than the /cob/
// ones, so the inner length is 16 and the enclosing field 26 is 38 long (18 + 20) instead of 37.
// It ends in 506B where its text gives 506A.
const std::string kCobV3CrcErrado =
    "00020101021226380014br.gov.bcb.pix2516psp.local/cobv/35204000053039865802BR5916ITAU UNIBANCO SA6009SAO PAULO"
    "62070503***6304506B";

// The PIX key in the request picks which code the bank returns, so a test chooses a fault just by
// setting ChavePIX. A key not listed here gets the good code.
std::string copiaECola(const std::string& chave)
{
    if (chave == "crcerrado@exemplo.com") return kCrcErrado;
    if (chave == "outraloc@exemplo.com") return kOutraLocation;
    if (chave == "quebrado@exemplo.com") return kQuebrado;
    return kCopiaECola;
}

// A small Itaú sandbox: token, locations, charges and due-date charges.
PspReply itau(const PspRequest& r)
{
    // Must come before the bearer check: the request for a token cannot carry the token yet.
    if (r.path() == "/api/jwt") return TokenReply(r);
    if (r.header("authorization") != std::string("Bearer ") + kToken) return Json(401, "");
    std::string p = r.path();
    // Gives what follows the prefix, or "#" when the path does not start with it. A request path
    // has no "#", so the marker cannot be mistaken for a txid, and an empty remainder still counts
    // as a match. The slash that ends "/cob/" keeps "/cobv/X" out of that route.
    auto tail = [&](const std::string& prefix) { return p.rfind(prefix, 0) == 0 ? p.substr(prefix.size()) : "#"; };
    if (r.method == "PUT" && tail(kBase + "/cob/") != "#") {
        // Created, yet with nothing in the reply: the immediate-charge form of a reply without a
        // usable location.
        if (json(r.body)["chave"].toString() == "semloc@exemplo.com") return Json(201, "{}");
        if (json(r.body)["chave"].toString() == "recusar@exemplo.com")
            return Json(400, "{\"title\":\"Cobrança inválida.\",\"status\":400,\"detail\":\"Chave não pertence ao "
                             "recebedor.\"}");
        // The txid is echoed from the path because the client chooses it. The location is the same
        // for every charge created here, which makes kOutraLocation, with its cob/2, a mismatch.
        return Json(201, "{\"txid\":\"" + tail(kBase + "/cob/") +
                             "\",\"loc\":{\"id\":11,\"location\":\"psp.local/cob/1\"},\"status\":\"ATIVA\","
                             "\"pixCopiaECola\":\"" + copiaECola(json(r.body)["chave"].toString().toStdString()) + "\"}");
    }
    // An active charge with neither a location nor a copy-and-paste text, so the code the slip
    // shows for it has to come from the location stored in the slip.
    if (r.method == "GET" && p == kBase + "/cob/cobativa00000000000000000000000001") return Json(200, "{\"txid\":\"cobativa00000000000000000000000001\",\"status\":\"ATIVA\"}");
    // Serves two steps of the first test: the status check that finds the charge paid and leads to
    // a new one, and the later reading of the payment.
    if (r.method == "GET" && p == kBase + "/cob/COBPAGA1")
        return Json(200, "{\"txid\":\"COBPAGA1\",\"status\":\"CONCLUIDA\",\"valor\":{\"original\":\"10.01\"},\"pix\":"
                         "[{\"endToEndId\":\"E12345678202701101230abcdef\",\"valor\":\"10.01\",\"horario\":"
                         "\"2027-01-10T12:30:00.000Z\"}]}");
    // The one charge that can be cancelled. This route has to stand before the next, which answers
    // 404 to every other PATCH.
    if (r.method == "PATCH" && p == kBase + "/cobv/ANTIGA1") return Json(200, "{\"status\":\"REMOVIDA_PELO_USUARIO_RECEBEDOR\"}");
    if (r.method == "PATCH") return Json(404, "{\"title\":\"Cobrança não encontrada.\",\"status\":404,\"detail\":\"txid inexistente\"}");
    // The due-date form of an unusable location: an id far beyond any integer type and no location
    // text. The PUT routes with a special key must precede the general one below, which would
    // otherwise answer for them.
    if (r.method == "PUT" && tail(kBase + "/cobv/") != "#" && json(r.body)["chave"].toString() == "semloc@exemplo.com")
        return Json(201, "{\"txid\":\"" + tail(kBase + "/cobv/") + "\",\"loc\":{\"id\":1e300}}");
    if (r.method == "PUT" && tail(kBase + "/cobv/") != "#" && json(r.body)["chave"].toString() == "crcerrado@exemplo.com")
        return Json(201, "{\"txid\":\"" + tail(kBase + "/cobv/") + "\",\"loc\":{\"id\":3,\"location\":\"psp.local/cobv/3\"},"
                         "\"pixCopiaECola\":\"" + kCobV3CrcErrado + "\"}");
    // Leaves out pixCopiaECola, so the client has to build the code from the location.
    if (r.method == "PUT" && tail(kBase + "/cobv/") != "#")
        return Json(201, "{\"txid\":\"" + tail(kBase + "/cobv/") + "\",\"loc\":{\"id\":3,\"location\":\"psp.local/cobv/3\"}}");
    if (r.method == "POST" && p == kBase + "/loc")
        return Json(201, "{\"id\":7,\"location\":\"psp.local/loc/7\",\"txid\":\"TXLOC7\"}");
    // Ties location 12 to the paid charge: a reading that starts from the location id gets the
    // txid here and asks /cob/COBPAGA1 with it.
    if (r.method == "GET" && p == kBase + "/loc/12")
        return Json(200, "{\"id\":12,\"location\":\"psp.local/cob/12\",\"txid\":\"COBPAGA1\"}");
    // Unknown paths end here, among them location 99, which a test expects to surface as an
    // exception.
    return Json(404, "{\"title\":\"Não encontrado\",\"status\":404}");
}

// GoogleTest builds a new fixture for each test, so the slip, the server and its list of requests
// start fresh. The slip finds the server through environment variables, which belong to the whole
// process and so have to be set and cleared around each test.
class PixTituloTest : public ::testing::Test {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    // The order matters: the folder comes first, then the CA that is given it, then the server
    // whose certificate the CA issues, and last the variables, which need the server's address and
    // the CA's file.
    void SetUp() override
    {
        dir_ = temporaria_.caminho;
        ca_ = std::make_unique<TestCA>(dir_.string(), "psp");
        server_ = std::make_unique<PspLocal>(ca_->Issue("psp-local", "IP:127.0.0.1"), "", itau);
        logFile_ = (dir_ / "pix.log").string();
        ::setenv("KORVO_ITAU_HOST_PORTAL", server_->Origin().c_str(), 1);
        ::setenv("KORVO_PIX_CA_FILE", ca_->CertFile.c_str(), 1);
        ::setenv("KORVO_PIX_LOG_FILE", logFile_.c_str(), 1);
        ::setenv("KORVO_PIX_LOG_LEVEL", "4", 1);
        // A reference into the slip, so these assignments are the slip's own settings. Tests that
        // need a fault or another path change a few of them afterwards.
        auto& e = t_.EmissaoQrCode;
        // With 0 here the slip makes no charge or location and sends no request, as the third test
        // checks.
        e.Gerar = 1;
        e.ChavePIX = "fulano@exemplo.com";
        e.RecebedorNome = "KORVO ALIMENTOS LTDA";
        e.RecebedorCEP = "01310100";
        e.RecebedorCidade = "SAO PAULO";
        e.RecebedorUF = "SP";
        e.TimeOut = 5000;
        // Selects Itaú. With 237 the same calls return empty results without reaching the server.
        e.CodigoBanco = 341;
        e.ClientID = "cliente-1";
        e.ClientSecret = kSecret;
        e.CompradorNome = "Maria da Silva";
        // Punctuated on purpose: the request has to carry the digits alone, 52998224725, and their
        // number, 11 or 14, goes with the field cpf or cnpj.
        e.CompradorDocumento = "529.982.247-25";
        e.Vencimento = EncodeDate(2027, 1, 15);
        e.DiasPagarAposVenc = 30;
        // Half a cent over 10.00, to exercise the rounding: the requests have to carry "10.01".
        e.ValorOriginal = 10.005;
        e.TempoExpiracao = 3600;
    }
    void TearDown() override
    {
        // Left set, these would point later tests in the same process at a server that is gone.
        for (const char* n : {"KORVO_ITAU_HOST_PORTAL", "KORVO_PIX_CA_FILE", "KORVO_PIX_LOG_FILE", "KORVO_PIX_LOG_LEVEL"})
            ::unsetenv(n);
        // The server goes before the folder its CA was given.
        server_.reset();
        std::filesystem::remove_all(dir_);
    }
    // The requests without those for a token, so that counts and indexes do not depend on when a
    // token is fetched. The result is a copy: a test has to call this again after each operation
    // to see the new requests. Where no traffic at all may occur, the tests compare
    // server_->Count() instead.
    std::vector<PspRequest> calls()
    {
        std::vector<PspRequest> r;
        for (auto& q : server_->Requests())
            if (q.path() != "/api/jwt") r.push_back(q);
        return r;
    }
    // Reads the file anew as raw bytes, because the log is compared in code page 1252. A missing
    // file gives an empty string, in which no secret would be found either, so a test must first
    // look for a line it knows to be there.
    std::string log()
    {
        std::ifstream in(logFile_, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // An Itaú slip of bank 341, its bar code worked out by hand in the slip tests.
    void boletoItau()
    {
        RegisterBankAdapters();
        auto& c = t_.Cedente;
        c.ContaBancaria.Banco.SetCodigo("341");
        c.ContaBancaria.CodigoAgencia = "0123";
        c.ContaBancaria.NumeroConta = "45678";
        c.CodigoCedente = "12345";
        c.DigitoCodigoCedente = "6";
        c.TipoInscricao = tiPessoaJuridica;
        c.NumeroCPFCGC = "12345678000195";
        c.Nome = "KORVO ALIMENTOS LTDA";
        t_.Sacado.TipoInscricao = tiPessoaFisica;
        t_.Sacado.NumeroCPFCGC = "52998224725";
        t_.Sacado.Nome = "Maria da Silva";
        t_.Carteira = "109";
        t_.NossoNumero = "12345678";
        t_.NumeroDocumento = "NF123";
        t_.DataDocumento = EncodeDate(2025, 1, 10);
        t_.DataVencimento = EncodeDate(2025, 3, 3);
        t_.ValorDocumento = Currency::FromDouble(1234.56);
    }
    // The symbols zbarimg reads on the slip's first page printed to PDF, sorted.
    QStringList simbolosImpressos()
    {
        const char* anterior = std::getenv("TMPDIR");
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned. The pointer itself is used later just to tell an unset variable from an empty
        // one.
        const std::string tmpAnterior = anterior ? anterior : "";
        ::setenv("TMPDIR", dir_.c_str(), 1);
        TStrings mensagens;
        // While the PDF is made TMPDIR points to the test's folder, which TearDown removes.
        const std::string pdf = t_.GerarPDF("", "A", mensagens);
        if (anterior) ::setenv("TMPDIR", tmpAnterior.c_str(), 1);
        else ::unsetenv("TMPDIR");
        // A marker that matches no expected list, so the failure message itself says that the PDF
        // is missing.
        if (!std::filesystem::exists(pdf)) return {"sem PDF"};
        const std::string base = (dir_ / "pagina").string();
        QProcess p;
        // Renders page 1 alone, in gray at 300 dpi. With -singlefile the output is named
        // pagina.png, without a page number, which is the name zbarimg is given below.
        p.start("pdftoppm", {"-r", "300", "-png", "-gray", "-f", "1", "-l", "1", "-singlefile",
                             QString::fromStdString(pdf), QString::fromStdString(base)});
        p.waitForFinished(60000);
        p.start("zbarimg", {"-q", QString::fromStdString(base + ".png")});
        p.waitForFinished(60000);
        // zbarimg writes one line per symbol, its type before the data, as in "QR-Code:...". If
        // either tool yields nothing the list is empty, which equals no list the tests expect.
        QStringList simbolos = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // The order in which the symbols are found on the page is not part of the check; sorted,
        // "I2/5" comes before "QR-Code".
        simbolos.sort();
        return simbolos;
    }

    std::filesystem::path dir_;
    std::unique_ptr<TestCA> ca_;
    std::unique_ptr<PspLocal> server_;
    std::string logFile_;
    TslTitulo t_;
};

} // namespace

// The steps share one slip and one growing list of requests: a PUT for the new charge, a GET for
// the active one, then a GET and a PUT for the paid one. The indexes into the list rely on that
// order.
TEST_F(PixTituloTest, ImmediateChargeIsCreatedReusedWhileActiveAndReadWhenPaid)
{
    TQrCodePIX& qr = t_.GerarCobrancaImediataPix();
    // The result is the slip's own QRCodePix, so the next operation changes what qr shows.
    EXPECT_EQ(&qr, &t_.QRCodePix);
    auto c = calls();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].method, "PUT");
    // The slip makes up the txid and sends it as the end of the path; it is read from there to be
    // compared with the one the slip keeps.
    std::string txid = c[0].path().substr((kBase + "/cob/").size());
    EXPECT_EQ(txid.size(), 32u);
    QJsonObject body = json(c[0].body);
    EXPECT_EQ(body["calendario"].toObject()["expiracao"].toInt(), 3600);
    EXPECT_EQ(str(body["devedor"].toObject()["cpf"]), "52998224725");
    EXPECT_EQ(str(body["devedor"].toObject()["nome"]), "Maria da Silva");
    EXPECT_FALSE(body["devedor"].toObject().contains("cnpj"));
    EXPECT_EQ(str(body["valor"].toObject()["original"]), "10.01");
    EXPECT_EQ(str(body["chave"]), "fulano@exemplo.com");
    EXPECT_EQ(qr.QrCode, kCopiaECola);
    EXPECT_EQ(qr.idLocation, "11");
    EXPECT_EQ(qr.Location, "psp.local/cob/1");
    EXPECT_EQ(qr.IdTX, txid);
    // The new txid is not written back to the settings. A caller who wants the charge reused has
    // to store it in TXID, with the location, as the next step does.
    EXPECT_EQ(t_.EmissaoQrCode.TXID, "");
    EXPECT_EQ(t_.EmissaoQrCode.QrCodeTexto, kCopiaECola);

    // Still active: the stored charge's code, no new charge; its txid (as long as a real
    // one, 26 to 35 characters) stays out of the code, which carries "***".
    t_.EmissaoQrCode.TXID = "cobativa00000000000000000000000001";
    t_.EmissaoQrCode.idLocation = "11";
    t_.EmissaoQrCode.Location = "psp.local/cob/1";
    t_.GerarCobrancaImediataPix();
    c = calls();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].method, "GET");
    // Built by the slip from the stored location, so it names the slip's receiver (20 characters,
    // hence 5920) and adds the postal code in field 61, unlike the bank's code with ITAU UNIBANCO
    // SA.
    EXPECT_EQ(t_.QRCodePix.QrCode,
              "00020101021226370014br.gov.bcb.pix2515psp.local/cob/15204000053039865802BR5920KORVO ALIMENTOS LTDA6009"
              "SAO PAULO61080131010062070503***6304895B");
    EXPECT_EQ(t_.QRCodePix.IdTX, "cobativa00000000000000000000000001");

    // Paid: a new charge with a new txid.
    t_.EmissaoQrCode.TXID = "COBPAGA1";
    t_.GerarCobrancaImediataPix();
    c = calls();
    // Two more requests: index 2 is the GET that finds COBPAGA1 concluded, index 3 the PUT of its
    // replacement.
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[3].method, "PUT");
    EXPECT_NE(t_.QRCodePix.IdTX, "COBPAGA1");

    // Reading the paid charge through its location.
    t_.EmissaoQrCode.idLocation = "12";
    auto r = t_.ConsultarCobrancaImediataTXId();
    EXPECT_EQ(r->ConsultaJson, "COBPAGA1");
    EXPECT_EQ(r->DadosPagamento.Status, stcCONCLUIDA);
    EXPECT_DOUBLE_EQ(r->DadosPagamento.Valor, 10.01);
    EXPECT_EQ(r->DadosPagamento.endToEndId, "E12345678202701101230abcdef");
    EXPECT_NE(r->RetornoJson.find("CONCLUIDA"), std::string::npos);
    // This location came from /loc/12: the reply for the charge has none, and the settings still
    // hold psp.local/cob/1.
    EXPECT_EQ(r->QrCodePIX.Location, "psp.local/cob/12");
    // The result is released before the slip is read, which shows that the slip keeps values of
    // its own.
    r.reset();
    EXPECT_EQ(t_.QRCodePix.Location, "psp.local/cob/12");
    EXPECT_EQ(t_.QRCodePix.IdTX, "COBPAGA1");

    // After a whole exchange at the most verbose level the log holds no secret nor the payer.
    std::string l = log();
    // Proves that the log was written and found; without this the searches for secrets would pass
    // on an empty text.
    EXPECT_NE(l.find("AcessarEndPoint( PUT, /cob )"), std::string::npos) << l;
    // The document is searched with and without punctuation, since it is set in one form and sent
    // in the other, and one of the texts is percent-encoded.
    for (const char* secret : {kSecret, "S%26gr3do", kToken, "Maria da Silva", "52998224725", "529.982.247-25"})
        EXPECT_EQ(l.find(secret), std::string::npos) << secret << "\n" << l;
}

// A TXID in the settings means a charge to replace: it is cancelled by PATCH before the PUT of the
// new one. The same slip then goes through another discount modality and a refused cancellation.
TEST_F(PixTituloTest, DueDateChargeCancelsThePreviousOneFirst)
{
    auto& e = t_.EmissaoQrCode;
    e.TXID = "ANTIGA1";
    e.CompradorDocumento = "11.444.777/0001-61";
    e.MultaModaliade = 2;
    e.MultaValorPerc = 2;
    e.JurosModaliade = 3;
    e.JurosValorPerc = 1;
    e.DescontoModaliade = 1;
    e.DescontoValorPerc = 5;
    t_.GerarCobrancaPix();
    auto c = calls();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].method, "PATCH");
    EXPECT_EQ(c[0].path(), kBase + "/cobv/ANTIGA1");
    EXPECT_EQ(c[0].body, "{\"status\":\"REMOVIDA_PELO_USUARIO_RECEBEDOR\"}");
    EXPECT_EQ(c[1].method, "PUT");
    QJsonObject body = json(c[1].body);
    EXPECT_EQ(str(body["calendario"].toObject()["dataDeVencimento"]), "2027-01-15");
    EXPECT_EQ(body["calendario"].toObject()["validadeAposVencimento"].toInt(), 30);
    EXPECT_EQ(str(body["devedor"].toObject()["cnpj"]), "11444777000161");
    QJsonObject valor = body["valor"].toObject();
    EXPECT_EQ(str(valor["original"]), "10.01");
    EXPECT_EQ(valor["multa"].toObject()["modalidade"].toInt(), 2);
    EXPECT_EQ(str(valor["multa"].toObject()["valorPerc"]), "2.00");
    EXPECT_EQ(str(valor["juros"].toObject()["valorPerc"]), "1.00");
    QJsonObject desconto = valor["desconto"].toObject();
    EXPECT_EQ(desconto["modalidade"].toInt(), 1);
    // In modality 1 the percentage goes inside a dated list, here one entry dated with the
    // charge's due date, and not beside the modality.
    EXPECT_FALSE(desconto.contains("valorPerc"));
    QJsonArray fixos = desconto["descontoDataFixa"].toArray();
    ASSERT_EQ(fixos.size(), 1);
    EXPECT_EQ(str(fixos[0].toObject()["data"]), "2027-01-15");
    EXPECT_EQ(str(fixos[0].toObject()["valorPerc"]), "5.00");
    // No copy-and-paste text in the reply: the code of its location.
    EXPECT_EQ(t_.QRCodePix.QrCode,
              "00020101021226380014br.gov.bcb.pix2516psp.local/cobv/35204000053039865802BR5920KORVO ALIMENTOS LTDA6009"
              "SAO PAULO61080131010062070503***6304B5C8");
    EXPECT_EQ(t_.QRCodePix.idLocation, "3");
    EXPECT_EQ(t_.QRCodePix.IdTX, c[1].path().substr((kBase + "/cobv/").size()));
    // Cleared once the old charge is cancelled and the new one made, so the next call does not try
    // to cancel ANTIGA1 again.
    EXPECT_EQ(e.TXID, "");

    // Modality 3 sends its value and no dated list.
    e.DescontoModaliade = 3;
    t_.GerarCobrancaPix();
    c = calls();
    QJsonObject d3 = json(c.back().body)["valor"].toObject()["desconto"].toObject();
    EXPECT_EQ(str(d3["valorPerc"]), "5.00");
    EXPECT_FALSE(d3.contains("descontoDataFixa"));

    // A cancellation the bank refuses stops the new charge.
    e.TXID = "SUMIU";
    size_t before = calls().size();
    try {
        t_.GerarCobrancaPix();
        // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        FAIL() << "no error";
    } catch (const EKvPixProblema& p) {
        EXPECT_EQ(p.Status, 404);
        EXPECT_EQ(p.Title, "Cobrança não encontrada.");
        EXPECT_EQ(p.Detail, "txid inexistente");
    }
    c = calls();
    // One request more, the PATCH, and no PUT: the payer is never left with two open charges.
    ASSERT_EQ(c.size(), before + 1);
    EXPECT_EQ(c.back().method, "PATCH");
    // Kept, unlike after a success, so a later call still knows which charge to cancel.
    EXPECT_EQ(e.TXID, "SUMIU");
}

// The steps run on one slip, so a setting changed for one step is put back before a later step
// that depends on it.
TEST_F(PixTituloTest, RefusalsOtherBanksAndStoredLocations)
{
    auto& e = t_.EmissaoQrCode;
    // The bank's refusal reaches the caller with its problem.
    e.ChavePIX = "recusar@exemplo.com";
    try {
        t_.GerarCobrancaImediataPix();
        FAIL() << "no error";
    } catch (const EKvPixProblema& p) {
        EXPECT_EQ(p.Status, 400);
        EXPECT_EQ(p.Title, "Cobrança inválida.");
        EXPECT_EQ(p.Detail, "Chave não pertence ao recebedor.");
    }
    e.ChavePIX = "fulano@exemplo.com";

    // A payer's name without a document is refused. With both empty, as further down, the charge
    // is sent without devedor.
    e.CompradorDocumento = "";
    try {
        t_.GerarCobrancaImediataPix();
        FAIL() << "no error";
    } catch (const EKvPixException& x) {
        EXPECT_STREQ(x.what(), "Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ");
    }
    e.CompradorNome = "";
    t_.GerarCobrancaImediataPix();
    EXPECT_FALSE(json(calls().back().body).contains("devedor"));

    size_t before = server_->Count();
    e.CodigoBanco = 237;
    // Filled with made-up values so that an empty result proves the call cleared them and did not
    // just find them empty.
    t_.QRCodePix = {"1", "loc", "qr", "tx"};
    EXPECT_EQ(t_.GerarCobrancaImediataPix().QrCode, "");
    EXPECT_EQ(t_.GerarCobrancaPix().IdTX, "");
    EXPECT_EQ(t_.GerarLocationPix().QrCode, "");
    EXPECT_EQ(server_->Count(), before);
    e.CodigoBanco = 341;
    e.Gerar = 0;
    t_.QRCodePix = {"1", "loc", "qr", "tx"};
    // Has to be checked before the next call, which empties the code this one must leave alone.
    EXPECT_EQ(t_.ConsultarLocation().QrCode, "qr");  // unchanged
    EXPECT_EQ(t_.GerarLocationPix().Location, "");
    EXPECT_EQ(t_.ConsultarCobrancaImediataTXId()->QrCodePIX.QrCode, "");
    EXPECT_EQ(server_->Count(), before);
    e.Gerar = 1;

    // A stored location gives its code without a request.
    e.idLocation = "7";
    e.Location = "psp.local/loc/7";
    t_.GerarLocationPix();
    EXPECT_EQ(server_->Count(), before);
    EXPECT_EQ(t_.QRCodePix.QrCode,
              "00020101021226370014br.gov.bcb.pix2515psp.local/loc/75204000053039865802BR5920KORVO ALIMENTOS LTDA6009"
              "SAO PAULO61080131010062070503***63040871");
    // Without one a location is created.
    e.idLocation = "";
    // With no id stored the slip asks the bank for a location by POST, and takes the id and the
    // txid from the reply.
    t_.GerarLocationPix();
    EXPECT_EQ(calls().back().path(), kBase + "/loc");
    EXPECT_EQ(t_.QRCodePix.idLocation, "7");
    EXPECT_EQ(t_.QRCodePix.IdTX, "TXLOC7");
    // The stored location's code is the one its creation gave, the receiver cut and folded alike.
    e.RecebedorNome = "  Korvo Alimentos Indústria e Comércio Ltda";
    e.RecebedorCidade = "São José dos Campos";
    e.RecebedorCEP = "12245-000";
    // Copied, because the later call writes the slip's code again and the two have to be compared.
    const std::string criado = t_.GerarLocationPix().QrCode;
    // The name is trimmed, stripped of accents and cut to 25 characters, "Korvo Alimentos
    // Industria"; the city is cut to 15, "Sao Jose dos Ca"; the postal code loses its hyphen and
    // keeps 8 digits. The lengths 25, 15 and 08 are those of the shortened texts.
    EXPECT_NE(criado.find("5925Korvo Alimentos Industria6015Sao Jose dos Ca610812245000"), std::string::npos) << criado;
    e.idLocation = t_.QRCodePix.idLocation;
    e.Location = t_.QRCodePix.Location;
    before = server_->Count();
    EXPECT_EQ(t_.GerarLocationPix().QrCode, criado);
    EXPECT_EQ(server_->Count(), before);
    e.RecebedorNome = "KORVO ALIMENTOS LTDA";
    e.RecebedorCidade = "SAO PAULO";
    e.RecebedorCEP = "01310100";
    e.idLocation = "";

    // An empty id reads nothing and only empties the code.
    before = server_->Count();
    t_.ConsultarLocation();
    EXPECT_EQ(server_->Count(), before);
    EXPECT_EQ(t_.QRCodePix.QrCode, "");
    // The location from the previous step stays: just the code is emptied.
    EXPECT_EQ(t_.QRCodePix.Location, "psp.local/loc/7");
    // A location the bank does not know is an error, not an empty result.
    e.idLocation = "99";
    EXPECT_THROW(t_.ConsultarLocation(), EKvPixProblema);
}

// A charge the bank says it created but whose reply names no location gives the
// slip no code: printed, a code without a URL would take the payer nowhere.
TEST_F(PixTituloTest, AChargeCreatedWithoutALocationIsAnErrorNotACodeWithoutURL)
{
    t_.EmissaoQrCode.ChavePIX = "semloc@exemplo.com";
    // The two rounds get different replies, an empty object and then a loc with the id 1e300 and
    // no location, and both must end in the same error.
    for (bool imediata : {true, false}) {
        t_.QRCodePix = TQrCodePIX();
        try {
            imediata ? t_.GerarCobrancaImediataPix() : t_.GerarCobrancaPix();
            FAIL() << "no error";
        } catch (const EKvPixProblema& p) {
            // The HTTP status was a success, since the bank did create the charge; the error is
            // about the content of the reply.
            EXPECT_EQ(p.Status, 201);
            EXPECT_EQ(p.Title, "Resposta inválida do PSP");
            EXPECT_EQ(p.Detail, "A resposta do PSP não traz em loc um id e uma location utilizáveis");
        }
        EXPECT_EQ(calls().back().method, "PUT");
        EXPECT_EQ(t_.QRCodePix.QrCode, "");
        EXPECT_EQ(t_.QRCodePix.idLocation, "");
        EXPECT_EQ(t_.EmissaoQrCode.QrCodeTexto, "");
    }
}

// The whole road: the bank's charge fills the slip, and the printed slip carries
// the charge's own code in its QR symbols, beside the bar code.
TEST_F(PixTituloTest, TheChargeFromThePspIsPrintedOnTheSlip)
{
    boletoItau();
    t_.GerarCobrancaImediataPix();
    ASSERT_EQ(t_.QRCodePix.QrCode, kCopiaECola);
    const QString qr = "QR-Code:" + QString::fromStdString(kCopiaECola);
    // The QR code appears twice on the page. The bar code holds the slip's fields: bank 341,
    // due-date factor 1009 (2025-03-03 is nine days after 2025-02-22, when the factor restarted at
    // 1000), amount 0000123456, carteira 109, number 12345678, agency 0123 and account 45678.
    EXPECT_EQ(simbolosImpressos(), (QStringList{"I2/5:34191100900001234561091234567870123456782000", qr, qr}));
}

// A code the PSP returns is checked before the slip takes it: one with a wrong CRC, a broken
// field or another charge's location never reaches the QR symbol. The slip keeps the charge
// (txid, location) without a code, and the error names the charge.
TEST_F(PixTituloTest, ACodeFromThePspThatFailsItsCheckIsNotPrinted)
{
    boletoItau();
    struct Caso { const char* chave; std::string porque; };
    // In the third case field 59 starts its value after 78 characters and claims 17, so it
    // swallows the 6 of "6009" and ends at 95. The next field is then read from position 96,
    // counted from 1, where "009S" is no id and length.
    const Caso casos[] = {
        {"crcerrado@exemplo.com", "o CRC16 do código é D53E, mas o do seu texto é D53D"},
        {"outraloc@exemplo.com", "a location do código (psp.local/cob/2) não é a da cobrança (psp.local/cob/1)"},
        {"quebrado@exemplo.com", "o campo na posição 96 não tem id e tamanho de dois dígitos cada: \"009SAO P\""},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.chave);
        t_.EmissaoQrCode.ChavePIX = k.chave;
        // Stands for a previous charge with a valid code. If the failing call left it in place,
        // the slip would print the code of another charge.
        t_.QRCodePix = {"1", "psp.local/cob/0", kCopiaECola, "ANTERIOR"};
        // Stays empty if nothing is thrown, which then fails the comparison with the expected
        // message.
        std::string erro;
        try {
            t_.GerarCobrancaImediataPix();
        } catch (const EKvPixException& e) {
            erro = e.Message();
        }
        const std::string txid = calls().back().path().substr((kBase + "/cob/").size());
        EXPECT_EQ(erro, "A cobrança PIX " + txid + " (location psp.local/cob/1) foi criada, mas o código PIX que o PSP "
                        "devolveu para ela não será impresso: " + k.porque);
        EXPECT_EQ(t_.QRCodePix.QrCode, "");
        EXPECT_EQ(t_.QRCodePix.IdTX, txid);
        EXPECT_EQ(t_.QRCodePix.idLocation, "11");
        EXPECT_EQ(t_.QRCodePix.Location, "psp.local/cob/1");
        EXPECT_EQ(t_.EmissaoQrCode.QrCodeTexto, "");
        // The message is UTF-8 in memory and code page 1252 in the log, so it is converted before
        // the search; otherwise the accented letters would not match.
        EXPECT_NE(log().find(Utf8ToCp1252("ECodigoPixInvalido: " + erro)), std::string::npos);
    }
    // Printed, the slip has its bar code and no QR symbol.
    EXPECT_EQ(simbolosImpressos(), QStringList{"I2/5:34191100900001234561091234567870123456782000"});

    // The due-date charge alike; the code of the cancelled charge before it is gone too.
    t_.EmissaoQrCode.ChavePIX = "crcerrado@exemplo.com";
    // The bank accepts this cancellation, so the faulty code arrives with the PUT that follows,
    // when ANTIGA1 no longer stands.
    t_.EmissaoQrCode.TXID = "ANTIGA1";
    t_.QRCodePix = {"1", "psp.local/cobv/1", kCopiaECola, "ANTIGA1"};
    std::string erro;
    try {
        t_.GerarCobrancaPix();
    } catch (const EKvPixException& e) {
        erro = e.Message();
    }
    const std::string txid = calls().back().path().substr((kBase + "/cobv/").size());
    EXPECT_EQ(erro, "A cobrança PIX " + txid + " (location psp.local/cobv/3) foi criada, mas o código PIX que o PSP "
                    "devolveu para ela não será impresso: o CRC16 do código é 506B, mas o do seu texto é 506A");
    // The code is gone, but the txid and location are those of the new charge, which does exist at
    // the bank and can still be looked up or cancelled.
    EXPECT_EQ(t_.QRCodePix.QrCode, "");
    EXPECT_EQ(t_.QRCodePix.IdTX, txid);
    EXPECT_EQ(t_.QRCodePix.Location, "psp.local/cobv/3");
}
