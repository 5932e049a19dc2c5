/*
 * Tests the SOAP units for fiscal and transport documents from four sides: what they register,
 * what they put on the wire, how replies are read, and who frees the objects. A global test
 * environment registers the units in a fixed order before the tests run and records how far each
 * step grew the registry, since name lookups depend on that order. Round-trip tests prepare a
 * reply, start a loopback server, call through a client and compare the captured request after
 * Join. Parse-only tests feed text straight to THTTPRIO, without a server. The shared fixture
 * compares the count of live remotable objects before and after a test, so ownership mistakes show
 * up in parsing tests as well.
 */
#include "ATMService.h"
#include "CTeService.h"
#include "CargasService.h"
#include "CepService.h"
#include "CopiaService.h"
#include "InvoiceCareService.h"
#include "LeitorCarnesService.h"
#include "MDFeService.h"
#include "NFeService.h"
#include "SDMService.h"
#include "SMPProdService.h"
#include "SMPService.h"
#include "SiviraFullService.h"
#include "TransacionalService.h"
#include "VisiLogRotasService.h"
#include "WSCargas.h"
#include "WSDocuments.h"

#include "soap/Registry.h"
#include "soap/SoapClient.h"
#include "soap/XmlSerializer.h"
#include "support/SoapTestSupport.h"
#include "support/TlsTestSupport.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

using namespace korvo;
using namespace korvo::soap;
using korvo::testsupport::CanonicalXml;
using korvo::testsupport::HttpReply;
using korvo::testsupport::LoopbackHttpServer;

namespace {

// These strings are spliced into envelopes built by hand. The encoding namespace is needed just
// for the rpc services, as the encodingStyle value and for typed arrays.
const std::string kEnv = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string kXsi = "http://www.w3.org/2001/XMLSchema-instance";
const std::string kEnc = "http://schemas.xmlsoap.org/soap/encoding/";

// What each unit adds to the type registry, measured as the units register
// in load order, the cargo unit first.
struct Added { size_t classes, types, props; };
// Filled during environment set-up, keyed by the label passed to step. The cargo entry is recorded
// as well, but the table in the first test compares the units loaded after it.
std::map<std::string, Added> g_added;

// GoogleTest runs the SetUp of a global environment before the first test, so a test may rely on
// the whole registry being loaded even when it is run alone through a filter.
class LoadOrder : public ::testing::Environment {
public:
    void SetUp() override
    {
        auto& reg = RemClassRegistry();
        // Takes the three registry counts, runs the registration and stores the differences. The
        // subtraction is on size_t, so it relies on a registration not making a count smaller; a
        // drop would wrap to a huge number.
        auto step = [&](const char* unit, const std::function<void()>& f) {
            size_t c = reg.ClassCount(), t = reg.TypeCount(), p = reg.PropNameCount();
            f();
            g_added[unit] = {reg.ClassCount() - c, reg.TypeCount() - t, reg.PropNameCount() - p};
        };
        // Cargo has to come first. Several records and arrays share an XML name with this unit,
        // and a lookup by name answers with the type registered first, so moving this line changes
        // the results expected in the lookup test as well as the counts.
        step("cargo", [] { cargo::RegisterCargasService(); });
        step("nfe", [] { nfe::RegisterNFeService(); });
        step("cte", [] { cte::RegisterCTeService(); });
        step("mdfe", [] { mdfe::RegisterMDFeService(); });
        step("apisullogprod", [] { apisullogprod::RegisterSMPProdService(); });
        step("apisullog", [] { apisullog::RegisterSMPService(); });
        step("ravex", [] { ravex::RegisterSiviraFullService(); });
        step("invoicecare", [] { invoicecare::RegisterInvoiceCareService(); });
        step("visilog", [] { visilog::RegisterVisiLogRotasService(); });
        step("pamcard", [] { pamcard::RegisterTransacionalService(); });
        step("ctf", [] { ctf::RegisterCopiaService(); });
        step("safetrace", [] { safetrace::RegisterLeitorCarnesService(); });
        step("cep", [] { cep::RegisterCepService(); });
        step("mde", [] { mde::RegisterSDMService(); });
        step("atm", [] { atm::RegisterATMService(); });
        // Runs the joint registration after the single ones. The table expects zeros for this
        // step, which holds the units to the rule that registering twice adds nothing.
        step("again", [] { documents::RegisterDocumentServices(); });
    }
};
// The initializer exists for its side effect: the environment must be added before the tests are
// run. GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] const auto* const g_env = ::testing::AddGlobalTestEnvironment(new LoadOrder);

// Builds the XML namespace of a data contract from the dotted name of its server-side namespace.
// Dc("VUD.WebService") gives the base followed by /2004/07/VUD.WebService. The match is by exact
// text, so case and dots matter.
std::string Dc(const std::string& path) { return std::string(nfe::DataContractNamespaceBase) + "/2004/07/" + path; }

// Fixture that turns each test using it into a leak check as well, by comparing the number of live
// remotable objects around the test body.
class DocumentsTest : public ::testing::Test {
protected:
    // The count is taken as a baseline instead of being expected to be zero, so objects that were
    // alive before the test do not disturb the result.
    void SetUp() override { live_ = TRemotable::LiveCount(); }
    void TearDown() override
    {
        // The observers set in the ownership tests capture a local vector by reference. Clearing
        // the observer here covers a test that returned early from a failed ASSERT, which would
        // otherwise leave a callback writing to a dead vector.
        TRemotable::SetDestroyObserver(nullptr);
        // The locals of the test body are already destroyed when TearDown runs, so replies,
        // requests and clients held there must have released what they own. A higher count means
        // something survived, a lower one that something was counted out twice.
        EXPECT_EQ(TRemotable::LiveCount(), live_) << "objects leaked or freed twice";
    }
    long live_ = 0;
};

// Declares the prefixes s and i for the body, which is why callers can write s:Fault or i:nil
// without declaring them. The body is inserted as it is, with no escaping, so the caller has to
// supply XML text.
std::string Envelope(const std::string& body)
{
    return "<s:Envelope xmlns:s=\"" + kEnv + "\" xmlns:i=\"" + kXsi + "\"><s:Body>" + body + "</s:Body></s:Envelope>";
}

// A document-style reply: <op>Response in the namespace given, holding <op>Result.
std::string DocReply(const std::string& ns, const std::string& op, const std::string& inner, const std::string& decls = {})
{
    // The default namespace sits on the Response element, so unprefixed content of inner falls
    // into the service namespace. Prefixed content needs its declarations in decls, which is glued
    // directly behind the Result name and must therefore begin with a space. With op "getRotas"
    // and inner "x" the core is getRotasResponse holding getRotasResult holding x.
    return Envelope("<" + op + "Response xmlns=\"" + ns + "\"><" + op + "Result" + decls + ">" + inner + "</" + op +
                    "Result></" + op + "Response>");
}

// Finds an operation by its exact name in the method table of the interface. The reference points
// into that table and owns nothing. With a repeated name the first entry wins.
const TMethodDesc& Method(const TIntfInfo& intf, const std::string& name)
{
    for (int i = 0; i < intf.methodCount; ++i)
        if (name == intf.methods[i].name) return intf.methods[i];
    // Throwing makes a misspelt operation fail the test at once, with the name in the message,
    // instead of handing back a descriptor that belongs to something else.
    throw std::runtime_error("no operation " + name);
}

} // namespace

// Checks the growth recorded by the environment. Because the numbers are differences, they depend
// on what was loaded earlier: a type already registered by a previous unit would not count again.
TEST_F(DocumentsTest, EveryUnitRegistersItsTypesOnceInLoadOrder)
{
    struct Row { const char* unit; Added expected; };
    // Columns are classes, types and property names. The two risk-management units both add 88, 19
    // and 29, so the second one brings its own classes and does not reuse those of the first. Rows
    // of zeros belong to units that leave these three counts unchanged, which says nothing about
    // their interfaces.
    const Row rows[] = {
        {"nfe", {174, 80, 32}},        {"cte", {238, 111, 53}},    {"mdfe", {94, 49, 21}},
        {"apisullogprod", {88, 19, 29}}, {"apisullog", {88, 19, 29}}, {"ravex", {35, 16, 6}},
        {"invoicecare", {0, 2, 0}},    {"visilog", {0, 0, 0}},     {"pamcard", {2, 1, 1}},
        {"ctf", {4, 0, 0}},            {"safetrace", {0, 0, 0}},   {"cep", {1, 1, 0}},
        {"mde", {1, 1, 0}},            {"atm", {0, 0, 0}},         {"again", {0, 0, 0}},
    };
    for (const auto& r : rows) {
        // Must precede the subscript below. operator[] would insert a zeroed entry for a missing
        // unit, and a row that expects zeros would then pass although its step had not run.
        ASSERT_TRUE(g_added.count(r.unit)) << r.unit;
        const Added& a = g_added[r.unit];
        EXPECT_EQ(a.classes, r.expected.classes) << r.unit;
        EXPECT_EQ(a.types, r.expected.types) << r.unit;
        EXPECT_EQ(a.props, r.expected.props) << r.unit;
    }
}

