// Remittance and return files of bank 104, CNAB240 and CNAB400.
#include "slips/engine/slCob104.h"

namespace korvo {
using namespace regras;
using namespace arquivo;

namespace {

const char* const kNome = "Caixa Econ. Federal";

std::string Inscricao1(TTipoInscricao t) { return t == tiPessoaFisica ? "1" : t == tiPessoaJuridica ? "2" : "3"; }
std::string Inscricao2(TTipoInscricao t) { return t == tiPessoaFisica ? "01" : t == tiPessoaJuridica ? "02" : "03"; }
TTipoInscricao LerInscricao(const std::string& s, const char* pf, const char* pj)
{
    return s == pf ? tiPessoaFisica : s == pj ? tiPessoaJuridica : tiOutro;
}

std::string DigitoConta(const TslContaBancaria& c)
{
    return CalcularModulo11(Numerico(c.CodigoAgencia, 5, "agência") + Numerico(c.NumeroConta, 12, "conta"), 9, false);
}

std::string ContaCompleta(const TslContaBancaria& c)
{
    // The check digit reads agency and account as digits: they are checked first.
    const std::string dv = DigitoConta(c);
    return Numerico(c.CodigoAgencia, 5, "agência") + Z(c.DigitoAgencia, 1, "dígito da agência") +
           Numerico(c.NumeroConta, 12, "conta") + Z(c.DigitoConta, 1, "dígito da conta") + dv;
}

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
    case toRemessaDispensarJuros: case toRemessaAlterarNomeEnderecoSacado: return "31";
    default:
        throw Exception(FormatMsg("Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s",
                                  {t.NossoNumero, t.SeuNumero}));
    }
}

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

std::string Endereco(const TslEndereco& e, const TslTitulo& t, TslCobranca& lote)
{
    return TextoLivre(e.Rua + " " + e.Numero + " " + e.Complemento, 40, "endereço do pagador", t, lote);
}

// Days from the due date: a number wider than the field would tell the bank another term.
std::string Dias(TDateTime de, TDateTime ate, int width, const char* campo)
{
    return Z(std::to_string(static_cast<long long>(ate - de)), width, campo);
}

