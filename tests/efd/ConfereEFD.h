#pragma once
// The content check of the test support over a file of one layout, with
// the fields that the record table gives each record in that layout, by name.
#include "support/ConferenciaEFD.h"

#include "efd/engine/U_LeiauteEFD.h"
#include "efd/engine/U_RegistrosEFD.h"

#include <string>

namespace korvo::test {

inline TConferenciaEFD ConfereEFD(const std::string& bruto, const std::string& codigoLeiaute)
{
    const TLeiauteEFD& l = LinhaLeiauteEFD(codigoLeiaute);
    return TConferenciaEFD(bruto, [&l](const std::string& reg) {
        const TRegistroEFD* r = RegistroEFD(reg);
        return r ? r->NomesCampos(l) : std::vector<std::string>();
    });
}

} // namespace korvo::test
