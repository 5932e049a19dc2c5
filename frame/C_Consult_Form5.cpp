/*
 * Adds a divider and locate, details, print and chart buttons to the single-record window's
 * toolbar, with the chart button hidden. Only the locate button gets a click handler here. A click
 * on a grid title re-sorts that grid's query by the clicked column's field.
 */
#include "frame/C_Consult_Form5.h"
#include "ui/Grid.h"

namespace korvo {

TF_Consult_Form5::TF_Consult_Form5(QWidget* owner, const char* name) : TF_Single_Form5(owner, name)
{
    B_Sair->setToolTip("Fechar a janela");
    ToolButton1 = Tool.AddDivider("ToolButton1");
    B_Localiza = Tool.AddButton("B_Localiza", "&Localizar", "Localiza um registro");
    b_detalhe = Tool.AddButton("b_detalhe", "&Detalhes", "Exibir detalhes do item selecionado");
    b_imprime = Tool.AddButton("b_imprime", "&Imprime", "Imprimir os dados da consulta");
    b_grafico = Tool.AddButton("b_grafico", "&Gráfico", "Exibir o gráfico da consulta");
    b_grafico->hide();
    OnClick(B_Localiza, [this] { B_LocalizaClick(); });
}

// Only clears focus from the current control; the locate button does nothing else here.
void TF_Consult_Form5::B_LocalizaClick() { SetActiveControl(nullptr); }

void TF_Consult_Form5::CliqueTitulo(TDBGrid& grid, const TColumn& column)
{
    TQuery* q = grid.DataSet();
    if (!q) return;
    OrdenaPorTitulo(*q, column.FieldName, "", false);
}

} // namespace korvo
