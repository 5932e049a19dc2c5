#pragma once
#include "efd/windows/U_ExportacaoEFD318.h"

namespace korvo {

// The generator window of the EFD ICMS/IPI file, layout code "007" (layout
// 2.0.11): the reference window over the catalogue and row of its layout,
// created with the block 1010 flag kept, no account.
class TF_ExportacaoEFD211 : public TF_ExportacaoEFD318 {
    Q_OBJECT
public:
    TF_ExportacaoEFD211(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010, TDateTime dataInicial,
                        TDateTime dataFinal, const std::string& caminhoArquivo, const TLeiauteEFD& leiaute);
};

// The window while the dispatcher shows it; null otherwise.
extern TF_ExportacaoEFD211* F_ExportacaoEFD211;

} // namespace korvo
