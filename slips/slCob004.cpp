#include "slips/slCob004.h"

namespace korvo {
using namespace regras;

TslBanco004::TslBanco004() : TslBancoBase("004", "BANCO DO NORDESTE", Arquivos::Recusa) {}

std::string TslBanco004::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return M11(Z(t.NossoNumero, 7));
}

std::string TslBanco004::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    return Z(c.CodigoAgencia, 4) + Z(c.NumeroConta, 7) + Z(c.DigitoConta, 1) + Z(t.NossoNumero, 7) +
           Z(CalcularDigitoNossoNumero(t), 1) + Z(t.Carteira, 2) + "000";
}

void TslBanco004::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "-" + c.DigitoAgencia + "/" + Z(t.Cedente.CodigoCedente, 7) +
                             "-" + t.Cedente.DigitoCodigoCedente;
    x.NossoNumero = Z(t.NossoNumero, 7) + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 2);
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
