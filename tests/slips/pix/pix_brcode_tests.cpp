// BR Codes, the receiver's rules, key kinds, amounts, URLs and scrambled credentials.
#include "slips/engine/UDeDadosParaJSON.h"
#include "slips/pix/PixCDPSPItau.h"
#include "slips/engine/slCobranca.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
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

namespace {

// A BR Code read back field by field: every length read as written, the nested
// templates 26 and 62 opened, the CRC checked. Empty when the text does not parse.
using Campos = std::map<std::string, std::string>;
bool LerTLV(const std::string& t, const std::string& prefixo, Campos& out)
{
    size_t i = 0;
    while (i < t.size()) {
        if (i + 4 > t.size()) return false;
        std::string id = t.substr(i, 2), len = t.substr(i + 2, 2);
        if (len.find_first_not_of("0123456789") != std::string::npos) return false;
        size_t n = std::stoul(len);
        if (i + 4 + n > t.size()) return false;
        std::string v = t.substr(i + 4, n);
        out[prefixo + id] = v;
        if (prefixo.empty() && (id == "26" || id == "62") && !LerTLV(v, id + ".", out)) return false;
        i += 4 + n;
    }
    return true;
}
Campos DecodificarBRCode(const std::string& code)
{
    Campos c;
    if (code.size() < 8 || code.compare(code.size() - 8, 4, "6304") != 0) return {};
    if (CRC16BRCode(code.substr(0, code.size() - 4)) != code.substr(code.size() - 4)) return {};
    if (!LerTLV(code, "", c)) return {};
    return c;
}

std::string Erro(const std::function<std::string()>& f)
{
    try {
        return "(sem erro) " + f();
    } catch (const EKvPixException& e) {
        return e.what();
    }
}

} // namespace

