/*
 * Drives THttpClient and TUrl against small servers on the loopback address: first plain HTTP
 * replies and their framing, then TLS with certificates made for the test, then tunnels through a
 * proxy. A typical case scripts the reply, sets the client's public fields, makes one request and
 * compares the response or the text of the EHttpError. errorOf turns a failed exchange into its
 * message, so tables of bad replies can be matched row by row. The expected messages are in
 * Portuguese and are compared as text, so rewording one in the client means changing it here too.
 * Where a test looks at what a server received, it joins that server before reading the recorded
 * request.
 */
#include "net/HttpClient.h"
#include "support/LoopbackProxy.h"
#include "support/SoapTestSupport.h"
#include "support/TlsTestSupport.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace korvo::net;

TEST(HttpUrl, Parse)
{
    struct Case { const char* url; const char* scheme; const char* host; int port; const char* path; };
    const Case cases[] = {
        {"http://127.0.0.1:8080/a/b?x=1", "http", "127.0.0.1", 8080, "/a/b?x=1"},
        {"https://Servico.example.com/Cargas.svc", "https", "Servico.example.com", 443, "/Cargas.svc"},
        {"HTTP://host", "http", "host", 80, "/"},
        {"http://[::1]:81/x#frag", "http", "::1", 81, "/x"},
        {"http://host?q", "http", "host", 80, "/?q"},
    };
    for (const auto& c : cases) {
        TUrl u = TUrl::Parse(c.url);
        EXPECT_EQ(u.scheme, c.scheme) << c.url;
        EXPECT_EQ(u.host, c.host) << c.url;
        EXPECT_EQ(u.port, c.port) << c.url;
        EXPECT_EQ(u.path, c.path) << c.url;
    }
    // Refused in turn: a scheme other than http and https, no scheme, an empty host, a port that
    // is not a number, credentials before the host, and a port above 65535.
    for (const char* bad : {"ftp://host/", "host/path", "http://:80/", "http://host:x/", "http://user:pw@host/",
                            "http://host:70000/"})
        EXPECT_THROW(TUrl::Parse(bad), EHttpError) << bad;
}

TEST(HttpClient, PostsAndReadsLengthAndChunkedReplies)
{
    // Both framings must give the same 1003 bytes: 1000 times 'x' and then "fim", whose place at
    // the end makes a reply cut short or joined wrongly show up in the comparison.
    for (bool chunked : {false, true}) {
        std::string body(1000, 'x');
        body += "fim";
        korvo::testsupport::LoopbackHttpServer server(korvo::testsupport::HttpReply(200, body, chunked));
        THttpClient http;
        THttpResponse r = http.Post(server.Url("/p?q=1"), {{"X-Teste", "1"}}, "corpo");
        // The server fills its record of the request while Post runs here, so it is joined before
        // RequestHead, Header and RequestBody are read.
        server.Join();
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, body);
        EXPECT_EQ(r.Header("content-type"), "text/xml; charset=utf-8");
        // The 21 characters are the whole request line with its CR, so this also checks that the
        // path and query go out unchanged and that nothing follows the version.
        EXPECT_EQ(server.RequestHead.substr(0, 21), "POST /p?q=1 HTTP/1.1\r");
        EXPECT_EQ(server.Header("X-Teste"), "1");
        // The caller passes X-Teste alone; the length, 5 for "corpo", is added by the client.
        EXPECT_EQ(server.Header("Content-Length"), "5");
        EXPECT_EQ(server.RequestBody, "corpo");
    }
}

// A CR LF inside a header's value, a header's name or the method would end the line early and send
// the rest as a line of its own. The three places are tried apart because each reaches the request
// by a different argument.
TEST(HttpClient, RefusesHeadersThatWouldSplitTheRequest)
{
    THttpClient http;
    EXPECT_THROW(http.Post("http://127.0.0.1:9/", {{"X", "a\r\nInjected: 1"}}, ""), EHttpError);
    EXPECT_THROW(http.Post("http://127.0.0.1:9/", {{"X\r\nY", "a"}}, ""), EHttpError);
    EXPECT_THROW(http.Request("GET /x HTTP/1.1\r\n", "http://127.0.0.1:9/", {}, ""), EHttpError);
}

