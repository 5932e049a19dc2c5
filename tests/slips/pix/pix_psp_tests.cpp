// The Itaú PSP against a PSP on the loopback address with its own CA.
#include "PspLocal.h"
#include "slips/pix/PixCDPSPItau.h"
#include "support/LoopbackProxy.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <zlib.h>

#include <openssl/x509.h>

using namespace korvo;
using namespace korvo::pix;
using namespace korvo::testsupport;

namespace {

// Handlers that serve API calls ask this first, since a token request arrives before there is a
// bearer token to check. Either path counts as the token endpoint.
bool isToken(const PspRequest& r) { return r.path() == "/api/jwt" || r.path() == "/as/token.oauth2"; }

// Each test gets a fresh fixture, so log_ and the folder never carry anything over from another
// test. The folder object is the first member and is therefore destroyed last, after the CA that
// was given its path.
class PixPspTest : public ::testing::Test {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    // The folder path has to be set before the CA is built with it. The server certificate names
    // the IP address because the tests reach the server by address, and the client compares that
    // with the certificate.
    void SetUp() override
    {
        dir_ = temporaria_.caminho;
        ca_ = std::make_unique<TestCA>(dir_.string(), "psp");
        serverCert_ = ca_->Issue("psp-local", "IP:127.0.0.1");
    }
    // A component and PSP of the test environment pointed at the server.
    void ligar(TPixCDLoc& pix, TPixCDPSPItau& psp, PspLocal& server)
    {
        // The test CA is in no system trust store, so without this file the handshake with the
        // local server would be refused before any request is sent.
        pix.ArquivoCA = ca_->CertFile;
        pix.TimeOut = 5000;
        pix.Recebedor.SetNome("KORVO ALIMENTOS LTDA");
        pix.Recebedor.SetCidade("SAO PAULO");
        pix.Recebedor.SetCEP("01310100");
        pix.Recebedor.SetUF("SP");
        pix.NivelLog = 4;
        // Every line is kept in log_, which tests search both for entries that must appear and for
        // secrets that must not. The lambda holds the fixture's this, so the component may not
        // outlive the test body.
        pix.QuandoGravarLog = [this](const std::string& l, bool&) { log_ += l + "\n"; };
        // The portal, API and authentication hosts all become the same server, so token requests
        // and API calls land in one recorded list and their order and number can be asserted
        // together.
        psp.ItauHostPortal = psp.ItauHostAPI = psp.ItauHostAutenticacao = server.Origin();
        pix.SetPSP(&psp);
        psp.SetClientID("cliente-1");
        psp.SetClientSecret(kSecret);
        psp.SetChavePIX("fulano@exemplo.com");
    }

    std::filesystem::path dir_;
    std::unique_ptr<TestCA> ca_;
    TestCA::Issued serverCert_;
    // One string for all the components a test wires up through ligar, with a line break after
    // each entry. A search in it covers the whole test up to that point.
    std::string log_;
};

// Prefix of the API paths in the test environment. In production the path changes as well as the
// headers: the certificate test expects /pix_recebimentos/v2/loc/1 there.
const std::string kBase = "/sandboxapi/pix_recebimentos_ext_v2/v2";

} // namespace

