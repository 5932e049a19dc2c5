#pragma once
#include "core/Variant.h"
#include "db/ReadTransaction.h"
#include "db/SqlText.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvo {

class TQuery;

// Audit rows are written only once a window has allowed them.
extern bool PermiteLogAuditoria;

// The value of a column of the configuration row; Null when there is no row.
Variant ValorConfig(SqlConst coluna);
void GravaLogAuditoria(const std::string& observacao, const std::string& acao, const std::string& form);
Variant EmpresaAtual();
std::string NomeEmpresa(double empresa);
// A window's caption with the company it works on, so that a clerk with
// several companies sees whose data are open:
// "base - (01) RAZÃO SOCIAL - CNPJ: 12.345.678/0001-90"; base alone with no company.
std::string LegendaComEmpresa(const std::string& base, const Variant& codigoEmpresa);
std::string UsuarioBanco();
TDateTime DataHoraServidor();
// One value by key; the table, column, key column and condition are program text.
Variant BuscaValor(SqlConst tabela, SqlConst coluna, SqlConst colunaChave, SqlConst condicao, const Variant& valor);
double ProximoSequencial(const std::string& sequencia);
std::string SubstituiTexto(const std::string& texto, const std::string& busca, const std::string& troca);
std::string JuntaLinhas(const std::string& texto);
void AlternaBlocosSQL(TQuery& query, const std::vector<std::string>& nomes, bool ativar);
Variant IIF(const Variant& condicao, const Variant& verdadeiro, const Variant& falso);

// Scratch-table key lists.
void LimpaClausulaIN(int chave);
void InsereClausulaIN(int chave, const Variant& valor);
// Appends one element to a text array literal ("{" when empty), quoted and
// escaped, so that a list of values travels as one bound parameter.
void AcrescentaAoArranjo(std::string& arranjo, const std::string& texto);

// Rows staged a batch per statement: each column travels as one bound text
// array (a parameter named as its column), unnested by the caller's insert;
// a value left out (nullopt) is a null element. A round trip per row was most
// of a long list's time; a batch of bounded size keeps the arrays' memory
// the same however long the list (a month's participants grew it by tens of MB).
class TLinhasEmArranjos {
public:
    static constexpr size_t kLote = 2000;
    TLinhasEmArranjos(TQuery& inc, std::vector<const char*> colunas, size_t lote = kLote);
    // Runs the insert when the batch is full.
    void Linha(const std::vector<std::optional<std::string>>& valores);
    // Runs the insert with the rows left, when there are any.
    void Incluir();

private:
    TQuery& inc_;
    std::vector<const char*> nomes_;
    std::vector<std::string> arranjos_;
    size_t lote_;
    size_t linhas_ = 0;
};

// Scratch-key rows gathered, then written in one insert per key and column,
// in the order they came (a round trip per row was most of a long list's time).
class TLoteClausulaIN {
public:
    void Incluir(int chave, const Variant& valor);
    // Writes the rows gathered and forgets them.
    void Gravar();

private:
    struct TLista {
        int chave;
        std::string coluna, tipo;
        std::string arranjo;  // the values' texts as an array literal, open at its end
    };
    std::vector<TLista> listas_;
};

// Readers beside the run's connection (TLeiturasParalelas) that take its
// session key as well, so that they read the session's scratch rows.
std::unique_ptr<TLeiturasParalelas> LeiturasParalelasDaSessao(int conexoes);

// 0 when the state registration number is well formed for the state, 1 otherwise.
int ValidaInscricaoEstadual(const std::string& inscricao, const std::string& uf);

} // namespace korvo
