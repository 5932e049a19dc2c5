#include "slips/slCob748.h"

namespace korvo {
using namespace regras;

namespace {
// The issuer code, or the account when the issuer code is all zeros.
std::string CedenteOuConta(const TslTitulo& t)
{
    std::string x = Z(t.Cedente.CodigoCedente, 5);
    return x == "00000" ? Z(Conta(t).NumeroConta, 5) : x;
}
} // namespace

TslBanco748::TslBanco748() : TslBancoBase("748", "SICREDI", Arquivos::Falso) {}

std::string TslBanco748::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    return M11(Z(c.CodigoAgencia, 4) + Z(c.PostoAgencia, 2) + CedenteOuConta(t) + Z(t.NossoNumero, 8));
}

std::string TslBanco748::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    std::string s = std::string(t.CobrancaRegistrada == 1 ? "1" : "3") + Z(t.Carteira, 1) +
                    Z(t.NossoNumero + CalcularDigitoNossoNumero(t), 9) + Z(c.CodigoAgencia, 4) +
                    Z(c.PostoAgencia, 2) + CedenteOuConta(t) + "10";
    return s + M11(s);
}

void TslBanco748::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "." + c.PostoAgencia + "." + Z(t.Cedente.CodigoCedente, 5);
    x.NossoNumero = Z(Primeiros(t.NossoNumero, 2), 2) + "/" +
                    Z(t.NossoNumero.size() > 2 ? t.NossoNumero.substr(2, 6) : std::string(), 6) + "-" +
                    CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 3);
    x.EspecieDocumento = "DM";
    UsoBanco7(t, x);
}

} // namespace korvo
