#pragma once
#include "db/ReadTransaction.h"

#include <optional>

namespace korvo {

// How a declaration's queries plan while it reads (see TTransacaoDeclaracao).
struct TPlanoDeclaracao {
    TSemCompilacaoJit semJit;
    TLeiturasAleatoriasBaratas porIndice;
    TCursoresLidosInteiros inteiros;
};

// A declaration's run in one transaction of its own, when none is open yet:
// its streams hand their rows over while the server produces them, and the
// run's scratch rows go with it. Inside it, its queries plan without
// just-in-time compilation (estimated dear on a large month, they spent
// seconds compiling expressions), with cheap reads by index (a month's rows
// of a large table are read by their documents) and with its cursors planned
// for all their rows (each is read to its end). One not concluded is rolled
// back.
class TTransacaoDeclaracao {
public:
    TTransacaoDeclaracao()
    {
        if (leitura_.Propria()) plano_.emplace();
    }
    TTransacaoDeclaracao(const TTransacaoDeclaracao&) = delete;
    TTransacaoDeclaracao& operator=(const TTransacaoDeclaracao&) = delete;

    // Whether the run began the transaction itself.
    bool Propria() const { return leitura_.Propria(); }
    void Concluir()
    {
        plano_.reset();  // the session's settings back inside the transaction
        leitura_.Concluir();
    }

private:
    TLeituraEmTransacao leitura_;
    std::optional<TPlanoDeclaracao> plano_;  // ends before the transaction does
};

} // namespace korvo
