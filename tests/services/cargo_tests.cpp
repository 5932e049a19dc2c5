#include "CargasService.h"
#include "WSCargas.h"

#include "soap/Registry.h"
#include "soap/SoapClient.h"
#include "soap/XmlSerializer.h"
#include "support/SoapTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace korvo;
using namespace korvo::soap;
using namespace korvo::cargo;
using korvo::testsupport::CanonicalXml;

namespace {

std::string Ns(const std::string& path)
{
    return path == "~" ? std::string(SerializationArraysNamespace)
                       : std::string(DataContractNamespaceBase) + "/2004/07/" + path;
}

class CargoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterCargasService();
        live_ = TRemotable::LiveCount();
    }
    void TearDown() override
    {
        TRemotable::SetDestroyObserver(nullptr);
        EXPECT_EQ(TRemotable::LiveCount(), live_) << "objects leaked or freed twice";
    }
    long live_ = 0;
};

} // namespace

TEST_F(CargoTest, InterfaceHasItsOperationsReturnNamesAndActions)
{
    auto& inv = InvRegistry();
    ASSERT_TRUE(inv.IsRegistered(ICargasInfo));
    EXPECT_EQ(ICargasInfo.methodCount, 101);
    EXPECT_EQ(inv.Namespace(ICargasInfo), ServiceNamespace);
    EXPECT_EQ(inv.WSDLEncoding(ICargasInfo), "utf-8");
    EXPECT_TRUE(inv.HasInvokeOption(ICargasInfo, ioDocument));
    EXPECT_EQ(inv.MethodInfoCount(ICargasInfo), 101u);
    EXPECT_EQ(inv.ParamInfoCount(ICargasInfo), 187u);  // 86 parameters and 101 return elements
    int withNamespace = 0, nillable = 0;
    for (int i = 0; i < ICargasInfo.methodCount; ++i) {
        const TMethodDesc& m = ICargasInfo.methods[i];
        auto mi = inv.MethodInfo(ICargasInfo, m.name);
        ASSERT_TRUE(mi) << m.name;
        EXPECT_EQ(mi->returnName, std::string(m.name) + "Result");
        EXPECT_EQ(mi->flags, 5);
        auto ret = inv.ParamInfo(ICargasInfo, m.name, mi->returnName);
        ASSERT_TRUE(ret) << m.name;
        EXPECT_EQ(ret->ns, Ns("VUD.WebService"));
        EXPECT_EQ(ret->flags, 4);
        EXPECT_EQ(RecordXMLName(*m.result.asClass()).ns, Ns("VUD.WebService"));
        for (int p = 0; p < m.paramCount; ++p) {
            auto pi = inv.ParamInfo(ICargasInfo, m.name, m.params[p].name);
            if (!pi) continue;
            if (!pi->ns.empty()) ++withNamespace;
            if (pi->flags & xoNillable) ++nillable;
        }
    }
    EXPECT_EQ(withNamespace, 50);
    EXPECT_EQ(nillable, 85);
    EXPECT_EQ(inv.SOAPAction(ICargasInfo, "FecharCarga"), std::string(ServiceNamespace) + "ICargas/FecharCarga");
    EXPECT_EQ(std::string(ICargasInfo.methods[0].name), "GerarEncaixeRetira");
    EXPECT_EQ(std::string(ICargasInfo.methods[100].name), "AtualizarPrevisaoEntrega");
}

TEST_F(CargoTest, ParameterInformationOfTheOperations)
{
    struct Case { const char* op; const char* param; bool registered; const char* ns; const char* item; int flags; };
    const Case cases[] = {
        {"InformarSeparacaoMercadoria", "protocolo", false, "", "", 0},
        {"InformarSeparacaoMercadoria", "percentualSeparacao", false, "", "", 0},
        {"InformarSeparacaoMercadoria", "separacaoMercadoriaConfirmada", false, "", "", 0},
        {"AverbarCarga", "forma", true, "Dominio.Enumeradores", "", 0},
        {"AverbarCarga", "novoValorMercadoria", false, "", "", 0},
        {"AverbarCarga", "numeroOrgemServico", true, "", "", 4},
        {"CriarFaixaTemperatura", "faixaInicial", false, "", "", 0},
        {"AtualizarFaixaTemperatura", "faixaInicial", true, "", "", 4},
        {"AtualizarFaixaTemperatura", "faixaFinal", true, "", "", 4},
        {"AgruparCargas", "ProtocoloCargas", true, "~", "int", 4},
        {"ConfirmarConsultaAlteracoesPedidosFinalizadas", "protocolosIntegracaoPedido", true, "~", "int", 4},
        {"AtualizarPLPeObejtoPostalCorreios", "postagensCorreios", true, "Dominio.ObjetosDeValor.WebService.Carga",
         "PostagemCorreios", 4},
        {"VincularCargas", "protocolos", true, "Dominio.ObjetosDeValor.WebService.Carga", "Protocolos", 4},
        {"BuscarCargasPorTransportadorV2", "naoRetornarCargasComplementares", true, "", "", 4},
        {"BuscarDocumentacao", "protocolo", true, "Dominio.ObjetosDeValor.Embarcador.Documentos", "", 4},
        {"AtualizarModeloVeicularCarga", "modeloVeicular", true, "Dominio.ObjetosDeValor.Embarcador.Carga", "", 4},
        {"SalvarProduto", "produto", true, "Dominio.ObjetosDeValor.Embarcador.Pedido", "", 4},
        {"AdicionarAgrupamentoDeCargas", "Agrupador", true, "Dominio.ObjetosDeValor.WebService.Carga.Agrupamento", "", 4},
    };
    for (const auto& c : cases) {
        auto pi = InvRegistry().ParamInfo(ICargasInfo, c.op, c.param);
        ASSERT_EQ(bool(pi), c.registered) << c.op << "." << c.param;
        if (!pi) continue;
        EXPECT_EQ(pi->ns, std::string(c.ns).empty() ? "" : Ns(c.ns)) << c.param;
        EXPECT_EQ(pi->itemName, c.item) << c.param;
        EXPECT_EQ(pi->flags, c.flags) << c.param;
    }
}

