/*
 * Builds the digit, free field and printed texts for bank 336 from the carteira and nosso número.
 */
#include "slips/engine/slCob336.h"

namespace korvo {
using namespace regras;

TslBanco336::TslBanco336() : TslBancoBase("336", "C6 BANK", Arquivos::Falso) {}

std::string TslBanco336::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return P(Z(t.Carteira, 3, "carteira") + Z(t.NossoNumero, 10, "nosso número"));
}

std::string TslBanco336::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    // Widths 12 + 10 + 2 plus the final character make 25. Carteira takes 2 here but 3 in the
    // digit and the printed number. The last character is 4 for a nonzero TipoImpressaoBoleto and
    // 3 for zero.
    return Z(t.Cedente.CodigoCedente, 12, "código do beneficiário") + Z(t.NossoNumero, 10, "nosso número") +
           Z(t.Carteira, 2, "carteira") + (t.TipoImpressaoBoleto != 0 ? "4" : "3");
}

void TslBanco336::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "-" + c.DigitoAgencia + "/" + CedenteW(t) + "-" +
                             t.Cedente.DigitoCodigoCedente;
    x.NossoNumero = Z(t.Carteira, 3, "carteira") + Z(t.NossoNumero, 10, "nosso número") + CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 3, "carteira");
    x.EspecieDocumento = "DM";
    x.UsoBanco = c.UsoBanco;
}

} // namespace korvo
