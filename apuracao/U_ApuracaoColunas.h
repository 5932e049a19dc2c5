#pragma once
#include "ui/Grid.h"

#include <string>

namespace korvo {

// A grid column of the assessment windows.
inline TColumn Coluna(std::string campo, std::string titulo, bool somenteLeitura = false, std::string formato = {})
{
    TColumn c;
    c.FieldName = std::move(campo);
    c.Caption = std::move(titulo);
    c.ReadOnly = somenteLeitura;
    c.DisplayFormat = std::move(formato);
    return c;
}

} // namespace korvo