bool GerarRemessaCNAB240(TslCobranca& ACobranca, TStrings& Remessa)
{
    Remessa.Clear();
    ACobranca.TextosCortados.Clear();
    if (ACobranca.Titulos.Count() == 0) throw Exception("Não há títulos para gerar remessa");
    // Segments P and Q of each slip are numbered in the lot in five positions.
    ConfereSequencia(ACobranca.Titulos.Count(), 2, 0, 5, "CNAB240");
    const TslTitulo& p = ACobranca.Titulos[0];
    auto confere = [](const TslTitulo& t) {
        if (CodigoBanco(t) != "104")
            throw Exception(FormatMsg("O título (Nosso Número: %s) não pertence ao banco %s (%s)",
                                      {t.NossoNumero, "104", kNome}));
    };
    std::string insc = Inscricao1(p.Cedente.TipoInscricao);
    confere(p);
    const auto& pc = p.Cedente.ContaBancaria;
    NoTitulo(p, [&] {
        Remessa.Add("104"
                    "0000"
                    "0" +
                    Brancos(9) + insc + Numerico(p.Cedente.NumeroCPFCGC, 14, "CNPJ/CPF do beneficiário") +
                    Numerico(p.Cedente.CodigoCedente, 16, "código do beneficiário") + Brancos(4) + ContaCompleta(pc) +
                    TextoLivre(p.Cedente.Nome, 30, "nome do beneficiário", p, ACobranca) +
                    BR("CAIXA ECONOMICA FEDERAL", 30) +
                    Brancos(10) + "1" + Data8(ACobranca.DataArquivo) + Hora6(ACobranca.DataArquivo) +
                    Numerico(std::to_string(ACobranca.NumeroArquivo), 6, "número do arquivo") + "030" + Zeros(5) +
                    Brancos(20) +
                    BR(ACobranca.TipoMovimento == tmRemessaTeste ? "REMESSA-TESTE" : "", 20) + Brancos(29));
        Remessa.Add("104"
                    "0001"
                    "1"
                    "R"
                    "01"
                    "00"
                    "020"
                    " " +
                    insc + Numerico(p.Cedente.NumeroCPFCGC, 15, "CNPJ/CPF do beneficiário") +
                    Numerico(p.Cedente.CodigoCedente, 16, "código do beneficiário") + Brancos(4) + ContaCompleta(pc) +
                    TextoLivre(p.Cedente.Nome, 30, "nome do beneficiário", p, ACobranca) + Brancos(40) + Brancos(40) +
                    Numerico(std::to_string(ACobranca.NumeroArquivo), 8, "número do arquivo") +
                    Data8(ACobranca.DataArquivo) + Brancos(8) + Brancos(33));
    });
    for (int i = 0; i < ACobranca.Titulos.Count(); ++i) {
        const TslTitulo& t = ACobranca.Titulos[i];
        confere(t);
        NoTitulo(t, [&] {
            const auto& c = t.Cedente.ContaBancaria;
            std::string mov = Movimento(t);
            // A negative amount reaches Valor, which refuses it, rather than passing as none.
            bool juros = t.ValorMoraJuros.scaled != 0;
            bool desconto = t.ValorDesconto.scaled != 0;
            bool protesto = t.DataProtesto > t.DataVencimento;
            bool baixa = t.DataBaixa > t.DataVencimento;
            Remessa.Add("104"
                        "0001"
                        "3" +
                        Z(std::to_string(2 * i + 1), 5) +
                        "P"
                        " " +
                        mov + ContaCompleta(c) + Brancos(9) + Numerico(t.NossoNumero, 11, "nosso número") + "111" +
                        Emissao(t) + Z(t.SeuNumero, 11, "seu número") + Brancos(4) + Data8(t.DataVencimento) +
                        Valor(t.ValorDocumento, 15, t, "valor do documento") + Zeros(5) + " " +
                        Especie240(t.EspecieDocumento) + (t.AceiteDocumento == adSim ? "A" : "N") +
                        Data8(t.DataDocumento) +
                        (juros ? "1" + Data8(t.DataMoraJuros) + Valor(t.ValorMoraJuros, 15, t, "valor de mora/juros")
                               : "4" + Zeros(8) + Zeros(15)) +
                        (desconto ? "1" + Data8(t.DataDesconto) + Valor(t.ValorDesconto, 15, t, "valor de desconto")
                                  : "0" + Zeros(8) + Zeros(15)) +
                        Valor(t.ValorIOF, 15, t, "valor de IOF") +
                        Valor(t.ValorAbatimento, 15, t, "valor de abatimento") + Texto(t.SeuNumero, 25, "seu número") +
                        (protesto ? "1" + Dias(t.DataVencimento, t.DataProtesto, 2, "dias para protesto")
                                  : std::string("300")) +
                        (baixa ? "1" + Dias(t.DataVencimento, t.DataBaixa, 3, "dias para baixa")
                               : std::string("2000")) +
                        "09" +
                        Brancos(10) + " ");
            const auto& s = t.Sacado;
            const auto& e = s.Endereco;
            // The texts first, one after the other: their cuts are listed in the record's order.
            const std::string nome = TextoLivre(s.Nome, 40, "nome do pagador", t, ACobranca),
                              endereco = Endereco(e, t, ACobranca),
                              bairro = TextoLivre(e.Bairro, 15, "bairro do pagador", t, ACobranca),
                              cidade = TextoLivre(e.Cidade, 15, "cidade do pagador", t, ACobranca);
            std::string inscQ = s.TipoInscricao == tiPessoaFisica     ? "1"
                                : s.TipoInscricao == tiPessoaJuridica ? "2"
                                                                      : "9";
            Remessa.Add("104"
                        "0001"
                        "3" +
                        Z(std::to_string(2 * i + 2), 5) +
                        "Q"
                        " " +
                        mov + inscQ + Numerico(s.NumeroCPFCGC, 15, "CNPJ/CPF do pagador") +
                        nome + endereco + bairro + Cep(e.CEP, "CEP do pagador") + cidade +
                        B(e.Estado, 2) + "0" + Zeros(15) +
                        Brancos(40) + Brancos(3) + Brancos(20) + Brancos(8));
        });
    }
    Remessa.Add("104" "0001" "5" + Brancos(9) + Z(std::to_string(Remessa.Count()), 6) + Zeros(6) + Zeros(17) +
                Brancos(23) + Zeros(6) + Zeros(17) + Brancos(31) + Brancos(117));
    Remessa.Add("104" "9999" "9" + Brancos(9) + "000001" + Z(std::to_string(Remessa.Count() + 1), 6) + Brancos(6) +
                Brancos(205));
    return true;
}

