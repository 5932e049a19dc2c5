/*
 * Builds boleto data for bank 399, with CobrancaRegistrada choosing between two barcode layouts
 * and two digit rules. ContaHsbc supplies the account part for both the registered barcode and the
 * printed text.
 */
#include "slips/engine/slCob399.h"

namespace korvo {
using namespace regras;

namespace {
// Account and its digit as the bank prints them; correspondent 637 keeps six positions.
std::pair<std::string, std::string> ContaHsbc(const TslContaBancaria& c)
{
    if (c.BancoCorrespondente == "637") {
        // A one-character digit goes with six account positions and a two-character digit with
        // five, so the pair still totals seven.
        if (c.DigitoConta.size() == 1) return {Z(c.NumeroConta, 6, "conta"), c.DigitoConta};
        return {Z(c.NumeroConta, 5, "conta"), c.DigitoConta};
    }
    return {Z(c.NumeroConta, 5, "conta"), Z(c.DigitoConta, 2, "dígito da conta")};
}
} // namespace

int TslBanco399::DataJuliano(TDateTime DT) const
{
    // Day of the year followed by the last digit of the year (DDDY).
    TDateParts p = DecodeDate(DT);
    // 1 January differs by 0 from itself, hence the + 1. For 1 February 2024 the day is 32 and the
    // result 324; being an int, it has no leading zero.
    int dia = static_cast<int>(DateOf(DT) - EncodeDate(p.year, 1, 1)) + 1;
    return dia * 10 + p.year % 10;
}

TslBanco399::TslBanco399() : TslBancoBase("399", "HSBC", Arquivos::Recusa) {}

std::string TslBanco399::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return t.CobrancaRegistrada != 0 ? M11_7(Z(t.NossoNumero, 10, "nosso número")) : M11(t.NossoNumero);
}

std::string TslBanco399::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    if (t.CobrancaRegistrada != 0) {
        auto [a, b] = ContaHsbc(c);
        return Z(t.NossoNumero, 10, "nosso número") + M11_7(Z(t.NossoNumero, 10, "nosso número")) +
               Z(c.CodigoAgencia, 4, "agência") + a + b + "001";
    }
    // Drops the last three characters, so "12345678" becomes "12345". The size test matters
    // because the subtraction is unsigned and would wrap for shorter numbers.
    std::string semFinal = t.NossoNumero.size() > 3 ? t.NossoNumero.substr(0, t.NossoNumero.size() - 3) : std::string();
    return Z(t.Cedente.CodigoCedente, 7, "código do beneficiário") + Z(semFinal, 13, "nosso número") +
           Z(t.DataJuliana, 4, "data juliana") + "2";
}

void TslBanco399::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.EspecieDocumento.clear();
    // For values other than 1, the remaining texts stay as the caller passed them.
    if (t.CobrancaRegistrada != 1) return;
    auto [a, b] = ContaHsbc(c);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "/" + a + "-" + b;
    x.NossoNumero = Z(t.NossoNumero, 10, "nosso número") + "-" + CalcularDigitoNossoNumero(t);
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