TEST_F(CargoTest, TypeRegistrationTotalsByNamespace)
{
    struct Row { const char* path; int classes, arrays, enums; };
    const Row rows[] = {
        {"Dominio.Enumeradores", 0, 0, 20},
        {"Dominio.ObjetosDeValor", 5, 1, 0},
        {"Dominio.ObjetosDeValor.CTe", 1, 1, 0},
        {"Dominio.ObjetosDeValor.Embarcador.CTe", 30, 17, 0},
        {"Dominio.ObjetosDeValor.Embarcador.Carga", 33, 16, 0},
        {"Dominio.ObjetosDeValor.Embarcador.Carga.MontagemCarga", 1, 1, 0},
        {"Dominio.ObjetosDeValor.Embarcador.ConfiguracaoContabil", 2, 1, 0},
        {"Dominio.ObjetosDeValor.Embarcador.Documentos", 2, 2, 0},
        {"Dominio.ObjetosDeValor.Embarcador.Enumeradores", 0, 1, 70},
        {"Dominio.ObjetosDeValor.Embarcador.Filial", 1, 0, 0},
        {"Dominio.ObjetosDeValor.Embarcador.Financeiro", 3, 0, 0},
        {"Dominio.ObjetosDeValor.Embarcador.Frete", 4, 1, 0},
        {"Dominio.ObjetosDeValor.Embarcador.Frota", 8, 2, 0},
        {"Dominio.ObjetosDeValor.Embarcador.ICMS", 1, 0, 0},
        {"Dominio.ObjetosDeValor.Embarcador.ISS", 1, 0, 0},
        {"Dominio.ObjetosDeValor.Embarcador.Localidade", 4, 0, 0},
        {"Dominio.ObjetosDeValor.Embarcador.Logistica", 2, 1, 0},
        {"Dominio.ObjetosDeValor.Embarcador.NFe", 5, 3, 0},
        {"Dominio.ObjetosDeValor.Embarcador.Pedido", 12, 5, 0},
        {"Dominio.ObjetosDeValor.Embarcador.Pessoas", 6, 1, 0},
        {"Dominio.ObjetosDeValor.Embarcador.Produtos", 1, 0, 0},
        {"Dominio.ObjetosDeValor.Embarcador.Usuarios", 1, 0, 0},
        {"Dominio.ObjetosDeValor.Enumerador", 0, 0, 1},
        {"Dominio.ObjetosDeValor.WebService", 5, 0, 0},
        {"Dominio.ObjetosDeValor.WebService.CTe", 4, 4, 0},
        {"Dominio.ObjetosDeValor.WebService.Carga", 40, 12, 0},
        {"Dominio.ObjetosDeValor.WebService.Carga.Agrupamento", 3, 2, 0},
        {"Dominio.ObjetosDeValor.WebService.Carga.Resumo", 3, 2, 0},
        {"Dominio.ObjetosDeValor.WebService.CargaCancelamento", 5, 3, 0},
        {"Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira", 3, 2, 0},
        {"Dominio.ObjetosDeValor.WebService.GestaoPatio", 1, 1, 0},
        {"Dominio.ObjetosDeValor.WebService.Pedido", 4, 3, 0},
        {"Dominio.ObjetosDeValor.WebService.Rest", 3, 2, 0},
        {"Dominio.ObjetosDeValor.WebService.Rest.Unilever", 2, 2, 0},
        {"VUD.WebService", 38, 0, 0},
        {"~", 0, 3, 0},
    };
    auto& reg = RemClassRegistry();
    std::map<std::string, std::array<int, 3>> got;
    int typeClasses = 0, elementClasses = 0, numberedElements = 0;
    for (const TClassInfo* c : reg.Classes()) {
        auto xml = reg.ClassXMLName(*c);
        if (c->parent) {
            ++elementClasses;
            EXPECT_EQ(*xml, *reg.ClassXMLName(*c->parent)) << c->name;
            if (xml->name != c->name) ++numberedElements;
        } else {
            ++typeClasses;
            got[xml->ns][0]++;
        }
    }
    int arrays = 0, enums = 0, values = 0;
    for (const auto& [t, xml] : reg.Types()) {
        if (t->sort == TTypeInfo::Sort::Array) {
            ++arrays;
            got[xml.ns][1]++;
        } else {
            ++enums;
            got[xml.ns][2]++;
            values += static_cast<const TEnumInfo*>(t)->count;
        }
    }
    EXPECT_EQ(typeClasses, 234);
    EXPECT_EQ(elementClasses, 234);
    EXPECT_EQ(numberedElements, 19);
    EXPECT_EQ(arrays, 89);
    EXPECT_EQ(enums, 91);
    EXPECT_EQ(values, 676);
    EXPECT_EQ(reg.PropNameCount(), 117u);
    EXPECT_EQ(reg.ClassCount() + reg.TypeCount() + reg.PropNameCount(), 765u);
    ASSERT_EQ(got.size(), std::size(rows));
    for (const auto& r : rows) {
        auto it = got.find(Ns(r.path));
        ASSERT_NE(it, got.end()) << r.path;
        EXPECT_EQ(it->second, (std::array<int, 3>{r.classes, r.arrays, r.enums})) << r.path;
    }
}

