// Remittance and return files of banks 341, 653 and 104, and the batch around them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "slips/engine/slCobRegras.h"
#include "slips/engine/slCobranca.h"
#include "SlipsTestSupport.h"
#include "support/Files.h"

using namespace korvo;
namespace fs = std::filesystem;

namespace {

using test::Mensagem;

// Field at a 1-based position.
std::string C(const std::string& l, int pos, int w) { return l.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(w)); }

// A fixed-width record built field by field, blank elsewhere.
struct Registro {
    // The record itself. Its size stays the width given to the constructor as long as each Put
    // ends inside that width, and tests that need a damaged record take this string and edit it.
    std::string s;
    // Starts the record as blanks, so a position that no Put reaches reads as an empty field. A
    // short value needs no padding: "1" put at 63 leaves 64 to 70 blank.
    explicit Registro(int w) : s(static_cast<size_t>(w), ' ') {}
    // Overwrites v.size() characters from the 1-based pos and returns the record, so calls chain
    // and a later Put wins where two overlap. A value running past the end would lengthen the
    // record, because std::string::replace clamps the count it removes but still inserts the whole
    // value. A pos beyond the end plus one throws std::out_of_range.
    Registro& Put(int pos, const std::string& v) { s.replace(static_cast<size_t>(pos - 1), v.size(), v); return *this; }
};

// Fixture that gives each test a folder, the bank adapters, byte-exact file helpers and a complete
// base slip. Tests change one or two fields of that slip, or a few positions of a built record, so
// a failure points at the field changed.
class ArquivosTest : public ::testing::Test {
protected:
    // Its files, in a folder of its own.
    korvo::test::PastaTemporaria temporaria_;
    // googletest runs this before each test on a fresh fixture. The adapters must be registered
    // before a test calls CreateBankAdapter or lets a batch find its bank, and in a single process
    // the registration is repeated for each test. The folder path is copied to dir, which Caminho
    // builds on.
    void SetUp() override
    {
        RegisterBankAdapters();
        dir = temporaria_.caminho;
    }

    // Builds a path inside the test's folder without creating anything, so the checks that a
    // refused remittance leaves no file can look at the same path.
    std::string Caminho(const std::string& nome) const { return (dir / nome).string(); }

    // Replaces the file's content and ends each line, the last included, with CR LF. Binary mode
    // keeps the C++ library from translating line ends, and writing std::string objects keeps
    // embedded NUL bytes, which the tests of damaged returns depend on.
    static void Grava(const std::string& path, const std::vector<std::string>& linhas)
    {
        std::ofstream f(path, std::ios::binary);
        for (const auto& l : linhas) f << l << "\r\n";
    }

    // Returns the file as it stands on disk, line ends and NUL bytes included, so offsets can be
    // computed from record widths. A file that cannot be opened gives an empty string, not an
    // error; tests that care about absence use fs::exists instead.
    static std::string LeBytes(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        std::ostringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    // Builds a slip that the remittance tests expect to be accepted for the given bank. Names and
    // addresses are in mixed case with accents so that the written records show the change to
    // unaccented capitals. The number nn also goes into SeuNumero: "12345678" gives "SEU-12345678"
    // for 341 and "SEU-123456" for 104, and the expected messages rely on those two forms.
    static TslTitulo Titulo(const std::string& banco, const std::string& nn)
    {
        TslTitulo t;
        auto& c = t.Cedente.ContaBancaria;
        c.Banco.SetCodigo(banco);
        c.CodigoAgencia = "0057";
        c.DigitoAgencia = "1";
        c.NumeroConta = "12345";
        c.DigitoConta = "6";
        t.Cedente.TipoInscricao = tiPessoaJuridica;
        t.Cedente.NumeroCPFCGC = "12345678000195";
        t.Cedente.Nome = "Indústria Ação Ltda";
        t.Cedente.CodigoCedente = "654321";
        t.Sacado.TipoInscricao = tiPessoaFisica;
        t.Sacado.NumeroCPFCGC = "12345678909";
        t.Sacado.Nome = "João da Silva";
        t.Sacado.Endereco.Rua = "Rua das Flores";
        t.Sacado.Endereco.Numero = "100";
        t.Sacado.Endereco.Bairro = "Centro";
        t.Sacado.Endereco.CEP = "01234567";
        t.Sacado.Endereco.Cidade = "São Paulo";
        t.Sacado.Endereco.Estado = "SP";
        // Bank 104 keeps ten positions of the issuer's number (eleven in CNAB240) and two of the wallet.
        t.SeuNumero = "SEU-" + (banco == "104" ? nn.substr(0, 6) : nn);
        t.NossoNumero = nn;
        t.NumeroDocumento = "NF123";
        t.Carteira = banco == "104" ? "09" : "109";
        t.EspecieDocumento = edDuplicataMercantil;
        t.AceiteDocumento = adSim;
        t.DataDocumento = EncodeDate(2025, 3, 1);
        t.DataVencimento = EncodeDate(2025, 4, 15);
        t.ValorDocumento = Currency::FromDouble(1234.56);
        t.ValorMoraJuros = Currency::FromDouble(0.41);
        return t;
    }

    fs::path dir;
};

} // namespace

// ---- Banks 341 and 653, CNAB400 ----------------------------------------------------------

TEST_F(ArquivosTest, Remessa341CampoACampo)
{
    // Two slips go through a whole remittance and the file is compared by position. The first is
    // the plain base slip; the second carries what the first lacks: no due date, a discount,
    // another occurrence and an address complement.
    TslCobranca lote;
    lote.NomeArquivo = Caminho("rem341.txt");
    lote.DataArquivo = EncodeDate(2025, 3, 10);
    // Deliberately a return type, so the later check shows that a successful GerarRemessa sets the
    // movement to tmRemessa.
    lote.TipoMovimento = tmRetornoTeste;
    lote.Titulos.Add(Titulo("341", "12345678"));
    TslTitulo segundo = Titulo("341", "222");
    // An empty TDateTime stands for no due date and must come out as six zeros, not as blanks or
    // as the zero day of the calendar.
    segundo.DataVencimento = TDateTime();
    segundo.DataDesconto = EncodeDate(2025, 4, 1);
    segundo.ValorDesconto = Currency::FromDouble(5.0);
    segundo.TipoOcorrencia = toRemessaAlterarNumeroControle;
    segundo.Sacado.Endereco.Complemento = "apto 5";
    lote.Titulos.Add(segundo);
    ASSERT_TRUE(lote.GerarRemessa());
    EXPECT_EQ(lote.TipoMovimento, tmRemessa);

    std::string bytes = LeBytes(lote.NomeArquivo);
    // Four records (header, two details, trailer) of 400 characters plus CR LF make 4 x 402 = 1608
    // bytes. This is an ASSERT because the slicing below would throw on a shorter file.
    ASSERT_EQ(bytes.size(), 4u * 402u);
    std::vector<std::string> l;
    // Record i starts at i * 402 and its line end sits 400 bytes later, so record 2 covers bytes
    // 804 to 1203 and its CR LF bytes 1204 and 1205. The line end is checked here and left out of
    // the records kept.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bytes.substr(i * 402 + 400, 2), "\r\n");
        l.push_back(bytes.substr(i * 402, 400));
    }
    const std::string& h = l[0];
    EXPECT_EQ(C(h, 1, 11), "01REMESSA01");
    EXPECT_EQ(C(h, 12, 15), "COBRANCA       ");
    EXPECT_EQ(C(h, 27, 4), "0057");
    EXPECT_EQ(C(h, 31, 2), "00");
    EXPECT_EQ(C(h, 33, 5), "12345");
    EXPECT_EQ(C(h, 38, 1), "6");
    EXPECT_EQ(C(h, 39, 8), std::string(8, ' '));
    // Accents are dropped and letters raised before the padding, so the name still takes one
    // position per letter and is filled to 30.
    EXPECT_EQ(C(h, 47, 30), "INDUSTRIA ACAO LTDA           ");
    EXPECT_EQ(C(h, 77, 3), "341");
    EXPECT_EQ(C(h, 80, 15), "BANCO ITAU S.A.");
    EXPECT_EQ(C(h, 95, 6), "100325");
    EXPECT_EQ(C(h, 101, 294), std::string(294, ' '));
    EXPECT_EQ(C(h, 395, 6), "000001");

    const std::string& d = l[1];
    EXPECT_EQ(C(d, 1, 1), "1");
    // Registration types are written as two digits: 02 for the company that issues the slip, and
    // 01 at 219 for the person who pays it.
    EXPECT_EQ(C(d, 2, 2), "02");
    EXPECT_EQ(C(d, 4, 14), "12345678000195");
    EXPECT_EQ(C(d, 18, 4), "0057");
    EXPECT_EQ(C(d, 22, 2), "00");
    EXPECT_EQ(C(d, 24, 5), "12345");
    EXPECT_EQ(C(d, 29, 1), "6");
    EXPECT_EQ(C(d, 38, 25), "SEU-12345678             ");
    EXPECT_EQ(C(d, 63, 8), "12345678");
    // A field with no amount is filled with zeros, unlike an unused text field such as 87 to 107,
    // which stays blank.
    EXPECT_EQ(C(d, 71, 13), std::string(13, '0'));
    EXPECT_EQ(C(d, 84, 3), "109");
    EXPECT_EQ(C(d, 87, 21), std::string(21, ' '));
    EXPECT_EQ(C(d, 108, 1), "I");
    EXPECT_EQ(C(d, 109, 2), "01");
    EXPECT_EQ(C(d, 111, 10), "NF123     ");
    EXPECT_EQ(C(d, 121, 6), "150425");
    // Amounts are written in cents without a separator, zero-padded on the left: 1234.56 becomes
    // 123456 in 13 positions, and the 0.41 of interest at 161 becomes 41 in the same width.
    EXPECT_EQ(C(d, 127, 13), "0000000123456");
    EXPECT_EQ(C(d, 140, 3), "341");
    EXPECT_EQ(C(d, 143, 5), "00000");
    EXPECT_EQ(C(d, 148, 2), "01");
    EXPECT_EQ(C(d, 150, 1), "A");
    EXPECT_EQ(C(d, 151, 6), "010325");
    EXPECT_EQ(C(d, 161, 13), "0000000000041");
    // The base slip has no discount, so its date is zeros and the amount after it is zeros too.
    // The second slip fills both fields with 010425 and 500 cents.
    EXPECT_EQ(C(d, 174, 6), "000000");
    EXPECT_EQ(C(d, 180, 13), std::string(13, '0'));
    EXPECT_EQ(C(d, 219, 2), "01");
    // The payer field is 14 wide to hold a company number, so a person's 11 digits get three zeros
    // on the left.
    EXPECT_EQ(C(d, 221, 14), "00012345678909");
    EXPECT_EQ(C(d, 235, 30), "JOAO DA SILVA                 ");
    // Street and number share one field, joined by a blank; the second slip shows the complement
    // appended after them in the same way.
    EXPECT_EQ(C(d, 275, 40), "RUA DAS FLORES 100                      ");
    EXPECT_EQ(C(d, 315, 12), "CENTRO      ");
    EXPECT_EQ(C(d, 327, 8), "01234567");
    EXPECT_EQ(C(d, 335, 15), "SAO PAULO      ");
    EXPECT_EQ(C(d, 350, 2), "SP");
    EXPECT_EQ(C(d, 352, 43), std::string(43, ' '));
    EXPECT_EQ(C(d, 395, 6), "000002");

    const std::string& d2 = l[2];
    EXPECT_EQ(C(d2, 63, 8), "00000222");
    // The occurrence toRemessaAlterarNumeroControle is written as 08, where the base slip's
    // default gives 01.
    EXPECT_EQ(C(d2, 109, 2), "08");
    EXPECT_EQ(C(d2, 121, 6), "000000");  // no due date
    EXPECT_EQ(C(d2, 174, 6), "010425");
    EXPECT_EQ(C(d2, 180, 13), "0000000000500");
    EXPECT_EQ(C(d2, 275, 40), "RUA DAS FLORES 100 APTO 5               ");
    EXPECT_EQ(C(d2, 395, 6), "000003");

    EXPECT_EQ(C(l[3], 1, 1), "9");
    EXPECT_EQ(C(l[3], 2, 393), std::string(393, ' '));
    EXPECT_EQ(C(l[3], 395, 6), "000004");
}