// Compares the interface registry with a table holding one operation per port as a sample for the
// action, together with the number of operations and of registered method and parameter details.
TEST_F(DocumentsTest, InterfacesWithTheirNamespacesActionsAndStyles)
{
    // The fields ops, methodInfos and paramInfos count different things: entries in the method
    // table of the interface, and extra registrations attached to it. A port may have many
    // operations and no extra registration.
    struct Row {
        const TIntfInfo* intf; std::string ns; int ops; const char* encoding; bool document; const char* op;
        std::string action; size_t methodInfos, paramInfos;
    };
    // Copying the constants into std::string lets the rows below join them with + to build the
    // expected actions.
    const std::string cteNs = cte::ServiceNamespace, nfeNs = nfe::ServiceNamespace, mdfeNs = mdfe::ServiceNamespace;
    const std::string smpNs = apisullog::ServiceNamespace, rvNs = ravex::ServiceNamespace;
    // Actions come in three shapes. The cte, nfe, mdfe and risk-management ports use namespace,
    // contract name, slash and operation. The trip monitoring namespace has no closing slash, so
    // its row adds one. The rpc ports use a # before the operation. An empty action is expected
    // for the plain HTTP ports and for two of the SOAP ports.
    const Row rows[] = {
        {&cte::ICTeInfo, cteNs, 42, "utf-8", true, "BuscarCTes", cteNs + "ICTe/BuscarCTes", 42, 110},
        {&nfe::INFeInfo, nfeNs, 34, "utf-8", true, "VincularNotaFiscal", nfeNs + "INFe/VincularNotaFiscal", 34, 82},
        {&mdfe::IMDFeInfo, mdfeNs, 11, "utf-8", true, "BuscarMDFes", mdfeNs + "IMDFe/BuscarMDFes", 11, 28},
        {&apisullogprod::ISMPInfo, smpNs, 12, "utf-8", true, "InsereSMP", smpNs + "ISMP/InsereSMP", 12, 23},
        {&apisullog::ISMPInfo, smpNs, 12, "utf-8", true, "InserePreSMP", smpNs + "ISMP/InserePreSMP", 12, 23},
        {&ravex::SiviraFullWebServiceSoapInfo, rvNs, 27, "utf-8", true, "Autenticar", rvNs + "/Autenticar", 0, 0},
        {&ravex::SiviraFullWebServiceHttpGetInfo, rvNs, 11, "utf-8", false, "Autenticar", "", 0, 0},
        {&ravex::SiviraFullWebServiceHttpPostInfo, rvNs, 11, "utf-8", false, "Autenticar", "", 0, 0},
        {&invoicecare::InvoiceCareServicesSoapInfo, invoicecare::ServiceNamespace, 2, "utf-8", true, "ObterDadosNFe",
         std::string(invoicecare::ServiceNamespace) + "ObterDadosNFe", 0, 0},
        {&visilog::VisiLog_Rotas_PRO_WSSoapInfo, visilog::ServiceNamespace, 3, "utf-8", true, "getRotasPer",
         std::string(visilog::ServiceNamespace) + "getRotasPer", 0, 0},
        {&pamcard::WSTransacionalInfo, pamcard::ServiceNamespace, 1, "", true, "execute", "", 1, 2},
        {&ctf::WsCopiaSoapInfo, ctf::ServiceNamespace, 2, "utf-8", true, "RecuperarCopia",
         std::string(ctf::ServiceNamespace) + "RecuperarCopia", 0, 0},
        {&safetrace::LeitorCarnesWSInfo, safetrace::ServiceNamespace, 1, "UTF-8", true, "xml", "", 0, 0},
        {&cep::ISDMCepInfo, "urn:U_SDM-ISDMCep", 9, "utf-8", false, "ConsultaCep", "urn:U_SDM-ISDMCep#ConsultaCep", 0, 0},
        {&mde::ISDMInfo, "urn:U_SDM-ISDM", 9, "utf-8", false, "XmlArmazenado", "urn:U_SDM-ISDM#XmlArmazenado", 0, 0},
        {&atm::ATMWebSvrPortTypeInfo, "urn:ATMWebSvr", 7, "ISO-8859-1", false, "averbaNFe20", "urn:ATMWebSvr#averbaNFe20", 0, 0},
    };
    auto& inv = InvRegistry();
    for (const auto& r : rows) {
        const std::string name = r.intf->name;
        // ASSERT stops here for an interface that is not registered, because the registry
        // questions below would have no meaningful answer for it.
        ASSERT_TRUE(inv.IsRegistered(*r.intf)) << name;
        EXPECT_EQ(r.intf->methodCount, r.ops) << name;
        EXPECT_EQ(inv.Namespace(*r.intf), r.ns) << name;
        EXPECT_EQ(inv.WSDLEncoding(*r.intf), r.encoding) << name;
        EXPECT_EQ(inv.HasInvokeOption(*r.intf, ioDocument), r.document) << name;
        // Expected to be true for the rows with an empty action too: an empty action is a
        // registered value, not a missing one. The later tests show it being sent as a pair of
        // quotes.
        EXPECT_TRUE(inv.HasDefaultSOAPAction(*r.intf)) << name;
        EXPECT_EQ(inv.SOAPAction(*r.intf, r.op), r.action) << name;
        EXPECT_EQ(inv.MethodInfoCount(*r.intf), r.methodInfos) << name;
        EXPECT_EQ(inv.ParamInfoCount(*r.intf), r.paramInfos) << name;
    }
    // Operation order and names the peers spell so.
    EXPECT_STREQ(cte::ICTeInfo.methods[0].name, "BuscarAverbacaoCTes");
    // Index 41 is the last of the 42 operations counted above, as 33 is of 34 and 10 is of 11.
    // Together with the first entry this catches an operation that was inserted or dropped and
    // moved the rest.
    EXPECT_STREQ(cte::ICTeInfo.methods[41].name, "EnviarCTe");
    EXPECT_STREQ(nfe::INFeInfo.methods[33].name, "VincularNotaFiscal");
    EXPECT_STREQ(mdfe::IMDFeInfo.methods[10].name, "AtualizarSituacaoMDFeAquaviario");
    EXPECT_STREQ(apisullog::ISMPInfo.methods[4].name, "InserePontoSMP");
    EXPECT_STREQ(ravex::SiviraFullWebServiceHttpGetInfo.methods[10].name, "CancelarViagemPlanejada");
    EXPECT_EQ(Method(atm::ATMWebSvrPortTypeInfo, "averbaATM").paramCount, 49);
    // Kind::None is how the table describes an operation that returns nothing, so callers can tell
    // it from one whose result happens to be empty.
    EXPECT_EQ(Method(ravex::SiviraFullWebServiceSoapInfo, "GravarLog").result.kind, Kind::None);
    EXPECT_EQ(Method(mde::ISDMInfo, "XmlArmazenado").result.kind, Kind::Byte);
    // Parameter positions count from zero. The mode decides the direction: an out parameter is
    // filled from the reply, while a var parameter is sent first and then overwritten.
    EXPECT_EQ(Method(cep::ISDMCepInfo, "AS_GetRecords").params[6].mode, pmOut);
    EXPECT_EQ(Method(cep::ISDMCepInfo, "AS_GetRecords").params[5].mode, pmVar);
    // The header registration names ctf::SoapLogin by its class address. A lookup of the same XML
    // name in the class registry gives SoapLogin2 instead, as the lookup test shows, so the two
    // classes must not be exchanged here.
    auto headers = inv.HeaderClasses(ctf::WsCopiaSoapInfo);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].cls, &ctf::SoapLogin::SoapInfo);
    EXPECT_EQ(headers[0].name, "SoapLogin");
    EXPECT_EQ(headers[0].ns, ctf::ServiceNamespace);
    EXPECT_FALSE(headers[0].required);
}

// Samples the details attached to single parameters: the namespace of their content, the element
// name of array items and the option flags that steer how they are written and read.
TEST_F(DocumentsTest, ParameterRegistrationsOfTheDocumentServices)
{
    // When registered is false the remaining columns are fillers, because the loop moves on before
    // looking at them.
    struct Case { const TIntfInfo* intf; const char* op; const char* param; bool registered; std::string ns; const char* item; int flags; };
    const std::string arrays = cte::SerializationArraysNamespace, msg = cte::MessageNamespace;
    // A return value is looked up like a parameter, under the name of its result element, such as
    // BuscarCTesResult or return. The item column is filled where a list wraps named items:
    // chavesCTe uses string, which is the a:string element seen in the key request further down.
    const Case cases[] = {
        {&cte::ICTeInfo, "BuscarCTes", "protocolo", true, Dc("Dominio.ObjetosDeValor.WebService.Carga"), "", 4},
        {&cte::ICTeInfo, "BuscarCTes", "tipoDocumentoRetorno", true, Dc("Dominio.ObjetosDeValor.Embarcador.Enumeradores"), "", 0},
        {&cte::ICTeInfo, "BuscarCTes", "inicio", false, "", "", 0},
        {&cte::ICTeInfo, "BuscarCTes", "BuscarCTesResult", true, Dc("VUD.WebService"), "", 4},
        {&cte::ICTeInfo, "IntegrarDadosCTesAnteriores", "Ctes", true, Dc("Dominio.ObjetosDeValor.Embarcador.CTe"), "CTe", 4},
        {&cte::ICTeInfo, "IntegrarCTesAnteriores", "TokensXMLCtes", true, Dc("Dominio.ObjetosDeValor.Embarcador.CTe"), "TokenCte", 4},
        {&cte::ICTeInfo, "RetornarIntegracaoPagamento", "retornoIntegracaoPagamento", true,
         Dc("Dominio.ObjetosDeValor.Embarcador.Escrituracao"), "", 4},
        {&cte::ICTeInfo, "VerificarSituacaoCTe", "chavesCTe", true, arrays, "string", 4},
        {&cte::ICTeInfo, "EnviarArquivoXMLCTe", "arquivo", true, msg, "", 0},
        {&cte::ICTeInfo, "AnularCTe", "valorCTeSustituicao", false, "", "", 0},
        {&cte::ICTeInfo, "AnularCTe", "observacaoCTeSustituicao", true, "", "", 4},
        {&cte::ICTeInfo, "EnviarCTe", "cte", true, Dc("Dominio.ObjetosDeValor.Embarcador.CTe"), "", 4},
        {&nfe::INFeInfo, "EnviarImagemCanhoto", "dataEntregaNotaCliente", true, "", "", 4},
        {&nfe::INFeInfo, "EnvioNFeColeta", "taraContainer", false, "", "", 0},
        {&nfe::INFeInfo, "EnvioNFeColeta", "listaLacres", true, arrays, "string", 4},
        {&nfe::INFeInfo, "VincularNotaFiscal", "listaNotasFiscaisChaves", true, Dc("Dominio.ObjetosDeValor.Embarcador.NFe"), "NotaFiscalChave", 4},
        {&nfe::INFeInfo, "RemoverNotaFiscal", "notaFiscal", true, Dc("Dominio.ObjetosDeValor.WebService.Carga"), "", 4},
        {&nfe::INFeInfo, "IntegrarNotasFiscaisComAverbacaoeValePedagio", "ValePedagio", true, Dc("Dominio.ObjetosDeValor.MDFe"), "", 4},
        {&nfe::INFeInfo, "BuscarCanhoto", "protocolo", false, "", "", 0},
        {&nfe::INFeInfo, "EnviarXMLNotaFiscal", "arquivo", true, msg, "", 0},
        {&mdfe::IMDFeInfo, "AtualizarSituacaoMDFeAquaviario", "statusMDFe", true, Dc("Dominio.Enumeradores"), "", 0},
        {&mdfe::IMDFeInfo, "AtualizarSituacaoMDFeAquaviario", "dataEvento", false, "", "", 0},
        {&mdfe::IMDFeInfo, "SolicitarEmissaoMDFe", "mdfeManual", true, Dc("Dominio.ObjetosDeValor.WebService.MDFe"), "", 4},
        {&apisullog::ISMPInfo, "InserePontoSMP", "listPontoSMP", true, Dc("ApisulLog.Integracao.Modelo"), "SMPPontoModeloIntegracao", 4},
        {&apisullog::ISMPInfo, "InserePontoSMP", "idSMP", false, "", "", 0},
        {&apisullog::ISMPInfo, "InserePreSMP", "token", false, "", "", 0},
        {&apisullog::ISMPInfo, "InserePreSMP", "InserePreSMPResult", true, Dc("ApisulLog.Negocio.Integracao.Modelo.Retorno"), "", 4},
        {&apisullogprod::ISMPInfo, "BuscaListaSMP", "BuscaListaSMPResult", true, Dc("ApisulLog.Integracao.Modelo.Retorno"), "", 4},
        {&pamcard::WSTransacionalInfo, "execute", "arg0", true, "", "", 8},
        {&pamcard::WSTransacionalInfo, "execute", "return", true, "", "fields", 8},
    };
    for (const auto& c : cases) {
        auto pi = InvRegistry().ParamInfo(*c.intf, c.op, c.param);
        // The lookup result is tested as a bool, so the absence of a registration is checked as
        // strictly as its presence. ASSERT protects the dereferences that follow.
        ASSERT_EQ(bool(pi), c.registered) << c.op << "." << c.param;
        // Reached with an empty result just when the row expected none, so there is nothing
        // further to compare.
        if (!pi) continue;
        EXPECT_EQ(pi->ns, c.ns) << c.op << "." << c.param;
        EXPECT_EQ(pi->itemName, c.item) << c.op << "." << c.param;
        EXPECT_EQ(pi->flags, c.flags) << c.op << "." << c.param;
    }
    // The method entry carries the name of the result element. It has to agree with the name used
    // for the return value in the parameter table above, or the flags of the result would be
    // registered under another name.
    auto mi = InvRegistry().MethodInfo(cte::ICTeInfo, "BuscarCTes");
    ASSERT_TRUE(mi);
    EXPECT_EQ(mi->returnName, "BuscarCTesResult");
    EXPECT_EQ(mi->flags, 5);
    auto ex = InvRegistry().MethodInfo(pamcard::WSTransacionalInfo, "execute");
    ASSERT_TRUE(ex);
    EXPECT_EQ(ex->returnName, "return");
    EXPECT_EQ(ex->flags, xoOptional | xoUnqualified);
    // This port has no method entries at all, as the count of 0 in the interface table shows. The
    // name expected here is the operation name with Result added, so it does not depend on such an
    // entry.
    EXPECT_EQ(InvRegistry().ReturnName(ravex::SiviraFullWebServiceSoapInfo, "Autenticar"), "AutenticarResult");
}

