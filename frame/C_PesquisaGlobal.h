#pragma once
#include "frame/C_Form5.h"
#include "core/Variant.h"
#include "db/Query.h"
#include "ui/DataControls.h"

#include <QLineEdit>
#include <QRadioButton>

#include <string>
#include <vector>

namespace korvo {

class TDBGrid;
struct TColumn;

// Sorts a grid's query by a column, alternating ascending and descending;
// a failing reopening shows "Erro no filtro!" and puts the old text back.
void OrdenaPorColuna(TDBGrid& grid, const TColumn& column);

// The oldest pick dialog: the caller puts its SELECT (with a text parameter
// "WordSearch" for the search panel) into Query first.
class TF_PesquisaGlobal : public TForm {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* owner, const char* name = "F_PesquisaGlobal");

    TToolBarStrip Tool;
    TSpeedButton* B_OK;
    TSpeedButton* B_Cancela;
    TSpeedButton* B_Tabela;
    TQuery Query{"Data_Base"};
    TDataSource* DataSource1;
    TDBGrid* DBGrid1;
    QWidget* Panel1;
    QLineEdit* Word_Search;
    TSpeedButton* B_Pesquisa;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QMenu* PopupMenu1;
    TMenuItem* Pesquisar1;
    TMenuItem* OK1;
    TMenuItem* Cancela1;

    int ResultField = 1;
    bool WordSearch = false;
    QWidget* TableForm = nullptr;

    Variant Open();
    Variant GetResults(int index) const;  // 1-based column of the last confirmed row
    void B_PesquisaClick();

protected:
    void FormShow() override;
    void FormKeyPress(char& key) override;

private:
    void SetWordSearch();
    std::vector<Variant> Results;
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;

} // namespace korvo
