#include "slips/slCob275.h"

namespace korvo {
using namespace regras;

TslBanco275::TslBanco275() : TslBancoBase("275", "Banco Real S.A.", Arquivos::Recusa) {}

std::string TslBanco275::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvNossoNumeroAgenciaConta(t);
}

std::string TslBanco275::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    return Z(c.CodigoAgencia, 4) + Z(c.NumeroConta, 7) + Z(c.DigitoConta, 1) + Z(t.NossoNumero, 13);
}

void TslBanco275::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "/" + Z(c.NumeroConta, 7) + "-" + c.DigitoConta;
    x.NossoNumero = Z(t.NossoNumero, 15) + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 1);
    x.EspecieDocumento.clear();
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
