#include "slips/slCob033.h"

namespace korvo {
using namespace regras;

TslBanco033::TslBanco033() : TslBancoBase("033", "Santander", Arquivos::Recusa) {}

std::string TslBanco033::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return M11(t.NossoNumero.size() > 7 ? Z(t.NossoNumero, 12) : Z(t.NossoNumero, 7));
}

std::string TslBanco033::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    std::string q = t.NossoNumero.size() > 7 ? Z(t.NossoNumero, 12) : "00000" + Z(t.NossoNumero, 7);
    return "9" + Z(t.Cedente.CodigoCedente, 7) + q + CalcularDigitoNossoNumero(t) + "0" + Z(t.Carteira, 3);
}

void TslBanco033::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    const std::string& ced = t.Cedente.CodigoCedente;
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "/" + Z(ced, ced.size() > 7 ? 9 : 7);
    x.NossoNumero = (t.NossoNumero.size() > 7 ? Z(t.NossoNumero, 12) : Z(t.NossoNumero, 7)) + "-" +
                    CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 3);
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
