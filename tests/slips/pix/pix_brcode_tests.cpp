// BR Codes, the receiver's rules, key kinds, amounts, URLs and scrambled credentials.
#include "UDeDadosParaJSON.h"
#include "pix/PixCDPSPItau.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace korvo;
using namespace korvo::pix;

TEST(PixBRCode, CrcAndTextsMatchValuesWorkedOutByHand)
{
    // The check value of CRC-16/CCITT-FALSE.
    EXPECT_EQ(CRC16BRCode("123456789"), "29B1");

    // The static example of the PIX BR Code manual, CRC 1D3D.
    TKvPIXQRCodeEstatico manual;
    manual.NomeRecebedor = "Fulano de Tal";
    manual.CidadeRecebedor = "BRASILIA";
    manual.ChavePix = "123e4567-e12b-12d1-a456-426655440000";
    EXPECT_EQ(manual.AsString(), "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802"
                                 "BR5913Fulano de Tal6008BRASILIA62070503***63041D3D");

    TPixCDLoc pix;
    pix.Recebedor.SetNome("Fulano de Tal");
    pix.Recebedor.SetCidade("BRASILIA");
    EXPECT_EQ(pix.GerarQRCodeEstatico("fulano@exemplo.com", 105000, "Pedido 12", "PED12"),
              "00020126530014br.gov.bcb.pix0118fulano@exemplo.com0209Pedido 12520400005303986540510.505802BR5913"
              "Fulano de Tal6008BRASILIA62090505PED126304EFCA");

    pix.Recebedor.SetNome("KORVO ALIMENTOS LTDA");
    pix.Recebedor.SetCidade("SAO PAULO");
    pix.Recebedor.SetCEP("01310-100");
    // Point of initiation 12, the location without its scheme, txid *** and no amount.
    EXPECT_EQ(pix.GerarQRCodeDinamico("https://pix.exemplo.com.br/qr/v2/cobv/9d36b84f", "", 0),
              "00020101021226600014br.gov.bcb.pix2538pix.exemplo.com.br/qr/v2/cobv/9d36b84f5204000053039865802BR5920"
              "KORVO ALIMENTOS LTDA6009SAO PAULO61080131010062070503***6304BDC5");
    EXPECT_EQ(pix.GerarQRCodeDinamico("psp.local/loc/7", "TX0001", 0),
              "00020101021226370014br.gov.bcb.pix2515psp.local/loc/75204000053039865802BR5920KORVO ALIMENTOS LTDA6009"
              "SAO PAULO61080131010062100506TX000163042B3E");
}

TEST(PixBRCode, MissingReceiverOrKeyIsReportedLineByLine)
{
    TPixCDLoc pix;
    std::vector<std::string> hook;
    pix.NivelLog = 0;
    pix.QuandoGravarLog = [&](const std::string& l, bool&) { hook.push_back(l); };
    try {
        pix.GerarQRCodeEstatico("", 0, "", "");
        FAIL() << "no error";
    } catch (const EKvPixException& e) {
        EXPECT_STREQ(e.what(), "Nome do Recebedor não informado\r\nCidade do Recebedor não informada\r\n"
                               "Chave Pix não informada\r\nChave Pix inválida\r\n");
    }
    // With level 0 the hook still sees every line handed in.
    ASSERT_GE(hook.size(), 2u);
    EXPECT_EQ(hook.front(), "GerarQRCodeEstatico( 0.00, , ,  )");
    EXPECT_THROW(pix.GerarQRCodeEstatico(100, "", ""), EKvPixException);  // no PSP
}

TEST(PixBRCode, ReceiverRules)
{
    TKvPixRecebedor r;
    r.SetNome("  Padaria São João e Confeitaria Ltda  ");
    EXPECT_EQ(r.Nome(), "Padaria Sao Joao e Confei");
    r.SetCidade("São Paulo");
    EXPECT_EQ(r.Cidade(), "Sao Paulo");
    r.SetCEP("01310-100");
    EXPECT_EQ(r.CEP(), "01310100");
    r.SetUF("SP");
    try {
        r.SetUF("XX");
        FAIL();
    } catch (const EKvPixException& e) {
        EXPECT_STREQ(e.what(), "UF inválido: XX");
    }
    EXPECT_EQ(r.UF(), "SP");
    r.SetUF("   ");
    EXPECT_EQ(r.UF(), "");
    for (int ok : {0, 100, 9999}) EXPECT_NO_THROW(r.SetCodCategoriaComerciante(ok)) << ok;
    for (int bad : {99, 10000, -1}) EXPECT_THROW(r.SetCodCategoriaComerciante(bad), EKvPixException) << bad;
}

