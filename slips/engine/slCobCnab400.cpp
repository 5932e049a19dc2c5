/*
 * Writes and reads the 400-position files shared by banks 341 and 653. Each record is a table of
 * positions, names and rules, built once on first use. The writer assembles a header from the
 * first slip, one detail per slip and a trailer; the reader checks the header before it turns
 * detail lines into slips. Small functions translate between enum values and the codes of the
 * file, and the two directions use separate tables because their layouts differ.
 */
#include "slips/engine/slCobCnab400.h"
#include "slips/engine/slCobRegistroCnab.h"

namespace korvo {
using namespace regras;
using namespace arquivo;

namespace {

// Any type other than a natural or legal person is written as "03". The reader does the reverse in
// LerRetornoCnab400, where every code but "01" and "02" becomes tiOutro.
std::string Inscricao(TTipoInscricao t)
{
    return t == tiPessoaFisica ? "01" : t == tiPessoaJuridica ? "02" : "03";
}

// Occurrences without a code in this layout throw, naming the slip by its numbers, so an
// unsupported instruction stops the remittance instead of going out under another code.
std::string Ocorrencia(const TslTitulo& t)
{
    switch (t.TipoOcorrencia) {
    case toRemessaRegistrar: return "01";
    case toRemessaBaixar: return "02";
    case toRemessaConcederAbatimento: return "04";
    case toRemessaCancelarAbatimento: return "05";
    case toRemessaAlterarVencimento: return "06";
    case toRemessaAlterarNumeroControle: return "08";
    case toRemessaProtestar: return "09";
    case toRemessaCancelarInstrucaoProtesto: return "18";
    case toRemessaDispensarJuros: return "47";
    default:
        throw Exception(FormatMsg("Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s",
                                  {t.NossoNumero, t.SeuNumero}));
    }
}

// Several kinds share a code, so the way back is not exact: edDuplicataMercantialIndicacao goes
// out as "01", which EspecieRetorno reads as edDuplicataMercantil. Kinds without a code go out as
// "99".
std::string Especie(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil: case edDuplicataMercantialIndicacao: return "01";
    case edNotaPromissoria: case edNotaPromissoriaRural: return "02";
    case edNotaSeguro: return "03";
    case edMensalidadeEscolar: return "04";
    case edRecibo: return "05";
    case edContrato: return "06";
    case edCosseguros: return "07";
    case edDuplicataServico: case edDuplicataServicoIndicacao: return "08";
    case edLetraCambio: return "09";
    case edNotaDebito: return "13";
    default: return "99";
    }
}

// Different codes may collapse into one occurrence: 6 and 8 both mean paid, and the long list near
// the end all means charged fees. Unknown codes do not fail but become toRetornoOutrasOcorrencias.
TTipoOcorrencia OcorrenciaRetorno(int64_t c)
{
    switch (c) {
    case 2: return toRetornoRegistroConfirmado;
    case 3: return toRetornoRegistroRecusado;
    case 6: case 8: return toRetornoLiquidado;
    case 9: return toRetornoBaixado;
    case 11: return toRetornoTituloEmSer;
    case 12: return toRetornoAbatimentoConcedido;
    case 13: return toRetornoAbatimentoCancelado;
    case 14: return toRetornoVencimentoAlterado;
    case 16: case 17: return toRetornoComandoRecusado;
    case 19: return toRetornoRecebimentoInstrucaoProtestar;
    case 20: return toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23: return toRetornoEncaminhadoACartorio;
    case 32: return toRetornoProtestado;
    case 34: case 45: return toRetornoDespesasProtesto;
    case 35: case 46: return toRetornoDespesasSustacaoProtesto;
    case 26: case 27: case 28: case 29: case 30: case 33: case 36: case 37: case 38: case 39: case 40:
    case 41: case 42: case 43: case 44: case 48: case 51: case 52: case 53: case 54: case 55: case 56:
        return toRetornoDebitoTarifas;
    default: return toRetornoOutrasOcorrencias;
    }
}

using L = TLeituraCnab;

// Records of the CNAB400 return of banks 341 and 653: the fields the reader takes.
const TRetornoCnab& CabecalhoRetorno400()
{
    // Le takes a 1-based position and a width. The names are lookup keys as well:
    // LerRetornoCnab400 asks for fields by the same text, so a renamed field must be renamed there
    // too.
    static const TRetornoCnab r("header do arquivo de retorno", 400, {
        Le(1, 19, "identificação do arquivo", L::Bruto),
        Le(47, 30, "nome do beneficiário", L::Texto),
        Le(77, 3, "código do banco", L::Bruto),
        Le(95, 6, "data de gravação do arquivo", L::Data6),
        Le(109, 5, "número sequencial do arquivo", L::InteiroAparado),
    });
    return r;
}

// Positions between the listed fields are not read. Do not copy positions from Detalhe400: the
// wallet, for example, starts at 83 here and at 84 in the remittance.
const TRetornoCnab& DetalheRetorno400()
{
    static const TRetornoCnab r("detalhe do retorno", 400, {
        Le(2, 2, "tipo de inscrição do beneficiário", L::Bytes),
        Le(4, 14, "CNPJ/CPF do beneficiário", L::Bytes),
        Le(18, 4, "agência", L::Bytes),
        Le(24, 5, "conta", L::Bytes),
        Le(29, 1, "dígito da conta", L::Bytes),
        Le(38, 25, "seu número", L::Texto),
        Le(63, 8, "nosso número", L::Bytes),
        Le(83, 3, "carteira", L::Bytes),
        Le(109, 2, "código de ocorrência", L::Inteiro),
        Le(111, 6, "data de ocorrência", L::Data6),
        Le(147, 6, "data de vencimento", L::Data6),
        Le(153, 13, "valor do documento", L::Valor),
        Le(174, 2, "espécie do título", L::InteiroAparado),
        Le(176, 13, "despesas de cobrança", L::Valor),
        Le(215, 13, "valor de IOF", L::Valor),
        Le(228, 13, "valor de abatimento", L::Valor),
        Le(241, 13, "valor de desconto", L::Valor),
        // Blank when the slip was not paid: read as zero.
        Le(254, 13, "valor recebido", L::ValorOpcional),
        Le(267, 13, "valor de mora/juros", L::Valor),
        Le(280, 13, "outros créditos", L::ValorAparado),
        Le(296, 6, "data de crédito", L::Data6),
        Le(325, 30, "nome do pagador", L::Texto),
    });
    return r;
}

TEspecieDocumento EspecieRetorno(const std::string& linha)
{
    const TRetornoCnab& r = DetalheRetorno400();
    // A blank kind is answered before any numeric reading; blank and unlisted codes both end as
    // edOutros.
    if (Trim(r.Texto(linha, "espécie do título")).empty()) return edOutros;
    switch (r.Inteiro(linha, "espécie do título")) {
    case 1: return edDuplicataMercantil;
    case 2: return edNotaPromissoria;
    case 3: return edNotaSeguro;
    case 4: return edMensalidadeEscolar;
    case 5: return edRecibo;
    case 6: return edContrato;
    case 7: return edCosseguros;
    case 8: return edDuplicataServico;
    case 9: return edLetraCambio;
    case 13: return edNotaDebito;
    default: return edOutros;
    }
}


} // namespace