// Plays a whole session against a handler that answers 401 unless the bearer token is the one just
// issued. A successful creation therefore already proves that the token was fetched, kept and
// sent.
TEST_F(PixPspTest, CreatesAndReadsALocationWithTheBanksHeaders)
{
    PspLocal server(serverCert_, "", [](const PspRequest& r) {
        if (isToken(r)) return TokenReply(r);
        if (r.header("authorization") != std::string("Bearer ") + kToken) return Json(401, "");
        if (r.method == "POST" && r.path() == kBase + "/loc")
            return Json(201, "{\"id\":7,\"location\":\"psp.local/loc/7\",\"tipoCob\":\"cob\"}");
        if (r.method == "GET" && r.path() == kBase + "/loc/7")
            return Json(200, "{\"id\":7,\"location\":\"psp.local/loc/7\",\"tipoCob\":\"cob\",\"txid\":\"TX0001\"}");
        // Gives a reading the status that is right only for a creation. The call must fail on the
        // status alone, before the content of the body matters.
        if (r.path() == kBase + "/loc/8") return Json(201, "{\"id\":8}");
        return Json(404, "");
    });
    TPixCDLoc pix;
    TPixCDPSPItau psp;
    ligar(pix, psp, server);
    // Taken before the first call, because that call is what fetches the token. TDateTime counts
    // days, so the hour expected below is 1.0/24 and the tolerance of 2.0/86400 is two seconds.
    TDateTime antes = Now();
    ASSERT_TRUE(psp.epLoc().CriarLocation("ignorado")) << psp.epLoc().Problema().detail;
    EXPECT_EQ(psp.epLoc().LocCompleta.id, 7);
    EXPECT_EQ(psp.epLoc().LocCompleta.location, "psp.local/loc/7");
    // The text is a chain of two-digit id, two-digit length and value. Field 26 has length 37:
    // 4+14 for br.gov.bcb.pix plus 4+15 for psp.local/loc/7. Field 59 has length 20, the
    // receiver's name, and field 63 is the checksum over what precedes it. Changing the receiver
    // data in ligar or the location therefore changes both the lengths and the last four
    // characters.
    EXPECT_EQ(psp.epLoc().CopiaECola,
              "00020101021226370014br.gov.bcb.pix2515psp.local/loc/75204000053039865802BR5920KORVO ALIMENTOS LTDA6009"
              "SAO PAULO61080131010062070503***63040871");
    // One hour after the token came.
    EXPECT_NEAR(psp.ValidadeToken() - antes, 1.0 / 24, 2.0 / 86400);

    ASSERT_TRUE(psp.epLoc().ConsultarLocation("7"));
    EXPECT_EQ(psp.epLoc().LocCompleta.txId, "TX0001");
    // The reading leaves no payment text, so the one built by the creation above does not linger
    // beside a location that was read later.
    EXPECT_EQ(psp.epLoc().CopiaECola, "");
    EXPECT_FALSE(psp.epLoc().ConsultarLocation("8"));  // 201 is not an answer to a reading
    // An empty id has to be refused locally. The unchanged count shows that no request went out,
    // where a mere false could also have come from the handler's 404.
    size_t n = server.Count();
    EXPECT_FALSE(psp.epLoc().ConsultarLocation(""));
    EXPECT_EQ(server.Count(), n);

    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 4u);  // the token once, then the three calls
    EXPECT_EQ(reqs[0].path(), "/api/jwt");
    EXPECT_EQ(reqs[0].header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(reqs[0].header("authorization"), "");
    // Compared as text, so the blanks around the colon count. The argument "ignorado" given to
    // CriarLocation appears nowhere in the body.
    EXPECT_EQ(reqs[1].body, "{\"tipoCob\" : \"cob\"}");
    EXPECT_EQ(reqs[1].header("content-type"), "application/json");
    EXPECT_EQ(reqs[1].header("x-sandbox-token"), kToken);
    EXPECT_EQ(reqs[1].header("accept-encoding"), "gzip, compress, deflate");
    EXPECT_EQ(reqs[1].clientSubject, "");  // no client certificate outside production
    // The correlation id is a GUID in braces: 32 hex digits, 4 hyphens and 2 braces make 38
    // characters. It must differ between requests, so it cannot be made once and reused.
    std::string id1 = reqs[1].header("x-correlationid"), id2 = reqs[2].header("x-correlationid");
    EXPECT_EQ(id1.size(), 38u);
    EXPECT_EQ(id1.front(), '{');
    EXPECT_NE(id1, id2);

    // The log is searched for the plain secrets and also for a percent-encoded text, where %26
    // stands for &, as a form body carries it. Masking only the plain form would not pass.
    for (const std::string& secret : {std::string(kToken), std::string(kSecret), std::string("S%26gr3do"), std::string("ref-99")})
        EXPECT_EQ(log_.find(secret), std::string::npos) << secret << "\n" << log_;
    EXPECT_NE(log_.find("AcessarEndPoint( POST, /loc )"), std::string::npos) << log_;
    EXPECT_NE(log_.find("Authorization: ***"), std::string::npos) << log_;
}

// Each certificate is wrong in exactly one way, so each check is tested alone. The first is signed
// by the configured CA but names other hosts; the second names the right address but comes from a
// CA the component was not given.
TEST_F(PixPspTest, RefusesAServerOfAnotherHostOrAnotherCA)
{
    TestCA other(dir_.string(), "outra");
    const TestCA::Issued certs[] = {ca_->Issue("outro-host", "DNS:outro.exemplo,IP:127.0.0.2"),
                                    other.Issue("outra-ca", "IP:127.0.0.1")};
    for (const auto& cert : certs) {
        PspLocal server(cert, "", [](const PspRequest& r) { return TokenReply(r); });
        TPixCDLoc pix;
        TPixCDPSPItau psp;
        ligar(pix, psp, server);
        // The refusal happens while fetching the token, as the /api/jwt in the message shows, and
        // there it surfaces as an exception. A failure of the API call itself makes the method
        // return false and fill Problema() instead.
        try {
            psp.epLoc().CriarLocation("");
            // ADD_FAILURE does not leave the test, so the second certificate is still tried when
            // the first one is wrongly accepted.
            ADD_FAILURE() << "the server was trusted";
        } catch (const EKvPixHttpException& e) {
            std::string m = e.what();
            // HTTP status 0 means that no response was received, since the handshake ended before
            // a request could be sent.
            EXPECT_NE(m.find("Erro HTTP: 0, Metodo: POST, URL: " + server.Origin() + "/api/jwt"), std::string::npos) << m;
            EXPECT_NE(m.find("certificado de 127.0.0.1 foi recusado"), std::string::npos) << m;
        }
        EXPECT_EQ(server.Count(), 0u);  // no request, so no secret, reached it
        EXPECT_FALSE(psp.Autenticado());
    }
}

