/*
 * Builds boleto data for bank 453, whose digit and barcode depend on the contract fields of the
 * account, while the printed account text uses the account type and number.
 */
#include "slips/engine/slCob453.h"

namespace korvo {
using namespace regras;

TslBanco453::TslBanco453() : TslBancoBase("453", "BANCO RURAL", Arquivos::Recusa) {}

std::string TslBanco453::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    // std::stoi throws if the helper returns text that does not start with a number.
    int s = std::stoi(
        CalcularModulo10Pesos(Z(c.CodigoAgencia, 4, "agência") + Z(c.TipoContrato, 2, "tipo de contrato") +
                              Z(c.NumeroContrato, 7, "contrato") + Z(c.DigitoContrato, 1, "dígito do contrato") +
                              Z(t.NossoNumero, 7, "nosso número")));
    // Turns the remainder into its complement to ten: 3 gives 7. Zero is handled apart because 10
    // - 0 would yield two characters.
    return std::to_string(s == 0 ? 0 : 10 - s);
}

std::string TslBanco453::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    // Agência takes 3 positions here but 4 in the digit input. The sum is 1 + 3 + 2 + 7 + 1 + 7 +
    // 1 + 3 = 25.
    return "0" + Z(c.CodigoAgencia, 3, "agência") + Z(c.TipoContrato, 2, "tipo de contrato") +
           Z(c.NumeroContrato, 7, "contrato") + Z(c.DigitoContrato, 1, "dígito do contrato") +
           Z(t.NossoNumero, 7, "nosso número") + Z(CalcularDigitoNossoNumero(t), 1) + "000";
}

void TslBanco453::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + " " + Z(c.TipoConta, 2, "tipo de conta") + "." +
                             Z(c.NumeroConta, 7, "conta") + "-" + c.DigitoConta;
    x.NossoNumero = Z(t.NossoNumero, 7, "nosso número") + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = "CV";
    x.EspecieDocumento = "DM";
    x.UsoBanco = Z(c.UsoBanco, 10, "uso do banco");
}

} // namespace korvo
