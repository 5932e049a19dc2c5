#include "efd/windows/U_DespachoEFD303.h"
#include "efd/windows/U_DespachoEFD.h"
#include "efd/windows/U_ExportacaoEFD303.h"
#include "efd/windows/U_ExportacaoEFD306.h"
#include "efd/windows/U_ExportacaoEFD308.h"

namespace korvo {

void RegistraGeradoresEFD303()
{
    RegistraGeradorEFD("014", [](QWidget* owner, const TEntradaEFD& e) {
        return AbreJanelaEFD<TF_ExportacaoEFD303>(owner, e, &F_ExportacaoEFD303);
    });
    RegistraGeradorEFD("015", [](QWidget* owner, const TEntradaEFD& e) {
        return AbreJanelaEFD<TF_ExportacaoEFD306>(owner, e, &F_ExportacaoEFD306);
    });
    RegistraGeradorEFD("016", [](QWidget* owner, const TEntradaEFD& e) {
        return AbreJanelaEFD<TF_ExportacaoEFD308>(owner, e, &F_ExportacaoEFD308);
    });
}

} // namespace korvo
