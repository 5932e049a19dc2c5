/*
 * Maps bank 212 onto the shared agência, carteira and convênio rules. Formatar computes the
 * nosso-número digit first and passes it on, so the text helper receives it ready-made.
 */
#include "slips/engine/slCob212.h"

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
    TextosAgenciaCarteiraConvenio(t, CalcularDigitoNossoNumero(t), x);
}

} // namespace korvo
