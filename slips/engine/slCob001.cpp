/*
 * Lays out the Banco do Brasil slip: the own number's check digit, the free field of the barcode
 * and the printed texts. Convenio7 picks the own number's width in all three, so they agree on it,
 * and a wrong agreement code stops each of them with ECampoBoleto.
 */
#include "slips/engine/slCob001.h"

namespace korvo {
using namespace regras;

namespace {
// A seven-character agreement code selects the 17-position own number; four- and
// six-character ones the 11-position one. The bank has no slip for any other.
bool Convenio7(const TslTitulo& t)
{
    const std::string& c = t.Cedente.CodigoConvenio;
    // The length is taken as the code stands, so blanks and leading zeros count, and an empty code
    // is refused too.
    if (c.size() != 4 && c.size() != 6 && c.size() != 7)
        throw ECampoBoleto("o convênio (" + c + ") tem " + std::to_string(c.size()) +
                           " posições; o Banco do Brasil só tem boletos de convênios de 4, 6 e 7 posições");
    return c.size() == 7;
}
} // namespace

TslBanco001::TslBanco001() : TslBancoBase("001", "Banco do Brasil SA", Arquivos::Recusa) {}

std::string TslBanco001::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return M11(Convenio7(t) ? Z(t.NossoNumero, 17, "nosso número") : Z(t.NossoNumero, 11, "nosso número"));
}

std::string TslBanco001::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    // The widths fill the 25 positions of the free field: 6 + 17 + 2 here, 11 + 4 + 8 + 2 below.
    if (Convenio7(t)) return "000000" + Z(t.NossoNumero, 17, "nosso número") + Z(t.Carteira, 2, "carteira");
    return Z(t.NossoNumero, 11, "nosso número") + Z(Conta(t).CodigoAgencia, 4, "agência") +
           Z(t.Cedente.CodigoCedente, 8, "código do beneficiário") + Z(t.Carteira, 2, "carteira");
}

void TslBanco001::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "-" + c.DigitoAgencia + "/" +
                             Z(t.Cedente.CodigoCedente, 8, "código do beneficiário") + "-" +
                             t.Cedente.DigitoCodigoCedente;
    std::string q = Convenio7(t) ? Z(t.NossoNumero, 17, "nosso número") : Z(t.NossoNumero, 11, "nosso número");
    // Only the value 1 prints the digit; any other prints the number alone.
    x.NossoNumero = c.ImprimirDigitoBoleto == 1 ? q + "-" + CalcularDigitoNossoNumero(t) : q;
    x.Carteira = Z(t.Carteira, 2, "carteira");
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
