#pragma once
#include "efd/windows/U_ExportacaoEFD318.h"

namespace korvo {

// The generator window of the EFD ICMS/IPI file, layout code "015" (layout
// 3.0.6): the reference window over the catalogue and row of its layout.
class TF_ExportacaoEFD306 : public TF_ExportacaoEFD318 {
    Q_OBJECT
public:
    TF_ExportacaoEFD306(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010, TDateTime dataInicial,
                        TDateTime dataFinal, const std::string& caminhoArquivo, const Variant& contaContabil,
                        const TLeiauteEFD& leiaute);
};

// The window while the dispatcher shows it; null otherwise.
extern TF_ExportacaoEFD306* F_ExportacaoEFD306;

} // namespace korvo
