#include "efd/windows/U_DespachoEFD.h"
#include "efd/windows/U_ExportacaoEFD316.h"
#include "efd/windows/U_ExportacaoEFD318.h"
#include "efd/windows/U_ExportacaoEFD318_V2.h"
#include "frame/U_RotinasBanco.h"

#include <map>
#include <memory>

namespace korvo {

namespace {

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
    RegistraGeradorEFD("018", [](QWidget* owner, const TEntradaEFD& e) {
        return AbreJanelaEFD<TF_ExportacaoEFD316>(owner, e);
    });
    RegistraGeradorEFD("019", [](QWidget* owner, const TEntradaEFD& e) {
        // The staged generator when the configuration turns it on.
        const Variant v2 = ValorConfig("ATIVA_V2_EFD_ICMS_IPI");
        if (!v2.IsNull() && v2.AsInteger() != 0) return AbreJanelaEFD<TF_ExportacaoEFD318_V2>(owner, e);
        return AbreJanelaEFD<TF_ExportacaoEFD318>(owner, e);
    });
}

} // namespace korvo
