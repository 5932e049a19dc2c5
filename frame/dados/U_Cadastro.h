#pragma once
// Check digits of the registrations a tax authority's validator computes:
// CNPJ, CPF and state registrations, by each one's published rule.
#include <string>

namespace korvo {

// The usual modulus-11 check digit of a weighted sum: remainders 0 and 1 give 0.
int DigitoModulo11(int soma);

// The digits of a text, without punctuation.
std::string SoDigitosDe(const std::string& texto);

bool CnpjValido(const std::string& cnpj);
bool CpfValido(const std::string& cpf);

// State registration of a state (two-letter code), punctuation allowed.
// "ISENTO" is not a number and reports false. A state without a published
// rule here is held to the module's table (ValidaInscricaoEstadual).
bool InscricaoEstadualValida(const std::string& uf, const std::string& inscricao);

} // namespace korvo
