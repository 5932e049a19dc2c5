#include "slips/engine/slCobCnab400.h"

namespace korvo {
using namespace regras;
using namespace arquivo;

namespace {

std::string Inscricao(TTipoInscricao t)
{
    return t == tiPessoaFisica ? "01" : t == tiPessoaJuridica ? "02" : "03";
}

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

TEspecieDocumento EspecieRetorno(const std::string& linha, int pos)
{
    if (Trim(Campo(linha, pos, 2, "espécie do título")).empty()) return edOutros;
    switch (CampoInteiroAparado(linha, pos, 2, "espécie do título")) {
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

bool GerarRemessaCnab400(const TslBancoBase& Banco, TslCobranca& ACobranca, TStrings& Remessa)
{
    Remessa.Clear();
    ACobranca.TextosCortados.Clear();
    // Header, details and trailer are numbered in six positions.
    ConfereSequencia(ACobranca.Titulos.Count(), 1, 2, 6, "CNAB400");
    const TslTitulo& p = ACobranca.Titulos[0];
    const auto& pc = p.Cedente.ContaBancaria;
    NoTitulo(p, [&] {
        Remessa.Add("01REMESSA01" + BR("COBRANCA", 15) + Numerico(pc.CodigoAgencia, 4, "agência") + "00" +
                    Numerico(pc.NumeroConta, 5, "conta") + Texto(pc.DigitoConta, 1, "dígito da conta") + Brancos(8) +
                    TextoLivre(p.Cedente.Nome, 30, "nome do beneficiário", p, ACobranca) + CodigoBanco(p) +
                    BR(Banco.GetNomeBanco(), 15) + Data6(ACobranca.DataArquivo) + Brancos(294) + "000001");
    });
    for (int i = 0; i < ACobranca.Titulos.Count(); ++i) {
        const TslTitulo& t = ACobranca.Titulos[i];
        if (CodigoBanco(t) != Banco.Codigo())
            throw Exception(FormatMsg("Titulo não pertence ao banco %s - %s", {Banco.Codigo(), Banco.GetNomeBanco()}));
        const auto& c = t.Cedente.ContaBancaria;
        const auto& e = t.Sacado.Endereco;
        std::string l;
        auto livre = [&](const std::string& s, int width, const char* campo) {
            return TextoLivre(s, width, campo, t, ACobranca);
        };
        NoTitulo(t, [&] {
            // The texts first, one after the other: their cuts are listed in the record's order.
            const std::string nome = livre(t.Sacado.Nome, 30, "nome do pagador"),
                              endereco = livre(e.Rua + " " + e.Numero + " " + e.Complemento, 40, "endereço do pagador"),
                              bairro = livre(e.Bairro, 12, "bairro do pagador"),
                              cidade = livre(e.Cidade, 15, "cidade do pagador");
            l = "1" + Inscricao(t.Cedente.TipoInscricao) +
                Numerico(t.Cedente.NumeroCPFCGC, 14, "CNPJ/CPF do beneficiário") +
                Numerico(c.CodigoAgencia, 4, "agência") + "00" + Numerico(c.NumeroConta, 5, "conta") +
                Texto(c.DigitoConta, 1, "dígito da conta") + Brancos(8) + Texto(t.SeuNumero, 25, "seu número") +
                Numerico(t.NossoNumero, 8, "nosso número") + Zeros(13) + Numerico(t.Carteira, 3, "carteira") +
                Brancos(21) + "I" + Ocorrencia(t) + Texto(t.NumeroDocumento, 10, "número do documento") +
                Data6(t.DataVencimento) + Valor(t.ValorDocumento, 13, t, "valor do documento") + CodigoBanco(t) +
                Zeros(5) + Especie(t.EspecieDocumento) + (t.AceiteDocumento == adSim ? "A" : "N") +
                Data6(t.DataDocumento) + Brancos(4) + Valor(t.ValorMoraJuros, 13, t, "valor de mora/juros") +
                Data6(t.DataDesconto) + Valor(t.ValorDesconto, 13, t, "valor de desconto") +
                Valor(t.ValorIOF, 13, t, "valor de IOF") + Valor(t.ValorAbatimento, 13, t, "valor de abatimento") +
                Inscricao(t.Sacado.TipoInscricao) + Numerico(t.Sacado.NumeroCPFCGC, 14, "CNPJ/CPF do pagador") +
                nome + Brancos(10) + endereco + bairro + Cep(e.CEP, "CEP do pagador") + cidade + B(e.Estado, 2) +
                Brancos(43) + Z(std::to_string(i + 2), 6);
        });
        Remessa.Add(l);
    }
    Remessa.Add("9" + Brancos(393) + Z(std::to_string(ACobranca.Titulos.Count() + 2), 6));
    return true;
}

bool LerRetornoCnab400(const TslBancoBase& Banco, TslCobranca& ACobranca, const TStrings& Retorno)
{
    ACobranca.Titulos.Clear();
    ACobranca.ErrosRetorno.Clear();
    if (Retorno.Count() == 0) throw Exception("O retorno está vazio. Não há dados para processar");
    const std::string& h = Retorno[0];
    if (Campo(h, 1, 19) != "02RETORNO01COBRANCA")
        throw Exception(ACobranca.NomeArquivo + " não é um arquivo de retorno de cobrança" +
                        Onde(h, 0, 1, 19, "identificação do arquivo"));
    if (Campo(h, 77, 3) != Banco.Codigo())
        throw Exception(FormatMsg("Este não é um retorno de cobrança do banco %s - %s",
                                  {Banco.Codigo(), Banco.GetNomeBanco()}) +
                        Onde(h, 0, 77, 3, "código do banco"));
    std::string cedente;
    LerCabecalho(0, [&] {
        cedente = Trim(CampoTexto(h, 47, 30, "nome do beneficiário"));
        ACobranca.DataArquivo = CampoData6(h, 95, "data de gravação do arquivo");
        ACobranca.NumeroArquivo = static_cast<int>(CampoInteiroAparado(h, 109, 5, "número sequencial do arquivo"));
    });
    // Every detail is read, the last line too; each slip starts from a new one.
    for (int i = 1; i < Retorno.Count(); ++i) {
        const std::string& l = Retorno[i];
        if (l.empty() || l[0] != '1') continue;
        LerDetalhe(ACobranca, i, [&] {
            ConfereTamanho(l, 400);
            TslTitulo t;
            auto& c = t.Cedente.ContaBancaria;
            std::string insc = Campo(l, 2, 2, "tipo de inscrição do beneficiário");
            t.Cedente.TipoInscricao = insc == "01" ? tiPessoaFisica : insc == "02" ? tiPessoaJuridica : tiOutro;
            t.Cedente.NumeroCPFCGC = Campo(l, 4, 14, "CNPJ/CPF do beneficiário");
            c.CodigoAgencia = Campo(l, 18, 4, "agência");
            c.NumeroConta = t.Cedente.CodigoCedente = Campo(l, 24, 5, "conta");
            c.DigitoConta = t.Cedente.DigitoCodigoCedente = Campo(l, 29, 1, "dígito da conta");
            t.SeuNumero = CampoTexto(l, 38, 25, "seu número");
            t.NossoNumero = Campo(l, 63, 8, "nosso número");
            t.Carteira = Campo(l, 83, 3, "carteira");
            t.TipoOcorrencia = OcorrenciaRetorno(CampoInteiro(l, 109, 2, "código de ocorrência"));
            // When the slip was paid (or the occurrence took place), and how much came in.
            t.DataOcorrencia = CampoData6(l, 111, "data de ocorrência");
            t.DataVencimento = CampoData6(l, 147, "data de vencimento");
            t.EspecieDocumento = EspecieRetorno(l, 174);
            LerValores400(l, t);
            t.ValorRecebido = CampoValorOpcional(l, 254, 13, "valor recebido");
            t.DataCredito = CampoData6(l, 296, "data de crédito");
            t.Sacado.Nome = CampoTexto(l, 325, 30, "nome do pagador");
            t.Sacado.TipoInscricao = tiOutro;
            c.Banco.SetCodigo(Campo(h, 77, 3));
            t.Cedente.Nome = cedente;
            ACobranca.Titulos.Add(t);
        });
    }
    return ACobranca.Titulos.Count() > 0;
}


} // namespace korvo