// Behind a proxy every request goes through its tunnel; the proxy's password
// reaches the proxy alone and no log line.
TEST_F(PixPspTest, GoesThroughTheComponentsProxy)
{
    PspLocal server(serverCert_, "", [](const PspRequest& r) {
        if (isToken(r)) return TokenReply(r);
        return Json(r.method == "POST" ? 201 : 200, "{\"id\":7,\"location\":\"psp.local/loc/7\",\"tipoCob\":\"cob\"}");
    });
    const std::string basic = "Basic cHJveHktdXNlcjpwcjB4eTpTJm5oYQ==";  // proxy-user, pr0xy:S&nha
    LoopbackProxy proxy(basic);
    TPixCDLoc pix;
    TPixCDPSPItau psp;
    ligar(pix, psp, server);
    // The password holds a colon and an ampersand on purpose. Basic authentication ends the user
    // name at the first colon, so later colons belong to the password, and nothing may be
    // percent-encoded on the way.
    pix.Proxy = {"127.0.0.1", std::to_string(proxy.Port()), "proxy-user", "pr0xy:S&nha"};
    ASSERT_TRUE(psp.epLoc().CriarLocation("")) << psp.epLoc().Problema().detail;
    EXPECT_EQ(psp.epLoc().LocCompleta.id, 7);
    const std::string target = server.Origin().substr(8);
    const auto heads = proxy.Heads();
    ASSERT_EQ(heads.size(), 2u);  // the token and the location
    for (const auto& h : heads)
        EXPECT_EQ(h, "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\nProxy-Authorization: " + basic);
    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    // Inside the tunnel the PSP would see any header the client sent to it. The proxy credentials
    // belong only to the CONNECT request compared above.
    for (const auto& r : reqs) EXPECT_EQ(r.header("proxy-authorization"), "") << r.path();

    // What the proxy refuses, or a port that is none, is a failed call that says why; the PSP sees nothing.
    struct Case { std::string port, pass, detail; };
    const std::string where = "O proxy 127.0.0.1:" + std::to_string(proxy.Port());
    // The first case reaches the proxy and is answered with 407; the other two fail over the port
    // text alone. The message quotes the address or the bad value, so the user can tell which
    // setting to correct.
    for (const Case& c : {Case{std::to_string(proxy.Port()), "errada", where + " recusou o usuário e a senha (407 Proxy Authentication Required)"},
                          Case{"abc", "pr0xy:S&nha", "A porta do proxy é inválida: abc"},
                          Case{"", "pr0xy:S&nha", "A porta do proxy não foi informada"}}) {
        pix.Proxy.Port = c.port;
        pix.Proxy.Pass = c.pass;
        EXPECT_FALSE(psp.epLoc().ConsultarLocation("7"));
        EXPECT_EQ(psp.epLoc().Problema().detail, c.detail);
    }
    // Still the token and the one creation from before: none of the three failed calls got through
    // to the PSP.
    EXPECT_EQ(server.Count(), 2u);
    // The encoded credentials are searched for by their first characters, because a log line with
    // the Basic value would give the password away as surely as the plain text. The wrong password
    // counts as a secret too.
    for (const std::string& secret : {std::string("pr0xy"), std::string("cHJveHkt"), std::string("errada")})
        EXPECT_EQ(log_.find(secret), std::string::npos) << secret << "\n" << log_;
    EXPECT_NE(log_.find("ConfigurarProxy"), std::string::npos) << log_;
}

// The application may hand over a token of its own before authentication. One that has expired
// must not be sent: a new one is fetched first, and then kept for the calls that follow.
TEST_F(PixPspTest, AnExpiredTokenIsRenewedOnTheNextCall)
{
    PspLocal server(serverCert_, "", [](const PspRequest& r) {
        if (isToken(r)) return TokenReply(r);
        return Json(200, "{\"id\":1,\"location\":\"psp.local/loc/1\"}");
    });
    TPixCDLoc pix;
    TPixCDPSPItau psp;
    ligar(pix, psp, server);
    // A token the application had, already expired.
    psp.OnAntesAutenticar = [](std::string& t, TDateTime& v) {
        t = "antigo";
        v = Now() - 1.0 / 24;
    };
    ASSERT_TRUE(psp.epLoc().ConsultarLocation("1"));
    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path(), "/api/jwt");
    EXPECT_EQ(reqs[1].header("authorization"), std::string("Bearer ") + kToken);
    EXPECT_GT(psp.ValidadeToken(), Now());
    // Valid now: no new token.
    ASSERT_TRUE(psp.epLoc().ConsultarLocation("1"));
    // Two requests from the first call plus one reading make three. A fourth would mean that the
    // token was fetched again although it was still valid.
    EXPECT_EQ(server.Count(), 3u);
}

// Two kinds of refusal in a row. A 400 describes a problem with the request and leaves the session
// authenticated; a 401 means the token is no longer accepted, so it must be dropped and the next
// call has to authenticate again.
TEST_F(PixPspTest, ProblemRepliesAnd401)
{
    int calls = 0;
    PspLocal server(serverCert_, "", [&](const PspRequest& r) {
        if (isToken(r)) return TokenReply(r);
        // Counts API calls only, since token requests return above. The first gets the problem
        // record and all later ones the bare 401.
        ++calls;
        if (calls == 1)
            return Json(400, "{\"type\":\"https://pix.bcb.gov.br/api/v2/error/CobOperacaoInvalida\",\"title\":"
                             "\"Cobrança inválida.\",\"status\":400,\"detail\":\"A requisição não respeita o schema.\","
                             "\"violacoes\":[{\"razao\":\"valor inválido\",\"propriedade\":\"valor.original\"}]}");
        PspReply nao;
        nao.status = 401;
        nao.reason = "Unauthorized";
        return nao;
    });
    TPixCDLoc pix;
    TPixCDPSPItau psp;
    ligar(pix, psp, server);
    EXPECT_FALSE(psp.epLoc().CriarLocation(""));
    const TKvPIXProblema& p = psp.epLoc().Problema();
    EXPECT_EQ(p.status, 400);
    EXPECT_EQ(p.title, "Cobrança inválida.");
    EXPECT_EQ(p.detail, "A requisição não respeita o schema.");
    ASSERT_EQ(p.violacoes.size(), 1u);
    EXPECT_EQ(p.violacoes[0].second, "valor.original");
    EXPECT_TRUE(psp.Autenticado());

    EXPECT_FALSE(psp.epLoc().CriarLocation(""));
    EXPECT_EQ(psp.epLoc().Problema().status, 401);
    // A 401 without a body has no problem record to read, so the title is taken from the reason
    // phrase of the status line and the detail stays empty.
    EXPECT_EQ(psp.epLoc().Problema().title, "Unauthorized");
    EXPECT_EQ(psp.epLoc().Problema().detail, "");
    EXPECT_FALSE(psp.Autenticado());
}