bool GerarRemessaCNAB400(const TslBanco104& banco, TslCobranca& ACobranca, TStrings& Remessa)
{
    Remessa.Clear();
    ACobranca.TextosCortados.Clear();
    if (ACobranca.Titulos.Count() == 0) throw Exception("Não há títulos para gerar remessa");
    ConfereSequencia(ACobranca.Titulos.Count(), 1, 2, 6, "CNAB400");
    const TslTitulo& p = ACobranca.Titulos[0];
    const auto& pc = p.Cedente.ContaBancaria;
    NoTitulo(p, [&] {
        Remessa.Add("01REMESSA01" + BR("COBRANCA", 15) + Numerico(pc.CodigoAgencia, 4, "agência") +
                    Numerico(pc.NumeroConta, 11, "conta") + Texto(pc.DigitoConta, 1, "dígito da conta") + Brancos(4) +
                    TextoLivre(p.Cedente.Nome, 30, "nome do beneficiário", p, ACobranca) + CodigoBanco(p) +
                    BR("C ECON FEDERAL", 15) +
                    Data6(ACobranca.DataArquivo) + Brancos(289) +
                    Numerico(std::to_string(ACobranca.NumeroArquivo), 5, "número do arquivo") + "000001");
    });
    for (int i = 0; i < ACobranca.Titulos.Count(); ++i) {
        const TslTitulo& t = ACobranca.Titulos[i];
        if (CodigoBanco(t) != "104")
            throw Exception(FormatMsg("Titulo não pertence ao banco %s - %s", {"104", kNome}));
        const auto& c = t.Cedente.ContaBancaria;
        const auto& s = t.Sacado;
        const auto& e = s.Endereco;
        NoTitulo(t, [&] {
            std::string instrucoes;
            for (const auto& l : t.Instrucoes.Lines()) instrucoes += l + "\r\n";
            // The own number's check digit reads it as digits: it is checked first.
            const std::string nn = Numerico(t.NossoNumero, 10, "nosso número");
            // The texts one after the other: their cuts are listed in the record's order.
            const std::string textoInstrucoes = TextoLivre(instrucoes, 30, "instruções", t, ACobranca),
                              nome = TextoLivre(s.Nome, 40, "nome do pagador", t, ACobranca),
                              endereco = Endereco(e, t, ACobranca),
                              bairro = TextoLivre(e.Bairro, 12, "bairro do pagador", t, ACobranca),
                              cidade = TextoLivre(e.Cidade, 15, "cidade do pagador", t, ACobranca);
            Remessa.Add("1" + Inscricao2(t.Cedente.TipoInscricao) +
                        Numerico(t.Cedente.NumeroCPFCGC, 14, "CNPJ/CPF do beneficiário") +
                        Numerico(c.CodigoAgencia, 4, "agência") + Numerico(c.NumeroConta, 11, "conta") +
                        Texto(c.DigitoConta, 1, "dígito da conta") + Brancos(2) + "00" +
                        Texto(t.SeuNumero, 25, "seu número") + nn + Z(banco.CalcularDigitoNossoNumero(t), 1) +
                        Brancos(3) + textoInstrucoes +
                        Numerico(t.Carteira, 2, "carteira") + "01" +
                        Texto(t.SeuNumero, 10, "seu número") + Data6(t.DataVencimento) +
                        Valor(t.ValorDocumento, 13, t, "valor do documento") +
                        CodigoBanco(t) + Zeros(5) +
                        "09"
                        "N" +
                        Data6(t.DataDocumento) + Brancos(4) + Zeros(13) + Zeros(6) + Zeros(13) + Zeros(13) + Zeros(13) +
                        Inscricao2(s.TipoInscricao) + Numerico(s.NumeroCPFCGC, 14, "CNPJ/CPF do pagador") +
                        nome + endereco + bairro + Cep(e.CEP, "CEP do pagador") + cidade +
                        B(e.Estado, 2) + Zeros(6) +
                        Zeros(10) + Brancos(22) +
                        "0000"
                        "1" +
                        Z(std::to_string(i + 2), 6));
        });
    }
    Remessa.Add("9" + Brancos(393) + Z(std::to_string(ACobranca.Titulos.Count() + 2), 6));
    return true;
}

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