namespace {

using F = const TFonteCnab&;

// Shorthands for the field lambdas below. They return references into the slip being written, so
// nothing is copied and the result must not outlive that slip.
const TslContaBancaria& ContaDe(F f) { return f.Titulo.Cedente.ContaBancaria; }
const TslEndereco& EnderecoDe(F f) { return f.Titulo.Sacado.Endereco; }

// Records of the CNAB400 remittance of banks 341 and 653.
const TRegistroCnab& Cabecalho400()
{
    // The fields must cover positions 1 to 400 without gap or overlap: each starts where the
    // previous one ends, as "01REMESSA01" fills 1 to 11 and the next begins at 12. Issuer, agency
    // and account come from the slip passed as f.Titulo, which is the first of the batch.
    static const TRegistroCnab r("header do arquivo", 400, {
        Fixo(1, "identificação do arquivo", "01REMESSA01"),
        Fixo(12, "serviço", BR("COBRANCA", 15)),
        Num(27, 4, "agência", [](F f) { return ContaDe(f).CodigoAgencia; }),
        Fixo(31, "zeros", "00"),
        Num(33, 5, "conta", [](F f) { return ContaDe(f).NumeroConta; }),
        Txt(38, 1, "dígito da conta", [](F f) { return ContaDe(f).DigitoConta; }),
        Brancos(39, 8),
        Livre(47, 30, "nome do beneficiário", [](F f) { return f.Titulo.Cedente.Nome; }),
        Pronto(77, CampoPronto("código do banco", 3, true), [](F f) { return CodigoBanco(f.Titulo); }),
        Pronto(80, CampoPronto("nome do banco", 15, false), [](F f) { return BR(f.Banco.GetNomeBanco(), 15); }),
        Pronto(95, CampoPronto("data de gravação", 6, true), [](F f) { return Data6(f.Lote.DataArquivo); }),
        Brancos(101, 294),
        Fixo(395, "número sequencial do registro", "000001"),
    });
    return r;
}

const TRegistroCnab& Detalhe400()
{
    // The fields run on without gaps up to position 400, so changing one width means moving every
    // later field or adjusting a filler such as Brancos or Zeros. Values that need translation go
    // through Pronto, whose lambda returns text already in its final form.
    static const TRegistroCnab r("detalhe", 400, {
        Fixo(1, "tipo de registro", "1"),
        Pronto(2, CampoPronto("tipo de inscrição do beneficiário", 2, true),
               [](F f) { return Inscricao(f.Titulo.Cedente.TipoInscricao); }),
        Num(4, 14, "CNPJ/CPF do beneficiário", [](F f) { return f.Titulo.Cedente.NumeroCPFCGC; }),
        Num(18, 4, "agência", [](F f) { return ContaDe(f).CodigoAgencia; }),
        Fixo(22, "zeros", "00"),
        Num(24, 5, "conta", [](F f) { return ContaDe(f).NumeroConta; }),
        Txt(29, 1, "dígito da conta", [](F f) { return ContaDe(f).DigitoConta; }),
        Brancos(30, 8),
        Txt(38, 25, "seu número", [](F f) { return f.Titulo.SeuNumero; }),
        Num(63, 8, "nosso número", [](F f) { return f.Titulo.NossoNumero; }),
        Zeros(71, 13),
        Num(84, 3, "carteira", [](F f) { return f.Titulo.Carteira; }),
        Brancos(87, 21),
        Fixo(108, "código da carteira", "I"),
        Pronto(109, CampoPronto("código de ocorrência", 2, true), [](F f) { return Ocorrencia(f.Titulo); }),
        Txt(111, 10, "número do documento", [](F f) { return f.Titulo.NumeroDocumento; }),
        Pronto(121, CampoPronto("data de vencimento", 6, true), [](F f) { return Data6(f.Titulo.DataVencimento); }),
        Quantia(127, 13, "valor do documento", [](F f) { return f.Titulo.ValorDocumento; }),
        Pronto(140, CampoPronto("código do banco", 3, true), [](F f) { return CodigoBanco(f.Titulo); }),
        Zeros(143, 5),
        Pronto(148, CampoPronto("espécie do título", 2, true), [](F f) { return Especie(f.Titulo.EspecieDocumento); }),
        Pronto(150, CampoPronto("aceite", 1, false),
               [](F f) { return std::string(f.Titulo.AceiteDocumento == adSim ? "A" : "N"); }),
        Pronto(151, CampoPronto("data de emissão", 6, true), [](F f) { return Data6(f.Titulo.DataDocumento); }),
        Brancos(157, 4),
        Quantia(161, 13, "valor de mora/juros", [](F f) { return f.Titulo.ValorMoraJuros; }),
        Pronto(174, CampoPronto("data do desconto", 6, true), [](F f) { return Data6(f.Titulo.DataDesconto); }),
        Quantia(180, 13, "valor de desconto", [](F f) { return f.Titulo.ValorDesconto; }),
        Quantia(193, 13, "valor de IOF", [](F f) { return f.Titulo.ValorIOF; }),
        Quantia(206, 13, "valor de abatimento", [](F f) { return f.Titulo.ValorAbatimento; }),
        Pronto(219, CampoPronto("tipo de inscrição do pagador", 2, true),
               [](F f) { return Inscricao(f.Titulo.Sacado.TipoInscricao); }),
        Num(221, 14, "CNPJ/CPF do pagador", [](F f) { return f.Titulo.Sacado.NumeroCPFCGC; }),
        Livre(235, 30, "nome do pagador", [](F f) { return f.Titulo.Sacado.Nome; }),
        Brancos(265, 10),
        Livre(275, 40, "endereço do pagador",
              [](F f) { return EnderecoDe(f).Rua + " " + EnderecoDe(f).Numero + " " + EnderecoDe(f).Complemento; }),
        Livre(315, 12, "bairro do pagador", [](F f) { return EnderecoDe(f).Bairro; }),
        NumEsquerda(327, 8, "CEP do pagador", [](F f) { return EnderecoDe(f).CEP.Dado(); }),
        Livre(335, 15, "cidade do pagador", [](F f) { return EnderecoDe(f).Cidade; }),
        Pronto(350, CampoPronto("UF do pagador", 2, false), [](F f) { return B(EnderecoDe(f).Estado, 2); }),
        Brancos(352, 43),
        Pronto(395, CampoPronto("número sequencial do registro", 6, true),
               [](F f) { return Z(std::to_string(f.Indice + 2), 6); }),
    });
    return r;
}

} // namespace