TEST_F(CargoTest, SecondRegistrationRegistersNothing)
{
    auto& reg = RemClassRegistry();
    size_t before = reg.ClassCount() + reg.TypeCount() + reg.PropNameCount();
    size_t params = InvRegistry().ParamInfoCount(ICargasInfo);
    RegisterCargasService();
    EXPECT_EQ(reg.ClassCount() + reg.TypeCount() + reg.PropNameCount(), before);
    EXPECT_EQ(InvRegistry().ParamInfoCount(ICargasInfo), params);
}

TEST_F(CargoTest, LookupsByNamespaceAndName)
{
    auto& reg = RemClassRegistry();
    struct Case { const char* path; const char* name; const TClassInfo* cls; };
    const Case cases[] = {
        {"Dominio.ObjetosDeValor.WebService.Carga", "Carga", &Carga4::SoapInfo},
        {"Dominio.ObjetosDeValor.WebService.Carga.Resumo", "Carga", &Carga3::SoapInfo},
        {"Dominio.ObjetosDeValor.WebService.Carga", "BookingPortage", &BookingPortage2::SoapInfo},
        {"Dominio.ObjetosDeValor.Embarcador.Documentos", "Protocolos", &Protocolos3::SoapInfo},
        {"Dominio.ObjetosDeValor.WebService.Carga", "Protocolos", &Protocolos4::SoapInfo},
        {"Dominio.ObjetosDeValor.Embarcador.CTe", "CTe", &CTe3::SoapInfo},
        {"Dominio.ObjetosDeValor.WebService.CTe", "CTe", &CTe4::SoapInfo},
        {"VUD.WebService", "RetornoOfArrayOfCargaCancelamentog6I2ue_Sm", &RetornoOfArrayOfCargaCancelamentog6I2ue_Sm2::SoapInfo},
        {"VUD.WebService", "PaginacaoOfint", &PaginacaoOfint2::SoapInfo},
    };
    for (const auto& c : cases) EXPECT_EQ(reg.ClassByXMLName(Ns(c.path), c.name), c.cls) << c.path << " " << c.name;
    EXPECT_EQ(reg.ClassXMLName(Protocolos2::SoapInfo)->name, "Protocolos");
    EXPECT_EQ(reg.ClassXMLName(Carga2::SoapInfo)->ns, Ns("Dominio.ObjetosDeValor.WebService.Carga"));
    EXPECT_EQ(reg.ClassXMLName(Carga::SoapInfo)->ns, Ns("Dominio.ObjetosDeValor.WebService.Carga.Resumo"));
    EXPECT_EQ(reg.TypeByXMLName(Ns("Dominio.Enumeradores"), "UnidadeMedida"), &info::UnidadeMedida2);
    EXPECT_EQ(reg.ClassByXMLName(Ns("Dominio.ObjetosDeValor.Embarcador.CTe"), "UnidadeMedida"), &UnidadeMedida3::SoapInfo);
    EXPECT_EQ(reg.TypeByXMLName(Ns("Dominio.ObjetosDeValor.Embarcador.Enumeradores"), "ArrayOfDiaSemana"),
              &info::ArrayOfDiaSemana);
    EXPECT_EQ(reg.TypeByXMLName(Ns("~"), "ArrayOfanyType"), &info::ArrayOfanyType);
    // Element classes answer the item names of their type classes.
    EXPECT_EQ(reg.ArrayItemName(EnvioCancelamentoCarga::SoapInfo, "CTes"), "EnvioCancelamentoCTe");
    EXPECT_EQ(reg.ArrayItemName(RetornoOfArrayOfstringuHEDJ7Dj::SoapInfo, "Objeto"), "string");
    EXPECT_EQ(reg.ArrayItemName(PaginacaoOfint::SoapInfo, "Itens"), "int");
}

TEST_F(CargoTest, EnumerationValues)
{
    struct Case { const TEnumInfo* e; const char* path; int count; int ordinal; const char* value; };
    const Case cases[] = {
        {&info::InformacaoManuseio, "Dominio.ObjetosDeValor.Embarcador.Enumeradores", 16, 15, "Im99"},
        {&info::InformacaoManuseio, "Dominio.ObjetosDeValor.Embarcador.Enumeradores", 16, 14, "Im15"},
        {&info::TipoContaBanco, "Dominio.ObjetosDeValor.Embarcador.Enumeradores", 4, 2, "Poupança"},
        {&info::TipoPagamento, "Dominio.Enumeradores", 3, 1, "A_Pagar"},
        {&info::UnidadeMedida2, "Dominio.Enumeradores", 7, 6, "M3_ST"},
        {&info::OrgaoEmissorRG, "Dominio.ObjetosDeValor.Enumerador", 17, 16, "SEJUSP"},
        {&info::SituacaoCarga, "Dominio.ObjetosDeValor.Embarcador.Enumeradores", 17, 5, "PendeciaDocumentos"},
        {&info::ParametroRateioFormula, "Dominio.ObjetosDeValor.Embarcador.Enumeradores", 12, 0, "todos"},
        {&info::StatusEXP, "Dominio.ObjetosDeValor.Embarcador.Enumeradores", 8, 5, "EXPEXPParcialDistrib"},
        {&info::DiaSemana, "Dominio.ObjetosDeValor.Embarcador.Enumeradores", 7, 6, "Sabado"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RemClassRegistry().TypeXMLName(*c.e)->ns, Ns(c.path)) << c.e->name;
        EXPECT_EQ(c.e->count, c.count) << c.e->name;
        EXPECT_STREQ(c.e->values[c.ordinal], c.value) << c.e->name;
    }
    EXPECT_EQ(static_cast<int>(InformacaoManuseio::Im99), 15);
    EXPECT_EQ(static_cast<int>(TipoContaBanco::Poupanca), 2);
    bool found = false;
    for (int i = 0; i < info::TipoEmbarcacao.count; ++i) found = found || std::string(info::TipoEmbarcacao.values[i]) == "LançamentoDeLinhas";
    EXPECT_TRUE(found);
}

