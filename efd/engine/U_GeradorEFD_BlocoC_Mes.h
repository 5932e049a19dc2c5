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

// What a C100 document of the period is besides its side's range of the
// period (v a view or korvo_nfe.nota_fiscal).
inline std::string DocumentoC100(const std::string& v)
{
    return " " + v + ".codigo_empresa" + efd::NaListaDasEmpresasDoArquivo() + " AND " + v + ".registro_efd = 'C100'"
        " AND " + v + ".cod_sit NOT IN ('04', '05') AND";
}

// The documents of Q_RegistroC100's period, in its order; a document
// without item rows is among them and simply meets no C100 line.
inline std::string DocumentosC100DoMes()
{
    return "SELECT COALESCE(nf.tipo_documento, CASE nf.tipo_nota WHEN 'E' THEN '0' ELSE '1' END) oper_,"
        " nf.id_nota_fiscal id_"
        "  FROM korvo_nfe.nota_fiscal nf"
        " WHERE" + DocumentoC100("nf") +
        " ((nf.tipo_nota = 'E' AND" + EntradaNoPeriodo("nf") + ")"
        "     OR (nf.tipo_nota = 'S' AND" + SaidaNoPeriodo("nf") + "))";
}

// A child query written for a set of documents (its rows tagged with their
// document's keys) takes as its scope each side's share of those documents,
// stated on the view's own columns with the side's own range of the period,
// so that the planner estimates the month by its dates: given the documents'
// ids as a list, it took the month for a few documents and looked every
// item's product and material up by index...
inline std::string EntradasDoMes() { return DocumentoC100("v") + EntradaNoPeriodo("v"); }
inline std::string SaidasDoMes() { return DocumentoC100("v") + SaidaNoPeriodo("v"); }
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
