#pragma once
// The meat-traceability data for the traceability service: the company's
// settings, a load's period and orders, the boxes of an order (file 2), the
// carcass quarters of the boning (file 1), a batch's raw material, the count
// of slaughter records and the plants' database links of an order. A caller
// runs them on the shared connection; values only as the parameters each names.
#include <array>
#include <string>

namespace korvo::safetrace {

// [1] :CODIGO_EMPRESA; [2] :SEQUENCIAL_ROMANEIO; [3] :SEQUENCIAL_ROMANEIO and
// :SEQUENCIAL_PEDIDO (0: every order of the load); [4] :SEQUENCIAL_PEDIDO. [0] is empty.
extern const std::array<std::string, 5> SqlSafeTrace;
// No parameter.
extern const std::string SqlSafeTraceCarcacas;
// :ID_LOTE_ENTRADA
extern const std::string SqlSafeTraceMateriaPrima;
// No parameter.
extern const std::string SqlSafeTraceQuantidadeAbates;
// :SEQUENCIAL_PEDIDO
extern const std::string SqlSafeTraceDbLinks;

} // namespace korvo::safetrace
