#pragma once
#include "core/Exceptions.h"
#include "frame/dados/U_ConferenciaArquivo.h"

#include <map>
#include <string>
#include <vector>

namespace korvo {

class TQuery;
class TTextFile;

// How a fixed-width field holds its value. The SQL formats the value; the
// kind says what a well-formed value of the field looks like.
enum class TTipoCampo {
    Texto,   // any characters, blanks on the right up to the width
    Numero,  // digits only, zeros on the left up to the width
    Valor,   // an amount in cents: digits only (no sign, no separator)
    Data,    // digits of a valid date in the field's form ("YYYYMMDD", "DDMMYYYY", "YYYYMM")
};

// One field of a record. A width of 0 marks the one field of a record whose
// width varies with its content (a registration, an authorisation code).
// A field with a constant (a record code) must hold exactly that text.
struct TCampoFixo {
    std::string Nome;
    int Largura = 0;
    TTipoCampo Tipo = TTipoCampo::Texto;
    std::string Constante;   // "" when the field takes any value of its kind
    std::string FormaData;   // for Data: "YYYYMMDD" and the like
    std::string Rotulo;      // the field as the authority's layout names it, for the messages; "" uses Nome
    // For a field the declaration cannot go without: the message ("Informe ...")
    // that refuses a value of only zeros and blanks.
    std::string Exigido;
    bool DataZerada = false;  // for Data: all zeros also stands (the lines of cancelled documents)
    bool DataEmBranco = false;  // for Data: all blanks also stands (a date the data lack)
};

TCampoFixo CampoTexto(std::string nome, int largura);
TCampoFixo CampoNumero(std::string nome, int largura);
TCampoFixo CampoValor(std::string nome, int largura);
TCampoFixo CampoData(std::string nome, std::string forma);
TCampoFixo CampoFixo(std::string nome, std::string constante);  // a text that is always the same
// The field, refused with the message when its value is only zeros and blanks.
TCampoFixo Exige(TCampoFixo campo, std::string informe);
TCampoFixo Rotulado(TCampoFixo campo, std::string rotulo);

// A malformed value, named by record and field, raised before the line is written.
class ERegistroFixo : public Exception { using Exception::Exception; };
// A declaration that its settings do not allow to write in full: the message
// names what to fill in ("Informe ..."). Raised before any file is placed.
class EDeclaracaoIncompleta : public Exception { using Exception::Exception; };

// Refuses a run whose query gives no row for a record the declaration requires.
void ExigeLinha(TQuery& consulta, const std::string& informe);
// Whether a value is only zeros and blanks (or empty): what a missing setting gives.
bool SemConteudo(const std::string& valor);

// Whether a value is a valid date of the form: "YYYYMMDD", "DDMMYYYY",
// "YYYYMM", "DD/MM/YYYY" and the like, the letters digits, any other
// character as the form has it.
bool DataValida(const std::string& valor, const std::string& forma);
// Why a value is refused as a date of the form, for the message that names record and field.
std::string NaoEData(const std::string& valor, const std::string& forma);

// One record type of a fixed-width file: its fields declared once, in order.
class TRegistroFixo {
public:
    TRegistroFixo(std::string nome, std::vector<TCampoFixo> campos);

    const std::string& Nome() const { return nome_; }
    const std::vector<TCampoFixo>& Campos() const { return campos_; }
    int IndiceCampo(const std::string& nome) const;  // -1 when the record has no such field
    // The record's length; with a field of varying width, that of its other fields.
    int Largura() const { return largura_; }
    bool LarguraVariavel() const { return variavel_ >= 0; }

    // Checks each value against its field and joins them; ERegistroFixo on the
    // first fault. A value's control characters are written as blanks.
    std::string Monta(const std::vector<std::string>& valores) const;
    // The values of the fields, by field name, from the current row of a query:
    // each field comes from the query's column of the same name, unless the
    // caller supplies it (values the program computes, such as record counts);
    // a constant field the query lacks takes its constant.
    std::vector<std::string> Valores(TQuery& consulta, const std::map<std::string, std::string>& dados = {}) const;
    // Cuts a line read from a file into the fields' values, checking each one.
    std::vector<std::string> Le(const std::string& linha) const;
    // Whether a line has this record's constants (to tell the records of a file apart).
    bool Reconhece(const std::string& linha) const;

private:
    void Confere(const TCampoFixo& campo, const std::string& valor) const;
    [[noreturn]] void Falha(const TCampoFixo& campo, const std::string& motivo) const;

    std::string nome_;
    std::vector<TCampoFixo> campos_;
    int largura_ = 0;
    int variavel_ = -1;
};

// The record types of one file, for reading it back.
class TLeiauteFixo {
public:
    explicit TLeiauteFixo(std::vector<const TRegistroFixo*> registros) : registros_(std::move(registros)) {}
    // The record type of a line (the first whose constants the line carries), or null.
    const TRegistroFixo* Registro(const std::string& linha) const;
private:
    std::vector<const TRegistroFixo*> registros_;
};

// Writes records into a text file, one line each, after checking every field.
class TEscritorFixo {
public:
    explicit TEscritorFixo(TTextFile& arquivo) : arquivo_(arquivo) {}
    void Grava(const TRegistroFixo& registro, const std::vector<std::string>& valores);
    void Grava(const TRegistroFixo& registro, TQuery& consulta, const std::map<std::string, std::string>& dados = {});
    int Linhas() const { return conferencia_.Linhas(); }
    // Holds the closed file's bytes to the lines written (their number, each
    // one's width), read a line at a time; EConferenciaArquivo names record and line.
    void Confere(const TArquivoDestino& arquivo) const;
private:
    TTextFile& arquivo_;
    TConferenciaLinhas conferencia_{TConferenciaLinhas::Medida::Largura};
};

// Number of characters of a UTF-8 text (what one line position holds in the file's code page).
int CaracteresUtf8(const std::string& texto);

} // namespace korvo