TEST(PixBRCode, KeyKindsAmountsAndTxIds)
{
    struct Case { const char* key; TKvPIXTipoChave kind; };
    const Case cases[] = {
        {"fulano@exemplo.com", tchEmail},   {"52998224725", tchCPF},        {"52998224724", tchNenhuma},
        {"11444777000161", tchCNPJ},        {"11444777000162", tchNenhuma}, {"+5511987654321", tchCelular},
        {"123e4567-e12b-12d1-a456-426655440000", tchAleatoria},             {"sem chave", tchNenhuma},
        {"", tchNenhuma},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectarTipoChave(c.key), c.kind) << c.key;

    TPixCDPSPItau psp;
    EXPECT_THROW(psp.SetChavePIX("sem chave"), EKvPixException);
    EXPECT_EQ(psp.TipoChave(), tchNenhuma);
    psp.SetChavePIX(" fulano@exemplo.com ");
    EXPECT_EQ(psp.ChavePIX(), "fulano@exemplo.com");
    EXPECT_EQ(psp.TipoChave(), tchEmail);

    EXPECT_EQ(ParaMoeda(10.005), 100050);
    EXPECT_EQ(ParaMoeda(10.00004), 100000);
    EXPECT_EQ(MoedaParaTexto(100050), "10.01");
    EXPECT_EQ(MoedaParaTexto(105000), "10.50");
    EXPECT_EQ(TextoParaMoeda("123.45"), 1234500);

    std::string a = GerarTxId(), b = GerarTxId();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
    EXPECT_NE(a, b);
}

TEST(PixFrame, UrlsOfEndpointsAndQueryParameters)
{
    EXPECT_EQ(URLEncode("a b/c?d=e&f"), "a%20b%2Fc%3Fd%3De%26f");
    TKvQueryParams q;
    EXPECT_EQ(q.AsURL(), "");
    q.Items = {"a=1", "=sem nome", "b=x y"};
    EXPECT_EQ(q.AsURL(), "a=1&b=x%20y");
    q.SetAsURL("?a=1&b=2");
    EXPECT_EQ(q.Items, (std::vector<std::string>{"a=1", "b=2"}));

    TPixCDLoc pix;
    TPixCDPSPItau psp;
    psp.ItauHostPortal = "https://portal.exemplo/";
    psp.ItauHostAPI = "https://api.exemplo";
    pix.SetPSP(&psp);
    EXPECT_EQ(psp.KvPixCD(), &pix);
    psp.URLPathParams() = {"123"};
    EXPECT_EQ(psp.CalcularURLEndPoint("GET", "/loc"), "https://portal.exemplo/sandboxapi/pix_recebimentos_ext_v2/v2/loc/123");
    psp.URLPathParams() = {"a b"};
    psp.SandboxStatusCode = "422";
    pix.Ambiente = ambProducao;
    EXPECT_EQ(psp.CalcularURLEndPoint("GET", "/loc"), "https://api.exemplo/pix_recebimentos/v2/loc/a%20b?status_code=422");
    EXPECT_EQ(psp.NomeEscopo(scPayloadLocationRead), "payloadlocation.read");
    EXPECT_EQ(psp.NomeEscopo(static_cast<TKvPSPScope>(12)), "");
    EXPECT_EQ(psp.Scopes, 0x00C3);
    pix.SetPSP(nullptr);
    EXPECT_EQ(psp.KvPixCD(), nullptr);

    TPixCDPSP base;
    TPixCDLoc outro;
    base.SetKvPixCD(&outro);
    EXPECT_EQ(outro.PSP(), &base);
    try {
        base.CalcularURLEndPoint("GET", "/loc");
        FAIL();
    } catch (const EKvPixHttpException& e) {
        EXPECT_STREQ(e.what(), "Método ObterURLAmbiente não implementado na Classe TPixCDPSP");
    }
}

TEST(PixFrame, CredentialsAreScrambledAndReadBackAsWritten)
{
    TPixCDPSPItau psp;
    TPixCDLoc pix;
    pix.SetPSP(&psp);
    psp.OnAntesAutenticar = [](std::string& t, TDateTime& v) {
        t = "manual";
        v = Now() + 1.0;
    };
    psp.PrepararHTTP();
    EXPECT_TRUE(psp.Autenticado());
    // Digits equal to the key's own bytes must come back as they went in.
    const std::string id = "0123456789-cliente";
    psp.SetClientID(id);
    EXPECT_FALSE(psp.Autenticado());
    EXPECT_EQ(psp.ClientID(), id);
    psp.PrepararHTTP();
    psp.SetClientID(id);
    EXPECT_TRUE(psp.Autenticado());
    psp.SetClientSecret("s3gr3d0");
    EXPECT_EQ(psp.ClientSecret(), "s3gr3d0");
    EXPECT_FALSE(psp.Autenticado());
    psp.SetSenhaPFX("senha-pfx");
    EXPECT_EQ(psp.SenhaPFX(), "senha-pfx");
    psp.SetArquivoCertificado(" cert.pem ");
    EXPECT_EQ(psp.ArquivoCertificado(), "cert.pem");
    psp.SetCertificado("conteudo");
    EXPECT_EQ(psp.ArquivoCertificado(), "");
    EXPECT_EQ(psp.Certificado(), "conteudo");
}

