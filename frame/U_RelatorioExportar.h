#pragma once
#include "frame/C_Consult_Form5.h"

class QComboBox;
class QLineEdit;
class QToolButton;

namespace korvo {

class TQuery;
class TReport;
class TF_Print_Form5;

// Small dialog that saves a query to a spreadsheet or a report to PDF.
class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget* owner = nullptr);
    ~TF_RelatorioExportar() override;

    QLineEdit* caminho;
    QToolButton* b_arquivo;
    QComboBox* cxComboFormaExportar;

    TQuery* Q_Registro = nullptr;
    TReport* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;

    void FormCreate();
    void FormShow() override;
    void b_arquivoClick();
    void B_LocalizaClick();
};

extern TF_RelatorioExportar* F_RelatorioExportar;
extern TF_Print_Form5* F_Print_Form5;

} // namespace korvo
