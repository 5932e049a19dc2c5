/*
 * Serves bank 653 with its own check digit, free field and slip texts, and sends its remittance
 * and return files through the shared CNAB400 code.
 */
#include "slips/engine/slCob653.h"
#include "slips/engine/slCobCnab400.h"

namespace korvo {
using namespace regras;

TslBanco653::TslBanco653() : TslBancoBase("653", "Banco Indusval S. A. - Voiter", Arquivos::Proprio) {}

std::string TslBanco653::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return M10(Z(t.NossoNumero, 8, "nosso número"));
}

std::string TslBanco653::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    // Fixed parts and padded fields must add up to the 25 positions of a barcode free field: 5 + 8
    // + 8 + 4.
    return "30000" + Z(t.NossoNumero, 8, "nosso número") +
           Z(t.Cedente.CodigoEmpresaBanco, 8, "código da empresa no banco") + "0000";
}

void TslBanco653::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "/" +
                             Z(t.Cedente.CodigoCedente, 9, "código do beneficiário") + "-" +
                             t.Cedente.DigitoCodigoCedente;
    x.NossoNumero = Z(t.NossoNumero, 8, "nosso número");
    x.Carteira = Z(t.Carteira, 3, "carteira");
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}


bool TslBanco653::GerarRemessa(TslCobranca& ACobranca, TStrings& Remessa) const
{
    // Passing *this gives the shared writer this bank's code and name, which it uses to reject
    // slips of another bank.
    return GerarRemessaCnab400(*this, ACobranca, Remessa);
}

bool TslBanco653::LerRetorno(TslCobranca& ACobranca, const TStrings& Retorno) const
{
    return LerRetornoCnab400(*this, ACobranca, Retorno);
}

} // namespace korvo
