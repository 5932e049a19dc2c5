#include "slips/slCob001.h"

namespace korvo {
using namespace regras;

namespace {
// A seven-character agreement code selects the 17-position own number.
bool Convenio7(const TslTitulo& t) { return t.Cedente.CodigoConvenio.size() == 7; }
} // namespace

TslBanco001::TslBanco001() : TslBancoBase("001", "Banco do Brasil SA", Arquivos::Recusa) {}

std::string TslBanco001::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return M11(Convenio7(t) ? Z(t.NossoNumero, 17) : Z(t.NossoNumero, 11));
}

std::string TslBanco001::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    if (Convenio7(t)) return "000000" + Z(t.NossoNumero, 17) + Z(t.Carteira, 2);
    return Z(t.NossoNumero, 11) + Z(Conta(t).CodigoAgencia, 4) + Z(t.Cedente.CodigoCedente, 8) + Z(t.Carteira, 2);
}

void TslBanco001::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "-" + c.DigitoAgencia + "/" + Z(t.Cedente.CodigoCedente, 8) +
                             "-" + t.Cedente.DigitoCodigoCedente;
    std::string q = Convenio7(t) ? Z(t.NossoNumero, 17) : Z(t.NossoNumero, 11);
    x.NossoNumero = c.ImprimirDigitoBoleto == 1 ? q + "-" + CalcularDigitoNossoNumero(t) : q;
    x.Carteira = Z(t.Carteira, 2);
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
