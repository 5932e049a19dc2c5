#pragma once
#include "frame/dados/U_RegistroFixo.h"

namespace korvo {

// The records of the GIA files, each declared once: the São Paulo layout
// (record code "CR" first) and the records of Mato Grosso do Sul (the
// header's prefix first, then the record type).
struct TRegistrosGIA {
    TRegistroFixo R01, R05, R10, R14, R18, R18_0210, R20, R25, R26, R27, R28, R30, R31;
    TRegistroFixo MS00, MS01, MS02, MS03, MS04, MS51;

    // The refund record of a table type ("Q25" to "Q28"); null for any other.
    const TRegistroFixo* Ressarcimento(const std::string& tipoTabela) const;
    // For reading a file back.
    TLeiauteFixo SaoPaulo(bool versao0210) const;
    TLeiauteFixo MatoGrossoDoSul() const;
};

const TRegistrosGIA& RegistrosGIA();

// The five fields of the MS prefix, as the header query names them.
extern const char* const kPrefixoMS[5];

} // namespace korvo
