/*
 * Builds boleto data for bank 347, whose barcode and printed texts share an M10 digit separate
 * from the one CalcularDigitoNossoNumero returns.
 */
#include "slips/engine/slCob347.h"

namespace korvo {
using namespace regras;

namespace {
// Maps the document kind to the code printed on the boleto. Each "Indicacao" variant shares the
// code of its base kind, and an unlisted kind yields an empty string, leaving the field blank.
std::string Especie347(TEspecieDocumento e)
{
    switch (e) {
    case edDuplicataMercantil: case edDuplicataMercantialIndicacao: return "01";
    case edDuplicataServico: case edDuplicataServicoIndicacao: return "08";
    case edNotaSeguro: return "03";
    case edRecibo: return "05";
    default: return {};
    }
}
} // namespace

TslBanco347::TslBanco347() : TslBancoBase("347", "SUDAMERIS", Arquivos::Recusa) {}

std::string TslBanco347::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return M11(Z(t.Carteira, 2, "carteira") + Z(t.NossoNumero, 6, "nosso número"));
}

std::string TslBanco347::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    // The M10 input puts nosso número first, although it comes last in the field itself. The total
    // is 4 + 7 + 1 + 13 = 25.
    return Z(c.CodigoAgencia, 4, "agência") + Z(t.Cedente.CodigoCedente, 7, "código do beneficiário") +
           M10(Z(t.NossoNumero, 13, "nosso número") + Z(c.CodigoAgencia, 4, "agência") +
               Z(t.Cedente.CodigoCedente, 7, "código do beneficiário")) +
           Z(t.NossoNumero, 13, "nosso número");
}

void TslBanco347::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    // This digit repeats the M10 expression of the free field; keep the two in step, or paper and
    // barcode will disagree.
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "." +
                             Z(t.Cedente.CodigoCedente, 7, "código do beneficiário") + "." +
                             M10(Z(t.NossoNumero, 13, "nosso número") + Z(c.CodigoAgencia, 4, "agência") +
                                 Z(t.Cedente.CodigoCedente, 7, "código do beneficiário"));
    x.NossoNumero = Z(t.NossoNumero, 13, "nosso número");
    x.Carteira = BR(t.Carteira, 2);
    x.EspecieDocumento = Especie347(t.EspecieDocumento);
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