TEST_F(ArquivosTest, Remessa653RecusaOutroBancoEOcorrencia)
{
    // Bank 653 uses the same record layout as 341 but its own name and messages. The adapter is
    // first called directly, which fills a list of lines and touches no disk, so the later check
    // for a missing file speaks for the refused run alone.
    TslCobranca lote;
    lote.NomeArquivo = Caminho("rem653.txt");
    lote.Titulos.Add(Titulo("653", "1"));
    TStrings linhas;
    auto a = CreateBankAdapter("TslBanco653");
    ASSERT_TRUE(a->GerarRemessa(lote, linhas));
    EXPECT_EQ(C(linhas[0], 80, 15), "BANCO INDUSVAL ");
    // A second slip of bank 341 in a batch whose first slip is of 653: the batch's bank comes from
    // the first, and the stranger stops the whole remittance.
    lote.Titulos.Add(Titulo("341", "2"));
    // Mensagem runs the call and returns the text of the error it raised, so one comparison covers
    // both that the call fails and how it explains itself.
    EXPECT_EQ(Mensagem([&] { lote.GerarRemessa(); }), "Titulo não pertence ao banco 653 - Banco Indusval S. A. - Voiter");
    EXPECT_FALSE(fs::exists(lote.NomeArquivo));
    // The foreign slip has to go before the next check, otherwise its error could be the one
    // reported instead of the invalid occurrence.
    lote.Titulos.Delete(1);
    lote.Titulos[0].TipoOcorrencia = toRemessaConcederDesconto;
    EXPECT_EQ(Mensagem([&] { lote.GerarRemessa(); }), "Ocorrência inválida em remessa - Nosso número: 1 / Seu número: SEU-1");
}

namespace {

// A CNAB400 return of the Itaú layout: header, details as given, trailer when asked.
std::vector<std::string> Retorno400(const std::string& banco, const std::vector<std::string>& detalhes, bool trailer)
{
    // The bank code at 77 decides which adapter the batch picks, the date sits at 95, and the file
    // number at 109 is padded with blanks on purpose: "  123" has to read as 123.
    std::vector<std::string> l;
    l.push_back(Registro(400).Put(1, "02RETORNO01COBRANCA").Put(47, "EMPRESA RETORNO").Put(77, banco)
                    .Put(95, "100325").Put(109, "  123").Put(395, "000001").s);
    for (const auto& d : detalhes) l.push_back(d);
    // Without a trailer the last detail is also the last line of the file, a case that a reader
    // skipping the last line would lose.
    if (trailer) l.push_back(Registro(400).Put(1, "9").s);
    return l;
}

// Builds one detail whose amounts differ from each other, so a swapped position shows up as a
// wrong value: 250 cents of fees at 176, 1 to 4 cents at 215, 228, 241 and 267, 3790 received at
// 254 and 105 at 280, padded with blanks. The number nn appears at 63 and again inside "seu
// número" and the payer's name. Tests damage the result with 0-based offsets, one less than the
// positions given here.
std::string Detalhe341(const std::string& nn, const std::string& ocorrencia, const std::string& especie,
                       const std::string& credito)
{
    return Registro(400).Put(1, "1").Put(2, "02").Put(4, "12345678000195").Put(18, "0057").Put(24, "12345").Put(29, "6")
        .Put(38, "SEU" + nn).Put(63, nn).Put(83, "109").Put(109, ocorrencia).Put(111, "140425").Put(147, "150425")
        .Put(153, "0000000123456").Put(174, especie).Put(176, "0000000000250").Put(215, "0000000000001")
        .Put(228, "0000000000002").Put(241, "0000000000003").Put(254, "0000000003790").Put(267, "0000000000004")
        .Put(280, "          105").Put(296, credito).Put(325, "PAGADOR " + nn).s;
}

} // namespace

TEST_F(ArquivosTest, Retorno341LeTodosOsDetalhes)
{
    // Reads details that differ in occurrence, kind and credit date, then reuses the same batch
    // and path for further files. Each LerRetorno must therefore replace the slips of the one
    // before it, not add to them.
    TslCobranca lote;
    lote.NomeArquivo = Caminho("ret341.txt");
    // Set to the wrong layout so that the later check proves the layout is taken from the file.
    lote.LayoutArquivo = laCNAB240;
    // The last line is a detail (no trailer): it is read too.
    Grava(lote.NomeArquivo, Retorno400("341", {Detalhe341("00000001", "06", "01", "160425"),
                                               Registro(400).Put(1, "4").s,
                                               Detalhe341("00000002", "10", "  ", "000000"),
                                               Detalhe341("00000003", "28", "10", "311299")},
                                       false));
    ASSERT_TRUE(lote.LerRetorno());
    EXPECT_EQ(lote.LayoutArquivo, laCNAB400);
    EXPECT_EQ(lote.TipoMovimento, tmRetorno);
    EXPECT_EQ(lote.NumeroArquivo, 123);
    EXPECT_EQ(lote.DataArquivo, EncodeDate(2025, 3, 10));
    // Four lines follow the header but the one of type 4 is not a detail, so three slips remain.
    // The ASSERT guards the indexing below.
    ASSERT_EQ(lote.Titulos.Count(), 3);
    const TslTitulo& a = lote.Titulos[0];
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(a.Cedente.NumeroCPFCGC, "12345678000195");
    EXPECT_EQ(a.Cedente.Nome, "EMPRESA RETORNO");
    EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "341");
    EXPECT_EQ(a.Cedente.ContaBancaria.CodigoAgencia, "0057");
    EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "12345");
    // This layout's return has no separate issuer code, so the account number and its digit are
    // used for it.
    EXPECT_EQ(a.Cedente.CodigoCedente, "12345");
    EXPECT_EQ(a.Cedente.DigitoCodigoCedente, "6");
    // Text read from this layout keeps its full width: 11 characters plus 14 blanks fill positions
    // 38 to 62. The payer's name below keeps its 30 in the same way.
    EXPECT_EQ(a.SeuNumero, "SEU00000001              ");
    EXPECT_EQ(a.NossoNumero, "00000001");
    EXPECT_EQ(a.Carteira, "109");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(a.EspecieDocumento, edDuplicataMercantil);
    EXPECT_EQ(a.ValorDocumento, Currency::FromDouble(1234.56));
    EXPECT_EQ(a.ValorDespesaCobranca, Currency::FromDouble(2.50));
    EXPECT_EQ(a.ValorIOF, Currency::FromDouble(0.01));
    EXPECT_EQ(a.ValorAbatimento, Currency::FromDouble(0.02));
    EXPECT_EQ(a.ValorDesconto, Currency::FromDouble(0.03));
    EXPECT_EQ(a.ValorMoraJuros, Currency::FromDouble(0.04));
    EXPECT_EQ(a.ValorOutrosCreditos, Currency::FromDouble(1.05));
    EXPECT_EQ(a.DataCredito, EncodeDate(2025, 4, 16));
    EXPECT_EQ(a.Sacado.Nome, "PAGADOR 00000001" + std::string(14, ' '));
    EXPECT_EQ(a.Sacado.TipoInscricao, tiOutro);
    // When it was paid, its due date and what came in.
    EXPECT_EQ(a.DataOcorrencia, EncodeDate(2025, 4, 14));
    EXPECT_EQ(a.DataVencimento, EncodeDate(2025, 4, 15));
    EXPECT_EQ(a.ValorRecebido, Currency::FromDouble(37.90));
    const TslTitulo& b = lote.Titulos[1];
    // Code 10 has no entry of its own and falls into the general occurrence, and a blank kind
    // becomes edOutros; neither makes the detail unreadable.
    EXPECT_EQ(b.TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(b.EspecieDocumento, edOutros);
    EXPECT_EQ(b.DataCredito, TDateTime());  // zeros: no credit date
    const TslTitulo& c = lote.Titulos[2];
    EXPECT_EQ(c.TipoOcorrencia, toRetornoDebitoTarifas);
    EXPECT_EQ(c.EspecieDocumento, edOutros);
    // The year has two digits: 99 is read as 1999, while the 25 of the other dates is read as
    // 2025.
    EXPECT_EQ(c.DataCredito, EncodeDate(1999, 12, 31));
    // The report shows them; an occurrence without dates or amount reads as none.
    std::vector<std::string> r = lote.GerarRelatorio().Lines();
    EXPECT_NE(std::find(r.begin(), r.end(), "Data ocorrência  : 14/04/2025"), r.end());
    EXPECT_NE(std::find(r.begin(), r.end(), "Data vencimento  : 15/04/2025"), r.end());
    std::string semData = Detalhe341("00000004", "02", "01", "000000");
    // Offsets 110, 146 and 253 are positions 111, 147 and 254. One date is zeros and the other
    // blanks, so both ways of writing no date are covered, and the received amount is zeros.
    semData.replace(110, 6, "000000").replace(146, 6, "      ").replace(253, 13, std::string(13, '0'));
    Grava(lote.NomeArquivo, Retorno400("341", {semData}, true));
    ASSERT_TRUE(lote.LerRetorno());
    // One slip, not four: the earlier reading's slips are gone from the batch.
    ASSERT_EQ(lote.Titulos.Count(), 1);
    EXPECT_EQ(lote.Titulos[0].DataOcorrencia, TDateTime());
    EXPECT_EQ(lote.Titulos[0].DataVencimento, TDateTime());
    EXPECT_EQ(lote.Titulos[0].ValorRecebido, Currency());
    EXPECT_EQ(lote.Titulos[0].ValorDocumento, Currency::FromDouble(1234.56));
    // A slip not paid comes with its amount received blank: zero, as the other credits are read
    // trimmed; three such details are three slips.
    std::vector<std::string> brancos;
    // Offset 253 blanks the received amount at 254 to 266. The replace returns a reference into
    // the temporary string, and push_back copies it before that temporary ends.
    for (const char* nn : {"00000011", "00000012", "00000013"})
        brancos.push_back(Detalhe341(nn, "02", "01", "000000").replace(253, 13, std::string(13, ' ')));
    // Only the middle slip gets an amount, padded with blanks, so the zeros on either side show
    // that nothing carries over from one detail to the next. 379 cents read as 3.79.
    brancos[1].replace(253, 13, "          379");
    Grava(lote.NomeArquivo, Retorno400("341", brancos, true));
    ASSERT_TRUE(lote.LerRetorno());
    EXPECT_EQ(lote.ErrosRetorno.Lines(), std::vector<std::string>{});
    ASSERT_EQ(lote.Titulos.Count(), 3);
    EXPECT_EQ(lote.Titulos[0].ValorRecebido, Currency());
    EXPECT_EQ(lote.Titulos[1].ValorRecebido, Currency::FromDouble(3.79));
    EXPECT_EQ(lote.Titulos[2].ValorRecebido, Currency());
    EXPECT_EQ(lote.Titulos[2].NossoNumero, "00000013");
    // Held to the layout as the other fields: a detail that does not read is named.
    auto com = [](const std::string& nn, int pos, const std::string& v) {
        // Writes v over position pos of a good detail and returns a copy. The deduced return type
        // has to stay a value: a reference would point into the temporary made by Detalhe341.
        return Detalhe341(nn, "06", "01", "160425").replace(static_cast<size_t>(pos - 1), v.size(), v);
    };
    // Three kinds of damage: digits that form no date (month 13), a blank in the middle of a date,
    // and the letter O in place of the last zero. A wholly blank date is accepted, a partly blank
    // one is not.
    Grava(lote.NomeArquivo, Retorno400("341", {com("00000005", 111, "311325"), com("00000006", 147, "15 425"),
                                               com("00000007", 254, "000000000379O")},
                                       true));
    EXPECT_FALSE(lote.LerRetorno());
    EXPECT_EQ(lote.ErrosRetorno.Lines(),
              (std::vector<std::string>{
                  "Linha 2: o campo data de ocorrência (posições 111 a 116) não é uma data válida: '311325'",
                  "Linha 3: o campo data de vencimento (posições 147 a 152) não contém só dígitos: '15 425'",
                  "Linha 4: o campo valor recebido (posições 254 a 266) não contém só dígitos: '000000000379O'"}));
}