const TRegistroCnab& Trailer400()
{
    // The number counts the header, the details and this line: three slips give "000005". Only the
    // batch is consulted, not the slip, so the record serves any bank of the layout.
    static const TRegistroCnab r("trailer", 400, {
        Fixo(1, "tipo de registro", "9"),
        Brancos(2, 393),
        Pronto(395, CampoPronto("número sequencial do registro", 6, true),
               [](F f) { return Z(std::to_string(f.Lote.Titulos.Count() + 2), 6); }),
    });
    return r;
}

// Returns true whenever it finishes; problems surface as exceptions. Since lines are added as they
// are built, an exception midway leaves the earlier ones in Remessa, and the caller must not use
// them as a complete file.
bool GerarRemessaCnab400(const TslBancoBase& Banco, TslCobranca& ACobranca, TStrings& Remessa)
{
    // Both lists are emptied first so that nothing from an earlier run mixes with this one.
    Remessa.Clear();
    ACobranca.TextosCortados.Clear();
    // Header, details and trailer are numbered in six positions.
    ConfereSequencia(ACobranca.Titulos.Count(), 1, 2, 6, "CNAB400");
    // The first slip stands for the issuer in the header, so the batch must hold at least one
    // slip.
    const TslTitulo& p = ACobranca.Titulos[0];
    Remessa.Add(Cabecalho400().Monta({p, ACobranca, 0, Banco}));
    for (int i = 0; i < ACobranca.Titulos.Count(); ++i) {
        const TslTitulo& t = ACobranca.Titulos[i];
        // Every slip is checked just before its detail is built, because one file carries one
        // bank. This also covers the first slip, whose bank code is already in the header.
        if (CodigoBanco(t) != Banco.Codigo())
            throw Exception(FormatMsg("Titulo não pertence ao banco %s - %s", {Banco.Codigo(), Banco.GetNomeBanco()}));
        Remessa.Add(Detalhe400().Monta({t, ACobranca, i, Banco}));
    }
    // The slip and the index 0 only complete the source structure here; the trailer reads neither.
    Remessa.Add(Trailer400().Monta({p, ACobranca, 0, Banco}));
    return true;
}