TEST_F(CargoTest, CancellationWithTwoCTesIsWrittenAndFreedInOrder)
{
    auto env = std::make_unique<EnvioCancelamentoCarga2>();
    std::vector<const TRemotable*> expected;
    ArrayOfEnvioCancelamentoAverbacaoCTe averb;
    auto a = std::make_unique<EnvioCancelamentoAverbacaoCTe2>();
    a->SetChaveCTe("A1");
    expected.push_back(averb.push_back(std::move(a)));
    env->SetAverbacaoCTes(std::move(averb));
    ArrayOfEnvioCancelamentoCTe ctes;
    for (const char* key : {"K1", "K2"}) {
        auto c = std::make_unique<EnvioCancelamentoCTe2>();
        c->SetChaveCTe(key);
        auto d1 = std::make_unique<TXSDateTime>(EncodeDate(2025, 3, 1));
        auto d2 = std::make_unique<TXSDateTime>(EncodeDate(2025, 3, 2));
        auto d3 = std::make_unique<TXSDateTime>(EncodeDate(2025, 3, 3));
        expected.insert(expected.end(), {d1.get(), d2.get(), d3.get()});
        c->SetDataAnulacao(std::move(d1));
        c->SetDataCancelamento(std::move(d2));
        c->SetDataRetornoSefaz(std::move(d3));
        expected.push_back(ctes.push_back(std::move(c)));
    }
    env->SetCTes(std::move(ctes));
    env->SetDataCancelamento(std::make_unique<TXSDateTime>(EncodeDate(2025, 3, 4)));
    expected.push_back(env->DataCancelamento());
    env->SetJustificativa(std::make_unique<Justificativa2>());
    expected.push_back(env->Justificativa());
    env->SetJustificativaCancelamento(std::make_unique<JustificativaCancelamento2>());
    expected.push_back(env->JustificativaCancelamento());
    env->SetSituacao(SituacaoCancelamentoCarga::AgCancelamentoCTe);
    env->SetProtocoloCarga(77);
    expected.push_back(env.get());

    const std::string ns = Ns("Dominio.ObjetosDeValor.WebService.CargaCancelamento");
    const std::string fin = Ns("Dominio.ObjetosDeValor.Embarcador.Financeiro");
    const std::string cte =
        "<p:EnvioCancelamentoCTe><p:ChaveCTe>%K</p:ChaveCTe><p:DataAnulacao>2025-03-01T00:00:00</p:DataAnulacao>"
        "<p:DataCancelamento>2025-03-02T00:00:00</p:DataCancelamento>"
        "<p:DataRetornoSefaz>2025-03-03T00:00:00</p:DataRetornoSefaz></p:EnvioCancelamentoCTe>";
    auto withKey = [&](const char* k) { std::string s = cte; s.replace(s.find("%K"), 2, k); return s; };
    const std::string expectedXml =
        "<p:EnvioCancelamentoCarga xmlns:p=\"" + ns + "\" xmlns:f=\"" + fin + "\">"
        "<p:AverbacaoCTes><p:EnvioCancelamentoAverbacaoCTe><p:ChaveCTe>A1</p:ChaveCTe></p:EnvioCancelamentoAverbacaoCTe></p:AverbacaoCTes>"
        "<p:CTes>" + withKey("K1") + withKey("K2") + "</p:CTes>"
        "<p:DataCancelamento>2025-03-04T00:00:00</p:DataCancelamento><p:Justificativa/>"
        "<p:JustificativaCancelamento/><p:ProtocoloCarga>77</p:ProtocoloCarga>"
        "<p:Situacao>AgCancelamentoCTe</p:Situacao></p:EnvioCancelamentoCarga>";
    EXPECT_EQ(CanonicalXml(RecordToXML(*env)), CanonicalXml(expectedXml));

    std::vector<const TRemotable*> log;
    TRemotable::SetDestroyObserver([&](const TRemotable* o) { log.push_back(o); });
    env.reset();
    TRemotable::SetDestroyObserver(nullptr);
    EXPECT_EQ(log, expected);
}

namespace {
const std::string kEnvOpen =
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body>";
const std::string kEnvClose = "</s:Body></s:Envelope>";

std::string Reply(const std::string& op, const std::string& inner)
{
    return kEnvOpen + "<" + op + "Response xmlns=\"" + ServiceNamespace + "\"><" + op + "Result xmlns:v=\"" +
           Ns("VUD.WebService") + "\" xmlns:d=\"" + Ns("Dominio.ObjetosDeValor.Embarcador.Documentos") +
           "\" xmlns:c=\"" + Ns("Dominio.ObjetosDeValor.WebService.Carga") + "\" xmlns:ps=\"" +
           Ns("Dominio.ObjetosDeValor.Embarcador.Pessoas") + "\">" + inner + "</" + op + "Result></" + op +
           "Response>" + kEnvClose;
}
}

