/*
 * Composes the barcode free field and the printed texts of a bank 094 slip, where the own number's
 * check digit covers the wallet as well and is printed but left out of the barcode.
 */
#include "slips/engine/slCob094.h"

namespace korvo {
using namespace regras;

TslBanco094::TslBanco094() : TslBancoBase("094", "Banco FINAXIS", Arquivos::Falso) {}

std::string TslBanco094::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return P(Z(t.Carteira, 2, "carteira") + Z(t.NossoNumero, 10, "nosso número"));
}

std::string TslBanco094::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    // The widths 12+10+2 and the closing constant make the 25 positions of the free field.
    return Z(t.Cedente.CodigoCedente, 12, "código do beneficiário") + Z(t.NossoNumero, 10, "nosso número") +
           Z(t.Carteira, 2, "carteira") + "3";
}

void TslBanco094::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "-" + c.DigitoAgencia + "/" + CedenteW(t) + "-" +
                             t.Cedente.DigitoCodigoCedente;
    x.NossoNumero = Z(Primeiros(t.NossoNumero, 10), 10) + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 2, "carteira");
    x.EspecieDocumento = "DM";
    UsoBanco7(t, x);
}

} // namespace korvo