TEST_F(PixPspTest, FollowsRedirectsOnlyWithinTheOrigin)
{
    // Its certificate comes from the same CA and names the same address, so TLS would accept it.
    // Only the different port makes it another origin, and that alone must stop the redirect.
    PspLocal elsewhere(ca_->Issue("outro", "IP:127.0.0.1"), "", [](const PspRequest&) { return Json(201, "{}"); });
    // Read by the handler through a reference, so one server plays all the scenarios: "302" and
    // "307" redirect once to loc2, "fora" points to the other server, and "sempre" redirects to
    // itself without end.
    std::string mode;
    PspLocal server(serverCert_, "", [&](const PspRequest& r) {
        if (isToken(r)) return TokenReply(r);
        PspReply red;
        red.reason = "Found";
        if (r.path() == kBase + "/loc" && mode != "sempre") {
            red.status = mode == "307" ? 307 : 302;
            // The relative target carries a trailing "; x=1". The follow-up request is expected at
            // /loc2 without it.
            red.headers.push_back({"Location", mode == "fora" ? elsewhere.Origin() + "/loc" : "loc2; x=1"});
            return red;
        }
        if (mode == "sempre") {
            red.status = 302;
            // Resolved against .../v2/loc, the relative "loc" gives .../v2/loc again, so the
            // client can only stop by its own limit.
            red.headers.push_back({"Location", "loc"});
            return red;
        }
        return Json(r.method == "POST" ? 201 : 200, "{\"id\":9,\"location\":\"psp.local/loc/9\"}");
    });
    TPixCDLoc pix;
    TPixCDPSPItau psp;
    ligar(pix, psp, server);
    psp.PrepararHTTP();  // the token first, so that only the calls are counted

    // A 302 turns the POST into a GET. The handler answers that with 200, which is no success for
    // a creation, so ok is false. A 307 keeps the POST, gets 201 and succeeds.
    struct Case { const char* mode; const char* methodAfter; bool ok; };
    for (const Case c : {Case{"302", "GET", false}, Case{"307", "POST", true}}) {
        mode = c.mode;
        size_t before = server.Count();
        EXPECT_EQ(psp.epLoc().CriarLocation(""), c.ok) << c.mode;
        auto reqs = server.Requests();
        // The original request and one follow-up. Anything more would mean a second redirect or a
        // new token.
        ASSERT_EQ(reqs.size(), before + 2) << c.mode;
        const PspRequest& again = reqs.back();
        // A relative target replaces what follows the last "/".
        EXPECT_EQ(again.path(), kBase + "/loc2") << c.mode;
        EXPECT_EQ(again.method, c.methodAfter) << c.mode;
        // The body is sent again in both cases, even after the 302 has changed the method to GET.
        EXPECT_EQ(again.body, "{\"tipoCob\" : \"cob\"}") << c.mode;
        EXPECT_EQ(again.header("authorization"), std::string("Bearer ") + kToken) << c.mode;
    }

    // Another origin gets nothing: the 302 comes back as it is.
    mode = "fora";
    // The token would travel with a followed redirect, as the cases above show, so the client must
    // not leave the origin. The caller gets false with status 302, and the other server's count
    // stays at zero.
    EXPECT_FALSE(psp.epLoc().CriarLocation(""));
    EXPECT_EQ(psp.epLoc().Problema().status, 302);
    EXPECT_EQ(elsewhere.Count(), 0u);

    // Eleven redirects are followed, then the last 302 is returned.
    mode = "sempre";
    size_t before = server.Count();
    EXPECT_FALSE(psp.epLoc().CriarLocation(""));
    // The original request plus the eleven that were followed.
    EXPECT_EQ(server.Count() - before, 12u);
    EXPECT_EQ(psp.epLoc().Problema().status, 302);
}

TEST_F(PixPspTest, ExpandsCompressedReplies)
{
    const std::string json = "{\"id\":5,\"location\":\"psp.local/loc/5\"}";
    std::string gz(256, '\0');
    z_stream z{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of its own
    // wrapper, which is what Content-Encoding: gzip promises.
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(json.data()));
    z.avail_in = static_cast<uInt>(json.size());
    z.next_out = reinterpret_cast<Bytef*>(gz.data());
    z.avail_out = static_cast<uInt>(gz.size());
    deflate(&z, Z_FINISH);
    // avail_out is the space left over, so the size minus it is the number of bytes written.
    // Without the cut, the reply would end in the zero bytes the buffer was filled with.
    gz.resize(gz.size() - z.avail_out);
    deflateEnd(&z);
    // Switches the body while the gzip header stays, so the second call meets a reply whose header
    // does not match its content.
    bool plain = false;
    PspLocal server(serverCert_, "", [&](const PspRequest& r) {
        if (isToken(r)) return TokenReply(r);
        PspReply rep = Json(201, plain ? json : gz);
        rep.headers.push_back({"Content-Encoding", "gzip"});
        return rep;
    });
    TPixCDLoc pix;
    TPixCDPSPItau psp;
    ligar(pix, psp, server);
    ASSERT_TRUE(psp.epLoc().CriarLocation(""));
    EXPECT_EQ(psp.epLoc().LocCompleta.id, 5);
    plain = true;  // named gzip but not compressed: taken as it is
    ASSERT_TRUE(psp.epLoc().CriarLocation(""));
    EXPECT_EQ(psp.epLoc().LocCompleta.location, "psp.local/loc/5");
}