// A space and DEL count as forbidden too, beside CR and LF. The fragment row matters because Parse
// drops the fragment: the check has to see the text before that cut, or "/a#\r" would pass as
// "/a".
TEST(HttpClient, RefusesControlCharactersInEveryPartOfTheUrl)
{
    // Port 9 is never contacted: the URL is refused before any connection.
    for (const char* url : {"http://127.0.0.1:9/a\r\nX-Injected: 1", "http://127.0.0.1:9/a?b=\n1",
                            "http://127.0.0.1:9/a#\r", "http://127.0.0.\r\n1:9/", "http://127.0.0.1:\n9/",
                            "http\r\n://127.0.0.1:9/", "http://127.0.0.1:9/a b", "http://127.0.0.1:9/\x7f"}) {
        // The same text is given to Parse and to Request, since callers hand Request the raw URL
        // and must meet the same refusal there.
        EXPECT_THROW(TUrl::Parse(url), EHttpError) << url;
        THttpClient http;
        EXPECT_THROW(http.Request("GET", url, {}, ""), EHttpError) << url;
    }
    // After a closing bracket nothing but a port may follow, and a port must be digits to its end,
    // so "80a" is not read as 80. The twenty-digit port does not fit in 64 bits; it must still
    // come out as EHttpError and not as the exception of a number conversion.
    for (const char* bad : {"http://[::1]x/", "http://[::1]:x/", "http://host:80a/", "http://host:-1/",
                            "http://host:99999999999999999999/"})
        EXPECT_THROW(TUrl::Parse(bad), EHttpError) << bad;
}

namespace {

using korvo::testsupport::ScriptedServer;

// Gives the message of the failed GET, or "no error" when it succeeds. The handler for EHttpError
// stands first because handlers are tried in order; another standard exception comes back with a
// prefix instead of escaping, so the table goes on and the failing row is printed with its reply.
std::string errorOf(THttpClient& http, const std::string& url)
{
    try {
        http.Request("GET", url, {}, "");
    } catch (const EHttpError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("foreign exception: ") + e.what();
    }
    return "no error";
}

} // namespace

