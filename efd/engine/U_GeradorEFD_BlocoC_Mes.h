#pragma once
// The child records of C100 read for the whole month at once: one streamed
// query per child record instead of one small query per document, merged
// with the C100 stream by document.
#include "core/DateTime.h"
#include "db/Query.h"
#include "db/ReadTransaction.h"

#include "efd/engine/U_GeradorEFD_Bloco0_Sql.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvo {

// The documents of Q_RegistroC100's period, in its order; a document
// without item rows is among them and simply meets no C100 line.
inline std::string DocumentosC100DoMes()
{
    return "SELECT COALESCE(nf.tipo_documento, CASE nf.tipo_nota WHEN 'E' THEN '0' ELSE '1' END) oper_,"
        " nf.id_nota_fiscal id_"
        "  FROM korvo_nfe.nota_fiscal nf"
        " WHERE nf.codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND nf.registro_efd = 'C100' AND nf.cod_sit NOT IN ('04', '05')"
        "   AND ((nf.tipo_nota = 'E' AND" + EntradaNoPeriodo("nf") + ")"
        "     OR (nf.tipo_nota = 'S' AND" + SaidaNoPeriodo("nf") + "))";
}

// A child query written for a set of documents (its rows tagged with their
// document's keys) takes the month as the scope of its document column, as
// a list: each document's rows are then read by its id, where a semi-join
// with the month's documents had the planner scan every item row of the
// table once the table held a few other months.
inline std::string DocumentosDoMes()
{
    return " = ANY (ARRAY(SELECT doc_mes_.id_ FROM (" + DocumentosC100DoMes() + ") doc_mes_))";
}
// With each side's own range of the period, which the month's documents
// imply, a side reads its rows by their dates rather than joining every
// row of the table to the month's documents.
inline std::string EntradasDoMes() { return DocumentosDoMes() + " AND" + EntradaNoPeriodo("v"); }
inline std::string SaidasDoMes() { return DocumentosDoMes() + " AND" + SaidaNoPeriodo("v"); }
// ...orders its rows by document first...
inline std::string OrdemDoMes()
{
    return "\"DOC_OPER_\", \"DOC_ID_\", ";
}
// ...and ends each row with its document's keys (v the document view).
inline std::string ChavesDocumento()
{
    return " v.tipo_documento \"DOC_OPER_\", v.id_nota_fiscal \"DOC_ID_\"";
}
// Such a month form is defined beside its record query under this suffix.
inline std::string SufixoMes()
{
    return "_Mes";
}

class TCatalogoEFD;
class TGeradorEFD;

// The document that a child query written for the month reads in place of
// its one document's id.
inline std::string DocumentoDoMes()
{
    return "doc_mes_.id_";
}

// The month form of a child query (its document written as
// DocumentoDoMes()): the rows of every C100 document of the period, each
// document's rows together and in the child's own order, the documents in
// the order of Q_RegistroC100 (operation, then id). Each row ends with the
// columns DOC_OPER_ and DOC_ID_, after every written column. A condition on
// the document (nf, korvo_nfe.nota_fiscal) leaves out those whose rows the
// writer never asks for.
std::string SqlFilhoDoMes(const std::string& sqlDoDocumentoDoMes, const std::string& condicao = {});

// One child record's month stream, walked alongside the C100 rows: the
// record's month form, a query of the run's catalogue opened through the run
// like every other.
class TFilhoDoMes {
public:
    TFilhoDoMes(TGeradorEFD& gerador, const std::string& registro);
    TFilhoDoMes(const TFilhoDoMes&) = delete;
    TFilhoDoMes& operator=(const TFilhoDoMes&) = delete;

    // Opens the stream; one sent ahead (Antecipar) is collected instead.
    void Abrir(const TDateTime& dataInicial, const TDateTime& dataFinal);
    void Antecipar(const TDateTime& dataInicial, const TDateTime& dataFinal, TLeiturasParalelas& leituras);
    void Fechar() { q_.Close(); }
    // Moves to the first row of the document; false when it has none. The
    // documents must be asked for in the C100 order.
    bool Documento(const std::string& operacao, int64_t id);
    // The next row of the same document; false past its last one.
    bool Proximo();
    TQuery& Q() { return q_; }

private:
    bool NoDocumento();

    TQuery& q_;
    TField* oper_ = nullptr;
    TField* id_ = nullptr;
    std::string operAtual_;
    int64_t idAtual_ = 0;
};

} // namespace korvo