// A created or read location is what the slip prints: a reply that does not
// name it is a failed call with its problem record, never an empty location.
TEST_F(PixPspTest, ALocationReplyWithoutAUsableIdAndLocationIsAFailedCall)
{
    // Body, status and headers are read by the handler through references, so the test changes the
    // reply between calls while server, component and token stay the same.
    std::string body;
    int status = 201;
    std::vector<std::pair<std::string, std::string>> headers;
    PspLocal server(serverCert_, "", [&](const PspRequest& r) {
        if (isToken(r)) return TokenReply(r);
        PspReply rep = Json(status, body);
        for (const auto& h : headers) rep.headers.push_back(h);
        return rep;
    });
    TPixCDLoc pix;
    TPixCDPSPItau psp;
    ligar(pix, psp, server);
    // Each body lacks a usable id and location in its own way: a number beyond the range of a
    // double, a location that is not text, one of the two missing, an id of zero or with a
    // fraction, a blank location, an array at the root. The 100000 opening brackets check that
    // deep nesting ends as a failed call and does not exhaust the stack.
    for (const std::string& sem : {std::string("{}"), std::string("{\"id\":1e400,\"location\":12}"),
                                   std::string(100000, '['), std::string("{\"id\":5}"),
                                   std::string("{\"location\":\"psp.local/loc/5\"}"),
                                   std::string("{\"id\":0,\"location\":\"psp.local/loc/0\"}"),
                                   std::string("{\"id\":2.5,\"location\":\"psp.local/loc/2\"}"),
                                   std::string("{\"id\":5,\"location\":\"  \"}"), std::string("[5]")}) {
        body = sem;
        for (bool criar : {true, false}) {
            // Each operation gets the status it accepts, 201 to create and 200 to read, so the
            // failure can only come from the body.
            status = criar ? 201 : 200;
            auto& ep = psp.epLoc();
            EXPECT_FALSE(criar ? ep.CriarLocation("") : ep.ConsultarLocation("5")) << sem.substr(0, 40);
            EXPECT_EQ(ep.Problema().status, status) << sem.substr(0, 40);
            EXPECT_EQ(ep.Problema().title, "Resposta inválida do PSP");
            EXPECT_EQ(ep.Problema().detail, "A resposta do PSP não traz um id e uma location utilizáveis");
            EXPECT_EQ(ep.LocCompleta.location, "");
            EXPECT_EQ(ep.CopiaECola, "");
        }
    }

    // A compressed reply cut short is a failed exchange that names the cause.
    const std::string json = "{\"id\":5,\"location\":\"psp.local/loc/5\",\"tipoCob\":\"cob\"}";
    std::string gz(256, '\0');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(json.data()));
    z.avail_in = static_cast<uInt>(json.size());
    z.next_out = reinterpret_cast<Bytef*>(gz.data());
    z.avail_out = static_cast<uInt>(gz.size());
    deflate(&z, Z_FINISH);
    gz.resize(gz.size() - z.avail_out);
    deflateEnd(&z);
    headers = {{"Content-Encoding", "gzip"}};
    // The loop above ends on a reading and leaves the status at 200, with which the creation below
    // would fail for the wrong reason.
    status = 201;
    body = gz;
    // The whole compressed reply has to work first. Only then does the failure of its first half
    // show that the cut is the cause, and the empty CopiaECola below that the earlier result was
    // cleared.
    ASSERT_TRUE(psp.epLoc().CriarLocation(""));
    EXPECT_EQ(psp.epLoc().LocCompleta.location, "psp.local/loc/5");
    body = gz.substr(0, gz.size() / 2);
    EXPECT_FALSE(psp.epLoc().CriarLocation(""));
    // Status 0 although the server sent 201: a body that cannot be expanded counts as no answer at
    // all, so no caller can mistake it for a created location.
    EXPECT_EQ(psp.epLoc().Problema().status, 0);
    EXPECT_EQ(psp.epLoc().Problema().detail, "A resposta comprimida do PSP está incompleta ou corrompida");
    EXPECT_EQ(psp.epLoc().CopiaECola, "");

    // A few hundred bytes that expand past the body limit are a failed exchange as well, not an exception.
    const std::string zeros(200000, '0');
    std::string bomba(4096, '\0');
    // The stream was closed by deflateEnd, and deflateInit2 reads the allocator fields, so it
    // starts again from zeros.
    z = z_stream{};
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(bomba.data());
    z.avail_out = static_cast<uInt>(bomba.size());
    // Z_STREAM_END proves that the whole stream fitted into the 4096 bytes. Otherwise the reply
    // would be a truncated one and would test the previous case again.
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    bomba.resize(bomba.size() - z.avail_out);
    deflateEnd(&z);
    // The compressed body is far below this limit, but its 200000 expanded bytes are twice as
    // much, so the limit must be applied during expansion too. It stays in force for the rest of
    // the test.
    psp.Http().MaxBodyBytes = 100000;
    body = bomba;
    // Starts as true so that a call that throws, and so never assigns it, also fails the check
    // that follows.
    bool ok = true;
    EXPECT_NO_THROW(ok = psp.epLoc().CriarLocation(""));
    EXPECT_FALSE(ok);
    EXPECT_EQ(psp.epLoc().Problema().status, 0);
    EXPECT_EQ(psp.epLoc().Problema().detail,
              "A resposta comprimida do PSP excede o limite de 100000 bytes ao ser descomprimida");
    EXPECT_EQ(psp.epLoc().LocCompleta.location, "");
    // A reply over the limit as it arrives is named in Portuguese, as every other failure.
    headers.clear();
    // One byte over the limit and sent without compression, so the refusal comes while receiving
    // and carries a different message from the one about expansion.
    body = std::string(100001, ' ');
    EXPECT_FALSE(psp.epLoc().CriarLocation(""));
    EXPECT_EQ(psp.epLoc().Problema().status, 0);
    EXPECT_EQ(psp.epLoc().Problema().detail, "A resposta excede o limite de 100000 bytes");
}

