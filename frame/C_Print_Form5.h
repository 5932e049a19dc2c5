#pragma once
#include "ui/Forms.h"

#include <QPrinter>

#include <functional>
#include <memory>
#include <string>

class QFrame;
class QToolButton;

namespace korvo {

class TQuery;
class TReport;
class TLangDispatcher;

// Base of the windows that produce something (file generators, printed
// books): preview and generate buttons guarded against a second click while
// the first runs, the Enter key, the report preview and the exports.
// Descendants override B_VisualizaClick / B_ImprimeClick and call these first:
//   class TF_Gerador : public TF_Print_Form5 {
//       void B_ImprimeClick(QObject* Sender) override { TF_Print_Form5::B_ImprimeClick(Sender); ... }
//   };
class TF_Print_Form5 : public TForm {
    Q_OBJECT
public:
    explicit TF_Print_Form5(QWidget* owner = nullptr, const char* name = "F_Print_Form5");
    ~TF_Print_Form5() override;

    QFrame* Panel_ToolBar;
    QFrame* Bevel_Panel;
    QFrame* Panel_TopToolBar;
    QWidget* ToolBar1;
    QToolButton* B_Visualiza;
    QToolButton* B_Imprime;
    QToolButton* B_Exportar;
    QToolButton* B_Envia;
    QToolButton* B_Sair;
    QFrame* ToolButton1;
    QPrinter PrintDialog1;  // the printer the print dialog sets up

    // For descendants.
    TQuery* MainTable = nullptr;
    TReport* ppRelatorio = nullptr;
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    std::string caminho;

    // Handlers; descendants call them first.
    virtual void FormShow(QObject* Sender) {}
    virtual void B_VisualizaClick(QObject* Sender) {}
    virtual void B_ImprimeClick(QObject* Sender) {}
    virtual void B_SairClick(QObject* Sender);
    void ToolButton6Click(QObject* Sender) { B_SairClick(Sender); }
    void B_ConfiguraClick(QObject* Sender);

    void Preview(QObject* Sender, TReport& report);
    void AbrePlanilha(const std::string& fileName, const std::string& unused = "");
    void exportar_excel(TQuery& Q_Registro, const std::string& caminho, int NumeroTotalColunas);
    void exportar_excel2(TQuery& Q_Registro, const std::string& caminho);
    void exportar_excel_filtro_fields(TQuery& Q_Registro, const std::string& pFields, const std::string& caminho);
    void exportar_csv_filtro_fields(TQuery& DataSet, const std::string& caminho, const std::string& pJsonArrayStr);
    void exportar_pdf(TReport& ppRelatorio, const std::string& caminho);
    void exportar_relatorio(TQuery* Q_Registro, TReport* ppRelatorio, int NumeroTotalColunas);

    // Captions and hints in the language given (1 Portuguese, 2 Spanish, 3 English).
    void Translate(int language);

    bool BotaoClicado() const { return BotaoClicado_; }

protected:
    void FormCreate(QObject* Sender);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Whether the file may be written: asks before overwriting an existing one.
    bool ConfirmOverwrite(const std::string& path);

private:
    void VisualizaProtegido(QObject* Sender);
    void ImprimeProtegido(QObject* Sender);
    void Protegido(const std::function<void(QObject*)>& handler, QObject* Sender);
    bool FormKeyPress(QKeyEvent* key);

    bool BotaoClicado_ = false;
    std::function<void(QObject*)> EventoVisualizaFilho;
    std::function<void(QObject*)> EventoImprimeFilho;
    std::function<void(QObject*)> visualizaClick_;
    std::function<void(QObject*)> imprimeClick_;
    TLangDispatcher* dispatcher_ = nullptr;
    int langSubscription_ = 0;
    bool centred_ = false;
};

} // namespace korvo
