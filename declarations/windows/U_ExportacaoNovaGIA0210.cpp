#include "declarations/windows/U_ExportacaoNovaGIA0210.h"

#include "declarations/engine/U_ConsultasGIA.h"

namespace korvo {

TF_ExportacaoNovaGIA0210::TF_ExportacaoNovaGIA0210(QWidget* owner)
    : TF_GeracaoGIA(owner, ConsultasGIA0210(), "F_ExportacaoNovaGIA0210")
{
}

} // namespace korvo
