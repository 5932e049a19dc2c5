// The printed slip: its layouts filled per bank, the PDF and image files, the
// bar code and the PIX QR code read back from what was drawn.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QToolButton>
#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "frame/U_Preview.h"
#include "report/ReportViewer.h"
#include "slips/engine/slCobranca.h"
#include "SlipsTestSupport.h"
#include "support/Files.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

using namespace korvo;
namespace fs = std::filesystem;

namespace {

using test::Mensagem;

std::string Rodar(const QString& programa, const QStringList& args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

bool Contem(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

// Each symbol zbarimg reads in a picture, as "I2/5:digits" or "QR-Code:text".
std::vector<std::string> Simbolos(const std::string& png)
{
    std::string saida = Rodar("zbarimg", {"-q", QString::fromStdString(png)});
    std::vector<std::string> out;
    std::string linha;
    for (char c : saida) {
        if (c == '\n') { if (!linha.empty()) out.push_back(linha); linha.clear(); }
        else linha += c;
    }
    if (!linha.empty()) out.push_back(linha);
    return out;
}

class BoletoTest : public ::testing::Test {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    void SetUp() override
    {
        RegisterBankAdapters();
        const char* anterior = std::getenv("TMPDIR");
        tmpAnterior = anterior ? anterior : "";
        temAnterior = anterior != nullptr;
        raiz = temporaria_.caminho;
        ::setenv("TMPDIR", raiz.c_str(), 1);
        DialogService::Instance().Reset();
    }
    void TearDown() override
    {
        if (temAnterior) ::setenv("TMPDIR", tmpAnterior.c_str(), 1);
        else ::unsetenv("TMPDIR");
        DialogService::Instance().Reset();
    }
    fs::path Pasta() const { return raiz / ("korvo-boletos-" + std::to_string(::geteuid())); }

    // A slip with every party filled; the bank's own fields are set per case.
    static TslTitulo Titulo(const std::string& banco)
    {
        TslTitulo t;
        auto& c = t.Cedente;
        c.ContaBancaria.Banco.SetCodigo(banco);
        c.ContaBancaria.CodigoAgencia = "0123";
        c.TipoInscricao = tiPessoaJuridica;
        c.NumeroCPFCGC = "12345678000195";
        c.Nome = "Korvo Comércio Ltda";
        c.RazaoSocial = "Korvo Comércio de Alimentos Ltda";
        c.EnderecoCedente = "Rua das Flores, 100 - Centro - Curitiba/PR";
        auto& s = t.Sacado;
        s.TipoInscricao = tiPessoaFisica;
        s.NumeroCPFCGC = "12345678909";
        s.Nome = "Maria da Conceição";
        s.Endereco.Rua = "Rua XV de Novembro";
        s.Endereco.Numero = "1234";
        s.Endereco.Complemento = "Apto 5";
        s.Endereco.Bairro = "Centro";
        s.Endereco.Cidade = "Curitiba";
        s.Endereco.Estado = "PR";
        s.Endereco.CEP = "80020310";
        t.NumeroDocumento = "NF123";
        t.DataDocumento = EncodeDate(2025, 1, 10);
        t.Instrucoes.Add("Não receber após 30 dias do vencimento");
        return t;
    }

    static TslTitulo Itau()
    {
        TslTitulo t = Titulo("341");
        t.Cedente.ContaBancaria.NumeroConta = "45678";
        t.Cedente.CodigoCedente = "12345";
        t.Cedente.DigitoCodigoCedente = "6";
        t.Carteira = "109";
        t.NossoNumero = "12345678";
        t.DataVencimento = EncodeDate(2025, 3, 3);
        t.ValorDocumento = Currency::FromDouble(1234.56);
        return t;
    }
    static TslTitulo Bradesco()
    {
        TslTitulo t = Titulo("237");
        t.Cedente.ContaBancaria.NumeroConta = "0045678";
        t.Cedente.CodigoCedente = "0045678";
        t.Carteira = "09";
        t.NossoNumero = "12345678";
        t.DataVencimento = EncodeDate(2026, 12, 14);
        t.ValorDocumento = Currency::FromDouble(98765.43);
        return t;
    }
    static TslTitulo BancoDoBrasil()
    {
        TslTitulo t = Titulo("001");
        t.Cedente.CodigoConvenio = "1234567";
        t.Cedente.CodigoCedente = "1234567";
        t.Carteira = "17";
        t.NossoNumero = "12345678";
        t.DataVencimento = EncodeDate(2025, 2, 22);
        t.ValorDocumento = Currency::FromDouble(10.00);
        return t;
    }
    static TslTitulo Caixa()
    {
        TslTitulo t = Titulo("104");
        t.Cedente.CodigoCedente = "123456";
        t.Cedente.DigitoCodigoCedente = "7";
        t.Carteira = "RG";
        t.NossoNumero = "14000000000012345";
        t.DataVencimento = EncodeDate(2025, 6, 30);
        t.ValorDocumento = Currency::FromDouble(500.00);
        return t;
    }
    static TslTitulo Banestes()
    {
        TslTitulo t = Titulo("021");
        t.Cedente.ContaBancaria.NumeroConta = "0000045678";
        t.Cedente.ContaBancaria.DigitoConta = "9";
        t.Cedente.CodigoCedente = "45678";
        t.Cedente.DigitoCodigoCedente = "9";
        t.Carteira = "11";
        t.NossoNumero = "12345678";
        t.DataVencimento = EncodeDate(2025, 8, 15);
        t.ValorDocumento = Currency::FromDouble(765.43);
        return t;
    }
    static TslTitulo HsbcSemRegistro()
    {
        TslTitulo t = Titulo("399");
        t.CobrancaRegistrada = 0;
        t.Cedente.CodigoCedente = "7654321";
        t.DataJuliana = "0535";
        t.NossoNumero = "12345678";
        t.Parcela = "01/03";
        t.DataVencimento = EncodeDate(2026, 2, 4);
        t.ValorDocumento = Currency::FromDouble(250.00);
        return t;
    }

    std::string Pdf(TslTitulo& t, const std::string& operacao = "")
    {
        TStrings msg;
        return t.GerarPDF(operacao, "A", msg);
    }

    // The first page drawn at 300 per inch, and the symbols read from it.
    std::vector<std::string> SimbolosDoPdf(const std::string& pdf)
    {
        std::string base = (raiz / "pagina").string();
        Rodar("pdftoppm", {"-r", "300", "-png", "-gray", "-f", "1", "-l", "1", "-singlefile",
                           QString::fromStdString(pdf), QString::fromStdString(base)});
        return Simbolos(base + ".png");
    }

    fs::path raiz;
    std::string tmpAnterior;
    bool temAnterior = false;
};

struct Info { int paginas = 0; std::string tamanho; };
Info PdfInfo(const std::string& pdf)
{
    Info i;
    std::string s = Rodar("pdfinfo", {QString::fromStdString(pdf)});
    std::smatch m;
    if (std::regex_search(s, m, std::regex("Pages:\\s+(\\d+)"))) i.paginas = std::stoi(m[1]);
    if (std::regex_search(s, m, std::regex("Page size:\\s+([^\\n]+)"))) i.tamanho = m[1];
    return i;
}

// A word of a PDF page's text as pdftotext places it (points from the top left).
struct Palavra {
    std::string texto;
    double x0, y0, x1, y1;
};
std::vector<std::vector<Palavra>> Palavras(const std::string& pdf)
{
    std::vector<std::vector<Palavra>> paginas;
    std::istringstream in(Rodar("pdftotext", {"-bbox", QString::fromStdString(pdf), "-"}));
    const std::regex palavra("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">(.*)</word>");
    std::string l;
    while (std::getline(in, l)) {
        if (l.find("<page ") != std::string::npos) paginas.emplace_back();
        std::smatch m;
        if (paginas.empty() || !std::regex_search(l, m, palavra)) continue;
        std::string t = m[5];
        for (const auto& [e, c] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                   {"&amp;", "&"}})
            for (size_t i; (i = t.find(e)) != std::string::npos;) t.replace(i, e.size(), c);
        paginas.back().push_back({t, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
    return paginas;
}

} // namespace

// No text prints outside its box: instructions of more lines than their box and names wider
// than theirs are wrapped and cut inside it, on every layout and every part of the page. Read
// back from the PDF: no word lies over another, every word is inside the form (10 mm from the
// left edge, 718 design pixels wide), and what is kept is the start of each text.
TEST_F(BoletoTest, TextoNaoSaiDaSuaCaixa)
{
    struct Caso { const char* nome; std::function<TslTitulo()> titulo; };
    const std::vector<Caso> layouts = {
        {"TBoleto", [&] { return Itau(); }}, {"TBoleto104", [&] { return Caixa(); }},
        {"TBoleto021", [&] { return Banestes(); }}, {"TBoletoSemRegistro", [&] { return HsbcSemRegistro(); }}};
    const std::string pagador = "Maria Aparecida da Conceição Souza Oliveira Albuquerque Cavalcanti de Bragança e "
                                "Orleans Pereira";
    for (const auto& l : layouts) {
        for (bool qr : {false, true}) {
            if (qr && l.nome != std::string("TBoleto")) continue;  // the PIX QR code is the common layout's
            SCOPED_TRACE(std::string(l.nome) + (qr ? " com QR" : ""));
            TslTitulo t = l.titulo();
            t.ImprimeComprovanteEntrega = aSim;
            t.ImprimeFichaRegistro = tSim;
            t.Instrucoes.Clear();
            for (int i = 1; i <= 13; ++i)
                t.Instrucoes.Add("Instrução-" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                                 " do boleto, cobrar multa e juros conforme o contrato");
            t.Sacado.Nome = pagador;
            t.Sacado.Endereco.Rua = "Avenida Presidente Juscelino Kubitschek de Oliveira e Silva Bairro Alto";
            t.Sacado.Endereco.Bairro = "Jardim Europa e América do Sul";
            t.Cedente.Nome = "Korvo Comércio Indústria Importação e Exportação de Alimentos e Bebidas Ltda";
            t.Cedente.EnderecoCedente = std::string(12, ' ') + "Rua das Flores, 100 - Centro - Curitiba/PR - CEP "
                                        "80010-000 - Telefone (41) 3333-4444 - atendimento@korvo.example.com.br";
            t.SacadoAvalista.Nome = "Avalista Participações Empreendimentos e Investimentos Imobiliários S.A.";
            t.SacadoAvalista.TipoInscricao = tiPessoaJuridica;
            t.SacadoAvalista.NumeroCPFCGC = "12345678000195";
            if (qr) {
                t.EmissaoQrCode.Gerar = 1;
                t.QRCodePix.QrCode = "00020101021226370014br.gov.bcb.pix2515psp.local/cob/15204000053039865802BR5916"
                                     "ITAU UNIBANCO SA6009SAO PAULO62070503***6304D53D";
            }
            const std::vector<std::vector<Palavra>> paginas = Palavras(Pdf(t));
            ASSERT_EQ(paginas.size(), 2u);
            std::string texto;
            for (const auto& pg : paginas) {
                for (size_t i = 0; i < pg.size(); ++i) {
                    const Palavra& a = pg[i];
                    texto += a.texto + " ";
                    EXPECT_GE(a.x0, 28.0) << a.texto;
                    EXPECT_LE(a.x1, 28.35 + 718 * 0.75 + 0.3) << a.texto;
                    for (size_t j = i + 1; j < pg.size(); ++j) {
                        const Palavra& b = pg[j];
                        // A word's box is its font's whole height: a caption and the value under it
                        // touch by less than half a point.
                        const bool sobre = std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 1.0 &&
                                           std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 1.0;
                        EXPECT_FALSE(sobre) << "\"" << a.texto << "\" (" << a.x0 << ", " << a.y0 << ") sobre \""
                                            << b.texto << "\" (" << b.x0 << ", " << b.y0 << ")";
                    }
                }
            }
            // What fits is kept from the start: the first lines of the instructions and of the names.
            EXPECT_TRUE(Contem(texto, "Instrução-01 do boleto, cobrar multa e juros")) << texto;
            EXPECT_FALSE(Contem(texto, "Instrução-13")) << texto;
            EXPECT_TRUE(Contem(texto, "MARIA APARECIDA DA CONCEIÇÃO")) << texto;
            EXPECT_TRUE(Contem(texto, "KORVO COMÉRCIO INDÚSTRIA")) << texto;
        }
    }
}

// Bar codes and typeable lines worked out by hand from the banks' free fields:
// bank, currency 9, check digit (M11 weights 2..9, 0/10/11 -> 1), due-date factor
// (days since 1997-10-07, again from 1000 on 2025-02-22), ten digits of cents,
// then the 25 free positions.
TEST_F(BoletoTest, CadaLayoutEmPdfComLinhaTextosEBarras)
{
    struct Caso {
        const char* nome;
        TslTitulo titulo;
        const char* codigo;
        const char* linha;
        std::vector<std::string> textos;
    };
    std::vector<Caso> casos = {
        // 341: 109 12345678 DAC 7 (M10 of 0123 45678 109 12345678) 0123 45678 2 (M10 of 012345678) 000;
        // factor 1009 (nine days after 2025-02-22).
        {"341", Itau(), "34191100900001234561091234567870123456782000",
         "34191.09123 34567.870125 34567.820005 1 10090000123456",
         {"341-7", "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)", "109/12345678-7",
          "0123/12345-6", "1.234,56", "Recibo do Pagador", "KORVO COMÉRCIO LTDA", "MARIA DA CONCEIÇÃO",
          "CPF: 123.456.789-09", "80020-310", "RUA XV DE NOVEMBRO, 1234", "Não receber após 30 dias do vencimento",
          "Autenticação mecânica - Ficha de Compensação", "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"}},
        // 237: agency 0123, portfolio 09, own number 00012345678, account 0045678, 0; factor 1660.
        {"237", Bradesco(), "23794166000098765430123090001234567800456780",
         "23790.12301 90001.234567 78004.567802 4 16600009876543",
         {"237-2", "BRADESCO S.A.", "Local de Pagamento (Pagável preferencialmente em qualquer Agência BRADESCO S.A.)",
          "98.765,43", "14/12/2026"}},
        // 001, agreement of seven: six zeros, own number in 17, portfolio 17; factor 1000.
        {"001", BancoDoBrasil(), "00191100000000010000000000000000001234567817",
         "00190.00009 00000.000000 12345.678176 1 10000000001000",
         {"001-9", "Local de Pagamento", "10,00", "00000000012345678", "22/02/2025"}},
        // 104 on its own layout: code 1234567, own number 14000000000012345 laid out 000 1 000 4 000012345, M11 0.
        {"104", Caixa(), "10497112800000500001234567000100040000123450",
         "10491.23456 67000.100049 00001.234509 7 11280000050000",
         {"104-0", "500,00", "14000000000012345-0", "0123/123456-7", "SAC CAIXA: 0800 726 0101",
          "Instruções (Texto de Responsabilidade do Beneficiário)", "(+) Mora/Multa/Juros"}},
        // 021 on its own layout: 12345678 00000456789 4 021 and the key digits 5 4.
        {"021", Banestes(), "02194117400000765431234567800000456789402154",
         "02191.23452 67800.000456 67894.021541 4 11740000076543",
         {"021-3", "CHAVE ASBACE: 1234567800000456789402154", "765,43", "12345678-90"}},
        // 399 not registered: code 7654321, own number less its last three in 13, Julian date 0535, 2.
        {"399", HsbcSemRegistro(), "39991134700000250007654321000000001234505352",
         "39997.65435 21000.000006 12345.053529 1 13470000025000",
         {"399-9", "CNR - COBRANÇA NÃO REGISTRADA", "Recibo do Sacado", "REAL", "01/03", "Cedente",
          "Local de Pagamento (Pagar preferencialmente em agência do HSBC)"}},
    };
    for (auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::string pdf = Pdf(c.titulo);
        Info info = PdfInfo(pdf);
        EXPECT_EQ(info.paginas, 1);
        EXPECT_TRUE(Contem(info.tamanho, "595") && Contem(info.tamanho, "842") && Contem(info.tamanho, "A4")) << info.tamanho;
        std::string texto = test::PdfText(pdf);
        EXPECT_TRUE(Contem(texto, c.linha)) << texto;
        for (const auto& x : c.textos) EXPECT_TRUE(Contem(texto, x)) << x << "\n" << texto;
        std::vector<std::string> simbolos = SimbolosDoPdf(pdf);
        EXPECT_EQ(simbolos, std::vector<std::string>{std::string("I2/5:") + c.codigo});
    }
}

TEST_F(BoletoTest, QrCodePixDesenhadoDoTextoDoBoleto)
{
    // A BR Code as the PIX routines leave it in the slip.
    const std::string brcode =
        "00020101021226860014br.gov.bcb.pix2564pix.example.com.br/qr/v2/cobv/9d36b84f-c70b-478f-b95c-12729b90ca255204"
        "000053039865406123.455802BR5919KORVO COMERCIO LTDA6008CURITIBA62070503***6304B1C2";
    TslTitulo t = Itau();
    t.EmissaoQrCode.Gerar = 1;
    t.QRCodePix.QrCode = brcode;
    std::string pdf = Pdf(t);
    std::vector<std::string> simbolos = SimbolosDoPdf(pdf);
    std::sort(simbolos.begin(), simbolos.end());
    // One QR code on the payer's receipt, one on the compensation form.
    EXPECT_EQ(simbolos, (std::vector<std::string>{"I2/5:34191100900001234561091234567870123456782000",
                                                  "QR-Code:" + brcode, "QR-Code:" + brcode}));

    // Without the flag, or without the text, no QR code is drawn.
    for (int caso = 0; caso < 2; ++caso) {
        TslTitulo s = Itau();
        s.EmissaoQrCode.Gerar = caso == 0 ? 0 : 1;
        s.QRCodePix.QrCode = caso == 0 ? brcode : "";
        EXPECT_EQ(SimbolosDoPdf(Pdf(s)), std::vector<std::string>{"I2/5:34191100900001234561091234567870123456782000"});
    }
}

TEST_F(BoletoTest, BitmapDoQrCodeUmPixelPorModulo)
{
    // 20 bytes need version 2 at level M: 25 modules and a quiet zone of one on each side.
    QImage img;
    PintarQrCodeBitmap("00020126580014br.gov", img, qrUTF8NoBOM);
    ASSERT_EQ(img.width(), 27);
    ASSERT_EQ(img.height(), 27);
    for (int i = 0; i < 27; ++i) {
        EXPECT_EQ(img.pixel(i, 0) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(img.pixel(0, i) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(img.pixel(26, i) & 0xFFFFFF, 0xFFFFFFu);
    }
    // The finder pattern: dark ring of seven modules, light ring inside it, dark core.
    EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(7, 7) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(4, 4) & 0xFFFFFF, 0u);
    std::string png = (raiz / "qr.png").string();
    ASSERT_TRUE(img.scaled(27 * 8, 27 * 8).save(QString::fromStdString(png)));
    EXPECT_EQ(Simbolos(png), std::vector<std::string>{"QR-Code:00020126580014br.gov"});
}

TEST_F(BoletoTest, ArquivoNaPastaPrivadaComNomeSeguro)
{
    struct Caso { const char* documento; const char* limpo; };
    const Caso casos[] = {
        {"../../etc/passwd", "______etc_passwd"}, {"NF 1/2025", "NF_1_2025"}, {"..", "__"},
        {"a\\b:c*?\"<>|", "a_b_c______"},         {"Ação-7_x", "A__o-7_x"},  {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.documento);
        TslTitulo t = Itau();
        t.NumeroDocumento = c.documento;
        TDateTime antes = Now();
        std::string caminho = Pdf(t);
        fs::path p(caminho);
        EXPECT_EQ(p.parent_path(), Pasta());
        std::string nome = p.filename().string();
        std::smatch m;
        ASSERT_TRUE(std::regex_match(nome, m, std::regex("Tit12345678(.*)([0-9]{14})\\.pdf"))) << nome;
        EXPECT_EQ(m[1].str(), c.limpo);
        // The digits of the date and time written as "dd/mm/yyyy hh:nn:ss".
        std::string d = m[2].str();
        EXPECT_EQ(d.substr(0, 8), FormatDateTime("ddmmyyyy", antes));
        EXPECT_TRUE(fs::is_regular_file(p));
        EXPECT_TRUE(Contem(test::PdfText(caminho), "34191.09123 34567.870125 34567.820005 1 10090000123456"));
    }
    struct stat st {};
    ASSERT_EQ(::lstat(Pasta().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const auto& e : fs::directory_iterator(Pasta())) {
        ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << e.path();
    }
}

TEST_F(BoletoTest, ArquivoNuncaSobreOutroNemPorLink)
{
    // Links in the folder under every name the next seconds could give: none is followed.
    fs::create_directories(Pasta());
    fs::permissions(Pasta(), fs::perms::owner_all, fs::perm_options::replace);
    fs::path alvo = raiz / "alvo.txt";
    { std::ofstream(alvo) << "intacto"; }
    TDateTime agora = Now();
    for (int s = 0; s < 6; ++s) {
        TDateTime quando(agora.Value() + s / 86400.0);
        fs::create_symlink(alvo, Pasta() / ("Tit12345678NF123" + FormatDateTime("ddmmyyyyhhnnss", quando) + ".pdf"));
    }
    TslTitulo t = Itau();
    std::string caminho = Pdf(t);
    EXPECT_TRUE(std::regex_search(caminho, std::regex("Tit12345678NF123[0-9]{14}_2\\.pdf$"))) << caminho;
    EXPECT_FALSE(fs::is_symlink(caminho));
    EXPECT_EQ(test::ReadFile(alvo.string()), "intacto");

    // A folder that is a link is refused, and nothing is written where it points.
    fs::remove_all(Pasta());
    fs::path outra = raiz / "outra";
    fs::create_directories(outra);
    fs::create_directory_symlink(outra, Pasta());
    EXPECT_THROW(Pdf(t), EInOutError);
    EXPECT_TRUE(fs::is_empty(outra));
}

TEST_F(BoletoTest, NossoNumeroInvalidoNaoGeraArquivo)
{
    for (const char* nn : {"", "00000"}) {
        TslTitulo t = Itau();
        t.NossoNumero = nn;
        TStrings msg{"anterior"};
        EXPECT_EQ(Mensagem([&] { t.GerarPDF("", "A", msg); }), std::string("Nosso Número em branco ou Inválido (") + nn + ")!");
        EXPECT_EQ(msg.Lines(), std::vector<std::string>{"anterior"});
        EXPECT_EQ(Mensagem([&] { t.ImagemBoleto(); }), std::string("Nosso Número em branco ou Inválido (") + nn + ")!");
    }
    TslTitulo t = Itau();
    t.NossoNumero = "12A";
    EXPECT_THROW(t.ImagemBoleto(), EConvertError);
    EXPECT_TRUE(!fs::exists(Pasta()) || fs::is_empty(Pasta()));
    TslTitulo semBanco = Itau();
    semBanco.Cedente.ContaBancaria.Banco.SetCodigo("999");
    EXPECT_EQ(Mensagem([&] { semBanco.Visualizar(); }), "O banco 999 não está disponível");
}

TEST_F(BoletoTest, GerarPdfVisualizaImprimeOuSoSalva)
{
    TslTitulo t = Itau();
    t.GeraObsevacaoPadraoVariaveis = 1;
    t.DataProtesto = EncodeDate(2025, 3, 20);
    t.ValorAbatimento = Currency::FromDouble(10);
    t.ValorDesconto = Currency::FromDouble(1234.5);
    t.ValorMoraJuros = Currency::FromDouble(0.41);
    t.DataMoraJuros = EncodeDate(2025, 3, 4);
    const std::vector<std::string> esperadas = {
        "Protestar em 20/03/2025",
        "Conceder abatimento de R$ 10,00 para pagamento até 03/03/2025",
        "Conceder desconto de R$ 1.234,50",
        "Cobrar juros de R$ 0,41 por dia de atraso para pagamento a partir de 04/03/2025",
        "Não receber após 30 dias do vencimento"};

    // "V": saved and shown in the preview, zoomed to the whole page.
    bool abriu = false;
    TZoomSetting zoom = TZoomSetting::PageWidth;
    int paginas = 0;
    TForm::QueueModalScript([&](TForm& f) {
        auto* p = dynamic_cast<TF_Preview*>(&f);
        abriu = p != nullptr;
        if (p) {
            zoom = p->ppViewer1->ZoomSetting();
            p->ppViewer1->Generate();
            paginas = p->ppViewer1->PageCount();
        }
        f.close();
    });
    TStrings msg{"velha"};
    std::string v = t.GerarPDF("V", "", msg);
    EXPECT_TRUE(abriu);
    EXPECT_EQ(zoom, TZoomSetting::WholePage);
    EXPECT_EQ(paginas, 1);
    EXPECT_EQ(msg.Lines(), esperadas);
    std::string texto = test::PdfText(v);
    for (const auto& l : esperadas) EXPECT_TRUE(Contem(texto, l)) << l;

    // "Imprimir": saved and printed (the scripted printer writes a PDF).
    std::string impresso = (raiz / "impresso.pdf").string();
    DialogService::Instance().QueueTextAnswer(impresso);
    std::string i = t.GerarPDF("Imprimir", "A", msg);
    EXPECT_TRUE(fs::exists(i));
    EXPECT_EQ(PdfInfo(impresso).paginas, 1);
    EXPECT_TRUE(Contem(test::PdfText(impresso), "34191.09123 34567.870125 34567.820005 1 10090000123456"));

    // Anything else only saves.
    EXPECT_EQ(TForm::PendingModalScripts(), 0u);
    for (const char* op : {"X", ""}) EXPECT_TRUE(fs::exists(t.GerarPDF(op, "A", msg)));
    EXPECT_EQ(TForm::PendingModalScripts(), 0u);

    // Visualizar and Imprimir on their own; the preview saves the slip as a PDF
    // file, over the one that was there, and a cancelled save leaves it.
    abriu = false;
    const std::string salvo = (raiz / "salvo.pdf").string();
    std::ofstream(salvo) << "anterior";
    TForm::QueueModalScript([&](TForm& f) {
        abriu = dynamic_cast<TF_Preview*>(&f) != nullptr;
        auto* salvar = f.findChild<QToolButton*>("B_Salvar");
        ASSERT_NE(salvar, nullptr);
        DialogService::Instance().QueueTextAnswer(salvo);
        salvar->click();
        DialogService::Instance().QueueTextAnswer("");
        salvar->click();
        f.close();
    });
    t.Visualizar();
    EXPECT_TRUE(abriu);
    EXPECT_EQ(PdfInfo(salvo).paginas, 1);
    EXPECT_TRUE(Contem(test::PdfText(salvo), "34191.09123 34567.870125 34567.820005 1 10090000123456"));
    std::string impresso2 = (raiz / "impresso2.pdf").string();
    DialogService::Instance().QueueTextAnswer(impresso2);
    t.Imprimir();
    EXPECT_TRUE(Contem(test::PdfText(impresso2), "Recibo do Pagador"));
}

TEST_F(BoletoTest, QuatroPartesEmDuasPaginas)
{
    TslTitulo t = Itau();
    t.ImprimeComprovanteEntrega = aSim;
    t.ImprimeFichaRegistro = tSim;
    std::string pdf = Pdf(t);
    Info info = PdfInfo(pdf);
    EXPECT_EQ(info.paginas, 2);
    EXPECT_TRUE(Contem(info.tamanho, "A4")) << info.tamanho;
    std::string texto = test::PdfText(pdf);
    for (const char* x : {"Comprovante de Entrega", "Recebi(emos) o bloqueto", "Mudou-se", "Não existe n. indicado", "Ficha de Registro",
                          "Motivos de não entrega(para uso da empresa entregadora)", "Recibo do Pagador",
                          "Autenticação mecânica - Ficha de Compensação"})
        EXPECT_TRUE(Contem(texto, x)) << x;
    // The defaults print the payer's receipt and the compensation form only.
    TslTitulo padrao = Itau();
    std::string so = test::PdfText(Pdf(padrao));
    EXPECT_FALSE(Contem(so, "Comprovante de Entrega"));
    EXPECT_FALSE(Contem(so, "Ficha de Registro"));
}

TEST_F(BoletoTest, ImagensDoBoleto)
{
    // Bank 104 has a layout of its own, but its image is drawn on the common one.
    const std::map<std::string, std::string> codigos = {
        {"341", "34191100900001234561091234567870123456782000"}, {"104", "10497112800000500001234567000100040000123450"}};
    for (TslTitulo t : {Itau(), Caixa()}) {
        QImage img = t.ImagemBoleto();
        EXPECT_EQ(img.width(), 794);
        EXPECT_EQ(img.height(), 1123);
        EXPECT_EQ(img.format(), QImage::Format_Mono);
        // The compensation form from the receipt's cut line to the end of its band: the receipt
        // starts 5 mm down the page and its cut line 358 design pixels into it (99.72 mm, page
        // row 377); the form's band of 378 follows the receipt's 367 and ends at 202.11 mm (row 765).
        QImage ficha = t.ImagemFichaCompensacao();
        EXPECT_EQ(ficha.format(), QImage::Format_Mono);
        ASSERT_EQ(ficha.size(), QSize(794, 388));
        int diferentes = 0;
        for (int y = 0; y < 388; ++y)
            for (int x = 0; x < 794; ++x)
                diferentes += (ficha.pixel(x, y) & 0xFFFFFF) != (img.pixel(x, y + 377) & 0xFFFFFF);
        EXPECT_EQ(diferentes, 0);
        std::string png = (raiz / "ficha.png").string();
        ASSERT_TRUE(ficha.save(QString::fromStdString(png)));
        const std::string banco = t.Cedente.ContaBancaria.Banco.Codigo();
        EXPECT_EQ(Simbolos(png), std::vector<std::string>{"I2/5:" + codigos.at(banco)}) << banco;
    }
    // With the registration form above it, and with all four parts (the form then
    // opens the second page), the image still holds the whole form.
    for (int partes : {3, 4}) {
        TslTitulo t = Itau();
        t.ImprimeFichaRegistro = tSim;
        if (partes == 4) t.ImprimeComprovanteEntrega = aSim;
        QImage ficha = t.ImagemFichaCompensacao();
        EXPECT_GE(ficha.height(), 378) << partes;
        EXPECT_LE(ficha.height(), 378 + 14) << partes;
        std::string png = (raiz / ("ficha" + std::to_string(partes) + ".png")).string();
        ASSERT_TRUE(ficha.save(QString::fromStdString(png)));
        EXPECT_EQ(Simbolos(png), std::vector<std::string>{"I2/5:" + codigos.at("341")}) << partes;
    }
    TslTitulo t = Itau();
    std::string png = t.GerarImagem();
    EXPECT_EQ(fs::path(png).parent_path(), Pasta());
    EXPECT_TRUE(std::regex_search(png, std::regex("/Tit12345678NF123[0-9]{14}\\.png$"))) << png;
    QImage lido(QString::fromStdString(png));
    EXPECT_EQ(lido.size(), QSize(794, 1123));
    // The monochrome picture as saved still reads as the slip's bar code.
    EXPECT_EQ(Simbolos(png), std::vector<std::string>{"I2/5:34191100900001234561091234567870123456782000"});
    // The form's own picture as saved reads too.
    std::string fichaPng = t.GerarImagem(true);
    EXPECT_TRUE(std::regex_search(fichaPng, std::regex("/Tit12345678NF123[0-9]{14}(_[0-9]+)?\\.png$"))) << fichaPng;
    EXPECT_EQ(QImage(QString::fromStdString(fichaPng)).size(), QSize(794, 388));
    EXPECT_EQ(Simbolos(fichaPng), std::vector<std::string>{"I2/5:34191100900001234561091234567870123456782000"});
}

namespace {
int Ocorrencias(const std::string& texto, const std::string& parte)
{
    int n = 0;
    for (size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
    return n;
}
} // namespace

// The filling rules that differ by bank, read back from the PDF text.
TEST_F(BoletoTest, RegrasDePreenchimentoPorBanco)
{
    struct Caso {
        const char* nome;
        std::function<TslTitulo()> titulo;
        std::vector<std::string> presentes;
        std::vector<std::string> ausentes;
    };
    auto comValores = [](TslTitulo t, int registrada) {
        t.CobrancaRegistrada = registrada;
        t.DescontoAbatimento = Currency::FromDouble(5.11);
        t.ValorCobrado = Currency::FromDouble(7.22);
        t.ValorOutrosCreditos = Currency::FromDouble(3.33);
        return t;
    };
    std::vector<Caso> casos = {
        {"341 registrada", [&] { return comValores(Itau(), 1); },
         {"5,11", "7,22", "3,33", "(-) Outras Deduções", "(+) Outros Acréscimos"}, {}},
        // Unregistered 341: the value column goes blank, the write-off code stays.
        {"341 sem registro", [&] { return comValores(Itau(), 0); },
         {"(-) Desconto/Abatimento", "(=) Valor Cobrado", "Código de Baixa"},
         {"5,11", "7,22", "3,33", "(-) Outras Deduções", "(+) Outros Acréscimos"}},
        {"033 carteira 101", [&] {
             TslTitulo t = Titulo("033");
             t.Carteira = "101";
             t.NossoNumero = "1234567";
             t.Cedente.CodigoCedente = "7654321";
             t.DataVencimento = EncodeDate(2025, 5, 5);
             t.ValorDocumento = Currency::FromDouble(1);
             return t;
         },
         {"RCR", "033-7", "Local de Pagamento (Pagável preferencialmente em qualquer Agência Santander)"}, {}},
        {"237 correspondente 229", [&] {
             TslTitulo t = Bradesco();
             t.Cedente.ContaBancaria.BancoCorrespondente = "229";
             return t;
         },
         {"237-2", "Local de Pagamento"}, {"Local de Pagamento (", "237-4"}},
        {"237 correspondente 707", [&] {
             TslTitulo t = Bradesco();
             t.Cedente.ContaBancaria.BancoCorrespondente = "707";
             t.ImprimeComprovanteEntrega = aSim;
             return t;
         },
         {"237-4", "KORVO COMÉRCIO LTDA / BANCO DAYCOVAL S.A"}, {"Local de Pagamento ("}},
        {"094 com comprovante", [&] {
             TslTitulo t = Titulo("094");
             t.NossoNumero = "12345678";
             t.Carteira = "1";
             t.DataVencimento = EncodeDate(2025, 5, 5);
             t.ValorDocumento = Currency::FromDouble(1);
             t.ImprimeComprovanteEntrega = aSim;
             return t;
         },
         {"094-9", "094-1", "Comprovante de Entrega"}, {}},
        {"594", [&] {
             TslTitulo t = Titulo("594");
             t.NossoNumero = "12345678";
             t.Carteira = "1";
             t.DataVencimento = EncodeDate(2025, 5, 5);
             t.ValorDocumento = Currency::FromDouble(1);
             return t;
         },
         {"ASA", "Local de Pagamento (Pagável preferencialmente em qualquer Agência ASA)"}, {"ASA SCD."}},
        // Registered 399 prints on the common layout, with its currency and kind.
        {"399 registrada", [&] {
             TslTitulo t = Titulo("399");
             t.NossoNumero = "12345678";
             t.Cedente.ContaBancaria.NumeroConta = "12345";
             t.Cedente.ContaBancaria.DigitoConta = "67";
             t.DataVencimento = EncodeDate(2025, 5, 5);
             t.ValorDocumento = Currency::FromDouble(1);
             return t;
         },
         {"REAL", "PD", "Recibo do Pagador", "Local de Pagamento (Pagar preferencialmente em agência do HSBC)",
          "0123/12345-67"},
         {"Recibo do Sacado", "CNR - COBRANÇA NÃO REGISTRADA"}},
        {"avalista pessoa", [&] {
             TslTitulo t = Itau();
             t.SacadoAvalista.Nome = "José Avalista";
             t.SacadoAvalista.TipoInscricao = tiPessoaFisica;
             t.SacadoAvalista.NumeroCPFCGC = "98765432100";
             return t;
         },
         {"Sacador / Avalista", "JOSÉ AVALISTA", "CPF: 987.654.321-00"}, {"CNPJ: 98"}},
        {"avalista empresa", [&] {
             TslTitulo t = Itau();
             t.SacadoAvalista.Nome = "Avalista SA";
             t.SacadoAvalista.TipoInscricao = tiPessoaJuridica;
             t.SacadoAvalista.NumeroCPFCGC = "12.345.678/0001-95";
             return t;
         },
         {"AVALISTA SA", "CNPJ: 12.345.678/0001-95"}, {}},
        {"sem avalista", [&] { return Itau(); }, {}, {"Sacador / Avalista"}},
        {"pagador outro documento", [&] {
             TslTitulo t = Itau();
             t.Sacado.TipoInscricao = tiOutro;
             t.Sacado.NumeroCPFCGC = "EX-123/45";
             return t;
         },
         {"EX-123/45"}, {"CPF: "}},
        // Masks keep every digit: leading zeros come back, an overlong number is not cut.
        {"números sem zeros à esquerda", [&] {
             TslTitulo t = Itau();
             t.Sacado.NumeroCPFCGC = "1234567890";
             t.Sacado.Endereco.CEP = "1310100";
             t.SacadoAvalista.Nome = "Avalista";
             t.SacadoAvalista.TipoInscricao = tiPessoaFisica;
             t.SacadoAvalista.NumeroCPFCGC = "123456789012";
             return t;
         },
         {"CPF: 012.345.678-90", "01310-100", "CPF: 123456789012"}, {}},
        {"pagador empresa", [&] {
             TslTitulo t = Itau();
             t.Sacado.TipoInscricao = tiPessoaJuridica;
             t.Sacado.NumeroCPFCGC = "12345678000195";
             return t;
         },
         {"CNPJ: 12.345.678/0001-95"}, {"CPF: "}},
        {"responsabilidade do sacador", [&] {
             TslTitulo t = Itau();
             t.Cedente.ContaBancaria.BoletoResponsabilidade = "S";
             return t;
         },
         {"Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do Sacador/Avalista.)"},
         {"responsabilidade do beneficiário"}},
        {"cessão fiduciária", [&] {
             TslTitulo t = Bradesco();
             t.Cedente.ContaBancaria.BancoCorrespondente = "320";
             t.Cedente.ContaBancaria.CodigoAgenciaCorrespondente = "45";
             t.Cedente.Endereco.Rua = "Rua das Flores";
             t.Cedente.Endereco.Numero = "100";
             t.Cedente.Endereco.CEP = "80010000";
             t.Cedente.Endereco.Bairro = "Centro";
             t.Cedente.Endereco.Cidade = "Curitiba";
             t.Cedente.Endereco.Estado = "PR";
             return t;
         },
         {"Titulo cedido fiduciariamente, não pagar diretamente a Korvo Comércio de Alimentos Ltda",
          "Korvo Comércio de Alimentos Ltda CNPJ: 12345678000195", "Rua das Flores, 100 - 80010000 Centro Curitiba PR"},
         {}},
        {"sem endereço do beneficiário", [&] {
             TslTitulo t = Itau();
             t.Cedente.EnderecoCedente.clear();
             return t;
         },
         {"KORVO COMÉRCIO LTDA"}, {"Rua das Flores, 100"}},
    };
    for (auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TslTitulo t = c.titulo();
        std::string texto = test::PdfText(Pdf(t));
        for (const auto& x : c.presentes) EXPECT_TRUE(Contem(texto, x)) << x << "\n" << texto;
        for (const auto& x : c.ausentes) EXPECT_FALSE(Contem(texto, x)) << x << "\n" << texto;
    }
}

TEST_F(BoletoTest, LinhaDigitavelNoReciboETituloDoRelatorio)
{
    const std::string linha = "34191.09123 34567.870125 34567.820005 1 10090000123456";
    TslTitulo t = Itau();
    std::string texto = test::PdfText(Pdf(t));
    EXPECT_EQ(Ocorrencias(texto, linha), 1);
    EXPECT_TRUE(Contem(texto, "Recibo do Pagador"));
    t.Cedente.LinhaDigitavelRecibPagador = "1";
    texto = test::PdfText(Pdf(t));
    EXPECT_EQ(Ocorrencias(texto, linha), 2);
    EXPECT_TRUE(Contem(texto, "Recibo Pagador"));
    EXPECT_FALSE(Contem(texto, "Recibo do Pagador"));
    // Bank 104 always shows it on the receipt.
    TslTitulo c = Caixa();
    EXPECT_EQ(Ocorrencias(test::PdfText(Pdf(c)), "10491.23456 67000.100049 00001.234509 7 11280000050000"), 2);

    // The report title names document, bank and payer; the unregistered layout words it its own way.
    std::string info = Rodar("pdfinfo", {QString::fromStdString(Pdf(t))});
    EXPECT_TRUE(Contem(info, "Cobrança - NF123  Banco Itaú S.A. - Sacado: Maria da Conceição")) << info;
    TslTitulo h = HsbcSemRegistro();
    info = Rodar("pdfinfo", {QString::fromStdString(Pdf(h))});
    EXPECT_TRUE(Contem(info, "Cobrança - NF123 - HSBC - Sacado: Maria da Conceição")) << info;
}

TEST_F(BoletoTest, InstrucoesDoBanco329AntesDasObservacoes)
{
    for (const char* banco : {"329", "341"}) {
        SCOPED_TRACE(banco);
        TslTitulo t = banco == std::string("341") ? Itau() : Titulo("329");
        if (t.NossoNumero.empty()) {
            t.NossoNumero = "12345678";
            t.Carteira = "1";
            t.DataVencimento = EncodeDate(2025, 5, 5);
            t.ValorDocumento = Currency::FromDouble(1);
        }
        t.GeraObsevacaoPadraoVariaveis = 1;
        t.DataProtesto = EncodeDate(2025, 6, 1);
        TStrings msg;
        t.GerarPDF("", "A", msg);
        std::vector<std::string> esperado = {"Protestar em 01/06/2025", "Não receber após 30 dias do vencimento"};
        if (std::string(banco) == "329") std::swap(esperado[0], esperado[1]);
        EXPECT_EQ(msg.Lines(), esperado);
    }
    // Without the flag only the slip's own lines are printed.
    TslTitulo t = Itau();
    t.DataProtesto = EncodeDate(2025, 6, 1);
    TStrings msg;
    t.GerarPDF("", "A", msg);
    EXPECT_EQ(msg.Lines(), std::vector<std::string>{"Não receber após 30 dias do vencimento"});
}

// Every layout names the beneficiary with its CNPJ or CPF, masked, and its address, on the
// payer's receipt and on the compensation form (and on the registration form when printed).
TEST_F(BoletoTest, BeneficiarioComDocumentoEEnderecoEmCadaLayout)
{
    struct Caso { const char* nome; std::function<TslTitulo()> titulo; };
    const std::vector<Caso> layouts = {
        {"TBoleto", [&] { return Itau(); }}, {"TBoleto104", [&] { return Caixa(); }},
        {"TBoleto021", [&] { return Banestes(); }}, {"TBoletoSemRegistro", [&] { return HsbcSemRegistro(); }}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.nome);
        TslTitulo t = l.titulo();
        t.ImprimeFichaRegistro = tSim;
        std::string texto = test::PdfText(Pdf(t));
        EXPECT_EQ(Ocorrencias(texto, "CNPJ: 12.345.678/0001-95"), 3) << texto;
        EXPECT_EQ(Ocorrencias(texto, "Rua das Flores, 100 - Centro - Curitiba/PR"), 3) << texto;
        EXPECT_EQ(Ocorrencias(texto, "KORVO COMÉRCIO LTDA"), 3) << texto;

        // A person's CPF, and an address made of the postal address when no line is given.
        TslTitulo p = l.titulo();
        p.Cedente.TipoInscricao = tiPessoaFisica;
        p.Cedente.NumeroCPFCGC = "987.654.321-00";
        p.Cedente.EnderecoCedente.clear();
        auto& e = p.Cedente.Endereco;
        e.Rua = "Rua das Flores";
        e.Numero = "100";
        e.Complemento = "Sala 2";
        e.Bairro = "Centro";
        e.Cidade = "Curitiba";
        e.Estado = "PR";
        e.CEP = "80010000";
        texto = test::PdfText(Pdf(p));
        EXPECT_EQ(Ocorrencias(texto, "CPF: 987.654.321-00"), 2) << texto;
        // The unregistered layout's receipt keeps its own street and complement labels.
        const int completos = l.nome == std::string("TBoletoSemRegistro") ? 1 : 2;
        EXPECT_EQ(Ocorrencias(texto, "Rua das Flores, 100 Sala 2 - Centro - Curitiba/PR - CEP 80010-000"), completos)
            << texto;
    }
    // A company number stored without its leading zeros, under the default kind, still gets the CNPJ mask.
    TslTitulo t = Itau();
    t.Cedente.TipoInscricao = tiPessoaFisica;
    t.Cedente.NumeroCPFCGC = "1234567000190";
    EXPECT_EQ(Ocorrencias(test::PdfText(Pdf(t)), "CNPJ: 01.234.567/0001-90"), 2);
}

// A value longer than its field in the bank's layout is refused naming the slip and the
// field; zeros on the left are not part of the value.
TEST_F(BoletoTest, CampoQueNaoCabeRecusaOBoleto)
{
    struct Caso { const char* nome; std::function<TslTitulo()> titulo; std::string erro; };
    const std::vector<Caso> casos = {
        {"nosso número do Itaú com 12", [&] {
             TslTitulo t = Itau();
             t.NossoNumero = "123456789012";
             t.SeuNumero = "S1";
             return t;
         },
         "Título de Nosso Número 123456789012 / Seu Número S1: o campo nosso número (123456789012) não cabe nas 8 "
         "posições do campo"},
        {"conta do Itaú com 6", [&] {
             TslTitulo t = Itau();
             t.Cedente.ContaBancaria.NumeroConta = "145678";
             return t;
         },
         "Título de Nosso Número 12345678 / Seu Número : o campo conta (145678) não cabe nas 5 posições do campo"},
        {"convênio do Banco do Brasil com 8", [&] {
             TslTitulo t = BancoDoBrasil();
             t.Cedente.CodigoConvenio = "12345678";
             return t;
         },
         "Título de Nosso Número 12345678 / Seu Número : o convênio (12345678) tem 8 posições; o Banco do Brasil só "
         "tem boletos de convênios de 4, 6 e 7 posições"},
        {"carteira da Caixa com 3", [&] {
             TslTitulo t = Caixa();
             t.Cedente.CodigoCedente = "1234567";
             return t;
         },
         "Título de Nosso Número 14000000000012345 / Seu Número : o campo código do beneficiário (1234567) não cabe "
         "nas 6 posições do campo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TslTitulo t = c.titulo();
        TStrings msg{"anterior"};
        EXPECT_EQ(Mensagem([&] { t.GerarPDF("", "A", msg); }), c.erro);
        EXPECT_EQ(msg.Lines(), std::vector<std::string>{"anterior"});
        EXPECT_EQ(Mensagem([&] { t.ImagemBoleto(); }), c.erro);
        EXPECT_EQ(Mensagem([&] { t.CodigoBarra(); }), c.erro);
    }
    EXPECT_TRUE(!fs::exists(Pasta()) || fs::is_empty(Pasta()));
    // Zeros on the left are padding: the same slip as with the number as the field holds it.
    TslTitulo zeros = Itau();
    zeros.NossoNumero = "000012345678";
    zeros.Cedente.ContaBancaria.NumeroConta = "0045678";
    TslTitulo justo = Itau();
    justo.Cedente.ContaBancaria.NumeroConta = "45678";
    EXPECT_EQ(zeros.CodigoBarra()->Codigo, justo.CodigoBarra()->Codigo);
    // The agreements the bank has slips for.
    for (const char* conv : {"1234", "123456", "1234567"}) {
        TslTitulo t = BancoDoBrasil();
        t.Cedente.CodigoConvenio = conv;
        EXPECT_EQ(t.CodigoBarra()->Codigo.size(), 44u) << conv;
    }
}

// A document number of 300 characters still gives a file: the name is cut to what the file
// system takes, keeping the date and time and the extension.
TEST_F(BoletoTest, NomeDeArquivoCabeNoSistemaDeArquivos)
{
    TslTitulo t = Itau();
    t.NumeroDocumento = std::string(300, 'D');
    std::string caminho = Pdf(t);
    fs::path p(caminho);
    ASSERT_TRUE(fs::is_regular_file(p)) << caminho;
    std::string nome = p.filename().string();
    EXPECT_LE(nome.size(), 255u - 4u);  // room left for a counter
    std::smatch m;
    ASSERT_TRUE(std::regex_match(nome, m, std::regex("Tit12345678(D+)([0-9]{14})\\.pdf"))) << nome;
    EXPECT_GT(m[1].length(), 200);
    EXPECT_TRUE(Contem(test::PdfText(caminho), "34191.09123 34567.870125 34567.820005 1 10090000123456"));
    // The same name a second later, or in the same second, still finds room for its counter.
    std::string segundo = Pdf(t);
    EXPECT_TRUE(fs::is_regular_file(segundo)) << segundo;
    std::string png = t.GerarImagem(true);
    EXPECT_TRUE(fs::is_regular_file(png)) << png;
}
