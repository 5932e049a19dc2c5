/*
 * Builds the bank-specific parts of a bank 033 slip: the check digit of the own number, the free
 * field of the barcode and the printed texts, the last two both calling the first.
 */
#include "slips/engine/slCob033.h"

namespace korvo {
using namespace regras;

TslBanco033::TslBanco033() : TslBancoBase("033", "Santander", Arquivos::Recusa) {}

std::string TslBanco033::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return M11(t.NossoNumero.size() > 7 ? Z(t.NossoNumero, 12, "nosso número") : Z(t.NossoNumero, 7, "nosso número"));
}

std::string TslBanco033::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    // Five zeros fill a seven-digit own number to the twelve positions of the long form, so with a
    // one-character check digit both forms add up to 1+7+12+1+1+3 = 25 positions.
    std::string q =
        t.NossoNumero.size() > 7 ? Z(t.NossoNumero, 12, "nosso número") : "00000" + Z(t.NossoNumero, 7, "nosso número");
    return "9" + Z(t.Cedente.CodigoCedente, 7, "código do beneficiário") + q + CalcularDigitoNossoNumero(t) + "0" +
           Z(t.Carteira, 3, "carteira");
}

void TslBanco033::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    const std::string& ced = t.Cedente.CodigoCedente;
    x.AgenciaCodigoCedente =
        Z(c.CodigoAgencia, 4, "agência") + "/" + Z(ced, ced.size() > 7 ? 9 : 7, "código do beneficiário");
    x.NossoNumero =
        (t.NossoNumero.size() > 7 ? Z(t.NossoNumero, 12, "nosso número") : Z(t.NossoNumero, 7, "nosso número")) + "-" +
        CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 3, "carteira");
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
