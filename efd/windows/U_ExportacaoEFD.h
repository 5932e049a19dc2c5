#pragma once
#include "efd/windows/U_ExportacaoEFD318.h"

#include <string>
#include <vector>

class QPlainTextEdit;

namespace korvo {

// The generator window of the first EFD ICMS/IPI layouts, layout code "003"
// (periods up to 1 January 2011): the file's options and the inventory of
// the later windows, with inputs of its own for the companies (a list of
// codes, one a line), the period and the file. The period window enters it
// through GerenciarExportacaoEFD, which fills and locks those inputs; shown
// without it the window starts with the session's company and today.
class TF_ExportacaoEFD : public TF_ExportacaoEFD318 {
    Q_OBJECT
public:
    // The window of a first layout's row, as the dispatcher hands it over.
    TF_ExportacaoEFD(QWidget* AOwner, const TLeiauteEFD& leiaute);

    QWidget* pnlEntrada;
    QLabel* Label1;  // "Empresa"
    QPlainTextEdit* MemoEmpresa;
    QToolButton* b_empresa;
    QLabel* Label3;  // "Período"
    QDateEdit* Edit_Data_Inicial;
    QLabel* Label2;  // "a"
    QDateEdit* Edit_Data_Final;
    QLabel* Label8;  // "Salvar em"
    QLineEdit* Edit1;
    QToolButton* SpeedButton2;
    // The base date and the inventory box under the names of this window.
    QDateEdit*& cxDateEdit1 = cxdDataBase;
    QCheckBox*& CheckBox1 = chkRegistroH010;

    // Entry from the period window: the period's company, dates and path,
    // locked, and the window shown modally until it closes.
    void GerenciarExportacaoEFD(int CodigoEmpresa, TDateTime dataInicial, TDateTime dataFinal,
                                const std::string& caminhoArquivo);
    // Whether the period window's entry has locked the inputs (for good).
    bool Travado() const { return travado_; }

    // The codes of the list's lines that are not blank, in order; a line that
    // is no company code is given as -1.
    std::vector<int> EmpresasDaLista() const;
    std::vector<std::string> LinhasDaLista() const;  // the trimmed lines that are not blank

    void FormShow(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender) override;
    void b_empresaClick(QObject* Sender);
    void SpeedButton2Click(QObject* Sender);
    void Edit_Data_FinalExit(QObject* Sender);
    void MemoEmpresaKeyDown(QObject* Sender, int& Key);
    void Edit1KeyDown(QObject* Sender, int& Key);
    void IncluirClausulaIN(int chave, const std::string& caracter, double numero);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CriaEntrada();
    void HabilitarCampos(bool flag);
    // Opens or locks the list and the period edits, as the inventory's steps
    // do; the period window's lock stays.
    void AbrePeriodo(bool abrir);
    // The run's checks of the inputs, with their messages; the inputs then
    // go to the generator.
    void ConfereEntradas();
    bool travado_ = false;
};

// The window while the dispatcher shows it; null otherwise.
extern TF_ExportacaoEFD* F_ExportacaoEFD;

} // namespace korvo
