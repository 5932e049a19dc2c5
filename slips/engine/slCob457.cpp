/*
 * Routes the bank 457 rules to shared helpers, with Formatar supplying the text helper with the
 * digit that CalcularDigitoNossoNumero obtains from the carteira and nosso-número rule.
 */
#include "slips/engine/slCob457.h"

namespace korvo {
using namespace regras;

TslBanco457::TslBanco457() : TslBancoBase("457", "UY3", Arquivos::Falso) {}

std::string TslBanco457::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvCarteiraNossoNumero11(t);
}

std::string TslBanco457::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    return CampoLivreAgenciaCarteiraConta(t);
}

void TslBanco457::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    TextosCarteiraNossoNumero11(t, CalcularDigitoNossoNumero(t), x);
}

} // namespace korvo
