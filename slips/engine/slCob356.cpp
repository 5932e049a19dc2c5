/*
 * Builds boleto data for bank 356, placing an M10 digit over nosso número, agência and conta in
 * both the barcode and the printed account text.
 */
#include "slips/engine/slCob356.h"

namespace korvo {
using namespace regras;

TslBanco356::TslBanco356() : TslBancoBase("356", "Banco Real ABN AMRO", Arquivos::Recusa) {}

std::string TslBanco356::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return DvNossoNumeroAgenciaConta(t);
}

std::string TslBanco356::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    // The digit sits between conta and nosso número: 4 + 7 + 1 + 13 = 25.
    return Z(c.CodigoAgencia, 4, "agência") + Z(c.NumeroConta, 7, "conta") +
           M10(Z(t.NossoNumero, 13, "nosso número") + Z(c.CodigoAgencia, 4, "agência") + Z(c.NumeroConta, 7, "conta")) +
           Z(t.NossoNumero, 13, "nosso número");
}

void TslBanco356::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    // Here the M10 input takes nosso número with width 7, as printed below, while the barcode's
    // input uses 13.
    x.AgenciaCodigoCedente =
        Z(c.CodigoAgencia, 4, "agência") + "/" + Z(c.NumeroConta, 7, "conta") + "-" +
        M10(Z(t.NossoNumero, 7, "nosso número") + Z(c.CodigoAgencia, 4, "agência") + Z(c.NumeroConta, 7, "conta"));
    x.NossoNumero = Z(t.NossoNumero, 7, "nosso número");
    x.Carteira = Z(t.Carteira, 2, "carteira");
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
