#pragma once
#include "efd/windows/U_ExportacaoEFD318.h"

namespace korvo {

// The generator window of the EFD ICMS/IPI file, layout code "011" (layout
// 2.0.19): the reference window over the catalogue and row of its layout.
class TF_ExportacaoEFD219 : public TF_ExportacaoEFD318 {
    Q_OBJECT
public:
    TF_ExportacaoEFD219(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010, TDateTime dataInicial,
                        TDateTime dataFinal, const std::string& caminhoArquivo, const Variant& contaContabil,
                        const TLeiauteEFD& leiaute);
};

// The window while the dispatcher shows it; null otherwise.
extern TF_ExportacaoEFD219* F_ExportacaoEFD219;

} // namespace korvo