TEST(PixBRCode, FieldsThatDoNotFitAreRefusedByName)
{
    TKvPIXQRCodeEstatico base;
    base.NomeRecebedor = "Fulano de Tal";
    base.CidadeRecebedor = "BRASILIA";
    base.ChavePix = "fulano@exemplo.com";  // 26.01 takes 4 + 18
    // 26 holds the GUI (18), the key (22) and the additional text (4 + n): 55 leaves it at 99.
    TKvPIXQRCodeEstatico noLimite = base;
    noLimite.InfoAdicional = std::string(55, 'x');
    noLimite.TxId = std::string(25, 'A');
    noLimite.Valor = 100;  // 0.01
    Campos c = DecodificarBRCode(noLimite.AsString());
    ASSERT_FALSE(c.empty()) << noLimite.AsString();
    EXPECT_EQ(c["26"].size(), 99u);
    EXPECT_EQ(c["26.02"], noLimite.InfoAdicional);
    EXPECT_EQ(c["26.01"], "fulano@exemplo.com");
    EXPECT_EQ(c["62.05"], noLimite.TxId);
    EXPECT_EQ(c["54"], "0.01");
    EXPECT_EQ(c["59"], "Fulano de Tal");
    // Each field at the standard's size is written whole.
    TKvPIXQRCodeEstatico cheio = base;
    cheio.NomeRecebedor = std::string(25, 'N');
    cheio.CidadeRecebedor = std::string(15, 'C');
    cheio.Valor = 99999999999900;  // 9999999999.99
    c = DecodificarBRCode(cheio.AsString());
    ASSERT_FALSE(c.empty()) << cheio.AsString();
    EXPECT_EQ(c["54"], "9999999999.99");
    EXPECT_EQ(c["59"], cheio.NomeRecebedor);
    EXPECT_EQ(c["60"], cheio.CidadeRecebedor);

    struct Caso { const char* nome; std::function<void(TKvPIXQRCodeEstatico&)> muda; std::string erro; };
    const std::vector<Caso> casos = {
        {"conta com 100", [](auto& q) { q.InfoAdicional = std::string(56, 'x'); },
         "BR Code: o campo 26 (conta PIX) tem 100 caracteres; o máximo é 99"},
        {"texto com 120", [](auto& q) { q.InfoAdicional = std::string(120, 'x'); },
         "BR Code: o campo 26.02 (informação adicional) tem 120 caracteres; o máximo é 99"},
        {"txid com 26", [](auto& q) { q.TxId = std::string(26, 'A'); },
         "BR Code: o campo 62.05 (txid) \"" + std::string(26, 'A') + "\" não segue o padrão: até 25 letras e dígitos, ou ***"},
        {"txid com hífen", [](auto& q) { q.TxId = "PED-12"; },
         "BR Code: o campo 62.05 (txid) \"PED-12\" não segue o padrão: até 25 letras e dígitos, ou ***"},
        {"txid com espaço", [](auto& q) { q.TxId = "PED 12"; },
         "BR Code: o campo 62.05 (txid) \"PED 12\" não segue o padrão: até 25 letras e dígitos, ou ***"},
        {"valor negativo", [](auto& q) { q.Valor = -10000; }, "BR Code: o campo 54 (valor) deve ser maior que zero: -1.00"},
        {"valor que dá zero", [](auto& q) { q.Valor = 49; }, "BR Code: o campo 54 (valor) deve ser maior que zero: 0.00"},
        {"cidade com 100", [](auto& q) { q.CidadeRecebedor = std::string(100, 'C'); },
         "BR Code: o campo 60 (cidade do recebedor) tem 100 caracteres; o máximo é 15"},
        // The standard's own sizes: amount 13, name 25, city 15; name, city and key required.
        {"valor com 14", [](auto& q) { q.Valor = 100000000000000; },
         "BR Code: o campo 54 (valor) tem 14 caracteres; o máximo é 13"},
        {"nome com 26", [](auto& q) { q.NomeRecebedor = std::string(26, 'N'); },
         "BR Code: o campo 59 (nome do recebedor) tem 26 caracteres; o máximo é 25"},
        {"cidade com 16", [](auto& q) { q.CidadeRecebedor = "SAO JOSE DOS CAM"; },
         "BR Code: o campo 60 (cidade do recebedor) tem 16 caracteres; o máximo é 15"},
        {"nome vazio", [](auto& q) { q.NomeRecebedor.clear(); },
         "BR Code: o campo 59 (nome do recebedor) é obrigatório e está vazio"},
        {"cidade vazia", [](auto& q) { q.CidadeRecebedor.clear(); },
         "BR Code: o campo 60 (cidade do recebedor) é obrigatório e está vazio"},
        {"chave vazia", [](auto& q) { q.ChavePix.clear(); },
         "BR Code: o campo 26.01 (chave PIX) é obrigatório e está vazio"},
        // Blanks only are no value: "5903   " names nobody.
        {"nome de brancos", [](auto& q) { q.NomeRecebedor = "   "; },
         "BR Code: o campo 59 (nome do recebedor) é obrigatório e está vazio"},
        {"cidade de brancos", [](auto& q) { q.CidadeRecebedor = " "; },
         "BR Code: o campo 60 (cidade do recebedor) é obrigatório e está vazio"},
        {"chave de brancos", [](auto& q) { q.ChavePix = "     "; },
         "BR Code: o campo 26.01 (chave PIX) é obrigatório e está vazio"},
    };
    for (const auto& k : casos) {
        TKvPIXQRCodeEstatico q = base;
        k.muda(q);
        EXPECT_EQ(Erro([&] { return q.AsString(); }), k.erro) << k.nome;
    }

    // The dynamic code: a location URL that would overflow template 26 is refused.
    TKvPIXQRCodeDinamico d;
    d.NomeRecebedor = "Fulano de Tal";
    d.CidadeRecebedor = "BRASILIA";
    d.URL = "https://" + std::string(77, 'u');  // 18 + 4 + 77 = 99
    c = DecodificarBRCode(d.AsString());
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c["26.25"], std::string(77, 'u'));
    EXPECT_EQ(c["62.05"], "***");
    EXPECT_EQ(c["01"], "12");
    d.URL += "u";
    EXPECT_EQ(Erro([&] { return d.AsString(); }), "BR Code: o campo 26 (conta PIX) tem 100 caracteres; o máximo é 99");
    // A dynamic code without a location takes the payer nowhere.
    for (const char* vazia : {"", "https://", "   ", "https://  "}) {
        d.URL = vazia;
        EXPECT_EQ(Erro([&] { return d.AsString(); }), "BR Code: o campo 26.25 (URL) é obrigatório e está vazio")
            << vazia;
    }
    d.URL = "psp.local/loc/1";
    d.NomeRecebedor = "Fulano de Tal da Silva Sauro";
    EXPECT_EQ(Erro([&] { return d.AsString(); }),
              "BR Code: o campo 59 (nome do recebedor) tem 28 caracteres; o máximo é 25");
    d.NomeRecebedor = "Fulano de Tal";
    d.URL = "psp.local/loc/1";
    d.TxId = "a0000000000000000000000000000001";
    EXPECT_EQ(Erro([&] { return d.AsString(); }),
              "BR Code: o campo 62.05 (txid) \"a0000000000000000000000000000001\" não segue o padrão: até 25 letras e "
              "dígitos, ou ***");

    // Through the component the refusal is logged first and no code comes back.
    TPixCDLoc pix;
    std::vector<std::string> log;
    pix.QuandoGravarLog = [&](const std::string& l, bool&) { log.push_back(l); };
    pix.Recebedor.SetNome("Fulano de Tal");
    pix.Recebedor.SetCidade("BRASILIA");
    EXPECT_EQ(Erro([&] { return pix.GerarQRCodeEstatico("fulano@exemplo.com", -10000, "", ""); }),
              "BR Code: o campo 54 (valor) deve ser maior que zero: -1.00");
    EXPECT_EQ(log.back(), "EKvPixException: BR Code: o campo 54 (valor) deve ser maior que zero: -1.00");
    EXPECT_EQ(Erro([&] { return pix.GerarQRCodeDinamico("psp.local/loc/1", "TX-1", 0); }),
              "BR Code: o campo 62.05 (txid) \"TX-1\" não segue o padrão: até 25 letras e dígitos, ou ***");
    EXPECT_EQ(Erro([&] { return pix.GerarQRCodeDinamico("", "", 0); }),
              "BR Code: o campo 26.25 (URL) é obrigatório e está vazio");
    EXPECT_EQ(log.back(), "EKvPixException: BR Code: o campo 26.25 (URL) é obrigatório e está vazio");
    for (bool dinamico : {false, true})
        EXPECT_EQ(Erro([&] {
                      return dinamico ? pix.GerarQRCodeDinamico("psp.local/loc/1", "", 100000000000000)
                                      : pix.GerarQRCodeEstatico("fulano@exemplo.com", 100000000000000, "", "");
                  }),
                  "BR Code: o campo 54 (valor) tem 14 caracteres; o máximo é 13");
    // The component's receiver cuts and folds what it is given, so its codes stay within the sizes.
    pix.Recebedor.SetNome("  Korvo Alimentos Indústria e Comércio Ltda");
    pix.Recebedor.SetCidade("São José dos Campos");
    c = DecodificarBRCode(pix.GerarQRCodeDinamico("psp.local/loc/1", "", 0));
    EXPECT_EQ(c["59"], "Korvo Alimentos Industria");
    EXPECT_EQ(c["60"], "Sao Jose dos Ca");
}