// Looks at both directions of the registry. Several classes may share one XML name, so going from
// name to class gives the first one registered, while going from class to name gives the entry of
// that very class.
TEST_F(DocumentsTest, LookupsByNamespaceAndNameKeepTheLoadOrder)
{
    auto& reg = RemClassRegistry();
    struct Case { std::string ns; const char* name; const TClassInfo* cls; };
    // The expected classes show who came first for a name. Endereco, Empresa and Observacao
    // resolve to cargo classes, and SMPModeloIntegracao resolves to the production risk-management
    // unit, because that one is loaded before its twin.
    const Case cases[] = {
        // Records shared in shape with the cargo unit: the cargo class was registered first.
        {Dc("Dominio.ObjetosDeValor.Embarcador.Localidade"), "Endereco", &cargo::Endereco2::SoapInfo},
        {Dc("Dominio.ObjetosDeValor"), "Empresa", &cargo::Empresa4::SoapInfo},
        // The service's own records.
        {Dc("Dominio.ObjetosDeValor.Embarcador.NFe"), "TokenNF", &nfe::TokenNF2::SoapInfo},
        {Dc("Dominio.ObjetosDeValor.MDFe"), "ValePedagio", &nfe::ValePedagio2::SoapInfo},
        {Dc("Dominio.ObjetosDeValor.WebService.CTe"), "CamposCCe", &cte::CamposCCe2::SoapInfo},
        {Dc("Dominio.ObjetosDeValor.CTe"), "Observacao", &cargo::Observacao4::SoapInfo},
        {Dc("Dominio.ObjetosDeValor.WebService.MDFe"), "MDFeManual", &mdfe::MDFeManual2::SoapInfo},
        {Dc("ApisulLog.Integracao.Modelo"), "SMPModeloIntegracao", &apisullogprod::SMPModeloIntegracao2::SoapInfo},
        {ravex::ServiceNamespace, "Retorno", &ravex::Retorno2::SoapInfo},
        {ravex::ServiceNamespace, "ReturnDataset", &ravex::ReturnDataset::SoapInfo},
        {"urn:ActionWebService", "CepStruct", &cep::CepStruct::SoapInfo},
        {"urn:U_SDM", "NFeStruct", &mde::NFeStruct::SoapInfo},
        {ctf::ServiceNamespace, "SoapLogin", &ctf::SoapLogin2::SoapInfo},
    };
    // Addresses are compared, so a class with the same name and the same fields from another unit
    // does not pass.
    for (const auto& c : cases) EXPECT_EQ(reg.ClassByXMLName(c.ns, c.name), c.cls) << c.ns << " " << c.name;
    // Each class answers with its own entry.
    EXPECT_EQ(*reg.ClassXMLName(nfe::Endereco2::SoapInfo), (TXMLName{Dc("Dominio.ObjetosDeValor.Embarcador.Localidade"), "Endereco"}));
    // nfe::Empresa2 still answers with the name Empresa although the lookup by that name gives the
    // cargo class. This is what lets a unit write its own objects under the shared name.
    EXPECT_EQ(*reg.ClassXMLName(nfe::Empresa2::SoapInfo), (TXMLName{Dc("Dominio.ObjetosDeValor"), "Empresa"}));
    EXPECT_EQ(*reg.ClassXMLName(nfe::NotaFiscal2::SoapInfo), (TXMLName{Dc("Dominio.ObjetosDeValor.Embarcador.NFe"), "NotaFiscal"}));
    // Two classes of one unit have the same element name CTe and differ by namespace alone, so a
    // lookup always needs both parts.
    EXPECT_EQ(*reg.ClassXMLName(cte::CTe2::SoapInfo), (TXMLName{Dc("Dominio.ObjetosDeValor.WebService.CTe"), "CTe"}));
    EXPECT_EQ(*reg.ClassXMLName(cte::CTe::SoapInfo), (TXMLName{Dc("Dominio.ObjetosDeValor.Embarcador.CTe"), "CTe"}));
    EXPECT_EQ(*reg.ClassXMLName(mdfe::Empresa2::SoapInfo), (TXMLName{Dc("Dominio.ObjetosDeValor.Embarcador.Pessoas"), "Empresa"}));
    EXPECT_EQ(*reg.ClassXMLName(ravex::StatusVeiculo::SoapInfo), (TXMLName{ravex::ServiceNamespace, "StatusVeiculo"}));
    // Arrays and enumerations.
    // One array name in two namespaces; the cargo unit's arrays came first.
    EXPECT_EQ(reg.TypeByXMLName(Dc("Dominio.ObjetosDeValor.WebService.Carga"), "ArrayOfNotaFiscal"), &cargo::info::ArrayOfNotaFiscal);
    // The digit at the end of a C++ name has no meaning across units. Here cargo uses ArrayOfCTe
    // for the Embarcador.CTe namespace and ArrayOfCTe2 for WebService.CTe, while in the cte unit
    // ArrayOfCTe2 is the one for Embarcador.CTe.
    EXPECT_EQ(reg.TypeByXMLName(Dc("Dominio.ObjetosDeValor.Embarcador.CTe"), "ArrayOfCTe"), &cargo::info::ArrayOfCTe);
    EXPECT_EQ(reg.TypeByXMLName(Dc("Dominio.ObjetosDeValor.WebService.CTe"), "ArrayOfCTe"), &cargo::info::ArrayOfCTe2);
    EXPECT_EQ(*reg.TypeXMLName(nfe::info::ArrayOfNotaFiscal2), (TXMLName{Dc("Dominio.ObjetosDeValor.WebService.Carga"), "ArrayOfNotaFiscal"}));
    EXPECT_EQ(*reg.TypeXMLName(nfe::info::ArrayOfNotaFiscal), (TXMLName{Dc("Dominio.ObjetosDeValor.Embarcador.NFe"), "ArrayOfNotaFiscal"}));
    EXPECT_EQ(*reg.TypeXMLName(cte::info::ArrayOfCTe2), (TXMLName{Dc("Dominio.ObjetosDeValor.Embarcador.CTe"), "ArrayOfCTe"}));
    // The array descriptor points to the item class of its own unit. Readers that start from a
    // declared type therefore arrive at the right class without asking for it by name.
    EXPECT_EQ(nfe::info::ArrayOfNotaFiscal2.itemType, &nfe::NotaFiscal3::SoapInfo);
    EXPECT_EQ(cte::info::ArrayOfCTe2.itemType, &cte::CTe3::SoapInfo);
    EXPECT_EQ(reg.TypeXMLName(nfe::info::StreamBody)->ns, nfe::MessageNamespace);
    EXPECT_EQ(reg.TypeXMLName(ravex::info::ArrayOfAnomalia2)->name, "ArrayOfAnomalia");
    EXPECT_EQ(reg.TypeXMLName(invoicecare::info::ObterDadosNFeResult)->ns, invoicecare::ServiceNamespace);
    EXPECT_EQ(reg.TypeXMLName(cte::info::UnidadeMedida2)->name, "UnidadeMedida");
    // Item names of array fields, from the type class for its element class too.
    EXPECT_EQ(reg.ArrayItemName(nfe::Viagem::SoapInfo, "Schedules"), "Schedule");
    // The item name cannot be worked out from the field name: ObservacoesFisco holds Observacao
    // elements and ProtocolosDeCTe holds elements named int. An empty answer, as for Entregas,
    // means that no item name is registered for the field.
    EXPECT_EQ(reg.ArrayItemName(cte::CTe::SoapInfo, "ObservacoesFisco"), "Observacao");
    EXPECT_EQ(reg.ArrayItemName(mdfe::MDFe2::SoapInfo, "ProtocolosDeCTe"), "int");
    EXPECT_EQ(reg.ArrayItemName(apisullog::RetornoModelo2::SoapInfo, "MensagensErro"), "RetornoMensagem");
    EXPECT_EQ(reg.ArrayItemName(ravex::programacao::SoapInfo, "destinatarios"), "DestinatarioProgramacao");
    EXPECT_EQ(reg.ArrayItemName(ravex::Viagem::SoapInfo, "Entregas"), "");
}

