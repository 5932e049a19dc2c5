#include "declarations/engine/U_ArquivoDeclaracao.h"

#include "core/Exceptions.h"
#include "core/SafeFile.h"
#include "db/Database.h"

namespace korvo {

EFalhaComAviso::EFalhaComAviso(std::exception_ptr falha, std::string aviso)
    : falha_(std::move(falha)), aviso_(std::move(aviso))
{
    try {
        std::rethrow_exception(falha_);
    } catch (const std::exception& e) {
        texto_ = e.what();
    } catch (...) {
    }
}

void RelancaComAviso(const std::string& aviso)
{
    if (aviso.empty()) throw;
    throw EFalhaComAviso(std::current_exception(), aviso);
}

std::string AvisoDaFalha(const std::exception& falha)
{
    const auto* com = dynamic_cast<const EFalhaComAviso*>(&falha);
    return com ? com->Aviso() : std::string();
}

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
