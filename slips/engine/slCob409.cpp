/*
 * Builds boleto data for bank 409, using two chained M11 digits: one over the nosso número, then
 * another over "1", that number and its first digit.
 */
#include "slips/engine/slCob409.h"

namespace korvo {
using namespace regras;

TslBanco409::TslBanco409() : TslBancoBase("409", "UNIBANCO", Arquivos::Recusa) {}

std::string TslBanco409::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return M11(Z(t.NossoNumero, 10, "nosso número"));
}

std::string TslBanco409::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    std::string n = Z(t.NossoNumero, 10, "nosso número") + CalcularDigitoNossoNumero(t);
    // The due date is part of the field: 15 March 2025 enters as 250315. The pieces total 2 + 6 +
    // 4 + 1 + 11 + 1 = 25.
    return "04" + FormatDateTime("yymmdd", t.DataVencimento) + Z(c.CodigoAgencia, 4, "agência") +
           Z(c.DigitoAgencia, 1, "dígito da agência") + n + M11("1" + n);
}

void TslBanco409::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = B(c.CodigoAgencia, 4, "agência") + "-" + Z(c.DigitoAgencia, 1, "dígito da agência") + "/" +
                             Z(t.Cedente.CodigoCedente, 6, "código do beneficiário") + "-" +
                             Z(t.Cedente.DigitoCodigoCedente, 1, "dígito do código do beneficiário");
    std::string n = Z(t.NossoNumero, 10, "nosso número") + CalcularDigitoNossoNumero(t);
    // The leading 1 matches the prefix fed to M11, so this second digit equals the one closing the
    // barcode field.
    x.NossoNumero = "1/" + n + "/" + M11("1" + n);
    x.Carteira = BR(t.Carteira, 3);
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
