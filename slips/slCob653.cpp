#include "slips/slCob653.h"
#include "slips/slCobCnab400.h"

namespace korvo {
using namespace regras;

TslBanco653::TslBanco653() : TslBancoBase("653", "Banco Indusval S. A. - Voiter", Arquivos::Proprio) {}

std::string TslBanco653::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    return M10(Z(t.NossoNumero, 8));
}

std::string TslBanco653::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    return "30000" + Z(t.NossoNumero, 8) + Z(t.Cedente.CodigoEmpresaBanco, 8) + "0000";
}

void TslBanco653::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + "/" + Z(t.Cedente.CodigoCedente, 9) + "-" +
                             t.Cedente.DigitoCodigoCedente;
    x.NossoNumero = Z(t.NossoNumero, 8);
    x.Carteira = Z(t.Carteira, 3);
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}


bool TslBanco653::GerarRemessa(TslCobranca& ACobranca, TStrings& Remessa) const
{
    return GerarRemessaCnab400(*this, ACobranca, Remessa);
}

bool TslBanco653::LerRetorno(TslCobranca& ACobranca, const TStrings& Retorno) const
{
    return LerRetornoCnab400(*this, ACobranca, Retorno);
}

} // namespace korvo
