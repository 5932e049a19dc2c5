#include "slips/slCob422.h"

namespace korvo {
using namespace regras;

TslBanco422::TslBanco422() : TslBancoBase("422", "Banco Safra", Arquivos::Recusa) {}

std::string TslBanco422::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return MV(Z(t.NossoNumero, 8));
}

std::string TslBanco422::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    return "7" + Z(c.CodigoAgencia, 5) + Z(c.NumeroConta, 8) + Z(t.Cedente.DigitoCodigoCedente, 1) +
           Z(t.NossoNumero, 8) + Z(CalcularDigitoNossoNumero(t), 1) + "2";
}

void TslBanco422::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 5) + "/" + Z(t.Cedente.CodigoCedente, 8) + "-" +
                             Z(t.Cedente.DigitoCodigoCedente, 1);
    x.NossoNumero = Z(t.NossoNumero, 8) + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 2);
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
