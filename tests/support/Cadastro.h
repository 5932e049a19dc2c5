#pragma once
// Check digits of the 44-digit access keys of NF-e, NFC-e, CT-e and CF-e
// SAT, written apart from the module, so a test can hold the module's
// documents against the published arithmetic; the registrations' own check
// digits are the module's (frame/dados/U_Cadastro.h).
#include "frame/dados/U_Cadastro.h"

#include <string>

namespace korvo::test {

// What an access key carries.
struct TChaveAcesso {
    std::string uf;       // IBGE state code, 2 digits
    std::string anoMes;   // YYMM of issue
    std::string cnpj;     // issuer
    std::string modelo;   // 55, 57, 59, 65
    std::string serie;    // series as written in the key (3 digits; 9 for a SAT's equipment number)
    std::string numero;   // document number (9 digits; 6 for a CF-e)
    std::string dv;
};

// Modulus-11 digit of the first 43 digits of a key (weights 2 to 9 from the right).
char DigitoChave(const std::string& digitos43);
// Splits a key; false when it is not 44 digits.
bool LerChave(const std::string& chave, TChaveAcesso& c);
// Empty when the key is sound and carries the given document, else what is wrong.
std::string ConfereChave(const std::string& chave, int codigoUf, const std::string& anoMes, const std::string& cnpj,
                         const std::string& modelo, const std::string& serie, long long numero);

} // namespace korvo::test
