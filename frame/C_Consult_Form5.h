/*
 * Declares a TF_Single_Form5 window that exposes its added toolbar divider and four buttons, plus
 * handlers for locating and grid-title sorting.
 */
#pragma once
#include "frame/C_Form5.h"

namespace korvo {

class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* owner, const char* name = "F_Consult_Form5");
    QFrame* ToolButton1;
    TSpeedButton* B_Localiza;
    TSpeedButton* b_detalhe;
    TSpeedButton* b_imprime;
    TSpeedButton* b_grafico;

    void B_LocalizaClick();
    void CliqueTitulo(TDBGrid& grid, const TColumn& column);
};

} // namespace korvo
