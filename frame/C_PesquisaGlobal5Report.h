#pragma once
#include "frame/C_PesquisaBase.h"
#include "frame/C_PesquisaGlobal5.h"
#include "core/Strings.h"

#include <QCheckBox>

#include <memory>

namespace korvo {

struct TParametrosPesquisa {
    std::string Sql;
    Variant ResultField = 1;
    Variant DefaultField = 2;
    Variant DefaultOperator = 3;
    std::string nomeCampoAtivo;
    pgStyle Style = pgStyle::pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    bool EscondeCheckAtivoInativo = false;
};

// The pick dialog with multiple selection (a first column "SEL") and a
// filter on an active/inactive column. Ticks stay in memory.
class TF_PesquisaGlobal5Report : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* owner, const char* name = "F_PesquisaGlobal5Report");
    TSpeedButton* B_Localiza;
    QWidget* pnlAtivo;
    QCheckBox* chkAtivos;
    QCheckBox* chkInativos;
    QWidget* pnlMultiplasSelecao;
    TSpeedButton* b_SelecionarTodos;
    TSpeedButton* b_DesmarcarTodos;
    TSpeedButton* b_InverterSelecao;
    TDBGrid* cxGrid1;  // the grid of this dialog (DBGrid1 stays hidden)
    TUpdateSQL UpdateSQL1;

    TParametrosPesquisa parametrosPesquisa;

    // The chosen texts, or none when cancelled or on any failure.
    std::unique_ptr<TStrings> Open();
    void B_LocalizaClick();
    void b_SelecionarTodosClick() { Marca(1); }
    void b_DesmarcarTodosClick() { Marca(0); }
    void b_InverterSelecaoClick() { Marca(-1); }

protected:
    void FormShow() override;
    void EnterNaPesquisa() override;

private:
    void Prepara();
    void Marca(int modo);  // 1 all, 0 none, -1 the opposite
    void SetSel(int value);
    std::unique_ptr<TStrings> Resultado();
    std::string campoAtivo_;  // the query's own name of the state column
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

} // namespace korvo