// Samples the field tables that drive reading and writing, with attention to places where records
// that look alike differ.
TEST_F(DocumentsTest, FieldsOfSelectedRecords)
{
    // Gives a null pointer for an unknown field, which the loop turns into a failure naming the
    // class and the field.
    auto field = [](const TClassInfo& c, const std::string& name) -> const TFieldInfo* {
        for (int i = 0; i < c.fieldCount; ++i)
            if (name == c.fields[i].name) return &c.fields[i];
        return nullptr;
    };
    // The type column is an untyped pointer because it holds the address of a class descriptor in
    // some rows and of a type descriptor in others. A null there means that the address is not
    // compared.
    struct Case { const TClassInfo* cls; const char* field; Kind kind; int flags; const void* type; };
    // Names are a poor guide to the content. Emitente is a Double in CTeSubstituicao2, Autonomo
    // has different flags in two vehicle records of the same unit, and Transportador leads to
    // Empresa3 in nfe but to Empresa2 in cte.
    const Case cases[] = {
        {&nfe::ValePedagio2::SoapInfo, "TipoCompra", Kind::Enum, 5, &nfe::info::TipoCompraValePedagio},
        {&nfe::ValePedagio2::SoapInfo, "ValorValePedagio", Kind::Decimal, 1, nullptr},
        {&nfe::UnidadeDeMedida2::SoapInfo, "UnidadeMedida", Kind::Enum, 1, &nfe::info::UnidadeMedida},
        {&nfe::Motorista2::SoapInfo, "Transportador", Kind::Record, 5, &nfe::Empresa3::SoapInfo},
        {&cte::ModalAereo2::SoapInfo, "NumeroMinuta", Kind::Int64, 5, nullptr},
        {&cte::CTeSubstituicao2::SoapInfo, "Emitente", Kind::Double, 1, nullptr},
        {&cte::Motorista4::SoapInfo, "Transportador", Kind::Record, 5, &cte::Empresa2::SoapInfo},
        {&cte::DadosAverbacao2::SoapInfo, "NummeroBooking", Kind::String, 5, nullptr},
        {&cte::DadosCTes2::SoapInfo, "ListaCte", Kind::Array, 5, &cte::info::ArrayOfCTe2},
        {&mdfe::ProtocoloMDFeManual2::SoapInfo, "protocoloMDFeManual", Kind::Integer, 1, nullptr},
        {&mdfe::MDFeAquaviario2::SoapInfo, "TransportadoraEmitente", Kind::Record, 5, &mdfe::Empresa3::SoapInfo},
        {&apisullog::PreSMPVeiculoModeloIntegracao2::SoapInfo, "Autonomo", Kind::Boolean, 5, nullptr},
        {&apisullog::VeiculoModeloIntegracao2::SoapInfo, "Autonomo", Kind::Boolean, 1, nullptr},
        {&apisullog::VeiculoModeloIntegracao2::SoapInfo, "IdTipoFaturamento", Kind::Byte, 5, nullptr},
        {&ravex::Entrega::SoapInfo, "Sequencia", Kind::SmallInt, 0, nullptr},
        {&ravex::ItemAnomalia::SoapInfo, "QtdeDevolvida", Kind::Decimal, 4, nullptr},
        {&ravex::ReturnDataset::SoapInfo, "schema", Kind::String, 128, nullptr},
        {&pamcard::requestTO::SoapInfo, "fields", Kind::Array, 15, &pamcard::info::responseTO},
        {&ctf::ParametrosCopia::SoapInfo, "QtdRegistro", Kind::Integer, 0, nullptr},
        {&mde::NFeStruct::SoapInfo, "eventos", Kind::Integer, 0, nullptr},
    };
    for (const auto& c : cases) {
        const TFieldInfo* f = field(*c.cls, c.field);
        ASSERT_TRUE(f) << c.cls->name << "." << c.field;
        EXPECT_EQ(f->type.kind, c.kind) << c.cls->name << "." << c.field;
        EXPECT_EQ(f->flags, c.flags) << c.cls->name << "." << c.field;
        if (c.type) {
            EXPECT_EQ(f->type.type, c.type) << c.cls->name << "." << c.field;
        }
    }
    // A derived record carries its base's fields first.
    const TClassInfo& r = apisullog::RetornoInsereSMP2::SoapInfo;
    // ASSERT is needed because the loop below reads seven entries; with a shorter table it would
    // run past the end.
    ASSERT_EQ(r.fieldCount, 7);
    // The fields added by the derived record, AnoSMP, IdSMP and NumeroSMP, stand at the end. The
    // order is compared position by position, since data contracts put the members of a base
    // before those of the derived type.
    const char* names[] = {"MensagensErro", "TransacaoOk", "MensagensAviso", "MensagensSucesso", "AnoSMP", "IdSMP", "NumeroSMP"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(r.fields[i].name, names[i]);
    EXPECT_EQ(apisullog::SMPPontoReprogramacaoModeloIntegracao2::SoapInfo.fieldCount, 24);
    EXPECT_EQ(nfe::Pedido2::SoapInfo.fieldCount, 88);
    // A null parent marks a record that does not extend another record.
    EXPECT_EQ(ravex::Viagem::SoapInfo.parent, nullptr);
}

// --- round trips against the loopback server ------------------------------

TEST_F(DocumentsTest, CTeKeysAreSentAsStringsAndTheStatusListIsRead)
{
    const std::string ns = cte::ServiceNamespace, vud = Dc("VUD.WebService"), w = Dc("Dominio.ObjetosDeValor.WebService.CTe");
    // The second status entry is incomplete on purpose: it has no protocol and no situation, and
    // it carries an element the class does not know. This checks one full item and one sparse item
    // in a single list.
    LoopbackHttpServer server(HttpReply(200, DocReply(ns, "VerificarSituacaoCTe",
        "<v:CodigoMensagem>200</v:CodigoMensagem><v:Objeto><c:SituacaoCTe><c:ChaveCTe>K1</c:ChaveCTe>"
        "<c:ProtocoloCTe>7</c:ProtocoloCTe><c:SituacaoDocumento>Aprovado</c:SituacaoDocumento></c:SituacaoCTe>"
        "<c:SituacaoCTe><c:ChaveCTe>K2</c:ChaveCTe><c:Extra>x</c:Extra></c:SituacaoCTe></v:Objeto><v:Status>true</v:Status>",
        " xmlns:v=\"" + vud + "\" xmlns:c=\"" + w + "\"")));
    auto client = cte::GetICTe(server.Url("/CTe.svc"));
    cte::ArrayOfstring keys = {"K1", "K2"};
    auto reply = client->VerificarSituacaoCTe(keys);
    // Join comes before the captured request is looked at, so the server has finished its side of
    // the exchange. The other round trips that read a request follow the same order.
    server.Join();
    // The quotes are part of the header value, since SOAP 1.1 defines the action as a quoted
    // string.
    EXPECT_EQ(server.Header("SOAPAction"), "\"" + ns + "ICTe/VerificarSituacaoCTe\"");
    EXPECT_EQ(server.Header("Content-Type"), "text/xml; charset=utf-8");
    const std::string arrays = cte::SerializationArraysNamespace;
    // Both texts go through CanonicalXml, so the comparison is made on the canonical form and not
    // on the raw bytes. The items sit in the arrays namespace while the wrapper chavesCTe stays in
    // the service namespace, which is the pairing registered for this parameter.
    EXPECT_EQ(CanonicalXml(server.RequestBody),
              CanonicalXml("<s:Envelope xmlns:s=\"" + kEnv + "\"><s:Body><VerificarSituacaoCTe xmlns=\"" + ns +
                           "\" xmlns:a=\"" + arrays + "\"><chavesCTe><a:string>K1</a:string><a:string>K2</a:string>"
                           "</chavesCTe></VerificarSituacaoCTe></s:Body></s:Envelope>"));
    // ASSERT guards the dereferences below; a null reply would otherwise end the whole test
    // program.
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->CodigoMensagem(), 200);
    EXPECT_TRUE(reply->Status());
    // Mensagem was left out of the reply. The Stored query tells an absent element from one that
    // came with an empty value.
    EXPECT_FALSE(reply->IsMensagemStored());
    ASSERT_EQ(reply->Objeto().size(), 2u);
    // The pointer is borrowed. The list inside the reply owns the item, so it must not be deleted
    // here or used after the reply is gone.
    cte::SituacaoCTe2* s1 = reply->Objeto()[0];
    EXPECT_EQ(s1->SoapClass(), &cte::SituacaoCTe2::SoapInfo);
    EXPECT_EQ(s1->ChaveCTe(), "K1");
    EXPECT_EQ(s1->ProtocoloCTe(), 7);
    EXPECT_EQ(s1->SituacaoDocumento(), cte::SituacaoDocumento::Aprovado);
    EXPECT_EQ(reply->Objeto()[1]->ChaveCTe(), "K2");
    // The missing protocol leaves the field unmarked, and the unknown Extra element was skipped
    // without disturbing ChaveCTe before it.
    EXPECT_FALSE(reply->Objeto()[1]->IsProtocoloCTeStored());
}

// Covers two list parameters of the same type next to each other, and an optional number passed by
// address.
TEST_F(DocumentsTest, NFeCollectionSendsTwoTextListsAndADecimal)
{
    const std::string ns = nfe::ServiceNamespace;
    LoopbackHttpServer server(HttpReply(200, DocReply(ns, "EnvioNFeColeta",
        "<v:Mensagem i:nil=\"true\"/><v:Objeto>true</v:Objeto><v:Status>true</v:Status>",
        " xmlns:v=\"" + Dc("VUD.WebService") + "\"")));
    auto client = nfe::GetINFe(server.Url("/NFe.svc"));
    // The decimal lives on the stack and is passed as a pointer, so the call borrows it and must
    // not free it. It is built from text and is expected on the wire with the same digits, 2300.5.
    TXSDecimal tara("2300.5");
    nfe::ArrayOfstring lacres = {"L1"}, chaves = {"3525", "3526"};
    auto reply = client->EnvioNFeColeta("OS-9", "MSCU1234567", &tara, lacres, chaves);
    server.Join();
    EXPECT_EQ(server.Header("SOAPAction"), "\"" + ns + "INFe/EnvioNFeColeta\"");
    const std::string a = nfe::SerializationArraysNamespace;
    // The item elements have the same name in both lists, so the wrappers listaLacres and
    // listaChaves are what keeps L1 apart from 3525 and 3526.
    EXPECT_EQ(CanonicalXml(server.RequestBody),
              CanonicalXml("<s:Envelope xmlns:s=\"" + kEnv + "\"><s:Body><EnvioNFeColeta xmlns=\"" + ns + "\" xmlns:a=\"" + a +
                           "\"><numeroOS>OS-9</numeroOS><numeroContainer>MSCU1234567</numeroContainer>"
                           "<taraContainer>2300.5</taraContainer><listaLacres><a:string>L1</a:string></listaLacres>"
                           "<listaChaves><a:string>3525</a:string><a:string>3526</a:string></listaChaves>"
                           "</EnvioNFeColeta></s:Body></s:Envelope>"));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->Objeto());
    // A nil element counts as stored and reads as empty text. CodigoMensagem, which the reply does
    // not mention, counts as not stored.
    EXPECT_TRUE(reply->IsMensagemStored());
    EXPECT_EQ(reply->Mensagem(), "");
    EXPECT_FALSE(reply->IsCodigoMensagemStored());
}

// Both the cargo unit and this one have classes for invoices and persons. The test pins down that
// a reply is built from the type declared for the operation, whatever a lookup by name would give.
TEST_F(DocumentsTest, NFeRepliesAreReadByTheDeclaredTypeNotTheCargoClass)
{
    // The address is not contacted, because ParseResponse works on the text it is given. The
    // object needs it just for its construction.
    soap::THTTPRIO rio(nfe::INFeInfo, "http://127.0.0.1:1/");
    const std::string nf = Dc("Dominio.ObjetosDeValor.Embarcador.NFe"), ps = Dc("Dominio.ObjetosDeValor.Embarcador.Pessoas");
    auto r = rio.ParseResponse(Method(nfe::INFeInfo, "BuscarNotasFiscaisVinculadas"), DocReply(nfe::ServiceNamespace,
        "BuscarNotasFiscaisVinculadas",
        "<v:Objeto><v:Itens><n:NotaFiscal><n:Chave>3525A</n:Chave><n:Emitente><p:CPFCNPJ>111</p:CPFCNPJ></n:Emitente>"
        "<n:Numero>15</n:Numero></n:NotaFiscal><n:NotaFiscal><n:Chave>3525B</n:Chave></n:NotaFiscal></v:Itens>"
        "<v:NumeroTotalDeRegistro>2</v:NumeroTotalDeRegistro></v:Objeto>",
        " xmlns:v=\"" + Dc("VUD.WebService") + "\" xmlns:n=\"" + nf + "\" xmlns:p=\"" + ps + "\""));
    // ParseResponse returns an owner of the base type. The cast gives null if another class was
    // built, and the pointer is valid as long as r is.
    auto* w = dynamic_cast<nfe::RetornoOfPaginacaoOfNotaFiscal6G1AQy_Sx51p1vPsU2*>(r.get());
    ASSERT_TRUE(w && w->Objeto());
    ASSERT_EQ(w->Objeto()->Itens().size(), 2u);
    nfe::NotaFiscal4* n1 = w->Objeto()->Itens()[0];
    // The exact class matters: several NotaFiscal classes exist in this unit alone, and the nested
    // Emitente must likewise be the person class that belongs to it.
    EXPECT_EQ(n1->SoapClass(), &nfe::NotaFiscal4::SoapInfo);
    EXPECT_EQ(n1->Chave(), "3525A");
    EXPECT_EQ(n1->Numero(), 15);
    ASSERT_TRUE(n1->Emitente());
    EXPECT_EQ(n1->Emitente()->SoapClass(), &nfe::Pessoa2::SoapInfo);
    EXPECT_EQ(n1->Emitente()->CPFCNPJ(), "111");
    EXPECT_EQ(w->Objeto()->NumeroTotalDeRegistro(), 2);
}

