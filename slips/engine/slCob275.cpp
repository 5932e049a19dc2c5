/*
 * Builds the bank 275 boleto data, where the nosso-número digit appears in the printed text but
 * not in the barcode free field.
 */
#include "slips/engine/slCob275.h"

namespace korvo {
using namespace regras;

TslBanco275::TslBanco275() : TslBancoBase("275", "Banco Real S.A.", Arquivos::Recusa) {}

std::string TslBanco275::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvNossoNumeroAgenciaConta(t);
}

std::string TslBanco275::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    // The requested widths are 4 + 7 + 1 + 13 = 25, the length of a boleto free field, so changing
    // one width means adjusting another.
    return Z(c.CodigoAgencia, 4, "agência") + Z(c.NumeroConta, 7, "conta") + Z(c.DigitoConta, 1, "dígito da conta") +
           Z(t.NossoNumero, 13, "nosso número");
}

void TslBanco275::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente =
        Z(c.CodigoAgencia, 4, "agência") + "/" + Z(c.NumeroConta, 7, "conta") + "-" + c.DigitoConta;
    // Printed with width 15, against 13 in the barcode.
    x.NossoNumero = Z(t.NossoNumero, 15, "nosso número") + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 1, "carteira");
    x.EspecieDocumento.clear();
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
