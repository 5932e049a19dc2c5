#include "declarations/engine/U_ArquivoDeclaracao.h"

#include "core/Exceptions.h"
#include "core/SafeFile.h"
#include "db/Database.h"

namespace korvo {

void ColocaArquivo(TArquivoDestino& arquivo, const TRegistroArquivo& registrar)
{
    if (!registrar) {
        arquivo.Colocar();
        return;
    }
    TDatabase& db = TDatabase::Get("Data_Base");
    const bool propria = !db.InTransaction();
    if (propria) db.StartTransaction();
    try {
        registrar(arquivo.Conteudo());
        arquivo.Colocar();
        if (propria) db.Commit();
    } catch (...) {
        if (propria && db.InTransaction()) db.Rollback();
        try {
            arquivo.Desfazer();
        } catch (const EInOutError&) {
        }
        throw;
    }
}

} // namespace korvo
