#pragma once
// The CNAB400 remittance and return files shared by banks 341 and 653.
#include "slips/engine/slCobRegistroCnab.h"

namespace korvo {

bool GerarRemessaCnab400(const TslBancoBase& Banco, TslCobranca& ACobranca, TStrings& Remessa);
// The CNAB400 trailer, the same for every bank of the layout.
const arquivo::TRegistroCnab& Trailer400();
bool LerRetornoCnab400(const TslBancoBase& Banco, TslCobranca& ACobranca, const TStrings& Retorno);

} // namespace korvo
