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

} // namespace korvo::arquivo
