#pragma once
// Check digits of the registrations and document keys a tax authority
// validates: CNPJ, CPF, state registrations and the 44-digit access keys of
// NF-e, NFC-e, CT-e and CF-e SAT. Written apart from the module, so a test can
// hold the module's data against the published arithmetic.
#include <string>

namespace korvo::test {

// The digits of a text, without punctuation.
std::string SoDigitosDe(const std::string& texto);

bool CnpjValido(const std::string& cnpj);
bool CpfValido(const std::string& cpf);

// State registration of a state (two-letter code). A state without rules here
// reports false, so an unchecked state never passes silently; "ISENTO" is
// not a number and reports false too.
bool InscricaoEstadualValida(const std::string& uf, const std::string& inscricao);
bool EstadoConhecido(const std::string& uf);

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
