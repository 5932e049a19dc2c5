#include "efd/current/U_GeradorEFD.h"
#include "db/Query.h"

namespace korvo {

void DefinirConsultasBloco0(TCatalogoEFD& c)
{
}

std::string TGeradorEFD::EscolherInscricao(const std::string& tipo, const std::string& origem, const std::string& uf,
                                           const std::string& inscricao, double idEntidade)
{
    return inscricao;
}

void TGeradorEFD::Bloco0()
{
    Arquivo().AbrirBloco('0', true);
    Arquivo().FecharBloco('0');
}

} // namespace korvo