// Checks that a binary parameter is written as base64 inside the argument element and not as
// escaped text.
TEST_F(DocumentsTest, MDFeUploadSendsTheFileAsBase64)
{
    const std::string ns = mdfe::ServiceNamespace;
    LoopbackHttpServer server(HttpReply(200, DocReply(ns, "EnviarArquivoXMLMDFe",
        "<v:Objeto>tok-1</v:Objeto><v:Status>true</v:Status>", " xmlns:v=\"" + Dc("VUD.WebService") + "\"")));
    // The four bytes 3C 61 2F 3E encode to PGEvPg==: the first three give PGEv, and the remaining
    // one gives Pg with two padding signs.
    mdfe::StreamBody file = {'<', 'a', '/', '>'};
    // The client is a temporary and dies at the end of this statement. The reply is used
    // afterwards, so it has to own its data and not refer back to the client.
    auto reply = mdfe::GetIMDFe(server.Url("/MDFe.svc"))->EnviarArquivoXMLMDFe(file);
    server.Join();
    EXPECT_EQ(server.Header("SOAPAction"), "\"" + ns + "IMDFe/EnviarArquivoXMLMDFe\"");
    EXPECT_EQ(CanonicalXml(server.RequestBody),
              CanonicalXml("<s:Envelope xmlns:s=\"" + kEnv + "\"><s:Body><EnviarArquivoXMLMDFe xmlns=\"" + ns +
                           "\"><arquivo>PGEvPg==</arquivo></EnviarArquivoXMLMDFe></s:Body></s:Envelope>"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Objeto(), "tok-1");
}

// Both risk-management units speak the same contract with their own classes.
template <class Unit>
void CheckBuscaSMP(const TIntfInfo& info, std::unique_ptr<typename Unit::Intf> (*get)(const std::string&))
{
    using Busca = typename Unit::Busca;
    // The namespace is taken from the registry for the interface passed in, so the helper holds no
    // assumption about which unit it is checking.
    const std::string ns = InvRegistry().Namespace(info);
    const std::string ret = Dc("ApisulLog.Integracao.Modelo.Retorno"), mod = Dc("ApisulLog.Integracao.Modelo");
    const std::string msg = Dc("ApisulLog.Modelo.Retorno"), cham = Dc("ApisulLog.Integracao.Modelo.Chamada");
    // The reply mixes three data contract namespaces: r for the reply record, m for messages and d
    // for the model. A field matched by its local name alone, or written under the wrong prefix,
    // would not describe the same reply.
    LoopbackHttpServer server(HttpReply(200, DocReply(ns, "BuscaSMP",
        "<r:MensagensErro><m:RetornoMensagem><m:Codigo>3</m:Codigo><m:Mensagem>aviso</m:Mensagem></m:RetornoMensagem>"
        "</r:MensagensErro><r:TransacaoOk>true</r:TransacaoOk><r:SMP><d:AnoSMP>2026</d:AnoSMP>"
        "<d:Motoristas><d:MotoristaModeloIntegracao><d:DataInclusao>2026-12-01T08:00:00</d:DataInclusao>"
        "<d:Nome>Ana</d:Nome></d:MotoristaModeloIntegracao></d:Motoristas><d:NumeroSMP>88</d:NumeroSMP></r:SMP>",
        " xmlns:r=\"" + ret + "\" xmlns:m=\"" + msg + "\" xmlns:d=\"" + mod + "\"")));
    // The request object stays owned by this function; the call receives its address. Just two
    // fields are set, and the expected request shows that the unset ones are left out and not sent
    // empty.
    Busca busca;
    busca.SetAnoSMP(2026);
    busca.SetNumeroSMP(88);
    auto reply = get(server.Url("/SMP.svc"))->BuscaSMP(41, &busca);
    server.Join();
    EXPECT_EQ(server.Header("SOAPAction"), "\"" + ns + "ISMP/BuscaSMP\"");
    EXPECT_EQ(CanonicalXml(server.RequestBody),
              CanonicalXml("<s:Envelope xmlns:s=\"" + kEnv + "\"><s:Body><BuscaSMP xmlns=\"" + ns + "\" xmlns:c=\"" + cham +
                           "\"><token>41</token><buscaSMPModeloIntegracao><c:AnoSMP>2026</c:AnoSMP>"
                           "<c:NumeroSMP>88</c:NumeroSMP></buscaSMPModeloIntegracao></BuscaSMP></s:Body></s:Envelope>"));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->TransacaoOk());
    ASSERT_EQ(reply->MensagensErro().size(), 1u);
    EXPECT_EQ(reply->MensagensErro()[0]->Codigo(), 3);
    ASSERT_TRUE(reply->SMP());
    EXPECT_EQ(reply->SMP()->AnoSMP(), 2026);
    EXPECT_EQ(reply->SMP()->NumeroSMP(), 88);
    ASSERT_EQ(reply->SMP()->Motoristas().size(), 1u);
    EXPECT_EQ(reply->SMP()->Motoristas()[0]->Nome(), "Ana");
    // Date values count days, so 08:00 adds 8/24 of a day. The 8.0 is needed, as 8 / 24 in
    // integers would be 0 and give midnight. The comparison allows the tiny rounding differences
    // of floating point.
    EXPECT_DOUBLE_EQ(reply->SMP()->Motoristas()[0]->DataInclusao()->AsDateTime().Value(), (EncodeDate(2026, 12, 1) + 8.0 / 24).Value());
}

namespace {
// Names the interface and the search class of one unit, so the template above can be run on two
// sets of classes that have no common type.
struct Prod { using Intf = apisullogprod::ISMP; using Busca = apisullogprod::BuscaSMPModeloIntegracao2; };
struct Log { using Intf = apisullog::ISMP; using Busca = apisullog::BuscaSMPModeloIntegracao2; };
}

TEST_F(DocumentsTest, RiskManagementRequestOfBothUnits)
{
    // The unit is given explicitly because it cannot be deduced from the arguments. The typed
    // function pointer makes the compiler check that the factory really belongs to that unit.
    CheckBuscaSMP<Prod>(apisullogprod::ISMPInfo, &apisullogprod::GetISMP);
    CheckBuscaSMP<Log>(apisullog::ISMPInfo, &apisullog::GetISMP);
}

// The reply here uses the default namespace throughout, unlike the data contract replies above,
// and contains an element that the class does not have.
TEST_F(DocumentsTest, TripMonitoringSoapPortAuthenticates)
{
    const std::string ns = ravex::ServiceNamespace;
    LoopbackHttpServer server(HttpReply(200, DocReply(ns, "Autenticar",
        "<Id>5</Id><Mensagem>ok</Mensagem><Desconhecido>z</Desconhecido>")));
    auto reply = ravex::GetSiviraFullWebServiceSoap(server.Url("/ws.asmx"))->Autenticar("user", "s3nha");
    server.Join();
    // The slash is added by the action itself, because the namespace of this service ends without
    // one.
    EXPECT_EQ(server.Header("SOAPAction"), "\"" + ns + "/Autenticar\"");
    EXPECT_EQ(CanonicalXml(server.RequestBody),
              CanonicalXml("<s:Envelope xmlns:s=\"" + kEnv + "\"><s:Body><Autenticar xmlns=\"" + ns +
                           "\"><Login>user</Login><Senha>s3nha</Senha></Autenticar></s:Body></s:Envelope>"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Id(), 5);
    EXPECT_EQ(reply->Mensagem(), "ok");
    // Identificador was not in the reply. The unknown element standing in the same place must not
    // be taken for it.
    EXPECT_FALSE(reply->IsIdentificadorStored());
}

// This port does not use SOAP envelopes. Arguments go out as form fields and the reply is the
// result element itself, so the list type has to be read from the root.
TEST_F(DocumentsTest, TripMonitoringPostPortSendsFormFieldsAndReadsTheBareResult)
{
    const std::string ns = ravex::ServiceNamespace;
    LoopbackHttpServer server(HttpReply(200, "<?xml version=\"1.0\"?><ArrayOfAnomalia xmlns=\"" + ns + "\"><Anomalia>"
        "<TipoRetorno>2</TipoRetorno><NumeroNF>77</NumeroNF><ItensDevolvidos><ItemAnomalia><Codigo>P1</Codigo>"
        "<QtdeDevolvida>1.5</QtdeDevolvida></ItemAnomalia></ItensDevolvidos></Anomalia></ArrayOfAnomalia>"));
    auto port = ravex::GetSiviraFullWebServiceHttpPost(server.Url("/ws.asmx"));
    auto list = port->RetornarAnomalias("user", "a&b c", "123", "true", "false", "24");
    server.Join();
    // The 38 characters are 5 for the method and its space, 8 for /ws.asmx, 18 for
    // /RetornarAnomalias and 7 for the start of the protocol. The operation name is appended to
    // the path of the service address.
    EXPECT_EQ(server.RequestHead.substr(0, 38), "POST /ws.asmx/RetornarAnomalias HTTP/1");
    EXPECT_EQ(server.Header("Content-Type"), "application/x-www-form-urlencoded");
    // Values are percent-encoded one by one. An unescaped & inside a value would start a new
    // field, so "a&b c" becomes a%26b%20c, with %20 for the space and not a plus sign. Fields
    // follow the order of the parameters.
    EXPECT_EQ(server.RequestBody,
              "Login=user&Senha=a%26b%20c&CNPJEmissor=123&viagemFechadas=true&viagensCanceladas=false&periodoHoras=24");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->TipoRetorno(), 2);
    EXPECT_EQ(list[0]->NumeroNF(), "77");
    ASSERT_EQ(list[0]->ItensDevolvidos().size(), 1u);
    // The quantity is compared as decimal text, which avoids the rounding that a conversion to a
    // binary number could bring in.
    EXPECT_EQ(list[0]->ItensDevolvidos()[0]->QtdeDevolvida().get()->DecimalString(), "1.5");
}

// On the GET port the arguments become part of the address, credentials included. The call over
// plain http is therefore expected to end in an error.
TEST_F(DocumentsTest, TripMonitoringGetPortKeepsCredentialsOffPlainHttp)
{
    auto port = ravex::GetSiviraFullWebServiceHttpGet("http://127.0.0.1:1/ws.asmx");
    try {
        port->Autenticar("user", "segredo");
        // Reached if the call returns normally, which is the outcome the test forbids.
        FAIL() << "a GET with credentials went over plain http";
    } catch (const ESOAPError& e) {
        // An error message that quoted the full address would repeat the password, and messages
        // tend to end up in logs.
        EXPECT_EQ(std::string(e.what()).find("segredo"), std::string::npos);
    }
    // The query text the port sends over https.
    soap::THTTPRIO rio(ravex::SiviraFullWebServiceHttpGetInfo, "https://example.invalid/ws.asmx");
    // Arguments are handed over as addresses in parameter order, so they need to be named
    // variables and not temporaries.
    std::string login = "u", senha = "p w";
    EXPECT_EQ(rio.BuildForm(Method(ravex::SiviraFullWebServiceHttpGetInfo, "Autenticar"), {&login, &senha}), "Login=u&Senha=p%20w");
}

