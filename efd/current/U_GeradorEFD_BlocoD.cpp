/*
 * Writes block D as an opening and closing pair flagged without movement.
 */
#include "efd/current/U_GeradorEFD.h"
#include "db/Query.h"

namespace korvo {

void DefinirConsultasBlocoD(TCatalogoEFD& c)
{
}

void TGeradorEFD::BlocoD()
{
    Arquivo().AbrirBloco('D', false);
    Arquivo().FecharBloco('D');
}

} // namespace korvo