TEST(PixBRCode, RepliesWithAmountsOutsideTheStandardAreErrors)
{
    auto ler = [](const std::string& original, const std::string& pago) {
        TKvPIXCobCompleta c;
        c.LerJSON("{\"txid\":\"t1\",\"valor\":{\"original\":" + original + "},\"pix\":[{\"endToEndId\":\"E1\",\"valor\":" +
                  pago + "}]}");
        return std::to_string(c.valorOriginal) + "/" + std::to_string(c.pix.at(0).valor);
    };
    struct Caso { std::string original, pago, esperado; };
    const Caso casos[] = {
        {"\"1.50\"", "\"0.01\"", "(sem erro) 15000/100"},
        {"1.5", "10", "(sem erro) 15000/100000"},
        {"\"9999999999.99\"", "\"0.00\"", "(sem erro) 99999999999900/0"},
        {"null", "\"1.00\"", "(sem erro) 0/10000"},
        {"\"1,50\"", "\"1.00\"",
         "Resposta do PSP inválida: o valor valor.original (\"1,50\") não é um número nem um decimal na forma 0.00"},
        {"\"1.00\"", "\" 1.00\"",
         "Resposta do PSP inválida: o valor pix[0].valor (\" 1.00\") não é um número nem um decimal na forma 0.00"},
        {"\"1.5\"", "\"1.00\"",
         "Resposta do PSP inválida: o valor valor.original (\"1.5\") não é um número nem um decimal na forma 0.00"},
        {"\"-1.00\"", "\"1.00\"",
         "Resposta do PSP inválida: o valor valor.original (\"-1.00\") não é um número nem um decimal na forma 0.00"},
        {"\"12345678901.00\"", "\"1.00\"",
         "Resposta do PSP inválida: o valor valor.original (\"12345678901.00\") não é um número nem um decimal na "
         "forma 0.00"},
        {"\"\"", "\"1.00\"",
         "Resposta do PSP inválida: o valor valor.original (\"\") não é um número nem um decimal na forma 0.00"},
        {"true", "\"1.00\"",
         "Resposta do PSP inválida: o valor valor.original (true) não é um número nem um decimal na forma 0.00"},
        {"\"1.00\"", "1e300",
         "Resposta do PSP inválida: o valor pix[0].valor (1e+300) não é um número nem um decimal na forma 0.00"},
        {"-37", "\"1.00\"", "Resposta do PSP inválida: o valor valor.original (-37) é negativo"},
        {"\"1.00\"", "-0.01", "Resposta do PSP inválida: o valor pix[0].valor (-0.01) é negativo"},
        {"0", "-0", "(sem erro) 0/0"},
    };
    for (const auto& k : casos)
        EXPECT_EQ(Erro([&] { return ler(k.original, k.pago); }), k.esperado) << k.original << " " << k.pago;
}