TEST_F(DocumentsTest, TripMonitoringGetPortCallsOverTls)
{
    // The directory holds the certificate files and must outlive them. The inner block makes sure
    // that the server and the certificate are destroyed before the directory object is.
    const korvo::test::PastaTemporaria temporaria;
    const std::filesystem::path& dir = temporaria.caminho;
    {
        testsupport::LoopbackCert cert(dir.string(), "servidor");
        const std::string ns = ravex::ServiceNamespace;
        const std::string body = "<?xml version=\"1.0\"?><StatusVeiculo xmlns=\"" + ns + "\"><Placa>ABC1D23</Placa>"
                                 "<Status>Livre</Status><CodigoStatus>1</CodigoStatus></StatusVeiculo>";
        // The raw response is assembled by hand, so Content-Length has to be computed from the
        // body. A wrong length would cut the reply short or leave the client waiting for more.
        testsupport::LoopbackHttpsServer server(cert, "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
                                                      "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        ravex::SiviraFullWebServiceHttpGetEndpoint e;
        e.URL = server.Url("/ws.asmx");
        // The certificate was made for this test, so no public authority vouches for it. Naming
        // its own file as the CA file gives the client something to verify it against.
        e.CAFile = cert.certFile;
        auto status = ravex::GetSiviraFullWebServiceHttpGet(e)->RetornarStatusVeiculo("user", "p&w", "ABC1D23");
        server.Join();
        // Just the text before the first line break is compared, which is the request line. It
        // shows the arguments in the query, with the & of the second value written as %26 so that
        // three fields remain three.
        EXPECT_EQ(server.RequestHead.substr(0, server.RequestHead.find("\r\n")),
                  "GET /ws.asmx/RetornarStatusVeiculo?Login=user&Senha=p%26w&Placa=ABC1D23 HTTP/1.1");
        ASSERT_TRUE(status);
        EXPECT_EQ(status->SoapClass(), &ravex::StatusVeiculo::SoapInfo);
        EXPECT_EQ(status->Status(), "Livre");
        EXPECT_EQ(status->CodigoStatus(), 1);
    }
}

// The result holds an XML document as child elements, while the method returns a string. The
// markup has to survive, where reading the text content alone would give just 3525.
TEST_F(DocumentsTest, InvoiceDataReplyIsReturnedWholeAsText)
{
    const std::string ns = invoicecare::ServiceNamespace;
    LoopbackHttpServer server(HttpReply(200, DocReply(ns, "ObterDadosNFe", "<NFe><chave>3525</chave></NFe>")));
    std::string text = invoicecare::GetInvoiceCareServicesSoap(server.Url("/ic.asmx"))->ObterDadosNFe("u", "p", "3525");
    server.Join();
    EXPECT_EQ(server.Header("SOAPAction"), "\"" + ns + "ObterDadosNFe\"");
    EXPECT_EQ(CanonicalXml(server.RequestBody),
              CanonicalXml("<s:Envelope xmlns:s=\"" + kEnv + "\"><s:Body><ObterDadosNFe xmlns=\"" + ns +
                           "\"><userName>u</userName><Password>p</Password><chaveNFe>3525</chaveNFe></ObterDadosNFe>"
                           "</s:Body></s:Envelope>"));
    // The returned fragment is wrapped in a root that supplies the service namespace. The
    // comparison then does not depend on whether the fragment carries its own namespace
    // declaration.
    EXPECT_EQ(CanonicalXml("<r xmlns=\"" + ns + "\">" + text + "</r>"),
              CanonicalXml("<r xmlns=\"" + ns + "\"><NFe><chave>3525</chave></NFe></r>"));
}

// The five arguments are plain text to the service. The date therefore goes out exactly as typed,
// 26/12/2026, and is not turned into the XML date form.
TEST_F(DocumentsTest, RoutePlanningReturnsText)
{
    const std::string ns = visilog::ServiceNamespace;
    LoopbackHttpServer server(HttpReply(200, DocReply(ns, "getRotas", "rota 1;rota 2")));
    std::string text = visilog::GetVisiLog_Rotas_PRO_WSSoap(server.Url("/r.asmx"))->getRotas("A1", "L7", "S", "R", "26/12/2026");
    server.Join();
    EXPECT_EQ(server.Header("SOAPAction"), "\"" + ns + "getRotas\"");
    EXPECT_EQ(CanonicalXml(server.RequestBody),
              CanonicalXml("<s:Envelope xmlns:s=\"" + kEnv + "\"><s:Body><getRotas xmlns=\"" + ns + "\"><SeacAut>A1</SeacAut>"
                           "<Lote>L7</Lote><status>S</status><codRota>R</codRota><date>26/12/2026</date></getRotas>"
                           "</s:Body></s:Envelope>"));
    EXPECT_EQ(text, "rota 1;rota 2");
}

// Covers the flattened form of an array: the fields elements are repeated directly inside their
// parent, with no wrapper around the list.
TEST_F(DocumentsTest, PaymentCardTransactionIsUnqualifiedWithRepeatedFields)
{
    const std::string ns = pamcard::ServiceNamespace;
    // Just the operation element is in the service namespace; return and what lies inside it have
    // none. This matches the unqualified option registered for the operation, and a reader
    // insisting on the service namespace would find nothing.
    LoopbackHttpServer server(HttpReply(200, Envelope("<p:executeResponse xmlns:p=\"" + ns + "\"><return>"
        "<fields><key>mensagem.codigo</key><value>0</value></fields><fields><key>viagem.id</key><value>91</value></fields>"
        "</return></p:executeResponse>")));
    pamcard::requestTO req;
    req.Setcontext("InsertFreightContract");
    pamcard::responseTO fields;
    for (auto [k, v] : {std::pair{"viagem.placa", "ABC1D23"}, std::pair{"viagem.valor", "1500.00"}}) {
        auto f = std::make_unique<pamcard::fieldTO>();
        f->Setkey(k);
        f->Setvalue(v);
        // The list takes over the item, and the request later takes over the list. After these
        // moves the request is the single owner, and f and fields must not be used for access any
        // more.
        fields.push_back(std::move(f));
    }
    req.Setfields(std::move(fields));
    auto reply = pamcard::GetWSTransacional(server.Url("/pamcard"))->execute(&req);
    server.Join();
    // The header is sent even when the action is empty, as a pair of quotes.
    EXPECT_EQ(server.Header("SOAPAction"), "\"\"");
    EXPECT_EQ(CanonicalXml(server.RequestBody),
              CanonicalXml("<s:Envelope xmlns:s=\"" + kEnv + "\"><s:Body><p:execute xmlns:p=\"" + ns + "\"><arg0>"
                           "<context>InsertFreightContract</context><fields><key>viagem.placa</key><value>ABC1D23</value>"
                           "</fields><fields><key>viagem.valor</key><value>1500.00</value></fields></arg0></p:execute>"
                           "</s:Body></s:Envelope>"));
    // Two repeated elements in the reply become two items of the returned list, in the order they
    // came.
    ASSERT_EQ(reply.size(), 2u);
    EXPECT_EQ(reply[0]->key(), "mensagem.codigo");
    EXPECT_EQ(reply[1]->value(), "91");
    // A request read back keeps each repeated field as one item.
    auto again = RecordFromXML("<r><context>c</context><fields><key>a</key></fields><fields><key>b</key></fields></r>",
                               pamcard::requestTO::SoapInfo);
    // The static cast is justified by the class passed to RecordFromXML, which is the type it was
    // asked to build.
    auto* back = static_cast<pamcard::requestTO*>(again.get());
    ASSERT_EQ(back->fields().size(), 2u);
    EXPECT_EQ(back->fields()[1]->key(), "b");
}

TEST_F(DocumentsTest, DocumentCopyCarriesTheLoginHeader)
{
    const std::string ns = ctf::ServiceNamespace;
    LoopbackHttpServer server(HttpReply(200, DocReply(ns, "RecuperarCopia", "copia-7")));
    // The header object is used by address through the endpoint, so it has to stay alive until the
    // call has finished.
    ctf::SoapLogin login;
    login.Setlogin("empresa");
    login.Setsenha("chave");
    ctf::WsCopiaSoapEndpoint e;
    e.URL = server.Url("/copia.asmx");
    e.Headers = {&login};
    ctf::ParametrosCopia p;
    // These plain fields are written through the reference their accessor returns, where the login
    // object above uses Set methods.
    p.Ponteiro() = 10;
    p.CodTemplate() = 3;
    p.QtdRegistro() = 50;
    std::string text = ctf::GetWsCopiaSoap(e)->RecuperarCopia(&p);
    server.Join();
    EXPECT_EQ(server.Header("SOAPAction"), "\"" + ns + "RecuperarCopia\"");
    // The header stands before the body, as SOAP requires, and its element uses the service
    // namespace registered for it.
    EXPECT_EQ(CanonicalXml(server.RequestBody),
              CanonicalXml("<s:Envelope xmlns:s=\"" + kEnv + "\"><s:Header><SoapLogin xmlns=\"" + ns + "\"><login>empresa</login>"
                           "<senha>chave</senha></SoapLogin></s:Header><s:Body><RecuperarCopia xmlns=\"" + ns +
                           "\"><parametroCopia><Ponteiro>10</Ponteiro><CodTemplate>3</CodTemplate>"
                           "<QtdRegistro>50</QtdRegistro></parametroCopia></RecuperarCopia></s:Body></s:Envelope>"));
    EXPECT_EQ(text, "copia-7");
}

// The login header comes back with the reply too, and is read into its class.
TEST_F(DocumentsTest, DocumentCopyReadsTheLoginHeaderOfTheReply)
{
    const std::string ns = ctf::ServiceNamespace;
    std::string reply = DocReply(ns, "ListarTemplatesDisponiveis", "modelos");
    // The header block is placed in front of the body of an ordinary reply. It also holds an entry
    // from another namespace marked mustUnderstand, and the call is expected to return normally
    // and still find the login behind it.
    reply.insert(reply.find("<s:Body>"), "<s:Header><r:Rota xmlns:r=\"urn:roteador\" s:mustUnderstand=\"1\">7</r:Rota>"
                                         "<SoapLogin xmlns=\"" + ns + "\"><login>empresa</login><senha>renovada</senha>"
                                         "</SoapLogin></s:Header>");
    LoopbackHttpServer server(HttpReply(200, reply));
    auto client = ctf::GetWsCopiaSoap(server.Url("/copia.asmx"));
    // Before the first call there is no header to show, so callers have to be ready for a null
    // pointer.
    EXPECT_EQ(client->LastResponseSoapLogin(), nullptr);
    EXPECT_EQ(client->ListarTemplatesDisponiveis(), "modelos");
    // The object belongs to the client, which is why the client is kept in a variable here and not
    // used as a temporary.
    const ctf::SoapLogin* login = client->LastResponseSoapLogin();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->login(), "empresa");
    EXPECT_EQ(login->senha(), "renovada");
    EXPECT_TRUE(login->IssenhaStored());

    // A reply without the header block must leave the pointer null, not pointing to an empty login
    // object.
    LoopbackHttpServer without(HttpReply(200, DocReply(ns, "ListarTemplatesDisponiveis", "modelos")));
    auto other = ctf::GetWsCopiaSoap(without.Url("/copia.asmx"));
    EXPECT_EQ(other->ListarTemplatesDisponiveis(), "modelos");
    EXPECT_EQ(other->LastResponseSoapLogin(), nullptr);
}

