#include "declarations/windows/U_ExportacaoNovaGIA.h"

#include "declarations/engine/U_ConsultasGIA.h"

namespace korvo {

TF_ExportacaoNovaGIA::TF_ExportacaoNovaGIA(QWidget* owner)
    : TF_GeracaoGIA(owner, ConsultasGIA(), "F_ExportacaoNovaGIA")
{
}

} // namespace korvo
