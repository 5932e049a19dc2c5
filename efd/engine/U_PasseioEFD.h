#pragma once
// The walk of a block's record tree. Each block states its records as rows of
// a tree table (the record under whose rows each is written, how its query is
// bound, the named rule that decides it beyond its presence in the layout,
// how its rows are read); one traversal writes them, counts the lines for
// block 9 and closes what it opened. The rules are named in a small table of
// the block's own; a layout row may choose another rule for a record.
#include "core/Variant.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvo {

class TGeradorEFD;
class TQuery;
class TFilhoDoMes;
struct TLeiauteEFD;

// How a record's rows are read.
enum class TLeituraEFD {
    // Opened under each row of the record above it (once for the block's level).
    PorLinha,
    // Opened once, on first use, and read again from its first row under each row above.
    Aberta,
    // The month stream of a document's child: opened once for the whole month,
    // and under each document row only that document's rows are read (the
    // binding names the document's operation and id as "oper=" and "id=").
    DoMes,
    // Left open by an earlier step of the run (a codes' registration read it): read
    // from its first row where it is; opened by its binding only when it is not open.
    Recebida,
    // As PorLinha, its rows streamed and read once to their end, never held whole:
    // a list as long as the month's participants or items.
    Corrente,
};

// One row of a block's tree table.
//
// The binding is a list of "parametro=fonte" items, separated by blanks:
//   fonte ":data_inicial", ":data_final", ":id_apuracao_icms", ":codigo_empresa"
//         the run's inputs, or ":nome" a value of the block's rule table;
//   fonte "C100.coluna" the current row of that record in this walk, or of
//         the run's query of that record when it is open (0000 stays open);
//   fonte "'texto'" the text itself.
// A parameter written "?nome" is set only when the query has it; a fonte
// may end with a form: ":i" a large integer, ":n" an integer, ":f" a number,
// ":d" a date, ":t" the trimmed text, ":s" the text (otherwise the value as it
// comes). The item "periodo" sets data_inicial and data_final where the query
// has them.
struct TNoEFD {
    std::string Registro{};             // "D110"
    // The tree row under whose rows it is written when that is not its parent
    // in the record table: a row's Nome (a record read from two sources). Empty:
    // its parent, or the block's level for the records under the block's opening one.
    std::string Sob{};
    std::string Vinculo{};              // how its query is bound
    std::string Regra{};                // the rule that must hold for it to be written; empty: always;
                                        // "a+b": each of the named rules
    TLeituraEFD Leitura = TLeituraEFD::PorLinha;
    bool Primeira = false;            // only its first row
    std::string Consulta{};             // its query, when other than the record table's
    std::string Passo{};                // steps of the rule table run before its query opens (separated by blanks)
    std::string VinculoSeVazia{};       // a second binding, tried when the first gives no rows
    // The month's read: a record of the block's level read as a stream inside a read transaction
    // of the walk's own, or a month stream under it; their first rows are sent for ahead, in
    // parallel, when the database gives connections for it.
    bool Antecipada = false;
    bool Mantida = false;             // left open after the walk: later blocks read its row
    // An Aberta record whose rows come together by a column: "coluna=fonte"
    // writes under each row above only the rows whose column equals the fonte
    // (nothing when the fonte is Null), compared by the fonte's form.
    std::string Grupo{};
    // A step of the rule table run under each of its rows, after the records under that row.
    std::string PassoAposLinha{};
    // A step of the rule table run on each of its rows, before the records under it.
    std::string PassoPorLinha{};
    // Its query already open with the same binding (a walk before this one left it open,
    // Mantida) is read again from its first row instead of run again; the walk closes it.
    bool Reaproveitada = false;
    // Written once for each row of that record's query (walked before it under the same row
    // above), its binding naming that record's columns: "K291" under K290.
    std::string PorLinhaDe{};
    // A record read from two sources (two tree rows of it at one level), each
    // with records of its own under it: the name those give as their Sob, in
    // place of the record's.
    std::string Nome{};
};

class TPasseioEFD;

// A block's named rules: conditions, steps and values that the tree table names.
// A record with no query in the record table is a line composed in code: its
// writer is the function of the same name in Linhas. With a query of its tree
// row, a writer composes one line per row of it (the row is the record's; with
// no writer the rows are written as they come); without one, it writes once.
// Either way the record's children follow it.
struct TRegrasEFD {
    std::map<std::string, std::function<bool(TPasseioEFD&)>> Condicoes;
    std::map<std::string, std::function<void(TPasseioEFD&)>> Passos;
    std::map<std::string, std::function<Variant(TPasseioEFD&)>> Valores;
    std::map<std::string, std::function<void(TPasseioEFD&)>> Linhas;
    // Month streams a rule reads (rule -> query of the catalogue, without the month suffix):
    // opened with the records' month streams when a record of the tree is decided by that
    // rule in the file's layout, and read by the rule through DoMes.
    std::map<std::string, std::string> Meses;
};

