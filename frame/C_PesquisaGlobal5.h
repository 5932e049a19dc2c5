#pragma once
#include "frame/C_PesquisaBase.h"
#include "core/Variant.h"

namespace korvo {

enum class pgStyle { pgSingle = 0, pgWordSearch = 1 };

// The pick dialog of the windows: one row of any SELECT.
class TF_PesquisaGlobal5 : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* owner, const char* name = "F_PesquisaGlobal5");
    TSpeedButton* B_Localiza;
    int Tag = 0;

    // ResultField, DefaultField and DefaultOperator are 1-based; Null when cancelled.
    Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                 const std::string& OrderField);
    void B_LocalizaClick();
    void Word_SearchChange();

protected:
    void FormShow() override;
    void EnterNaPesquisa() override;
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

} // namespace korvo
