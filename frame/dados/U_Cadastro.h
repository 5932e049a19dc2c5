#pragma once
// Check digits of the registrations a tax authority's validator computes:
// CNPJ, CPF and state registrations, by each one's published rule.
#include <string>

namespace korvo {

// The usual modulus-11 check digit of a weighted sum: remainders 0 and 1 give 0.
int DigitoModulo11(int soma);

// The digits of a text, without punctuation.
std::string SoDigitosDe(const std::string& texto);

// A CNPJ of 14 digits, or the alphanumeric one the Receita Federal issues
// from July 2026 (twelve characters 0-9 and A-Z, two check digits), by its
// published rule: the check digits over each character's ASCII code minus 48.
bool CnpjValido(const std::string& cnpj);
// Whether a CNPJ is of the alphanumeric form, with its check digits sound:
// a layout whose CNPJ field is numeric cannot hold it.
bool CnpjAlfanumerico(const std::string& cnpj);
bool CpfValido(const std::string& cpf);

// State registration of a state (two-letter code), punctuation allowed.
// "ISENTO" is not a number and reports false. Where the state publishes a
// producer's form (São Paulo's "P" and 12 digits), that form is taken too. A state without a published
// rule here is held to the module's table (ValidaInscricaoEstadual).
bool InscricaoEstadualValida(const std::string& uf, const std::string& inscricao);

} // namespace korvo