// A created charge is printed through its location, as a created location is: a 201
// whose body does not name one, or whose amounts do not read, is a failed call.
TEST_F(PixPspTest, AChargeReplyWithoutAUsableLocationOrWithANegativeAmountIsAFailedCall)
{
    std::string body;
    int status = 201;
    PspLocal server(serverCert_, "", [&](const PspRequest& r) {
        if (isToken(r)) return TokenReply(r);
        return Json(status, body);
    });
    TPixCDLoc pix;
    TPixCDPSPItau psp;
    ligar(pix, psp, server);
    const std::string semLoc = "A resposta do PSP não traz em loc um id e uma location utilizáveis";
    // A valid loc, shared by the cases with a bad amount, so that they can fail only because of
    // the amount.
    const std::string loc = "\"loc\":{\"id\":11,\"location\":\"psp.local/cob/11\"}";
    struct Caso { std::string body, detail; };
    // The id limit is 2^53 = 9007199254740992. The next integer, ending in 993, has no exact
    // double and would round down to the limit, so a check made after conversion would accept it
    // as a different id. An id and location at the top level do not count; they must be inside
    // loc. The number -37 is refused as negative, while the string "-37.00" is refused for its
    // form.
    const Caso casos[] = {
        {"{}", semLoc},
        {"[]", semLoc},
        {"", semLoc},
        {"{\"txid\":\"T1\",\"pixCopiaECola\":\"COPIA\"}", semLoc},
        {"{\"loc\":{\"id\":1e300,\"location\":\"psp.local/cob/11\"}}", semLoc},
        {"{\"loc\":{\"id\":9007199254740994,\"location\":\"psp.local/cob/11\"}}", semLoc},
        {"{\"loc\":{\"id\":9007199254740993,\"location\":\"psp.local/cob/11\"}}", semLoc},
        {"{\"loc\":{\"id\":0,\"location\":\"psp.local/cob/0\"}}", semLoc},
        {"{\"loc\":{\"id\":-4,\"location\":\"psp.local/cob/4\"}}", semLoc},
        {"{\"loc\":{\"id\":2.5,\"location\":\"psp.local/cob/2\"}}", semLoc},
        {"{\"loc\":{\"id\":\"11\",\"location\":\"psp.local/cob/11\"}}", semLoc},
        {"{\"loc\":{\"id\":11,\"location\":\" \"}}", semLoc},
        {"{\"loc\":{\"id\":11}}", semLoc},
        {"{\"loc\":11}", semLoc},
        {"{\"id\":11,\"location\":\"psp.local/cob/11\"}", semLoc},
        {"{" + loc + ",\"valor\":{\"original\":-37}}",
         "Resposta do PSP inválida: o valor valor.original (-37) é negativo"},
        {"{" + loc + ",\"valor\":{\"original\":\"-37.00\"}}",
         "Resposta do PSP inválida: o valor valor.original (\"-37.00\") não é um número nem um decimal na forma 0.00"},
        {"{" + loc + ",\"pix\":[{\"valor\":-0.01}]}", "Resposta do PSP inválida: o valor pix[0].valor (-0.01) é negativo"},
    };
    for (const Caso& c : casos) {
        body = c.body;
        // Immediate charges and those of epCobV fill different result objects, yet they must
        // refuse the same bodies with the same messages.
        for (bool imediata : {true, false}) {
            const bool ok = imediata ? psp.epCob().CriarCobrancaImediata("TX1") : psp.epCobV().CriarCobranca("TX1");
            // The two endpoints are of different classes, so one is cast to the base they share;
            // the conditional then has a single type and the other converts to it.
            const TKvPixEndPoint& ep = imediata ? static_cast<const TKvPixEndPoint&>(psp.epCob()) : psp.epCobV();
            const TKvPIXCobCompleta& gerada = imediata ? psp.epCob().CobGerada : psp.epCobV().CobVGerada;
            EXPECT_FALSE(ok) << c.body;
            // The HTTP status stays 201 even though the call failed. It tells what the PSP
            // answered, while title and detail tell why the answer was rejected.
            EXPECT_EQ(ep.Problema().status, 201) << c.body;
            EXPECT_EQ(ep.Problema().title, "Resposta inválida do PSP") << c.body;
            EXPECT_EQ(ep.Problema().detail, c.detail) << c.body;
            EXPECT_EQ(gerada.loc.id, 0) << c.body;
            EXPECT_EQ(gerada.loc.location, "") << c.body;
            // The raw text is left empty as well, so code that reads json instead of the fields
            // cannot pick up a rejected charge.
            EXPECT_EQ(gerada.json, "") << c.body;
        }
    }
    EXPECT_NE(log_.find("Resposta inválida do PSP: " + semLoc), std::string::npos) << log_;

    // The largest id a JSON number holds exactly, and an amount of zero, are a charge.
    body = "{\"txid\":\"TX1\",\"loc\":{\"id\":9007199254740992,\"location\":\"psp.local/cob/9\"},"
           "\"valor\":{\"original\":0}}";
    for (bool imediata : {true, false}) {
        ASSERT_TRUE(imediata ? psp.epCob().CriarCobrancaImediata("TX1") : psp.epCobV().CriarCobranca("TX1"));
        const TKvPIXCobCompleta& gerada = imediata ? psp.epCob().CobGerada : psp.epCobV().CobVGerada;
        EXPECT_EQ(gerada.loc.id, 9007199254740992LL);
        EXPECT_EQ(gerada.loc.location, "psp.local/cob/9");
        EXPECT_EQ(gerada.txid, "TX1");
    }

    // A paid charge read back with a negative payment is a failed reading, not a payment of less than nothing.
    status = 200;
    body = "{\"txid\":\"TX1\",\"status\":\"CONCLUIDA\",\"pix\":[{\"endToEndId\":\"E1\",\"valor\":-37}]}";
    EXPECT_FALSE(psp.epCob().ConsultarCobrancaImediata("TX1", 0));
    EXPECT_EQ(psp.epCob().Problema().status, 200);
    EXPECT_EQ(psp.epCob().Problema().title, "Resposta inválida do PSP");
    EXPECT_EQ(psp.epCob().Problema().detail, "Resposta do PSP inválida: o valor pix[0].valor (-37) é negativo");
    EXPECT_TRUE(psp.epCob().CobCompleta.pix.empty());
    // The body did say CONCLUIDA, but a rejected reading must not leave a paid status behind for
    // the application to act on.
    EXPECT_EQ(psp.epCob().CobCompleta.status, stcNENHUM);
    // A reading needs no location: the charge's own state is what it is for.
    body = "{\"txid\":\"TX1\",\"status\":\"CONCLUIDA\",\"pix\":[{\"endToEndId\":\"E1\",\"valor\":37}]}";
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata("TX1", 0));
    ASSERT_EQ(psp.epCob().CobCompleta.pix.size(), 1u);
    // Amounts are held as integers with four decimal places, so 37 becomes 37 * 10000 = 370000.
    EXPECT_EQ(psp.epCob().CobCompleta.pix[0].valor, 370000);
}