// A code a PSP returns for a charge, held to the BR Code's form field by field; the codes
// were worked out by hand (each field's id, length and value; CRC-16/CCITT-FALSE).
TEST(PixBRCode, CodeFromThePspIsCheckedBeforeItIsPrinted)
{
    const std::string v = "00020101021226370014br.gov.bcb.pix2515psp.local/cob/15204000053039865802BR5916ITAU UNIBANCO "
                          "SA6009SAO PAULO62070503***6304D53D";
    const std::string loc = "psp.local/cob/1";
    struct Caso { const char* nome; std::string codigo, location, erro; };
    const Caso casos[] = {
        {"válido", v, loc, ""},
        {"location com esquema", v, "https://" + loc, ""},
        {"CRC em minúsculas", v.substr(0, v.size() - 4) + "d53d", loc, ""},
        {"vazio", "", loc, "o código está vazio"},
        {"CRC errado", v.substr(0, v.size() - 4) + "D53E", loc, "o CRC16 do código é D53E, mas o do seu texto é D53D"},
        {"outra location", v, "psp.local/cob/2", "a location do código (psp.local/cob/1) não é a da cobrança (psp.local/cob/2)"},
        {"cortado", v.substr(0, v.size() - 2), loc, "o campo 63 declara 4 caracteres, mas restam 2"},
        {"tamanho errado", "00020101021226370014br.gov.bcb.pix2515psp.local/cob/15204000053039865802BR5917ITAU UNIBANCO "
                           "SA6009SAO PAULO62070503***6304011E", loc,
         "o campo na posição 96 não tem id e tamanho de dois dígitos cada: \"009SAO P\""},
        {"sem CRC", v.substr(0, v.size() - 8), loc, "o código não termina pelo campo 63 (CRC16) de 4 caracteres"},
        {"formato fora do lugar", "01021200020126370014br.gov.bcb.pix2515psp.local/cob/15204000053039865802BR5916ITAU "
                                  "UNIBANCO SA6009SAO PAULO62070503***6304D949", loc,
         "o código não começa pelo campo 00 (formato) com 01"},
        {"nome duas vezes", "00020101021226370014br.gov.bcb.pix2515psp.local/cob/15204000053039865802BR5916ITAU "
                            "UNIBANCO SA5909SAO PAULO62070503***630406D7", loc, "o campo 59 aparece mais de uma vez"},
        {"sem cidade", "00020101021226370014br.gov.bcb.pix2515psp.local/cob/15204000053039865802BR5916ITAU UNIBANCO "
                       "SA62070503***63042136", loc, "falta o campo 60 (cidade do recebedor)"},
        {"conta quebrada", "00020101021226370014br.gov.bcb.pix2516psp.local/cob/15204000053039865802BR5916ITAU UNIBANCO "
                           "SA6009SAO PAULO62070503***6304C22C", loc,
         "no campo 26, o campo 25 declara 16 caracteres, mas restam 15"},
        {"sem conta PIX", "00020101021226350012br.com.outro2515psp.local/cob/15204000053039865802BR5916ITAU UNIBANCO "
                          "SA6009SAO PAULO62070503***6304417B", loc,
         "o código não traz uma conta PIX (campo de 26 a 51 com br.gov.bcb.pix)"},
        {"código estático", "00020126400014br.gov.bcb.pix0118fulano@exemplo.com5204000053039865802BR5916ITAU UNIBANCO "
                            "SA6009SAO PAULO62070503***63042D4E", loc,
         "a conta PIX (campo 26) não traz a location (campo 25)"},
    };
    for (const Caso& c : casos) EXPECT_EQ(ConferirBRCodePSP(c.codigo, c.location), c.erro) << c.nome;
    // The component's own codes pass the same check.
    TKvPIXQRCodeDinamico d;
    d.NomeRecebedor = "KORVO ALIMENTOS LTDA";
    d.CidadeRecebedor = "SAO PAULO";
    d.CEPRecebedor = "01310100";
    d.URL = "https://" + loc;
    EXPECT_EQ(ConferirBRCodePSP(d.AsString(), loc), "");
}

