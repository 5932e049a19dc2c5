#pragma once
// The records of the EFD ICMS/IPI file as data: each record once, with its
// parent, its query, the layouts it exists in and its field counts. The row
// writer writes a record's line from its row here, the closing of a loop
// stores the counts of a record and its descendants from here, and the tests
// read their expected field counts from here.
#include <string>
#include <vector>

namespace korvo {

struct TLeiauteEFD;

struct TRegistroEFD {
    std::string Codigo;    // "C170"
    std::string Pai;       // the record whose loop writes it; empty for the block openers and closers
    std::string Consulta;  // its record query; empty for a line composed in code
    std::string Desde;     // first layout code it exists in
    std::string Ate;       // last layout code it exists in
    // Fields, REG included, by layout: {"014", 33} means 33 fields from "014"
    // on, until a later entry.
    std::vector<std::pair<std::string, int>> Campos;
    // The query's columns up to its "#FIM#" column are the fields.
    bool AteMarcador = false;

    bool Existe(const TLeiauteEFD& l) const;
    int NumeroCampos(const TLeiauteEFD& l) const;  // 0 when it does not exist there
};

const std::vector<TRegistroEFD>& RegistrosEFD();
// The record of a code; null when the table has none.
const TRegistroEFD* RegistroEFD(const std::string& codigo);
// The record and its descendants that exist in a layout, in table order.
std::vector<std::string> RegistroEDescendentes(const std::string& codigo, const TLeiauteEFD& l);

} // namespace korvo
