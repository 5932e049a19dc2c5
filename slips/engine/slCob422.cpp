/*
 * Builds boleto data for bank 422, with the same nosso-número digit going into the barcode and the
 * printed number.
 */
#include "slips/engine/slCob422.h"

namespace korvo {
using namespace regras;

TslBanco422::TslBanco422() : TslBancoBase("422", "Banco Safra", Arquivos::Recusa) {}

std::string TslBanco422::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return MV(Z(t.NossoNumero, 8, "nosso número"));
}

std::string TslBanco422::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    // Between the fixed 7 and 2 the widths are 5 + 8 + 1 + 8 + 1, making 25 in total. The digit
    // after NumeroConta comes from the beneficiary code, not from DigitoConta.
    return "7" + Z(c.CodigoAgencia, 5, "agência") + Z(c.NumeroConta, 8, "conta") +
           Z(t.Cedente.DigitoCodigoCedente, 1, "dígito do código do beneficiário") +
           Z(t.NossoNumero, 8, "nosso número") + Z(CalcularDigitoNossoNumero(t), 1) + "2";
}

void TslBanco422::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 5, "agência") + "/" +
                             Z(t.Cedente.CodigoCedente, 8, "código do beneficiário") + "-" +
                             Z(t.Cedente.DigitoCodigoCedente, 1, "dígito do código do beneficiário");
    x.NossoNumero = Z(t.NossoNumero, 8, "nosso número") + "-" + CalcularDigitoNossoNumero(t);
    // Carteira is printed but takes no part in the digit or the barcode.
    x.Carteira = Z(t.Carteira, 2, "carteira");
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