// A location id is a whole number from 1 to 2^53; any other reads as 0, never
// converted out of the range of its integer.
TEST(PixBRCode, LocationIdsOutsideTheirRangeReadAsZero)
{
    struct Caso { std::string id; int64_t lido; };
    const Caso casos[] = {{"7", 7}, {"9007199254740992", 9007199254740992LL}, {"1e300", 0}, {"-1e300", 0},
                          {"9007199254740994", 0}, {"9007199254740993", 0}, {"0", 0}, {"-3", 0}, {"2.5", 0},
                          {"\"7\"", 0}, {"null", 0}};
    for (const Caso& c : casos) {
        TKvPIXCobCompleta cob;
        cob.LerJSON("{\"loc\":{\"id\":" + c.id + ",\"location\":\"psp.local/cob/1\"}}");
        EXPECT_EQ(cob.loc.id, c.lido) << c.id;
        TKvPIXLocationCompleta loc;
        loc.LerJSON("{\"id\":" + c.id + ",\"location\":\"psp.local/loc/1\"}");
        EXPECT_EQ(loc.id, c.lido) << c.id;
    }
}

// A BR Code built by the component, printed on a slip, read back by zbarimg from the PDF
// and then field by field by our own reading.
TEST(PixBRCode, CodeOfTheBuilderReadFromThePrintedSlip)
{
    RegisterBankAdapters();
    TPixCDLoc componente;
    componente.Recebedor.SetNome("Korvo Comércio Ltda");
    componente.Recebedor.SetCidade("Curitiba");
    componente.Recebedor.SetCEP("80010-000");
    // A location URL of 77 characters: template 26 at its limit of 99.
    const std::string url = "pix.exemplo.com.br/qr/v2/cobv/" + std::string(47, 'a');
    ASSERT_EQ(url.size(), 77u);
    const std::string brcode = componente.GerarQRCodeDinamico("https://" + url, "", 0);

    TslTitulo t;
    auto& c = t.Cedente.ContaBancaria;
    c.Banco.SetCodigo("341");
    c.CodigoAgencia = "0123";
    c.NumeroConta = "45678";
    t.Cedente.Nome = "Korvo Comércio Ltda";
    t.Carteira = "109";
    t.NossoNumero = "12345678";
    t.DataVencimento = EncodeDate(2025, 3, 3);
    t.ValorDocumento = Currency::FromDouble(1234.56);
    t.EmissaoQrCode.Gerar = 1;
    t.QRCodePix.QrCode = brcode;

    const korvo::test::PastaTemporaria temporaria;
    const std::filesystem::path& dir = temporaria.caminho;
    const char* antes = std::getenv("TMPDIR");
    const std::string tmpAntes = antes ? antes : "";
    ::setenv("TMPDIR", dir.c_str(), 1);
    TStrings msg;
    const std::string pdf = t.GerarPDF("", "A", msg), base = (dir / "pagina").string();
    if (antes) ::setenv("TMPDIR", tmpAntes.c_str(), 1);
    else ::unsetenv("TMPDIR");
    auto rodar = [](const QString& prog, const QStringList& args) {
        QProcess p;
        p.start(prog, args);
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
    };
    rodar("pdftoppm", {"-r", "300", "-png", "-gray", "-f", "1", "-l", "1", "-singlefile", QString::fromStdString(pdf),
                       QString::fromStdString(base)});
    std::string saida = rodar("zbarimg", {"-q", QString::fromStdString(base + ".png")});
    std::vector<std::string> qrs;
    std::string linha;
    for (char ch : saida) {
        if (ch != '\n') { linha += ch; continue; }
        if (linha.rfind("QR-Code:", 0) == 0) qrs.push_back(linha.substr(8));
        linha.clear();
    }
    // One on the payer's receipt, one on the compensation form.
    ASSERT_EQ(qrs.size(), 2u) << saida;
    for (const auto& lido : qrs) {
        EXPECT_EQ(lido, brcode);
        Campos k = DecodificarBRCode(lido);
        ASSERT_FALSE(k.empty()) << lido;
        EXPECT_EQ(k["26.25"], url);
        EXPECT_EQ(k["26.00"], "br.gov.bcb.pix");
        EXPECT_EQ(k["59"], "Korvo Comercio Ltda");
        EXPECT_EQ(k["60"], "Curitiba");
        EXPECT_EQ(k["61"], "80010000");
        EXPECT_EQ(k["62.05"], "***");
        EXPECT_EQ(k.count("54"), 0u);
    }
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
    const korvo::test::PastaTemporaria temporaria;
    const std::filesystem::path& dir = temporaria.caminho;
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