TTipoOcorrencia Ocorrencia400(int64_t c)
{
    switch (c) {
    case 1: return toRetornoRegistroConfirmado;
    case 2: case 23: case 24: return toRetornoBaixado;
    case 3: return toRetornoAbatimentoConcedido;
    case 4: return toRetornoAbatimentoCancelado;
    case 5: return toRetornoVencimentoAlterado;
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
    if (r.Count() == 0) throw Exception("O retorno está vazio. Não há dados para processar");
}

[[noreturn]] void OutroBanco(const std::string& h, int pos)
{
    throw Exception(FormatMsg("Este não é um retorno de cobrança do banco %s - %s", {"104", kNome}) +
                    Onde(h, 0, pos, 3, "código do banco"));
}

bool LerRetornoCNAB240(TslCobranca& ACobranca, const TStrings& Retorno)
{
    ACobranca.Titulos.Clear();
    ConfereVazio(Retorno);
    const std::string& h = Retorno[0];
    if (h.size() != 240) {
        ACobranca.LayoutArquivo = laOutro;
        throw Exception(FormatMsg("Tamanho de registro diferente de 240 bytes. Tamanho = %d bytes (linha 1)",
                                  {std::to_string(h.size())}));
    }
    ACobranca.LayoutArquivo = laCNAB240;
    if (h[142] != '2')
        throw Exception(ACobranca.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240" +
                        Onde(h, 0, 143, 1, "código de remessa ou retorno"));
    if (Campo(h, 1, 3) != "104") OutroBanco(h, 1);
    if (h[7] != '0')
        throw Exception("Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240" +
                        Onde(h, 0, 8, 1, "tipo de registro"));
    // Issuer and account of the file header, given to every slip.
    TslTitulo modelo;
    modelo.Cedente.ContaBancaria.Banco.SetCodigo("104");
    LerCabecalho(0, [&] {
        modelo.Cedente.TipoInscricao = LerInscricao(Campo(h, 18, 1, "tipo de inscrição do beneficiário"), "1", "2");
        modelo.Cedente.NumeroCPFCGC = Campo(h, 19, 14, "CNPJ/CPF do beneficiário");
        modelo.Cedente.CodigoCedente = Campo(h, 33, 16, "código do beneficiário");
        modelo.Cedente.ContaBancaria.CodigoAgencia = Campo(h, 53, 5, "agência");
        modelo.Cedente.ContaBancaria.DigitoAgencia = Campo(h, 58, 1, "dígito da agência");
        modelo.Cedente.ContaBancaria.NumeroConta = Campo(h, 59, 12, "conta");
        modelo.Cedente.ContaBancaria.DigitoConta = Campo(h, 71, 1, "dígito da conta");
        modelo.Cedente.Nome = Trim(CampoTexto(h, 73, 30, "nome do beneficiário"));
    });
    const std::string lote = Retorno.Count() > 1 ? Retorno[1] : std::string();
    if (Campo(lote, 9, 3) != "T01")
        throw Exception("Este não é um lote de retorno de cobrança" + Onde(lote, 1, 9, 3, "operação e serviço"));
    LerCabecalho(1, [&] {
        ACobranca.NumeroArquivo = static_cast<int>(CampoInteiroAparado(lote, 184, 8, "número do retorno"));
        ACobranca.DataArquivo = CampoData8(lote, 192, "data de gravação do retorno");
    });
    // Detail records only (type 3); a segment T opens a new slip, a U that follows completes it,
    // any other segment is passed over.
    for (int i = 2; i < Retorno.Count(); ++i) {
        const std::string& l = Retorno[i];
        if (Campo(l, 8, 1) != "3" || Campo(l, 14, 1) != "T") continue;
        const bool comU = i + 1 < Retorno.Count() && Campo(Retorno[i + 1], 8, 1) == "3" && Campo(Retorno[i + 1], 14, 1) == "U";
        const int linhaT = i;
        if (comU) ++i;
        int lendo = linhaT;
        LerDetalhe(ACobranca, lendo, [&] {
            ConfereTamanho(l, 240);
            TslTitulo t = modelo;
            t.TipoOcorrencia = Ocorrencia240(CampoInteiro(l, 16, 2, "código de movimento"));
            t.NossoNumero = Campo(l, 47, 10, "nosso número");
            t.SeuNumero = CampoTexto(l, 59, 11, "seu número");
            t.DataVencimento = CampoData8(l, 74, "data de vencimento");
            t.ValorDocumento = CampoValor(l, 82, 15, "valor do documento");
            t.Sacado.TipoInscricao = LerInscricao(Campo(l, 133, 1, "tipo de inscrição do pagador"), "1", "2");
            t.Sacado.NumeroCPFCGC = Campo(l, 134, 15, "CNPJ/CPF do pagador");
            t.Sacado.Nome = Trim(CampoTexto(l, 149, 40, "nome do pagador"));
            t.ValorDespesaCobranca = CampoValor(l, 199, 15, "valor da tarifa");
            t.MotivoRejeicaoComando = CampoTexto(l, 214, 10, "motivo da ocorrência");
            if (comU) {
                // What fails from here on is the U segment's, on its own line.
                lendo = linhaT + 1;
                const std::string& u = Retorno[linhaT + 1];
                ConfereTamanho(u, 240);
                t.ValorMoraJuros = CampoValor(u, 18, 15, "juros/multa/encargos");
                t.ValorDesconto = CampoValor(u, 33, 15, "valor do desconto");
                t.ValorAbatimento = CampoValor(u, 48, 15, "valor do abatimento");
                t.ValorIOF = CampoValor(u, 63, 15, "valor do IOF");
                t.ValorOutrasDespesas = CampoValorAparado(u, 108, 15, "outras despesas");
                t.ValorOutrosCreditos = CampoValorAparado(u, 123, 15, "outros créditos");
                t.DataCredito = CampoData8(u, 146, "data do crédito");
            }
            ACobranca.Titulos.Add(t);
        });
    }
    return ACobranca.Titulos.Count() > 0;
}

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
    if (Campo(h, 1, 19) != "02RETORNO01COBRANCA")
        throw Exception(ACobranca.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB400" +
                        Onde(h, 0, 1, 19, "identificação do arquivo"));
    if (Campo(h, 77, 3) != "104") OutroBanco(h, 77);
    std::string cedente;
    LerCabecalho(0, [&] {
        cedente = Trim(CampoTexto(h, 47, 30, "nome do beneficiário"));
        ACobranca.DataArquivo = CampoData6(h, 95, "data de gravação do arquivo");
        ACobranca.NumeroArquivo = static_cast<int>(CampoInteiroAparado(h, 390, 5, "número sequencial do arquivo"));
    });
    for (int i = 1; i < Retorno.Count(); ++i) {
        const std::string& l = Retorno[i];
        if (l.empty() || l[0] != '1') continue;
        LerDetalhe(ACobranca, i, [&] {
            ConfereTamanho(l, 400);
            TslTitulo t;
            auto& c = t.Cedente.ContaBancaria;
            t.Cedente.TipoInscricao = LerInscricao(Campo(l, 2, 2, "tipo de inscrição do beneficiário"), "01", "02");
            t.Cedente.NumeroCPFCGC = Campo(l, 4, 14, "CNPJ/CPF do beneficiário");
            c.CodigoAgencia = Campo(l, 18, 4, "agência");
            c.NumeroConta = Campo(l, 22, 11, "conta");
            c.DigitoConta = Campo(l, 33, 1, "dígito da conta");
            t.SeuNumero = CampoTexto(l, 38, 25, "seu número");
            t.NossoNumero = Campo(l, 63, 10, "nosso número");
            t.TipoOcorrencia = Ocorrencia400(CampoInteiro(l, 80, 3, "código de ocorrência"));
            t.MotivoRejeicaoComando = Campo(l, 80, 3);
            t.Carteira = Campo(l, 107, 2, "carteira");
            LerValores400(l, t);
            t.DataCredito = CampoData6(l, 294, "data de crédito");
            t.Sacado.Nome = CampoTexto(l, 325, 30, "nome do pagador");
            c.Banco.SetCodigo("104");
            t.Cedente.Nome = cedente;
            ACobranca.Titulos.Add(t);
        });
    }
    return ACobranca.Titulos.Count() > 0;
}

} // namespace

bool TslBanco104::GerarRemessa(TslCobranca& ACobranca, TStrings& Remessa) const
{
    switch (ACobranca.LayoutArquivo) {
    case laCNAB240: return GerarRemessaCNAB240(ACobranca, Remessa);
    case laCNAB400: return GerarRemessaCNAB400(*this, ACobranca, Remessa);
    default: return false;
    }
}

bool TslBanco104::LerRetorno(TslCobranca& ACobranca, const TStrings& Retorno) const
{
    ACobranca.Titulos.Clear();
    ACobranca.ErrosRetorno.Clear();
    ConfereVazio(Retorno);
    size_t n = Retorno[0].size();
    if (n == 240) return LerRetornoCNAB240(ACobranca, Retorno);
    if (n == 400) return LerRetornoCNAB400(ACobranca, Retorno);
    ACobranca.LayoutArquivo = laOutro;
    throw Exception(FormatMsg("Tamanho de registro inválido: %d (linha 1)", {std::to_string(n)}));
}

} // namespace korvo
