/*
 * Builds boleto data for bank 237 and lets the account settings choose the printed layout. The
 * digit and free field come from the Bradesco helpers whatever the layout, so the branches in
 * Formatar change the texts alone.
 */
#include "slips/engine/slCob237.h"

namespace korvo {
using namespace regras;

TslBanco237::TslBanco237() : TslBancoBase("237", "BRADESCO S.A.", Arquivos::Falso) {}

std::string TslBanco237::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvBradesco(t);
}

std::string TslBanco237::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    return CampoLivreBradesco(t);
}

void TslBanco237::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "-" + c.DigitoAgencia + "/" + CedenteW(t) + "-" +
                             t.Cedente.DigitoCodigoCedente;
    std::string dv = CalcularDigitoNossoNumero(t);
    // The order of tests matters: an account with no correspondent but another
    // NossoNumeroRegraPadrao value falls through to the last branch, as does a correspondent other
    // than 422.
    if (c.BancoCorrespondente.empty() && c.NossoNumeroRegraPadrao == 1) {
        x.NossoNumero = Z(t.Carteira, 3, "carteira") + "/" + Z(Primeiros(t.NossoNumero, 4), 4) + "/" +
                        Z(t.NossoNumero, 7) + "-" + dv;
        x.Carteira = Z(t.Carteira, 3, "carteira");
        UsoBanco7(t, x);
    } else if (c.BancoCorrespondente == "422") {
        x.NossoNumero = Z(t.Carteira, 2, "carteira") + "/" + YY() + Z(t.NossoNumero, 8, "nosso número") +
                        MV(t.NossoNumero) + "-" + dv;
        x.Carteira = Z(t.Carteira, 2, "carteira");
        // A blank UsoBanco is replaced by CIP130 in this branch; the last branch copies the field
        // untrimmed.
        x.UsoBanco = Trim(c.UsoBanco).empty() ? std::string("CIP130") : Trim(c.UsoBanco);
    } else {
        x.NossoNumero = Z(t.Carteira, 2, "carteira") + "/" + Z(t.NossoNumero, 11, "nosso número") + "-" + dv;
        x.Carteira = Z(t.Carteira, 2, "carteira");
        x.UsoBanco = c.UsoBanco;
    }
    x.EspecieDocumento = "DM";
}

} // namespace korvo
