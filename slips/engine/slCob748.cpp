/*
 * Derives the digit, free field and slip texts of bank 748. The check digit comes first, since
 * both the barcode and the printed number embed it, and a common fallback to the account number
 * keeps digit and barcode on the same code.
 */
#include "slips/engine/slCob748.h"

namespace korvo {
using namespace regras;

namespace {
// The issuer code, or the account when the issuer code is all zeros.
std::string CedenteOuConta(const TslTitulo& t)
{
    // Padding to five positions comes first, so that a code such as "0" also compares equal to
    // "00000" and falls back to the account.
    std::string x = Z(t.Cedente.CodigoCedente, 5, "código do beneficiário");
    return x == "00000" ? Z(Conta(t).NumeroConta, 5, "conta") : x;
}
} // namespace

TslBanco748::TslBanco748() : TslBancoBase("748", "SICREDI", Arquivos::Falso) {}

std::string TslBanco748::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    return M11(Z(c.CodigoAgencia, 4, "agência") + Z(c.PostoAgencia, 2, "posto da agência") + CedenteOuConta(t) +
               Z(t.NossoNumero, 8, "nosso número"));
}

std::string TslBanco748::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    // The digit is appended before padding to nine: number "123" with digit 4 becomes "000001234",
    // the same as padding the number to eight first.
    std::string s = std::string(t.CobrancaRegistrada == 1 ? "1" : "3") + Z(t.Carteira, 1, "carteira") +
                    Z(t.NossoNumero + CalcularDigitoNossoNumero(t), 9, "nosso número") +
                    Z(c.CodigoAgencia, 4, "agência") + Z(c.PostoAgencia, 2, "posto da agência") + CedenteOuConta(t) +
                    "10";
    // The 24 positions built so far get a digit of their own, which completes the 25 of the free
    // field.
    return s + M11(s);
}

void TslBanco748::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "." + c.PostoAgencia + "." +
                             Z(t.Cedente.CodigoCedente, 5, "código do beneficiário");
    // "13200004" prints as "13/200004-" and the digit. The size test keeps substr from throwing
    // when the number has fewer than two characters.
    x.NossoNumero = Z(Primeiros(t.NossoNumero, 2), 2) + "/" +
                    Z(t.NossoNumero.size() > 2 ? t.NossoNumero.substr(2, 6) : std::string(), 6) + "-" +
                    CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 3, "carteira");
    x.EspecieDocumento = "DM";
    UsoBanco7(t, x);
}

} // namespace korvo
