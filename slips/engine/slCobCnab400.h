#pragma once
// The CNAB400 remittance and return files shared by banks 341 and 653.
#include "slips/engine/slCobRegras.h"

namespace korvo {

bool GerarRemessaCnab400(const TslBancoBase& Banco, TslCobranca& ACobranca, TStrings& Remessa);
bool LerRetornoCnab400(const TslBancoBase& Banco, TslCobranca& ACobranca, const TStrings& Retorno);

} // namespace korvo
