#pragma once
#include "db/Database.h"
#include "db/Query.h"

namespace korvo {

// A declaration's run in one transaction of its own, when none is open yet:
// its streams hand their rows over while the server produces them (a cursor
// that outlives its transaction stores its whole result first), every query
// reads the month as it was when the run began, and the run's scratch rows
// go with it. Its queries plan without just-in-time compilation: estimated
// dear on a large month, they spent seconds compiling expressions. One not
// concluded is rolled back.
class TTransacaoDeclaracao {
public:
    TTransacaoDeclaracao() : db_(TDatabase::Get("Data_Base"))
    {
        if (db_.InTransaction()) return;
        db_.StartTransaction();
        propria_ = true;
        TQuery q;
        q.SQL().SetText("SELECT set_config('jit', 'off', true)");
        q.Open();
    }
    ~TTransacaoDeclaracao()
    {
        if (!propria_) return;
        try {
            if (db_.InTransaction()) db_.Rollback();
        } catch (...) {
            // the connection is gone, and the transaction with it
        }
    }
    TTransacaoDeclaracao(const TTransacaoDeclaracao&) = delete;
    TTransacaoDeclaracao& operator=(const TTransacaoDeclaracao&) = delete;

    void Concluir()
    {
        if (propria_ && db_.InTransaction()) db_.Commit();
        propria_ = false;
    }

private:
    TDatabase& db_;
    bool propria_ = false;
};

} // namespace korvo
