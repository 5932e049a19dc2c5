#pragma once
#include <string>

namespace korvo {

// The declarant's own registrations, held before a line of the month is
// read: a company without its CNPJ or state registration has no group to
// read documents from (an empty month that looks like a success), and one
// with wrong check digits is refused by the authority's validator only after
// sending. Raises EDeclaracaoIncompleta saying what to fill in or correct.
// grupo names the SQL function of the declaration's company group (null when
// the declaration reads the company alone): one that finds no company is
// refused too. declarante names the SQL function of the company whose numbers
// the file carries, when it is another of the group (the head company); its
// state's rule holds its registration.
void ConfereDeclarante(int codigoEmpresa, const char* grupo, const char* declarante = nullptr);

// The accountant's CPF of the fiscal-year settings as the file writes it:
// raises when its check digits are wrong. A blank or zero one is left to the
// field that requires it.
void ConfereCpfContador(const std::string& cpf);

} // namespace korvo
