/*
 * Builds boleto data for bank 479, sharing one M11 digit between barcode and printed number.
 */
#include "slips/engine/slCob479.h"

namespace korvo {
using namespace regras;

TslBanco479::TslBanco479() : TslBancoBase("479", "Bank Boston", Arquivos::Recusa) {}

std::string TslBanco479::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return M11(Z(t.NossoNumero, 8, "nosso número"));
}

std::string TslBanco479::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    // The number takes 14 positions here, though its digit is computed with width 8; 9 + 14 + 1 +
    // 1 = 25.
    return Z(t.Cedente.CodigoCedente, 9, "código do beneficiário") + Z(t.NossoNumero, 14, "nosso número") +
           CalcularDigitoNossoNumero(t) + "8";
}

void TslBanco479::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    // Agência and beneficiary code are joined exactly as stored.
    x.AgenciaCodigoCedente = c.CodigoAgencia + "/" + t.Cedente.CodigoCedente;
    x.NossoNumero = B(t.NossoNumero, 14, "nosso número") + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = BR(t.Carteira, 3);
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
