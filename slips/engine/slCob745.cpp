/*
 * Builds the check digit, the barcode free field and the printed slip texts of bank 745 from its
 * own rules.
 */
#include "slips/engine/slCob745.h"

namespace korvo {
using namespace regras;

TslBanco745::TslBanco745() : TslBancoBase("745", "CITIBANK", Arquivos::Recusa) {}

std::string TslBanco745::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return M11(Z(t.NossoNumero, 11, "nosso número"));
}

std::string TslBanco745::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    // The 25 positions are 1 + 3 + 9 + 11 + 1. The closing digit repeats the rule of
    // CalcularDigitoNossoNumero, so both must change together.
    return "3" + Z(t.Carteira, 3, "carteira") + Z(Trim(t.Cedente.CodigoConvenio), 9, "convênio") +
           Z(t.NossoNumero, 11, "nosso número") + M11(Z(t.NossoNumero, 11, "nosso número"));
}

void TslBanco745::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "/" + Z(Trim(t.Cedente.CodigoConvenio), 9, "convênio");
    x.NossoNumero = Z(t.NossoNumero, 10, "nosso número") + "-" + CalcularDigitoNossoNumero(t);
    // Any other document kind leaves x.EspecieDocumento as the caller passed it.
    if (t.EspecieDocumento == edDuplicataMercantil) x.EspecieDocumento = "DM";
    else if (t.EspecieDocumento == edDuplicataMercantialIndicacao) x.EspecieDocumento = "DMI";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
