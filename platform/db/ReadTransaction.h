#pragma once
// Reading a large result set-wise: in a transaction of its own, on extra
// connections that share its snapshot, planned without just-in-time
// compilation.
#include "db/Database.h"
#include "db/Query.h"

#include <memory>
#include <string>
#include <vector>

namespace korvo {

// A run's streams read inside a transaction of their own (when none is open
// yet) on the database "Data_Base", so that the server hands their rows over
// as it produces them instead of storing each whole result first for a
// cursor that outlives a transaction. One not concluded is rolled back.
class TLeituraEmTransacao {
public:
    TLeituraEmTransacao();
    ~TLeituraEmTransacao();
    TLeituraEmTransacao(const TLeituraEmTransacao&) = delete;
    TLeituraEmTransacao& operator=(const TLeituraEmTransacao&) = delete;
    void Concluir();
    // Whether it began the transaction itself (everything before it is committed).
    bool Propria() const { return propria_; }

private:
    bool propria_ = false;
};

// Connections of a run's own that read its big streams at the same time as
// the run's connection ("Data_Base"), so that their sorts run side by side.
// They read in one snapshot, that of the run's transaction when one is open
// (else one they take as they open), and as the run's session: its role, its
// settings, and the session's own state that sqlDaSessao reads on the run's
// connection (rows of name and value, set on each reader with set_config; for
// names of the application's own, which pg_settings does not list); they plan
// without JIT and for all of a cursor's rows. The queries bound to them go
// back to the run's database when it ends; the connections are closed.
class TLeiturasParalelas {
public:
    // Null when the database cannot give them (no connection left, a login
    // refused): the run then reads on its own one.
    static std::unique_ptr<TLeiturasParalelas> Abrir(int conexoes, const std::string& sqlDaSessao = {});
    ~TLeiturasParalelas();
    TLeiturasParalelas(const TLeiturasParalelas&) = delete;
    TLeiturasParalelas& operator=(const TLeiturasParalelas&) = delete;

    // Binds the unidirectional query, parameters set, to the next connection
    // and sends its first fetch; its Open collects the rows.
    void Antecipar(TQuery& q);

private:
    TLeiturasParalelas() = default;
    std::vector<std::unique_ptr<TDatabase>> bancos_;
    std::vector<TQuery*> consultas_;
    size_t proxima_ = 0;
};

// While it lives, a setting of the session of "Data_Base" takes a value
// (when the server has that setting); the session's own comes back when it ends.
class TAjusteDaSessao {
public:
    // NoMaximo: a numeric setting takes at most the value, a lower one of the session's own stays.
    enum class Forma { Valor, NoMaximo };
    TAjusteDaSessao(std::string nome, const std::string& valor, Forma forma = Forma::Valor);
    ~TAjusteDaSessao();
    TAjusteDaSessao(const TAjusteDaSessao&) = delete;
    TAjusteDaSessao& operator=(const TAjusteDaSessao&) = delete;

private:
    std::string nome_;
    std::string anterior_;
};

// While it lives, the session plans its queries without just-in-time
// compilation: queries over large tables are estimated dear and would spend
// longer compiling their expressions than running them.
class TSemCompilacaoJit : public TAjusteDaSessao {
public:
    TSemCompilacaoJit() : TAjusteDaSessao("jit", "off") {}
};

// While it lives, the session plans its cursors for all their rows, as a
// stream is read to its end: planned for its first rows (the server's
// default of a tenth), a month's stream read the whole document table
// instead of the month's documents by their date indexes.
class TCursoresLidosInteiros : public TAjusteDaSessao {
public:
    TCursoresLidosInteiros() : TAjusteDaSessao("cursor_tuple_fraction", "1") {}
};

// While it lives, the session plans a page read out of order as costing at
// most 1.1 read in order (the server's default of 4 is a disk's seek): a
// month's rows are read by their documents' indexes from memory, and at 4 the
// planner read every item row of the table instead once it held other months.
class TLeiturasAleatoriasBaratas : public TAjusteDaSessao {
public:
    TLeiturasAleatoriasBaratas() : TAjusteDaSessao("random_page_cost", "1.1", Forma::NoMaximo) {}
};

} // namespace korvo
