#include "efd/current/U_GeradorEFD.h"
#include "db/Query.h"

namespace korvo {

void DefinirConsultasBlocoC(TCatalogoEFD& c)
{
}

void TGeradorEFD::BlocoC()
{
    Arquivo().AbrirBloco('C', false);
    Arquivo().FecharBloco('C');
}

void TGeradorEFD::RegistrarCodigosC160() {}

} // namespace korvo
