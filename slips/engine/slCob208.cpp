/*
 * Gives bank 208 its boleto rules, taking the digit and the barcode free field from the Bradesco
 * helpers, while the printed texts come from the carteira and nosso-número helper.
 */
#include "slips/engine/slCob208.h"

namespace korvo {
using namespace regras;

TslBanco208::TslBanco208() : TslBancoBase("208", "BTG Pactual", Arquivos::Falso) {}

std::string TslBanco208::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvBradesco(t);
}

std::string TslBanco208::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    return CampoLivreBradesco(t);
}

void TslBanco208::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    TextosCarteiraNossoNumero11(t, CalcularDigitoNossoNumero(t), x);
}

} // namespace korvo
