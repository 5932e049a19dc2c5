#pragma once
#include "frame/C_Form5.h"
#include "db/Query.h"
#include "ui/DataControls.h"
#include "ui/Translation.h"

#include <functional>
#include <memory>
#include <string>

namespace korvo {

class TF_FiltroGlobal2;

// The base of the list windows: the main query with cached updates, the
// rights, the criteria filter, sorting by a title and the grid listing.
// A list sets MainTable's SQL and UPD_MainTable's statements, puts its grid
// (Grid, over DS_MainTable) into Client(), wires B_Novo and overrides
// B_AlteraClick and B_ExcluiClick to call its TF_DetailGrid5 editor.
class TF_EntryGrid5 : public TForm {
    Q_OBJECT
public:
    explicit TF_EntryGrid5(QWidget* owner, const char* name = "F_EntryGrid5");
    ~TF_EntryGrid5() override;

    QWidget* Template_Panel1;
    TToolBarStrip Tool;
    QWidget* Client() const { return client_; }
    QFrame* Template_Separator1;
    TSpeedButton* B_Novo;
    TSpeedButton* B_Altera;
    TSpeedButton* B_Exclui;
    QFrame* Template_Separator2;
    TSpeedButton* B_Localiza;
    TSpeedButton* B_Pesquisa_Principal;
    TSpeedButton* B_Filtro;
    TSpeedButton* B_Print;
    QFrame* Template_Separator3;
    TSpeedButton* B_Sair;
    QMenu* PopupMenu1;
    TMenuItem *Novo1, *Altera1, *Exclui1, *N1, *Filtro1, *Imprime1, *N2, *Sair1;

    TQuery MainTable{"Data_Base"};
    TUpdateSQL UPD_MainTable;
    TDataSource* DS_MainTable;
    TQuery Q_Criterio_Filtro2{"Data_Base"};
    TUpdateSQL Upd_Criterio;
    std::unique_ptr<TsiLang> siLang_F_EntryGrid5;

    bool NO_Insert = false, NO_Update = false, NO_Delete = false;
    TF_FiltroGlobal2* F_FiltroGlobal2 = nullptr;
    TDBGrid* Grid = nullptr;  // the grid that B_PrintClick lists


    void FormCreate();
    void Ativa_Desativa_Botoes();
    void B_FiltroClick();
    void B_PrintClick();
    void B_LocalizaClick() { SetActiveControl(nullptr); }
    void B_SairClick() { Close(); }
    virtual void B_AlteraClick() {}
    virtual void B_ExcluiClick() {}
    void CliqueTitulo(TDBGrid& grid, const TColumn& column);
    // Alternates ascending and descending on the column that has the focus in the view.
    void CliqueTituloCxGrid(TDBGrid& pGrid, const TColumn& column);

protected:
    void FormShow() override;
    void FormClose(TCloseAction& action) override;
    void FormKeyPress(char& key) override { EnterMovesFocus(*this, key); }

private:
    void CopiaCriterios(TQuery& target, TQuery& source);
    QVBoxLayout* outer_;
    QWidget* client_;
};

} // namespace korvo
