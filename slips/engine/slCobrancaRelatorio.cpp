// The plain-text report of a batch and its slips.
#include "core/Variant.h"
#include "slips/engine/slCobranca.h"

namespace korvo {

namespace {

// The mask keeps one digit before the decimal mark and two after it, so a zero amount still prints
// as a number and not as a blank.
std::string Valor(Currency v) { return FormatFloat("#,##0.00", v.ToDouble()); }
// A text made only of blanks counts as missing, so a padded field does not leave a label with
// nothing after it.
bool Vazio(const std::string& s) { return Trim(s).empty(); }

// The returned texts are string literals, so the caller may keep the pointer and has nothing to
// free.
const char* TextoOcorrencia(TTipoOcorrencia o)
{
    switch (o) {
    case toRemessaRegistrar: return "Registrar o título no banco";
    case toRemessaBaixar: return "Baixar o título no banco";
    case toRemessaDebitarEmConta: return "Debitar em conta";
    case toRemessaConcederAbatimento: return "Conceder abatimento";
    case toRemessaCancelarAbatimento: return "Cancelar abatimento";
    case toRemessaConcederDesconto: return "Conceder desconto";
    case toRemessaCancelarDesconto: return "Cancelar desconto";
    case toRemessaAlterarVencimento: return "Alterar vencimento";
    case toRemessaProtestar: return "Protestar o título";
    case toRemessaCancelarInstrucaoProtesto: return "Cancelar instrução de protesto";
    case toRemessaDispensarJuros: return "Dispensar juros";
    case toRemessaAlterarNomeEnderecoSacado: return "Alterar nome e endereço do sacado";
    case toRemessaOutrasOcorrencias: return "Outras ocorrências de remessa";
    case toRetornoRegistroConfirmado: return "Registro do título foi confirmado";
    case toRetornoRegistroRecusado: return "Registro do título foi recusado";
    case toRetornoComandoRecusado: return "Comando recusado";
    case toRetornoLiquidado: return "O título foi liquidado";
    case toRetornoBaixado: return "O título foi baixado";
    case toRetornoRecebimentoInstrucaoBaixar: return "Recebimento de instrução para baixar título";
    case toRetornoBaixaOuLiquidacaoEstornada: return "Baixa / liquidação estornada";
    case toRetornoTituloEmSer: return "Título em ser";
    case toRetornoRecebimentoInstrucaoConcederAbatimento: return "Recebimento de instrução para conceder abatimento";
    case toRetornoAbatimentoConcedido: return "Abatimento concedido";
    case toRetornoRecebimentoInstrucaoCancelarAbatimento: return "Recebimento de instrução para cancelar abatimento";
    case toRetornoAbatimentoCancelado: return "Abatimento cancelado";
    case toRetornoRecebimentoInstrucaoConcederDesconto: return "Recebimento de instrução para conceder desconto";
    case toRetornoDescontoConcedido: return "Desconto concedido";
    case toRetornoRecebimentoInstrucaoCancelarDesconto: return "Recebimento de instrução para cancelar desconto";
    case toRetornoDescontoCancelado: return "Desconto cancelado";
    case toRetornoRecebimentoInstrucaoAlterarDados: return "Recebimento de instrução para alterar dados";
    case toRetornoDadosAlterados: return "Dados alterados";
    case toRetornoRecebimentoInstrucaoAlterarVencimento: return "Recebimento de instrução para alterar vencimento";
    case toRetornoVencimentoAlterado: return "Vencimento alterado";
    case toRetornoRecebimentoInstrucaoProtestar: return "Recebimento de instrução para protestar título";
    case toRetornoProtestado: return "Título protestado";
    case toRetornoRecebimentoInstrucaoSustarProtesto: return "Recebimento de instrução para sustar protesto";
    case toRetornoProtestoSustado: return "Protesto sustado";
    case toRetornoDebitoEmConta: return "Debitado em conta";
    case toRetornoRecebimentoInstrucaoAlterarNomeSacado: return "Recebimento de instrução para alterar nome do sacado";
    case toRetornoNomeSacadoAlterado: return "Nome do sacado alterado";
    case toRetornoRecebimentoInstrucaoAlterarEnderecoSacado: return "Recebimento instrução para alterar endereço do sacado";
    case toRetornoEnderecoSacadoAlterado: return "Endereço do sacado alterado";
    case toRetornoEncaminhadoACartorio: return "Título encaminhado para cartório";
    case toRetornoRetiradoDeCartorio: return "Título retirado do cartório";
    case toRetornoRecebimentoInstrucaoDispensarJuros: return "Recebimento de instrucão para dispensar juros";
    case toRetornoJurosDispensados: return "Juros dispensados";
    case toRetornoManutencaoTituloVencido: return "Manutenção de título vencido";
    case toRetornoRecebimentoInstrucaoAlterarTipoCobranca: return "Recebimento de instrução para alterar tipo de cobrança";
    case toRetornoTipoCobrancaAlterado: return "Tipo de cobrança alterado";
    case toRetornoDespesasProtesto: return "Despesas com protesto";
    case toRetornoDespesasSustacaoProtesto: return "Despesas com sustação de protesto";
    case toRetornoProtestoOuSustacaoEstornado: return "Protesto ou sustação estornado";
    case toRetornoDebitoTarifas: return "Débito de tarifas";
    case toRetornoOutrasOcorrencias: return "Outra ocorrência de retorno";
    // A value without a case of its own ends up here, so a new occurrence type still prints, with
    // this general text, until it gets a case above.
    default: return "Outra ocorrência não identificada";
    }
}

// Serves both the CEDENTE and the SACADO block, whose headings Titulo writes first. The name line
// is written in each case, even with blank data, while the address and bank lines depend on their
// content.
void Pessoa(TStrings& r, const TslPessoa& p)
{
    switch (p.TipoInscricao) {
    case tiPessoaFisica:
        r.Add(" Nome / CPF      : " + p.Nome + " / " + AplicarMascara("!###\\.###\\.###\\.###\\-##;0; ", p.NumeroCPFCGC));
        break;
    case tiPessoaJuridica:
        // In the mask a backslash makes the next character a literal, so the number is expected as
        // bare digits: 11222333444455 prints as 11.222.333/4444-55.
        r.Add(" Nome / CNPJ     : " + p.Nome + " / " + AplicarMascara("!##\\.###\\.###\\/####\\-##;0; ", p.NumeroCPFCGC));
        break;
    default:
        // With no known kind of registration there is no mask to choose, so the number is shown as
        // it is stored.
        r.Add(" Nome / Inscrição: " + p.Nome + " / " + p.NumeroCPFCGC);
    }
    const TslEndereco& e = p.Endereco;
    // The parts are joined only to test them together: one filled part is enough for the line. The
    // separators are fixed, so an address holding just a city still shows the dashes around it.
    if (!Vazio(e.Rua + e.Numero + e.Complemento + e.Bairro + e.Cidade + e.Estado.str() + e.CEP.str()))
        r.Add(" Endereço        : " + e.Rua + " " + e.Numero + " " + e.Complemento + " - " + e.Bairro + " - " +
              e.Cidade + " - " + e.Estado.str() + " - " + AplicarMascara("#####\\-##;0; ", e.CEP));
    const TslContaBancaria& c = p.ContaBancaria;
    // The bank code alone decides this line. A branch or account number filled in without a bank
    // code is not reported.
    if (!Vazio(c.Banco.Codigo()))
        r.Add(" Banco/Ag./Conta : " + c.Banco.Codigo() + "-" + c.Banco.Digito() + " - " + c.Banco.Nome() + " / " +
              Trim(c.CodigoAgencia) + " / " + Trim(c.NumeroConta) + "-" + Trim(c.DigitoConta));
}

// Appends one slip to the report, in a fixed order. The occurrence, the document value and the two
// party blocks are written for every slip; the other fields appear only when they hold something,
// so two slips can give blocks of different length.
void Titulo(TStrings& r, const TslTitulo& t)
{
    // A date whose value is zero means "not set" and is left out, instead of being printed as the
    // day that zero stands for.
    auto data = [&](const char* rotulo, TDateTime d) { if (d.Value() != 0.0) r.Add(rotulo + DateToStr(d)); };
    auto texto = [&](const char* rotulo, const std::string& s) { if (!Vazio(s)) r.Add(rotulo + s); };
    r.Add("");
    r.Add(std::string("Tipo ocorrência  : ") + TextoOcorrencia(t.TipoOcorrencia));
    texto("Motivo rejeição  : ", t.MotivoRejeicaoComando);
    texto("Seu número       : ", t.SeuNumero);
    // The check digit is calculated only when the account's flag is 1 and there is a number to go
    // with it. With any other flag value the number is printed alone.
    if (!Vazio(t.NossoNumero))
        r.Add("Nosso número     : " + t.NossoNumero +
              (t.Cedente.ContaBancaria.ImprimirDigitoBoleto == 1 ? "-" + t.CalcularDigitoNossoNumero() : std::string()));
    texto("Carteira         : ", t.Carteira);
    texto("Número documento : ", t.NumeroDocumento);
    data("Data documento   : ", t.DataDocumento);
    data("Data vencimento  : ", t.DataVencimento);
    data("Data ocorrência  : ", t.DataOcorrencia);
    data("Data crédito     : ", t.DataCredito);
    r.Add("Valor documento  : " + Valor(t.ValorDocumento));
    // The test reads the scaled integer behind the Currency, so no rounding is involved. Zero and
    // negative amounts are both left out, here and in the similar tests below.
    if (t.ValorDespesaCobranca.scaled > 0) r.Add("Despesa cobrança : " + Valor(t.ValorDespesaCobranca));
    data("Abatimento até   : ", t.DataAbatimento);
    if (t.ValorAbatimento.scaled > 0) r.Add("Valor abatimento : " + Valor(t.ValorAbatimento));
    // One stored amount has two readings. With a discount date it is labelled as a value per day,
    // after the line with the limit date; without one it is a single discount. The figure itself
    // is the same in both branches.
    if (t.ValorDesconto.scaled > 0) {
        if (t.DataDesconto.Value() != 0.0) {
            r.Add("Desconto até     : " + DateToStr(t.DataDesconto));
            r.Add("Vr. desconto/dia : " + Valor(t.ValorDesconto));
        } else {
            r.Add("Valor desconto   : " + Valor(t.ValorDesconto));
        }
    }
    // Same choice as for the discount: the presence of the starting date decides whether the
    // amount is labelled as interest per day or as one total.
    if (t.ValorMoraJuros.scaled > 0) {
        if (t.DataMoraJuros.Value() != 0.0) {
            r.Add("Juros a partir de: " + DateToStr(t.DataMoraJuros));
            r.Add("Valor juros/dia  : " + Valor(t.ValorMoraJuros));
        } else {
            r.Add("Valor mora/juros : " + Valor(t.ValorMoraJuros));
        }
    }
    if (t.ValorOutrosCreditos.scaled > 0) r.Add("Outros acréscimos: " + Valor(t.ValorOutrosCreditos));
    if (t.ValorIOF.scaled > 0) r.Add("Valor IOF        : " + Valor(t.ValorIOF));
    if (t.DataCredito.Value() != 0.0) {
        // The net credit is worked out on the scaled integers, which share one scale, so the sum
        // is exact. A document of 100.00 with a charge of 2.50, a discount of 5.00 and interest of
        // 1.00 gives 93.50. ValorOutrasDespesas is subtracted too, although it has no line of its
        // own in the report.
        Currency credito{t.ValorDocumento.scaled - t.ValorDespesaCobranca.scaled - t.ValorAbatimento.scaled -
                         t.ValorDesconto.scaled + t.ValorMoraJuros.scaled + t.ValorOutrosCreditos.scaled -
                         t.ValorOutrasDespesas.scaled};
        r.Add("Valor do crédito : " + Valor(credito));
    }
    data("Protestar em     : ", t.DataProtesto);
    data("Baixar em        : ", t.DataBaixa);
    r.Add("CEDENTE");
    Pessoa(r, t.Cedente);
    if (!Vazio(t.Cedente.CodigoCedente + t.Cedente.DigitoCodigoCedente))
        r.Add(" Código cedente  : " + Trim(t.Cedente.CodigoCedente) + "-" + Trim(t.Cedente.DigitoCodigoCedente));
    r.Add("SACADO");
    Pessoa(r, t.Sacado);
    std::string instrucoes;
    // The instructions are joined into one text with line breaks inside and passed to a single Add
    // call. An empty list leaves the text empty, and then the heading is dropped as well.
    for (const auto& l : t.Instrucoes.Lines()) instrucoes += l + "\r\n";
    if (!Vazio(instrucoes)) {
        r.Add("<INSTRUÇÕES>     :");
        r.Add(instrucoes);
    }
    r.Add("");
    r.Add(std::string(80, '-'));
}

} // namespace

// Builds the report from the batch as it stands and changes nothing in it, so it can be called
// after GerarRemessa or LerRetorno, or with no slips at all, which leaves just the header and any
// notices.
TStrings TslCobranca::GerarRelatorio() const
{
    TStrings r;
    r.Add(std::string(80, '='));
    r.Add("");
    r.Add("Nome do arquivo  : " + NomeArquivo);
    r.Add("Número do arquivo: " + std::to_string(NumeroArquivo));
    r.Add("Data do arquivo  : " + DateTimeToStr(DataArquivo));
    // Indexed directly by the enum value: the texts must stay in the order of the enumerators, and
    // a new layout needs its text here or the index runs past the end.
    static const char* const layouts[] = {"CNAB240", "CNAB400", "Outro"};
    r.Add(std::string("Layout do arquivo: ") + layouts[LayoutArquivo]);
    // The same rule holds for this table and the movement types.
    static const char* const movimentos[] = {"Remessa", "Retorno", "Remessa - Teste", "Retorno - Teste", "Outro"};
    r.Add(std::string("Tipo de movimento: ") + movimentos[TipoMovimento]);
    r.Add("");
    r.Add(std::string(80, '='));
    // LerRetorno clears this list before it reads, so the entries do not pile up from one return
    // file to the next.
    if (ErrosRetorno.Count() > 0) {
        r.Add("Detalhes não lidos:");
        for (const auto& e : ErrosRetorno.Lines()) r.Add("  " + e);
        r.Add(std::string(80, '='));
    }
    // Both GerarRemessa and LerRetorno clear this list at their start, so cuts noted for an
    // earlier batch do not show up here.
    if (TextosCortados.Count() > 0) {
        r.Add("Textos cortados na remessa:");
        for (const auto& e : TextosCortados.Lines()) r.Add("  " + e);
        r.Add(std::string(80, '='));
    }
    for (int i = 0; i < Titulos.Count(); ++i) Titulo(r, Titulos[i]);
    return r;
}

} // namespace korvo
