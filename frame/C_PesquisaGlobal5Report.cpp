#include "frame/C_PesquisaGlobal5Report.h"
#include "db/SqlText.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QColor>

namespace korvo {

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {
constexpr int kDataColumns = 9;
}

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner, const char* name)
    : TF_PesquisaBase(owner, name, {{"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}, false, true})
{
    B_Localiza = Tool.AddButton("B_Localiza", "&Localizar", "Localiza um registro");
    pnlAtivo = new QWidget(this);
    pnlAtivo->setObjectName("pnlAtivo");
    auto* al = new QHBoxLayout(pnlAtivo);
    chkAtivos = new QCheckBox("Ativos", pnlAtivo);
    chkAtivos->setObjectName("chkAtivos");
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox("Inativos", pnlAtivo);
    chkInativos->setObjectName("chkInativos");
    al->addWidget(chkAtivos);
    al->addWidget(chkInativos);
    al->addStretch(1);
    pnlMultiplasSelecao = new QWidget(this);
    pnlMultiplasSelecao->setObjectName("pnlMultiplasSelecao");
    auto* ml = new QHBoxLayout(pnlMultiplasSelecao);
    b_SelecionarTodos = new TSpeedButton(pnlMultiplasSelecao, "b_SelecionarTodos", "Todos", "Selecionar Todos");
    b_DesmarcarTodos = new TSpeedButton(pnlMultiplasSelecao, "b_DesmarcarTodos", "Nenhum", "Desmarcar Todos");
    b_InverterSelecao = new TSpeedButton(pnlMultiplasSelecao, "b_InverterSelecao", "Inverter", "Inverter Seleção");
    ml->addWidget(b_SelecionarTodos);
    ml->addWidget(b_DesmarcarTodos);
    ml->addWidget(b_InverterSelecao);
    ml->addStretch(1);
    auto* outer = static_cast<QVBoxLayout*>(layout());
    outer->insertWidget(2, pnlAtivo);
    outer->insertWidget(3, pnlMultiplasSelecao);

    // Ticks are edits of the cached rows; the update object holds no statements.
    Query.CachedUpdates = true;
    Query.UpdateObject = &UpdateSQL1;
    DBGrid1->hide();
    cxGrid1 = new TDBGrid(this, "cxGrid1", DataSource1);
    outer->addWidget(cxGrid1, 1);
    cxGrid1->DataModel()->RowStyle = [this](int row, int role) -> QVariant {
        if (role != Qt::ForegroundRole || !pnlAtivo->isVisibleTo(this) || campoAtivo_.empty() || !Query.Active()) return {};
        TField* f = Query.FindField(campoAtivo_);
        if (f && Query.Cell(row, f->Index()).AsString() != "1") return QColor(Qt::red);
        return {};
    };
    cxGrid1->OnDblClick = [this] {
        if (parametrosPesquisa.utilizaMultiplasSelecao) SetSel(1);
        B_OK->Click();
    };
    cxGrid1->OnTitleClick = [this](const TColumn& c) { DBGrid1TitleClick(c.FieldName); };
    OnClick(B_Localiza, [this] { B_LocalizaClick(); });
    OnClick(Pesquisar1, [this] { B_LocalizaClick(); });
    OnClick(Localizar1, [this] { EnterNaPesquisa(); });
    OnClick(chkAtivos, [this] { B_LocalizaClick(); });
    OnClick(chkInativos, [this] { B_LocalizaClick(); });
    OnClick(b_SelecionarTodos, [this] { b_SelecionarTodosClick(); });
    OnClick(b_DesmarcarTodos, [this] { b_DesmarcarTodosClick(); });
    OnClick(b_InverterSelecao, [this] { b_InverterSelecaoClick(); });
}

void TF_PesquisaGlobal5Report::Prepara()
{
    Query.Close();
    Query.SQL().Assign({"SELECT T.*  FROM (", parametrosPesquisa.Sql, ") T ", kClausulaWhere, kClausulaOrderBy});
}

void TF_PesquisaGlobal5Report::B_LocalizaClick()
{
    if (pnlAtivo->isVisibleTo(this) && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        MessageDlg("Informe uma das situações, \"Ativo\" ou \"Inativo\" !", TMsgDlgType::Information, mbOK);
        return;
    }
    Prepara();
    // The situation joins the search condition, with or without one typed.
    std::string situacao;
    if (pnlAtivo->isVisibleTo(this) && !campoAtivo_.empty() && chkAtivos->isChecked() != chkInativos->isChecked())
        situacao = QuoteName(campoAtivo_) + (chkAtivos->isChecked() ? " = 1" : " = 0");
    Pesquisa(situacao);
    ConfirmaUnico();
}

void TF_PesquisaGlobal5Report::EnterNaPesquisa()
{
    B_LocalizaClick();
    if (isVisible() && ModalResult() == mrNone) cxGrid1->setFocus();
}

void TF_PesquisaGlobal5Report::SetSel(int value)
{
    if (!Query.Active() || Query.IsEmpty()) return;
    TField* sel = Query.FindField("SEL");
    if (!sel) return;
    Query.Edit();
    sel->SetValue(TextToFieldValue(*sel, std::to_string(value)));
    Query.Post();
}

void TF_PesquisaGlobal5Report::Marca(int modo)
{
    if (!Query.Active() || Query.IsEmpty()) return;
    TField* sel = Query.FindField("SEL");
    if (!sel) return;
    int current = Query.RecNo();
    for (int r = 1; r <= Query.RecordCount(); ++r) {
        Query.MoveTo(r);
        int v = modo >= 0 ? modo : (Query.FieldByName("SEL").AsString() == "1" ? 0 : 1);
        SetSel(v);
    }
    Query.MoveTo(current);
}

std::unique_ptr<TStrings> TF_PesquisaGlobal5Report::Resultado()
{
    auto list = std::make_unique<TStrings>();
    if (!Query.Active() || Query.IsEmpty()) return list;
    Query.CheckBrowseMode();
    auto rowTexts = [&] {
        for (int i = 0; i < Query.FieldCount(); ++i) list->Add(FieldText(Query.Fields(i)));
    };
    if (!parametrosPesquisa.utilizaMultiplasSelecao || Query.RecordCount() == 1) {
        rowTexts();
        return list;
    }
    int col = parametrosPesquisa.ResultField.IsNull() ? 1 : parametrosPesquisa.ResultField.AsInteger();
    if (col < 0 || col >= Query.FieldCount()) return list;
    for (int r = 0; r < Query.RecordCount(); ++r) {
        TField* sel = Query.FindField("SEL");
        if (sel && Query.Cell(r, sel->Index()).AsString() == "1") {
            const Variant& v = Query.Cell(r, col);
            list->Add(v.IsDate() ? DateTimeToStr(v.AsDateTime()) : v.AsString());
        }
    }
    return list;
}

std::unique_ptr<TStrings> TF_PesquisaGlobal5Report::Open()
{
    struct Reset {
        TF_PesquisaGlobal5Report* self;
        ~Reset() { self->parametrosPesquisa = TParametrosPesquisa{}; self->Query.Close(); }
    } reset{this};
    try {
        TParametrosPesquisa& p = parametrosPesquisa;
        bool multi = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multi);
        if (p.nomeCampoAtivo.empty() && UpperCaseAscii(p.Sql).find("ATIVO") != std::string::npos) p.nomeCampoAtivo = "ATIVO";
        Prepara();
        Query.Open();
        // The state column only when the query has it.
        campoAtivo_.clear();
        if (!p.nomeCampoAtivo.empty())
            if (TField* f = Query.FindField(p.nomeCampoAtivo)) campoAtivo_ = f->FieldName();
        pnlAtivo->setVisible(!p.nomeCampoAtivo.empty());
        chkAtivos->setVisible(!p.EscondeCheckAtivoInativo);
        chkInativos->setVisible(!p.EscondeCheckAtivoInativo);
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);

        // Grid: the tick column, nine data columns, the hidden state column.
        std::vector<std::string> names = Query.FieldNames();
        std::vector<TColumn> cols(kDataColumns + 2);
        cols[0].FieldName = multi && !names.empty() ? names[0] : std::string();
        cols[0].Kind = TColumnKind::CheckBox;
        cols[0].Caption = multi ? " " : "";
        cols[0].Visible = multi;
        size_t first = multi ? 1 : 0;
        for (size_t i = first, c = 1; i < names.size() && c <= kDataColumns; ++i) {
            if (!campoAtivo_.empty() && SameText(names[i], campoAtivo_)) continue;
            cols[c].FieldName = names[i];
            cols[c].ReadOnly = true;
            ++c;
        }
        for (size_t c = 1; c <= kDataColumns; ++c) cols[c].Visible = !cols[c].FieldName.empty();
        cols[kDataColumns + 1].FieldName = campoAtivo_;
        cols[kDataColumns + 1].Visible = false;
        cxGrid1->SetColumns(cols);
        if (names.size() > 3) cxGrid1->View()->resizeColumnsToContents();

        ComboBox1->clear();
        for (const std::string& n : names)
            if (!(SameText(n, campoAtivo_) && !campoAtivo_.empty())) ComboBox1->addItem(QString::fromStdString(n));
        int sel = ComboBox1->findText("SEL", Qt::MatchFixedString);
        if (sel >= 0) ComboBox1->removeItem(sel);
        ComboBox1->setCurrentIndex((p.DefaultField.IsNull() ? 2 : p.DefaultField.AsInteger()) - 1);
        ComboBox2->setCurrentIndex((p.DefaultOperator.IsNull() ? 3 : p.DefaultOperator.AsInteger()) - 1);
        if (ShowModal() != mrOk) return nullptr;
        return Resultado();
    } catch (...) {
        return nullptr;
    }
}

void TF_PesquisaGlobal5Report::FormShow()
{
    Word_Search->setFocus();
    Word_Search->selectAll();
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    B_LocalizaClick();
}

} // namespace korvo