TEST_F(ArquivosTest, Retorno341FalhasEArquivoVazio)
{
    // Goes through the ways a reading can end without slips. Some return false (too few lines, no
    // details, no readable detail) and others raise an error (file not found, wrong bank, wrong
    // header), and callers have to handle both.
    TslCobranca lote;
    lote.NomeArquivo = Caminho("ret.txt");
    EXPECT_EQ(Mensagem([&] { lote.LerRetorno(); }), "O arquivo " + lote.NomeArquivo + " não foi localizado");

    // Header and one detail make two lines, below what the reader takes as a return, even though
    // that detail is well formed.
    Grava(lote.NomeArquivo, Retorno400("341", {Detalhe341("1", "02", "01", "000000")}, false));
    lote.LayoutArquivo = laCNAB240;
    lote.TipoMovimento = tmOutro;
    // A leftover slip that the failed reading has to remove: the slips are cleared even when the
    // file is not read, while layout and movement keep their earlier values.
    lote.Titulos.Add(TslTitulo());
    EXPECT_FALSE(lote.LerRetorno());  // two lines
    EXPECT_EQ(lote.Titulos.Count(), 0);
    EXPECT_EQ(lote.LayoutArquivo, laCNAB240);
    EXPECT_EQ(lote.TipoMovimento, tmOutro);

    // A file of header and trailer only holds nothing to read.
    Grava(lote.NomeArquivo, Retorno400("341", {Registro(400).Put(1, "5").s}, true));
    // The line of type 5 brings the file to three lines, past the length check, yet it is no
    // detail, so there is still nothing to read.
    EXPECT_FALSE(lote.LerRetorno());

    Grava(lote.NomeArquivo, Retorno400("341", {Detalhe341("1", "02", "01", "000000")}, true));
    // The adapter is called directly because the batch would choose the one for 341 from the
    // header. The inner lambda only turns the file into the list of lines that the adapter
    // expects.
    EXPECT_EQ(Mensagem([&] { CreateBankAdapter("TslBanco653")->LerRetorno(lote, [&] {
                  TStrings s; s.SetText(LeBytes(lote.NomeArquivo)); return s; }()); }),
              "Este não é um retorno de cobrança do banco 653 - Banco Indusval S. A. - Voiter (linha 1, posições 77 a 79, "
              "código do banco: '341')");

    // A blank bank code finds no adapter, and the message shows the three blanks as they were
    // read, which is why it has a run of spaces.
    Grava(lote.NomeArquivo, Retorno400("   ", {Detalhe341("1", "02", "01", "000000")}, true));
    EXPECT_EQ(Mensagem([&] { lote.LerRetorno(); }),
              "Processamento de arquivos remessa / retorno para o banco     não está disponível (linha 1, posições 77 "
              "a 79, código do banco: '   ')");

    auto linhas = Retorno400("341", {Detalhe341("1", "02", "01", "000000")}, true);
    // The second digit of the header tells a return (02) from a remittance (01), so the wrong kind
    // of file is refused before its details are looked at.
    linhas[0].replace(0, 2, "01");
    Grava(lote.NomeArquivo, linhas);
    EXPECT_EQ(Mensagem([&] { lote.LerRetorno(); }),
              lote.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB400 (linha 1, posições 1 a 19, "
                                 "identificação do arquivo: '01RETORNO01COBRANCA')");
    // Three lines, so the length check passes, but a first line of 3 characters fits neither 240
    // nor 400. The layout is left as laOutro, unlike the two-line case, where it stayed as it was.
    Grava(lote.NomeArquivo, {"abc", "def", "ghi"});
    EXPECT_EQ(Mensagem([&] { lote.LerRetorno(); }),
              lote.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400 (linha 1 com 3 "
                                 "posições)");
    EXPECT_EQ(lote.LayoutArquivo, laOutro);

    // A detail that cannot be read is named in the batch's errors; nothing else stops.
    Grava(lote.NomeArquivo, Retorno400("341", {Detalhe341("1", "xx", "01", "000000")}, true));
    EXPECT_FALSE(lote.LerRetorno());
    EXPECT_EQ(lote.ErrosRetorno.Lines(),
              std::vector<std::string>{"Linha 2: o campo código de ocorrência (posições 109 a 110) não contém só dígitos: 'xx'"});
}

TEST_F(ArquivosTest, RemessaDoLote)
{
    // Failures decided before a bank writes anything, tried in order on one batch: no slips, a
    // slip without a bank, and a bank with no remittance.
    TslCobranca lote;
    lote.NomeArquivo = Caminho("r.txt");
    EXPECT_EQ(Mensagem([&] { lote.GerarRemessa(); }),
              "Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
    // A slip with no bank set reports code 000 in the message.
    lote.Titulos.Add(TslTitulo());
    EXPECT_EQ(Mensagem([&] { lote.GerarRemessa(); }),
              "Processamento de arquivos remessa / retorno para o banco 000 não está disponível");
    lote.Titulos.Clear();
    lote.Titulos.Add(Titulo("707", "1"));
    // An earlier file at the target path; a remittance that produces nothing must leave its bytes
    // alone.
    Grava(lote.NomeArquivo, {"keep"});
    lote.TipoMovimento = tmRemessaTeste;
    // Bank 707 makes the call return false, where code 000 raised an error. The movement type also
    // stays as set, since it changes only when a file is written.
    EXPECT_FALSE(lote.GerarRemessa());
    EXPECT_EQ(LeBytes(lote.NomeArquivo), "keep\r\n");
    EXPECT_EQ(lote.TipoMovimento, tmRemessaTeste);
}

// The remittance is written beside its target and read back before it takes the earlier
// file's place: what is left is the file alone, with the lines the bank's writer made.
TEST_F(ArquivosTest, RemessaColocadaDepoisDeConferida)
{
    TslCobranca lote;
    lote.NomeArquivo = Caminho("rem.txt");
    lote.DataArquivo = EncodeDate(2025, 3, 10);
    lote.Titulos.Add(Titulo("341", "12345678"));
    // Puts an earlier file at the target, so the test covers replacing and not just creating.
    Grava(lote.NomeArquivo, {"anterior"});
    ASSERT_TRUE(lote.GerarRemessa());
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(dir)) nomes.push_back(e.path().filename().string());
    // The folder must hold one name, so a working file left beside the target would fail here.
    EXPECT_EQ(nomes, std::vector<std::string>{"rem.txt"});
    const std::string bytes = LeBytes(lote.NomeArquivo);
    // One slip makes three records. They start at bytes 0, 402 and 804, the offsets used below for
    // the header, detail and trailer marks.
    ASSERT_EQ(bytes.size(), 3u * 402u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(bytes.substr(i * 402 + 400, 2), "\r\n");
    EXPECT_EQ(bytes.substr(0, 11), "01REMESSA01");
    EXPECT_EQ(bytes.substr(402, 1), "1");
    EXPECT_EQ(bytes.substr(804, 1), "9");
}

// ---- Bank 104 ------------------------------------------------------------------------------

TEST_F(ArquivosTest, Remessa104Cnab240CampoACampo)
{
    // One slip makes six records of 240: file header, lot header, segments P and Q, lot trailer
    // and file trailer. The values are chosen so that the optional fields (discount, protest, file
    // time, test mark) are filled.
    TslCobranca lote;
    lote.NomeArquivo = Caminho("cef240.txt");
    lote.LayoutArquivo = laCNAB240;
    lote.TipoMovimento = tmRemessaTeste;
    lote.NumeroArquivo = 42;
    lote.DataArquivo = EncodeDateTime(2025, 3, 10, 14, 5, 9);
    TslTitulo t = Titulo("104", "12345678");
    t.DataMoraJuros = TDateTime();
    // TDateTime counts in days, so adding 20 sets the protest 20 days after the due date, the
    // difference that segment P writes.
    t.DataProtesto = t.DataVencimento + 20;
    t.ValorDesconto = Currency::FromDouble(1.5);
    t.DataDesconto = EncodeDate(2025, 4, 10);
    lote.Titulos.Add(t);
    ASSERT_TRUE(lote.GerarRemessa());
    TStrings r;
    r.SetText(LeBytes(lote.NomeArquivo));
    ASSERT_EQ(r.Count(), 6);
    // The ASSERT on the count comes first because the records are then read by index; the widths
    // are checked separately since SetText has already split off the line ends.
    for (const auto& l : r.Lines()) EXPECT_EQ(l.size(), 240u);
    // Account digit: M11 of 00057 000000012345: 5x2+4x3+3x4+2x5+1x6 = 50, then 7x6+5x7 = 77:
    // 127, r 6 -> 5.
    const std::string& h = r[0];
    EXPECT_EQ(C(h, 1, 8), "10400000");
    EXPECT_EQ(C(h, 18, 1), "2");
    EXPECT_EQ(C(h, 19, 14), "12345678000195");
    EXPECT_EQ(C(h, 33, 16), "0000000000654321");
    EXPECT_EQ(C(h, 53, 20), "00057" "1" "000000012345" "6" "5");
    EXPECT_EQ(C(h, 73, 30), "INDUSTRIA ACAO LTDA           ");
    EXPECT_EQ(C(h, 103, 30), "CAIXA ECONOMICA FEDERAL       ");
    EXPECT_EQ(C(h, 143, 1), "1");
    EXPECT_EQ(C(h, 144, 8), "10032025");
    EXPECT_EQ(C(h, 152, 6), "140509");
    EXPECT_EQ(C(h, 158, 6), "000042");
    EXPECT_EQ(C(h, 164, 3), "030");
    // The test movement is marked in the header text. With the ordinary one these 20 positions
    // stay blank, as the next test checks.
    EXPECT_EQ(C(h, 192, 20), "REMESSA-TESTE       ");
    const std::string& lh = r[1];
    EXPECT_EQ(C(lh, 1, 17), "1040001" "1" "R" "01" "00" "020" " ");
    EXPECT_EQ(C(lh, 19, 15), "012345678000195");
    EXPECT_EQ(C(lh, 54, 20), "00057" "1" "000000012345" "6" "5");
    EXPECT_EQ(C(lh, 184, 8), "00000042");
    EXPECT_EQ(C(lh, 192, 8), "10032025");
    const std::string& p = r[2];
    // Segments are numbered within the lot, P as 00001 and Q as 00002, so each slip uses two
    // numbers. That is what limits the number of slips in a file.
    EXPECT_EQ(C(p, 1, 17), "1040001" "3" "00001" "P" " " "01");
    EXPECT_EQ(C(p, 47, 11), "00012345678");
    EXPECT_EQ(C(p, 58, 5), "111" "22");
    // The document number is text, yet it is filled to 11 with a zero on the left: 10 characters
    // get one zero in front.
    EXPECT_EQ(C(p, 63, 11), "0SEU-123456");
    EXPECT_EQ(C(p, 78, 8), "15042025");
    EXPECT_EQ(C(p, 86, 15), "000000000123456");
    EXPECT_EQ(C(p, 107, 3), "02" "A");
    EXPECT_EQ(C(p, 110, 8), "01032025");
    // Interest code 1, eight zeros because the slip has no interest date, then 41 cents in 15
    // positions. A missing date does not drop the amount.
    EXPECT_EQ(C(p, 118, 24), "1" "00000000" "000000000000041");
    EXPECT_EQ(C(p, 142, 24), "1" "10042025" "000000000000150");
    EXPECT_EQ(C(p, 221, 3), "120");  // 20 days: "1" and the two digits
    // With no write-off date set, the code is 2 and the three positions of days are zeros.
    EXPECT_EQ(C(p, 224, 4), "2000");
    EXPECT_EQ(C(p, 228, 2), "09");
    const std::string& q = r[3];
    EXPECT_EQ(C(q, 1, 18), "1040001" "3" "00002" "Q" " " "01" "1");
    EXPECT_EQ(C(q, 19, 15), "000012345678909");
    EXPECT_EQ(C(q, 34, 40), "JOAO DA SILVA" + std::string(27, ' '));
    EXPECT_EQ(C(q, 129, 8), "01234567");
    EXPECT_EQ(C(q, 152, 3), "SP0");
    EXPECT_EQ(C(r[4], 1, 8), "10400015");
    // The lot trailer counts the lot's own records, itself included: lot header, P, Q and trailer
    // make 4. The file trailer then gives 1 lot and 6 records, with the two file records added.
    EXPECT_EQ(C(r[4], 18, 6), "000004");
    EXPECT_EQ(C(r[5], 1, 8), "10499999");
    EXPECT_EQ(C(r[5], 18, 12), "000001" "000006");
}

TEST_F(ArquivosTest, Remessa104Cnab240Regras)
{
    // Calls the adapter directly for the rules on a slip's content, then goes through the batch
    // for the unknown layout, where the result and the missing file matter.
    TslCobranca lote;
    lote.NomeArquivo = Caminho("cef.txt");
    lote.LayoutArquivo = laCNAB240;
    TslTitulo t = Titulo("104", "1");
    // Interest of zero together with an interest date: the amount decides, so code 4 is written
    // and both date and amount are zeros.
    t.ValorMoraJuros = Currency();
    t.DataMoraJuros = EncodeDate(2025, 5, 1);
    lote.Titulos.Add(t);
    TStrings r;
    auto a = CreateBankAdapter("TslBanco104");
    ASSERT_TRUE(a->GerarRemessa(lote, r));
    EXPECT_EQ(C(r[0], 192, 20), std::string(20, ' '));
    EXPECT_EQ(C(r[2], 118, 24), "4" + std::string(23, '0'));
    // No protest date gives code 3 with 00 days, followed by the same 2000 as for a slip without a
    // write-off date.
    EXPECT_EQ(C(r[2], 221, 7), "300" "2000");
    // This occurrence is refused in CNAB240, whereas the CNAB400 writer of the same bank takes it.
    lote.Titulos[0].TipoOcorrencia = toRemessaDebitarEmConta;
    EXPECT_EQ(Mensagem([&] { a->GerarRemessa(lote, r); }),
              "Ocorrência inválida em remessa - Nosso número: 1 / Seu número: SEU-1");
    lote.Titulos.Add(Titulo("341", "9"));
    // Makes the first slip valid again, so the error can come only from the second, which belongs
    // to another bank.
    lote.Titulos[0].TipoOcorrencia = toRemessaRegistrar;
    EXPECT_EQ(Mensagem([&] { a->GerarRemessa(lote, r); }),
              "O título (Nosso Número: 9) não pertence ao banco 104 (Caixa Econ. Federal)");
    lote.LayoutArquivo = laOutro;
    // An unsupported layout returns false although the batch still holds a slip of bank 341, so
    // the layout is settled before the slips are checked.
    EXPECT_FALSE(lote.GerarRemessa());
    EXPECT_FALSE(fs::exists(lote.NomeArquivo));
}

TEST_F(ArquivosTest, Remessa104Cnab400CampoACampo)
{
    // The same bank in the other layout: three records of 400, with the instructions and the lot
    // number that this layout adds. The record is compared at the positions where it differs from
    // bank 341's.
    TslCobranca lote;
    lote.NomeArquivo = Caminho("cef400.txt");
    lote.LayoutArquivo = laCNAB400;
    lote.NumeroArquivo = 7;
    lote.DataArquivo = EncodeDate(2025, 3, 10);
    TslTitulo t = Titulo("104", "12345678");
    // Accepted here, unlike in CNAB240, and written as 01 right after the wallet 09 at positions
    // 107 to 110.
    t.TipoOcorrencia = toRemessaDebitarEmConta;
    t.Instrucoes.Add("Não receber");
    t.Instrucoes.Add("após o vencimento");
    lote.Titulos.Add(t);
    ASSERT_TRUE(lote.GerarRemessa());
    TStrings r;
    r.SetText(LeBytes(lote.NomeArquivo));
    ASSERT_EQ(r.Count(), 3);
    for (const auto& l : r.Lines()) EXPECT_EQ(l.size(), 400u);
    EXPECT_EQ(C(r[0], 27, 16), "0057" "00000012345" "6");
    EXPECT_EQ(C(r[0], 77, 18), "104" "C ECON FEDERAL ");
    // Two counters end the record: the file number in five positions (7 becomes 00007) and the
    // record number in six.
    EXPECT_EQ(C(r[0], 390, 11), "00007" "000001");
    const std::string& d = r[1];
    EXPECT_EQ(C(d, 18, 20), "0057" "00000012345" "6" "  " "00");
    EXPECT_EQ(C(d, 38, 25), "SEU-123456" + std::string(15, ' '));
    EXPECT_EQ(C(d, 63, 10), "0012345678");
    // M11 of 00000000012345678: 156, r 2 -> 9.
    EXPECT_EQ(C(d, 73, 1), "9");
    // The two instructions are joined by two blanks and fill the field exactly: 11 + 2 + 17 = 30
    // characters.
    EXPECT_EQ(C(d, 77, 30), "NAO RECEBER  APOS O VENCIMENTO");
    EXPECT_EQ(C(d, 107, 4), "09" "01");
    EXPECT_EQ(C(d, 111, 10), "SEU-123456");
    EXPECT_EQ(C(d, 148, 3), "09N");
    EXPECT_EQ(C(d, 235, 40), "JOAO DA SILVA" + std::string(27, ' '));
    EXPECT_EQ(C(d, 390, 11), "00001" "000002");
    EXPECT_EQ(C(r[2], 395, 6), "000003");
}

namespace {

std::vector<std::string> Retorno240(const std::vector<std::string>& detalhes)
{
    std::vector<std::string> l;
    l.push_back(Registro(240).Put(1, "10400000").Put(18, "2").Put(19, "12345678000195").Put(33, "0000000000654321")
                    .Put(53, "00057").Put(58, "1").Put(59, "000000012345").Put(71, "6").Put(73, "EMPRESA 240")
                    .Put(143, "2").s);
    l.push_back(Registro(240).Put(1, "10400011").Put(9, "T01").Put(184, "00000042").Put(192, "10032025").s);
    for (const auto& d : detalhes) l.push_back(d);
    l.push_back(Registro(240).Put(1, "10400015").s);
    l.push_back(Registro(240).Put(1, "10499999").s);
    return l;
}

// First half of a slip: identity, due date, amount, payer, fee and reason. The "seu número" takes
// the first eight characters of nn, so 0000000001 gives SEU00000000 and does not tell slips apart;
// the tests identify them by the number at 47.
std::string SegT(const std::string& nn, const std::string& mov)
{
    return Registro(240).Put(1, "10400013").Put(14, "T").Put(16, mov).Put(47, nn).Put(59, "SEU" + nn.substr(0, 8))
        .Put(74, "15042025").Put(82, "000000000123456").Put(133, "1").Put(134, "000012345678909")
        .Put(149, "JOAO DA SILVA").Put(199, "000000000000250").Put(214, "MOTIVO0001").s;
}

// Second half of a slip: the amounts and the credit date. It holds no slip number, so it belongs
// to the segment T just before it and the order of the lines matters. The amounts at 108 and 123
// are padded with blanks to check that they are trimmed.
std::string SegU(const std::string& credito)
{
    return Registro(240).Put(1, "10400013").Put(14, "U").Put(18, "000000000000001").Put(33, "000000000000002")
        .Put(48, "000000000000003").Put(63, "000000000000004").Put(108, "            105")
        .Put(123, "            106").Put(146, credito).s;
}

} // namespace

TEST_F(ArquivosTest, Retorno104Cnab240)
{
    // Four situations in one file: a T with its U, a T without one, a segment of unknown letter
    // that is skipped, and a U whose credit date is zeros.
    TslCobranca lote;
    lote.NomeArquivo = Caminho("ret240.txt");
    Grava(lote.NomeArquivo, Retorno240({SegT("0000000001", "06"), SegU("16042025"),
                                        SegT("0000000002", "02"),                       // no segment U
                                        Registro(240).Put(1, "10400013").Put(14, "Y").s,  // unknown segment
                                        SegT("0000000003", "44"), SegU("00000000")}));
    ASSERT_TRUE(lote.LerRetorno());
    EXPECT_EQ(lote.LayoutArquivo, laCNAB240);
    // Both the number and the date come from the lot header: 00000042 at 184 and 10032025 at 192.
    EXPECT_EQ(lote.NumeroArquivo, 42);
    EXPECT_EQ(lote.DataArquivo, EncodeDate(2025, 3, 10));
    ASSERT_EQ(lote.Titulos.Count(), 3);
    const TslTitulo& a = lote.Titulos[0];
    EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "104");
    EXPECT_EQ(a.Cedente.TipoInscricao, tiPessoaJuridica);
    // The issuer code and the account keep their leading zeros, while the names are trimmed; in
    // bank 341's layout the payer's name kept its blanks.
    EXPECT_EQ(a.Cedente.CodigoCedente, "0000000000654321");
    EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "000000012345");
    EXPECT_EQ(a.Cedente.Nome, "EMPRESA 240");
    EXPECT_EQ(a.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(a.NossoNumero, "0000000001");
    EXPECT_EQ(a.SeuNumero, "SEU00000000");
    EXPECT_EQ(a.DataVencimento, EncodeDate(2025, 4, 15));
    EXPECT_EQ(a.ValorDocumento, Currency::FromDouble(1234.56));
    EXPECT_EQ(a.Sacado.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(a.Sacado.Nome, "JOAO DA SILVA");
    EXPECT_EQ(a.ValorDespesaCobranca, Currency::FromDouble(2.5));
    EXPECT_EQ(a.MotivoRejeicaoComando, "MOTIVO0001");
    EXPECT_EQ(a.ValorMoraJuros, Currency::FromDouble(0.01));
    EXPECT_EQ(a.ValorDesconto, Currency::FromDouble(0.02));
    EXPECT_EQ(a.ValorAbatimento, Currency::FromDouble(0.03));
    EXPECT_EQ(a.ValorIOF, Currency::FromDouble(0.04));
    EXPECT_EQ(a.ValorOutrasDespesas, Currency::FromDouble(1.05));
    EXPECT_EQ(a.ValorOutrosCreditos, Currency::FromDouble(1.06));
    EXPECT_EQ(a.DataCredito, EncodeDate(2025, 4, 16));
    // A segment T without its U carries nothing of the slip before it.
    const TslTitulo& b = lote.Titulos[1];
    EXPECT_EQ(b.TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(b.ValorMoraJuros, Currency());
    EXPECT_EQ(b.ValorOutrosCreditos, Currency());
    EXPECT_EQ(b.DataCredito, TDateTime());
    const TslTitulo& c = lote.Titulos[2];
    EXPECT_EQ(c.TipoOcorrencia, toRetornoBaixaOuLiquidacaoEstornada);
    EXPECT_EQ(c.DataCredito, TDateTime());  // zeros: no credit date
    // The third slip's U is read even though its date is zeros, and it is joined to its own T
    // across the skipped segment before it.
    EXPECT_EQ(c.ValorMoraJuros, Currency::FromDouble(0.01));
}

TEST_F(ArquivosTest, Retorno104Cnab240Falhas)
{
    // The headers are checked in turn, so the test breaks one mark at a time and restores it
    // before breaking the next. With two broken at once, only the earlier check would be seen.
    TslCobranca lote;
    lote.NomeArquivo = Caminho("f.txt");
    auto l = Retorno240({SegT("1", "06"), SegU("16042025")});
    // Index 142 is position 143, where 1 marks a remittance and 2 a return.
    l[0][142] = '1';
    Grava(lote.NomeArquivo, l);
    EXPECT_EQ(Mensagem([&] { lote.LerRetorno(); }),
              lote.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240 (linha 1, posição 143, "
                                 "código de remessa ou retorno: '1')");
    l[0][142] = '2';
    l[0][7] = '1';
    Grava(lote.NomeArquivo, l);
    EXPECT_EQ(Mensagem([&] { lote.LerRetorno(); }),
              "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240 (linha 1, "
              "posição 8, tipo de registro: '1')");
    l[0][7] = '0';
    l[1].replace(8, 3, "R01");
    Grava(lote.NomeArquivo, l);
    EXPECT_EQ(Mensagem([&] { lote.LerRetorno(); }),
              "Este não é um lote de retorno de cobrança (linha 2, posições 9 a 11, operação e serviço: 'R01')");
    // Headers and trailers without a segment: the file is valid but holds no slip, so the result
    // is false and no error is raised.
    Grava(lote.NomeArquivo, Retorno240({}));
    EXPECT_FALSE(lote.LerRetorno());
    TslCobranca vazio;
    // Given no lines at all, the adapter raises an error, and a line of the wrong width is refused
    // with its size and line number.
    EXPECT_EQ(Mensagem([&] { CreateBankAdapter("TslBanco104")->LerRetorno(vazio, TStrings()); }),
              "O retorno está vazio. Não há dados para processar");
    EXPECT_EQ(Mensagem([&] { CreateBankAdapter("TslBanco104")->LerRetorno(vazio, TStrings{"abc"}); }),
              "Tamanho de registro inválido: 3 (linha 1)");
}

TEST_F(ArquivosTest, Retorno104Cnab400)
{
    TslCobranca lote;
    lote.NomeArquivo = Caminho("ret104.txt");
    // A detail of this bank differs from bank 341's: the occurrence has three digits at 80 and the
    // credit date sits at 294, not 296. Amounts not under test are zeros, since a numeric field
    // must read as a number.
    auto detalhe = [](const std::string& nn, const std::string& oc, const std::string& credito) {
        return Registro(400).Put(1, "1").Put(2, "01").Put(4, "00012345678909").Put(18, "0057").Put(22, "00000012345")
            .Put(33, "6").Put(38, "SEU").Put(63, nn).Put(80, oc).Put(107, "09").Put(153, "0000000123456")
            .Put(176, std::string(13, '0')).Put(215, std::string(13, '0')).Put(228, std::string(13, '0'))
            .Put(241, std::string(13, '0')).Put(267, std::string(13, '0')).Put(280, "          100").Put(294, credito).Put(325, "PAGADOR").s;
    };
    std::vector<std::string> l;
    l.push_back(Registro(400).Put(1, "02RETORNO01COBRANCA").Put(47, "EMPRESA 400").Put(77, "104").Put(95, "100325")
                    .Put(390, "00009").s);
    l.push_back(detalhe("0000000001", "007", "160425"));
    l.push_back(detalhe("0000000002", "021", "000000"));
    l.push_back(detalhe("0000000003", "099", "010170"));
    // No trailer is added, so the third detail is the last line and still has to become a slip.
    Grava(lote.NomeArquivo, l);
    ASSERT_TRUE(lote.LerRetorno());
    EXPECT_EQ(lote.LayoutArquivo, laCNAB400);
    EXPECT_EQ(lote.NumeroArquivo, 9);
    ASSERT_EQ(lote.Titulos.Count(), 3);
    EXPECT_EQ(lote.Titulos[0].TipoOcorrencia, toRetornoDadosAlterados);
    // The occurrence code itself is kept as the reason, so the exact number survives after being
    // mapped to an occurrence type.
    EXPECT_EQ(lote.Titulos[0].MotivoRejeicaoComando, "007");
    EXPECT_EQ(lote.Titulos[0].Cedente.Nome, "EMPRESA 400");
    EXPECT_EQ(lote.Titulos[0].Cedente.TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(lote.Titulos[0].Cedente.ContaBancaria.NumeroConta, "00000012345");
    EXPECT_EQ(lote.Titulos[0].Carteira, "09");
    EXPECT_EQ(lote.Titulos[0].ValorOutrosCreditos, Currency::FromDouble(1.0));
    EXPECT_EQ(lote.Titulos[0].DataCredito, EncodeDate(2025, 4, 16));
    EXPECT_EQ(lote.Titulos[1].TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(lote.Titulos[1].DataCredito, TDateTime());
    EXPECT_EQ(lote.Titulos[2].TipoOcorrencia, toRetornoRegistroRecusado);
    // Year 70 is read as 1970, the earliest two-digit year in these tests; 010170 must not turn
    // into 2070.
    EXPECT_EQ(lote.Titulos[2].DataCredito, EncodeDate(1970, 1, 1));
    // Offset 76 is position 77, the bank code. The adapter for 104 is then called directly,
    // because the batch would follow the new code to bank 341.
    l[0].replace(76, 3, "341");
    Grava(lote.NomeArquivo, l);
    TStrings s;
    s.SetText(LeBytes(lote.NomeArquivo));
    EXPECT_EQ(Mensagem([&] { CreateBankAdapter("TslBanco104")->LerRetorno(lote, s); }),
              "Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal (linha 1, posições 77 a 79, código do "
              "banco: '341')");
}

// ---- The batch report ------------------------------------------------------------------------

TEST_F(ArquivosTest, RelatorioDoLote)
{
    // The report is taken first from an empty batch, to fix its heading line by line, and then
    // with one slip, where the test looks for whole lines wherever they stand. No file is opened,
    // so a bare name is enough.
    TslCobranca lote;
    lote.NomeArquivo = "ret.txt";
    lote.NumeroArquivo = 12;
    lote.DataArquivo = EncodeDate(2025, 3, 10);
    TStrings vazio = lote.Relatorio();
    ASSERT_EQ(vazio.Count(), 9);
    EXPECT_EQ(vazio[0], std::string(80, '='));
    EXPECT_EQ(vazio[2], "Nome do arquivo  : ret.txt");
    EXPECT_EQ(vazio[3], "Número do arquivo: 12");
    EXPECT_EQ(vazio[4], "Data do arquivo  : 10/03/2025");
    // Layout and movement were never set here, so these two lines also pin the defaults of a new
    // batch: CNAB400 and return.
    EXPECT_EQ(vazio[5], "Layout do arquivo: CNAB400");
    EXPECT_EQ(vazio[6], "Tipo de movimento: Retorno");
    EXPECT_EQ(vazio[8], std::string(80, '='));

    TslTitulo t = Titulo("341", "12345678");
    t.TipoOcorrencia = toRemessaAlterarNumeroControle;
    t.DataDesconto = EncodeDate(2025, 4, 1);  // no discount amount: no discount line
    t.DataCredito = EncodeDate(2025, 4, 16);
    t.ValorDespesaCobranca = Currency::FromDouble(2.5);
    t.Instrucoes.Add("Linha 1");
    lote.Titulos.Add(t);
    TStrings r = lote.Relatorio();
    std::vector<std::string> l = r.Lines();
    // Looks for an exact, whole line and reads l by reference. A line with extra text after the
    // label does not count as found.
    auto tem = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); };
    // The report names return occurrences; a remittance one, as set above, appears as not
    // identified.
    EXPECT_TRUE(tem("Tipo ocorrência  : Outra ocorrência não identificada"));
    EXPECT_TRUE(tem("Nosso número     : 12345678"));
    EXPECT_TRUE(tem("Data vencimento  : 15/04/2025"));
    EXPECT_TRUE(tem("Valor documento  : 1.234,56"));
    // 1234.56 - 2.50 + 0.41 of interest.
    EXPECT_TRUE(tem("Valor do crédito : 1.232,47"));
    // With no interest date set, the report must not print the label with nothing after it.
    EXPECT_TRUE(tem("Juros a partir de: ") == false);
    EXPECT_TRUE(tem("Valor mora/juros : 0,41"));
    EXPECT_TRUE(tem(" Nome / CNPJ     : Indústria Ação Ltda / 12.345.678/0001-95"));
    EXPECT_TRUE(tem(" Banco/Ag./Conta : 341-7 - Banco Itaú S.A. / 0057 / 12345-6"));
    // The base slip has no check digit for the issuer code, so the hyphen is printed with nothing
    // behind it.
    EXPECT_TRUE(tem(" Código cedente  : 654321-"));
    EXPECT_TRUE(tem("<INSTRUÇÕES>     :"));
    // The instructions are added as one entry of the list, with their own line end inside it, so
    // the comparison has to include the CR LF.
    EXPECT_TRUE(tem("Linha 1\r\n"));
    // A discount date without an amount must leave no trace, so the word is searched for inside
    // every line rather than as one exact label.
    for (const auto& s : l) EXPECT_EQ(s.find("desconto"), std::string::npos) << s;
    EXPECT_EQ(l.back(), std::string(80, '-'));
}

TEST_F(ArquivosTest, Retorno653)
{
    // The record layout is the one of bank 341, so the same detail builder serves; only the bank
    // code in the header leads to the 653 adapter. Kind 05 covers a value the 341 test does not
    // use.
    TslCobranca lote;
    lote.NomeArquivo = Caminho("ret653.txt");
    Grava(lote.NomeArquivo, Retorno400("653", {Detalhe341("00000009", "02", "05", "010125")}, true));
    ASSERT_TRUE(lote.LerRetorno());
    ASSERT_EQ(lote.Titulos.Count(), 1);
    EXPECT_EQ(lote.Titulos[0].Cedente.ContaBancaria.Banco.Codigo(), "653");
    EXPECT_EQ(lote.Titulos[0].TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(lote.Titulos[0].EspecieDocumento, edRecibo);
    EXPECT_EQ(lote.Titulos[0].DataCredito, EncodeDate(2025, 1, 1));
}

// ---- Files as banks really send them -------------------------------------------------------

TEST_F(ArquivosTest, RetornoComDatasEmBrancoLeTodosOsDetalhes)
{
    // A routine confirmation or write-off carries no credit date: blanks or zeros.
    TslCobranca lote;
    lote.NomeArquivo = Caminho("ret341.txt");
    std::vector<std::string> detalhes;
    // Odd numbers are confirmations with zeros as credit date, even ones are payments with a date.
    // Number 52 is even but gets blanks, so the last detail covers the other way of writing no
    // date.
    for (int i = 1; i <= 52; ++i) {
        // Pads to the eight digits of the field: 7 gives 000000 + 0 + 7 and 52 gives 000000 + 52.
        std::string nn = std::string(6, '0') + (i < 10 ? "0" : "") + std::to_string(i);
        detalhes.push_back(Detalhe341(nn, i % 2 ? "02" : "06", "01", i == 52 ? "      " : i % 2 ? "000000" : "160425"));
    }
    Grava(lote.NomeArquivo, Retorno400("341", detalhes, true));
    ASSERT_TRUE(lote.LerRetorno());
    ASSERT_EQ(lote.Titulos.Count(), 52);
    // The count of slips alone would not show a complaint, so the error list must be empty too: a
    // missing date is a normal value here.
    EXPECT_EQ(lote.ErrosRetorno.Count(), 0);
    EXPECT_EQ(lote.Titulos[0].DataCredito, TDateTime());
    EXPECT_EQ(lote.Titulos[1].DataCredito, EncodeDate(2025, 4, 16));
    EXPECT_EQ(lote.Titulos[51].NossoNumero, "00000052");
    EXPECT_EQ(lote.Titulos[51].DataCredito, TDateTime());

    // Bank 104: CNAB400 credit date at 294-299 and segment U at 146-153.
    std::vector<std::string> l;
    l.push_back(Registro(400).Put(1, "02RETORNO01COBRANCA").Put(47, "EMPRESA 400").Put(77, "104").Put(95, "100325")
                    .Put(390, "00009").s);
    // Two details alike except for the credit date, blank and then filled, so the second also
    // shows that the reading goes on after a blank.
    for (const char* credito : {"      ", "160425"})
        l.push_back(Registro(400).Put(1, "1").Put(2, "01").Put(4, "00012345678909").Put(18, "0057").Put(22, "00000012345")
                        .Put(33, "6").Put(63, "0000000001").Put(80, "001").Put(107, "09").Put(153, "0000000123456")
                        .Put(176, std::string(13, '0')).Put(215, std::string(13, '0')).Put(228, std::string(13, '0'))
                        .Put(241, std::string(13, '0')).Put(267, std::string(13, '0')).Put(280, std::string(13, '0'))
                        .Put(294, credito).s);
    Grava(lote.NomeArquivo, l);
    ASSERT_TRUE(lote.LerRetorno());
    ASSERT_EQ(lote.Titulos.Count(), 2);
    EXPECT_EQ(lote.Titulos[0].DataCredito, TDateTime());
    EXPECT_EQ(lote.Titulos[1].DataCredito, EncodeDate(2025, 4, 16));
    // The first U has a blank date of eight positions. Its slip must be kept without a date, and
    // the pair after it read as usual.
    Grava(lote.NomeArquivo, Retorno240({SegT("0000000001", "02"), SegU("        "), SegT("0000000002", "06"), SegU("16042025")}));
    ASSERT_TRUE(lote.LerRetorno());
    ASSERT_EQ(lote.Titulos.Count(), 2);
    EXPECT_EQ(lote.ErrosRetorno.Count(), 0);
    EXPECT_EQ(lote.Titulos[0].DataCredito, TDateTime());
    EXPECT_EQ(lote.Titulos[1].DataCredito, EncodeDate(2025, 4, 16));
}

TEST_F(ArquivosTest, RetornoCamposNumericosSoComDigitos)
{
    TslCobranca lote;
    lote.NomeArquivo = Caminho("ret341.txt");
    // Replaces the document amount, offset 152 for position 153, by a 13-character value, so the
    // record keeps its width and only the content of the field is wrong.
    auto valor = [](const std::string& nn, const std::string& v) {
        std::string d = Detalhe341(nn, "06", "01", "160425");
        return d.replace(152, 13, v);
    };
    // Cut to 300 positions. In CNAB400 a detail ends with its sequence number, so a short one has
    // lost data and is refused; in CNAB240 trailing blanks may be missing.
    std::string curto = Detalhe341("00000006", "06", "01", "160425").substr(0, 300);
    // The minus sign, the blank and the tab stand where a lenient number parser might accept or
    // skip them. The good details come first and last, so the reading has to carry on past four
    // bad lines.
    Grava(lote.NomeArquivo, Retorno400("341", {Detalhe341("00000001", "06", "01", "160425"), valor("00000002", "-000000123456"),
                                               valor("00000003", "000000 123456"), valor("00000004", "0000000\t23456"),
                                               curto, Detalhe341("00000007", "06", "01", "160425")},
                                       true));
    ASSERT_TRUE(lote.LerRetorno());
    // The good details are read, each bad one is named by its line.
    ASSERT_EQ(lote.Titulos.Count(), 2);
    EXPECT_EQ(lote.Titulos[0].NossoNumero, "00000001");
    EXPECT_EQ(lote.Titulos[1].NossoNumero, "00000007");
    EXPECT_EQ(lote.Titulos[1].ValorDocumento, Currency::FromDouble(1234.56));
    EXPECT_EQ(lote.ErrosRetorno.Lines(),
              (std::vector<std::string>{
                  "Linha 3: o campo valor do documento (posições 153 a 165) não contém só dígitos: '-000000123456'",
                  "Linha 4: o campo valor do documento (posições 153 a 165) não contém só dígitos: '000000 123456'",
                  "Linha 5: o campo valor do documento (posições 153 a 165) não contém só dígitos: '0000000\t23456'",
                  "Linha 6: o registro de detalhe tem 300 posições; faltam as posições 301 a 400 do layout, que termina "
                  "com o número sequencial do registro"}));
    TStrings r = lote.GerarRelatorio();
    // The errors also reach the printed report, under a heading of their own, with each one
    // indented by two blanks.
    EXPECT_NE(r.Text().find("Detalhes não lidos:\n  Linha 3: o campo valor do documento"), std::string::npos);

    // Segment U of a 104 CNAB240 return: a signed amount spoils its whole slip, named on the U's own line.
    std::string u = SegU("16042025");
    // Offset 17 is position 18, and the new value has the same 15 characters, so the minus sign is
    // the sole fault.
    u.replace(17, 15, "-00000000000001");
    Grava(lote.NomeArquivo, Retorno240({SegT("0000000001", "06"), u, SegT("0000000002", "06"), SegU("16042025")}));
    ASSERT_TRUE(lote.LerRetorno());
    // The first T is good, but its U is not, and half a slip would have wrong amounts; the pair is
    // dropped and the next one is read.
    ASSERT_EQ(lote.Titulos.Count(), 1);
    EXPECT_EQ(lote.Titulos[0].NossoNumero, "0000000002");
    EXPECT_EQ(lote.ErrosRetorno.Lines(),
              std::vector<std::string>{
                  "Linha 4: o campo juros/multa/encargos (posições 18 a 32) não contém só dígitos: '-00000000000001'"});
    // A U cut short: the first amount it lacks is named, on its line.
    Grava(lote.NomeArquivo, Retorno240({SegT("0000000001", "06"), SegU("16042025").substr(0, 100)}));
    // With 100 characters the fields up to position 77 are whole, so 108 to 122 is the first
    // amount missing. The absent part is read as blanks, which are not digits, and the message
    // quotes 15 of them.
    EXPECT_FALSE(lote.LerRetorno());
    EXPECT_EQ(lote.ErrosRetorno.Lines(),
              std::vector<std::string>{"Linha 4: o campo outras despesas (posições 108 a 122) não contém só dígitos: '"
                                       + std::string(15, ' ') + "'"});

    // A bad header field refuses the file naming its line, positions and field.
    auto l = Retorno400("341", {Detalhe341("00000001", "06", "01", "160425")}, true);
    // Month 13 in the header date. A fault in a header raises an error for the whole file, unlike
    // one in a detail, which is listed.
    l[0].replace(94, 6, "311325");
    Grava(lote.NomeArquivo, l);
    EXPECT_EQ(Mensagem([&] { lote.LerRetorno(); }),
              "Linha 1: o campo data de gravação do arquivo (posições 95 a 100) não é uma data válida: '311325'");
    auto l2 = Retorno240({SegT("0000000001", "06"), SegU("16042025")});
    l2[1].replace(183, 8, "0000X042");
    Grava(lote.NomeArquivo, l2);
    EXPECT_EQ(Mensagem([&] { lote.LerRetorno(); }),
              "Linha 2: o campo número do retorno (posições 184 a 191) não contém só dígitos: '0000X042'");
}

// The layout's text is of 8 bits (Windows-1252), every record has its width, and a NUL is no
// byte of it: a UTF-8 line, a NUL or another width is named by line (and field), never read.
TEST_F(ArquivosTest, RetornoRecusaUtf8BytesNulETamanhoDiferenteDoLayout)
{
    const std::string utf8 = "o layout pede texto de 8 bits, em Windows-1252";
    // Built by count, because a "\0" literal passed as a C string would end at once and give an
    // empty string.
    const std::string nul(1, '\0');
    // Overwrites bytes in place, so the record keeps 400 bytes and the fault seen is the content
    // of a field, never the width.
    auto com = [](const std::string& nn, int pos, const std::string& v) {
        return Detalhe341(nn, "06", "01", "160425").replace(static_cast<size_t>(pos - 1), v.size(), v);
    };
    // The name as a UTF-8 writer pads it to 30 characters: 31 bytes.
    std::string porCaracteres = Detalhe341("00000004", "06", "01", "160425")
                                    .replace(324, 30, "JOS\xC3\x89 DA SILVA" + std::string(17, ' '));
    // A damaged line and the error expected for it, without the "Linha N: " prefix, which the loop
    // adds from the position in the list.
    struct Caso { std::string linha, erro; };
    // The cases are UTF-8 inside a field, a record one byte too long because of UTF-8, NUL bytes
    // in text and numeric fields, and plain extra bytes at the end. For a NUL the message gives
    // both the field's range and the exact position.
    const std::vector<Caso> casos = {
        {com("00000002", 325, "JOS\xC3\x89 DA SILVA"), "o campo nome do pagador (posições 325 a 354) está em UTF-8; " + utf8},
        {com("00000003", 38, "N\xC2\xBA 12"), "o campo seu número (posições 38 a 62) está em UTF-8; " + utf8},
        {porCaracteres, "o registro de detalhe tem 401 posições; o layout tem 400 (a linha está em UTF-8; " + utf8 + ")"},
        {com("00000005", 330, nul), "o campo nome do pagador (posições 325 a 354) contém um byte NUL (posição 330)"},
        {com("00000006", 70, nul), "o campo nosso número (posições 63 a 70) contém um byte NUL (posição 70)"},
        {com("00000007", 4, nul), "o campo CNPJ/CPF do beneficiário (posições 4 a 17) contém um byte NUL (posição 4)"},
        {com("00000008", 160, nul), "o campo valor do documento (posições 153 a 165) contém um byte NUL (posição 160)"},
        {com("00000009", 174, nul + nul), "o campo espécie do título (posições 174 a 175) contém um byte NUL (posição 174)"},
        {Detalhe341("00000010", "06", "01", "160425") + " ", "o registro de detalhe tem 401 posições; o layout tem 400"},
        {Detalhe341("00000011", "06", "01", "160425") + "000012", "o registro de detalhe tem 406 posições; o layout tem 400"},
    };
    std::vector<std::string> detalhes = {Detalhe341("00000001", "06", "01", "160425")}, esperados;
    for (size_t i = 0; i < casos.size(); ++i) {
        detalhes.push_back(casos[i].linha);
        esperados.push_back("Linha " + std::to_string(i + 3) + ": " + casos[i].erro);
    }
    // Accented letters of the layout's own code page are text, as always.
    detalhes.push_back(com("00000012", 325, "JOS\xC9 DA CONCEI\xC7\xC3O"));
    TslCobranca lote;
    lote.NomeArquivo = Caminho("ret341.txt");
    Grava(lote.NomeArquivo, Retorno400("341", detalhes, true));
    ASSERT_TRUE(lote.LerRetorno());
    EXPECT_EQ(lote.ErrosRetorno.Lines(), esperados);
    ASSERT_EQ(lote.Titulos.Count(), 2);
    EXPECT_EQ(lote.Titulos[0].NossoNumero, "00000001");
    EXPECT_EQ(lote.Titulos[1].NossoNumero, "00000012");
    // The bytes C9, C7 and C3 come back as É, Ç and Ã. The width is counted in letters: 17
    // characters plus 13 blanks make the 30 of the field.
    EXPECT_EQ(lote.Titulos[1].Sacado.Nome, "JOSÉ DA CONCEIÇÃO" + std::string(13, ' '));

    // A header in UTF-8 refuses the file, naming its line and field.
    auto l = Retorno400("341", {Detalhe341("00000001", "06", "01", "160425")}, true);
    // The 12 bytes replace 12 others, so the header keeps its width and the refusal is due to the
    // encoding alone.
    l[0].replace(46, 12, "IND\xC3\x9aSTRIA S");
    Grava(lote.NomeArquivo, l);
    EXPECT_EQ(Mensagem([&] { lote.LerRetorno(); }),
              "Linha 1: o campo nome do beneficiário (posições 47 a 76) está em UTF-8; " + utf8);

    // Bank 104, CNAB400: the same rules.
    auto d104 = [](const std::string& nn) {
        // A good detail of bank 104 with zeros in the amounts not under test; the copies below are
        // damaged one field at a time.
        return Registro(400).Put(1, "1").Put(2, "01").Put(4, "00012345678909").Put(18, "0057").Put(22, "00000012345")
            .Put(33, "6").Put(63, nn).Put(80, "007").Put(107, "09").Put(153, "0000000123456")
            .Put(176, std::string(13, '0')).Put(215, std::string(13, '0')).Put(228, std::string(13, '0'))
            .Put(241, std::string(13, '0')).Put(267, std::string(13, '0')).Put(280, std::string(13, '0'))
            .Put(294, "160425").Put(325, "PAGADOR").s;
    };
    // One good detail and three faults. Offset 23 is position 24, within the account at 22 to 32;
    // offset 324 is the first position of the payer's name; the last line has one blank too many.
    std::vector<std::string> l104 = {Registro(400).Put(1, "02RETORNO01COBRANCA").Put(47, "EMPRESA 400").Put(77, "104")
                                         .Put(95, "100325").Put(390, "00009").s,
                                     d104("0000000001"), d104("0000000002").replace(23, 1, nul),
                                     d104("0000000003").replace(324, 7, "PAGAD\xC3\x83"), d104("0000000004") + " "};
    Grava(lote.NomeArquivo, l104);
    ASSERT_TRUE(lote.LerRetorno());
    ASSERT_EQ(lote.Titulos.Count(), 1);
    EXPECT_EQ(lote.Titulos[0].NossoNumero, "0000000001");
    EXPECT_EQ(lote.ErrosRetorno.Lines(),
              (std::vector<std::string>{"Linha 3: o campo conta (posições 22 a 32) contém um byte NUL (posição 24)",
                                        "Linha 4: o campo nome do pagador (posições 325 a 354) está em UTF-8; " + utf8,
                                        "Linha 5: o registro de detalhe tem 401 posições; o layout tem 400"}));

    // Bank 104, CNAB240: a segment U is named on its own line; the header's fields refuse the file.
    std::string u = SegU("16042025");
    // Index 20 is position 21, inside the first amount of the segment, so the error has to name
    // the U's line and not its T's.
    u[20] = '\0';
    Grava(lote.NomeArquivo, Retorno240({SegT("0000000001", "06"), SegU("16042025"),
                                        SegT("0000000002", "06").replace(148, 7, "JO\xC3\x83O S"), SegU("16042025"),
                                        SegT("0000000003", "06"), u, SegT("0000000004", "06") + "  ", SegU("16042025")}));
    ASSERT_TRUE(lote.LerRetorno());
    ASSERT_EQ(lote.Titulos.Count(), 1);
    EXPECT_EQ(lote.Titulos[0].NossoNumero, "0000000001");
    // Three errors for three bad slips: the U that follows a refused T is neither reported on its
    // own nor joined to the good slip before it.
    EXPECT_EQ(lote.ErrosRetorno.Lines(),
              (std::vector<std::string>{
                  "Linha 5: o campo nome do pagador (posições 149 a 188) está em UTF-8; " + utf8,
                  "Linha 8: o campo juros/multa/encargos (posições 18 a 32) contém um byte NUL (posição 21)",
                  "Linha 9: o registro de detalhe tem 242 posições; o layout tem 240"}));
    auto h240 = Retorno240({SegT("0000000001", "06"), SegU("16042025")});
    // Index 54 is position 55, in the branch field of the file header, so the file is refused as a
    // whole.
    h240[0][54] = '\0';
    Grava(lote.NomeArquivo, h240);
    EXPECT_EQ(Mensagem([&] { lote.LerRetorno(); }),
              "Linha 1: o campo agência (posições 53 a 57) contém um byte NUL (posição 55)");
}

TEST_F(ArquivosTest, Retorno240SemBrancosNoFimDasLinhas)
{
    // The same return with every line's trailing blanks dropped reads the same.
    const auto inteiro = Retorno240({SegT("0000000001", "06"), SegU("16042025"), SegT("0000000002", "02")});
    std::vector<std::string> aparado = inteiro;
    // Drops what follows the last character that is not a blank. The lines all begin with the bank
    // code, so none can become empty.
    for (auto& x : aparado) x.erase(x.find_last_not_of(' ') + 1);
    // Makes sure the trimming did shorten the file header and the first segment T; otherwise the
    // comparison below would prove nothing.
    ASSERT_LT(aparado[0].size(), 240u);
    ASSERT_LT(aparado[2].size(), 240u);
    TslCobranca a, b;
    a.NomeArquivo = Caminho("inteiro.txt");
    b.NomeArquivo = Caminho("aparado.txt");
    Grava(a.NomeArquivo, inteiro);
    Grava(b.NomeArquivo, aparado);
    ASSERT_TRUE(a.LerRetorno());
    ASSERT_TRUE(b.LerRetorno());
    EXPECT_EQ(b.LayoutArquivo, laCNAB240);
    EXPECT_EQ(b.ErrosRetorno.Count(), 0);
    ASSERT_EQ(b.Titulos.Count(), 2);
    EXPECT_EQ(b.NumeroArquivo, 42);
    // Compares the two readings slip by slip. The second slip has no segment U, so it also shows
    // that trimmed lines do not change how segments are paired.
    for (int i = 0; i < 2; ++i) {
        const TslTitulo &x = a.Titulos[i], &y = b.Titulos[i];
        EXPECT_EQ(y.NossoNumero, x.NossoNumero);
        EXPECT_EQ(y.Sacado.Nome, x.Sacado.Nome);
        EXPECT_EQ(y.ValorDocumento, x.ValorDocumento);
        EXPECT_EQ(y.MotivoRejeicaoComando, x.MotivoRejeicaoComando);
        EXPECT_EQ(y.ValorOutrosCreditos, x.ValorOutrosCreditos);
        EXPECT_EQ(y.DataCredito, x.DataCredito);
    }
    // Checks against fixed values as well, since two readings that are both empty would also be
    // equal.
    EXPECT_EQ(b.Titulos[0].MotivoRejeicaoComando, "MOTIVO0001");
    EXPECT_EQ(b.Titulos[0].DataCredito, EncodeDate(2025, 4, 16));
}

TEST_F(ArquivosTest, RemessaRecusaCamposQueNaoCabem)
{
    // Each case takes the valid base slip, lets muda spoil one field and gives the whole message
    // expected. The number is quoted from the slip, so a case that changes it also changes the
    // start of its message.
    struct Caso { const char* banco; TLayoutArquivo layout; std::function<void(TslTitulo&)> muda; std::string mensagem; };
    const std::vector<Caso> casos = {
        {"104", laCNAB240, [](TslTitulo& t) { t.ValorMoraJuros = Currency::FromDouble(-0.41); },
         "Título de Nosso Número 12345678 / Seu Número SEU-123456: o valor de mora/juros (-0,41) é negativo"},
        {"104", laCNAB240, [](TslTitulo& t) { t.ValorDesconto = Currency::FromDouble(-1.5); },
         "Título de Nosso Número 12345678 / Seu Número SEU-123456: o valor de desconto (-1,50) é negativo"},
        {"104", laCNAB240, [](TslTitulo& t) { t.SeuNumero = "SEU-12345678"; },
         "Título de Nosso Número 12345678 / Seu Número SEU-12345678: o campo seu número (SEU-12345678) não cabe nas "
         "11 posições do campo"},
        {"341", laCNAB400, [](TslTitulo& t) { t.NossoNumero = "123456789012"; },
         "Título de Nosso Número 123456789012 / Seu Número SEU-12345678: o campo nosso número (123456789012) não cabe "
         "nas 8 posições do campo"},
    };
    // A new batch for each case, so no slip or setting passes from one to the next.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        TslCobranca lote;
        lote.NomeArquivo = Caminho("rem.txt");
        lote.LayoutArquivo = c.layout;
        lote.DataArquivo = EncodeDate(2025, 3, 10);
        TslTitulo t = Titulo(c.banco, "12345678");
        c.muda(t);
        lote.Titulos.Add(t);
        EXPECT_EQ(Mensagem([&] { lote.GerarRemessa(); }), c.mensagem);
        // The fault is found before anything reaches the target path: a refused remittance leaves
        // no file, not even a partial one.
        EXPECT_FALSE(fs::exists(lote.NomeArquivo));
    }
}

TEST_F(ArquivosTest, RemessaRecusaValorNegativoOuLargoDemais)
{
    // Amounts below zero or wider than their field, for both layouts. CNAB400 gives the amount 13
    // digits of cents and CNAB240 gives it 15: 10,000,000,000,000.00 is 16 digits and so passes
    // the larger field by one.
    struct Caso { const char* banco; TLayoutArquivo layout; double valor; const char* mensagem; };
    const Caso casos[] = {
        {"341", laCNAB400, -1.00,
         "Título de Nosso Número 12345678 / Seu Número SEU-12345678: o valor do documento (-1,00) é negativo"},
        // 100.000.000.000,00 is 14 digits of cents: one more than the field holds.
        {"341", laCNAB400, 100000000000.00,
         "Título de Nosso Número 12345678 / Seu Número SEU-12345678: o valor do documento (100.000.000.000,00) "
         "não cabe nas 13 posições do campo"},
        {"104", laCNAB400, 100000000000.00,
         "Título de Nosso Número 12345678 / Seu Número SEU-123456: o valor do documento (100.000.000.000,00) "
         "não cabe nas 13 posições do campo"},
        {"104", laCNAB240, -0.01,
         "Título de Nosso Número 12345678 / Seu Número SEU-123456: o valor do documento (-0,01) é negativo"},
        {"104", laCNAB240, 10000000000000.00,
         "Título de Nosso Número 12345678 / Seu Número SEU-123456: o valor do documento (10.000.000.000.000,00) "
         "não cabe nas 15 posições do campo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.banco) + " " + std::to_string(c.valor));
        TslCobranca lote;
        lote.NomeArquivo = Caminho("rem.txt");
        lote.LayoutArquivo = c.layout;
        lote.DataArquivo = EncodeDate(2025, 3, 10);
        TslTitulo t = Titulo(c.banco, "12345678");
        t.ValorDocumento = Currency::FromDouble(c.valor);
        lote.Titulos.Add(t);
        EXPECT_EQ(Mensagem([&] { lote.GerarRemessa(); }), c.mensagem);
        EXPECT_FALSE(fs::exists(lote.NomeArquivo));
    }
    // The widest amount that fits is written whole.
    TslCobranca lote;
    lote.NomeArquivo = Caminho("rem.txt");
    lote.DataArquivo = EncodeDate(2025, 3, 10);
    TslTitulo t = Titulo("341", "12345678");
    // 99,999,999,999.99 is 9999999999999 in cents, exactly 13 digits: the last value before the
    // refusal tested above.
    t.ValorDocumento = Currency::FromDouble(99999999999.99);
    lote.Titulos.Add(t);
    ASSERT_TRUE(lote.GerarRemessa());
    // The detail begins at byte 402, after the header's 400 characters and its CR LF, so C can use
    // the layout's own position 127.
    EXPECT_EQ(C(LeBytes(lote.NomeArquivo).substr(402), 127, 13), "9999999999999");
}

// A field the bank's layout gives as digits takes no other character: the bank would
// refuse the file, so the remittance is refused naming the slip and the field.
TEST_F(ArquivosTest, RemessaRecusaLetraEmCampoNumerico)
{
    using Poe = std::function<void(TslCobranca&, TslTitulo&, const std::string&)>;
    const std::map<std::string, std::pair<std::string, Poe>> campos = {
        {"CNPJ/CPF do beneficiário", {"1234567800019A", [](auto&, auto& t, auto& v) { t.Cedente.NumeroCPFCGC = v; }}},
        {"código do beneficiário", {"65432I", [](auto&, auto& t, auto& v) { t.Cedente.CodigoCedente = v; }}},
        {"agência", {"00A7", [](auto&, auto& t, auto& v) { t.Cedente.ContaBancaria.CodigoAgencia = v; }}},
        {"conta", {"1234S", [](auto&, auto& t, auto& v) { t.Cedente.ContaBancaria.NumeroConta = v; }}},
        {"nosso número", {"00012A45", [](auto&, auto& t, auto& v) { t.NossoNumero = v; }}},
        {"carteira", {"O9", [](auto&, auto& t, auto& v) { t.Carteira = v; }}},
        {"CNPJ/CPF do pagador", {"123.456.789-09", [](auto&, auto& t, auto& v) { t.Sacado.NumeroCPFCGC = v; }}},
        {"CEP do pagador", {"0123A567", [](auto&, auto& t, auto& v) { t.Sacado.Endereco.CEP = v; }}},
        {"número do arquivo", {"-42", [](auto& l, auto&, auto& v) { l.NumeroArquivo = std::stoi(v); }}},
    };
    // The numeric fields each layout writes, with their widths, which end up in the message as
    // 9(width). A field left out here is not tested for that layout, such as the wallet in
    // CNAB240.
    struct Banco { const char* codigo; TLayoutArquivo layout; std::vector<std::pair<std::string, int>> campos; };
    // Shared by 341 and 653, which write the same record.
    const std::vector<std::pair<std::string, int>> itau = {
        {"CNPJ/CPF do beneficiário", 14}, {"agência", 4}, {"conta", 5}, {"nosso número", 8}, {"carteira", 3},
        {"CNPJ/CPF do pagador", 14}, {"CEP do pagador", 8}};
    const Banco bancos[] = {
        {"341", laCNAB400, itau},
        {"653", laCNAB400, itau},
        {"104", laCNAB400,
         {{"CNPJ/CPF do beneficiário", 14}, {"agência", 4}, {"conta", 11}, {"nosso número", 10}, {"carteira", 2},
          {"CNPJ/CPF do pagador", 14}, {"CEP do pagador", 8}, {"número do arquivo", 5}}},
        {"104", laCNAB240,
         {{"CNPJ/CPF do beneficiário", 14}, {"código do beneficiário", 16}, {"agência", 5}, {"conta", 12},
          {"nosso número", 11}, {"CNPJ/CPF do pagador", 15}, {"CEP do pagador", 8}, {"número do arquivo", 6}}},
    };
    for (const Banco& b : bancos) {
        for (const auto& [campo, largura] : b.campos) {
            // The field name links the two tables. at() throws for a name that has no entry, so a
            // misspelt field fails the test instead of being skipped.
            const auto& [valor, poe] = campos.at(campo);
            SCOPED_TRACE(std::string(b.codigo) + (b.layout == laCNAB240 ? " CNAB240 " : " CNAB400 ") + campo);
            TslCobranca lote;
            lote.NomeArquivo = Caminho("rem.txt");
            lote.LayoutArquivo = b.layout;
            lote.DataArquivo = EncodeDate(2025, 3, 10);
            TslTitulo t = Titulo(b.codigo, "12345678");
            // The slip is changed before being added and is used again for the expected message,
            // so when the number itself is the bad field the message quotes the bad number.
            poe(lote, t, valor);
            lote.Titulos.Add(t);
            EXPECT_EQ(Mensagem([&] { lote.GerarRemessa(); }),
                      "Título de Nosso Número " + t.NossoNumero + " / Seu Número " + t.SeuNumero + ": o campo " +
                          campo + " (" + valor +
                          ") tem caracteres que não são dígitos; o campo é numérico no layout do banco (9(" +
                          std::to_string(largura) + "))");
            EXPECT_FALSE(fs::exists(lote.NomeArquivo));
        }
    }
    // The postal code is held to its field as it was typed, not as the slip keeps its first eight.
    const std::pair<std::string, std::string> ceps[] = {
        {"01305-000", "tem caracteres que não são dígitos; o campo é numérico no layout do banco (9(8))"},
        {"013050001", "não cabe nas 8 posições do campo"}};
    // "01305-000" has nine characters, so it is too long as well as not numeric; the expected text
    // shows that the digits are checked before the width.
    for (const Banco& b : bancos) {
        for (const auto& [cep, porque] : ceps) {
            SCOPED_TRACE(std::string(b.codigo) + (b.layout == laCNAB240 ? " CNAB240 " : " CNAB400 ") + cep);
            TslCobranca lote;
            lote.NomeArquivo = Caminho("rem.txt");
            lote.LayoutArquivo = b.layout;
            lote.DataArquivo = EncodeDate(2025, 3, 10);
            TslTitulo t = Titulo(b.codigo, "12345678");
            t.Sacado.Endereco.CEP = cep;
            lote.Titulos.Add(t);
            EXPECT_EQ(Mensagem([&] { lote.GerarRemessa(); }), "Título de Nosso Número 12345678 / Seu Número " +
                                                                  t.SeuNumero + ": o campo CEP do pagador (" + cep +
                                                                  ") " + porque);
            EXPECT_FALSE(fs::exists(lote.NomeArquivo));
        }
    }
}

// Numbers the layouts give as text ("seu número", the document number, the account digit)
// and day counts longer than their fields are refused, as the amounts are, never cut.
TEST_F(ArquivosTest, RemessaRecusaNumeroOuDocumentoQueNaoCabe)
{
    using Poe = std::function<void(TslTitulo&)>;
    // The value is given as text beside its setter because the message quotes it; for the day
    // counts it is the number of days worked out from the two dates.
    struct Caso {
        const char* banco;
        TLayoutArquivo layout;
        std::string campo;
        int largura;
        std::string valor;
        Poe poe;
    };
    auto rua = [](TslTitulo& t) { t.Sacado.Endereco.Rua = "Avenida Brigadeiro Faria Lima, bloco"; };  // + " 100": 40
    // Each value is one step past its field: 26 characters for 25, 11 for 10, 2 for 1. For the
    // days, 120 needs three digits where there are two, and 1000 needs four where there are three.
    const std::vector<Caso> casos = {
        {"341", laCNAB400, "seu número", 25, "PEDIDO-2025-000123-PARC-01",
         [](auto& t) { t.SeuNumero = "PEDIDO-2025-000123-PARC-01"; }},
        {"341", laCNAB400, "número do documento", 10, "NF12345678X",
         [](auto& t) { t.NumeroDocumento = "NF12345678X"; }},
        {"341", laCNAB400, "dígito da conta", 1, "12", [](auto& t) { t.Cedente.ContaBancaria.DigitoConta = "12"; }},
        {"653", laCNAB400, "seu número", 25, "PEDIDO-2025-000123-PARC-01",
         [](auto& t) { t.SeuNumero = "PEDIDO-2025-000123-PARC-01"; }},
        {"653", laCNAB400, "número do documento", 10, "NF12345678X",
         [](auto& t) { t.NumeroDocumento = "NF12345678X"; }},
        {"104", laCNAB400, "seu número", 10, "SEU-1234567", [](auto& t) { t.SeuNumero = "SEU-1234567"; }},
        {"104", laCNAB400, "dígito da conta", 1, "12", [](auto& t) { t.Cedente.ContaBancaria.DigitoConta = "12"; }},
        // 120 days do not fit two positions: the bank would read 20.
        {"104", laCNAB240, "dias para protesto", 2, "120", [](auto& t) { t.DataProtesto = t.DataVencimento + 120; }},
        {"104", laCNAB240, "dias para baixa", 3, "1000", [](auto& t) { t.DataBaixa = t.DataVencimento + 1000; }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.banco) + (c.layout == laCNAB240 ? " CNAB240 " : " CNAB400 ") + c.campo);
        TslCobranca lote;
        lote.NomeArquivo = Caminho("rem.txt");
        lote.LayoutArquivo = c.layout;
        lote.DataArquivo = EncodeDate(2025, 3, 10);
        TslTitulo t = Titulo(c.banco, "12345678");
        c.poe(t);
        lote.Titulos.Add(t);
        EXPECT_EQ(Mensagem([&] { lote.GerarRemessa(); }),
                  "Título de Nosso Número 12345678 / Seu Número " + t.SeuNumero + ": o campo " + c.campo + " (" +
                      c.valor + ") não cabe nas " + std::to_string(c.largura) + " posições do campo");
        EXPECT_FALSE(fs::exists(lote.NomeArquivo));
    }

    // Texts of the field's own width are written whole.
    TslCobranca lote;
    lote.NomeArquivo = Caminho("rem.txt");
    lote.DataArquivo = EncodeDate(2025, 3, 10);
    TslTitulo t = Titulo("341", "12345678");
    // 25 characters, one fewer than the refused value above, so the two tests together fix the
    // limit. The texts below also fill their fields exactly.
    t.SeuNumero = "PEDIDO-2025-000123-PARC-1";
    t.NumeroDocumento = "NF12345678";
    // 30 letters but more bytes in memory, because of the accented ones. It fits only if the width
    // is measured in characters.
    t.Sacado.Nome = "Maria Aparecida da Conceição S";
    rua(t);
    t.Sacado.Endereco.Cidade = "São José do Rio";
    lote.Titulos.Add(t);
    ASSERT_TRUE(lote.GerarRemessa());
    const std::string d = LeBytes(lote.NomeArquivo).substr(402, 400);
    EXPECT_EQ(C(d, 38, 25), "PEDIDO-2025-000123-PARC-1");
    EXPECT_EQ(C(d, 111, 10), "NF12345678");
    EXPECT_EQ(C(d, 235, 30), "MARIA APARECIDA DA CONCEICAO S");
    EXPECT_EQ(C(d, 275, 40), "AVENIDA BRIGADEIRO FARIA LIMA, BLOCO 100");
    EXPECT_EQ(C(d, 335, 15), "SAO JOSE DO RIO");
    TslCobranca cef;
    cef.NomeArquivo = Caminho("cef.txt");
    cef.LayoutArquivo = laCNAB240;
    TslTitulo p = Titulo("104", "12345678");
    // The largest counts that fit, 99 and 999 days. After the one-digit codes they give 199 and
    // 1999 in segment P.
    p.DataProtesto = p.DataVencimento + 99;
    p.DataBaixa = p.DataVencimento + 999;
    cef.Titulos.Add(p);
    ASSERT_TRUE(cef.GerarRemessa());
    TStrings r;
    r.SetText(LeBytes(cef.NomeArquivo));
    EXPECT_EQ(C(r[2], 221, 7), "199" "1999");
}

// Texts (names, address, district, city, instructions) keep their field's first characters, as
// the layouts' X(n) fields and FormatarCampo take them: the file is the one the text cut by
// hand gives, and the run lists each cut text with its slip, its field and the whole value.
TEST_F(ArquivosTest, RemessaCortaTextoLongoEListaCadaCorte)
{
    using Poe = std::function<void(TslTitulo&)>;
    // One text field of a layout, set too long by longo and cut by hand by cortado. The two files
    // must be equal, which checks the cut without spelling out the record.
    struct Caso {
        const char* banco;
        TLayoutArquivo layout;
        std::string campo;
        int largura;
        std::string valor;
        Poe longo, cortado;
    };
    const std::string nome31 = "Maria Aparecida da Conceição So";  // 31 characters
    const std::string nome41 = nome31 + " Oliveira1";                // 41
    const std::string empresa = "Korvo Alimentos Indústria e Comércio Ltda";
    // 42 characters once street, number and complement are joined. The first 40 end after "100",
    // so the version cut by hand is the same address without its complement.
    const std::string endereco = "Avenida Brigadeiro Faria Lima, bloco 100 A";
    auto rua = [](TslTitulo& t, const std::string& complemento) {
        t.Sacado.Endereco.Rua = "Avenida Brigadeiro Faria Lima, bloco";
        t.Sacado.Endereco.Complemento = complemento;
    };
    // Returns a setter that holds its own copy of the text. Capturing v by reference would leave
    // the setter with a dangling reference once this lambda returns.
    auto nome = [](const std::string& v) { return [v](TslTitulo& t) { t.Sacado.Nome = v; }; };
    auto bairro = [](const std::string& v) { return [v](TslTitulo& t) { t.Sacado.Endereco.Bairro = v; }; };
    auto cidade = [](const std::string& v) { return [v](TslTitulo& t) { t.Sacado.Endereco.Cidade = v; }; };
    auto cedente = [](const std::string& v) { return [v](TslTitulo& t) { t.Cedente.Nome = v; }; };
    // For the instructions, the first has 29 characters and two blanks come before the second, so
    // the 30 kept are the first instruction and one blank, the same bytes as that instruction
    // alone with padding.
    const std::vector<Caso> casos = {
        {"341", laCNAB400, "nome do pagador", 30, nome31, nome(nome31), nome("Maria Aparecida da Conceição S")},
        {"341", laCNAB400, "endereço do pagador", 40, endereco, [&](auto& t) { rua(t, "A"); },
         [&](auto& t) { rua(t, ""); }},
        {"341", laCNAB400, "bairro do pagador", 12, "Jardim Paulista", bairro("Jardim Paulista"), bairro("Jardim Pauli")},
        {"341", laCNAB400, "cidade do pagador", 15, "São José dos Campos", cidade("São José dos Campos"),
         cidade("São José dos Ca")},
        {"341", laCNAB400, "nome do beneficiário", 30, empresa, cedente(empresa),
         cedente("Korvo Alimentos Indústria e Co")},
        {"653", laCNAB400, "nome do pagador", 30, nome31, nome(nome31), nome("Maria Aparecida da Conceição S")},
        {"653", laCNAB400, "cidade do pagador", 15, "São José dos Campos", cidade("São José dos Campos"),
         cidade("São José dos Ca")},
        {"104", laCNAB400, "instruções", 30, "Não receber após o vencimento  Protestar",
         [](auto& t) { t.Instrucoes.Add("Não receber após o vencimento"); t.Instrucoes.Add("Protestar"); },
         [](auto& t) { t.Instrucoes.Add("Não receber após o vencimento"); }},
        {"104", laCNAB400, "nome do pagador", 40, nome41, nome(nome41), nome(nome31 + " Oliveira")},
        {"104", laCNAB400, "endereço do pagador", 40, endereco, [&](auto& t) { rua(t, "A"); },
         [&](auto& t) { rua(t, ""); }},
        {"104", laCNAB400, "bairro do pagador", 12, "Jardim Paulista", bairro("Jardim Paulista"), bairro("Jardim Pauli")},
        {"104", laCNAB400, "cidade do pagador", 15, "São José dos Campos", cidade("São José dos Campos"),
         cidade("São José dos Ca")},
        {"104", laCNAB400, "nome do beneficiário", 30, empresa, cedente(empresa),
         cedente("Korvo Alimentos Indústria e Co")},
        {"104", laCNAB240, "nome do pagador", 40, nome41, nome(nome41), nome(nome31 + " Oliveira")},
        {"104", laCNAB240, "endereço do pagador", 40, endereco, [&](auto& t) { rua(t, "A"); },
         [&](auto& t) { rua(t, ""); }},
        {"104", laCNAB240, "bairro do pagador", 15, "Jardim Paulista II", bairro("Jardim Paulista II"),
         bairro("Jardim Paulista")},
        {"104", laCNAB240, "cidade do pagador", 15, "São José dos Campos", cidade("São José dos Campos"),
         cidade("São José dos Ca")},
        // In the file header and in the lot header: one note.
        {"104", laCNAB240, "nome do beneficiário", 30, empresa, cedente(empresa),
         cedente("Korvo Alimentos Indústria e Co")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.banco) + (c.layout == laCNAB240 ? " CNAB240 " : " CNAB400 ") + c.campo);
        struct Saida { std::string bytes, seu; std::vector<std::string> cortes, relatorio; };
        // Makes a full remittance with one setter and gathers what the comparison needs: the file,
        // the slip's number, the list of cuts and the report. The date has a fixed time because
        // CNAB240 writes the hour in its header, and two runs must not differ by it.
        auto remessa = [&](const Poe& poe, const std::string& nome) {
            TslCobranca lote;
            lote.NomeArquivo = Caminho(nome);
            lote.LayoutArquivo = c.layout;
            lote.DataArquivo = EncodeDateTime(2025, 3, 10, 9, 30, 0, 0);
            TslTitulo t = Titulo(c.banco, "12345678");
            poe(t);
            lote.Titulos.Add(t);
            EXPECT_TRUE(lote.GerarRemessa());
            return Saida{LeBytes(lote.NomeArquivo), t.SeuNumero, lote.TextosCortados.Lines(),
                         lote.GerarRelatorio().Lines()};
        };
        const Saida longo = remessa(c.longo, "longo.txt");
        const Saida mao = remessa(c.cortado, "cortado.txt");
        EXPECT_EQ(longo.bytes, mao.bytes);
        // Text that just fits is not reported as cut, so the list tells real losses from full
        // fields.
        EXPECT_TRUE(mao.cortes.empty());
        const std::string nota = "Título de Nosso Número 12345678 / Seu Número " + longo.seu + ": o campo " + c.campo +
                                 " foi cortado nas " + std::to_string(c.largura) +
                                 " posições do campo; valor inteiro: " + c.valor;
        // Compares the complete list, so a second note for the same cut would fail, as would a
        // missing one. The note quotes the whole value as typed, with its accents.
        EXPECT_EQ(longo.cortes, std::vector<std::string>{nota});
        const std::vector<std::string>& r = longo.relatorio;
        // The note has to come directly below its heading in the report. The ASSERTs stop the test
        // before an end iterator could be read.
        auto titulo = std::find(r.begin(), r.end(), "Textos cortados na remessa:");
        ASSERT_NE(titulo, r.end());
        ASSERT_NE(titulo + 1, r.end());
        EXPECT_EQ(*(titulo + 1), "  " + nota);
    }

    // Each cut of a slip, in the order of its fields; a second remittance starts its own list.
    TslCobranca lote;
    lote.NomeArquivo = Caminho("dois.txt");
    lote.DataArquivo = EncodeDate(2025, 3, 10);
    TslTitulo t = Titulo("341", "12345678");
    t.Sacado.Nome = nome31;
    t.Sacado.Endereco.Cidade = "São José dos Campos";
    lote.Titulos.Add(t);
    // A slip with no long text, so the list shows that notes are made for the first slip alone. It
    // is also the one left for the second remittance.
    lote.Titulos.Add(Titulo("341", "87654321"));
    ASSERT_TRUE(lote.GerarRemessa());
    const std::string prefixo = "Título de Nosso Número 12345678 / Seu Número SEU-12345678: o campo ";
    EXPECT_EQ(lote.TextosCortados.Lines(),
              (std::vector<std::string>{prefixo + "nome do pagador foi cortado nas 30 posições do campo; valor inteiro: " +
                                            nome31,
                                        prefixo + "cidade do pagador foi cortado nas 15 posições do campo; valor "
                                                  "inteiro: São José dos Campos"}));
    lote.Titulos.Delete(0);
    // Run on the same batch, now without the long texts: the list must be empty, not still holding
    // the two notes of the first run.
    ASSERT_TRUE(lote.GerarRemessa());
    EXPECT_EQ(lote.TextosCortados.Count(), 0);
}

// The record sequence of a file has the width its layout gives it: a remittance whose last
// number would pass it is refused naming the count, rather than numbering records 00000.
TEST_F(ArquivosTest, RemessaRecusaSequenciaQuePassaDoCampo)
{
    TslCobranca lote;
    lote.NomeArquivo = Caminho("rem.txt");
    lote.LayoutArquivo = laCNAB240;
    TslTitulo t;
    t.Cedente.ContaBancaria.Banco.SetCodigo("104");
    // Two segments per slip make 50000 x 2 = 100000, one past the 99999 that five positions hold,
    // while 49999 slips reach 99998. The slips have nothing but a bank, yet the error is about the
    // count, so this check comes before those on the fields.
    for (int i = 0; i < 50000; ++i) lote.Titulos.Add(t);
    EXPECT_EQ(Mensagem([&] { lote.GerarRemessa(); }),
              "A remessa CNAB240 tem 50000 títulos: o número sequencial do registro chegaria a 100000, que não cabe "
              "nas 5 posições do campo (até 49999 títulos por arquivo)");
    EXPECT_FALSE(fs::exists(lote.NomeArquivo));
    lote.Titulos.Clear();
    // The bounds of each layout: segments P and Q in five positions, CNAB 400 records in six.
    EXPECT_EQ(Mensagem([] { arquivo::ConfereSequencia(49999, 2, 0, 5, "CNAB240"); }), "(no error)");
    // The arguments are the slips, the records each one takes, the records added to those, the
    // field's width and the layout's name. Here 999997 + 2 = 999999 still fits six positions, the
    // two extra being header and trailer. One slip more gives 1000000 and is refused below.
    EXPECT_EQ(Mensagem([] { arquivo::ConfereSequencia(999997, 1, 2, 6, "CNAB400"); }), "(no error)");
    EXPECT_EQ(Mensagem([] { arquivo::ConfereSequencia(999998, 1, 2, 6, "CNAB400"); }),
              "A remessa CNAB400 tem 999998 títulos: o número sequencial do registro chegaria a 1000000, que não "
              "cabe nas 6 posições do campo (até 999997 títulos por arquivo)");
}
