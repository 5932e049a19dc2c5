/*
 * Hands the check digit and the barcode free field of bank 594 to shared rules and builds only the
 * printed slip texts itself.
 */
#include "slips/engine/slCob594.h"

namespace korvo {
using namespace regras;

TslBanco594::TslBanco594() : TslBancoBase("594", "ASA SCD.", Arquivos::Recusa) {}

std::string TslBanco594::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvAgenciaCarteiraNossoNumero(t);
}

std::string TslBanco594::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    return CampoLivreAgenciaCarteiraConvenio(t);
}

void TslBanco594::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "/" + CedenteW(t) + "-" + t.Cedente.DigitoCodigoCedente;
    // A number longer than 11 characters prints only its first 11, while the digit is computed
    // from the slip, not from this shortened text.
    x.NossoNumero = Z(Primeiros(t.NossoNumero, 11), 11) + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 3, "carteira");
    x.EspecieDocumento = "DM";
    UsoBanco7(t, x);
}

} // namespace korvo
