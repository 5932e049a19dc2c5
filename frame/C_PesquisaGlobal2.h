#pragma once
#include "frame/C_PesquisaBase.h"
#include "core/Variant.h"

namespace korvo {

namespace pesquisa2 {
enum class pgStyle { pgSingle = 0, pgWordSearch = 1 };
}

// The older pick dialog: the same search, without ordering column, row-id
// handling or confirming a single row by itself.
class TF_PesquisaGlobal2 : public TF_PesquisaBase {
    Q_OBJECT
public:
    using pgStyle = pesquisa2::pgStyle;
    explicit TF_PesquisaGlobal2(QWidget* owner, const char* name = "F_PesquisaGlobal2");
    TSpeedButton* B_Pesquisa;

    Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);
    void B_PesquisaClick() { Pesquisa(); }

protected:
    void FormShow() override;
    void EnterNaPesquisa() override;
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;

} // namespace korvo
