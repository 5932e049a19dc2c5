/*
 * Lays out the BANESTES slip, whose free field is a key closed by two check digits that depend on
 * each other. The own number has two digits of its own, the second worked out over the number and
 * the first.
 */
#include "slips/engine/slCob021.h"

namespace korvo {
using namespace regras;

int CalcularPrimeiroDigitoASBACE(const std::string& k)
{
    // Weights 2 and 1 alternate from the right. For "18": 8 x 2 = 16 counts as 7, 1 x 1 = 1, the
    // sum is 8 and the digit 2.
    int soma = 0, peso = 2;
    for (size_t i = k.size(); i-- > 0;) {
        if (k[i] < '0' || k[i] > '9') throw EConvertError("'" + k + "' is not a valid integer value");
        int p = (k[i] - '0') * peso;
        soma += p > 9 ? p - 9 : p;
        peso = peso == 2 ? 1 : 2;
    }
    return soma % 10 == 0 ? 0 : 10 - soma % 10;
}

// Raises the first digit while the remainder is 1, then gives the second.
int CalcularSegundoDigitoASBACE(const std::string& k, int& d1)
{
    for (;;) {
        int r = std::stoi(CalcularModulo11(k + std::to_string(d1), 7, true));
        // A remainder of 1 would give 10, which is not one digit; 4 gives 7, and 0 gives 0.
        if (r != 1) return r > 1 ? 11 - r : 0;
        d1 = (d1 + 1) % 10;
    }
}

std::string CalcularDigitosChaveASBACE(const std::string& k)
{
    int d1 = CalcularPrimeiroDigitoASBACE(k);
    // This call may change d1, so the text is joined only afterwards.
    int d2 = CalcularSegundoDigitoASBACE(k, d1);
    return std::to_string(d1) + std::to_string(d2);
}

TslBanco021::TslBanco021() : TslBancoBase("021", "BANESTES", Arquivos::Recusa) {}

std::string TslBanco021::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    std::string n = Z(t.NossoNumero, 8, "nosso número");
    std::string d1 = M11(n);
    return d1 + CalcularModulo11(n + d1, 10, false);
}

std::string TslBanco021::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    std::string k =
        Z(t.NossoNumero, 8, "nosso número") + Z(Primeiros(c.NumeroConta + c.DigitoConta, 11), 11) + "4" + "021";
    // 8 + 11 + 1 + 3 positions and the two digits make 25.
    return k + CalcularDigitosChaveASBACE(k);
}

void TslBanco021::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "/" +
                             Z(t.Cedente.CodigoCedente, 11, "código do beneficiário") + "-" +
                             t.Cedente.DigitoCodigoCedente;
    x.NossoNumero = Z(t.NossoNumero, 8, "nosso número") + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 2, "carteira");
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
