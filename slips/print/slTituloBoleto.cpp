// The slip's fills of its four printed layouts.
#include <QString>

#include "slips/print/slBoleto021.h"
#include "slips/print/slBoleto104.h"
#include "slips/print/slBoleto5.h"
#include "slips/print/slBoleto5SemRegistro.h"
#include "slips/engine/slCobranca.h"

namespace korvo {

namespace {

// How each layout fills a point where the layouts differ.
enum class Agencia { PorBanco, AgenciaCedente, SoCedente };
enum class Fiduciario { TresLinhas, Nenhuma, DuasLinhas };
enum class Logo { PorBanco, Proprio, Generico };
enum class LocalCaption { PorBanco, Simples, Desenho, Hsbc };
enum class LocalTexto { PorBanco, Desenho, Oito };
// The unregistered layout's payer's receipt has address labels of its own.
enum class Endereco { RegraA, ReciboProprio };
enum class LinhaRecibo { RegraY, Sempre, Nenhuma };
enum class CaptionInstrucoes { RegraI, Caixa };
enum class Moeda { PorBanco, Reais, Real };
enum class Baixa { PorBanco, Sempre, Vazio };

struct Regras {
    TslModeloLayout modelo;
    Agencia agencia;
    bool digitoNossoNumero;     // own-number digit when the account asks for it
    bool instrucoes329Antes;    // bank 329 puts its own lines first
    Fiduciario fiduciario;
    bool tituloSemRegistro;
    Logo logo;
    LocalCaption localCaption;
    bool codigoPorBanco;
    LocalTexto localTexto;
    Endereco endereco;
    LinhaRecibo linhaRecibo;
    CaptionInstrucoes captionInstrucoes;
    bool documento;             // kind, acceptance and processing date printed
    Moeda moeda;
    bool excecao341;            // unregistered 341 hides the value column
    Baixa baixa;
    bool qrCode;
};

const Regras kRegras[] = {
    {TslModeloLayout::Boleto, Agencia::PorBanco, true, true, Fiduciario::TresLinhas, false, Logo::PorBanco,
     LocalCaption::PorBanco, true, LocalTexto::PorBanco, Endereco::RegraA, LinhaRecibo::RegraY,
     CaptionInstrucoes::RegraI, true, Moeda::PorBanco, true, Baixa::PorBanco, true},
    {TslModeloLayout::Boleto104, Agencia::AgenciaCedente, true, false, Fiduciario::TresLinhas, false, Logo::Proprio,
     LocalCaption::Simples, false, LocalTexto::Desenho, Endereco::RegraA, LinhaRecibo::Sempre,
     CaptionInstrucoes::Caixa, true, Moeda::Reais, false, Baixa::Sempre, false},
    {TslModeloLayout::Boleto021, Agencia::AgenciaCedente, true, false, Fiduciario::Nenhuma, false, Logo::Proprio,
     LocalCaption::Desenho, false, LocalTexto::Oito, Endereco::RegraA,
     LinhaRecibo::RegraY, CaptionInstrucoes::RegraI, true, Moeda::Reais, false, Baixa::Sempre, false},
    {TslModeloLayout::SemRegistro, Agencia::SoCedente, false, false, Fiduciario::DuasLinhas, true, Logo::Generico,
     LocalCaption::Hsbc, false, LocalTexto::Desenho, Endereco::ReciboProprio, LinhaRecibo::Nenhuma,
     CaptionInstrucoes::RegraI, false, Moeda::Real, false, Baixa::Vazio, false},
};

const Regras& RegrasDe(TslModeloLayout m)
{
    for (const auto& r : kRegras)
        if (r.modelo == m) return r;
    return kRegras[0];
}

// Logo of each bank; the name label stays over the logo for the first two.
struct LogoBanco { const char* banco; const char* chave; bool mantemNome; };
const LogoBanco kLogos[] = {
    {"399", "", true},         {"356", "Real", true},     {"748", "Sicredi", false}, {"341", "Itau", false},
    {"653", "Voiter", false},  {"033", "Santander", false}, {"246", "ABC", false},   {"756", "Sicoob", false},
    {"707", "Daycoval", false}, {"224", "Fibra", false},  {"212", "Original", false}, {"643", "Pine", false},
    {"329", "QI", false},      {"604", "Industrial", false}, {"457", "UY3", false},  {"094", "Finaxis", false},
    {"274", "BMP", false},     {"133", "Cresol", false},  {"336", "C6Bank", false},  {"208", "BTG", false},
    {"637", "Sofisa", false}};

std::string Maiusculas(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

std::string Data(TDateTime d) { return d.Value() == 0.0 ? std::string() : FormatDateTime("dd/mm/yyyy", d); }

std::string Valor(Currency v) { return FormatFloat("#,##0.00", v.ToDouble()); }
std::string ValorMoeda(Currency v) { return "R$ " + FormatFloat("#,##0.00", v.ToDouble()); }
std::string Positivo(Currency v) { return v.scaled > 0 ? Valor(v) : std::string(); }

std::string Digitos(const std::string& s)
{
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// A mask over the number's digits, so that punctuation stored with it cannot
// shift them. A number stored without its leading zeros gets them back; one
// longer than the mask is printed as it is rather than losing digits.
std::string Mascara(const std::string& mascara, size_t largura, const std::string& n)
{
    std::string d = Digitos(n);
    if (d.empty() || d.size() > largura) return d;
    return AplicarMascara(mascara, std::string(largura - d.size(), '0') + d);
}
std::string Cpf(const std::string& n) { return Mascara("!000\\.000\\.000\\-00;0; ", 11, n); }
std::string Cnpj(const std::string& n) { return Mascara("!00\\.000\\.000\\/0000\\-00;0; ", 14, n); }
std::string Cep(const std::string& n) { return Mascara("00000-000;0; ", 8, n); }

class Preenchimento {
public:
    Preenchimento(TslTitulo& t, TslLayoutBoleto& l, const Regras& r)
        : t_(t), l_(l), r_(r), conta_(t.Cedente.ContaBancaria), banco_(FormatarCampo(conta_.Banco.Codigo(), 3, false, '0'))
    {
    }

    void Executar()
    {
        Textos();
        Instrucoes();
        if (r_.tituloSemRegistro)
            l_.Title = "Cobrança - " + t_.NumeroDocumento + " - " + nome_ + " - Sacado: " + t_.Sacado.Nome;
        else
            l_.Title = " Cobrança - " + t_.NumeroDocumento + "  " + nome_ + " - Sacado: " + t_.Sacado.Nome;
        TslLayoutBoleto::Habilitar(l_.QRBandComprovanteEntrega, t_.ImprimeComprovanteEntrega == aSim);
        TslLayoutBoleto::Habilitar(l_.QRFichaRegistro, t_.ImprimeFichaRegistro == tSim);
        if (t_.ImprimeComprovanteEntrega == aSim) Entrega();
        Ficha("");
        if (t_.ImprimeFichaRegistro == tSim) Ficha("2");
        Ficha("3");
    }

private:
    void Set(const std::string& nome, const std::string& texto)
    {
        if (TReportItem* it = l_.Controle(nome)) it->Caption = texto;
    }
    TReportItem* Ctl(const std::string& nome) { return l_.Controle(nome); }
    void Fonte(const std::string& nome, double pontos)
    {
        if (TReportItem* it = Ctl(nome)) it->Font.size = pontos;
    }
    void Ocultar(const std::string& nome)
    {
        if (TReportItem* it = Ctl(nome)) { it->Caption.clear(); it->Visible = false; }
    }

    void Textos()
    {
        const std::string& nn = t_.NossoNumero;
        agencia_ = r_.agencia == Agencia::SoCedente || (r_.agencia == Agencia::PorBanco && banco_ == "399")
                       ? t_.Cedente.CodigoCedente
                       : conta_.CodigoAgencia + "/" + t_.Cedente.CodigoCedente;
        double v = 0;
        if (nn.empty()) throw Exception("Nosso Número em branco ou Inválido (" + nn + ")!");
        if (!TryStrToFloat(nn, v)) throw EConvertError("'" + nn + "' is not a valid floating point value");
        if (v == 0) throw Exception("Nosso Número em branco ou Inválido (" + nn + ")!");
        nosso_ = r_.digitoNossoNumero && conta_.ImprimirDigitoBoleto == 1 ? nn + "-" + t_.CalcularDigitoNossoNumero() : nn;
        carteira_ = t_.Carteira;
        especie_.clear();
        uso_.clear();
        cip_ = conta_.CIP;
        if (auto a = CreateBankAdapter("TslBanco" + banco_))
            NoTitulo(t_, [&] { a->FormatarBoleto(t_, agencia_, nosso_, carteira_, especie_, uso_); });
        nome_ = conta_.Banco.Nome();
        // The bar code first: it also sets the ASBACE key that bank 021 prints.
        auto cb = t_.CodigoBarra();
        linha_ = cb->LinhaDigitavel();
        barras_ = cb->Imagem();
        if (barras_.isNull()) throw Exception("Código de barras inválido: " + cb->Codigo);
        // The form's margins give the printed bars their quiet zones.
        const int z = TslCobCodBar::ZonaSilencio;
        barras_ = barras_.copy(z, 0, barras_.width() - 2 * z, barras_.height());
    }

    void Instrucoes()
    {
        auto copia = [this] { for (const auto& x : t_.Instrucoes.Lines()) instr_.Add(x); };
        if (r_.instrucoes329Antes && banco_ == "329") copia();
        if (t_.GeraObsevacaoPadraoVariaveis == 1) {
            if (t_.DataProtesto.Value() != 0) instr_.Add("Protestar em " + Data(t_.DataProtesto));
            if (t_.ValorAbatimento.scaled != 0)
                instr_.Add("Conceder abatimento de " + ValorMoeda(t_.ValorAbatimento) + " para pagamento até " +
                           Data(t_.DataAbatimento.Value() != 0 ? t_.DataAbatimento : t_.DataVencimento));
            if (t_.ValorDesconto.scaled != 0)
                instr_.Add("Conceder desconto de " + ValorMoeda(t_.ValorDesconto) +
                           (t_.DataDesconto.Value() != 0 ? " para pagamento até " + Data(t_.DataDesconto) : std::string()));
            if (t_.ValorMoraJuros.scaled != 0)
                instr_.Add("Cobrar juros de " + ValorMoeda(t_.ValorMoraJuros) + " por dia de atraso" +
                           (t_.DataMoraJuros.Value() != 0 ? " para pagamento a partir de " + Data(t_.DataMoraJuros)
                                                          : std::string()));
        }
        if (!(r_.instrucoes329Antes && banco_ == "329")) copia();
        if (conta_.BancoCorrespondente == "320" && r_.fiduciario != Fiduciario::Nenhuma) {
            const TslCedente& c = t_.Cedente;
            const TslEndereco& e = c.Endereco;
            if (r_.fiduciario == Fiduciario::TresLinhas)
                instr_.Add("Titulo cedido fiduciariamente, não pagar diretamente a " + c.RazaoSocial);
            instr_.Add(c.RazaoSocial + " CNPJ: " + c.NumeroCPFCGC);
            instr_.Add(e.Rua + ", " + e.Numero + " - " + e.CEP.str() + " " + e.Bairro + " " + e.Cidade + " " + e.Estado.str());
        }
    }

    // Rule of the bank name and logo; returns the name the captions use.
    void NomeELogo(const std::string& p)
    {
        const std::string nomeLabel = "txtNomeBanco" + p;
        for (const auto& chave : l_.Logos())
            if (TReportItem* img = Ctl(TslLayoutBoleto::NomeLogo(chave, p))) { img->Picture = QImage(); img->Visible = false; }
        auto mostra = [&](const std::string& chave) {
            if (TReportItem* img = Ctl(TslLayoutBoleto::NomeLogo(chave, p))) {
                img->Picture = TslLayoutBoleto::PicturaLogo(chave);
                img->Visible = true;
            }
        };
        Set(nomeLabel, nome_);
        if (r_.logo == Logo::Proprio) {
            mostra(l_.Logos().front());
            Set(nomeLabel, "");
            if (p != "Entrega") Fonte(nomeLabel, 15);
            return;
        }
        if (r_.logo == Logo::Generico) {
            mostra("");
            return;
        }
        for (const auto& x : kLogos)
            if (banco_ == x.banco) {
                mostra(x.chave);
                if (!x.mantemNome) Set(nomeLabel, "");
                return;
            }
        if (banco_ == "594") {
            Set(nomeLabel, "ASA");
            if (TReportItem* it = Ctl(nomeLabel)) {
                it->Font.size = 19;
                it->Top = PxMm(p.empty() ? 4 : p == "2" ? 1 : 5);
            }
        } else {
            Fonte(nomeLabel, banco_ == "004" ? 8 : 10);
        }
    }

    std::string NomeExibido() const { return banco_ == "594" ? "ASA" : nome_; }

    void CaptionLocal(const std::string& p)
    {
        std::string c;
        switch (r_.localCaption) {
        case LocalCaption::Desenho: return;
        case LocalCaption::Simples: c = "Local de Pagamento"; break;
        case LocalCaption::Hsbc: c = "Local de Pagamento (Pagar preferencialmente em agência do HSBC)"; break;
        case LocalCaption::PorBanco: {
            const std::string& corr = conta_.BancoCorrespondente;
            if (banco_ == "341") c = "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)";
            else if (banco_ == "399") c = "Local de Pagamento (Pagar preferencialmente em agência do HSBC)";
            else if (banco_ == "409") c = "Local de Pagamento:   Até o vencimento pagável em qualquer Banco.";
            else if (banco_ == "001" || banco_ == "329") c = "Local de Pagamento";
            else if (banco_ == "237" && (corr == "229" || corr == "707")) c = "Local de Pagamento";
            else c = "Local de Pagamento (Pagável preferencialmente em qualquer Agência " + NomeExibido() + ")";
            break;
        }
        }
        Set("lblLocalPagamento" + p, c);
    }

    std::string CodigoBanco(const std::string& p) const
    {
        if (r_.codigoPorBanco) {
            const std::string& corr = conta_.BancoCorrespondente;
            if (banco_ == "237" && corr == "229") return "237-2";
            if (banco_ == "237" && corr == "707") return "237-4";
            if (banco_ == "748") return "748-X";
            if (banco_ == "329") return "329-8";
            if (banco_ == "208") return "208-1";
            if (banco_ == "094") return p == "Entrega" ? "094-9" : "094-1";
        }
        return conta_.Banco.Codigo() + "-" + conta_.Banco.Digito();
    }

    void TextoLocal(const std::string& p)
    {
        Set("txtLocalPagamento" + p, banco_ == "409" && r_.localTexto == LocalTexto::PorBanco ? t_.LocalPagamento
                                                                                            : Maiusculas(t_.LocalPagamento));
        if (r_.localTexto == LocalTexto::Oito) Fonte("txtLocalPagamento" + p, 8);
        if (r_.localTexto != LocalTexto::PorBanco) return;
        bool sete = banco_ == "001" || (p == "Entrega" && banco_ == "637");
        Fonte("txtLocalPagamento" + p, sete ? 7 : 8);
    }

    std::string TextoMoeda() const
    {
        if (r_.moeda == Moeda::Real || (r_.moeda == Moeda::PorBanco && banco_ == "399")) return "REAL";
        return "R$";
    }

    void Entrega()
    {
        const std::string p = "Entrega";
        NomeELogo(p);
        CaptionLocal(p);
        Set("txtCodigoBanco" + p, CodigoBanco(p));
        TextoLocal(p);
        Set("txtDataVencimento" + p, Data(t_.DataVencimento));
        Set("txtNomeCedente" + p, NomeCedente());
        Set("txtAgenciaCodigoCedente" + p, agencia_);
        Set("txtNumeroDocumento" + p, t_.NumeroDocumento);
        Set("txtDataProcessamento" + p, Data(korvo::Date()));
        Set("txtNossoNumero" + p, nosso_);
        Set("txtEspecieMoeda" + p, TextoMoeda());
        Set("txtValorDocumento" + p, Valor(t_.ValorDocumento));
        Set("txtSacadoNome" + p, Maiusculas(t_.Sacado.Nome));
    }

    std::string NomeCedente() const
    {
        const std::string nome = Maiusculas(t_.Cedente.Nome);
        return conta_.BancoCorrespondente == "707" ? nome + " / BANCO DAYCOVAL S.A" : nome;
    }

    // Every form names the beneficiary with its CNPJ or CPF and its address (Lei 12.039/2009).
    std::string TextoCedente() const
    {
        const TslCedente& c = t_.Cedente;
        const size_t n = Digitos(c.NumeroCPFCGC).size();
        if (n == 0 && c.TipoInscricao != tiOutro) return NomeCedente();
        // A number longer than a CPF is a CNPJ whatever the kind says (the kind defaults to person).
        std::string doc = c.TipoInscricao == tiOutro                                 ? c.NumeroCPFCGC
                          : c.TipoInscricao == tiPessoaJuridica || n > 11 ? "CNPJ: " + Cnpj(c.NumeroCPFCGC)
                                                                          : "CPF: " + Cpf(c.NumeroCPFCGC);
        return doc.empty() ? NomeCedente() : NomeCedente() + "      " + doc;
    }

    // The address line the beneficiary gave, or one made of its postal address.
    std::string TextoEnderecoCedente() const
    {
        const TslCedente& c = t_.Cedente;
        if (!Trim(c.EnderecoCedente).empty()) return c.EnderecoCedente;
        const TslEndereco& e = c.Endereco;
        auto junta = [](std::string a, const std::string& sep, const std::string& b) {
            return Trim(b).empty() ? a : Trim(a).empty() ? Trim(b) : a + sep + Trim(b);
        };
        std::string rua = junta(junta(Trim(e.Rua), ", ", e.Numero), " ", e.Complemento);
        std::string cidade = junta(Trim(e.Cidade), "/", e.Estado.str());
        std::string cep = Trim(e.CEP.str()).empty() ? std::string() : "CEP " + Cep(e.CEP);
        return junta(junta(junta(rua, " - ", e.Bairro), " - ", cidade), " - ", cep);
    }

    void EnderecoCedente(const std::string& p)
    {
        TReportItem* nome = Ctl("txtNomeCedente" + p);
        TReportItem* end = Ctl("txtEnderecoCedente" + p);
        TReportItem* cap = Ctl("lblCedente" + p);
        if (!nome || !cap) return;
        const std::string endereco = TextoEnderecoCedente();
        // The own labels hold street and complement; without them the common line shows the address.
        const TslEndereco& e = t_.Cedente.Endereco;
        const bool proprio = r_.endereco == Endereco::ReciboProprio && p.empty() &&
                             !(Trim(e.Rua).empty() && Trim(e.Complemento).empty());
        const bool comEndereco = !endereco.empty() && !proprio;
        // Name top / left, address top and caption top, with and without the address line.
        struct Pos { double nt, nl, et, ct, st, sc; };
        const Pos pos = p.empty() ? Pos{61, 48, 74, 63, 71, 61} : p == "2" ? Pos{59, 48, 72, 61, 68, 59}
                                                                          : Pos{63, 48, 76, 65, 72, 61};
        if (comEndereco) {
            nome->Top = PxMm(pos.nt);
            nome->Left = PxMm(pos.nl);
            cap->Top = PxMm(pos.ct);
            if (end) { end->Top = PxMm(pos.et); end->Visible = true; end->Caption = endereco; }
        } else {
            nome->Top = PxMm(pos.st);
            nome->Left = PxMm(8);
            cap->Top = PxMm(pos.sc);
            if (end) { end->Caption.clear(); end->Visible = false; }
        }
        if (proprio) {
            Set("txtCedenteRuaNumeroComplementoBairro", t_.Cedente.Endereco.Rua);
            Set("txtCedenteCEPEstado", t_.Cedente.Endereco.Complemento);
        }
    }

    void ReciboLinha()
    {
        if (r_.linhaRecibo == LinhaRecibo::Sempre) {
            Set("txtLinhaDigitavel4", linha_);
            return;
        }
        if (r_.linhaRecibo == LinhaRecibo::Nenhuma) return;
        if (t_.Cedente.LinhaDigitavelRecibPagador == "1") {
            Set("txtLinhaDigitavel", linha_);
            if (TReportItem* it = Ctl("txtLinhaDigitavel")) it->Visible = true;
            if (TReportItem* it = Ctl("lblReciboSacado")) it->Visible = false;
            Set("lblReciboPagador", "Recibo Pagador");
            if (TReportItem* it = Ctl("lblReciboPagador")) it->Visible = true;
        } else {
            Ocultar("txtLinhaDigitavel");
            Set("lblReciboSacado", "Recibo do Pagador");
            if (TReportItem* it = Ctl("lblReciboSacado")) it->Visible = true;
            Ocultar("lblReciboPagador");
        }
    }

    std::string TextoInstrucoes(const std::string& p) const
    {
        bool sacador = conta_.BoletoResponsabilidade == "S";
        if (r_.captionInstrucoes == CaptionInstrucoes::Caixa) {
            if (sacador)
                return p == "2" ? "Instruções (Texto de Responsabilidade do Sacador/Avalista.)"
                                : "Instruções (Texto de Responsabilidade do Sacador/Avalista)";
            return "Instruções (Texto de Responsabilidade do Beneficiário)";
        }
        return sacador ? "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do Sacador/Avalista.)"
                       : "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do beneficiário.)";
    }

    void QrCode(const std::string& p)
    {
        TReportItem* img = Ctl("ImgQRCode" + p);
        TReportItem* memo = Ctl("txtInstrucoes" + p);
        if (!r_.qrCode || !img || !memo) return;
        if (t_.EmissaoQrCode.Gerar == 1 && !t_.QRCodePix.QrCode.empty()) {
            QImage qr;
            // The BR Code text goes in as it is: a byte-order mark would make it unreadable to a payer's bank.
            PintarQrCodeBitmap(t_.QRCodePix.QrCode, qr, qrUTF8NoBOM);
            img->Picture = ImagemNitida(qr, 12);
            img->Visible = true;
            memo->Width = PxMm(368);
            memo->Font.size = 6;
        } else {
            img->Picture = QImage();
            img->Visible = false;
            memo->Width = PxMm(502);
            memo->Font.size = 7;
        }
    }

    void Valores(const std::string& p)
    {
        if (r_.excecao341 && banco_ == "341" && t_.CobrancaRegistrada == 0) {
            for (const char* n : {"txtCarteira", "txtValorDescontoAbatimento", "txtValorCobrado", "txtValorMoraMultaB",
                                  "lblOutrasDeducoes", "lblOutrosAcrescimos"})
                Set(n + p, "");
        } else {
            Set("txtCarteira" + p, banco_ == "033" && carteira_ == "101" && r_.modelo == TslModeloLayout::Boleto ? "RCR"
                                                                                                              : carteira_);
            Set("txtValorDescontoAbatimento" + p, Positivo(t_.DescontoAbatimento));
            Set("txtValorCobrado" + p, Positivo(t_.ValorCobrado));
            Set("txtValorMoraMultaB" + p, Positivo(t_.ValorOutrosCreditos));
        }
        Set("txtValorDescontoAbatimentoB" + p, "");
        Set("txtValorMoraMulta" + p, "");
    }

    void Pagador(const std::string& p)
    {
        const TslPessoa& s = t_.Sacado;
        const TslEndereco& e = s.Endereco;
        Set("txtSacadoNome" + p, Maiusculas(s.Nome));
        std::string doc = s.TipoInscricao == tiPessoaFisica     ? "CPF: " + Cpf(s.NumeroCPFCGC)
                          : s.TipoInscricao == tiPessoaJuridica ? "CNPJ: " + Cnpj(s.NumeroCPFCGC)
                                                                : s.NumeroCPFCGC;
        Set("txtSacadoCPFCGC" + p, doc);
        Set("txtSacadoRuaNumeroComplemento" + p, Maiusculas(e.Rua + ", " + e.Numero + "   " + e.Complemento));
        Set("txtSacadoCEPBairroCidadeEstado" + p,
            Maiusculas(Cep(e.CEP) + "    " + e.Bairro + "    " + e.Cidade + "    " + e.Estado.str()));
    }

    void Avalista(const std::string& p)
    {
        const TslPessoa& a = t_.SacadoAvalista;
        if (a.Nome.empty()) {
            Set("lblSacadoAvalista" + p, "");
            Set("txtSacadoAvalistaNome" + p, "");
            Set("txtSacadoAvalistaCPFCGC" + p, "");
            return;
        }
        Set("txtSacadoAvalistaNome" + p, Maiusculas(a.Nome));
        // A person guarantor carries a CPF: the company mask would misplace its digits.
        Set("txtSacadoAvalistaCPFCGC" + p, a.TipoInscricao == tiPessoaFisica ? "CPF: " + Cpf(a.NumeroCPFCGC)
                                                                              : "CNPJ: " + Cnpj(a.NumeroCPFCGC));
    }

    void Ficha(const std::string& p)
    {
        NomeELogo(p);
        if (r_.qrCode) QrCode(p);
        CaptionLocal(p);
        Set("txtCodigoBanco" + p, CodigoBanco(p));
        TextoLocal(p);
        Set("txtDataVencimento" + p, Data(t_.DataVencimento));
        Set("txtNomeCedente" + p, TextoCedente());
        EnderecoCedente(p);
        Set("txtAgenciaCodigoCedente" + p, agencia_);
        if (p.empty()) ReciboLinha();
        Set("lblInstrucoes" + p, TextoInstrucoes(p));
        Set("txtDataDocumento" + p, Data(t_.DataDocumento));
        Set("txtNumeroDocumento" + p, t_.NumeroDocumento);
        Set((p == "2" ? "txtCip" : "txtCIP") + p, cip_);
        if (r_.documento) {
            Set("txtEspecieDocumento" + p, r_.modelo == TslModeloLayout::Boleto && banco_ == "399" ? "PD" : especie_);
            Set("txtAceite" + p, t_.AceiteDocumento == adSim ? "S" : "N");
            Set("txtDataProcessamento" + p, Data(korvo::Date()));
        } else {
            for (const char* n : {"txtEspecieDocumento", "txtAceite", "txtDataProcessamento"}) Set(n + p, "");
        }
        Set("txtNossoNumero" + p, nosso_);
        Set("txtUsoBanco" + p, uso_);
        Set("txtEspecieMoeda" + p, TextoMoeda());
        Set("txtQuantidadeMoeda" + p, "");
        Set("txtValorMoeda" + p, "");
        Set("txtValorDocumento" + p, Valor(t_.ValorDocumento));
        Set("txtInstrucoes" + p, instr_.Text());
        Valores(p);
        Pagador(p);
        bool baixa = r_.baixa == Baixa::Sempre ||
                     (r_.baixa == Baixa::PorBanco && (banco_ != "399" || t_.CobrancaRegistrada != 0));
        Set("txtCodigoBaixa" + p, baixa ? nosso_ : std::string());
        if (p != "2") Avalista(p);
        Set("txtParcela" + p, t_.Parcela);
        if (r_.modelo == TslModeloLayout::Boleto021)
            Set("txtChaveASBACE" + std::string(p.empty() ? "1" : p), "CHAVE ASBACE: " + t_.ChaveASBACE);
        if (p == "3") {
            Set("txtLinhaDigitavel3", linha_);
            l_.CodigoBarras = barras_;
            if (TReportItem* img = Ctl("imgCodigoBarras3")) img->Picture = ImagemNitida(barras_, 4);
        }
    }

    TslTitulo& t_;
    TslLayoutBoleto& l_;
    const Regras& r_;
    const TslContaBancaria& conta_;
    const std::string banco_;
    TStrings instr_;
    std::string agencia_, nosso_, carteira_, especie_, uso_, cip_, nome_, linha_;
    QImage barras_;
};

} // namespace

void TslTitulo::PreencherBoleto(TBoleto& ABoleto) { Preenchimento(*this, ABoleto, RegrasDe(ABoleto.Modelo())).Executar(); }
void TslTitulo::PreencherBoleto104(TBoleto104& ABoleto)
{
    Preenchimento(*this, ABoleto, RegrasDe(ABoleto.Modelo())).Executar();
}
void TslTitulo::PreencherBoleto021(TBoleto021& ABoleto)
{
    Preenchimento(*this, ABoleto, RegrasDe(ABoleto.Modelo())).Executar();
}
void TslTitulo::PreencherBoletoSemRegistro(TBoletoSemRegistro& ABoleto)
{
    Preenchimento(*this, ABoleto, RegrasDe(ABoleto.Modelo())).Executar();
}

std::unique_ptr<TslLayoutBoleto> TslTitulo::CriarLayout()
{
    std::string banco = FormatarCampo(Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0');
    if (banco == "399" && CobrancaRegistrada == 0) {
        auto l = std::make_unique<TBoletoSemRegistro>();
        PreencherBoletoSemRegistro(*l);
        return l;
    }
    if (banco == "104") {
        auto l = std::make_unique<TBoleto104>();
        PreencherBoleto104(*l);
        return l;
    }
    if (banco == "021") {
        auto l = std::make_unique<TBoleto021>();
        PreencherBoleto021(*l);
        return l;
    }
    auto l = std::make_unique<TBoleto>();
    PreencherBoleto(*l);
    return l;
}

} // namespace korvo
