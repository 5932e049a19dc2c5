#pragma once
#include "frame/C_Form5.h"
#include "db/Query.h"
#include "report/Report.h"
#include "ui/DataControls.h"

#include <memory>
#include <string>

namespace korvo {

class TDBGrid;

// The list of the accounting-posting inconsistencies that the server recorded.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner, const char* name = "F_ProcessarContabilizacaoInconsistencia");
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    TSpeedButton* B_Imprime;
    TQuery Q_Inconsistencia{"Data_Base"};
    TDataSource* DS_Inconsistencia;
    TDBGrid* cxGrid1;
    // The printed list and its header labels, filled before it prints.
    std::unique_ptr<TReport> Relatorio;
    TReportItem* pplbEmpresa = nullptr;
    TReportItem* pplbPeriodo = nullptr;

    void FormCreate();
    void B_ImprimeClick();
    void RelatorioBeforePrint();
    const std::string& EmpresaContabil() const { return sEmpresaContabil; }
    const std::string& PeriodoContabil() const { return sPeriodoContabil; }

private:
    std::string sEmpresaContabil, sPeriodoContabil;
};

} // namespace korvo
