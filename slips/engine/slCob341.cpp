/*
 * Builds boleto data for bank 341 and also handles its remittance and return files. The digit from
 * CalcularDigitoNossoNumero feeds both the barcode and the printed number, so a change to it
 * affects both. File work goes to the shared CNAB 400 routines, which receive this object as the
 * bank.
 */
#include "slips/engine/slCob341.h"
#include "slips/engine/slCobCnab400.h"

namespace korvo {
using namespace regras;

TslBanco341::TslBanco341() : TslBancoBase("341", "Banco Itaú S.A.", Arquivos::Proprio) {}

std::string TslBanco341::CalcularDigitoNossoNumero(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    return M10(Z(c.CodigoAgencia, 4, "agência") + Z(c.NumeroConta, 5, "conta") + Z(t.Carteira, 3, "carteira") +
               Z(t.NossoNumero, 8, "nosso número"));
}

std::string TslBanco341::GetCampoLivreCodigoBarra(const TslTitulo& t) const
{
    const auto& c = Conta(t);
    // Two M10 results are embedded: the first covers agência, conta, carteira and nosso número,
    // the second agência and conta alone. With one character for each, 3 + 8 + 1 + 4 + 5 + 1 + 3
    // gives the 25 positions required.
    return Z(t.Carteira, 3, "carteira") + Z(t.NossoNumero, 8, "nosso número") + CalcularDigitoNossoNumero(t) +
           Z(c.CodigoAgencia, 4, "agência") + Z(c.NumeroConta, 5, "conta") +
           M10(Z(c.CodigoAgencia, 4, "agência") + Z(c.NumeroConta, 5, "conta")) + "000";
}

void TslBanco341::Formatar(const TslTitulo& t, TslTextosBoleto& x) const
{
    const auto& c = Conta(t);
    x.AgenciaCodigoCedente = Z(c.CodigoAgencia, 4, "agência") + "/" +
                             Z(t.Cedente.CodigoCedente, 5, "código do beneficiário") + "-" +
                             t.Cedente.DigitoCodigoCedente;
    x.NossoNumero =
        Z(t.Carteira, 3, "carteira") + "/" + Z(t.NossoNumero, 8, "nosso número") + "-" + CalcularDigitoNossoNumero(t);
    x.Carteira = Z(t.Carteira, 3, "carteira");
    x.EspecieDocumento = "DM";
    x.UsoBanco = Trim(c.UsoBanco);
}


bool TslBanco341::GerarRemessa(TslCobranca& ACobranca, TStrings& Remessa) const
{
    return GerarRemessaCnab400(*this, ACobranca, Remessa);
}

bool TslBanco341::LerRetorno(TslCobranca& ACobranca, const TStrings& Retorno) const
{
    return LerRetornoCnab400(*this, ACobranca, Retorno);
}

} // namespace korvo
