/*
 * Produces the nosso-número digit, barcode free field and printed texts for bank 224. The first
 * two come from shared helpers, while Formatar builds its texts field by field.
 */
#include "slips/engine/slCob224.h"

namespace korvo {
using namespace regras;

TslBanco224::TslBanco224() : TslBancoBase("224", "BANCO FIBRA", Arquivos::Falso) {}

std::string TslBanco224::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvAgenciaCarteiraNossoNumero(t);
}

std::string TslBanco224::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    return CampoLivreAgenciaCarteiraConvenio(t);
}

void TslBanco224::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "/" +
                             Z(t.Cedente.CodigoCedente, 9, "código do beneficiário") + t.Cedente.DigitoCodigoCedente;
    // Agência and carteira are printed in front of the number because the digit helper is named
    // for those same parts; the digit goes last, after the hyphen.
    x.NossoNumero = Z(c.CodigoAgencia, 4, "agência") + "/" + Z(t.Carteira, 3, "carteira") + "/" +
                    Z(t.NossoNumero, 10, "nosso número") + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 3, "carteira");
    x.EspecieDocumento = "DM";
    x.UsoBanco = c.UsoBanco;
}

} // namespace korvo
