#pragma once
// The records of the CNAB files, declared field by field (position, width,
// picture and the rule of the value), and the one writer that lays them out.
#include <functional>
#include <vector>

#include "frame/dados/U_RegistroFixo.h"
#include "slips/engine/slCobRegras.h"

namespace korvo::arquivo {

// What the value of a field is drawn from: the slip of the line (the first slip
// for the file's header and trailer), its place in the batch, the batch, the bank.
struct TFonteCnab {
    const TslTitulo& Titulo;
    TslCobranca& Lote;
    int Indice;
    const TslBancoAdapter& Banco;
};

// How a field's value is fitted to its positions.
enum class TRegraCnab {
    Constante,       // always the declared text
    Numero,          // 9(n), right-aligned with zeros: a letter or a wider number is refused
    NumeroEsquerda,  // 9(n), left-aligned with zeros (the postal code), refused as Numero
    Texto,           // X(n), left-aligned with blanks: a longer text is refused
    TextoLivre,      // X(n), left-aligned with blanks: a longer text is cut and listed in TextosCortados
    Valor,           // 9(n), an amount in cents: a negative or wider amount is refused
    Pronto,          // the rule gives the value at its width (dates, codes from tables, sequence numbers)
};

struct TCampoCnab {
    int Posicao = 0;   // the first position the layout gives it (1-based)
    TCampoFixo Campo;  // name, width and picture (9(n) for digits, X(n) for text)
    TRegraCnab Regra = TRegraCnab::Constante;
    std::function<std::string(const TFonteCnab&)> Texto;  // the value, for every rule but Valor
    std::function<Currency(const TFonteCnab&)> Quantia;   // the amount, for Valor
    bool Antes = false;  // fitted before the free texts: a later field's rule reads it
};

using TTextoCnab = std::function<std::string(const TFonteCnab&)>;
using TQuantiaCnab = std::function<Currency(const TFonteCnab&)>;
TCampoCnab Fixo(int posicao, const char* nome, std::string texto);
TCampoCnab Brancos(int posicao, int largura);
TCampoCnab Zeros(int posicao, int largura);
TCampoCnab Num(int posicao, int largura, const char* nome, TTextoCnab valor);
TCampoCnab NumEsquerda(int posicao, int largura, const char* nome, TTextoCnab valor);
TCampoCnab Txt(int posicao, int largura, const char* nome, TTextoCnab valor);
TCampoCnab Livre(int posicao, int largura, const char* nome, TTextoCnab valor);
TCampoCnab Quantia(int posicao, int largura, const char* nome, TQuantiaCnab valor);
// A value the rule gives fitted: X(n) or, with digitos, 9(n).
TCampoFixo CampoPronto(const char* nome, int largura, bool digitos);
TCampoCnab Pronto(int posicao, TCampoFixo campo, TTextoCnab valor);
// The field, fitted before any other (its refusal comes before any cut is listed).
TCampoCnab Antes(TCampoCnab campo);

// One record of a CNAB layout: its fields, in order, from position 1 to the record's width.
class TRegistroCnab {
public:
    // A field whose position is not where the ones before it end, or fields that do not
    // fill the record's width, are a fault of the declaration (ERegistroFixo).
    TRegistroCnab(std::string nome, int largura, std::vector<TCampoCnab> campos);
    const TRegistroFixo& Registro() const { return registro_; }
    // The line of the record for the source; a field that does not fit is refused
    // naming the slip and the field (the first of them in the record's order). The free
    // texts are fitted first, so that the cuts are listed in the record's order.
    std::string Monta(const TFonteCnab& fonte) const;
private:
    static std::vector<TCampoFixo> Campos(const std::vector<TCampoCnab>& campos);
    std::vector<TCampoCnab> campos_;
    TRegistroFixo registro_;
};

// How a return field's value is read (see the Campo* readers of slCobRegras.h).
enum class TLeituraCnab {
    Bruto,           // the positions as they are, unchecked (to tell what file it is)
    Bytes,           // the positions as bytes: a NUL or a line in UTF-8 is refused
    Texto,           // text of the layout's code page
    Inteiro,         // 9(n), digits in every position
    InteiroAparado,  // 9(n), blanks around the digits allowed
    Valor,           // an amount in cents, digits in every position
    ValorAparado,    // an amount in cents, blanks around the digits allowed
    ValorOpcional,   // an amount the bank may leave blank: all blanks is zero
    Data6,           // ddmmyy; all zeros or blanks is no date
    Data8,           // ddmmyyyy; all zeros or blanks is no date
};

struct TCampoRetornoCnab {
    int Posicao = 0;   // the first position the layout gives it (1-based)
    TCampoFixo Campo;  // name (as the refusals name it) and width
    TLeituraCnab Leitura = TLeituraCnab::Bytes;
};

TCampoRetornoCnab Le(int posicao, int largura, const char* nome, TLeituraCnab leitura);

// One record of a CNAB return: the fields the reader takes, in the order of their positions,
// and the one reader that takes them from a line; a refusal names the field and its positions.
class TRetornoCnab {
public:
    // Fields out of order, overlapping or past the record's width are a fault of the declaration.
    TRetornoCnab(std::string nome, int largura, std::vector<TCampoRetornoCnab> campos);
    // The field's positions, as its reading gives them (Bruto, Bytes, Texto; the others as bytes).
    std::string Texto(const std::string& linha, const std::string& nome) const;
    int64_t Inteiro(const std::string& linha, const std::string& nome) const;
    Currency Valor(const std::string& linha, const std::string& nome) const;
    TDateTime Data(const std::string& linha, const std::string& nome) const;
    // Where a refusal of the whole file points (see Onde): line, positions, field and value.
    std::string Onde(const std::string& linha, int indice, const std::string& nome) const;
private:
    const TCampoRetornoCnab& Declarado(const std::string& nome) const;
    std::string nome_;
    std::vector<TCampoRetornoCnab> campos_;
};

} // namespace korvo::arquivo
