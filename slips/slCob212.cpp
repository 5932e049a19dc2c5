#include "slips/slCob212.h"

namespace korvo {
using namespace regras;

TslBanco212::TslBanco212() : TslBancoBase("212", " Banco Original S/A", Arquivos::Recusa) {}

std::string TslBanco212::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvAgenciaCarteiraNossoNumero(t);
}

std::string TslBanco212::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    return CampoLivreAgenciaCarteiraConvenio(t);
}

void TslBanco212::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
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
