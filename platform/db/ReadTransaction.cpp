#include "db/ReadTransaction.h"

#include <utility>

namespace korvo {

namespace {

constexpr const char* kBancoDaCorrida = "Data_Base";

// A snapshot name as the server writes it (hex groups and dashes): it goes
// into SET TRANSACTION SNAPSHOT, which takes no parameter.
bool NomeDeInstantaneo(const std::string& s)
{
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == '-')) return false;
    return true;
}

} // namespace

TLeituraEmTransacao::TLeituraEmTransacao()
{
    TDatabase& db = TDatabase::Get(kBancoDaCorrida);
    db.Open();
    propria_ = !db.InTransaction();
    if (propria_) db.StartTransaction();
}

void TLeituraEmTransacao::Concluir()
{
    if (!propria_) return;
    propria_ = false;
    TDatabase& db = TDatabase::Get(kBancoDaCorrida);
    if (db.InTransaction()) db.Commit();
}

TLeituraEmTransacao::~TLeituraEmTransacao()
{
    if (!propria_) return;
    try {
        TDatabase& db = TDatabase::Get(kBancoDaCorrida);
        if (db.InTransaction()) db.Rollback();
    } catch (...) {
        // the connection is gone, and the transaction with it
    }
}

std::unique_ptr<TLeiturasParalelas> TLeiturasParalelas::Abrir(int conexoes, const std::string& sqlDaSessao)
{
    TDatabase& principal = TDatabase::Get(kBancoDaCorrida);
    if (conexoes <= 0 || !principal.Connected()) return nullptr;
    // The session as the run's connection has it: what was set in it, the
    // role taken after login, the state of its own the caller names.
    std::vector<std::pair<std::string, std::string>> ajustes;
    {
        TQuery q(kBancoDaCorrida);
        q.SQL().SetText("SELECT name, setting FROM pg_settings WHERE source = 'session'"
                        " AND name NOT IN ('role', 'session_authorization', 'transaction_isolation',"
                        " 'transaction_read_only', 'transaction_deferrable')"
                        " UNION ALL SELECT 'role', current_user::text WHERE current_user <> session_user");
        q.Open();
        for (; !q.Eof(); q.Next()) ajustes.emplace_back(q.Fields(0).AsString(), q.Fields(1).AsString());
        if (!sqlDaSessao.empty()) {
            q.Close();
            q.SQL().SetText(sqlDaSessao);
            q.Open();
            for (; !q.Eof(); q.Next()) ajustes.emplace_back(q.Fields(0).AsString(), q.Fields(1).AsString());
        }
    }
    std::unique_ptr<TLeiturasParalelas> l(new TLeiturasParalelas);
    try {
        for (int i = 0; i < conexoes; ++i) {
            auto banco = std::make_unique<TDatabase>(principal.NextName("Data_Base_Leitura_"));
            banco->OpenLike(principal);
            l->bancos_.push_back(std::move(banco));
            TQuery q(l->bancos_.back()->DatabaseName());
            q.SQL().SetText("SELECT set_config(:nome, :valor, false)");
            for (const auto& [nome, valor] : ajustes) {
                q.Close();
                q.ParamByName("nome").SetString(nome);
                q.ParamByName("valor").SetString(valor);
                q.Open();
            }
            q.Close();
            // A stream is read to its end: planned for its first rows it can take a worse plan.
            q.SQL().SetText("SELECT set_config('jit', 'off', false), set_config('cursor_tuple_fraction', '1', false)");
            q.Open();
        }
    } catch (const EDatabaseError&) {
        return nullptr;  // too many clients, a login refused: the run's connection reads alone
    }
    try {
        // The run's transaction gives its snapshot; with none open (all the
        // run wrote is committed) the first reader takes one for them all.
        const bool daCorrida = principal.InTransaction();
        if (!daCorrida) l->bancos_.front()->Execute("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        std::string instantaneo;
        {
            TQuery q(daCorrida ? std::string(kBancoDaCorrida) : l->bancos_.front()->DatabaseName());
            q.SQL().SetText("SELECT pg_export_snapshot()");
            q.Open();
            instantaneo = q.Fields(0).AsString();
        }
        if (!NomeDeInstantaneo(instantaneo)) return nullptr;
        for (size_t i = daCorrida ? 0 : 1; i < l->bancos_.size(); ++i) {
            l->bancos_[i]->Execute("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
            l->bancos_[i]->Execute("SET TRANSACTION SNAPSHOT '" + instantaneo + "'");
        }
    } catch (const EDatabaseError&) {
        return nullptr;
    }
    return l;
}

void TLeiturasParalelas::Antecipar(TQuery& q)
{
    TDatabase& banco = *bancos_[proxima_++ % bancos_.size()];
    q.Close();
    q.SetDatabaseName(banco.DatabaseName());
    consultas_.push_back(&q);
    q.OpenAhead();
}

TLeiturasParalelas::~TLeiturasParalelas()
{
    for (TQuery* q : consultas_) {
        try {
            q->SetDatabaseName(kBancoDaCorrida);
        } catch (...) {
            // its connection failed; it is closed below all the same
        }
    }
    bancos_.clear();
}

TAjusteDaSessao::TAjusteDaSessao(std::string nome, const std::string& valor, Forma forma) : nome_(std::move(nome))
{
    TQuery q(kBancoDaCorrida);
    const std::string novo = forma == Forma::NoMaximo
                                 ? "CAST(LEAST(CAST(current_setting(:nome) AS float8), CAST(:valor AS float8)) AS text)"
                                 : ":valor";
    q.SQL().SetText("SELECT current_setting(:nome, true) anterior, CASE WHEN current_setting(:nome, true) IS NOT NULL "
                    "THEN set_config(:nome, " + novo + ", false) END ajustado");
    q.ParamByName("nome").SetString(nome_);
    q.ParamByName("valor").SetString(valor);
    q.Open();
    anterior_ = q.FieldByName("anterior").AsString();
}

TAjusteDaSessao::~TAjusteDaSessao()
{
    if (anterior_.empty()) return;
    try {
        TQuery q(kBancoDaCorrida);
        q.SQL().SetText("SELECT set_config(:nome, :anterior, false)");
        q.ParamByName("nome").SetString(nome_);
        q.ParamByName("anterior").SetString(anterior_);
        q.Open();
    } catch (...) {
        // a connection that failed meanwhile has no session left to restore
    }
}

} // namespace korvo
