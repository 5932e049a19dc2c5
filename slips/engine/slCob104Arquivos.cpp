// Remittance and return files of bank 104, CNAB240 and CNAB400.
#include "slips/engine/slCob104.h"
#include "slips/engine/slCobCnab400.h"

namespace korvo {
using namespace regras;
using namespace arquivo;

namespace {

const char* const kNome = "Caixa Econ. Federal";

// Anything that is neither a person nor a company is written as 3, so an unset or unusual type
// does not stop the file. Segment Q uses 9 for the same case and therefore does not call this.
std::string Inscricao1(TTipoInscricao t) { return t == tiPessoaFisica ? "1" : t == tiPessoaJuridica ? "2" : "3"; }
// The same three choices in the two positions the CNAB400 detail reserves, for issuer and payer
// alike.
std::string Inscricao2(TTipoInscricao t) { return t == tiPessoaFisica ? "01" : t == tiPessoaJuridica ? "02" : "03"; }
// Inverse of the two functions above. The caller passes the codes because CNAB240 holds one
// character and CNAB400 two; the comparison is exact, so a blank or differently padded code
// becomes tiOutro and is not refused.
TTipoInscricao LerInscricao(const std::string& s, const char* pf, const char* pj)
{
    return s == pf ? tiPessoaFisica : s == pj ? tiPessoaJuridica : tiOutro;
}

std::string DigitoConta(const TslContaBancaria& c)
{
    // One digit over agency and account together: 5 positions of agency followed by 12 of account,
    // 17 in all. The separate check digits of the agency and of the account do not enter the sum.
    return CalcularModulo11(Numerico(c.CodigoAgencia, 5, "agência") + Numerico(c.NumeroConta, 12, "conta"), 9, false);
}

// Segments P and Q of a slip both call this, so the two lines carry the same movement code. An
// occurrence without a remittance code throws, which ends the generation instead of sending the
// bank some other instruction.
std::string Movimento(const TslTitulo& t)
{
    switch (t.TipoOcorrencia) {
    case toRemessaRegistrar: return "01";
    case toRemessaBaixar: return "02";
    case toRemessaConcederAbatimento: return "04";
    case toRemessaCancelarAbatimento: return "05";
    case toRemessaAlterarVencimento: return "06";
    case toRemessaConcederDesconto: return "07";
    case toRemessaCancelarDesconto: return "08";
    case toRemessaProtestar: return "09";
    case toRemessaCancelarInstrucaoProtesto: return "10";
    // Two occurrences share one code, so the file alone does not tell which of them the slip had.
    case toRemessaDispensarJuros: case toRemessaAlterarNomeEnderecoSacado: return "31";
    default:
        throw Exception(FormatMsg("Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s",
                                  {t.NossoNumero, t.SeuNumero}));
    }
}

// The switch has no default, which lets a compiler warn when the enumeration gains a value that is
// not handled. A value outside the four cases falls through to the exception below.
std::string Emissao(const TslTitulo& t)
{
    switch (t.EmissaoBoleto) {
    case ebBancoEmite: return "11";
    case ebClienteEmite: return "22";
    case ebBancoReemite: return "41";
    case ebBancoNaoReemite: return "52";
    }
    throw Exception(FormatMsg("Identificação inválida de emissão de boleto em remessa - Nosso número: %s / Seu número: %s",
                              {t.NossoNumero, t.SeuNumero}));
}

// Codes of the CNAB240 layout, distinct from the letters printed on the slip. A kind missing from
// the table goes out as 99 and raises no error, unlike an unknown movement or issue mode.
std::string Especie240(TEspecieDocumento e)
{
    switch (e) {
    case edCheque: return "01";
    case edDuplicataMercantil: return "02";
    case edDuplicataMercantialIndicacao: return "03";
    case edDuplicataServico: return "04";
    case edDuplicataServicoIndicacao: return "05";
    case edDuplicataRural: return "06";
    case edLetraCambio: return "07";
    case edNotaCreditoComercial: return "08";
    case edNotaCreditoExportacao: return "09";
    case edNotaCreditoIndustrial: return "10";
    case edNotaCreditoRural: return "11";
    case edNotaPromissoria: return "12";
    case edNotaPromissoriaRural: return "13";
    case edTriplicataMercantil: return "14";
    case edTriplicataServico: return "15";
    case edNotaSeguro: return "16";
    case edRecibo: return "17";
    case edFatura: return "18";
    case edNotaDebito: return "19";
    case edApoliceSeguro: return "20";
    case edMensalidadeEscolar: return "21";
    case edParcelaConsorcio: return "22";
    default: return "99";
    }
}

// Days from the due date: a number wider than the field would tell the bank another term.
std::string Dias(TDateTime de, TDateTime ate, int width, const char* campo)
{
    // The cast drops any part of a day: a protest 5.75 days after the due date gives 5. The
    // callers ask only when the second date is later than the first, so the number is not
    // negative.
    return Z(std::to_string(static_cast<long long>(ate - de)), width, campo);
}

using F = const TFonteCnab&;

// Returns a reference into the slip held by the source, with no copy, so it is valid only as long
// as that slip. For headers that slip is the first of the collection.
const TslContaBancaria& Conta104(F f) { return f.Titulo.Cedente.ContaBancaria; }
const TslEndereco& Endereco104(F f) { return f.Titulo.Sacado.Endereco; }

// Agency, account and their check digits (20 positions) from a position on.
std::vector<TCampoCnab> ContaCompleta240(int pos)
{
    // The block is 5+1+12+1+1 = 20 positions wide. Starting at 53 it puts the agency at 53, its
    // digit at 58, the account at 59, its digit at 71 and the joint digit at 72, so the next field
    // starts at 73. The position is used while the list is built; the lambdas capture nothing and
    // take their data from the source at writing time.
    return {
        Num(pos, 5, "agência", [](F f) { return Conta104(f).CodigoAgencia; }),
        Pronto(pos + 5, CampoPronto("dígito da agência", 1, false),
               [](F f) { return Z(Conta104(f).DigitoAgencia, 1, "dígito da agência"); }),
        Num(pos + 6, 12, "conta", [](F f) { return Conta104(f).NumeroConta; }),
        Pronto(pos + 18, CampoPronto("dígito da conta", 1, false),
               [](F f) { return Z(Conta104(f).DigitoConta, 1, "dígito da conta"); }),
        Pronto(pos + 19, CampoPronto("dígito da agência e conta", 1, true),
               [](F f) { return DigitoConta(Conta104(f)); }),
    };
}

std::vector<TCampoCnab> Junta(std::initializer_list<std::vector<TCampoCnab>> partes)
{
    // Joins the partial lists in the order given, which lets a record place the shared account
    // block between its own fields. The elements of an initializer list are const, so the fields
    // are copied and not moved.
    std::vector<TCampoCnab> c;
    for (const auto& p : partes) c.insert(c.end(), p.begin(), p.end());
    return c;
}

// Records of the CNAB240 remittance of bank 104.
const TRegistroCnab& Cabecalho240()
{
    static const TRegistroCnab r("header do arquivo", 240, Junta({
        {Fixo(1, "código do banco", "104"), Fixo(4, "lote", "0000"), Fixo(8, "tipo de registro", "0"), Brancos(9, 9),
         Pronto(18, CampoPronto("tipo de inscrição do beneficiário", 1, true),
                [](F f) { return Inscricao1(f.Titulo.Cedente.TipoInscricao); }),
         Num(19, 14, "CNPJ/CPF do beneficiário", [](F f) { return f.Titulo.Cedente.NumeroCPFCGC; }),
         Num(33, 16, "código do beneficiário", [](F f) { return f.Titulo.Cedente.CodigoCedente; }), Brancos(49, 4)},
        ContaCompleta240(53),
        {Livre(73, 30, "nome do beneficiário", [](F f) { return f.Titulo.Cedente.Nome; }),
         Fixo(103, "nome do banco", BR("CAIXA ECONOMICA FEDERAL", 30)), Brancos(133, 10),
         Fixo(143, "código de remessa", "1"),
         Pronto(144, CampoPronto("data de geração", 8, true), [](F f) { return Data8(f.Lote.DataArquivo); }),
         Pronto(152, CampoPronto("hora de geração", 6, true), [](F f) { return Hora6(f.Lote.DataArquivo); }),
         Num(158, 6, "número do arquivo", [](F f) { return std::to_string(f.Lote.NumeroArquivo); }),
         Fixo(164, "versão do leiaute", "030"), Zeros(167, 5), Brancos(172, 20),
         Pronto(192, CampoPronto("situação do arquivo", 20, false),
                [](F f) { return BR(f.Lote.TipoMovimento == tmRemessaTeste ? "REMESSA-TESTE" : "", 20); }),
         Brancos(212, 29)},
    }));
    return r;
}

// Close to the file header but not interchangeable with it: the taxpayer number takes 15 positions
// here against 14 there, which pushes the following fields one position on, so the account block
// starts at 54 instead of 53.
const TRegistroCnab& CabecalhoLote240()
{
    static const TRegistroCnab r("header do lote", 240, Junta({
        {Fixo(1, "código do banco", "104"), Fixo(4, "lote", "0001"), Fixo(8, "tipo de registro", "1"),
         Fixo(9, "operação", "R"), Fixo(10, "serviço", "01"), Fixo(12, "zeros", "00"),
         Fixo(14, "versão do leiaute", "020"), Brancos(17, 1),
         Pronto(18, CampoPronto("tipo de inscrição do beneficiário", 1, true),
                [](F f) { return Inscricao1(f.Titulo.Cedente.TipoInscricao); }),
         Num(19, 15, "CNPJ/CPF do beneficiário", [](F f) { return f.Titulo.Cedente.NumeroCPFCGC; }),
         Num(34, 16, "código do beneficiário", [](F f) { return f.Titulo.Cedente.CodigoCedente; }), Brancos(50, 4)},
        ContaCompleta240(54),
        {Livre(74, 30, "nome do beneficiário", [](F f) { return f.Titulo.Cedente.Nome; }), Brancos(104, 40),
         Brancos(144, 40),
         Num(184, 8, "número do arquivo", [](F f) { return std::to_string(f.Lote.NumeroArquivo); }),
         Pronto(192, CampoPronto("data de gravação", 8, true), [](F f) { return Data8(f.Lote.DataArquivo); }),
         Brancos(200, 8), Brancos(208, 33)},
    }));
    return r;
}

// The same test decides the code, the date and the amount of interest in segment P, so the three
// agree: with no interest they are 4, eight zeros and an empty amount.
bool Juros(F f) { return f.Titulo.ValorMoraJuros.scaled != 0; }
// Governs the discount's code, date and amount together, as above; a slip without discount gets
// code 0 and a zeroed date, whatever date it holds.
bool Desconto(F f) { return f.Titulo.ValorDesconto.scaled != 0; }
// The protest date must be strictly later than the due date. An equal or earlier one counts as no
// protest, written as code 3 with 00 days.
bool Protesto(F f) { return f.Titulo.DataProtesto > f.Titulo.DataVencimento; }
// Same comparison for the write-off date: when it is not later than the due date, the record says
// 2 with 000 days.
bool Baixa(F f) { return f.Titulo.DataBaixa > f.Titulo.DataVencimento; }

// First of the two lines of each slip. The source's index is the slip's position counted from 0
// and the line number is twice that plus one, so slips 0, 1 and 2 get 1, 3 and 5, leaving the even
// numbers to segment Q. The account block is taken from the slip itself, and the slip's own
// reference is written twice, in 11 positions at 63 and in 25 at 196.
const TRegistroCnab& SegmentoP()
{
    // A negative amount reaches the amount's rule, which refuses it, rather than passing as none.
    static const TRegistroCnab r("detalhe segmento P", 240, Junta({
        {Fixo(1, "código do banco", "104"), Fixo(4, "lote", "0001"), Fixo(8, "tipo de registro", "3"),
         Pronto(9, CampoPronto("número do registro no lote", 5, true),
                [](F f) { return Z(std::to_string(2 * f.Indice + 1), 5); }),
         Fixo(14, "segmento", "P"), Brancos(15, 1),
         Pronto(16, CampoPronto("código de movimento", 2, true), [](F f) { return Movimento(f.Titulo); })},
        ContaCompleta240(18),
        {Brancos(38, 9), Num(47, 11, "nosso número", [](F f) { return f.Titulo.NossoNumero; }),
         Fixo(58, "modalidade", "111"),
         Pronto(61, CampoPronto("emissão do boleto", 2, true), [](F f) { return Emissao(f.Titulo); }),
         Pronto(63, CampoPronto("seu número", 11, false), [](F f) { return Z(f.Titulo.SeuNumero, 11, "seu número"); }),
         Brancos(74, 4),
         Pronto(78, CampoPronto("data de vencimento", 8, true), [](F f) { return Data8(f.Titulo.DataVencimento); }),
         Quantia(86, 15, "valor do documento", [](F f) { return f.Titulo.ValorDocumento; }), Zeros(101, 5),
         Brancos(106, 1),
         Pronto(107, CampoPronto("espécie do título", 2, true), [](F f) { return Especie240(f.Titulo.EspecieDocumento); }),
         Pronto(109, CampoPronto("aceite", 1, false),
                [](F f) { return std::string(f.Titulo.AceiteDocumento == adSim ? "A" : "N"); }),
         Pronto(110, CampoPronto("data de emissão", 8, true), [](F f) { return Data8(f.Titulo.DataDocumento); }),
         Pronto(118, CampoPronto("código de juros", 1, true), [](F f) { return std::string(Juros(f) ? "1" : "4"); }),
         Pronto(119, CampoPronto("data de juros", 8, true),
                [](F f) { return Juros(f) ? Data8(f.Titulo.DataMoraJuros) : arquivo::Zeros(8); }),
         Quantia(127, 15, "valor de mora/juros", [](F f) { return Juros(f) ? f.Titulo.ValorMoraJuros : Currency(); }),
         Pronto(142, CampoPronto("código do desconto", 1, true), [](F f) { return std::string(Desconto(f) ? "1" : "0"); }),
         Pronto(143, CampoPronto("data do desconto", 8, true),
                [](F f) { return Desconto(f) ? Data8(f.Titulo.DataDesconto) : arquivo::Zeros(8); }),
         Quantia(151, 15, "valor de desconto", [](F f) { return Desconto(f) ? f.Titulo.ValorDesconto : Currency(); }),
         Quantia(166, 15, "valor de IOF", [](F f) { return f.Titulo.ValorIOF; }),
         Quantia(181, 15, "valor de abatimento", [](F f) { return f.Titulo.ValorAbatimento; }),
         Txt(196, 25, "seu número", [](F f) { return f.Titulo.SeuNumero; }),
         Pronto(221, CampoPronto("código para protesto", 1, true), [](F f) { return std::string(Protesto(f) ? "1" : "3"); }),
         Pronto(222, CampoPronto("dias para protesto", 2, true),
                [](F f) {
                    // Two positions hold at most 99 days. A due date of the 10th with protest on
                    // the 15th gives 5.
                    return Protesto(f) ? Dias(f.Titulo.DataVencimento, f.Titulo.DataProtesto, 2, "dias para protesto")
                                       : std::string("00");
                }),
         Pronto(224, CampoPronto("código para baixa", 1, true), [](F f) { return std::string(Baixa(f) ? "1" : "2"); }),
         Pronto(225, CampoPronto("dias para baixa", 3, true),
                [](F f) {
                    // The write-off term has three positions, so it can reach 999 days, and it is
                    // counted from the due date, not from the protest.
                    return Baixa(f) ? Dias(f.Titulo.DataVencimento, f.Titulo.DataBaixa, 3, "dias para baixa")
                                    : std::string("000");
                }),
         Fixo(228, "código da moeda", "09"), Brancos(230, 10), Brancos(240, 1)},
    }));
    return r;
}

// Second line of the slip, with the payer's data. Its number is twice the index plus two, one more
// than that of the segment P written just before; this holds only while exactly two segments are
// written per slip. The guarantor's fields are constants, so a slip's guarantor is not sent.
const TRegistroCnab& SegmentoQ()
{
    static const TRegistroCnab r("detalhe segmento Q", 240, {
        Fixo(1, "código do banco", "104"), Fixo(4, "lote", "0001"), Fixo(8, "tipo de registro", "3"),
        Pronto(9, CampoPronto("número do registro no lote", 5, true),
               [](F f) { return Z(std::to_string(2 * f.Indice + 2), 5); }),
        Fixo(14, "segmento", "Q"), Brancos(15, 1),
        Pronto(16, CampoPronto("código de movimento", 2, true), [](F f) { return Movimento(f.Titulo); }),
        Pronto(18, CampoPronto("tipo de inscrição do pagador", 1, true),
               [](F f) {
                   // Other types of payer become 9 here, where the issuer's fields use 3.
                   const TTipoInscricao i = f.Titulo.Sacado.TipoInscricao;
                   return std::string(i == tiPessoaFisica ? "1" : i == tiPessoaJuridica ? "2" : "9");
               }),
        Num(19, 15, "CNPJ/CPF do pagador", [](F f) { return f.Titulo.Sacado.NumeroCPFCGC; }),
        Livre(34, 40, "nome do pagador", [](F f) { return f.Titulo.Sacado.Nome; }),
        Livre(74, 40, "endereço do pagador",
              [](F f) { return Endereco104(f).Rua + " " + Endereco104(f).Numero + " " + Endereco104(f).Complemento; }),
        Livre(114, 15, "bairro do pagador", [](F f) { return Endereco104(f).Bairro; }),
        NumEsquerda(129, 8, "CEP do pagador", [](F f) { return Endereco104(f).CEP.Dado(); }),
        Livre(137, 15, "cidade do pagador", [](F f) { return Endereco104(f).Cidade; }),
        Pronto(152, CampoPronto("UF do pagador", 2, false), [](F f) { return B(Endereco104(f).Estado, 2); }),
        Fixo(154, "tipo de inscrição do avalista", "0"), Zeros(155, 15), Brancos(170, 40), Brancos(210, 3),
        Brancos(213, 20), Brancos(233, 8),
    });
    return r;
}

// The trailers count lines: the fonte's index is the number of lines before them.
const TRegistroCnab& TrailerLote240()
{
    static const TRegistroCnab r("trailer do lote", 240, {
        Fixo(1, "código do banco", "104"), Fixo(4, "lote", "0001"), Fixo(8, "tipo de registro", "5"), Brancos(9, 9),
        Pronto(18, CampoPronto("quantidade de registros do lote", 6, true),
               [](F f) { return Z(std::to_string(f.Indice), 6); }),
        Zeros(24, 6), Zeros(30, 17), Brancos(47, 23), Zeros(70, 6), Zeros(76, 17), Brancos(93, 31),
        Brancos(124, 117),
    });
    return r;
}

// Here the whole file is counted, so one is added for this very line: 3 slips leave 9 lines before
// it, lot trailer included, and the total is 10. The number of lots is fixed at one, as the
// generator writes a single lot.
const TRegistroCnab& Trailer240()
{
    static const TRegistroCnab r("trailer do arquivo", 240, {
        Fixo(1, "código do banco", "104"), Fixo(4, "lote", "9999"), Fixo(8, "tipo de registro", "9"), Brancos(9, 9),
        Fixo(18, "quantidade de lotes", "000001"),
        Pronto(24, CampoPronto("quantidade de registros", 6, true),
               [](F f) { return Z(std::to_string(f.Indice + 1), 6); }),
        Brancos(30, 6), Brancos(36, 205),
    });
    return r;
}

// Writes file header, lot header, a P and Q pair for each slip and the two trailers. The order is
// part of the result, since the trailers take their totals from the number of lines already in the
// list.
bool GerarRemessaCNAB240(const TslBanco104& banco, TslCobranca& ACobranca, TStrings& Remessa)
{
    // The output is emptied before the checks and filled line by line. If a later slip throws, the
    // lines before it remain there, so the caller should use the list only after a normal return.
    Remessa.Clear();
    ACobranca.TextosCortados.Clear();
    // The headers and trailers are built from the first slip, so an empty collection has to be
    // refused before it is indexed.
    if (ACobranca.Titulos.Count() == 0) throw Exception("Não há títulos para gerar remessa");
    // Segments P and Q of each slip are numbered in the lot in five positions.
    ConfereSequencia(ACobranca.Titulos.Count(), 2, 0, 5, "CNAB240");
    // Issuer and account in both headers come from this slip; the segments use the data of each
    // slip in turn.
    const TslTitulo& p = ACobranca.Titulos[0];
    auto confere = [](const TslTitulo& t) {
        if (CodigoBanco(t) != "104")
            throw Exception(FormatMsg("O título (Nosso Número: %s) não pertence ao banco %s (%s)",
                                      {t.NossoNumero, "104", kNome}));
    };
    // The first slip is checked ahead of the loop because the headers are written from it. The
    // loop checks it again along with the others.
    confere(p);
    Remessa.Add(Cabecalho240().Monta({p, ACobranca, 0, banco}));
    Remessa.Add(CabecalhoLote240().Monta({p, ACobranca, 0, banco}));
    for (int i = 0; i < ACobranca.Titulos.Count(); ++i) {
        const TslTitulo& t = ACobranca.Titulos[i];
        confere(t);
        // P has to come directly before Q: both numbers are calculated from the index and not from
        // the list, so slip 1 always gives 3 and then 4, whatever the order of the calls.
        Remessa.Add(SegmentoP().Monta({t, ACobranca, i, banco}));
        Remessa.Add(SegmentoQ().Monta({t, ACobranca, i, banco}));
    }
    // The count is evaluated before the line is added, so this trailer is not in it. Adding a kind
    // of line to the file changes the totals here without further work, but not the numbers inside
    // the segments.
    Remessa.Add(TrailerLote240().Monta({p, ACobranca, Remessa.Count(), banco}));
    Remessa.Add(Trailer240().Monta({p, ACobranca, Remessa.Count(), banco}));
    return true;
}

// Records of the CNAB400 remittance of bank 104 (its trailer is the layout's own).
const TRegistroCnab& Cabecalho104_400()
{
    static const TRegistroCnab r("header do arquivo", 400, {
        Fixo(1, "identificação do arquivo", "01REMESSA01"),
        Fixo(12, "serviço", BR("COBRANCA", 15)),
        Num(27, 4, "agência", [](F f) { return Conta104(f).CodigoAgencia; }),
        Num(31, 11, "conta", [](F f) { return Conta104(f).NumeroConta; }),
        Txt(42, 1, "dígito da conta", [](F f) { return Conta104(f).DigitoConta; }),
        Brancos(43, 4),
        Livre(47, 30, "nome do beneficiário", [](F f) { return f.Titulo.Cedente.Nome; }),
        Pronto(77, CampoPronto("código do banco", 3, true), [](F f) { return CodigoBanco(f.Titulo); }),
        Fixo(80, "nome do banco", BR("C ECON FEDERAL", 15)),
        Pronto(95, CampoPronto("data de gravação", 6, true), [](F f) { return Data6(f.Lote.DataArquivo); }),
        Brancos(101, 289),
        Num(390, 5, "número do arquivo", [](F f) { return std::to_string(f.Lote.NumeroArquivo); }),
        Fixo(395, "número sequencial do registro", "000001"),
    });
    return r;
}

const TRegistroCnab& Detalhe104_400()
{
    static const TRegistroCnab r("detalhe", 400, {
        Fixo(1, "tipo de registro", "1"),
        Pronto(2, CampoPronto("tipo de inscrição do beneficiário", 2, true),
               [](F f) { return Inscricao2(f.Titulo.Cedente.TipoInscricao); }),
        Num(4, 14, "CNPJ/CPF do beneficiário", [](F f) { return f.Titulo.Cedente.NumeroCPFCGC; }),
        Num(18, 4, "agência", [](F f) { return Conta104(f).CodigoAgencia; }),
        Num(22, 11, "conta", [](F f) { return Conta104(f).NumeroConta; }),
        Txt(33, 1, "dígito da conta", [](F f) { return Conta104(f).DigitoConta; }),
        Brancos(34, 2),
        Fixo(36, "zeros", "00"),
        Txt(38, 25, "seu número", [](F f) { return f.Titulo.SeuNumero; }),
        // The check digit after it reads the own number as digits: this field refuses it first.
        Antes(Num(63, 10, "nosso número", [](F f) { return f.Titulo.NossoNumero; })),
        Pronto(73, CampoPronto("dígito do nosso número", 1, true),
               [](F f) { return Z(f.Banco.CalcularDigitoNossoNumero(f.Titulo), 1); }),
        Brancos(74, 3),
        Livre(77, 30, "instruções",
              [](F f) {
                  std::string instrucoes;
                  // The instruction lines are run together in their order because the record has
                  // one field of 30 positions for them. With no instructions the text stays empty.
                  for (const auto& l : f.Titulo.Instrucoes.Lines()) instrucoes += l + "\r\n";
                  return instrucoes;
              }),
        Num(107, 2, "carteira", [](F f) { return f.Titulo.Carteira; }),
        Fixo(109, "código de ocorrência", "01"),
        Txt(111, 10, "seu número", [](F f) { return f.Titulo.SeuNumero; }),
        Pronto(121, CampoPronto("data de vencimento", 6, true), [](F f) { return Data6(f.Titulo.DataVencimento); }),
        Quantia(127, 13, "valor do documento", [](F f) { return f.Titulo.ValorDocumento; }),
        Pronto(140, CampoPronto("código do banco", 3, true), [](F f) { return CodigoBanco(f.Titulo); }),
        Zeros(143, 5),
        Fixo(148, "espécie do título", "09"),
        Fixo(150, "aceite", "N"),
        Pronto(151, CampoPronto("data de emissão", 6, true), [](F f) { return Data6(f.Titulo.DataDocumento); }),
        Brancos(157, 4),
        Zeros(161, 13),
        Zeros(174, 6),
        Zeros(180, 13),
        Zeros(193, 13),
        Zeros(206, 13),
        Pronto(219, CampoPronto("tipo de inscrição do pagador", 2, true),
               [](F f) { return Inscricao2(f.Titulo.Sacado.TipoInscricao); }),
        Num(221, 14, "CNPJ/CPF do pagador", [](F f) { return f.Titulo.Sacado.NumeroCPFCGC; }),
        Livre(235, 40, "nome do pagador", [](F f) { return f.Titulo.Sacado.Nome; }),
        Livre(275, 40, "endereço do pagador",
              [](F f) { return Endereco104(f).Rua + " " + Endereco104(f).Numero + " " + Endereco104(f).Complemento; }),
        Livre(315, 12, "bairro do pagador", [](F f) { return Endereco104(f).Bairro; }),
        NumEsquerda(327, 8, "CEP do pagador", [](F f) { return Endereco104(f).CEP.Dado(); }),
        Livre(335, 15, "cidade do pagador", [](F f) { return Endereco104(f).Cidade; }),
        Pronto(350, CampoPronto("UF do pagador", 2, false), [](F f) { return B(Endereco104(f).Estado, 2); }),
        Zeros(352, 6),
        Zeros(358, 10),
        Brancos(368, 22),
        Fixo(390, "zeros", "0000"),
        Fixo(394, "tipo de moeda", "1"),
        Pronto(395, CampoPronto("número sequencial do registro", 6, true),
               [](F f) { return Z(std::to_string(f.Indice + 2), 6); }),
    });
    return r;
}

// Writes the header, one detail per slip and the shared trailer. The steps follow the CNAB240
// generator, without a lot and with a single line for each slip.
bool GerarRemessaCNAB400(const TslBanco104& banco, TslCobranca& ACobranca, TStrings& Remessa)
{
    Remessa.Clear();
    ACobranca.TextosCortados.Clear();
    if (ACobranca.Titulos.Count() == 0) throw Exception("Não há títulos para gerar remessa");
    // Refuses too many slips before any line is written. The arguments fit one record per slip,
    // two more for header and trailer, and a sequence number of six positions.
    ConfereSequencia(ACobranca.Titulos.Count(), 1, 2, 6, "CNAB400");
    const TslTitulo& p = ACobranca.Titulos[0];
    Remessa.Add(Cabecalho104_400().Monta({p, ACobranca, 0, banco}));
    for (int i = 0; i < ACobranca.Titulos.Count(); ++i) {
        const TslTitulo& t = ACobranca.Titulos[i];
        // Checked on each pass, before the detail is built. A refusal at a later slip leaves the
        // header and the earlier details in the output.
        if (CodigoBanco(t) != "104")
            throw Exception(FormatMsg("Titulo não pertence ao banco %s - %s", {"104", kNome}));
        Remessa.Add(Detalhe104_400().Monta({t, ACobranca, i, banco}));
    }
    Remessa.Add(Trailer400().Monta({p, ACobranca, 0, banco}));
    return true;
}

// Translates the movement code of segment T. Several codes may share one meaning, as 6 and 17 do
// for a settled slip, and an unknown code becomes toRetornoOutrasOcorrencias, so the slip is still
// delivered to the caller.
TTipoOcorrencia Ocorrencia240(int64_t c)
{
    switch (c) {
    case 2: return toRetornoRegistroConfirmado;
    case 3: case 30: return toRetornoRegistroRecusado;
    case 6: case 17: return toRetornoLiquidado;
    case 9: return toRetornoBaixado;
    case 12: return toRetornoRecebimentoInstrucaoConcederAbatimento;
    case 13: return toRetornoRecebimentoInstrucaoCancelarAbatimento;
    case 14: return toRetornoRecebimentoInstrucaoAlterarVencimento;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20: return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23: return toRetornoEncaminhadoACartorio;
    case 24: return toRetornoRetiradoDeCartorio;
    case 25: return toRetornoProtestado;
    case 26: return toRetornoComandoRecusado;
    case 27: return toRetornoRecebimentoInstrucaoAlterarDados;
    case 28: return toRetornoDebitoTarifas;
    case 36: return toRetornoRecebimentoInstrucaoConcederDesconto;
    case 37: return toRetornoRecebimentoInstrucaoCancelarDesconto;
    case 43: return toRetornoProtestoOuSustacaoEstornado;
    case 44: return toRetornoBaixaOuLiquidacaoEstornada;
    case 45: return toRetornoDadosAlterados;
    default: return toRetornoOutrasOcorrencias;
    }
}

// The CNAB400 return numbers its occurrences differently, so the two tables must not be merged:
// code 2 confirms a registration in CNAB240 but means a write-off here, where the confirmation is
// 1.
TTipoOcorrencia Ocorrencia400(int64_t c)
{
    switch (c) {
    case 1: return toRetornoRegistroConfirmado;
    case 2: case 23: case 24: return toRetornoBaixado;
    case 3: return toRetornoAbatimentoConcedido;
    case 4: return toRetornoAbatimentoCancelado;
    case 5: return toRetornoVencimentoAlterado;
    // Eight codes end in the same occurrence. The reader also keeps the code as text in
    // MotivoRejeicaoComando, which is where they can still be told apart.
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 30: return toRetornoDadosAlterados;
    case 20: return toRetornoTituloEmSer;
    case 21: case 22: return toRetornoLiquidado;
    case 25: return toRetornoProtestado;
    case 26: return toRetornoEncaminhadoACartorio;
    case 27: return toRetornoProtestoSustado;
    case 28: case 29: return toRetornoProtestoOuSustacaoEstornado;
    case 31: case 32: return toRetornoDebitoTarifas;
    case 33: return toRetornoBaixaOuLiquidacaoEstornada;
    case 99: return toRetornoRegistroRecusado;
    default: return toRetornoOutrasOcorrencias;
    }
}

void ConfereVazio(const TStrings& r)
{
    // Has to run before the first line is indexed, as the readers take the layout and the header
    // from it.
    if (r.Count() == 0) throw Exception("O retorno está vazio. Não há dados para processar");
}

using L = TLeituraCnab;

// Records of the CNAB240 return: the fields the reader takes.
const TRetornoCnab& CabecalhoRetorno240()
{
    static const TRetornoCnab r("header do arquivo de retorno", 240, {
        Le(1, 3, "código do banco", L::Bruto),
        Le(8, 1, "tipo de registro", L::Bruto),
        Le(18, 1, "tipo de inscrição do beneficiário", L::Bytes),
        Le(19, 14, "CNPJ/CPF do beneficiário", L::Bytes),
        Le(33, 16, "código do beneficiário", L::Bytes),
        Le(53, 5, "agência", L::Bytes),
        Le(58, 1, "dígito da agência", L::Bytes),
        Le(59, 12, "conta", L::Bytes),
        Le(71, 1, "dígito da conta", L::Bytes),
        Le(73, 30, "nome do beneficiário", L::Texto),
        Le(143, 1, "código de remessa ou retorno", L::Bruto),
    });
    return r;
}

// Operation and service are read as one piece of three characters starting at 9, so a single
// comparison with T01 covers both.
const TRetornoCnab& LoteRetorno240()
{
    static const TRetornoCnab r("header do lote de retorno", 240, {
        Le(9, 3, "operação e serviço", L::Bruto),
        Le(184, 8, "número do retorno", L::InteiroAparado),
        Le(192, 8, "data de gravação do retorno", L::Data8),
    });
    return r;
}

// Type and segment, at 8 and 14, are there to recognise the line; the other fields fill the slip.
// The amounts of settlement are not here but in segment U.
const TRetornoCnab& SegmentoTRetorno()
{
    static const TRetornoCnab r("segmento T", 240, {
        Le(8, 1, "tipo de registro", L::Bruto),
        Le(14, 1, "segmento", L::Bruto),
        Le(16, 2, "código de movimento", L::Inteiro),
        Le(47, 10, "nosso número", L::Bytes),
        Le(59, 11, "seu número", L::Texto),
        Le(74, 8, "data de vencimento", L::Data8),
        Le(82, 15, "valor do documento", L::Valor),
        Le(133, 1, "tipo de inscrição do pagador", L::Bytes),
        Le(134, 15, "CNPJ/CPF do pagador", L::Bytes),
        Le(149, 40, "nome do pagador", L::Texto),
        Le(199, 15, "valor da tarifa", L::Valor),
        Le(214, 10, "motivo da ocorrência", L::Texto),
    });
    return r;
}

// Repeats type and segment at the same positions as segment T because the reader's test takes
// either description and asks it for both names.
const TRetornoCnab& SegmentoURetorno()
{
    static const TRetornoCnab r("segmento U", 240, {
        Le(8, 1, "tipo de registro", L::Bruto),
        Le(14, 1, "segmento", L::Bruto),
        Le(18, 15, "juros/multa/encargos", L::Valor),
        Le(33, 15, "valor do desconto", L::Valor),
        Le(48, 15, "valor do abatimento", L::Valor),
        Le(63, 15, "valor do IOF", L::Valor),
        Le(108, 15, "outras despesas", L::ValorAparado),
        Le(123, 15, "outros créditos", L::ValorAparado),
        Le(146, 8, "data do crédito", L::Data8),
    });
    return r;
}

// Records of the CNAB400 return.
const TRetornoCnab& CabecalhoRetorno104_400()
{
    static const TRetornoCnab r("header do arquivo de retorno", 400, {
        Le(1, 19, "identificação do arquivo", L::Bruto),
        Le(47, 30, "nome do beneficiário", L::Texto),
        Le(77, 3, "código do banco", L::Bruto),
        Le(95, 6, "data de gravação do arquivo", L::Data6),
        Le(390, 5, "número sequencial do arquivo", L::InteiroAparado),
    });
    return r;
}

// Each detail repeats the issuer's document and account, so unlike in CNAB240 these come from the
// line itself. The issuer's name is missing here and is taken from the header.
const TRetornoCnab& DetalheRetorno104_400()
{
    static const TRetornoCnab r("detalhe do retorno", 400, {
        Le(2, 2, "tipo de inscrição do beneficiário", L::Bytes),
        Le(4, 14, "CNPJ/CPF do beneficiário", L::Bytes),
        Le(18, 4, "agência", L::Bytes),
        Le(22, 11, "conta", L::Bytes),
        Le(33, 1, "dígito da conta", L::Bytes),
        Le(38, 25, "seu número", L::Texto),
        Le(63, 10, "nosso número", L::Bytes),
        Le(80, 3, "código de ocorrência", L::Inteiro),
        Le(107, 2, "carteira", L::Bytes),
        Le(153, 13, "valor do documento", L::Valor),
        Le(176, 13, "despesas de cobrança", L::Valor),
        Le(215, 13, "valor de IOF", L::Valor),
        Le(228, 13, "valor de abatimento", L::Valor),
        Le(241, 13, "valor de desconto", L::Valor),
        Le(267, 13, "valor de mora/juros", L::Valor),
        Le(280, 13, "outros créditos", L::ValorAparado),
        Le(294, 6, "data de crédito", L::Data6),
        Le(325, 30, "nome do pagador", L::Texto),
    });
    return r;
}

// Shared by both readers, which pass their own header description so that the message points to
// the bank code's place in that layout. It always throws, and the attribute tells the compiler
// that the caller does not go on.
[[noreturn]] void OutroBanco(const TRetornoCnab& r, const std::string& h)
{
    throw Exception(FormatMsg("Este não é um retorno de cobrança do banco %s - %s", {"104", kNome}) +
                    r.Onde(h, 0, "código do banco"));
}

// Validates file header and lot header, then turns each segment T, with the U directly after it if
// there is one, into a slip. Problems in the headers are thrown; details are read through
// LerDetalhe, which receives the line concerned.
bool LerRetornoCNAB240(TslCobranca& ACobranca, const TStrings& Retorno)
{
    ACobranca.Titulos.Clear();
    ConfereVazio(Retorno);
    const std::string& h = Retorno[0];
    // The size is checked before any field is taken from the header. A wrong one marks the layout
    // as laOutro; once it fits, the layout stays laCNAB240 even if a later header check throws.
    if (h.size() != 240) {
        ACobranca.LayoutArquivo = laOutro;
        throw Exception(FormatMsg("Tamanho de registro diferente de 240 bytes. Tamanho = %d bytes (linha 1)",
                                  {std::to_string(h.size())}));
    }
    ACobranca.LayoutArquivo = laCNAB240;
    const TRetornoCnab& rh = CabecalhoRetorno240();
    // The remittance writes 1 in this same position, so a remittance file opened by mistake is
    // refused here.
    if (rh.Texto(h, "código de remessa ou retorno") != "2")
        throw Exception(ACobranca.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240" +
                        rh.Onde(h, 0, "código de remessa ou retorno"));
    if (rh.Texto(h, "código do banco") != "104") OutroBanco(rh, h);
    if (rh.Texto(h, "tipo de registro") != "0")
        throw Exception("Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240" +
                        rh.Onde(h, 0, "tipo de registro"));
    // Issuer and account of the file header, given to every slip.
    TslTitulo modelo;
    // Set once on the model, so that every slip copied from it already belongs to bank 104.
    modelo.Cedente.ContaBancaria.Banco.SetCodigo("104");
    LerCabecalho(0, [&] {
        auto x = [&](const char* nome) { return rh.Texto(h, nome); };
        modelo.Cedente.TipoInscricao = LerInscricao(x("tipo de inscrição do beneficiário"), "1", "2");
        modelo.Cedente.NumeroCPFCGC = x("CNPJ/CPF do beneficiário");
        modelo.Cedente.CodigoCedente = x("código do beneficiário");
        modelo.Cedente.ContaBancaria.CodigoAgencia = x("agência");
        modelo.Cedente.ContaBancaria.DigitoAgencia = x("dígito da agência");
        modelo.Cedente.ContaBancaria.NumeroConta = x("conta");
        modelo.Cedente.ContaBancaria.DigitoConta = x("dígito da conta");
        modelo.Cedente.Nome = Trim(x("nome do beneficiário"));
    });
    // A file with nothing after its header gives an empty text instead of an index past the end,
    // and the next check then rejects it as not being a collection lot.
    const std::string lote = Retorno.Count() > 1 ? Retorno[1] : std::string();
    const TRetornoCnab& rl = LoteRetorno240();
    if (rl.Texto(lote, "operação e serviço") != "T01")
        throw Exception("Este não é um lote de retorno de cobrança" + rl.Onde(lote, 1, "operação e serviço"));
    LerCabecalho(1, [&] {
        // The field has eight positions, so its largest value, 99999999, fits in a 32-bit int.
        ACobranca.NumeroArquivo = static_cast<int>(rl.Inteiro(lote, "número do retorno"));
        ACobranca.DataArquivo = rl.Data(lote, "data de gravação do retorno");
    });
    const TRetornoCnab& rt = SegmentoTRetorno();
    const TRetornoCnab& ru = SegmentoURetorno();
    // Both conditions are needed: lot and file trailers have types 5 and 9, and a detail may
    // belong to another segment.
    auto segmento = [](const TRetornoCnab& r, const std::string& l, const char* s) {
        return r.Texto(l, "tipo de registro") == "3" && r.Texto(l, "segmento") == s;
    };
    // Detail records only (type 3); a segment T opens a new slip, a U that follows completes it,
    // any other segment is passed over.
    for (int i = 2; i < Retorno.Count(); ++i) {
        const std::string& l = Retorno[i];
        // A segment U reached here has no T directly before it, and it is skipped like any other
        // line.
        if (!segmento(rt, l, "T")) continue;
        // Only the very next line can complete the slip. The bound is tested first, so a T at the
        // end of the file does not read past it.
        const bool comU = i + 1 < Retorno.Count() && segmento(ru, Retorno[i + 1], "U");
        const int linhaT = i;
        // The U is consumed before anything is read, so it is not visited again even if its T
        // fails. With a T at index 2 and its U at 3, linhaT keeps 2, i becomes 3 and the loop goes
        // on at 4.
        if (comU) ++i;
        int lendo = linhaT;
        LerDetalhe(ACobranca, lendo, [&] {
            ConfereTamanho(l, 240);
            // Each slip starts from a fresh copy of the header data, so values of one slip do not
            // carry over to the next.
            TslTitulo t = modelo;
            auto x = [&](const char* nome) { return rt.Texto(l, nome); };
            t.TipoOcorrencia = Ocorrencia240(rt.Inteiro(l, "código de movimento"));
            t.NossoNumero = x("nosso número");
            t.SeuNumero = x("seu número");
            t.DataVencimento = rt.Data(l, "data de vencimento");
            t.ValorDocumento = rt.Valor(l, "valor do documento");
            t.Sacado.TipoInscricao = LerInscricao(x("tipo de inscrição do pagador"), "1", "2");
            t.Sacado.NumeroCPFCGC = x("CNPJ/CPF do pagador");
            t.Sacado.Nome = Trim(x("nome do pagador"));
            t.ValorDespesaCobranca = rt.Valor(l, "valor da tarifa");
            t.MotivoRejeicaoComando = x("motivo da ocorrência");
            // Without a segment U, these amounts and the credit date keep the values of the model,
            // which the header does not fill.
            if (comU) {
                // What fails from here on is the U segment's, on its own line.
                lendo = linhaT + 1;
                const std::string& u = Retorno[linhaT + 1];
                ConfereTamanho(u, 240);
                auto v = [&](const char* nome) { return ru.Valor(u, nome); };
                t.ValorMoraJuros = v("juros/multa/encargos");
                t.ValorDesconto = v("valor do desconto");
                t.ValorAbatimento = v("valor do abatimento");
                t.ValorIOF = v("valor do IOF");
                t.ValorOutrasDespesas = v("outras despesas");
                t.ValorOutrosCreditos = v("outros créditos");
                t.DataCredito = ru.Data(u, "data do crédito");
            }
            // Adding comes last, so a slip whose T or U throws halfway does not enter the
            // collection incomplete.
            ACobranca.Titulos.Add(t);
        });
    }
    // A well-formed file that yields no slip returns false without an exception; the caller must
    // tell this case from the thrown ones.
    return ACobranca.Titulos.Count() > 0;
}

// Reads the CNAB400 return: the header identifies the file, and each line starting with 1 becomes
// one slip. There is no lot and no second line to join.
bool LerRetornoCNAB400(TslCobranca& ACobranca, const TStrings& Retorno)
{
    ACobranca.Titulos.Clear();
    ConfereVazio(Retorno);
    const std::string& h = Retorno[0];
    if (h.size() != 400) {
        ACobranca.LayoutArquivo = laOutro;
        throw Exception(FormatMsg("Tamanho de registro diferente de 400 bytes. Tamanho = %d bytes (linha 1)",
                                  {std::to_string(h.size())}));
    }
    ACobranca.LayoutArquivo = laCNAB400;
    const TRetornoCnab& rh = CabecalhoRetorno104_400();
    const TRetornoCnab& rd = DetalheRetorno104_400();
    // All 19 characters must match, covering the return mark and the service at once; a remittance
    // starts with 01REMESSA01 and fails here.
    if (rh.Texto(h, "identificação do arquivo") != "02RETORNO01COBRANCA")
        throw Exception(ACobranca.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB400" +
                        rh.Onde(h, 0, "identificação do arquivo"));
    if (rh.Texto(h, "código do banco") != "104") OutroBanco(rh, h);
    // Declared outside the header's lambda because every detail below needs the name.
    std::string cedente;
    LerCabecalho(0, [&] {
        cedente = Trim(rh.Texto(h, "nome do beneficiário"));
        ACobranca.DataArquivo = rh.Data(h, "data de gravação do arquivo");
        ACobranca.NumeroArquivo = static_cast<int>(rh.Inteiro(h, "número sequencial do arquivo"));
    });
    for (int i = 1; i < Retorno.Count(); ++i) {
        const std::string& l = Retorno[i];
        // The empty test must come first, since the next one looks at the first character. Lines
        // of another type, such as the trailer, are passed over without error.
        if (l.empty() || l[0] != '1') continue;
        LerDetalhe(ACobranca, i, [&] {
            ConfereTamanho(l, 400);
            // A new slip for each line, with no model, since the detail brings the issuer's
            // document and account itself.
            TslTitulo t;
            auto& c = t.Cedente.ContaBancaria;
            auto x = [&](const char* nome) { return rd.Texto(l, nome); };
            auto v = [&](const char* nome) { return rd.Valor(l, nome); };
            // This layout writes the type in two positions, hence 01 and 02 instead of the single
            // digits of CNAB240.
            t.Cedente.TipoInscricao = LerInscricao(x("tipo de inscrição do beneficiário"), "01", "02");
            t.Cedente.NumeroCPFCGC = x("CNPJ/CPF do beneficiário");
            c.CodigoAgencia = x("agência");
            c.NumeroConta = x("conta");
            c.DigitoConta = x("dígito da conta");
            t.SeuNumero = x("seu número");
            t.NossoNumero = x("nosso número");
            t.TipoOcorrencia = Ocorrencia400(rd.Inteiro(l, "código de ocorrência"));
            // The same three positions are read as a number for the occurrence and as text here.
            // Codes 021 and 022 both give a settled slip, and this text keeps the difference.
            t.MotivoRejeicaoComando = x("código de ocorrência");
            t.Carteira = x("carteira");
            t.ValorDocumento = v("valor do documento");
            t.ValorDespesaCobranca = v("despesas de cobrança");
            t.ValorIOF = v("valor de IOF");
            t.ValorAbatimento = v("valor de abatimento");
            t.ValorDesconto = v("valor de desconto");
            t.ValorMoraJuros = v("valor de mora/juros");
            t.ValorOutrosCreditos = v("outros créditos");
            t.DataCredito = rd.Data(l, "data de crédito");
            t.Sacado.Nome = x("nome do pagador");
            c.Banco.SetCodigo("104");
            // Completes the slip with the header's name before it is added; as in the other
            // reader, a line that throws earlier adds nothing.
            t.Cedente.Nome = cedente;
            ACobranca.Titulos.Add(t);
        });
    }
    return ACobranca.Titulos.Count() > 0;
}

} // namespace

// The layout set in the collection chooses the generator. Any other layout returns false before
// the output is touched, so the list keeps what it had; problems with the slips themselves arrive
// as exceptions.
bool TslBanco104::GerarRemessa(TslCobranca& ACobranca, TStrings& Remessa) const
{
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240: return GerarRemessaCNAB240(*this, ACobranca, Remessa);
    case laCNAB400: return GerarRemessaCNAB400(*this, ACobranca, Remessa);
    default: return false;
    }
}

// The layout is found from the length of the first line, not from what the collection says, and
// the reader chosen then records it there. Slips and errors of an earlier reading are cleared
// first, so they are gone even when the new file is refused; the error list is cleared only here,
// not in the two readers.
bool TslBanco104::LerRetorno(TslCobranca& ACobranca, const TStrings& Retorno) const
{
    ACobranca.Titulos.Clear();
    ACobranca.ErrosRetorno.Clear();
    ConfereVazio(Retorno);
    size_t n = Retorno[0].size();
    if (n == 240) return LerRetornoCNAB240(ACobranca, Retorno);
    if (n == 400) return LerRetornoCNAB400(ACobranca, Retorno);
    // Any length other than 240 or 400 ends here, with the layout marked as unknown before the
    // exception leaves.
    ACobranca.LayoutArquivo = laOutro;
    throw Exception(FormatMsg("Tamanho de registro inválido: %d (linha 1)", {std::to_string(n)}));
}

} // namespace korvo
