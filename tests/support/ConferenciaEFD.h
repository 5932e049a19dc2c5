#pragma once
// A reader of an EFD ICMS/IPI file that checks what the tax authority's
// validator checks of its content, besides its form: documents with their
// summaries and items, summaries against items and document totals, the
// assessment records against their sources (E110 against the documents'
// adjustments, E520 against E530, E510 against the operations, E250's
// obligation codes), the CIAP's share of every output of the month, the
// inventory total and its owners against block K's stock, the other party of
// a line not the company's own and the account the Guia of the period
// requires of the company's profile, the items block K
// produces, the codes of block 0 declared once and used, the substitute
// registrations of other states alone, and the counts of each block and of
// block 9. It knows nothing of the generator: only the fields of each record,
// which the caller gives.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvo::test {

struct TLinhaEFD {
    int numero = 0;                   // line number, from 1
    std::vector<std::string> campos;  // REG first
    const std::string& Reg() const { return campos.front(); }
    // Field n as the layout numbers them (REG is 1); empty past the end.
    std::string Campo(size_t n) const { return n >= 1 && n <= campos.size() ? campos[n - 1] : std::string(); }
    double Valor(size_t n) const;     // an amount or quantity field, "1234,56"; 0 when empty
    // The line as the file holds it, "|REG|...|", without its line end.
    std::string Texto() const
    {
        std::string s = "|";
        for (const std::string& c : campos) s += c + "|";
        return s;
    }
};

// The lines' texts, in their order.
inline std::vector<std::string> Textos(const std::vector<const TLinhaEFD*>& linhas)
{
    std::vector<std::string> t;
    for (const TLinhaEFD* l : linhas) t.push_back(l->Texto());
    return t;
}

class TConferenciaEFD {
public:
    // The names of a record's fields (REG first) in the file's layout, as
    // the tax authority's layout names them; none for a record the layout lacks.
    using CamposDoRegistro = std::function<std::vector<std::string>(const std::string& reg)>;

    TConferenciaEFD(const std::string& bruto, CamposDoRegistro campos);

    // Every fault found, one text each; empty for a file the validator takes.
    const std::vector<std::string>& Erros() const { return erros_; }
    std::string Relatorio() const;  // the faults, one a line
    const std::vector<TLinhaEFD>& Linhas() const { return linhas_; }
    std::vector<const TLinhaEFD*> DoRegistro(const std::string& reg) const;
    std::map<std::string, int> PorRegistro() const;

private:
    void Forma(const std::string& bruto);
    void Contagens();
    void Codigos();
    void Substitutos();
    void Documentos();
    void ApuracaoIcms();
    void ApuracaoSt();
    void ApuracaoDifal();
    void ApuracaoIpi();
    void Ciap();
    void Inventario();
    void Producao();
    void Erro(const TLinhaEFD* l, const std::string& texto);
    const std::vector<std::string>& Nomes(const std::string& reg) const;
    // Where a field of the line's record is (REG is 1); 0, and a fault, for a name the record lacks.
    size_t Posicao(const TLinhaEFD& l, const std::string& campo);
    // A field of the line by its name: its text, or its amount or quantity.
    std::string Campo(const TLinhaEFD& l, const char* campo);
    double Valor(const TLinhaEFD& l, const char* campo);
    // The lines under a line, up to the next line of its own record or of a record above it.
    std::vector<const TLinhaEFD*> Filhos(const TLinhaEFD& pai, const std::string& reg) const;

    CamposDoRegistro campos_;
    mutable std::map<std::string, std::vector<std::string>> nomes_;
    std::vector<TLinhaEFD> linhas_;
    std::vector<std::string> erros_;
};

// Every line of the file, as written.
inline std::vector<std::string> Textos(const TConferenciaEFD& c)
{
    std::vector<std::string> t;
    for (const TLinhaEFD& l : c.Linhas()) t.push_back(l.Texto());
    return t;
}

// The records of the lines of one file that another lacks (each line matched
// once); a 9900 line by the record it counts ("9900:C100").
std::set<std::string> RegistrosQueFaltam(const std::vector<std::string>& de, const std::vector<std::string>& em);

} // namespace korvo::test
