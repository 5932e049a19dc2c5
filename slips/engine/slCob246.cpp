/*
 * Connects bank 246 to the shared agência, carteira and convênio rules; Formatar passes the result
 * of CalcularDigitoNossoNumero to the text helper, which gets the digit as an argument.
 */
#include "slips/engine/slCob246.h"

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
    TextosAgenciaCarteiraConvenio(t, CalcularDigitoNossoNumero(t), x);
}

} // namespace korvo
