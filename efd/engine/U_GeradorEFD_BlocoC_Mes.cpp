#include "efd/engine/U_GeradorEFD_BlocoC_Mes.h"
#include "core/Strings.h"
#include "db/Database.h"
#include "efd/engine/U_GeradorEFD.h"

namespace korvo {

std::string SqlFilhoDoMes(const std::string& sqlDoDocumentoDoMes, const std::string& condicao)
{
    // Each document's rows are numbered in the child's own order before the
    // documents are put in order, so a document's lines come as they would alone.
    // The aliases are ones that no child query uses for its own tables.
    return "SELECT filho_mes_.*, doc_mes_.oper_ \"DOC_OPER_\", doc_mes_.id_ \"DOC_ID_\" FROM (" +
           std::string(DocumentosC100DoMes()) + (condicao.empty() ? "" : " AND (" + condicao + ")") +
           ") doc_mes_ CROSS JOIN LATERAL (SELECT linhas_doc_.*, ROW_NUMBER() OVER () "
           "\"LINHA_DOC_\" FROM (" + sqlDoDocumentoDoMes +
           ") linhas_doc_) filho_mes_ ORDER BY doc_mes_.oper_, doc_mes_.id_, filho_mes_.\"LINHA_DOC_\"";
}

TFilhoDoMes::TFilhoDoMes(TGeradorEFD& gerador, const std::string& registro) : q_(gerador.Q(registro + SufixoMes()))
{
    q_.Close();
    q_.UniDirectional = true;  // a month of rows is streamed, never held whole
}

void TFilhoDoMes::Antecipar(const TDateTime& dataInicial, const TDateTime& dataFinal, TLeiturasParalelas& leituras)
{
    q_.Close();
    q_.ParamByName("data_inicial").SetDate(dataInicial);
    q_.ParamByName("data_final").SetDate(dataFinal);
    leituras.Antecipar(q_);
}

void TFilhoDoMes::Abrir(const TDateTime& dataInicial, const TDateTime& dataFinal)
{
    if (!q_.Opening()) {
        q_.Close();
        q_.ParamByName("data_inicial").SetDate(dataInicial);
        q_.ParamByName("data_final").SetDate(dataFinal);
    }
    q_.Open();
    oper_ = &q_.FieldByName("DOC_OPER_");
    id_ = &q_.FieldByName("DOC_ID_");
}

bool TFilhoDoMes::NoDocumento()
{
    return !q_.Eof() && id_->AsLargeInt() == idAtual_ && Trim(oper_->AsString()) == operAtual_;
}

bool TFilhoDoMes::Documento(const std::string& operacao, int64_t id)
{
    operAtual_ = operacao;
    idAtual_ = id;
    // Rows of documents before this one (none in C100) are passed over.
    while (!q_.Eof()) {
        const std::string oper = Trim(oper_->AsString());
        if (oper > operacao || (oper == operacao && id_->AsLargeInt() >= id)) break;
        q_.Next();
    }
    return NoDocumento();
}

bool TFilhoDoMes::Proximo()
{
    q_.Next();
    return NoDocumento();
}

TLeituraEmTransacao::TLeituraEmTransacao()
{
    TDatabase& db = TDatabase::Get("Data_Base");
    db.Open();
    propria_ = !db.InTransaction();
    if (propria_) db.StartTransaction();
}

void TLeituraEmTransacao::Concluir()
{
    if (!propria_) return;
    propria_ = false;
    TDatabase& db = TDatabase::Get("Data_Base");
    if (db.InTransaction()) db.Commit();
}

TLeituraEmTransacao::~TLeituraEmTransacao()
{
    if (!propria_) return;
    try {
        TDatabase& db = TDatabase::Get("Data_Base");
        if (db.InTransaction()) db.Rollback();
    } catch (...) {
        // the connection is gone, and the transaction with it
    }
}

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

std::unique_ptr<TLeiturasParalelas> TLeiturasParalelas::Abrir(int conexoes)
{
    TDatabase& principal = TDatabase::Get(kBancoDaCorrida);
    if (conexoes <= 0 || !principal.Connected() || !principal.InTransaction()) return nullptr;
    // The session as the run's connection has it: what was set in it, the
    // role taken after login, its session key (the scratch rows' owner).
    std::vector<std::pair<std::string, std::string>> ajustes;
    {
        TQuery q(kBancoDaCorrida);
        q.SQL().SetText("SELECT name, setting FROM pg_settings WHERE source = 'session'"
                        " AND name NOT IN ('role', 'session_authorization', 'transaction_isolation',"
                        " 'transaction_read_only', 'transaction_deferrable')"
                        " UNION ALL SELECT 'role', current_user::text WHERE current_user <> session_user"
                        " UNION ALL SELECT 'korvo.sessao', korvo.sessao_atual()::text");
        q.Open();
        for (; !q.Eof(); q.Next()) ajustes.emplace_back(q.Fields(0).AsString(), q.Fields(1).AsString());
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
            q.SQL().SetText("SELECT set_config('jit', 'off', false)");
            q.Open();
        }
    } catch (const EDatabaseError&) {
        return nullptr;  // too many clients, a login refused: the run's connection reads alone
    }
    std::string instantaneo;
    {
        TQuery q(kBancoDaCorrida);
        q.SQL().SetText("SELECT pg_export_snapshot()");
        q.Open();
        instantaneo = q.Fields(0).AsString();
    }
    if (!NomeDeInstantaneo(instantaneo)) return nullptr;
    try {
        for (auto& banco : l->bancos_) {
            banco->Execute("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
            banco->Execute("SET TRANSACTION SNAPSHOT '" + instantaneo + "'");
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

TSemCompilacaoJit::TSemCompilacaoJit()
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT current_setting('jit', true) anterior, CASE WHEN current_setting('jit', true) IS NOT NULL "
                    "THEN set_config('jit', 'off', false) END desligado");
    q.Open();
    anterior_ = q.FieldByName("anterior").AsString();
}

TSemCompilacaoJit::~TSemCompilacaoJit()
{
    if (anterior_.empty()) return;
    try {
        TQuery q("Data_Base");
        q.SQL().SetText("SELECT set_config('jit', :anterior, false)");
        q.ParamByName("anterior").SetString(anterior_);
        q.Open();
    } catch (...) {
        // a connection that failed meanwhile has no session left to restore
    }
}

} // namespace korvo
