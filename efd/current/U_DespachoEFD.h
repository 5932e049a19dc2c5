#pragma once
#include "efd/current/U_GeradorEFD.h"

#include <functional>
#include <string>

class QWidget;

namespace korvo {

// Opens the generator window of one layout code with the period's inputs,
// shows it modally and returns when it closes: true when a run of the window
// wrote the file.
using TAbreGeradorEFD = std::function<bool(QWidget* owner, const TEntradaEFD& entrada)>;

// The generators of each layout code register here while the library loads;
// the period window's EFD launcher finds them by the period's layout code.
void RegistraGeradorEFD(const std::string& codigoLeiaute, TAbreGeradorEFD abre);
const TAbreGeradorEFD* GeradorEFD(const std::string& codigoLeiaute);  // null when none

// Registers the generators of the current layouts ("018", "019").
void RegistraGeradoresEFDAtuais();

} // namespace korvo