// Needs no server, because ConfigurarTimeOut only works out the limit. With PrazoTotal at 0 the
// deadline is three times TimeOut: 5000 ms gives 15 s and 90000 ms gives 270 s. A PrazoTotal above
// 0 takes precedence and is rounded up to whole seconds, 2500 ms giving 3 s. With both at 0 it is
// 300 s, so a request is never without an end.
TEST_F(PixPspTest, EachRequestHasADeadlineOfAFewTimeOuts)
{
    TPixCDLoc pix;
    TPixCDPSPItau psp;
    pix.SetPSP(&psp);
    struct Case { int timeOut, prazo, seconds; };
    for (const Case& c : {Case{5000, 0, 15}, Case{90000, 0, 270}, Case{5000, 2500, 3}, Case{0, 0, 300}, Case{0, 8000, 8}}) {
        pix.TimeOut = c.timeOut;
        pix.PrazoTotal = c.prazo;
        psp.ConfigurarTimeOut();
        EXPECT_EQ(psp.Http().DeadlineSeconds, c.seconds) << c.timeOut << " " << c.prazo;
    }
}

TEST_F(PixPspTest, RequestsAndRenewsTheClientCertificate)
{
    // A CA separate from the server's: the server checks clients against this one, the component
    // checks the server against the other.
    TestCA clients(dir_.string(), "clientes");
    TestCA::Issued client = clients.Issue("cliente-1", nullptr);
    std::string subjects;
    PspLocal server(serverCert_, clients.CertFile, [&](const PspRequest& r) {
        if (isToken(r)) return TokenReply(r);
        // One line per API call, with the path, a blank and the subject of the client certificate.
        // Without a certificate the line ends in the blank. Token requests return above and leave
        // no line.
        subjects += r.path() + " " + r.clientSubject + "\n";
        PspReply rep;
        rep.body = "-----BEGIN CERTIFICATE-----\nNOVO\n-----END CERTIFICATE-----\n";
        return rep;
    });
    TPixCDLoc pix;
    TPixCDPSPItau psp;
    ligar(pix, psp, server);
    pix.DadosAutomacao.NomeAplicacao = "KORVO Fiscal";
    psp.SetArquivoChavePrivada(client.keyFile);
    psp.SetArquivoCertificado(client.certFile);

    // Each missing datum is named, in order, before anything is sent.
    {
        // A second pair with nothing filled in, so the errors come from its own gaps and not from
        // what ligar set on the first.
        TPixCDLoc vazio;
        TPixCDPSPItau outro;
        vazio.SetPSP(&outro);
        outro.SetArquivoChavePrivada(client.keyFile);
        try {
            outro.GerarCertificadoCSR();
            FAIL();
        } catch (const EKvPSPException& e) {
            EXPECT_STREQ(e.what(), "Propriedade ClientID não atribuida");
        }
        // Fills everything up to the receiver's state and leaves out only the application name, so
        // that is the next datum to be reported. The postal code is not set either and is not
        // asked for.
        outro.SetClientID("x");
        vazio.Recebedor.SetNome("N");
        vazio.Recebedor.SetCidade("C");
        vazio.Recebedor.SetUF("SP");
        try {
            outro.GerarCertificadoCSR();
            FAIL();
        } catch (const EKvPSPException& e) {
            EXPECT_STREQ(e.what(), "Propriedade KvPixCD.DadosAutomacao.NomeAplicacao não atribuida");
        }
    }

    EXPECT_EQ(psp.SolicitarCertificado("temporario-1"), "-----BEGIN CERTIFICATE-----\nNOVO\n-----END CERTIFICATE-----\n");
    auto reqs = server.Requests();
    // Refers into reqs, so it is valid only until reqs is assigned again further down.
    const PspRequest& sol = reqs.back();
    EXPECT_EQ(sol.path(), "/sandboxapi/seguranca/v1/certificado/solicitacao");
    // The temporary token passed by the caller is sent as the bearer, not the one the token
    // endpoint issues.
    EXPECT_EQ(sol.header("authorization"), "Bearer temporario-1");
    EXPECT_EQ(sol.header("content-type"), "text/plain");

    // The request is a SHA-512 PKCS#10 of the client's key with the receiver's subject.
    BIO* b = BIO_new_mem_buf(sol.body.data(), static_cast<int>(sol.body.size()));
    X509_REQ* req = PEM_read_bio_X509_REQ(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    ASSERT_NE(req, nullptr) << sol.body;
    char subject[512];
    X509_NAME_oneline(X509_REQ_get_subject_name(req), subject, sizeof subject);
    // Compared as one string, so the order of the fields matters as well. CN is the client id, O,
    // L and ST come from the receiver, and OU is the application name.
    EXPECT_STREQ(subject, "/CN=cliente-1/O=KORVO ALIMENTOS LTDA/OU=KORVO Fiscal/L=SAO PAULO/ST=SP/C=BR");
    EXPECT_EQ(X509_REQ_get_signature_nid(req), NID_sha512WithRSAEncryption);
    FILE* kf = std::fopen(client.keyFile.c_str(), "r");
    EVP_PKEY* key = PEM_read_PrivateKey(kf, nullptr, nullptr, nullptr);
    std::fclose(kf);
    // The signature is checked with the key read from the client's own file, which proves that the
    // request was signed with that key and not with a newly generated one.
    EXPECT_EQ(X509_REQ_verify(req, key), 1);
    EVP_PKEY_free(key);
    X509_REQ_free(req);

    // Production: the API and the renewal carry the client certificate, the request does not.
    pix.Ambiente = ambProducao;
    // Drops the line left by the request made in the test environment, so the comparison below
    // holds only the production calls.
    subjects.clear();
    psp.SolicitarCertificado("");
    psp.RenovarCertificado();
    psp.epLoc().ConsultarLocation("1");
    // The paths lose the /sandboxapi prefix in production. The first line ends in a blank because
    // a certificate is requested before the client has one to show, while the renewal identifies
    // itself with the current one.
    EXPECT_EQ(subjects, "/seguranca/v1/certificado/solicitacao \n"
                        "/seguranca/v1/certificado/renovacao /CN=cliente-1\n"
                        "/pix_recebimentos/v2/loc/1 /CN=cliente-1\n");
    reqs = server.Requests();
    // The last request is the reading, so the one before it is the renewal. It uses the normal
    // OAuth token, unlike the request with its temporary one.
    EXPECT_EQ(reqs[reqs.size() - 2].header("authorization"), std::string("Bearer ") + kToken);
    EXPECT_EQ(reqs.back().header("x-sandbox-token"), "");

    // The key the hook hands over is read as a key.
    TPixCDLoc pix2;
    TPixCDPSPItau psp2;
    ligar(pix2, psp2, server);
    pix2.DadosAutomacao.NomeAplicacao = "KORVO Fiscal";
    std::ifstream kin(client.keyFile);
    std::string pem((std::istreambuf_iterator<char>(kin)), std::istreambuf_iterator<char>());
    // ligar gives psp2 a client id but no key file, so the private key is the one credential the
    // hook is expected to be asked for. It returns the PEM text itself, not a path.
    psp2.QuandoNecessitarCredenciais = [&](TKvCredencial t, std::string& resposta) {
        EXPECT_EQ(t, crePrivKey);
        resposta = pem;
    };
    EXPECT_NE(psp2.GerarCertificadoCSR().find("BEGIN CERTIFICATE REQUEST"), std::string::npos);

    // log_ holds the lines of both components, since ligar wired each to it. The 40 characters
    // from position 40 of the PEM lie past its header line, inside the first line of key data, so
    // they contain no line break that could hide a match.
    for (const std::string& secret : {std::string(kToken), std::string(kSecret), std::string("temporario-1"),
                                      pem.substr(40, 40), std::string("NOVO")})
        EXPECT_EQ(log_.find(secret), std::string::npos) << secret;
}
