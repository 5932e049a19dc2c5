#pragma once
#include "frame/C_Form5.h"
#include "db/Query.h"
#include "ui/DataControls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

#include <string>
#include <vector>

namespace korvo {

class TDBGrid;

// What the search dialogs share: the tool bar, the query shown in a
// read-only grid, the search panel (column, operator, text, case rule) and
// the rewriting of the condition and order lines after the marker lines.
// The typed text always travels as one bound parameter; the column only
// from the query's own fields.
class TF_PesquisaBase : public TForm {
    Q_OBJECT
public:
    struct Estilo {
        std::vector<std::string> operadores;  // in list order
        bool ocultaRowid = false;              // hide a "ROWID" column
        bool confirmaUnico = false;            // a search with one row confirms it
    };
    TF_PesquisaBase(QWidget* owner, const char* name, Estilo estilo);

    TToolBarStrip Tool;
    TSpeedButton* B_OK;
    TSpeedButton* B_Cancela;
    TSpeedButton* B_Tabela;
    TQuery Query{"Data_Base"};
    TDataSource* DataSource1;
    TDBGrid* DBGrid1;
    QWidget* Panel1;
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QLineEdit* Word_Search;
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioIdentico;
    QMenu* PopupMenu1;
    TMenuItem* Pesquisar1;
    TMenuItem* N1;
    TMenuItem* OK1;
    TMenuItem* Cancela1;
    QMenu* PopupMenu2;
    TMenuItem* Localizar1;
    QHBoxLayout* LinhaBusca;  // the search panel's row of the column, operator and text

    // The comparison of the condition line for an operator of the list; the
    // value goes into the search parameter.
    std::string Predicado(const std::string& operador, const std::string& valor);
    static constexpr const char* kParametro = "korvo_pesquisa";

    void B_OKClick() { SetModalResult(mrOk); }
    void B_CancelaClick() { SetModalResult(mrCancel); }
    void DBGrid1TitleClick(const std::string& fieldName);

protected:
    // Rewrites the condition from the panel and opens the query; extra (SQL of
    // the calling code, never typed text) joins the condition, or makes it
    // alone when the panel gives none.
    void Pesquisa(const std::string& extra = std::string());
    // Opens the query and hides what must not show.
    void AbreQuery();
    // After a search: one row confirms, a second row goes back to the first.
    void ConfirmaUnico();
    void PreencheColunas(int defaultField, int defaultOperator);
    void FormKeyPress(char& key) override;
    virtual void EnterNaPesquisa() = 0;
    Estilo estilo_;
    QWidget* painelBusca_;
    std::string valorPesquisa_;
};

} // namespace korvo
