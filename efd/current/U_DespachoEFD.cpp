#include "efd/current/U_DespachoEFD.h"
#include "efd/current/U_ExportacaoEFD316.h"
#include "efd/current/U_ExportacaoEFD318.h"

#include <map>
#include <memory>

namespace korvo {

namespace {

// The generator window of a layout, freed also when it fails.
template <class TJanela>
TAbreGeradorEFD Abre()
{
    return [](QWidget* owner, const TEntradaEFD& e) {
        auto janela = std::make_unique<TJanela>(owner, e.CodigoEmpresa, e.IdApuracaoIcms, e.GeraBloco1010,
                                                e.DataInicial, e.DataFinal, e.CaminhoArquivo, e.ContaContabil);
        janela->ShowModal();
        return janela->ArquivoGerado;
    };
}

std::map<std::string, TAbreGeradorEFD>& Geradores()
{
    static std::map<std::string, TAbreGeradorEFD> geradores;
    return geradores;
}

} // namespace

void RegistraGeradorEFD(const std::string& codigoLeiaute, TAbreGeradorEFD abre)
{
    Geradores()[codigoLeiaute] = std::move(abre);
}

const TAbreGeradorEFD* GeradorEFD(const std::string& codigoLeiaute)
{
    auto it = Geradores().find(codigoLeiaute);
    return it == Geradores().end() ? nullptr : &it->second;
}

void RegistraGeradoresEFDAtuais()
{
    // The generator windows of "018" and "019" register here as they are built.
    RegistraGeradorEFD("018", Abre<TF_ExportacaoEFD316>());
    RegistraGeradorEFD("019", [](QWidget* owner, const TEntradaEFD& e) {
        // Freed also when the window fails.
        auto janela = std::make_unique<TF_ExportacaoEFD318>(owner, e.CodigoEmpresa, e.IdApuracaoIcms, e.GeraBloco1010,
                                                            e.DataInicial, e.DataFinal, e.CaminhoArquivo,
                                                            e.ContaContabil);
        janela->ShowModal();
        return janela->ArquivoGerado;
    });
}

} // namespace korvo
