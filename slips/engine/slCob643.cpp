/*
 * Relies on shared rules for the check digit and the barcode free field of bank 643 and composes
 * only the printed slip texts.
 */
#include "slips/engine/slCob643.h"

namespace korvo {
using namespace regras;

TslBanco643::TslBanco643() : TslBancoBase("643", "Banco Pine S/A", Arquivos::Recusa) {}

std::string TslBanco643::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvAgenciaCarteiraNossoNumero(t);
}

std::string TslBanco643::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    return CampoLivreAgenciaCarteiraConvenio(t);
}

void TslBanco643::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente =
        Z(c.CodigoAgencia, 4, "agência") + "/" + Z(t.Cedente.CodigoCedente, 7, "código do beneficiário");
    // The check digit follows the ten-position number directly, with no dash, so a reader of this
    // text must split it by position.
    x.NossoNumero = Z(c.CodigoAgencia, 4, "agência") + "/" + Z(t.Carteira, 3, "carteira") + "/" +
                    Z(t.NossoNumero, 10, "nosso número") + CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 3, "carteira");
    x.EspecieDocumento = "DM";
    x.UsoBanco = c.UsoBanco;
}

} // namespace korvo