// The operation and its first parameter are both called xml, so the request nests one xml element
// in another and the reply arrives in xmlResult.
TEST_F(DocumentsTest, TraceabilityFileIsSentWithAnEmptyAction)
{
    const std::string ns = safetrace::ServiceNamespace;
    LoopbackHttpServer server(HttpReply(200, DocReply(ns, "xml", "recebido")));
    std::string answer = safetrace::GetLeitorCarnesWS(server.Url("/leitor"))->xml("<carcacas/>", "12", "pw");
    server.Join();
    EXPECT_EQ(server.Header("SOAPAction"), "\"\"");
    // The document is passed as text, so its angle brackets are escaped. The peer receives one
    // string and not child elements.
    EXPECT_EQ(CanonicalXml(server.RequestBody),
              CanonicalXml("<s:Envelope xmlns:s=\"" + kEnv + "\"><s:Body><xml xmlns=\"" + ns + "\"><xml>&lt;carcacas/&gt;</xml>"
                           "<codigoEmpresa>12</codigoEmpresa><senha>pw</senha></xml></s:Body></s:Envelope>"));
    EXPECT_EQ(answer, "recebido");
}

namespace {
// Builds both the prepared replies and the expected requests of the rpc services. The operation
// element carries the namespace, while the parameters are inserted unqualified and unescaped. For
// a reply the caller adds Response to the name itself.
std::string RpcEnvelope(const std::string& ns, const std::string& op, const std::string& params)
{
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kEnv + "\" xmlns:xsi=\"" + kXsi + "\"><SOAP-ENV:Body SOAP-ENV:encodingStyle=\"" +
           kEnc + "\"><NS1:" + op + " xmlns:NS1=\"" + ns + "\">" + params + "</NS1:" + op + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}
}

TEST_F(DocumentsTest, PostalCodeLookupSpeaksRpcEncoded)
{
    const std::string ns = "urn:U_SDM-ISDMCep";
    // Just some elements of the reply state their xsi:type. Those without it have to be read by
    // the declared field type, so both forms appear in one record.
    LoopbackHttpServer server(HttpReply(200, RpcEnvelope(ns, "ConsultaCepResponse",
        "<return xmlns:SOAP-ENC=\"" + kEnc + "\" xmlns:NS2=\"urn:ActionWebService\" xsi:type=\"SOAP-ENC:Array\" "
        "SOAP-ENC:arrayType=\"NS2:CepStruct[1]\"><item xsi:type=\"NS2:CepStruct\"><cod_munic xsi:type=\"xsd:string\">5002704"
        "</cod_munic><cep>79002000</cep><endereco>Rua 14 de Julho</endereco><uf>MS</uf><nome_munic>Campo Grande</nome_munic>"
        "<bairro>Centro</bairro></item></return>")));
    auto list = cep::GetISDMCep(server.Url("/soap/ISDMCep"))->ConsultaCep("hash", "79002000", "");
    server.Join();
    EXPECT_EQ(server.Header("SOAPAction"), "\"urn:U_SDM-ISDMCep#ConsultaCep\"");
    // The third argument is an empty string and still travels, as an empty typed element. Leaving
    // it out would change what the operation receives.
    EXPECT_EQ(CanonicalXml(server.RequestBody),
              CanonicalXml(RpcEnvelope(ns, "ConsultaCep", "<pHashAut xsi:type=\"xsd:string\">hash</pHashAut>"
                                       "<cep xsi:type=\"xsd:string\">79002000</cep><pInfo xsi:type=\"xsd:string\"/>")));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->SoapClass(), &cep::CepStruct::SoapInfo);
    EXPECT_EQ(list[0]->cod_munic(), "5002704");
    EXPECT_EQ(list[0]->nome_munic(), "Campo Grande");
    EXPECT_EQ(list[0]->bairro(), "Centro");

    // The same reply with its records held apart and referred to by id, as
    // rpc/encoded servers often send them.
    soap::THTTPRIO rio(cep::ISDMCepInfo, "http://127.0.0.1:1/");
    // The items point to the records in the opposite order to the one in which the records follow,
    // #2 and then #1. A reader that simply collected the records would give them back the wrong
    // way round.
    const std::string reply = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kEnv + "\" xmlns:xsi=\"" + kXsi + "\" xmlns:SOAP-ENC=\"" +
        kEnc + "\" xmlns:NS2=\"urn:ActionWebService\"><SOAP-ENV:Body><NS1:ConsultaCepResponse xmlns:NS1=\"" + ns + "\">"
        "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:CepStruct[2]\"><item href=\"#2\"/><item href=\"#1\"/>"
        "</return></NS1:ConsultaCepResponse><NS2:CepStruct id=\"1\" xsi:type=\"NS2:CepStruct\"><cep>79002001</cep>"
        "<uf>MS</uf></NS2:CepStruct><NS2:CepStruct id=\"2\" xsi:type=\"NS2:CepStruct\"><cep>79002002</cep><bairro>Amambaí"
        "</bairro></NS2:CepStruct></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    std::string h = "h", c = "7900", i;
    cep::CepStructArray refs;
    // The three inputs are passed in parameter order although this reply changes none of them, and
    // the result is written to the object given last.
    rio.ParseResponse(Method(cep::ISDMCepInfo, "ConsultaCep"), reply, {&h, &c, &i}, &refs);
    ASSERT_EQ(refs.size(), 2u);
    // The order of the items decides, so the first entry is the record with id 2.
    EXPECT_EQ(refs[0]->cep(), "79002002");
    EXPECT_EQ(refs[0]->bairro(), "Amambaí");
    EXPECT_EQ(refs[1]->cep(), "79002001");
    EXPECT_EQ(refs[1]->uf(), "MS");
    // Cuts the text where the first separate record starts and closes the body and envelope again.
    // The XML stays well formed but both references lead nowhere, which must raise an error and
    // not yield empty records.
    const std::string dangling = reply.substr(0, reply.find("<NS2:CepStruct id")) + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    EXPECT_THROW(rio.ParseResponse(Method(cep::ISDMCepInfo, "ConsultaCep"), dangling, {&h, &c, &i}, &refs), ESOAPError);
}

TEST_F(DocumentsTest, ReceivedInvoicesServiceReturnsAByteAndVarParameters)
{
    const std::string ns = "urn:U_SDM-ISDM";
    LoopbackHttpServer server(HttpReply(200, RpcEnvelope(ns, "XmlArmazenadoResponse",
        "<return xsi:type=\"xsd:unsignedByte\">1</return>")));
    // The declared result is a byte, so the factory returns a small integer and not a bool; the
    // reply value 1 is compared as a number.
    uint8_t stored = mde::GetISDM(server.Url("/soap/ISDM"))->XmlArmazenado("G1", "3525");
    server.Join();
    EXPECT_EQ(server.Header("SOAPAction"), "\"urn:U_SDM-ISDM#XmlArmazenado\"");
    EXPECT_EQ(CanonicalXml(server.RequestBody),
              CanonicalXml(RpcEnvelope(ns, "XmlArmazenado", "<grupo xsi:type=\"xsd:string\">G1</grupo>"
                                       "<chave xsi:type=\"xsd:string\">3525</chave>")));
    EXPECT_EQ(stored, 1);

    // A var parameter is sent and replaced by what the reply carries; the return comes first.
    soap::THTTPRIO rio(mde::ISDMInfo, "http://127.0.0.1:1/");
    std::string provider = "DSP";
    Variant owner(std::string("antes"));
    Variant result;
    // The descriptor is reused for building and for parsing, so the two steps work from the same
    // parameter modes.
    const TMethodDesc& m = Method(mde::ISDMInfo, "AS_GetParams");
    // A variant has no fixed type, so its element states the type of the value it holds at the
    // moment, here a string, together with the namespace declaration that type needs.
    EXPECT_EQ(CanonicalXml(rio.BuildRequest(m, {&provider, &owner})),
              CanonicalXml(RpcEnvelope(ns, "AS_GetParams", "<ProviderName xsi:type=\"xsd:string\">DSP</ProviderName>"
                                       "<OwnerData xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xsi:type=\"xs:string\">antes</OwnerData>")));
    // Both addresses are passed again so that the reply can overwrite the var parameter. The owner
    // changes from antes to depois, while the return value 4 goes to the separate result.
    rio.ParseResponse(m, RpcEnvelope(ns, "AS_GetParamsResponse",
                                     "<return xsi:type=\"xsd:int\">4</return><OwnerData xsi:type=\"xsd:string\">depois</OwnerData>"),
                      {&provider, &owner}, &result);
    EXPECT_EQ(result.AsInteger(), 4);
    EXPECT_EQ(owner.AsString(), "depois");
}

