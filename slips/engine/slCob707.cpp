/*
 * Lets shared rules produce the check digit and the barcode free field of bank 707 and arranges
 * the printed slip texts itself.
 */
#include "slips/engine/slCob707.h"

namespace korvo {
using namespace regras;

TslBanco707::TslBanco707() : TslBancoBase("707", "DAYCOVAL", Arquivos::Falso) {}

std::string TslBanco707::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvAgenciaCarteiraNossoNumero(t);
}

std::string TslBanco707::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    return CampoLivreAgenciaCarteiraConvenio(t);
}

void TslBanco707::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    // The agency digit is joined as stored, without padding by Z. Here a dash sets it off from the
    // agency; in the number below it follows the agency directly.
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "-" + c.DigitoAgencia + "/" +
                             Z(t.Cedente.CodigoCedente, 7, "código do beneficiário") + "-" +
                             t.Cedente.DigitoCodigoCedente;
    x.NossoNumero = Z(c.CodigoAgencia, 4, "agência") + c.DigitoAgencia + "/" + Z(t.Carteira, 3, "carteira") + "/" +
                    Z(t.NossoNumero, 10, "nosso número") + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 3, "carteira");
    x.EspecieDocumento = "DM";
    x.UsoBanco = c.UsoBanco;
}

} // namespace korvo
