#pragma once
// Fields that a record query gives as raw values and the file's writer forms,
// each exactly as the server's expression that the query wrote before:
// forming them on the server took a quarter of the month's item stream, on
// the run's critical path, while the program has time to spare.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvo {

struct TLeiauteEFD;

enum class TFormaProgramaEFD : uint8_t {
    Nenhuma,        // as the query gives it
    Arredondado,    // round(x, Casas), half away from zero
    Truncado,       // trunc(x, Casas), toward zero
    ZerosAEsquerda, // lpad(btrim(x), Casas, '0'): also cut to Casas characters
    Natureza,       // to_char(x, 'FM0000'): a CFOP, '####' past four digits
    Descricao,      // btrim of the text without CR, LF, TAB and accents (korvo.tira_acento)
};

// A number is written with a comma and Escritas decimals (zeros past Casas:
// round(trunc(q, 3), 5) is Truncado 3 written with 5).
struct TFormaCampoEFD {
    TFormaProgramaEFD Forma = TFormaProgramaEFD::Nenhuma;
    uint8_t Casas = 0;
    uint8_t Escritas = 0;
};
constexpr TFormaCampoEFD Arredondado(int casas)
{
    return {TFormaProgramaEFD::Arredondado, static_cast<uint8_t>(casas), static_cast<uint8_t>(casas)};
}
constexpr TFormaCampoEFD Truncado(int casas, int escritas = -1)
{
    return {TFormaProgramaEFD::Truncado, static_cast<uint8_t>(casas),
            static_cast<uint8_t>(escritas < 0 ? casas : escritas)};
}
constexpr TFormaCampoEFD ZerosAEsquerda(int tamanho)
{
    return {TFormaProgramaEFD::ZerosAEsquerda, static_cast<uint8_t>(tamanho), 0};
}
constexpr TFormaCampoEFD Natureza() { return {TFormaProgramaEFD::Natureza, 4, 0}; }
constexpr TFormaCampoEFD Descricao() { return {TFormaProgramaEFD::Descricao, 0, 0}; }

// Appends the value (a number as numeric_out writes it: "-12.345", "NaN",
// "Infinity"; any text for the text forms) in the form. A null stays null:
// the caller writes an empty field.
void FormaCampoEFD(const TFormaCampoEFD& forma, std::string_view valor, std::string& saida);

// The formed fields of a record in a layout, by name, for each side of the
// query's rows; SAIDA_, a boolean column of the row, tells an output's. A
// record whose sides take the same forms names no output's.
struct TFormasDoRegistro {
    std::vector<std::pair<std::string, TFormaCampoEFD>> Entrada, Saida;
};
inline constexpr const char* kColunaSaida = "SAIDA_";
// Null for a record whose query forms all of its fields (defined beside the
// queries that do not: C100's, C170's and C190's).
const TFormasDoRegistro* FormasDoRegistro(const std::string& registro, const TLeiauteEFD& l);

} // namespace korvo