TEST_F(DocumentsTest, InsuranceEndorsementIsSentInLatin1)
{
    const std::string ns = "urn:ATMWebSvr";
    // The reply says its encoding in the header only, as some peers do.
    const std::string body = RpcEnvelope(ns, "averbaCTeResponse", "<return xsi:type=\"xsd:string\">averba\xE7\xE3o ok</return>");
    LoopbackHttpServer server("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=ISO-8859-1\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body);
    // The argument is written in UTF-8 in this source, so the client has to convert it before
    // sending.
    std::string answer = atm::GetATMWebSvrPortType(server.Url("/webservice.php"))
                             ->averbaCTe("u", "p", "C1", "<obs>Averbação</obs>");
    server.Join();
    EXPECT_EQ(server.Header("Content-Type"), "text/xml; charset=ISO-8859-1");
    EXPECT_EQ(server.Header("SOAPAction"), "\"urn:ATMWebSvr#averbaCTe\"");
    // "ção" travels as the Latin-1 bytes E7 E3.
    EXPECT_NE(server.RequestBody.find("Averba\xE7\xE3o"), std::string::npos);
    // rfind with position 0 can match just at the start, so this checks that the declaration opens
    // the request. It has to name the same charset as the header checked above.
    EXPECT_EQ(server.RequestBody.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
    // Expected in UTF-8 again, which shows that the reply was converted using the charset from its
    // header.
    EXPECT_EQ(answer, "averbação ok");
}

// --- faults and damaged replies ---------------------------------------------

TEST_F(DocumentsTest, FaultsNilsUnknownElementsAndTruncatedReplies)
{
    // A single object parses the whole table, so a reply that failed must not influence the ones
    // after it.
    soap::THTTPRIO rio(nfe::INFeInfo, "http://127.0.0.1:1/");
    const TMethodDesc& m = Method(nfe::INFeInfo, "BuscarCanhoto");
    const std::string ns = nfe::ServiceNamespace, v = " xmlns:v=\"" + Dc("VUD.WebService") + "\"";
    const std::string c = Dc("Dominio.ObjetosDeValor.Embarcador.NFe");
    enum Outcome { Ok, Fault, Error };
    // The check function is called for Ok rows alone. The other rows pass nullptr for it, and
    // calling an empty std::function would throw.
    struct Case { const char* what; std::string reply; Outcome outcome; std::function<void(nfe::RetornoOfCanhotoNotaFiscal6G1AQy_Sx2*)> check; };
    const Case cases[] = {
        {"fault", Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>Protocolo inválido</faultstring>"
                           "<detail><x>1</x></detail></s:Fault>"), Fault, nullptr},
        {"missing optional fields", DocReply(ns, "BuscarCanhoto", "<v:Status>false</v:Status>", v), Ok,
         [](auto* r) {
             // An absent Objeto reads as null and as not stored. Status was sent as false, so it
             // counts as stored despite its default-looking value.
             EXPECT_FALSE(r->IsObjetoStored());
             EXPECT_EQ(r->Objeto(), nullptr);
             EXPECT_TRUE(r->IsStatusStored());
             EXPECT_FALSE(r->Status());
         }},
        {"nil values", DocReply(ns, "BuscarCanhoto", "<v:Objeto i:nil=\"true\"/><v:DataRetorno i:nil=\"true\"/>", v), Ok,
         [](auto* r) {
             // Nil gives the same null object as an absent element, but the field is marked as
             // stored. Code that must tell the two apart has to ask the Stored query, not the
             // pointer.
             EXPECT_TRUE(r->IsObjetoStored());
             EXPECT_EQ(r->Objeto(), nullptr);
             EXPECT_TRUE(r->IsDataRetornoStored());
             EXPECT_EQ(r->DataRetorno(), "");
         }},
        {"unknown elements", DocReply(ns, "BuscarCanhoto", "<v:Novo><v:Fundo>1</v:Fundo></v:Novo><v:Objeto><n:Extensao>pdf"
                                      "</n:Extensao><n:Outro/></v:Objeto>", v + " xmlns:n=\"" + c + "\""), Ok,
         [](auto* r) {
             // ASSERT inside the lambda leaves the lambda and not the test, so the loop goes on
             // with the next row.
             ASSERT_TRUE(r->Objeto());
             EXPECT_EQ(r->Objeto()->Extensao(), "pdf");
             EXPECT_FALSE(r->Objeto()->IsArquivoStored());
         }},
        {"no result element", Envelope("<BuscarCanhotoResponse xmlns=\"" + ns + "\"/>"), Ok,
         [](auto* r) { EXPECT_EQ(r, nullptr); }},
        {"truncated", DocReply(ns, "BuscarCanhoto", "<v:Objeto><n:Arquivo>abc</n:Arquivo></v:Objeto>", v).substr(0, 260), Error, nullptr},
        {"not XML", "HTTP error page", Error, nullptr},
        {"bad integer", DocReply(ns, "BuscarCanhoto", "<v:CodigoMensagem>doze</v:CodigoMensagem>", v), Error, nullptr},
    };
    for (const auto& k : cases) {
        // Adds the name of the case to failures raised inside the check functions, which would
        // otherwise not say which reply they were looking at.
        SCOPED_TRACE(k.what);
        try {
            auto r = rio.ParseResponse(m, k.reply);
            // Getting here means that nothing was thrown, so a row expecting a fault or an error
            // fails at this point, before its empty check function could be called.
            ASSERT_EQ(k.outcome, Ok);
            auto* typed = dynamic_cast<nfe::RetornoOfCanhotoNotaFiscal6G1AQy_Sx2*>(r.get());
            // A null result is valid for a reply without a result element. The cast is therefore
            // checked just when there is an object, and the check function receives the null.
            if (r) {
                ASSERT_TRUE(typed);
            }
            k.check(typed);
        } catch (const ESOAPFault& f) {
            // Handlers are tried from top to bottom, so a fault is examined here with its code and
            // text before the general handler comes into question.
            ASSERT_EQ(k.outcome, Fault);
            EXPECT_EQ(f.FaultCode, "s:Client");
            EXPECT_EQ(f.FaultString, "Protocolo inválido");
            // The detail is given as its text content: the element x is dropped and its value
            // remains.
            EXPECT_EQ(f.FaultDetail, "1");
        } catch (const ESOAPError& e) {
            ASSERT_EQ(k.outcome, Error) << e.what();
        }
    }
    // A fault over HTTP 500 and a fault of an rpc service raise the same way.
    LoopbackHttpServer server(HttpReply(500, "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kEnv + "\"><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server"
        "</faultcode><faultstring>CEP inexistente</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>"));
    EXPECT_THROW(
        {
            try {
                // The inner handler looks at the text and then rethrows, because EXPECT_THROW
                // checks the type and does not hand over the exception. A bare throw passes on the
                // same object.
                cep::GetISDMCep(server.Url("/soap"))->ConsultaCep("h", "00000000", "");
            } catch (const ESOAPFault& f) {
                EXPECT_EQ(f.FaultString, "CEP inexistente");
                throw;
            }
        },
        ESOAPFault);
    server.Join();
}

// --- ownership ----------------------------------------------------------------

TEST_F(DocumentsTest, EndorsementDataFreesWhatItHoldsOnceInOrder)
{
    auto d = std::make_unique<cte::DadosAverbacao2>();
    std::vector<const TRemotable*> expected;
    // Objects in declaration order: Adicional, ApoliceSeguroAverbacao, CTe, DataRetorno, Desconto, IOF, Percentual.
    auto apolice = std::make_unique<cte::ApoliceSeguro2>();
    auto seguradora = std::make_unique<cte::Seguradora2>();
    // Addresses are noted before the owners are moved, since a moved unique_ptr is null. They
    // serve for comparison alone and are not dereferenced after the objects are freed.
    const TRemotable* seg = seguradora.get();
    apolice->SetSeguradora(std::move(seguradora));
    auto cteObj = std::make_unique<cte::CTe3>();
    auto adicional = std::make_unique<TXSDecimal>("1");
    auto data = std::make_unique<TXSDateTime>(EncodeDate(2026, 12, 26));
    auto iof = std::make_unique<TXSDecimal>("0.38");
    // Seguradora stands in front of the policy that holds it, and the outer object comes last.
    // Desconto is not here yet because its final object does not exist so far. Percentual is not
    // set and so leaves no entry.
    expected = {adicional.get(), seg, apolice.get(), cteObj.get(), data.get(), iof.get(), d.get()};
    d->SetAdicional(std::move(adicional));
    d->SetApoliceSeguroAverbacao(std::move(apolice));
    d->SetCTe(std::move(cteObj));
    d->SetDataRetorno(std::move(data));
    d->SetIOF(std::move(iof));
    // A setter that replaces an object frees the one it held.
    std::vector<const TRemotable*> log;
    // The observer is installed after the objects are in place, so the log begins with the
    // replacement below.
    TRemotable::SetDestroyObserver([&](const TRemotable* o) { log.push_back(o); });
    auto first = std::make_unique<TXSDecimal>("5");
    const TRemotable* firstPtr = first.get();
    d->SetDesconto(std::move(first));
    // The first call found the field empty and freed nothing. This one must free the value 5 at
    // once, and exactly that one entry is expected in the log.
    d->SetDesconto(std::make_unique<TXSDecimal>("6"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], firstPtr);
    // Index 5 lies behind adicional, seg, the policy, the CTe and the date at 0 to 4, and in front
    // of IOF. That is the place of Desconto in the declaration order.
    expected.insert(expected.begin() + 5, d->Desconto());
    // Drops the entry of the replaced object, so that the log compared below covers the
    // destruction of the record alone.
    log.clear();
    d.reset();
    TRemotable::SetDestroyObserver(nullptr);
    EXPECT_EQ(log, expected);
}

TEST_F(DocumentsTest, DerivedReplyFreesItsOwnFieldsThenItsBasesAndNestedListsToAnyDepth)
{
    auto r = std::make_unique<apisullog::RetornoBuscaSMP2>();
    auto smp = std::make_unique<apisullog::SMPModeloIntegracao2>();
    apisullog::ArrayOfSMPPontoModeloIntegracao pontos;
    auto ponto = std::make_unique<apisullog::SMPPontoModeloIntegracao2>();
    apisullog::ArrayOfSMPPontoDocumentoSMPModeloIntegracao docs;
    auto doc = std::make_unique<apisullog::SMPPontoDocumentoSMPModeloIntegracao2>();
    apisullog::ArrayOfSMPPontoDocumentoSMPModeloIntegracao inner;
    auto innerDoc = std::make_unique<apisullog::SMPPontoDocumentoSMPModeloIntegracao2>();
    // Taken before the move for the same reason as above. Where push_back is used directly further
    // down, its return value gives the address of the item now owned by the list.
    const TRemotable* innerPtr = innerDoc.get();
    inner.push_back(std::move(innerDoc));
    // A document can hold a list of documents of the same class, so freeing has to follow the
    // nesting to whatever depth it reaches.
    doc->SetListDocumentoSMP(std::move(inner));
    const TRemotable* docPtr = docs.push_back(std::move(doc));
    ponto->SetDocumentos(std::move(docs));
    const TRemotable* pontoPtr = pontos.push_back(std::move(ponto));
    // Moving a list moves the ownership and leaves the items where they are in memory, which is
    // why the addresses noted earlier remain comparable.
    smp->SetPontos(std::move(pontos));
    const TRemotable* smpPtr = smp.get();
    r->SetSMP(std::move(smp));
    apisullog::ArrayOfRetornoMensagem erros;
    const TRemotable* erroPtr = erros.push_back(std::make_unique<apisullog::RetornoMensagem2>());
    r->SetMensagensErro(std::move(erros));
    std::vector<const TRemotable*> log;
    TRemotable::SetDestroyObserver([&](const TRemotable* o) { log.push_back(o); });
    const TRemotable* rPtr = r.get();
    r.reset();
    TRemotable::SetDestroyObserver(nullptr);
    // Reads from the inside out: inner document, document, stop, then the SMP held by the derived
    // class. The message belongs to a base and follows after that, and the reply itself is
    // reported last.
    const std::vector<const TRemotable*> expected = {innerPtr, docPtr, pontoPtr, smpPtr, erroPtr, rPtr};
    EXPECT_EQ(log, expected);
}

TEST_F(DocumentsTest, RequestFreesEachOfItsFieldsOnce)
{
    auto req = std::make_unique<pamcard::requestTO>();
    // A new request has no list. Setting an empty one marks the field as stored, so an empty list
    // and a missing list stay distinct.
    EXPECT_FALSE(req->IsfieldsStored());
    req->Setfields(pamcard::responseTO{});
    EXPECT_TRUE(req->IsfieldsStored());
    pamcard::responseTO fields;
    std::vector<const TRemotable*> expected;
    // push_back returns the plain address of the item it took over, so it can be recorded without
    // a separate variable.
    for (int i = 0; i < 3; ++i) expected.push_back(fields.push_back(std::make_unique<pamcard::fieldTO>()));
    req->Setfields(std::move(fields));
    std::vector<const TRemotable*> log;
    TRemotable::SetDestroyObserver([&](const TRemotable* o) { log.push_back(o); });
    // Replacing the list frees the items it held, in index order.
    pamcard::responseTO other;
    const TRemotable* kept = other.push_back(std::make_unique<pamcard::fieldTO>());
    req->Setfields(std::move(other));
    // The three old items are gone while the request is still alive, so the request itself does
    // not appear in the log yet.
    EXPECT_EQ(log, expected);
    log.clear();
    // What remains is the item of the second list and then the request. An old item showing up
    // again here would mean it was freed twice.
    expected = {kept, req.get()};
    req.reset();
    TRemotable::SetDestroyObserver(nullptr);
    EXPECT_EQ(log, expected);
}
