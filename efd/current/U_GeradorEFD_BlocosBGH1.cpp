/*
 * Opens and closes blocks B, G, H and 1 without writing records between. Only H's flag depends on
 * state: it is true when TotalInventario is above zero, a total that Gerar resets before the
 * blocks run.
 */
#include "efd/current/U_GeradorEFD.h"
#include "db/Query.h"

namespace korvo {

void DefinirConsultasBlocosBGH1(TCatalogoEFD& c)
{
}

void TGeradorEFD::BlocoB()
{
    Arquivo().AbrirBloco('B', false);
    Arquivo().FecharBloco('B');
}

void TGeradorEFD::BlocoG()
{
    Arquivo().AbrirBloco('G', false);
    Arquivo().FecharBloco('G');
}

void TGeradorEFD::BlocoH()
{
    Arquivo().AbrirBloco('H', TotalInventario > 0);
    Arquivo().FecharBloco('H');
}

void TGeradorEFD::Bloco1()
{
    Arquivo().AbrirBloco('1', false);
    Arquivo().FecharBloco('1');
}

void TGeradorEFD::RegistrarCodigosInventario() {}
void TGeradorEFD::RegistrarCodigos1400() {}
void TGeradorEFD::RegistrarCodigos1601() {}
void TGeradorEFD::RegistrarCodigosExportacao() {}

} // namespace korvo
