#include "apuracao/U_ApuracaoIcmsIPI.h"

namespace korvo {

TF_ApuracaoIcmsIPI::TF_ApuracaoIcmsIPI(QWidget* owner) : TForm(owner, "F_ApuracaoIcmsIPI")
{
    SetCaption("Apuração de ICMS / IPI");
    resize(900, 600);
}

} // namespace korvo
