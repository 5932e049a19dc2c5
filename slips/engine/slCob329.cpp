/*
 * Produces boleto data for bank 329, using shared helpers for the digit and free field but its own
 * text layout.
 */
#include "slips/engine/slCob329.h"

namespace korvo {
using namespace regras;

TslBanco329::TslBanco329() : TslBancoBase("329", "QI SCD", Arquivos::Falso) {}

std::string TslBanco329::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvCarteiraNossoNumero11(t);
}

std::string TslBanco329::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    return CampoLivreAgenciaCarteiraConta(t);
}

void TslBanco329::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "/" + CedenteW(t) + "-" + t.Cedente.DigitoCodigoCedente;
    // Primeiros is applied with 11 before Z, whereas the digit is computed from the whole title,
    // not from this shortened text.
    x.NossoNumero = Z(Primeiros(t.NossoNumero, 11), 11) + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 3, "carteira");
    x.EspecieDocumento = "DM";
    UsoBanco7(t, x);
}

} // namespace korvo
