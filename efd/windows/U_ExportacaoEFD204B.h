#pragma once
#include "efd/windows/U_ExportacaoEFD318.h"

namespace korvo {

// The generator window of the EFD ICMS/IPI file, layout code "005" (layout
// 2.0.4B): the reference window over the catalogue and row of its layout,
// created with six arguments: no block 1010 flag, no account.
class TF_ExportacaoEFD204B : public TF_ExportacaoEFD318 {
    Q_OBJECT
public:
    TF_ExportacaoEFD204B(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, TDateTime dataInicial, TDateTime dataFinal,
                        const std::string& caminhoArquivo, const TLeiauteEFD& leiaute);
};

// The window while the dispatcher shows it; null otherwise.
extern TF_ExportacaoEFD204B* F_ExportacaoEFD204B;

} // namespace korvo
