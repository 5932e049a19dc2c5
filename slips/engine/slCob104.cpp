/*
 * Supplies the slip rules of bank 104: own number check digit, barcode free field and printed
 * texts. The check digit is taken over the 17-position own number and appears only in the printed
 * text, while the free field ends in a digit of its own. Reading and writing of files is declared
 * by the same class but kept apart from these rules.
 */
#include "slips/engine/slCob104.h"

namespace korvo {
using namespace regras;

namespace {
std::string Especie104(TEspecieDocumento e)
{
    switch (e) {
    case edApoliceSeguro: return "AP";
    case edCheque: return "CH";
    case edDuplicataMercantil: return "DM";
    case edDuplicataMercantialIndicacao: return "DMI";
    case edDuplicataRural: return "DR";
    case edDuplicataServico: return "DS";
    case edDuplicataServicoIndicacao: return "DSI";
    case edFatura: return "FAT";
    case edLetraCambio: return "LC";
    case edMensalidadeEscolar: return "ME";
    case edNotaCreditoComercial: return "NCC";
    case edNotaCreditoExportacao: return "NCE";
    case edNotaCreditoIndustrial: return "NCI";
    case edNotaCreditoRural: return "NCR";
    case edNotaDebito: return "ND";
    case edNotaPromissoria: return "NP";
    case edNotaPromissoriaRural: return "NPR";
    case edNotaSeguro: return "NS";
    case edParcelaConsorcio: return "PC";
    case edRecibo: return "RC";
    case edTriplicataMercantil: return "TM";
    case edTriplicataServico: return "TS";
    // A kind with no abbreviation here prints as an empty text instead of stopping the slip.
    default: return {};
    }
}
} // namespace

TslBanco104::TslBanco104() : TslBancoBase("104", "Caixa Econ. Federal", Arquivos::Proprio) {}

std::string TslBanco104::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return M11(Z(t.NossoNumero, 17, "nosso número"));
}

std::string TslBanco104::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    std::string n = Z(t.NossoNumero, 17, "nosso número");
    // Either form fills seven positions: a seven-digit code stands alone, a six-digit one brings
    // its check digit.
    std::string x = t.Cedente.Cedente7posicoes
                        ? Z(t.Cedente.CodigoCedente, 7, "código do beneficiário")
                        : Z(t.Cedente.CodigoCedente, 6, "código do beneficiário") +
                              Z(t.Cedente.DigitoCodigoCedente, 1, "dígito do código do beneficiário");
    // The first two digits of the own number are moved between its blocks: 14123456789012345
    // becomes 123 1 456 4 789012345. With the seven positions before it this makes 24, and the
    // digit over all of them is the 25th.
    std::string s = x + n.substr(2, 3) + n.substr(0, 1) + n.substr(5, 3) + n.substr(1, 1) + n.substr(8, 9);
    return s + M11(s);
}

void TslBanco104::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "/" +
                             (t.Cedente.Cedente7posicoes ? Z(t.Cedente.CodigoCedente, 7, "código do beneficiário")
                                                         : Z(t.Cedente.CodigoCedente, 6, "código do beneficiário")) +
                             "-" + t.Cedente.DigitoCodigoCedente;
    x.NossoNumero = Z(t.NossoNumero, 17, "nosso número") + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = BR(t.Carteira, 2);
    x.EspecieDocumento = Especie104(t.EspecieDocumento);
    x.UsoBanco = Trim(c.UsoBanco);
}

} // namespace korvo
