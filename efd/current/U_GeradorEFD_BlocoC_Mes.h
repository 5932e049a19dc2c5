#pragma once
// The child records of C100 read for the whole month at once: one streamed
// query per child record instead of one small query per document, merged
// with the C100 stream by document.
#include "core/DateTime.h"
#include "db/Query.h"

#include <cstdint>
#include <string>

namespace korvo {

// The month form of a child query written for one document (its parameter
// `parametro` the document id): the rows of every C100 document of the
// period, each document's rows together and in the child's own order, the
// documents in the order of Q_RegistroC100 (operation, then id). Each row
// ends with the columns DOC_OPER_ and DOC_ID_, after every written column.
std::string SqlFilhoDoMes(const std::string& sqlPorDocumento, const std::string& parametro);

// One child record's month stream, walked alongside the C100 rows.
class TFilhoDoMes {
public:
    TFilhoDoMes(const std::string& sqlPorDocumento, const std::string& parametro);
    TFilhoDoMes(const TFilhoDoMes&) = delete;
    TFilhoDoMes& operator=(const TFilhoDoMes&) = delete;

    void Abrir(const TDateTime& dataInicial, const TDateTime& dataFinal);
    void Fechar() { q_.Close(); }
    // Moves to the first row of the document; false when it has none. The
    // documents must be asked for in the C100 order.
    bool Documento(const std::string& operacao, int64_t id);
    // The next row of the same document; false past its last one.
    bool Proximo();
    TQuery& Q() { return q_; }

private:
    bool NoDocumento();

    TQuery q_;
    TField* oper_ = nullptr;
    TField* id_ = nullptr;
    std::string operAtual_;
    int64_t idAtual_ = 0;
};

} // namespace korvo