// A block as data: its letter, its records, the rule that tells whether it
// has movement (empty: whether any record of its level has rows).
struct TArvoreEFD {
    char Bloco = 0;
    std::vector<TNoEFD> Nos{};
    std::string Movimento{};
    // The block's opening line comes from its own record's query (block 0) instead of
    // the |x001|IND_MOV| line the file form writes.
    bool AberturaPorRegistro = false;
    std::string Fim{};                  // steps of the rule table run after its records, before its closing line
};

class TPasseioEFD {
public:
    TPasseioEFD(TGeradorEFD& gerador, const TArvoreEFD& arvore, TRegrasEFD regras = {});
    ~TPasseioEFD();
    TPasseioEFD(const TPasseioEFD&) = delete;
    TPasseioEFD& operator=(const TPasseioEFD&) = delete;

    // Before the blocks ahead of this one, with nothing of the run in an open
    // transaction: readers beside the run's connection take their snapshot
    // and start on the block's month streams, whose first rows are then ready
    // when the block is written. Nothing when the run reads alone.
    void Antecipar();
    // The whole block: its opening line, its records, its closing line.
    void EscreverBloco();
    // The block's records only, with their counts stored.
    void Escrever();
    // The records' rows read as Escrever reads them, with their steps, and no line written.
    void Percorrer();

    TGeradorEFD& Gerador() { return g_; }
    // The query of a record whose current row the walk is on (or has open),
    // else the run's query of that record when open; null when there is none.
    TQuery* Linha(const std::string& registro);
    // The trimmed text / the value of a column of that row; empty / Null when there is none.
    std::string Texto(const std::string& registro, const std::string& coluna);
    Variant Valor(const std::string& registro, const std::string& coluna);
    // A record opened by its binding (once), for a rule or a composed line
    // that asks for its rows; the walk then reads it from its first row (a
    // record of the Aberta kind under each row above, one of the block's level once).
    TQuery& Aberta(const std::string& registro);
    bool TemLinhas(const std::string& registro);
    // What the block's opening record's own query says of the block: whether its
    // indicator column is "0", the query told whether the block has rows
    // (its tem_movimento, when it asks for it).
    bool IndicadorDaAbertura(const std::string& consulta, const std::string& coluna, bool temMovimento);
    // Whether the document of the current row above a month-stream record has
    // rows in that record's stream (whether or not the record is written under it).
    bool TemNoMes(const std::string& registro);
    // A month stream of the rule table's Meses, by its query (opened on first use).
    TFilhoDoMes& DoMes(const std::string& consulta);
    // The row of the tree table of a record (the first); std::logic_error when none.
    const TNoEFD& No(const std::string& registro) const;

private:
    struct Estado;
    void Preparar();
    std::vector<std::reference_wrapper<const TNoEFD>> Antecipadas();
    // Opens the readers beside the run's connection and sends those month streams to them.
    void PedirLeitores(const std::vector<std::reference_wrapper<const TNoEFD>>& nos);
    TQuery& Aberta(const TNoEFD& no);
    bool Vale(const TNoEFD& no);
    bool Existe(const TNoEFD& no) const;
    std::string RegraDe(const TNoEFD& no) const;
    std::pair<std::string, int64_t> DocumentoDe(const TNoEFD& no);
    TFilhoDoMes& MesDe(const std::string& consulta);
    void Nivel(const std::string& sob);
    void Registro(const TNoEFD& no);
    void Linhas(const TNoEFD& no);
    void AposLinha(const TNoEFD& no);
    void Passo(const std::string& nome);
    void Fechar();
    TQuery& Abrir(const TNoEFD& no, const std::string& vinculo);
    void Vincular(TQuery& q, const std::string& vinculo);
    Variant Fonte(const std::string& fonte);
    // A binding's value: a row's column where it names one, else the source itself.
    Variant Fonte(const std::string& fonte, const std::string& registro, const std::string& coluna);
    TFilhoDoMes& Mes(const TNoEFD& no);
    std::string NomeConsulta(const TNoEFD& no) const;
    // The row under whose rows the tree row is written; empty at the block's level.
    const std::string& Sob(const TNoEFD& no) const;

    TGeradorEFD& g_;
    const TArvoreEFD& arvore_;
    TRegrasEFD regras_;
    std::unique_ptr<Estado> e_;
};

} // namespace korvo