// Checks that the file is a collection return and belongs to this bank, then reads the details.
// The result is false when the header is valid but no slip was added.
bool LerRetornoCnab400(const TslBancoBase& Banco, TslCobranca& ACobranca, const TStrings& Retorno)
{
    // Clearing comes before the checks, so a rejected file leaves no slips from an earlier reading
    // behind.
    ACobranca.Titulos.Clear();
    ACobranca.ErrosRetorno.Clear();
    if (Retorno.Count() == 0) throw Exception("O retorno está vazio. Não há dados para processar");
    const std::string& h = Retorno[0];
    const TRetornoCnab& rh = CabecalhoRetorno400();
    const TRetornoCnab& rd = DetalheRetorno400();
    // The kind of file is tested before the bank, so that a file of another type is reported as
    // such and not as one of the wrong bank.
    if (rh.Texto(h, "identificação do arquivo") != "02RETORNO01COBRANCA")
        throw Exception(ACobranca.NomeArquivo + " não é um arquivo de retorno de cobrança" +
                        rh.Onde(h, 0, "identificação do arquivo"));
    if (rh.Texto(h, "código do banco") != Banco.Codigo())
        throw Exception(FormatMsg("Este não é um retorno de cobrança do banco %s - %s",
                                  {Banco.Codigo(), Banco.GetNomeBanco()}) +
                        rh.Onde(h, 0, "código do banco"));
    // Kept outside the lambda because the name appears only in the header and is copied into every
    // slip below.
    std::string cedente;
    LerCabecalho(0, [&] {
        cedente = Trim(rh.Texto(h, "nome do beneficiário"));
        ACobranca.DataArquivo = rh.Data(h, "data de gravação do arquivo");
        ACobranca.NumeroArquivo = static_cast<int>(rh.Inteiro(h, "número sequencial do arquivo"));
    });
    // Every detail is read, the last line too; each slip starts from a new one.
    for (int i = 1; i < Retorno.Count(); ++i) {
        const std::string& l = Retorno[i];
        // Only lines starting with "1" are details; empty lines and other record types, such as a
        // trailer, are passed over.
        if (l.empty() || l[0] != '1') continue;
        LerDetalhe(ACobranca, i, [&] {
            // The length is checked before any field is taken, since all of them are found by
            // fixed position.
            ConfereTamanho(l, 400);
            TslTitulo t;
            auto& c = t.Cedente.ContaBancaria;
            auto x = [&](const char* nome) { return rd.Texto(l, nome); };
            auto v = [&](const char* nome) { return rd.Valor(l, nome); };
            auto d = [&](const char* nome) { return rd.Data(l, nome); };
            std::string insc = x("tipo de inscrição do beneficiário");
            t.Cedente.TipoInscricao = insc == "01" ? tiPessoaFisica : insc == "02" ? tiPessoaJuridica : tiOutro;
            t.Cedente.NumeroCPFCGC = x("CNPJ/CPF do beneficiário");
            c.CodigoAgencia = x("agência");
            // The return has one account field, which fills both the account and the issuer code;
            // the digit below is shared the same way.
            c.NumeroConta = t.Cedente.CodigoCedente = x("conta");
            c.DigitoConta = t.Cedente.DigitoCodigoCedente = x("dígito da conta");
            t.SeuNumero = x("seu número");
            t.NossoNumero = x("nosso número");
            t.Carteira = x("carteira");
            t.TipoOcorrencia = OcorrenciaRetorno(rd.Inteiro(l, "código de ocorrência"));
            // When the slip was paid (or the occurrence took place), and how much came in.
            t.DataOcorrencia = d("data de ocorrência");
            t.DataVencimento = d("data de vencimento");
            t.EspecieDocumento = EspecieRetorno(l);
            t.ValorDocumento = v("valor do documento");
            t.ValorDespesaCobranca = v("despesas de cobrança");
            t.ValorIOF = v("valor de IOF");
            t.ValorAbatimento = v("valor de abatimento");
            t.ValorDesconto = v("valor de desconto");
            t.ValorMoraJuros = v("valor de mora/juros");
            t.ValorOutrosCreditos = v("outros créditos");
            t.ValorRecebido = v("valor recebido");
            t.DataCredito = d("data de crédito");
            t.Sacado.Nome = x("nome do pagador");
            // The detail table has no field for the payer's registration type, so it is set to a
            // fixed value.
            t.Sacado.TipoInscricao = tiOutro;
            // c refers to the account inside t, so this must happen before t is added to the list.
            c.Banco.SetCodigo(rh.Texto(h, "código do banco"));
            t.Cedente.Nome = cedente;
            // Adding is the last step, so a detail whose reading throws leaves no half-filled slip
            // in the list.
            ACobranca.Titulos.Add(t);
        });
    }
    return ACobranca.Titulos.Count() > 0;
}


} // namespace korvo
