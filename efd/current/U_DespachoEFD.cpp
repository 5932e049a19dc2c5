#include "efd/current/U_DespachoEFD.h"

#include <map>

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
}

} // namespace korvo
