#include "efd/current/U_GeradorEFD_BlocoC_Mes.h"
#include "core/Strings.h"
#include "db/Database.h"
#include "efd/current/U_GeradorEFD.h"


namespace korvo {


std::string SqlFilhoDoMes(const std::string& sqlDoDocumentoDoMes, const std::string& condicao)
{
    // Each document's rows are numbered in the child's own order before the
    // documents are put in order, so a document's lines come as they would alone.
    // The aliases are ones that no child query uses for its own tables.
    return "SELECT filho_mes_.*, doc_mes_.oper_ \"DOC_OPER_\", doc_mes_.id_ \"DOC_ID_\" FROM (" +
           std::string(EFD_DOCUMENTOS_C100_DO_MES) + (condicao.empty() ? "" : " AND (" + condicao + ")") +
           ") doc_mes_ CROSS JOIN LATERAL (SELECT linhas_doc_.*, ROW_NUMBER() OVER () "
           "\"LINHA_DOC_\" FROM (" + sqlDoDocumentoDoMes +
           ") linhas_doc_) filho_mes_ ORDER BY doc_mes_.oper_, doc_mes_.id_, filho_mes_.\"LINHA_DOC_\"";
}

TFilhoDoMes::TFilhoDoMes(TGeradorEFD& gerador, const std::string& registro) : q_(gerador.Q(registro + EFD_SUFIXO_MES))
{
    q_.Close();
    q_.UniDirectional = true;  // a month of rows is streamed, never held whole
}

void TFilhoDoMes::Abrir(const TDateTime& dataInicial, const TDateTime& dataFinal)
{
    q_.Close();
    q_.ParamByName("data_inicial").SetDate(dataInicial);
    q_.ParamByName("data_final").SetDate(dataFinal);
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
