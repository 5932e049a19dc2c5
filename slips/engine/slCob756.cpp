/*
 * Calculates the weighted check digit of bank 756 and uses it in the barcode free field and, when
 * the account asks for it, in the printed number. The function with the weights is not a class
 * member, so it works on any string of digits.
 */
#include "slips/engine/slCob756.h"

namespace korvo {
using namespace regras;

// For "1234" the sum is 3 + 2 + 27 + 28 = 60, the remainder by 11 is 5 and the digit is 6. A
// character that is not a digit throws; an empty string gives "0".
std::string CalcularDigitoPesos3197(const std::string& s)
{
    static const int pesos[4] = {3, 1, 9, 7};
    int soma = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') throw EConvertError("'" + s + "' is not a valid integer value");
        soma += (s[i] - '0') * pesos[i % 4];
    }
    // Remainders 0 and 1 would give 11 and 10, which do not fit one position, so both become 0.
    int d = 11 - soma % 11;
    return std::to_string(d >= 10 ? 0 : d);
}

TslBanco756::TslBanco756() : TslBancoBase("756", "SICOOB", Arquivos::Falso) {}

std::string TslBanco756::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    std::string s = Z(Conta(t).CodigoAgencia, 4, "agência") + Z(t.Cedente.CodigoCedente, 9, "código do beneficiário") +
                    Z(t.Cedente.DigitoCodigoCedente, 1, "dígito do código do beneficiário") +
                    Z(t.NossoNumero, 7, "nosso número");
    return CalcularDigitoPesos3197(s);
}

std::string TslBanco756::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    // The widths 1 + 4 + 2 + 6 + 1 + 7 + 1 + 3 fill the 25 positions. Leading zeros are stripped
    // from the issuer code so that one stored as "000123456" fits six positions, whereas the check
    // digit uses it at nine.
    return Z(t.Carteira, 1, "carteira") + Z(Conta(t).CodigoAgencia, 4, "agência") + Z(t.Carteira, 2, "carteira") +
           Z(RetirarZerosEsquerda(t.Cedente.CodigoCedente), 6, "código do beneficiário") +
           Z(t.Cedente.DigitoCodigoCedente, 1, "dígito do código do beneficiário") +
           Z(t.NossoNumero, 7, "nosso número") + Z(CalcularDigitoNossoNumero(t), 1) + ZR(t.Parcela, 3);
}

void TslBanco756::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "/" +
                             Z(RetirarZerosEsquerda(t.Cedente.CodigoCedente), 6, "código do beneficiário") +
                             t.Cedente.DigitoCodigoCedente;
    x.NossoNumero = c.ImprimirDigitoBoleto == 1
                        ? Z(t.NossoNumero, 7, "nosso número") + "-" + CalcularDigitoNossoNumero(t)
                        : Z(t.NossoNumero, 7, "nosso número");
    x.Carteira = Z(t.Carteira, 1, "carteira");
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
