#include "frame/C_PesquisaGlobal5.h"
#include "db/SqlText.h"
#include "ui/Grid.h"

namespace korvo {

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner, const char* name)
    : TF_PesquisaBase(owner, name, {{"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}, true, true})
{
    B_Localiza = Tool.AddButton("B_Localiza", "&Localizar", "Localiza um registro");
    B_Localiza->setEnabled(false);
    OnClick(B_Localiza, [this] { B_LocalizaClick(); });
    OnClick(Pesquisar1, [this] { B_LocalizaClick(); });
    OnClick(Localizar1, [this] { EnterNaPesquisa(); });
    connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
}

void TF_PesquisaGlobal5::Word_SearchChange() { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }

void TF_PesquisaGlobal5::B_LocalizaClick()
{
    Pesquisa();
    ConfirmaUnico();
}

void TF_PesquisaGlobal5::EnterNaPesquisa()
{
    B_LocalizaClick();
    if (isVisible() && ModalResult() == mrNone) DBGrid1->setFocus();
}

Variant TF_PesquisaGlobal5::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                 pgStyle Style, const std::string& OrderField)
{
    Query.Close();
    std::vector<std::string> lines = {"SELECT * FROM (", SQL, ") T", kClausulaWhere, kClausulaOrderBy};
    if (!OrderField.empty()) lines.push_back("ORDER BY " + QuoteName(Trim(OrderField)));
    Query.SQL().Assign(lines);
    struct Closer { TQuery& q; ~Closer() { q.Close(); } } closer{Query};
    AbreQuery();
    bool busca = Style == pgStyle::pgWordSearch;
    B_Localiza->setVisible(busca);
    Panel1->setVisible(busca);
    Pesquisar1->setEnabled(busca);
    if (busca) PreencheColunas(DefaultField, DefaultOperator);
    Tag = busca ? 1 : 0;
    if (ShowModal() != mrOk) return Variant();
    if (Query.IsEmpty() || ResultField < 1 || ResultField > Query.FieldCount()) return Variant();
    return Query.Fields(ResultField - 1).Value();
}

void TF_PesquisaGlobal5::FormShow()
{
    if (Tag == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

} // namespace korvo
