#pragma once
#include "efd/current/U_ExportacaoEFD318.h"

namespace korvo {

// The record queries of layout code "018": those of "019" with the
// differences of the older layout.
const TCatalogoEFD& CatalogoEFD018();

// The generator window of the EFD ICMS/IPI file, layout code "018": the
// "019" window and run, with the companies of the file taken by each query
// from the company's CNPJ and state registration, and block K as the older
// layout writes it.
class TF_ExportacaoEFD316 : public TF_ExportacaoEFD318 {
    Q_OBJECT
public:
    TF_ExportacaoEFD316(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010, TDateTime dataInicial,
                        TDateTime dataFinal, const std::string& caminhoArquivo, const Variant& contaContabil);

    // Key 20 is not used: every query computes the companies itself.
    void RegistrarEmpresasDoArquivo() override;
    // Production is written only with the complete layout.
    bool ProducaoNoBlocoK(int blocoKCompleto) const override;
    // Key 92 holds the items alone.
    void RegistrarItemConjunto(const std::string& item, double quantidade) override;
    // The offal of joint production is read per K291 row.
    bool MiudosConjuntoPorItem() const override;
};

} // namespace korvo
