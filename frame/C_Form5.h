#pragma once
#include "ui/Controls.h"
#include "ui/Forms.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvo {

class TDBGrid;
class TQuery;
struct TColumn;

// The white tool bar strip across the top of a base window.
struct TToolBarStrip {
    QWidget* Panel_ToolBar = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QWidget* ToolBar1 = nullptr;
    QFrame* Panel_Separator_1 = nullptr;
    QHBoxLayout* Buttons = nullptr;

    TSpeedButton* AddButton(const char* name, const std::string& caption, const std::string& hint = {});
    QFrame* AddDivider(const char* name);
    QWidget* Host(QWidget* window) const;  // parent for the buttons
};

// Builds the strip at the top of the window's layout; the rest of the
// window (Client) is below it.
TToolBarStrip BuildToolBar(QWidget* window, QVBoxLayout* outer, const char* panelName = "Panel_ToolBar");
// The frame of a search dialog: caption, size, the strip with "OK", "Cancela"
// and the hidden "Tabela"; returns the layout the dialog goes on filling.
QVBoxLayout* BuildSearchFrame(TForm& window, TToolBarStrip& tool, TSpeedButton*& ok, TSpeedButton*& cancela,
                              TSpeedButton*& tabela);
// A window with the strip and a client area under it: where a base window's
// descendants put their controls.
QWidget* BuildClient(QWidget* window, QVBoxLayout* outer);

// Sorts a grid's query by a title click: rewrites the ORDER BY marker lines
// (the column name comes from the grid's own columns) and reopens it, with
// the hour-glass cursor meanwhile.
void OrdenaPorTitulo(TQuery& query, const std::string& fieldName, const std::string& direction, bool whereWhenMissing);

class TF_Global_Form5 : public TForm {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* owner, const char* name = "F_Global_Form5");
    TToolBarStrip Tool;
    QWidget* Client() const { return client_; }
protected:
    QVBoxLayout* outer_;
    QWidget* client_;
};

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* owner, const char* name = "F_Single_Form5");
    TSpeedButton* B_Sair;
    QMenu* PopupMenu3;
    TMenuItem* Sair1;

    // Inherited steps that descendants call first.
    void FormCreate();
    void FormDestroy() {}
    void B_SairClick();
    void Sair1Click();
protected:
    void FormShow() override {}
    void FormKeyPress(char& key) override;
};

} // namespace korvo
