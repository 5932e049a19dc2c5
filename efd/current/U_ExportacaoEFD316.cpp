#include "efd/current/U_ExportacaoEFD316.h"
#include "frame/U_RotinasBanco.h"

namespace korvo {

TF_ExportacaoEFD316::TF_ExportacaoEFD316(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, int geraBloco1010,
                                         TDateTime dataInicial, TDateTime dataFinal,
                                         const std::string& caminhoArquivo, const Variant& contaContabil)
    : TF_ExportacaoEFD318(AOwner, CodigoEmpresa, IdApuracao, geraBloco1010, dataInicial, dataFinal, caminhoArquivo,
                          contaContabil, CatalogoEFD018(), "F_ExportacaoEFD316")
{
}

void TF_ExportacaoEFD316::RegistrarEmpresasDoArquivo() {}

bool TF_ExportacaoEFD316::ProducaoNoBlocoK(int blocoKCompleto) const { return blocoKCompleto == 0; }

void TF_ExportacaoEFD316::RegistrarItemConjunto(const std::string& item, double)
{
    InsereClausulaIN(92, Variant(item));
}

bool TF_ExportacaoEFD316::MiudosConjuntoPorItem() const { return true; }

} // namespace korvo
