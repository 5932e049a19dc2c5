/*
 * Lays out the lines of CNAB remittance records and reads the fields of return records, both from
 * tables of declared fields. The factory functions join a position and a picture to a rule and to
 * the function that supplies the value. TRegistroCnab checks its table in the constructor, then
 * Monta fits each value by its rule and hands them all to registro_. TRetornoCnab goes the other
 * way: it checks its table too, then finds a field by name and calls the reader its declared
 * reading asks for. Monta may add notes to the source's batch, while the return readers change no
 * state.
 */
#include "slips/engine/slCobRegistroCnab.h"

namespace korvo::arquivo {

TCampoCnab Fixo(int posicao, const char* nome, std::string texto)
{
    // Both functions stay null: for a Constante field Monta takes the text from Campo.Constante
    // and calls neither.
    return {posicao, korvo::CampoFixo(nome, std::move(texto)), TRegraCnab::Constante, nullptr, nullptr};
}

TCampoCnab Brancos(int posicao, int largura) { return Fixo(posicao, "brancos", Brancos(largura)); }
TCampoCnab Zeros(int posicao, int largura) { return Fixo(posicao, "zeros", Zeros(largura)); }

TCampoCnab Num(int posicao, int largura, const char* nome, TTextoCnab valor)
{
    return {posicao, korvo::CampoNumero(nome, largura), TRegraCnab::Numero, std::move(valor), nullptr};
}

TCampoCnab NumEsquerda(int posicao, int largura, const char* nome, TTextoCnab valor)
{
    return {posicao, korvo::CampoNumero(nome, largura), TRegraCnab::NumeroEsquerda, std::move(valor), nullptr};
}

TCampoCnab Txt(int posicao, int largura, const char* nome, TTextoCnab valor)
{
    return {posicao, korvo::CampoTexto(nome, largura), TRegraCnab::Texto, std::move(valor), nullptr};
}

TCampoCnab Livre(int posicao, int largura, const char* nome, TTextoCnab valor)
{
    return {posicao, korvo::CampoTexto(nome, largura), TRegraCnab::TextoLivre, std::move(valor), nullptr};
}

TCampoCnab Quantia(int posicao, int largura, const char* nome, TQuantiaCnab valor)
{
    // The amount goes in Quantia and Texto stays null, because Monta calls Quantia for the Valor
    // rule alone. A rule paired with the wrong slot would end in a call of an empty std::function.
    return {posicao, korvo::CampoValor(nome, largura), TRegraCnab::Valor, nullptr, std::move(valor)};
}

TCampoFixo CampoPronto(const char* nome, int largura, bool digitos)
{
    return digitos ? korvo::CampoNumero(nome, largura) : korvo::CampoTexto(nome, largura);
}

TCampoCnab Pronto(int posicao, TCampoFixo campo, TTextoCnab valor)
{
    return {posicao, std::move(campo), TRegraCnab::Pronto, std::move(valor), nullptr};
}

TCampoCnab Antes(TCampoCnab campo)
{
    campo.Antes = true;
    return campo;
}

// Copies the fields in the order given, so that index i names the same field in campos_ and in
// registro_. It is static because the constructor calls it while the object is still being built.
std::vector<TCampoFixo> TRegistroCnab::Campos(const std::vector<TCampoCnab>& campos)
{
    std::vector<TCampoFixo> c;
    c.reserve(campos.size());
    for (const TCampoCnab& x : campos) c.push_back(x.Campo);
    return c;
}

// The class declares campos_ before registro_, so campos_ is filled first and Campos can read it
// here. The parameter has already been moved from, so reading it instead, or swapping the two
// members, would build registro_ from the wrong list.
TRegistroCnab::TRegistroCnab(std::string nome, int largura, std::vector<TCampoCnab> campos)
    : campos_(std::move(campos)), registro_(std::move(nome), Campos(campos_))
{
    // A declaration fault, found when the program starts rather than in a file.
    int posicao = 1;
    // Each field must start exactly where the ones before it end. With widths 1, 1 and 7 the next
    // one must be declared at 10; declared at 11 it is refused, and the message says that the
    // earlier fields end at 9.
    for (const TCampoCnab& c : campos_) {
        if (c.Posicao != posicao)
            throw ERegistroFixo("Registro " + registro_.Nome() + ", campo " + c.Campo.Nome + ": declarado na posição " +
                                std::to_string(c.Posicao) + "; os campos anteriores terminam na posição " +
                                std::to_string(posicao - 1) + ".");
        posicao += c.Campo.Largura;
    }
    // The walk above shows that the fields leave no gap, not that they reach the end of the
    // record: fields that stop at 399 in a record of 400 are caught here.
    if (registro_.Largura() != largura || registro_.LarguraVariavel())
        throw ERegistroFixo("Registro " + registro_.Nome() + ": os campos somam " +
                            std::to_string(registro_.Largura()) + " posições; o registro tem " +
                            std::to_string(largura) + ".");
}

std::string TRegistroCnab::Monta(const TFonteCnab& f) const
{
    // Values are stored by field index, so the passes below may fill them out of order and
    // registro_ still gets them in the order of the record.
    std::vector<std::string> valores(campos_.size());
    auto ajusta = [&](size_t i) {
        const TCampoCnab& c = campos_[i];
        const int n = c.Campo.Largura;
        const char* nome = c.Campo.Nome.c_str();
        switch (c.Regra) {
        case TRegraCnab::Constante: return c.Campo.Constante;
        case TRegraCnab::Numero: return Numerico(c.Texto(f), n, nome);
        case TRegraCnab::NumeroEsquerda: return Numerico(c.Texto(f), n, nome, true);
        case TRegraCnab::Texto: return Texto(c.Texto(f), n, nome);
        case TRegraCnab::TextoLivre: return TextoLivre(c.Texto(f), n, nome, f.Titulo, f.Lote);
        case TRegraCnab::Valor: return Valor(c.Quantia(f), n, f.Titulo, c.Campo.Nome);
        case TRegraCnab::Pronto: return c.Texto(f);
        }
        // Reached only by a value outside the enumeration, as each named rule returns above.
        return std::string();
    };
    std::string linha;
    NoTitulo(f.Titulo, [&] {
        // Fields marked by Antes come first. If one is refused, the exception leaves before
        // TextoLivre has added any note to the batch.
        for (size_t i = 0; i < campos_.size(); ++i)
            if (campos_[i].Antes) valores[i] = ajusta(i);
        // The free texts go in a pass of their own, in record order, since fitting them may write
        // to f.Lote.TextosCortados. The last pass takes what is left, so each field is fitted
        // once.
        for (size_t i = 0; i < campos_.size(); ++i)
            if (!campos_[i].Antes && campos_[i].Regra == TRegraCnab::TextoLivre) valores[i] = ajusta(i);
        for (size_t i = 0; i < campos_.size(); ++i)
            if (!campos_[i].Antes && campos_[i].Regra != TRegraCnab::TextoLivre) valores[i] = ajusta(i);
        // Every value is held to its field's width and picture before the line is kept.
        linha = registro_.Monta(valores);
    });
    return linha;
}

TCampoRetornoCnab Le(int posicao, int largura, const char* nome, TLeituraCnab leitura)
{
    // Decides only the picture of the field. The check made on a line depends on leitura, so a
    // Data6 field has a digit picture and may still be blank.
    const bool digitos = leitura != TLeituraCnab::Bruto && leitura != TLeituraCnab::Bytes && leitura != TLeituraCnab::Texto;
    return {posicao, digitos ? korvo::CampoNumero(nome, largura) : korvo::CampoTexto(nome, largura), leitura};
}

TRetornoCnab::TRetornoCnab(std::string nome, int largura, std::vector<TCampoRetornoCnab> campos)
    : nome_(std::move(nome)), campos_(std::move(campos))
{
    // Unlike TRegistroCnab, gaps are accepted: a return table names only the fields that are read.
    // Starting at 0 also refuses a position below 1.
    int fim = 0;
    for (const TCampoRetornoCnab& c : campos_) {
        // The date readers take a fixed 6 or 8 positions, so a date declared with another width is
        // refused here. For the end of the record, a field at 391 with 10 positions ends at 400
        // and fits a record of 400; with 11 it would end at 401.
        const int largo = c.Leitura == TLeituraCnab::Data6 ? 6 : c.Leitura == TLeituraCnab::Data8 ? 8 : c.Campo.Largura;
        if (c.Posicao <= fim || largo != c.Campo.Largura || c.Posicao + largo - 1 > largura)
            throw ERegistroFixo("Registro " + nome_ + ", campo " + c.Campo.Nome + ": declarado na posição " +
                                std::to_string(c.Posicao) + " com " + std::to_string(c.Campo.Largura) +
                                " posições; os campos anteriores terminam na posição " + std::to_string(fim) +
                                ", o registro tem " + std::to_string(largura) + ".");
        fim = c.Posicao + largo - 1;
    }
}

// Returns the first field of that name; the constructor does not compare names. An unknown name
// throws, so a misspelt one can't pass for an empty field.
const TCampoRetornoCnab& TRetornoCnab::Declarado(const std::string& nome) const
{
    for (const TCampoRetornoCnab& c : campos_)
        if (c.Campo.Nome == nome) return c;
    throw ERegistroFixo("Registro " + nome_ + ": não declara o campo " + nome + ".");
}

std::string TRetornoCnab::Texto(const std::string& linha, const std::string& nome) const
{
    const TCampoRetornoCnab& c = Declarado(nome);
    switch (c.Leitura) {
    // The overload without a name checks nothing, so this reading works on a line that may not
    // belong to the layout at all.
    case TLeituraCnab::Bruto: return Campo(linha, c.Posicao, c.Campo.Largura);
    case TLeituraCnab::Texto: return CampoTexto(linha, c.Posicao, c.Campo.Largura, nome);
    default: return Campo(linha, c.Posicao, c.Campo.Largura, nome);
    }
}

int64_t TRetornoCnab::Inteiro(const std::string& linha, const std::string& nome) const
{
    const TCampoRetornoCnab& c = Declarado(nome);
    if (c.Leitura == TLeituraCnab::InteiroAparado) return CampoInteiroAparado(linha, c.Posicao, c.Campo.Largura, nome);
    if (c.Leitura != TLeituraCnab::Inteiro) throw ERegistroFixo("Registro " + nome_ + ": o campo " + nome + " não é um número.");
    return CampoInteiro(linha, c.Posicao, c.Campo.Largura, nome);
}

Currency TRetornoCnab::Valor(const std::string& linha, const std::string& nome) const
{
    const TCampoRetornoCnab& c = Declarado(nome);
    switch (c.Leitura) {
    case TLeituraCnab::Valor: return CampoValor(linha, c.Posicao, c.Campo.Largura, nome);
    case TLeituraCnab::ValorAparado: return CampoValorAparado(linha, c.Posicao, c.Campo.Largura, nome);
    case TLeituraCnab::ValorOpcional: return CampoValorOpcional(linha, c.Posicao, c.Campo.Largura, nome);
    default: throw ERegistroFixo("Registro " + nome_ + ": o campo " + nome + " não é um valor.");
    }
}

TDateTime TRetornoCnab::Data(const std::string& linha, const std::string& nome) const
{
    const TCampoRetornoCnab& c = Declarado(nome);
    // No width is passed, because the constructor has already held the field to the one its date
    // reading takes.
    if (c.Leitura == TLeituraCnab::Data6) return CampoData6(linha, c.Posicao, nome);
    if (c.Leitura != TLeituraCnab::Data8) throw ERegistroFixo("Registro " + nome_ + ": o campo " + nome + " não é uma data.");
    return CampoData8(linha, c.Posicao, nome);
}

std::string TRetornoCnab::Onde(const std::string& linha, int indice, const std::string& nome) const
{
    const TCampoRetornoCnab& c = Declarado(nome);
    // The namespace is needed: inside the class, plain Onde finds this member and hides the free
    // function.
    return arquivo::Onde(linha, indice, c.Posicao, c.Campo.Largura, nome);
}

} // namespace korvo::arquivo
