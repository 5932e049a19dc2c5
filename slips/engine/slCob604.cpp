/*
 * Takes the check digit and the barcode free field of bank 604 from shared rules and lays out the
 * printed slip texts itself.
 */
#include "slips/engine/slCob604.h"

namespace korvo {
using namespace regras;

TslBanco604::TslBanco604() : TslBancoBase("604", "BANCO INDUSTRIAL DO BRASIL", Arquivos::Recusa) {}

std::string TslBanco604::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvAgenciaCarteiraNossoNumero(t);
}

std::string TslBanco604::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    return CampoLivreAgenciaCarteiraConvenio(t);
}

void TslBanco604::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    // Each code runs straight into its own digit, with only the slash between the two pairs: 4 + 1
    // positions, then 8 + 1.
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + Z(c.DigitoAgencia, 1, "dígito da agência") + "/" +
                             Z(t.Cedente.CodigoCedente, 8, "código do beneficiário") +
                             Z(t.Cedente.DigitoCodigoCedente, 1, "dígito do código do beneficiário");
    // The digit comes from CalcularDigitoNossoNumero, so the printed one stays equal to the one
    // other callers get.
    x.NossoNumero = Z(c.CodigoAgencia, 4, "agência") + Z(c.DigitoAgencia, 1, "dígito da agência") + "/" +
                    Z(t.Carteira, 3, "carteira") + "/" + Z(t.NossoNumero, 10, "nosso número") + "-" +
                    CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 3, "carteira");
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
