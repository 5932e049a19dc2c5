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

std::string Valor(Currency v, int width)
{
    return FormatarCampo(std::to_string(Centavos(v)), width, false, '0');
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

int64_t CampoInteiro(const std::string& linha, int pos, int width) { return StrToInt64Campo(Campo(linha, pos, width)); }

Currency CampoValor(const std::string& linha, int pos, int width)
{
    return DeCentavos(StrToInt64Campo(Campo(linha, pos, width)));
}

namespace {
bool SoZeros(const std::string& s)
{
    for (char c : s)
        if (c != '0') return false;
    return !s.empty();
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
    if (SoZeros(s)) return TDateTime();
    int ano = static_cast<int>(StrToInt64Campo(Campo(s, 5, 2)));
    return Data(s, static_cast<int>(StrToInt64Campo(Campo(s, 1, 2))), static_cast<int>(StrToInt64Campo(Campo(s, 3, 2))),
                ano > 69 ? 1900 + ano : 2000 + ano);
}

TDateTime CampoData8(const std::string& linha, int pos)
{
    std::string s = Campo(linha, pos, 8);
    if (SoZeros(s)) return TDateTime();
    return Data(s, static_cast<int>(StrToInt64Campo(Campo(s, 1, 2))), static_cast<int>(StrToInt64Campo(Campo(s, 3, 2))),
                static_cast<int>(StrToInt64Campo(Campo(s, 5, 4))));
}

} // namespace korvo::arquivo
