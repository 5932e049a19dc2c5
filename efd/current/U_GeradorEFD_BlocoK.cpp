/*
 * Writes block K as an opening and closing pair without movement, and registers no codes.
 */
#include "efd/current/U_GeradorEFD.h"
#include "db/Query.h"

namespace korvo {

void DefinirConsultasBlocoK(TCatalogoEFD& c)
{
}

void TGeradorEFD::BlocoK()
{
    Arquivo().AbrirBloco('K', false);
    Arquivo().FecharBloco('K');
}

void TGeradorEFD::RegistrarCodigosBlocoK() {}

} // namespace korvo
