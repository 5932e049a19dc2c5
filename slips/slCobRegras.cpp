#include "slips/slCobRegras.h"

namespace korvo {

void TslBancoBase::FormatarBoleto(const TslTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                                  std::string& ANossoNumero, std::string& ACarteira,
                                  std::string& AEspecieDocumento, std::string& AUsoBanco) const
{
    TslTextosBoleto x{AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco};
    Formatar(ATitulo, x);
    AAgenciaCodigoCedente = x.AgenciaCodigoCedente;
    ANossoNumero = x.NossoNumero;
    ACarteira = x.Carteira;
    AEspecieDocumento = x.EspecieDocumento;
    AUsoBanco = x.UsoBanco;
}

bool TslBancoBase::GerarRemessa(TslCobranca&, TStrings&) const
{
    if (arquivos_ == Arquivos::Recusa)
        throw Exception(FormatMsg("Geração de arquivo remessa não está disponível para o banco %s - %s",
                                  {codigo_, nome_}));
    return false;
}

bool TslBancoBase::LerRetorno(TslCobranca&, const TStrings&) const
{
    if (arquivos_ == Arquivos::Recusa)
        throw Exception(FormatMsg("Processamento de arquivo retorno não está disponível para o banco %s - %s",
                                  {codigo_, nome_}));
    return false;
}

namespace regras {

std::string P(const std::string& s)
{
    int r = std::stoi(CalcularModulo11(s, 7, true));
    if (r == 1) return "P";
    if (r == 0) return "0";
    return std::to_string(11 - r);
}

std::string YY()
{
    return FormatDateTime("yy", Now());
}

std::string CedenteW(const TslTitulo& t)
{
    const std::string& c = t.Cedente.CodigoCedente;
    return Z(c, c.size() >= 8 ? static_cast<int>(c.size()) : 7);
}

std::string DvCarteiraNossoNumero11(const TslTitulo& t)
{
    return P(Z(t.Carteira, 2) + Z(t.NossoNumero, 11));
}

std::string CampoLivreAgenciaCarteiraConta(const TslTitulo& t)
{
    return Z(Conta(t).CodigoAgencia, 4) + Z(t.Carteira, 2) + Z(t.NossoNumero, 11) + Z(Conta(t).NumeroConta, 7) + "0";
}

void TextosAgenciaCarteiraConvenio(const TslTitulo& t, const std::string& dv, TslTextosBoleto& x)
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 5) + "/" + Z(t.Cedente.CodigoCedente, 8) + t.Cedente.DigitoCodigoCedente;
    x.NossoNumero = Z(c.CodigoAgencia, 4) + Z(c.DigitoAgencia, 1) + "/" + Z(t.Carteira, 3) + "/" + Z(t.NossoNumero, 10) + "-" + dv;
    x.Carteira = Z(t.Carteira, 3);
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

void TextosCarteiraNossoNumero11(const TslTitulo& t, const std::string& dv, TslTextosBoleto& x)
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "-" + c.DigitoAgencia + "/" + CedenteW(t) + "-" +
                             t.Cedente.DigitoCodigoCedente;
    x.NossoNumero = Z(t.Carteira, 2) + "/" + Z(t.NossoNumero, 11) + "-" + dv;
    x.Carteira = Z(t.Carteira, 2);
    x.EspecieDocumento = "DM";
    x.UsoBanco = c.UsoBanco;
}

std::string DvBradesco(const TslTitulo& t)
{
    const auto& c = Conta(t);
    if (c.BancoCorrespondente == "320")
        return P(Z(t.Carteira, 2) + Z(c.CodigoAgenciaCorrespondente, 2) + Z(t.NossoNumero, 9));
    if (c.BancoCorrespondente == "422")
        return P(Z(t.Carteira, 2) + YY() + Z(t.NossoNumero, 8) + MV(Z(t.NossoNumero, 8)));
    return P(Z(t.Carteira, 2) + Z(t.NossoNumero, 11));
}

std::string CampoLivreBradesco(const TslTitulo& t)
{
    const auto& c = Conta(t);
    std::string base = Z(c.CodigoAgencia, 4) + Z(t.Carteira, 2);
    if (c.BancoCorrespondente == "229" || c.BancoCorrespondente == "707")
        return base + Z(t.NossoNumero, 11) + Z(t.Cedente.CodigoCedente, 7) + "0";
    if (c.BancoCorrespondente == "422")
        return base + YY() + Z(t.NossoNumero, 8) + MV(Z(t.NossoNumero, 8)) + Z(c.NumeroConta, 7) + "0";
    return base + Z(t.NossoNumero, 11) + Z(c.NumeroConta, 7) + "0";
}

std::string DvAgenciaCarteiraNossoNumero(const TslTitulo& t)
{
    return M10(Z(Conta(t).CodigoAgencia, 4) + Z(t.Carteira, 3) + Z(t.NossoNumero, 10));
}

std::string CampoLivreAgenciaCarteiraConvenio(const TslTitulo& t)
{
    return Z(Conta(t).CodigoAgencia, 4) + Z(t.Carteira, 3) + Z(t.Cedente.CodigoConvenio, 7) +
           Z(t.NossoNumero, 10) + DvAgenciaCarteiraNossoNumero(t);
}

std::string DvNossoNumeroAgenciaConta(const TslTitulo& t)
{
    return M10(Z(t.NossoNumero, 15) + Z(Conta(t).CodigoAgencia, 4) + Z(Conta(t).NumeroConta, 7));
}

