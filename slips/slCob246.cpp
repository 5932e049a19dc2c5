#include "slips/slCob246.h"

namespace korvo {
using namespace regras;

TslBanco246::TslBanco246() : TslBancoBase("246", "ABC do Brasil", Arquivos::Recusa) {}

std::string TslBanco246::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvAgenciaCarteiraNossoNumero(t);
}

std::string TslBanco246::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    return CampoLivreAgenciaCarteiraConvenio(t);
}

void TslBanco246::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 5) + "/" + Z(t.Cedente.CodigoCedente, 8) + t.Cedente.DigitoCodigoCedente;
    x.NossoNumero = Z(c.CodigoAgencia, 4) + Z(c.DigitoAgencia, 1) + "/" + Z(t.Carteira, 3) + "/" + Z(t.NossoNumero, 10) + "-" +
                    CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 3);
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
