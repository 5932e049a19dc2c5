// A SOAP reply of hostile shape through a client with a short deadline: the
// seconds the call keeps its caller, beside the same reply with unprefixed
// attributes. No database: the reply comes from a server on the loopback.
//
// The shape: `levels` nested elements, each declaring `each` namespaces,
// then as many siblings as fill the reply to `kib` KiB, each with 999
// attributes of the outermost prefix (or unprefixed). KORVO_BENCH_PRAZO sets the
// client's deadline in seconds (6 unless set). The label is how the call
// ended: "lida" (the return value read) or the error it raised. BM_SoapCorpoComum reads an
// ordinary body without a deadline and with one.
#include "soap/Registry.h"
#include "soap/SoapClient.h"
#include "soap/XmlSerializer.h"
#include "tests/support/SoapTestSupport.h"

#include <benchmark/benchmark.h>

#include <QXmlStreamReader>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using namespace korvo::soap;

const TMethodDesc kMetodos[] = {{"Texto", nullptr, 0, {Kind::String}}};
const TIntfInfo kInterface = {"IBenchSoap", kMetodos, 1};

constexpr int kAtributos = 999;

std::string Resposta(int levels, int each, std::size_t bytes, bool prefixados)
{
    std::string abre, fecha, irmao = "<y";
    for (int n = 0; n < levels; ++n) {
        abre += "<x";
        for (int k = 0; k < each; ++k)
            abre += " xmlns:n" + std::to_string(n) + "_" + std::to_string(k) + "=\"urn:n\"";
        abre += ">";
        fecha += "</x>";
    }
    for (int k = 0; k < kAtributos; ++k) irmao += std::string(prefixados ? " n0_0:a" : " a") + std::to_string(k) + "=\"1\"";
    irmao += "/>";
    const std::string inicio =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
        "<NS1:TextoResponse xmlns:NS1=\"urn:bench/\"><return>ok</return>" + abre;
    const std::string fim = fecha + "</NS1:TextoResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    // The siblings' count is the prefixed reply's, so both replies hold the same elements.
    const std::size_t irmaoPrefixado = irmao.size() + (prefixados ? 0 : kAtributos * std::string("n0_0:").size());
    const std::size_t fixo = inicio.size() + fim.size();
    const std::size_t irmaos = bytes > fixo ? (bytes - fixo + irmaoPrefixado - 1) / irmaoPrefixado : 0;
    std::string xml = inicio;
    xml.reserve(fixo + irmaos * irmao.size());
    for (std::size_t i = 0; i < irmaos; ++i) xml += irmao;
    return xml + fim;
}

void Chama(benchmark::State& state, bool prefixados)
{
    static const bool registrada = [] {
        InvRegistry().RegisterInterface(kInterface, "urn:bench/", "utf-8");
        return true;
    }();
    (void)registrada;
    const char* prazo = std::getenv("KORVO_BENCH_PRAZO");
    const std::string xml = Resposta(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                     static_cast<std::size_t>(state.range(2)) << 10, prefixados);
    std::string como;
    for (auto _ : state) {
        korvo::testsupport::LoopbackHttpServer servidor(korvo::testsupport::HttpReply(200, xml));
        THTTPRIO rio(kInterface, servidor.Url());
        rio.DeadlineSeconds = prazo ? std::atoi(prazo) : 6;
        std::string texto;
        try {
            rio.Call("Texto", {}, &texto);
            como = texto == "ok" ? "lida" : "lida sem o valor";
        } catch (const ESOAPError& e) {
            como = e.what();
        }
    }
    state.counters["reply_mib"] = static_cast<double>(xml.size()) / (1 << 20);
    state.SetLabel(como);
}

// An ordinary reply's body, records of a few fields with an attribute or
// two, read with no deadline and with one (the clock looked at on each
// element and attribute).
void BM_SoapCorpoComum(benchmark::State& state)
{
    std::string xml = "<Body xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><r xmlns:ns1=\"urn:itens\">";
    for (int i = 0; i < 20000; ++i)
        xml += "<Item xsi:type=\"ns1:Item\" id=\"i" + std::to_string(i) + "\"><Codigo>" + std::to_string(i) +
               "</Codigo><Nome>Produto " + std::to_string(i) + "</Nome><Valor>12.50</Valor></Item>";
    xml += "</r></Body>";
    const QString texto = QString::fromStdString(xml);
    std::size_t tokens = 0;
    for (auto _ : state) {
        QXmlStreamReader r(texto);
        r.readNextStartElement();
        TDeadline prazo;
        if (state.range(0)) prazo = std::chrono::steady_clock::now() + std::chrono::hours(1);
        tokens += ReadFragment(r, prazo).size();
    }
    benchmark::DoNotOptimize(tokens);
    state.counters["reply_mib"] = static_cast<double>(xml.size()) / (1 << 20);
}

void BM_SoapRespostaHostil(benchmark::State& state) { Chama(state, true); }
void BM_SoapRespostaSemPrefixo(benchmark::State& state) { Chama(state, false); }

} // namespace

BENCHMARK(BM_SoapCorpoComum)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// {levels, each, KiB}: 2.79 MiB and 7.04 MiB of 999 declarations per
// element, and 7.04 MiB within the reader's bounds (900 declarations in
// scope, 902 with the envelope's and the operation's).
void Formas(benchmark::internal::Benchmark* b)
{
    b->Args({100, 999, 2857})->Args({250, 999, 7209})->Args({9, 100, 7209});
    b->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}
BENCHMARK(BM_SoapRespostaHostil)->Apply(Formas);
BENCHMARK(BM_SoapRespostaSemPrefixo)->Apply(Formas);
