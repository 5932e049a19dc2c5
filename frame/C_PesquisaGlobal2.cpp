#include "frame/C_PesquisaGlobal2.h"
#include "db/SqlText.h"
#include "ui/Grid.h"

namespace korvo {

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner, const char* name)
    : TF_PesquisaBase(owner, name, {{"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"}, false, false})
{
    B_Pesquisa = new TSpeedButton(Panel1, "B_Pesquisa", "&Pesquisar");
    LinhaBusca->addWidget(B_Pesquisa);
    Pesquisar1->setText("&Pesquisar");
    Localizar1->setText("&Localizar");
    OnClick(B_Pesquisa, [this] { B_PesquisaClick(); });
    OnClick(Pesquisar1, [this] { B_PesquisaClick(); });
    OnClick(Localizar1, [this] { EnterNaPesquisa(); });
}

void TF_PesquisaGlobal2::EnterNaPesquisa()
{
    Pesquisa();
    DBGrid1->setFocus();
}

Variant TF_PesquisaGlobal2::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style)
{
    Query.Close();
    Query.SQL().Assign({"SELECT * FROM (", SQL, ") T", kClausulaWhere, kClausulaOrderBy});
    struct Closer { TQuery& q; ~Closer() { q.Close(); } } closer{Query};
    AbreQuery();
    bool busca = Style == pgStyle::pgWordSearch;
    Panel1->setVisible(busca);
    Pesquisar1->setEnabled(busca);
    if (busca) PreencheColunas(DefaultField, DefaultOperator);
    if (ShowModal() != mrOk) return Variant();
    if (Query.IsEmpty() || ResultField < 1 || ResultField > Query.FieldCount()) return Variant();
    return Query.Fields(ResultField - 1).Value();
}

void TF_PesquisaGlobal2::FormShow()
{
    if (Word_Search->isVisibleTo(this)) Word_Search->setFocus();
}

} // namespace korvo
