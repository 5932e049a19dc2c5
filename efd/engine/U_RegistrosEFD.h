#pragma once
// The records of the EFD ICMS/IPI file as data: each record once, with its
// parent, its query, the layouts it exists in and its fields in file order,
// each field with the layouts it exists in and its written form. The row writer writes a record's
// line from its row here, the closing of a loop stores the counts of a
// record and its descendants from here, and the tests read their expected
// fields from here.
#include "efd/engine/U_FormasEFD.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace korvo {

struct TLeiauteEFD;

// How a field's value is written in the file.
enum class TFormaEFD {
    Texto,       // as the query gives it
    Data,        // DDMMYYYY
    Mes,         // MMYYYY
    Inteiro,     // digits (the line counts)
    Valor,       // an amount: digits, a comma and Casas decimals, Truncado or rounded
    Quantidade,  // a quantity: digits, a comma and Casas decimals
};
struct TEscritaEFD {
    TFormaEFD Forma = TFormaEFD::Texto;
    int Casas = 0;
    bool Truncado = false;
    std::string Desde;  // the layouts it holds in; empty for every layout the field has
    std::string Ate;    // its last layout; empty: the newest

    // Whether a value is written in this form (an empty value always is:
    // optional fields stay empty).
    bool Aceita(const std::string& valor) const;
    // "v2t": the form as the record table writes it.
    std::string Codigo() const;
};

// A field of a record, by the name the tax authority's layout gives it.
struct TCampoEFD {
    std::string Nome;          // "COD_PART"
    std::string Desde = "002"; // first layout code it exists in
    std::string Ate;           // last layout code it exists in; empty: the newest
    // Its written form: the first one, unless a later one names the layout.
    std::vector<TEscritaEFD> Escritas{TEscritaEFD{}};

    bool Existe(const TLeiauteEFD& l) const;
    const TEscritaEFD& Escrita(const TLeiauteEFD& l) const;
};

struct TRegistroEFD {
    std::string Codigo;    // "C170"
    std::string Pai;       // the record whose loop writes it; empty for the block openers and closers
    std::string Consulta;  // its record query; empty for a line composed in code
    std::string Desde;     // first layout code it exists in
    std::string Ate;       // last layout code it exists in; empty: the newest
    std::vector<TCampoEFD> Campos;  // REG first, in file order
    // The query's columns up to its "#FIM#" column are the fields.
    bool AteMarcador = false;

    // Whether the code lies in its range (whatever blocks the layout's row writes).
    bool NaFaixa(const std::string& codigo) const;
    bool Existe(const TLeiauteEFD& l) const;
    // The fields written in a layout; none when the record does not exist there.
    std::vector<std::string> NomesCampos(const TLeiauteEFD& l) const;
    int NumeroCampos(const TLeiauteEFD& l) const;  // 0 when it does not exist there
    // Position (REG is 0) of a field in a layout's line, by name in any case; -1 when not there.
    int IndiceCampo(const std::string& nome, const TLeiauteEFD& l) const;
};

// What the writer needs of a record's fields in one layout.
struct TCamposDoRegistro {
    int Numero = 0;               // 0 when the record does not exist in the layout
    std::vector<bool> Decimais;   // by position (REG 0): an amount or a quantity
    bool ComDecimais = false;
    // The fields that the writer forms (FormasDoRegistro), by position, on
    // an entry's row and on an output's (none when both sides take the
    // entry's); empty when the query forms them all.
    std::vector<TFormaCampoEFD> Entrada, Saida;
};

// A layout's records' fields, each record's worked out once: a file asks for
// them on every line.
class TCamposPorRegistro {
public:
    // A null record has none.
    const TCamposDoRegistro& De(const TRegistroEFD* r, const TLeiauteEFD& l);

private:
    const TLeiauteEFD* leiaute_ = nullptr;
    std::unordered_map<const TRegistroEFD*, TCamposDoRegistro> campos_;
};

const std::vector<TRegistroEFD>& RegistrosEFD();
// The record of a code; null when the table has none.
const TRegistroEFD* RegistroEFD(const std::string& codigo);
// The record and its descendants that exist in a layout, in table order.
std::vector<std::string> RegistroEDescendentes(const std::string& codigo, const TLeiauteEFD& l);
// Position of a record's field in a layout's line; -1 when the record or the field is not there.
int IndiceCampo(const std::string& registro, const std::string& nome, const TLeiauteEFD& l);

} // namespace korvo
