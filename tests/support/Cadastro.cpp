#include "support/Cadastro.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace korvo::test {

namespace {

int D(char c) { return c - '0'; }

bool SoDigitos(const std::string& s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

int Mod11(int soma)
{
    int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

} // namespace

char DigitoChave(const std::string& digitos43)
{
    int soma = 0, peso = 2;
    for (size_t i = digitos43.size(); i-- > 0;) {
        soma += D(digitos43[i]) * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    return static_cast<char>('0' + Mod11(soma));
}

bool LerChave(const std::string& chave, TChaveAcesso& c)
{
    if (chave.size() != 44 || !SoDigitos(chave)) return false;
    c.uf = chave.substr(0, 2);
    c.anoMes = chave.substr(2, 4);
    c.cnpj = chave.substr(6, 14);
    c.modelo = chave.substr(20, 2);
    if (c.modelo == "59") {
        c.serie = chave.substr(22, 9);
        c.numero = chave.substr(31, 6);
    } else {
        c.serie = chave.substr(22, 3);
        c.numero = chave.substr(25, 9);
    }
    c.dv = chave.substr(43, 1);
    return true;
}

std::string ConfereChave(const std::string& chave, int codigoUf, const std::string& anoMes, const std::string& cnpj,
                         const std::string& modelo, const std::string& serie, long long numero)
{
    TChaveAcesso c;
    if (!LerChave(chave, c)) return "key of " + std::to_string(chave.size()) + " characters, not 44 digits";
    std::string erros;
    auto falta = [&](const std::string& o, const std::string& chaveTem, const std::string& esperado) {
        if (chaveTem != esperado) erros += o + " " + chaveTem + " instead of " + esperado + "; ";
    };
    char uf[3];
    std::snprintf(uf, sizeof uf, "%02d", codigoUf);
    falta("state", c.uf, uf);
    falta("year-month", c.anoMes, anoMes);
    falta("CNPJ", c.cnpj, SoDigitosDe(cnpj));
    falta("model", c.modelo, modelo);
    const size_t largSerie = c.serie.size(), largNumero = c.numero.size();
    std::string s = SoDigitosDe(serie), n = std::to_string(numero);
    falta("series", c.serie, s.size() <= largSerie ? std::string(largSerie - s.size(), '0') + s : s);
    falta("number", c.numero, n.size() <= largNumero ? std::string(largNumero - n.size(), '0') + n : n);
    if (c.modelo != "59" && chave[34] != '1') erros += "emission type " + chave.substr(34, 1) + " is not normal; ";
    if (!CnpjValido(c.cnpj)) erros += "issuer CNPJ with wrong check digits; ";
    const char dv = DigitoChave(chave.substr(0, 43));
    if (chave[43] != dv) erros += std::string("check digit ") + chave[43] + " instead of " + dv + "; ";
    return erros;
}

} // namespace korvo::test
