#pragma once
#include "ui/Forms.h"

class QComboBox;
class QLineEdit;
class QToolButton;

namespace korvo {

class TQuery;
class TReport;
class TF_Print_Form5;

// Small dialog that saves a query to a spreadsheet or a report to PDF.
class TF_RelatorioExportar : public TForm {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget* owner = nullptr);
    ~TF_RelatorioExportar() override;

    QToolButton* B_Sair;
    QToolButton* B_Localiza;
    QLineEdit* caminho;
    QToolButton* b_arquivo;
    QComboBox* cxComboFormaExportar;

    TQuery* Q_Registro = nullptr;
    TReport* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;

    void FormCreate();
    void FormShow();
    void b_arquivoClick();
    void B_LocalizaClick();
    void B_SairClick() { close(); }

protected:
    void showEvent(QShowEvent* event) override;
};

extern TF_RelatorioExportar* F_RelatorioExportar;
extern TF_Print_Form5* F_Print_Form5;

} // namespace korvo