TEST_F(CargoTest, RepliesOfOneSchemaNameInTwoNamespacesResolveByDeclaredType)
{
    soap::THTTPRIO rio(ICargasInfo, "http://127.0.0.1:1/");
    const TMethodDesc* docs = nullptr;
    const TMethodDesc* cargas = nullptr;
    for (int i = 0; i < ICargasInfo.methodCount; ++i) {
        if (std::string(ICargasInfo.methods[i].name) == "BuscarDocumentacoesPendentesIntegracao") docs = &ICargasInfo.methods[i];
        if (std::string(ICargasInfo.methods[i].name) == "BuscarCargasPendentesIntegracao") cargas = &ICargasInfo.methods[i];
    }
    ASSERT_TRUE(docs && cargas);
    auto r1 = rio.ParseResponse(*docs, Reply("BuscarDocumentacoesPendentesIntegracao",
        "<v:CodigoMensagem>0</v:CodigoMensagem><v:Objeto><v:Itens><d:Protocolos><d:Protocolo>3000000000</d:Protocolo>"
        "</d:Protocolos></v:Itens><v:NumeroTotalDeRegistro>1</v:NumeroTotalDeRegistro></v:Objeto><v:Status>true</v:Status>"));
    auto* w1 = dynamic_cast<RetornoOfPaginacaoOfProtocolosoGuvdyq551p1vPsU2*>(r1.get());
    ASSERT_TRUE(w1);
    EXPECT_TRUE(w1->Status());
    EXPECT_FALSE(w1->IsMensagemStored());
    ASSERT_EQ(w1->Objeto()->Itens().size(), 1u);
    Protocolos3* p3 = w1->Objeto()->Itens()[0];
    EXPECT_EQ(p3->SoapClass(), &Protocolos3::SoapInfo);
    EXPECT_EQ(p3->Protocolo(), 3000000000LL);

    auto r2 = rio.ParseResponse(*cargas, Reply("BuscarCargasPendentesIntegracao",
        "<v:Objeto><v:Itens><c:Protocolos><c:Destinatario><ps:CPFCNPJ>123</ps:CPFCNPJ></c:Destinatario>"
        "<c:Remetente i:nil=\"true\"/><c:protocoloIntegracaoCarga>41</c:protocoloIntegracaoCarga></c:Protocolos>"
        "<c:Protocolos><c:protocoloIntegracaoPedido>9</c:protocoloIntegracaoPedido></c:Protocolos></v:Itens>"
        "<v:NumeroTotalDeRegistro>2</v:NumeroTotalDeRegistro></v:Objeto>"));
    auto* w2 = dynamic_cast<RetornoOfPaginacaoOfProtocolosVQbIXuKl51p1vPsU2*>(r2.get());
    ASSERT_TRUE(w2);
    EXPECT_FALSE(w2->IsStatusStored());
    ASSERT_EQ(w2->Objeto()->Itens().size(), 2u);
    Protocolos4* p4 = w2->Objeto()->Itens()[0];
    EXPECT_EQ(p4->SoapClass(), &Protocolos4::SoapInfo);
    EXPECT_EQ(p4->protocoloIntegracaoCarga(), 41);
    EXPECT_EQ(p4->Destinatario()->CPFCNPJ(), "123");
    EXPECT_TRUE(p4->IsRemetenteStored());
    EXPECT_EQ(p4->Remetente(), nullptr);
    EXPECT_EQ(w2->Objeto()->Itens()[1]->protocoloIntegracaoPedido(), 9);
    EXPECT_EQ(w2->Objeto()->NumeroTotalDeRegistro(), 2);
    // Both trees are freed with their wrappers (checked in TearDown).
}

