#pragma once
#include "core/DateTime.h"
#include "core/Variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvo {

class TQuery;
class TTextFile;

struct TDataHoraDecodificada {
    uint16_t Ano = 0, Mes = 0, Dia = 0, Hora = 0, Minuto = 0, Segundo = 0, Milissegundo = 0;
};

// Writes the current row of a query as one separated line. N > 0 writes the
// first N columns; N <= 0 writes up to the column whose text is "#FIM#".
// Mode 1 starts the line with the separator; mode 0 puts separators only
// between values; modes 1 and 9 trim the values. A value's control
// characters, and its "|" when that is the separator, are written as blanks.
void GravaLinhaRegistro(TQuery& query, int colunas, const std::string& separador, TTextFile& arquivo, int modo);
std::string MontaLinhaRegistro(TQuery& query, int colunas, const std::string& separador, int modo);
// The same with the text of some of the first N columns formed by the caller:
// `forma` gives a column's text, written as a value's would be, or null to
// write the value as read.
using TFormaColuna = std::function<const std::string*(int coluna, const Variant& valor)>;
std::string MontaLinhaRegistro(TQuery& query, int colunas, const std::string& separador, int modo,
                               const TFormaColuna& forma);
// A "|" line of values the program formats itself (codes, counts): the values
// between bars and, with barrasNasPontas, a bar before the first and after
// each (the EFD's form); a value's control characters and "|" are written as
// blanks, as the rows' values are.
std::string MontaLinhaBarra(const std::vector<std::string>& campos, bool barrasNasPontas);

std::string CompletaEspacos(const std::string& texto, int tamanho);
std::string TrimEspacos(const std::string& texto);
std::string TrimEsquerda(const std::string& texto);
std::string TrimDireita(const std::string& texto);
std::string RepeteCaractere(char caractere, int quantidade);
std::string Espacos(int quantidade);
void DecodificaDataHora(TDataHoraDecodificada& registro, TDateTime dataHora);
TDateTime PrimeiroDiaMes(TDateTime data);
TDateTime UltimoDiaMes(TDateTime data);
Variant NVL(const Variant& valor, const Variant& substituto);

} // namespace korvo
