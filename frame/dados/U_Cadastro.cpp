#include "frame/dados/U_Cadastro.h"

#include "frame/dados/U_RotinasBanco.h"

#include <cctype>
#include <string>
#include <vector>

namespace korvo {

namespace {

int D(char c) { return c - '0'; }

bool SoDigitos(const std::string& s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Sum of digit times weight over the first weights.size() digits of s.
int Soma(const std::string& s, const std::vector<int>& pesos)
{
    int soma = 0;
    for (size_t i = 0; i < pesos.size(); ++i) soma += D(s[i]) * pesos[i];
    return soma;
}

std::vector<int> Decrescentes(int de, int quantos)
{
    std::vector<int> p;
    for (int i = 0; i < quantos; ++i) p.push_back(de - i);
    return p;
}

bool Sp(const std::string& ie)
{
    if (ie.size() != 12) return false;
    int d1 = Soma(ie, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10;
    if (D(ie[8]) != d1) return false;
    int d2 = Soma(ie, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10;
    return D(ie[11]) == d2;
}

// The rural producer's form, "P" and 0MMMSSSS D 000 (sintegra.gov.br,
// Cad_Estados/cad_SP.html): the digit after the first eight digits is the
// industrial form's first digit of those eight.
bool SpProdutor(const std::string& ie)
{
    return ie.size() == 12 && D(ie[8]) == Soma(ie, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10;
}

bool Rj(const std::string& ie)
{
    return ie.size() == 8 && D(ie[7]) == DigitoModulo11(Soma(ie, {2, 7, 6, 5, 4, 3, 2}));
}

bool Mg(const std::string& ie)
{
    if (ie.size() != 13) return false;
    // First digit: a zero goes in after the municipality; weights 1 and 2
    // alternate and the digits of each product are added.
    std::string base = ie.substr(0, 3) + "0" + ie.substr(3, 8);
    int soma = 0;
    for (size_t i = 0; i < base.size(); ++i) {
        int p = D(base[i]) * (i % 2 == 0 ? 1 : 2);
        soma += p / 10 + p % 10;
    }
    int d1 = (10 - soma % 10) % 10;
    if (D(ie[11]) != d1) return false;
    return D(ie[12]) == DigitoModulo11(Soma(ie, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool Pr(const std::string& ie)
{
    if (ie.size() != 10) return false;
    if (D(ie[8]) != DigitoModulo11(Soma(ie, {3, 2, 7, 6, 5, 4, 3, 2}))) return false;
    return D(ie[9]) == DigitoModulo11(Soma(ie, {4, 3, 2, 7, 6, 5, 4, 3, 2}));
}

bool Ba(const std::string& ie)
{
    // 8 digits (the first picks the modulus) or 9 (the second does); the last
    // digit is computed first and then takes part in the one before it.
    if (ie.size() != 8 && ie.size() != 9) return false;
    const size_t n = ie.size() - 2;
    const char escolha = ie.size() == 8 ? ie[0] : ie[1];
    const bool m11 = escolha == '6' || escolha == '7' || escolha == '9';
    auto dv = [&](int soma) {
        if (m11) return DigitoModulo11(soma);
        int r = soma % 10;
        return r == 0 ? 0 : 10 - r;
    };
    int d2 = dv(Soma(ie, Decrescentes(static_cast<int>(n) + 1, static_cast<int>(n))));
    if (D(ie[n + 1]) != d2) return false;
    std::string com = ie.substr(0, n) + ie[n + 1];
    return D(ie[n]) == dv(Soma(com, Decrescentes(static_cast<int>(n) + 2, static_cast<int>(n) + 1)));
}

bool Sc(const std::string& ie)
{
    return ie.size() == 9 && D(ie[8]) == DigitoModulo11(Soma(ie, Decrescentes(9, 8)));
}

bool Ms(const std::string& ie)
{
    if (ie.size() != 9 || (ie.substr(0, 2) != "28" && ie.substr(0, 2) != "50")) return false;
    return D(ie[8]) == DigitoModulo11(Soma(ie, Decrescentes(9, 8)));
}

bool Mt(const std::string& numero)
{
    if (numero.size() > 11) return false;
    std::string ie = std::string(11 - numero.size(), '0') + numero;
    return D(ie[10]) == DigitoModulo11(Soma(ie, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool Go(const std::string& ie)
{
    if (ie.size() != 9) return false;
    const std::string p = ie.substr(0, 2);
    if (p != "10" && p != "11" && p != "15" && !(p >= "20" && p <= "29")) return false;
    int r = Soma(ie, Decrescentes(9, 8)) % 11;
    int dv;
    if (r == 0) dv = 0;
    else if (r == 1) {
        long n = std::stol(ie.substr(0, 8));
        dv = n >= 10103105 && n <= 10119997 ? 1 : 0;
    } else dv = 11 - r;
    return D(ie[8]) == dv;
}

// Numbers begin with 15, and those issued from October 2024 with 75.
bool Pa(const std::string& ie)
{
    if (ie.size() != 9 || (ie.substr(0, 2) != "15" && ie.substr(0, 2) != "75")) return false;
    return D(ie[8]) == DigitoModulo11(Soma(ie, Decrescentes(9, 8)));
}

struct TRegra {
    const char* uf;
    bool (*valida)(const std::string&);
};

const TRegra kRegras[] = {{"SP", Sp}, {"RJ", Rj}, {"MG", Mg}, {"PR", Pr}, {"BA", Ba},
                          {"SC", Sc}, {"MS", Ms}, {"MT", Mt}, {"GO", Go}, {"PA", Pa}};

} // namespace

int DigitoModulo11(int soma)
{
    int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

std::string SoDigitosDe(const std::string& texto)
{
    std::string out;
    for (char c : texto)
        if (std::isdigit(static_cast<unsigned char>(c))) out += c;
    return out;
}

namespace {

// The characters of an alphanumeric CNPJ without its punctuation, or "" when
// it is not of that form (twelve of 0-9 and A-Z, at least one a letter, and
// two digits).
std::string CaracteresAlfanumericos(const std::string& texto)
{
    std::string c;
    bool letra = false;
    for (char x : texto) {
        if (x == '.' || x == '-' || x == '/' || x == ' ') continue;
        const bool digito = x >= '0' && x <= '9', maiuscula = x >= 'A' && x <= 'Z';
        if (!digito && !maiuscula) return {};
        letra = letra || maiuscula;
        c += x;
    }
    if (!letra || c.size() != 14 || !std::isdigit(static_cast<unsigned char>(c[12])) ||
        !std::isdigit(static_cast<unsigned char>(c[13])))
        return {};
    return c;
}

// The CNPJ's two check digits over characters valued by D (a digit its
// value; a letter, in the alphanumeric form, its ASCII code minus 48).
bool DigitosCnpj(const std::string& c)
{
    if (D(c[12]) != DigitoModulo11(Soma(c, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))) return false;
    return D(c[13]) == DigitoModulo11(Soma(c, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

} // namespace

bool CnpjValido(const std::string& texto)
{
    if (CnpjAlfanumerico(texto)) return true;
    const std::string c = SoDigitosDe(texto);
    if (c.size() != 14 || c.find_first_not_of(c[0]) == std::string::npos) return false;
    return DigitosCnpj(c);
}

bool CnpjAlfanumerico(const std::string& texto)
{
    const std::string c = CaracteresAlfanumericos(texto);
    return !c.empty() && DigitosCnpj(c);
}

bool CpfValido(const std::string& texto)
{
    const std::string c = SoDigitosDe(texto);
    if (c.size() != 11 || c.find_first_not_of(c[0]) == std::string::npos) return false;
    if (D(c[9]) != DigitoModulo11(Soma(c, Decrescentes(10, 9)))) return false;
    return D(c[10]) == DigitoModulo11(Soma(c, Decrescentes(11, 10)));
}

bool InscricaoEstadualValida(const std::string& uf, const std::string& inscricao)
{
    const size_t p = inscricao.find_first_not_of(' ');
    if (uf == "SP" && p != std::string::npos && inscricao[p] == 'P') {
        const std::string resto = inscricao.substr(p + 1);
        for (char c : resto)
            if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '/' && c != ' ') return false;
        return SpProdutor(SoDigitosDe(resto));
    }
    // Punctuation is allowed; any other character is not.
    for (char c : inscricao)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '/' && c != ' ') return false;
    const std::string ie = SoDigitosDe(inscricao);
    if (!SoDigitos(ie)) return false;
    for (const TRegra& r : kRegras)
        if (uf == r.uf) return r.valida(ie);
    return ValidaInscricaoEstadual(ie, uf) == 0;
}

} // namespace korvo
