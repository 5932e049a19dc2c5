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
    // The month's documents are planned on their own (OFFSET 0): joined with
    // the child's rows, a condition whose share the planner cannot estimate
    // (documents with observations) had it walk a company index over every
    // document of the table instead of the month's by their dates.
    return "SELECT filho_mes_.*, doc_mes_.oper_ \"DOC_OPER_\", doc_mes_.id_ \"DOC_ID_\" FROM (" +
           std::string(DocumentosC100DoMes()) + (condicao.empty() ? "" : " AND (" + condicao + ")") +
           " OFFSET 0) doc_mes_ CROSS JOIN LATERAL (SELECT linhas_doc_.*, ROW_NUMBER() OVER () "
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

} // namespace korvo
