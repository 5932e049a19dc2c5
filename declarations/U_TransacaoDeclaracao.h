#pragma once
#include "db/ReadTransaction.h"

#include <optional>

namespace korvo {

// A declaration's run in one transaction of its own, when none is open yet:
// its streams hand their rows over while the server produces them, and the
// run's scratch rows go with it. Inside it, its queries plan without
// just-in-time compilation: estimated dear on a large month, they spent
// seconds compiling expressions. One not concluded is rolled back.
class TTransacaoDeclaracao {
public:
    TTransacaoDeclaracao()
    {
        if (leitura_.Propria()) semJit_.emplace();
    }
    TTransacaoDeclaracao(const TTransacaoDeclaracao&) = delete;
    TTransacaoDeclaracao& operator=(const TTransacaoDeclaracao&) = delete;

    // Whether the run began the transaction itself.
    bool Propria() const { return leitura_.Propria(); }
    void Concluir()
    {
        semJit_.reset();  // the session's setting back inside the transaction
        leitura_.Concluir();
    }

private:
    TLeituraEmTransacao leitura_;
    std::optional<TSemCompilacaoJit> semJit_;  // ends before the transaction does
};

} // namespace korvo