void UsoBanco7(const TslTitulo& t, TslTextosBoleto& x)
{
    if (!Trim(Conta(t).UsoBanco).empty()) x.UsoBanco = Z(Conta(t).UsoBanco, 7);
}

} // namespace regras
} // namespace korvo

#include "core/CodePage.h"

namespace korvo::arquivo {

std::string Valor(Currency v, int width, const TslTitulo& t, const std::string& campo)
{
    int64_t c = Centavos(v);
    std::string d = std::to_string(c < 0 ? -c : c);
    auto recusa = [&](const std::string& porque) {
        throw Exception(FormatMsg("Título de Nosso Número %s / Seu Número %s: o %s (%s) %s",
                                  {t.NossoNumero, t.SeuNumero, campo, FormatFloat("#,##0.00", v.ToDouble()), porque}));
    };
    if (c < 0) recusa("é negativo");
    if (d.size() > static_cast<size_t>(width))
        recusa("não cabe nas " + std::to_string(width) + " posições do campo");
    return std::string(static_cast<size_t>(width) - d.size(), '0') + d;
}

std::string Data6(TDateTime d) { return d.Value() == 0.0 ? Zeros(6) : FormatDateTime("ddmmyy", d); }
std::string Data8(TDateTime d) { return d.Value() == 0.0 ? Zeros(8) : FormatDateTime("ddmmyyyy", d); }
std::string Hora6(TDateTime d) { return FormatDateTime("hhnnss", d); }

std::string CodigoBanco(const TslTitulo& t) { return FormatarCampo(t.Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0'); }

std::string Campo(const std::string& linha, int pos, int width)
{
    size_t p = static_cast<size_t>(pos - 1);
    if (pos < 1 || p >= linha.size()) return {};
    return linha.substr(p, static_cast<size_t>(width));
}

std::string CampoTexto(const std::string& linha, int pos, int width) { return Cp1252ToUtf8(Campo(linha, pos, width)); }

int64_t CampoInteiro(const std::string& linha, int pos, int width)
{
    std::string s = Campo(linha, pos, width);
    bool ok = s.size() == static_cast<size_t>(width) && width > 0;
    for (char c : s) ok = ok && c >= '0' && c <= '9';
    if (!ok)
        throw EConvertError(FormatMsg("o campo numérico das posições %s a %s não contém só dígitos: '%s'",
                                      {std::to_string(pos), std::to_string(pos + width - 1), s}));
    int64_t v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

void ConfereTamanho(const std::string& linha, size_t tamanho)
{
    if (linha.size() < tamanho)
        throw EConvertError(FormatMsg("o registro de detalhe tem %s posições; o layout tem %s",
                                      {std::to_string(linha.size()), std::to_string(tamanho)}));
}

void LerDetalhe(TslCobranca& ACobranca, int indice, const std::function<void()>& ler)
{
    try {
        ler();
    } catch (const Exception& e) {
        ACobranca.ErrosRetorno.Add("Linha " + std::to_string(indice + 1) + ": " + e.Message());
    }
}

Currency CampoValor(const std::string& linha, int pos, int width) { return DeCentavos(CampoInteiro(linha, pos, width)); }

Currency CampoValorAparado(const std::string& linha, int pos, int width)
{
    std::string s = Campo(linha, pos, width);
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    std::string d = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    bool ok = !d.empty() && s.size() == static_cast<size_t>(width);
    for (char c : d) ok = ok && c >= '0' && c <= '9';
    if (!ok)
        throw EConvertError(FormatMsg("o campo numérico das posições %s a %s não contém só dígitos: '%s'",
                                      {std::to_string(pos), std::to_string(pos + width - 1), s}));
    return DeCentavos(CampoInteiro(d, 1, static_cast<int>(d.size())));
}

namespace {
// A routine confirmation or write-off carries no date: zeros or blanks.
bool SemData(const std::string& s)
{
    bool zeros = true, brancos = true;
    for (char c : s) {
        zeros = zeros && c == '0';
        brancos = brancos && c == ' ';
    }
    return !s.empty() && (zeros || brancos);
}
TDateTime Data(const std::string& s, int dia, int mes, int ano)
{
    TDateTime d;
    if (!TryEncodeDate(ano, mes, dia, d)) throw EConvertError("'" + s + "' is not a valid date");
    return d;
}
} // namespace

TDateTime CampoData6(const std::string& linha, int pos)
{
    std::string s = Campo(linha, pos, 6);
    if (SemData(s)) return TDateTime();
    CampoInteiro(linha, pos, 6);
    int ano = static_cast<int>(CampoInteiro(s, 5, 2));
    return Data(s, static_cast<int>(CampoInteiro(s, 1, 2)), static_cast<int>(CampoInteiro(s, 3, 2)),
                ano > 69 ? 1900 + ano : 2000 + ano);
}

TDateTime CampoData8(const std::string& linha, int pos)
{
    std::string s = Campo(linha, pos, 8);
    if (SemData(s)) return TDateTime();
    CampoInteiro(linha, pos, 8);
    return Data(s, static_cast<int>(CampoInteiro(s, 1, 2)), static_cast<int>(CampoInteiro(s, 3, 2)),
                static_cast<int>(CampoInteiro(s, 5, 4)));
}

} // namespace korvo::arquivo
