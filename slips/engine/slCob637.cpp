/*
 * Sends the check digit and the barcode free field of bank 637 to shared rules and composes the
 * printed slip texts itself.
 */
#include "slips/engine/slCob637.h"

namespace korvo {
using namespace regras;

TslBanco637::TslBanco637() : TslBancoBase("637", "Banco Sofisa S.A.", Arquivos::Recusa) {}

std::string TslBanco637::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvAgenciaCarteiraNossoNumero(t);
}

std::string TslBanco637::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    return CampoLivreAgenciaCarteiraConvenio(t);
}

void TslBanco637::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "/" + CedenteW(t) + t.Cedente.DigitoCodigoCedente;
    // Only the first ten characters of the number are printed, after agency and wallet; the digit
    // is computed from the slip, not from this text.
    x.NossoNumero = Z(c.CodigoAgencia, 4, "agência") + "/" + Z(t.Carteira, 3, "carteira") + "/" +
                    Z(Primeiros(t.NossoNumero, 10), 10) + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 3, "carteira");
    x.EspecieDocumento = "DM";
    UsoBanco7(t, x);
}

} // namespace korvo
