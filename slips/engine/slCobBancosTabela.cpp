// The banks that only choose among the shared rules: one row each. A new bank
// that reuses them is one more row here; a bank with a rule of its own keeps
// its adapter class (slCobNNN).
#include "slips/engine/slCobRegras.h"

namespace korvo {
using namespace regras;

namespace {

using Arquivos = TslBancoBase::Arquivos;

const TslBancoLinha kBancos[] = {
    {"133", "CRESOL", Arquivos::Falso, DvCarteiraNossoNumero11, CampoLivreAgenciaCarteiraConta, TextosCarteiraNossoNumero11},
    {"208", "BTG Pactual", Arquivos::Falso, DvBradesco, CampoLivreBradesco, TextosCarteiraNossoNumero11},
    {"212", " Banco Original S/A", Arquivos::Recusa, DvAgenciaCarteiraNossoNumero, CampoLivreAgenciaCarteiraConvenio,
     TextosAgenciaCarteiraConvenio},
    {"246", "ABC do Brasil", Arquivos::Recusa, DvAgenciaCarteiraNossoNumero, CampoLivreAgenciaCarteiraConvenio,
     TextosAgenciaCarteiraConvenio},
    {"274", "Banco BMP", Arquivos::Falso, DvCarteiraNossoNumero11, CampoLivreAgenciaCarteiraConta, TextosCarteiraNossoNumero11},
    {"457", "UY3", Arquivos::Falso, DvCarteiraNossoNumero11, CampoLivreAgenciaCarteiraConta, TextosCarteiraNossoNumero11},
};

} // namespace

TslBancoDaTabela::TslBancoDaTabela(const TslBancoLinha& linha)
    : TslBancoBase(linha.Codigo, linha.Nome, linha.Arquivos), linha_(linha)
{
}

std::string TslBancoDaTabela::CalcularDigitoNossoNumero(const TslTitulo& ATitulo) const
{
    return linha_.DigitoNossoNumero(ATitulo);
}

std::string TslBancoDaTabela::GetCampoLivreCodigoBarra(const TslTitulo& ATitulo) const
{
    return linha_.CampoLivre(ATitulo);
}

void TslBancoDaTabela::Formatar(const TslTitulo& ATitulo, TslTextosBoleto& Textos) const
{
    linha_.Textos(ATitulo, CalcularDigitoNossoNumero(ATitulo), Textos);
}

std::span<const TslBancoLinha> BancosDaTabela() { return kBancos; }

} // namespace korvo