TEST(PixFrame, TheLogFileHonoursItsLevelAndHidesSecrets)
{
    auto dir = std::filesystem::temp_directory_path() / ("korvo-pixlog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    TPixCDLoc pix;
    pix.ArqLOG = (dir / "pix.log").string();
    pix.DadosProtegidos = {"Maria da Silva"};
    pix.RegistrarLog("nivel 2", 2);
    pix.RegistrarLog("{\"devedor\":{\"cpf\":\"52998224725\",\"nome\":\"Maria da Silva\"}}", 1);
    pix.RegistrarLog("Authorization:Bearer abc.def\r\nx-sandbox-token: abc.def", 1);
    pix.RegistrarLog("grant_type=client_credentials&client_id=id&client_secret=segredo", 1);
    pix.RegistrarLog("-----BEGIN PRIVATE KEY-----\nMIIEv\n-----END PRIVATE KEY-----", 1);
    std::ifstream in(pix.ArqLOG, std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    EXPECT_EQ(log.find("nivel 2"), std::string::npos);
    for (const char* secret : {"52998224725", "Maria da Silva", "abc.def", "segredo", "MIIEv"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
    EXPECT_NE(log.find(" - {\"devedor\":{\"cpf\":\"***\",\"nome\":\"***\"}}\r\n"), std::string::npos) << log;
}

TEST(SlipRegistrationColumns, ListsHoldTheirFieldsInOrder)
{
    ASSERT_NE(MapaCamposTitulo, nullptr);
    ASSERT_EQ(MapaCamposTitulo->size(), 59u);
    ASSERT_EQ(MapaCamposImpressao->size(), 1u);
    ASSERT_EQ(MapaCamposCedente->size(), 11u);
    ASSERT_EQ(MapaCamposConta->size(), 10u);
    ASSERT_EQ(MapaCamposConvenio->size(), 15u);
    auto& t = *MapaCamposTitulo;
    EXPECT_EQ(t[22].Chave, "VALOR");
    EXPECT_EQ(t[22].Objeto->NomeColunaAPI, "TituloValor");
    EXPECT_EQ(t[22].Objeto->TipoDoCampoJSON, tpMoney);
    auto vazio = std::find_if(t.begin(), t.end(), [](const TItemMapaJSON& i) { return i.Chave.empty(); });
    ASSERT_NE(vazio, t.end());
    EXPECT_EQ(vazio->Objeto->NomeColunaAPI, "TituloCodDesconto");
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const TItemMapaJSON& i) { return i.Chave.empty(); }), 26);
    EXPECT_EQ(t[37].Objeto->NomeColunaAPI, "titulocodprotesto");
    EXPECT_EQ(t[58].Objeto->TipoDoCampoJSON, tpBoolean);
    auto& ced = MapaCamposCedente->back();
    EXPECT_EQ(ced.Chave, "CedenteEmail");
    EXPECT_EQ(ced.Objeto->NomeColunaDataSet, "");
    EXPECT_EQ(ced.Objeto->NomeColunaAPI, "");
    EXPECT_EQ(ced.Objeto->TipoDoCampoJSON, tpString);
    EXPECT_EQ((*MapaCamposImpressao)[0].Objeto->TipoDoCampoJSON, tpInteger);
    EXPECT_EQ((*MapaCamposConvenio)[8].Chave, "Conta");
    EXPECT_EQ((*MapaCamposConvenio)[8].Objeto->TipoDoCampoJSON, tpInteger);

    // Freeing and building again leaves the same lists.
    LiberarMapaColunasJSON(MapaCamposConta);
    EXPECT_EQ(MapaCamposConta, nullptr);
    LiberarMapaColunasJSON(MapaCamposConta);
    for (TMapaColunasJSON** l : {&MapaCamposTitulo, &MapaCamposImpressao, &MapaCamposCedente, &MapaCamposConvenio})
        LiberarMapaColunasJSON(*l);
    CriarMapasColunasJSON();
    EXPECT_EQ(MapaCamposConta->size(), 10u);
    EXPECT_EQ((*MapaCamposConta)[8].Chave, "ContaValidacaoAtiva");
}
