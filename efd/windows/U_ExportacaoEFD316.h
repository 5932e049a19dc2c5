#pragma once
#include "efd/windows/U_ExportacaoEFD318.h"

namespace korvo {

// The record queries of layout code "018".
const TCatalogoEFD& CatalogoEFD018();

// The generator window of the EFD ICMS/IPI file, layout code "018": the
// "019" window and run over the catalogue and row of its layout.
class TF_ExportacaoEFD316 : public TF_ExportacaoEFD318 {
    Q_OBJECT
public:
    TF_ExportacaoEFD316(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010, TDateTime dataInicial,
                        TDateTime dataFinal, const std::string& caminhoArquivo, const Variant& contaContabil,
                        const TLeiauteEFD& leiaute);
};

} // namespace korvo
