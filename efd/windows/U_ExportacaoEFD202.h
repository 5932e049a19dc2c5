#pragma once
#include "efd/windows/U_ExportacaoEFD.h"

namespace korvo {

// The generator window of the EFD ICMS/IPI file, layout code "002" (layout
// 2.0.2): the window of the first layouts, where block H's box chooses the
// items of the system's inventory that the file takes instead of editing them.
class TF_ExportacaoEFD202 : public TF_ExportacaoEFD {
    Q_OBJECT
public:
    TF_ExportacaoEFD202(QWidget* AOwner, const TLeiauteEFD& leiaute);

    // The initial mark of the items: "Marcar Todos", "Desmarcar Todos".
    TRadioGroup* cxRadioGroup2;
    // The items to choose from, marks held in memory alone.
    TQuery Q_RegistroH005_H010{"Data_Base"};
    TDataSource* DS_RegistroH005_H010;
    // The selection grid, in place of the editor's grid on this window.
    TDBGrid* cxGrid1;
    QToolButton* b_SelecionarTodos;
    QToolButton* b_DesmarcarTodos;
    QToolButton* b_InverterSelecao;

    void FormShow(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender) override;
    void SpeedButton1Click(QObject* Sender);
    void b_SelecionarTodosClick(QObject* Sender);
    void b_DesmarcarTodosClick(QObject* Sender);
    void b_InverterSelecaoClick(QObject* Sender);

private:
    void Marca(int marca);  // 0, 1, or -1 to invert each item's mark
    std::unique_ptr<QWidget> editor_;  // the editor's controls, off this window
};

// The window while the dispatcher shows it; null otherwise.
extern TF_ExportacaoEFD202* F_ExportacaoEFD202;

} // namespace korvo
