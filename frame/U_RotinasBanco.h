#pragma once
// The database routines of the frame: those without widgets, and the ones
// that read or drive controls.
#include "frame/dados/U_RotinasBanco.h"

#include <memory>

class QImage;
class QWidget;

namespace korvo {

// The company's logo; null when it has none or it is not a picture.
std::unique_ptr<QImage> LogotipoEmpresa();

// True when the current row of the query has a changed column.
bool RegistroModificado(const TQuery* query);
// Locks (false) or unlocks (true) the input controls inside a container:
// one-line edits become read-only, other input controls disabled.
void HabilitaControles(QWidget* container, bool habilita);

} // namespace korvo
