#pragma once
// The cargo service client of the freight management platform. Its record
// classes, enumerations, arrays and the interface ICargas with its client
// (GetICargas) are generated from Cargas.types and ICargas.ops into
// CargasTypes.h and CargasService.h.

namespace korvo::cargo {

// Registers ICargas, its operations and every type with the SOAP runtime.
// The library's load sequence calls it; later calls register nothing.
void RegisterCargasService();

} // namespace korvo::cargo
