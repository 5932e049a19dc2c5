#pragma once
#include "frame/U_Relatorio_Default5.h"

namespace korvo {

class TDBGrid;
struct TColumn;

// The printed listing of a grid: one report column per grid column, built
// when the listing is made.
class TF_Listagem5 : public TF_Relatorio_Default5 {
public:
    TF_Listagem5();

    TReportBand& ColumnHeaderBand1;
    TReportBand& DetailBand1;

    void CriaRelatorio(TDBGrid& grid);

private:
    void AdicionaColuna(const TColumn& coluna, TQuery& dados);
    double proximaColuna_ = 0;
    int colunas_ = 0;
};

} // namespace korvo
