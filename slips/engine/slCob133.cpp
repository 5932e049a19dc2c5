/*
 * Supplies the boleto rules for bank 133 by delegating to shared helpers. Formatar computes the
 * digit itself and hands it to the text helper along with the title.
 */
#include "slips/engine/slCob133.h"

namespace korvo {
using namespace regras;

TslBanco133::TslBanco133() : TslBancoBase("133", "CRESOL", Arquivos::Falso) {}

std::string TslBanco133::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvCarteiraNossoNumero11(t);
}

std::string TslBanco133::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    return CampoLivreAgenciaCarteiraConta(t);
}

void TslBanco133::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    TextosCarteiraNossoNumero11(t, CalcularDigitoNossoNumero(t), x);
}

} // namespace korvo
