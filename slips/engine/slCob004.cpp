/*
 * Lays out the Banco do Nordeste slip. The barcode and the printed number both take their digit
 * from CalcularDigitoNossoNumero, so a change there reaches both.
 */
#include "slips/engine/slCob004.h"

namespace korvo {
using namespace regras;

TslBanco004::TslBanco004() : TslBancoBase("004", "BANCO DO NORDESTE", Arquivos::Recusa) {}

std::string TslBanco004::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return M11(Z(t.NossoNumero, 7, "nosso número"));
}

std::string TslBanco004::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    // The widths must add up to the 25 positions of the free field: 4 + 7 + 1 + 7 + 1 + 2 + 3.
    // Widening one part means narrowing another.
    return Z(c.CodigoAgencia, 4, "agência") + Z(c.NumeroConta, 7, "conta") + Z(c.DigitoConta, 1, "dígito da conta") +
           Z(t.NossoNumero, 7, "nosso número") + Z(CalcularDigitoNossoNumero(t), 1) + Z(t.Carteira, 2, "carteira") +
           "000";
}

void TslBanco004::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "-" + c.DigitoAgencia + "/" +
                             Z(t.Cedente.CodigoCedente, 7, "código do beneficiário") + "-" +
                             t.Cedente.DigitoCodigoCedente;
    x.NossoNumero = Z(t.NossoNumero, 7, "nosso número") + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 2, "carteira");
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
