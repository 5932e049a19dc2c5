#pragma once
// The transport-document and logistics service clients. Each unit's record
// classes, enumerations, arrays and interfaces are generated from the tables
// of its folder into <Prefix>Types.h and <Prefix>Service.h.

namespace korvo::documents {

// Registers every interface and type of these services with the SOAP
// runtime, in the load order of the units; later calls register nothing.
void RegisterDocumentServices();

} // namespace korvo::documents
