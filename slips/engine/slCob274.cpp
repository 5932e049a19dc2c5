/*
 * Serves bank 274 through shared helpers, with a free field built from agência, carteira and
 * conta, and printed texts that take in the digit worked out by CalcularDigitoNossoNumero.
 */
#include "slips/engine/slCob274.h"

namespace korvo {
using namespace regras;

TslBanco274::TslBanco274() : TslBancoBase("274", "Banco BMP", Arquivos::Falso) {}

std::string TslBanco274::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvCarteiraNossoNumero11(t);
}

std::string TslBanco274::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    return CampoLivreAgenciaCarteiraConta(t);
}

void TslBanco274::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    TextosCarteiraNossoNumero11(t, CalcularDigitoNossoNumero(t), x);
}

} // namespace korvo