TEST(HttpClient, MalformedLengthsBecomeTheClientsOwnError)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    struct Case { std::string reply; const char* expected; };
    // The first two rows sit on either side of what 64 bits hold: sixteen F digits are 2^64 - 1, a
    // readable size that the body limit refuses, while 1 followed by sixteen zeros is 2^64 and is
    // refused as a size. Two Content-Length headers that disagree are refused even when the first
    // one fits the body.
    const Case cases[] = {
        {ok + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFF\r\nabc\r\n", "excede o limite de"},
        {ok + "Transfer-Encoding: chunked\r\n\r\n10000000000000000\r\nabc\r\n", "Tamanho de parte (chunk) inválido"},
        {ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n", "Tamanho de parte (chunk) inválido"},
        {ok + "Transfer-Encoding: chunked\r\n\r\n\r\n", "Tamanho de parte (chunk) inválido"},
        {ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nabcdef\r\n0\r\n\r\n", "Parte (chunk) inválida"},
        {ok + "Transfer-Encoding: chunked\r\n\r\n" + std::string(5000, '1'), "excede o tamanho admitido"},
        {ok + "Content-Length: abc\r\n\r\nabc", "Content-Length inválido"},
        {ok + "Content-Length: -1\r\n\r\nabc", "Content-Length inválido"},
        {ok + "Content-Length: 99999999999999999999999\r\n\r\nabc", "Content-Length inválido"},
        {ok + "Content-Length: 1000001\r\n\r\nabc", "excede o limite de"},
        {ok + "Content-Length: 3\r\nContent-Length: 5\r\n\r\nabcde", "cabeçalhos Content-Length divergentes"},
        {ok + "Content-Length: 3\r\nContent-Length: x\r\n\r\nabc", "cabeçalhos Content-Length divergentes"},
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n", "trocou de protocolo"},
        {ok + "\r\n" + std::string(1000001, 'a'), "excede o limite de"},
        {"HTTP/1.1 2x0 OK\r\n\r\n", "Resposta HTTP inválida"},
        {"SMTP ready\r\n\r\n", "Resposta HTTP inválida"},
    };
    for (const auto& c : cases) {
        ScriptedServer server({c.reply}, 0);
        THttpClient http;
        http.TimeoutSeconds = 5;
        // Two rows go one byte past this limit. One announces 1000001 and sends three bytes, so it
        // must be refused for the announced number and not for the missing bytes; the other
        // announces no length and really sends 1000001 bytes.
        http.MaxBodyBytes = 1000000;
        std::string err = errorOf(http, server.Url());
        // A part of the message is searched for, as the rest may carry details such as the limit.
        // The printed reply is cut to 80 characters because one row is a megabyte long.
        EXPECT_NE(err.find(c.expected), std::string::npos) << c.reply.substr(0, 80) << " -> " << err;
    }
}

// A status line of another version or with a code outside the five classes is no
// reply of HTTP/1.x: refused as the client's own error, never handed on as a status.
TEST(HttpClient, StatusLinesOfOtherVersionsOrCodesAreRefused)
{
    const std::string versao = "Resposta HTTP inválida (versão que não é HTTP/1.0 nem HTTP/1.1): ";
    const std::string codigo = "Resposta HTTP inválida (código de status fora de 100 a 599): ";
    struct Case { std::string reply, expected; };
    // 000, 099 and 042 have the right three digits and fail on their value alone. The rows that
    // begin with 100 Continue show that the status line after an interim reply is checked as
    // strictly as the first.
    const Case cases[] = {
        {"HTTP/1.1 000 Zero\r\nContent-Length: 2\r\n\r\nok", codigo + "HTTP/1.1 000 Zero"},
        {"HTTP/1.1 099 Quase\r\nContent-Length: 2\r\n\r\nok", codigo + "HTTP/1.1 099 Quase"},
        {"HTTP/1.1 600 Demais\r\nContent-Length: 2\r\n\r\nok", codigo + "HTTP/1.1 600 Demais"},
        {"HTTP/1.1 999\r\n\r\n", codigo + "HTTP/1.1 999"},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 042 X\r\n\r\n", codigo + "HTTP/1.1 042 X"},
        {"HTTP/1.5 200 OK\r\nContent-Length: 2\r\n\r\nok", versao + "HTTP/1.5 200 OK"},
        {"HTTP/1.2 200 OK\r\n\r\n", versao + "HTTP/1.2 200 OK"},
        {"HTTP/1.x 200 OK\r\n\r\n", versao + "HTTP/1.x 200 OK"},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.9 200 OK\r\n\r\n", versao + "HTTP/1.9 200 OK"},
    };
    for (const auto& c : cases) {
        ScriptedServer server({c.reply}, 0);
        THttpClient http;
        http.TimeoutSeconds = 5;
        EXPECT_EQ(errorOf(http, server.Url()), c.expected) << c.reply;
    }
    // The edges of what is taken: both versions, and the first and last codes.
    struct Good { const char* reply; int status; };
    // 599 is the last code taken. 100 is the first, and as an interim reply it is read past, so
    // the status handed back in that row is the 201 that follows it.
    for (const Good& g : {Good{"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", 200},
                          Good{"HTTP/1.1 599 Ultimo\r\nContent-Length: 2\r\n\r\nok", 599},
                          Good{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 201 Created\r\nContent-Length: 2\r\n\r\nok", 201}}) {
        ScriptedServer server({g.reply}, 0);
        THttpClient http;
        http.TimeoutSeconds = 5;
        THttpResponse r = http.Request("GET", server.Url(), {}, "");
        EXPECT_EQ(r.status, g.status) << g.reply;
        EXPECT_EQ(r.body, "ok") << g.reply;
    }
}

TEST(HttpClient, InterimRepliesAreReadPastAndRepeatedEqualLengthsAccepted)
{
    struct Case { std::string reply; int status; const char* body; };
    // Two interim replies in a row are skipped until a final one comes. In the last row 3 and 03
    // agree because lengths are compared as numbers, and the two spellings of the header name
    // count as the same header.
    const Case cases[] = {
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 200, "ok"},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
         "HTTP/1.1 201 Created\r\nContent-Length: 3\r\n\r\nabc",
         201, "abc"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\ncontent-length: 03\r\n\r\nabc", 200, "abc"},
    };
    for (const auto& c : cases) {
        ScriptedServer server({c.reply}, 0);
        THttpClient http;
        http.TimeoutSeconds = 5;
        THttpResponse r = http.Request("GET", server.Url(), {}, "");
        EXPECT_EQ(r.status, c.status) << c.reply;
        EXPECT_EQ(r.body, c.body) << c.reply;
        // The 103 reply in the second row carries a Link header; the headers of a skipped reply
        // must not mix with those of the final one. Header gives an empty text for a header that
        // is absent.
        EXPECT_EQ(r.Header("Link"), "") << "a header of an interim reply was kept";
    }
}

TEST(HttpClient, AResetConnectionIsAnErrorNotTheEndOfTheReply)
{
    // With neither a Content-Length nor chunks, the body lasts until the connection ends, so the
    // way it ends is all that tells a whole reply from a broken one.
    const std::string cut = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<resposta>metade";
    {
        ScriptedServer closed({cut}, 0);  // delimited by an orderly close: the whole reply
        THttpClient http;
        EXPECT_EQ(http.Request("GET", closed.Url(), {}, "").body, "<resposta>metade");
    }
    // The same bytes, ended by a reset. Taking this for the end of the body would hand half a
    // document to the caller as if it were complete.
    ScriptedServer reset({cut}, 50, true);
    THttpClient http;
    http.TimeoutSeconds = 5;
    std::string err = errorOf(http, reset.Url());
    EXPECT_NE(err.find("A conexão foi reiniciada por 127.0.0.1"), std::string::npos) << err;
}

TEST(HttpClient, ANameIsResolvedAsAStepOfTheExchange)
{
    ScriptedServer server({"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnome"}, 0);
    std::string url = server.Url();
    url.replace(url.find("127.0.0.1"), 9, "localhost");
    THttpClient http;
    http.TimeoutSeconds = 5;
    EXPECT_EQ(http.Request("GET", url, {}, "").body, "nome");
    http.DeadlineSeconds = 5;
    // The top-level domain .invalid is reserved and has no hosts, so the lookup fails without
    // depending on the names the network knows.
    std::string err = errorOf(http, "http://nome-que-nao-existe.invalid:9/");
    EXPECT_NE(err.find("O nome nome-que-nao-existe.invalid não foi resolvido"), std::string::npos) << err;
    // Nothing listens on the discard port: the refusal is told in Portuguese, as every other.
    err = errorOf(http, "http://127.0.0.1:9/");
    // rfind from position 0 can match at the start alone, which makes this a test of the prefix;
    // the reason after the last colon is left open.
    EXPECT_EQ(err.rfind("Não foi possível conectar a 127.0.0.1:9: ", 0), 0u) << err;
    EXPECT_EQ(errorOf(http, "ftp://127.0.0.1/"), "Esquema de endereço (URL) não suportado: ftp://127.0.0.1/");
}

TEST(HttpClient, ReadsChunksWithExtensionsAndTrailers)
{
    // The extension after "4;" is ignored and four bytes, "PIX-", are taken; the size "a" is
    // hexadecimal for ten, giving the digits; 0 ends the body and the trailer X-Fim is read past.
    // The reply is split between two chunks, so the second size line arrives in a later part.
    ScriptedServer server({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;nome=valor\r\nPIX-\r\n",
                           "a\r\n0123456789\r\n0\r\nX-Fim: 1\r\n\r\n"},
                          0);
    THttpClient http;
    EXPECT_EQ(http.Request("GET", server.Url(), {}, "").body, "PIX-0123456789");
}

TEST(HttpClient, TheDeadlineBoundsTheWholeExchange)
{
    // Each byte comes well within the step time-out, but the whole exchange does not end in time.
    std::vector<std::string> parts = {"HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n"};
    // Forty parts of one byte, 100 ms apart, take about 4 seconds against a deadline of 1. The
    // step time-out of 2 seconds starts again with each byte and so would not stop the exchange.
    for (int i = 0; i < 40; ++i) parts.emplace_back(1, 'x');
    ScriptedServer server(parts, 100);
    THttpClient http;
    http.TimeoutSeconds = 2;
    http.DeadlineSeconds = 1;
    std::string err = errorOf(http, server.Url());
    EXPECT_NE(err.find("excedeu o prazo de 1 segundo"), std::string::npos) << err;
}

namespace {

using TestCert = korvo::testsupport::LoopbackCert;

// Answers one TLS connection with "ok"; with a client CA it demands a client certificate.
struct TlsServer : korvo::testsupport::LoopbackHttpsServer {
    TlsServer(const TestCert& cert, const std::string& clientCA)
        : LoopbackHttpsServer(cert, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", clientCA)
    {
    }
    // Hides the base's Url(path), so tests call it without an argument and their requests go to
    // /pix.
    std::string Url() const { return LoopbackHttpsServer::Url("/pix"); }
};

class HttpsTest : public ::testing::Test {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    // Declared after temporaria_ because members are initialised in the order of their
    // declaration, and this one reads the folder's path from it.
    const std::filesystem::path dir_ = temporaria_.caminho;
};

} // namespace

TEST_F(HttpsTest, VerifiesTheServerAgainstTheTrustedCertificates)
{
    TestCert server(dir_.string(), "server");
    {
        TlsServer tls(server, "");
        THttpClient http;
        // The server's own certificate serves as the list of trusted ones, so no separate
        // authority has to be made.
        http.CAFile = server.certFile;
        THttpResponse r = http.Post(tls.Url(), {}, "x");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "ok");
    }
    {
        // A server that the trusted certificates do not vouch for is refused.
        TlsServer tls(server, "");
        TestCert other(dir_.string(), "other");
        THttpClient http;
        // The server presents the same certificate that was accepted above; the trusted list is
        // the one thing that changed, so the refusal can come from nothing else.
        http.CAFile = other.certFile;
        try {
            http.Post(tls.Url(), {}, "x");
            ADD_FAILURE() << "an unknown server was accepted";
        } catch (const EHttpError& e) {
            EXPECT_NE(std::string(e.what()).find("O certificado de 127.0.0.1 foi recusado"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
        }
    }
    {
        // A trusted certificate issued for another host is refused as well.
        TestCert elsewhere(dir_.string(), "elsewhere", "DNS:outro.example,IP:127.0.0.2");
        TlsServer tls(elsewhere, "");
        THttpClient http;
        http.CAFile = elsewhere.certFile;
        try {
            http.Post(tls.Url(), {}, "x");
            ADD_FAILURE() << "a certificate of another host was accepted";
        } catch (const EHttpError& e) {
            EXPECT_NE(std::string(e.what()).find("O certificado de 127.0.0.1 foi recusado"), std::string::npos) << e.what();
        }
    }
}

TEST_F(HttpsTest, RefusedHandshakesLeaveNoDescriptorBehind)
{
    TestCert server(dir_.string(), "server");
    TestCert other(dir_.string(), "other");
    // Counts the entries of /proc/self/fd, so it needs Linux. Reading the folder opens a
    // descriptor that is counted too, but it is there in both counts and cancels out.
    auto openDescriptors = [] {
        size_t n = 0;
        for (auto it = std::filesystem::directory_iterator("/proc/self/fd"); it != std::filesystem::directory_iterator(); ++it) ++n;
        return n;
    };
    // One round first, so that what OpenSSL sets up once is not taken for a leak.
    for (int round = 0; round < 2; ++round) {
        size_t before = openDescriptors();
        for (int i = 0; i < 20; ++i) {
            TlsServer tls(server, "");
            THttpClient http;
            http.CAFile = other.certFile;
            EXPECT_THROW(http.Post(tls.Url(), {}, "x"), EHttpError);
        }
        if (round == 1) {
            // The servers run in this same process, so equality requires both ends of the twenty
            // connections to be closed, the client's and the server's.
            EXPECT_EQ(openDescriptors(), before);
        }
    }
}

TEST_F(HttpsTest, PresentsTheClientCertificateWhenTheServerAsksForIt)
{
    TestCert server(dir_.string(), "server");
    TestCert client(dir_.string(), "client");
    {
        TlsServer tls(server, client.certFile);
        THttpClient http;
        http.CAFile = server.certFile;
        http.CertificateFile = client.certFile;
        http.PrivateKeyFile = client.keyFile;
        EXPECT_EQ(http.Post(tls.Url(), {}, "x").body, "ok");
        tls.Join();
        EXPECT_NE(tls.ClientSubject.find("CN=client"), std::string::npos);
    }
    {
        TlsServer tls(server, client.certFile);
        THttpClient http;
        http.CAFile = server.certFile;
        // No text is compared: under TLS 1.3 a client can finish its side of the handshake before
        // the server turns it down, so the failure may come up at a later step.
        EXPECT_THROW(http.Post(tls.Url(), {}, "x"), EHttpError);
    }
    auto read = [](const std::string& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    {
        // The same material held in memory.
        TlsServer tls(server, client.certFile);
        THttpClient http;
        http.CAFile = server.certFile;
        http.Certificate = read(client.certFile);
        http.PrivateKey = read(client.keyFile);
        EXPECT_EQ(http.Post(tls.Url(), {}, "x").body, "ok");
        tls.Join();
        EXPECT_NE(tls.ClientSubject.find("CN=client"), std::string::npos);
    }
    {
        // A PKCS#12 bundle with its password, as contents; a wrong password is refused.
        FILE* cf = std::fopen(client.certFile.c_str(), "r");
        X509* cert = PEM_read_X509(cf, nullptr, nullptr, nullptr);
        std::fclose(cf);
        FILE* kf = std::fopen(client.keyFile.c_str(), "r");
        EVP_PKEY* key = PEM_read_PrivateKey(kf, nullptr, nullptr, nullptr);
        std::fclose(kf);
        // The null pointer means no further certificates in the bundle, and the zeros leave the
        // algorithms, iteration counts and key type to OpenSSL's defaults.
        PKCS12* p12 = PKCS12_create("senha-pfx", "client", key, cert, nullptr, 0, 0, 0, 0, 0);
        unsigned char* der = nullptr;
        // Given a pointer to null, i2d_PKCS12 allocates the buffer itself and returns its length.
        // The bytes are copied with that length, since DER may hold zeros, and the buffer is
        // released with OPENSSL_free only after the copy.
        int len = i2d_PKCS12(p12, &der);
        std::string pfx(reinterpret_cast<char*>(der), static_cast<size_t>(len));
        OPENSSL_free(der);
        PKCS12_free(p12);
        EVP_PKEY_free(key);
        X509_free(cert);
        {
            TlsServer tls(server, client.certFile);
            THttpClient http;
            http.CAFile = server.certFile;
            http.PFX = pfx;
            http.KeyPassword = "senha-pfx";
            EXPECT_EQ(http.Post(tls.Url(), {}, "x").body, "ok");
            tls.Join();
            EXPECT_NE(tls.ClientSubject.find("CN=client"), std::string::npos);
        }
        TlsServer tls(server, client.certFile);
        THttpClient wrong;
        wrong.CAFile = server.certFile;
        wrong.PFX = pfx;
        wrong.KeyPassword = "outra";
        try {
            wrong.Post(tls.Url(), {}, "x");
            ADD_FAILURE() << "a wrong password opened the bundle";
        } catch (const EHttpError& e) {
            // The message is about loading the client's certificate, which tells a bundle that
            // does not open from a certificate that the server refuses.
            EXPECT_NE(std::string(e.what()).find("Não foi possível carregar o certificado do cliente"), std::string::npos) << e.what();
        }
    }
}

namespace {

using korvo::testsupport::LoopbackProxy;

// The port of a loopback URL ("http://127.0.0.1:port/...").
int portOf(const std::string& url) { return TUrl::Parse(url).port; }

// "proxy-user" with "pr0xy:S&nha", as Basic authentication sends them.
const std::string kProxyBasic = "Basic cHJveHktdXNlcjpwcjB4eTpTJm5oYQ==";

// Without credentials the user and password keep the client's defaults, and the tunnel request is
// expected to have no Proxy-Authorization. The password holds a colon of its own, which Basic
// allows because the first colon ends the user name.
void viaProxy(THttpClient& http, int port, bool credentials = true)
{
    http.ProxyHost = "127.0.0.1";
    http.ProxyPort = port;
    if (credentials) {
        http.ProxyUser = "proxy-user";
        http.ProxyPass = "pr0xy:S&nha";
    }
}

} // namespace

// The request reaches the server through the tunnel as it would directly; the
// proxy's credentials go on the CONNECT request alone.
TEST_F(HttpsTest, GoesThroughAProxysTunnelForHttpsAndHttp)
{
    TestCert server(dir_.string(), "server");
    for (bool credentials : {true, false}) {
        LoopbackProxy proxy(credentials ? kProxyBasic : "");
        TlsServer tls(server, "");
        THttpClient http;
        http.CAFile = server.certFile;
        viaProxy(http, proxy.Port(), credentials);
        THttpResponse r = http.Post(tls.Url(), {{"X-Teste", "1"}}, "x");
        tls.Join();
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "ok");
        const std::string target = "127.0.0.1:" + std::to_string(portOf(tls.Url()));
        // The whole head is compared, so a proxy header that leaked through the tunnel to the
        // server would fail here, as would a change in the order of the headers.
        EXPECT_EQ(tls.RequestHead, "POST /pix HTTP/1.1\r\nHost: " + target +
                                       "\r\nX-Teste: 1\r\nContent-Length: 1\r\nConnection: close");
        // Asserted, not just expected, because the next line reads the first element.
        ASSERT_EQ(proxy.Heads().size(), 1u);
        EXPECT_EQ(proxy.Heads()[0], "CONNECT " + target + " HTTP/1.1\r\nHost: " + target +
                                        (credentials ? "\r\nProxy-Authorization: " + kProxyBasic : std::string()));
    }
    LoopbackProxy proxy(kProxyBasic);
    korvo::testsupport::LoopbackHttpServer plain(korvo::testsupport::HttpReply(200, "<ok/>"));
    THttpClient http;
    viaProxy(http, proxy.Port());
    EXPECT_EQ(http.Post(plain.Url("/Cargas.svc"), {}, "corpo").body, "<ok/>");
    plain.Join();
    const std::string target = "127.0.0.1:" + std::to_string(portOf(plain.Url()));
    // Plain HTTP goes through CONNECT as well, so the server sees the path alone in the request
    // line and not the absolute URL that a forwarding proxy would be sent.
    EXPECT_EQ(plain.RequestHead, "POST /Cargas.svc HTTP/1.1\r\nHost: " + target + "\r\nContent-Length: 5\r\nConnection: close");
    EXPECT_EQ(plain.RequestBody, "corpo");
    ASSERT_EQ(proxy.Heads().size(), 1u);
    // 8 is the length of "CONNECT " with its space, so the comparison ends right after the
    // target's port.
    EXPECT_EQ(proxy.Heads()[0].substr(0, 8 + target.size()), "CONNECT " + target);
}

// A proxy that refuses, answers with what is no reply, or answers too much or
// too slowly ends the exchange as the client's own error, before the server is reached.
TEST(HttpProxy, RefusalsAndBadRepliesOfTheProxyAreTransportErrors)
{
    const std::string server = "https://127.0.0.1:9/pix";
    struct Case { std::vector<std::string> reply; bool credentials; std::string expected; };
    // The wording for 407 depends on whether credentials were sent: refused in the first row,
    // required in the second. A status without a reason is quoted as "(502)" with nothing after
    // it, an interim reply is skipped as with a server, and a redirect counts as a refusal and is
    // not followed. The empty list is a proxy that closes without sending a byte.
    const Case cases[] = {
        {{"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\nContent-Length: 0\r\n\r\n"}, true,
         "recusou o usuário e a senha (407 Proxy Authentication Required)"},
        {{"HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n"}, false,
         "exige usuário e senha (407 Proxy Authentication Required)"},
        {{"HTTP/1.1 403 Forbidden\r\nContent-Length: 3\r\n\r\nnao"}, true, "recusou o túnel para 127.0.0.1:9 (403 Forbidden)"},
        {{"HTTP/1.0 502\r\n\r\n"}, true, "recusou o túnel para 127.0.0.1:9 (502)"},
        {{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 301 Moved\r\nLocation: http://x/\r\n\r\n"}, true,
         "recusou o túnel para 127.0.0.1:9 (301 Moved)"},
        {{"SMTP ready\r\n\r\n"}, true, "não deu uma resposta válida ao pedido de túnel: Resposta HTTP inválida: SMTP ready"},
        {{"HTTP/2 200\r\n\r\n"}, true, "não deu uma resposta válida ao pedido de túnel: Resposta HTTP inválida: HTTP/2 200"},
        {{}, true, "não deu uma resposta válida ao pedido de túnel: A conexão foi fechada antes do cabeçalho da resposta"},
        {{"HTTP/1.1 200 OK\r\nX-Grande: " + std::string(1100000, 'a') + "\r\n\r\n"}, true,
         "não deu uma resposta válida ao pedido de túnel: O cabeçalho da resposta excede o tamanho admitido"},
    };
    for (const auto& c : cases) {
        ScriptedServer proxy(c.reply, 0);
        THttpClient http;
        http.TimeoutSeconds = 5;
        viaProxy(http, portOf(proxy.Url()), c.credentials);
        const std::string err = errorOf(http, server);
        EXPECT_EQ(err, "O proxy 127.0.0.1:" + std::to_string(portOf(proxy.Url())) + " " + c.expected)
            << (c.reply.empty() ? "" : c.reply[0].substr(0, 60));
        // The password must not turn up in the error text; searching for its beginning is enough.
        EXPECT_EQ(err.find("pr0xy"), std::string::npos);
    }
    // The time limits hold for the proxy's reply as for the server's.
    {
        // The status line is already a success, but the blank line that ends the head does not
        // come, so the tunnel must not be taken as open. At 100 ms a byte the head would run for
        // some 4 seconds, past the deadline of 1.
        std::vector<std::string> drip = {"HTTP/1.1 200 Connection established\r\n"};
        for (int i = 0; i < 40; ++i) drip.emplace_back(1, 'x');
        ScriptedServer proxy(drip, 100);
        THttpClient http;
        http.TimeoutSeconds = 2;
        http.DeadlineSeconds = 1;
        viaProxy(http, portOf(proxy.Url()));
        EXPECT_EQ(errorOf(http, server), "A troca com proxy 127.0.0.1:" + std::to_string(portOf(proxy.Url())) +
                                             " excedeu o prazo de 1 segundo");
    }
    {
        // Sends nothing and holds the connection for 1.5 seconds, longer than the step time-out of
        // 1. The silence must be told as a time-out, unlike the early close in the table above.
        ScriptedServer proxy({std::string()}, 1500);
        THttpClient http;
        http.TimeoutSeconds = 1;
        viaProxy(http, portOf(proxy.Url()));
        EXPECT_EQ(errorOf(http, server), "O servidor proxy 127.0.0.1:" + std::to_string(portOf(proxy.Url())) +
                                             " não respondeu a tempo");
    }
}

TEST(HttpProxy, SettingsThatNameNoProxyAreRefusedBeforeAnyConnection)
{
    struct Case { const char* host; int port; const char* user; const char* expected; };
    // 0 and 65536 lie just outside the valid ports. The host is a bare name or address, so a port,
    // a scheme or a space in it is refused. A colon in the user name would move the point where
    // Basic splits the name from the password.
    const Case cases[] = {
        {"127.0.0.1", 0, "", "A porta do proxy é inválida: 0"},
        {"127.0.0.1", 65536, "", "A porta do proxy é inválida: 65536"},
        {"proxy:3128", 3128, "", "O endereço do proxy é inválido: proxy:3128"},
        {"http://proxy", 3128, "", "O endereço do proxy é inválido: http://proxy"},
        {"proxy interno", 3128, "", "O endereço do proxy é inválido: proxy interno"},
        {"127.0.0.1", 3128, "dominio:usuario", "O usuário do proxy não pode conter \":\""},
    };
    for (const auto& c : cases) {
        THttpClient http;
        http.ProxyHost = c.host;
        http.ProxyPort = c.port;
        http.ProxyUser = c.user;
        EXPECT_EQ(errorOf(http, "https://127.0.0.1:9/pix"), c.expected) << c.host;
    }
    // An address of IPv6, bare or in brackets, is a host; nothing listens on port 9.
    for (const char* host : {"::1", "[::1]"}) {
        THttpClient http;
        http.ProxyHost = host;
        http.ProxyPort = 9;
        // Both spellings must end as one form in the message, with a single pair of brackets that
        // keeps the address apart from the port.
        EXPECT_EQ(errorOf(http, "https://127.0.0.1:9/pix").rfind("Não foi possível conectar ao proxy [::1]:9: ", 0), 0u) << host;
    }
}
