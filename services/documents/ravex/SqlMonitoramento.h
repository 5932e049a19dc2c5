#pragma once
// The trip data of one load for the trip-monitoring service: the company's
// settings, the trip, its deliveries, each delivery's invoices and each
// invoice's items, with the columns of the service's classes (Viagem,
// Entrega, NotaFiscal, Item) in upper case. A caller runs them on the
// shared connection; values only as the parameters each names.
#include <string>

namespace korvo::ravex {

// :codigo_empresa
extern const std::string SqlMonitoramentoParametros;
// :sequencial_romaneio
extern const std::string SqlMonitoramentoViagem;
// :sequencial_romaneio
extern const std::string SqlMonitoramentoEntregas;
// :sequencial_romaneio, :sequencial_local_entrega (-1: the customer's own address), :codigo_cliente
extern const std::string SqlMonitoramentoNotasFiscais;
// :SEQUENCIAL_NOTA_SAIDA
extern const std::string SqlMonitoramentoItens;

} // namespace korvo::ravex