TEST_F(CargoTest, InvokeAgainstALoopbackServer)
{
    testsupport::LoopbackHttpServer server(testsupport::HttpReply(200, Reply("AgruparCargas",
        "<v:CodigoMensagem>200</v:CodigoMensagem><v:DataRetorno>15/12/2026 10:00:00</v:DataRetorno>"
        "<v:Mensagem i:nil=\"true\"/><v:Objeto>987</v:Objeto><v:Status>true</v:Status>")));
    auto client = GetICargas(server.Url());
    ArrayOfint protocolos = {11, 12, 13};
    auto reply = client->AgruparCargas(protocolos);
    server.Join();

    EXPECT_EQ(server.Header("SOAPAction"), "\"" + std::string(ServiceNamespace) + "ICargas/AgruparCargas\"");
    EXPECT_EQ(server.Header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(server.RequestHead.substr(0, 26), "POST /Cargas.svc HTTP/1.1\r");
    const std::string arrays = SerializationArraysNamespace;
    EXPECT_EQ(CanonicalXml(server.RequestBody),
              CanonicalXml("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                           "<AgruparCargas xmlns=\"" + std::string(ServiceNamespace) + "\" xmlns:a=\"" + arrays +
                           "\"><ProtocoloCargas><a:int>11</a:int><a:int>12</a:int><a:int>13</a:int>"
                           "</ProtocoloCargas></AgruparCargas></s:Body></s:Envelope>"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->CodigoMensagem(), 200);
    EXPECT_EQ(reply->DataRetorno(), "15/12/2026 10:00:00");
    EXPECT_TRUE(reply->IsMensagemStored());
    EXPECT_EQ(reply->Mensagem(), "");
    EXPECT_EQ(reply->Objeto(), 987);
    EXPECT_TRUE(reply->Status());
}

TEST_F(CargoTest, TheEndpointSetsTheLongestReplyItsClientAccepts)
{
    const std::string body = Reply("AgruparCargas", "<v:CodigoMensagem>200</v:CodigoMensagem><v:Objeto>987</v:Objeto>");
    struct Case { std::size_t limit; std::string error; };
    const Case cases[] = {
        {body.size() - 1, "A resposta de AgruparCargas passa do limite de " + std::to_string(body.size() - 1) + " bytes"},
        {body.size(), ""},
    };
    for (const auto& c : cases) {
        testsupport::LoopbackHttpServer server(testsupport::HttpReply(200, body));
        ICargasEndpoint e;
        e.URL = server.Url();
        e.MaxReplyBytes = c.limit;
        ArrayOfint protocolos = {11};
        std::string error;
        int objeto = 0;
        try {
            auto reply = GetICargas(e)->AgruparCargas(protocolos);
            if (reply) objeto = reply->Objeto();
        } catch (const ESOAPError& x) {
            error = x.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(objeto, c.error.empty() ? 987 : 0) << c.limit;
    }
}

TEST_F(CargoTest, InvokeSendsParametersInOrderAndRaisesFaults)
{
    const std::string fault = kEnvOpen + "<s:Fault><faultcode>s:Server</faultcode><faultstring>Carga não encontrada"
                              "</faultstring></s:Fault>" + kEnvClose;
    testsupport::LoopbackHttpServer server(testsupport::HttpReply(500, fault));
    auto client = GetICargas(server.Url("/svc"));
    TXSDecimal valor("10.5");
    EXPECT_THROW(
        {
            try {
                client->AverbarCarga(1, 2, "B-3", 4, "", FormaAverbacaoCTE::Provisoria, &valor);
            } catch (const ESOAPFault& f) {
                EXPECT_EQ(f.FaultString, "Carga não encontrada");
                throw;
            }
        },
        ESOAPFault);
    server.Join();
    EXPECT_EQ(server.Header("SOAPAction"), "\"" + std::string(ServiceNamespace) + "ICargas/AverbarCarga\"");
    const std::string ns = ServiceNamespace;
    EXPECT_EQ(CanonicalXml(server.RequestBody),
              CanonicalXml("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                           "<AverbarCarga xmlns=\"" + ns + "\"><protocoloIntegracaoCarga>1</protocoloIntegracaoCarga>"
                           "<codigoBooking>2</codigoBooking><numeroBooking>B-3</numeroBooking>"
                           "<codigoOrdemServico>4</codigoOrdemServico><numeroOrgemServico/>"
                           "<forma>Provisoria</forma><novoValorMercadoria>10.5</novoValorMercadoria>"
                           "</AverbarCarga></s:Body></s:Envelope>"));
}

TEST_F(CargoTest, NilRecordParameterAndAbsentResult)
{
    testsupport::LoopbackHttpServer server(testsupport::HttpReply(
        200, kEnvOpen + "<BuscarCargaResponse xmlns=\"" + ServiceNamespace + "\"/>" + kEnvClose));
    auto client = GetICargas(server.Url());
    auto reply = client->BuscarCarga(nullptr);
    server.Join();
    EXPECT_EQ(reply, nullptr);
    EXPECT_NE(server.RequestBody.find("nil=\"true\""), std::string::npos);
    EXPECT_NE(server.RequestBody.find("protocolo"), std::string::npos);
}

namespace {
const TFieldInfo* FieldOf(const TClassInfo& c, const std::string& name)
{
    for (int i = 0; i < c.fieldCount; ++i)
        if (name == c.fields[i].name) return &c.fields[i];
    return nullptr;
}
}

TEST_F(CargoTest, FieldsOfTheRecordClasses)
{
    struct Count { const TClassInfo* cls; int fields; };
    const Count counts[] = {{&Carga3::SoapInfo, 4}, {&Carga4::SoapInfo, 13}, {&Carregamento3::SoapInfo, 14},
                            {&Carregamento4::SoapInfo, 9}, {&CargaIntegracao2::SoapInfo, 269},
                            {&Booking2::SoapInfo, 8}, {&Justificativa2::SoapInfo, 3},
                            {&JustificativaCancelamento2::SoapInfo, 3}};
    for (const auto& c : counts) EXPECT_EQ(c.cls->fieldCount, c.fields) << c.cls->name;

    struct Case { const TClassInfo* cls; const char* field; Kind kind; int flags; const void* type; };
    const Case cases[] = {
        {&CargaIntegracao2::SoapInfo, "ProtocoloCotacao", Kind::Int64, 1, nullptr},
        {&CargaIntegracao2::SoapInfo, "ProtocoloCarga", Kind::Integer, 1, nullptr},
        {&CargaIntegracao2::SoapInfo, "ExecaoCab", Kind::Boolean, 5, nullptr},
        {&CargaIntegracao2::SoapInfo, "FecharCargaAutomaticamente", Kind::Boolean, 1, nullptr},
        {&CargaIntegracao2::SoapInfo, "DiasRestricaoEntrega", Kind::Array, 5, &info::ArrayOfDiaSemana},
        {&CargaIntegracaoCompleta2::SoapInfo, "FecharCargaAutomaticamente", Kind::Boolean, 5, nullptr},
        {&CargaCancelamento4::SoapInfo, "DataCancelamento", Kind::String, 5, nullptr},
        {&CargaCancelamento3::SoapInfo, "DataCancelamento", Kind::DateTime, 5, nullptr},
        {&Justificativa2::SoapInfo, "CodigoIntegradao", Kind::String, 5, nullptr},
        {&ModalAereo2::SoapInfo, "NumeroMinuta", Kind::Int64, 5, nullptr},
        {&ModalAereo2::SoapInfo, "NumeroOperacionalConhecimentoAereo", Kind::Int64, 5, nullptr},
        {&CTeSubstituicao2::SoapInfo, "Emitente", Kind::Double, 1, nullptr},
        {&ModalFerroviarioFerrovia2::SoapInfo, "Ferrovia", Kind::Double, 1, nullptr},
        {&CTe4::SoapInfo, "ProtocolosDePedidos", Kind::Array, 5, &info::ArrayOfint},
        {&Cliente2::SoapInfo, "Codigo", Kind::Double, 1, nullptr},
        {&Cliente2::SoapInfo, "Cidades", Kind::Array, 5, &info::ArrayOfanyType},
        {&SubareaCliente2::SoapInfo, "CodigoCliente", Kind::Double, 1, nullptr},
        {&Pessoa2::SoapInfo, "ExigirNumeroNumeroReferenciaCliente", Kind::Boolean, 1, nullptr},
        {&Empresa4::SoapInfo, "Inscricao_ST", Kind::String, 5, nullptr},
        {&Motorista6::SoapInfo, "tipoMotorista", Kind::Enum, 1, &info::TipoMotorista},
        {&Equipamento2::SoapInfo, "Renavan", Kind::String, 5, nullptr},
        {&Porto2::SoapInfo, "DiasAntesDoPodParaEnvioDaDocumentacao", Kind::Integer, 5, nullptr},
        {&Container2::SoapInfo, "Tara", Kind::Integer, 1, nullptr},
        {&TipoContainer2::SoapInfo, "Tara", Kind::Decimal, 1, nullptr},
        {&Stage2::SoapInfo, "TipoPercurso", Kind::Enum, 1, &info::Vazio},
        {&Pedido5::SoapInfo, "TipoPercurso", Kind::Record, 5, &TipoPercurso2::SoapInfo},
        {&Pedido7::SoapInfo, "TipoRateio", Kind::Enum, 1, &info::TipoEmissaoCTeDocumentos},
        {&NotaFiscal5::SoapInfo, "DataEmissao", Kind::String, 5, nullptr},
        {&NotaFiscal4::SoapInfo, "DataEmissao", Kind::DateTime, 1, nullptr},
        {&NotaFiscal6::SoapInfo, "Numero", Kind::String, 5, nullptr},
        {&ValePedagio2::SoapInfo, "TipoIntegradora", Kind::Enum, 1, &info::TipoIntegracao},
        {&FreteRota2::SoapInfo, "ValorPedagio", Kind::Decimal, 1, nullptr},
        {&Booking2::SoapInfo, "ModeOfTransport", Kind::Integer, 0, nullptr},
        {&Booking2::SoapInfo, "Status", Kind::Record, 4, &BookingStatus2::SoapInfo},
        {&RetornoOfint2::SoapInfo, "Objeto", Kind::Integer, 1, nullptr},
        {&RetornoOfstring2::SoapInfo, "Objeto", Kind::String, 5, nullptr},
        {&RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX2::SoapInfo, "Objeto", Kind::Enum, 1,
         &info::RetornoSolicitacaoCancelamento},
    };
    for (const auto& c : cases) {
        const TFieldInfo* f = FieldOf(*c.cls, c.field);
        ASSERT_TRUE(f) << c.cls->name << "." << c.field;
        EXPECT_EQ(f->type.kind, c.kind) << c.cls->name << "." << c.field;
        EXPECT_EQ(f->flags, c.flags) << c.cls->name << "." << c.field;
        if (c.type) {
            EXPECT_EQ(f->type.type, c.type) << c.cls->name << "." << c.field;
        }
    }
    // Element classes describe the fields of their type classes.
    EXPECT_EQ(CargaIntegracao::SoapInfo.fieldCount, 269);
    EXPECT_EQ(CargaIntegracao::SoapInfo.parent, &CargaIntegracao2::SoapInfo);
}

TEST_F(CargoTest, RequiredFieldsAreAlwaysWrittenAndOptionalOnlyWhenAssigned)
{
    const std::string carga = Ns("Dominio.ObjetosDeValor.WebService.Carga");
    Booking2 b;
    EXPECT_EQ(CanonicalXml(RecordToXML(b)),
              CanonicalXml("<p:Booking xmlns:p=\"" + carga + "\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"
                           "<p:ProtocolReferenceIntegration/><p:ClientReference/><p:Reference/>"
                           "<p:ModeOfTransport>0</p:ModeOfTransport><p:TypeOfTransport>0</p:TypeOfTransport>"
                           "<p:Status i:nil=\"true\"/><p:Portage i:nil=\"true\"/><p:Container i:nil=\"true\"/></p:Booking>"));
    CTe4 c;
    c.SetChave("3525");
    const std::string cte = Ns("Dominio.ObjetosDeValor.WebService.CTe");
    EXPECT_EQ(CanonicalXml(RecordToXML(c)), CanonicalXml("<p:CTe xmlns:p=\"" + cte + "\"><p:Chave>3525</p:Chave></p:CTe>"));
    Viagem2 v;
    v.SetNumeroViagem(0);
    EXPECT_EQ(CanonicalXml(RecordToXML(v)),
              CanonicalXml("<p:Viagem xmlns:p=\"" + Ns("Dominio.ObjetosDeValor.Embarcador.Carga") +
                           "\"><p:NumeroViagem>0</p:NumeroViagem></p:Viagem>"));
}

TEST_F(CargoTest, ChainsOfRecordsAreFreedWithTheirOuterRecord)
{
    auto pessoa = std::make_unique<Pessoa2>();
    auto banco = std::make_unique<DadosBancarios2>();
    auto portador = std::make_unique<Pessoa2>();
    portador->SetDadosBancarios(std::make_unique<DadosBancarios2>());
    banco->SetPortadorConta(std::move(portador));
    pessoa->SetDadosBancarios(std::move(banco));
    auto fronteira = std::make_unique<Fronteira2>();
    fronteira->SetFronteiraOutroLado(std::make_unique<Fronteira2>());
    auto veiculo = std::make_unique<Veiculo4>();
    ArrayOfVeiculo2 reboques;
    auto reboque = std::make_unique<Veiculo4>();
    ArrayOfVeiculo2 deles;
    deles.push_back(std::make_unique<Veiculo4>());
    reboque->SetReboques(std::move(deles));
    reboques.push_back(std::move(reboque));
    veiculo->SetReboques(std::move(reboques));
    EXPECT_GT(TRemotable::LiveCount(), live_);
    // Written and read back, the chain keeps its shape.
    auto again = RecordFromXML(RecordToXML(*pessoa), Pessoa2::SoapInfo);
    auto* p = static_cast<Pessoa2*>(again.get());
    ASSERT_TRUE(p->DadosBancarios() && p->DadosBancarios()->PortadorConta());
    EXPECT_TRUE(p->DadosBancarios()->PortadorConta()->IsDadosBancariosStored());
    pessoa.reset();
    fronteira.reset();
    veiculo.reset();
    again.reset();
    EXPECT_EQ(TRemotable::LiveCount(), live_);
}

// Pessoa and DadosBancarios hold each other, so a reply may nest them without
// end: the reader stops at its bound, not at the end of the stack.
TEST_F(CargoTest, RecordsNestedBeyondTheBoundAreRefused)
{
    auto nested = [](int levels) {
        std::string xml = "<Pessoa>";
        for (int i = 0; i < levels; ++i) xml += "<DadosBancarios><PortadorConta>";
        for (int i = 0; i < levels; ++i) xml += "</PortadorConta></DadosBancarios>";
        return xml + "</Pessoa>";
    };
    {
        // 1 + 2 x 60 records: within the bound, read to the innermost one.
        auto obj = RecordFromXML(nested(60), Pessoa2::SoapInfo);
        const Pessoa2* p = static_cast<Pessoa2*>(obj.get());
        int levels = 0;
        for (; p && p->DadosBancarios(); p = p->DadosBancarios()->PortadorConta()) ++levels;
        EXPECT_EQ(levels, 60);
    }
    // Far deeper, the elements' own bound refuses the document before any record is read.
    struct Case { int levels; const char* error; };
    for (const Case& c : {Case{64, "mais de 128 registros"}, Case{100000, "mais de 256 elementos"}}) {
        try {
            RecordFromXML(nested(c.levels), Pessoa2::SoapInfo);
            ADD_FAILURE() << c.levels << " levels were read";
        } catch (const ESOAPError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

TEST_F(CargoTest, InvokeWithARecordParameterAndARecordReply)
{
    const std::string carga = Ns("Dominio.ObjetosDeValor.WebService.Carga");
    const std::string enums = Ns("Dominio.ObjetosDeValor.Embarcador.Enumeradores");
    const std::string filial = Ns("Dominio.ObjetosDeValor.Embarcador.Filial");
    testsupport::LoopbackHttpServer server(testsupport::HttpReply(200, Reply("AdicionarCarga",
        "<v:Objeto><c:Destinatario i:nil=\"true\"/><c:protocoloIntegracaoCarga>501</c:protocoloIntegracaoCarga>"
        "</v:Objeto><v:Status>true</v:Status>")));
    CargaIntegracao2 ci;
    ci.SetNumeroCarga("C-1");
    ci.SetProtocoloCotacao(3000000000LL);
    ArrayOfDiaSemana dias;
    dias.push_back(DiaSemana::Segunda);
    dias.push_back(DiaSemana::Sexta);
    ci.SetDiasRestricaoEntrega(std::move(dias));
    auto f = std::make_unique<Filial4>();
    f->SetCodigoIntegracao("F1");
    ci.SetFilial(std::move(f));
    ci.SetAcondicionamentoCarga(AcondicionamentoCarga::Granel);
    auto reply = GetICargas(server.Url())->AdicionarCarga(&ci);
    server.Join();

    EXPECT_EQ(server.Header("SOAPAction"), "\"" + std::string(ServiceNamespace) + "ICargas/AdicionarCarga\"");
    EXPECT_EQ(CanonicalXml(server.RequestBody),
              CanonicalXml("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                           "<AdicionarCarga xmlns=\"" + std::string(ServiceNamespace) + "\" xmlns:c=\"" + carga +
                           "\" xmlns:e=\"" + enums + "\" xmlns:f=\"" + filial + "\"><cargaIntegracao>"
                           "<c:AcondicionamentoCarga>Granel</c:AcondicionamentoCarga>"
                           "<c:DiasRestricaoEntrega><e:DiaSemana>Segunda</e:DiaSemana><e:DiaSemana>Sexta</e:DiaSemana>"
                           "</c:DiasRestricaoEntrega><c:Filial><f:CodigoIntegracao>F1</f:CodigoIntegracao></c:Filial>"
                           "<c:NumeroCarga>C-1</c:NumeroCarga><c:ProtocoloCotacao>3000000000</c:ProtocoloCotacao>"
                           "</cargaIntegracao></AdicionarCarga></s:Body></s:Envelope>"));
    ASSERT_TRUE(reply && reply->Objeto());
    EXPECT_EQ(reply->Objeto()->protocoloIntegracaoCarga(), 501);
    EXPECT_TRUE(reply->Objeto()->IsDestinatarioStored());
    EXPECT_FALSE(reply->Objeto()->IsRemetenteStored());

    // A nil enumeration value reads as its first value, marked present.
    auto back = RecordFromXML("<c:CargaIntegracao xmlns:c=\"" + carga + "\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"
                              "<c:AcondicionamentoCarga i:nil=\"true\"/></c:CargaIntegracao>",
                              CargaIntegracao2::SoapInfo);
    auto* b = static_cast<CargaIntegracao2*>(back.get());
    EXPECT_TRUE(b->IsAcondicionamentoCargaStored());
    EXPECT_EQ(b->AcondicionamentoCarga(), AcondicionamentoCarga::NaoDefinido);
}
