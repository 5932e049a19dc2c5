#pragma once
#include "ui/Forms.h"

class QLabel;
class QComboBox;
class QToolButton;
class QMenu;
class QAction;

namespace korvo {

class TReport;
class TReportViewer;
class TNumEdit;

// The modal preview of a prepared report.
class TF_Preview : public TForm {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* owner = nullptr);

    // Shows the report modally; returns when the window closes.
    void Execute(TReport& Report);

    TReportViewer* ppViewer1;
    QWidget* Panel1;
    QLabel* L_Status;
    QWidget* ToolBar1;
    QToolButton* B_Sair;
    QToolButton* B_Imprime;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    QToolButton* SpeedButton5;
    QToolButton* SpeedButton6;
    TNumEdit* NumEdit1;
    QComboBox* AdrockComboBox1;
    QMenu* PopupMenu1;
    QAction* Imprime1;
    QAction* Irparapgina1;
    QAction* Zoom1;
    QAction* Sair1;

    bool Executed() const { return Executed_; }

    void FormShow();
    void AdrockComboBox1Change();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void B_ImprimeClick();
    void B_SairClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool PageBoxKey(int key, Qt::KeyboardModifiers mods);
    bool Executed_ = false;
};

extern TF_Preview* F_Preview;

} // namespace korvo
