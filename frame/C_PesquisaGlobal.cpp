#include "frame/C_PesquisaGlobal.h"
#include "db/SqlText.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QLabel>

namespace korvo {

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

void OrdenaPorColuna(TDBGrid& grid, const TColumn& column)
{
    TQuery* q = grid.DataSet();
    if (!q) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore { ~Restore() { QApplication::restoreOverrideCursor(); } } restore;
    const std::vector<std::string> antes = q->SQL().Lines();
    struct Kept { std::string name; TFieldType type; Variant value; };
    std::vector<Kept> kept;
    for (int i = 0; i < q->Params().Count(); ++i) kept.push_back({q->Params()[i].Name(), q->Params()[i].DataType(), q->Params()[i].Value()});
    auto giveBack = [&] {
        for (const Kept& k : kept)
            if (TParam* p = q->Params().FindParam(k.name)) { p->SetDataType(k.type); p->SetValue(k.value); }
    };
    // Sorted outside the query's own text, whatever it holds (its ORDER BY, a LIMIT, any names).
    const TField* f = q->FindField(column.FieldName);  // as the server names it
    const std::string quoted = QuoteName(f ? f->FieldName() : column.FieldName);
    const std::string asc = "ORDER BY " + quoted + " ASC /* ORDER ASC */";
    const std::string line = OuterOrder(q->SQL()) == asc ? "ORDER BY " + quoted + " DESC /* ORDER DESC */" : asc;
    q->Close();
    SortOutside(q->SQL(), line);
    giveBack();
    try {
        q->Open();
    } catch (const std::exception&) {
        MessageDlg("Erro no filtro!", TMsgDlgType::Error, mbOK);
        q->Close();
        q->SQL().Assign(antes);
        giveBack();
        q->Open();
        Abort();
    }
}

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner, const char* name) : TForm(owner, name)
{
    auto* outer = BuildSearchFrame(*this, Tool, B_OK, B_Cancela, B_Tabela);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* pl = new QVBoxLayout(Panel1);
    auto* modo = new QLabel("Modo de Pesquisa:", Panel1);
    modo->setObjectName("Label1");
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName("Word_Search");
    B_Pesquisa = new TSpeedButton(Panel1, "B_Pesquisa", "&Pesquisar");
    RadioButton1 = new QRadioButton("Conteúdo", Panel1);
    RadioButton1->setObjectName("RadioButton1");
    RadioButton1->setToolTip("Considera o conteúdo do campo para executar a pesquisa");
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton("Iniciado por", Panel1);
    RadioButton2->setObjectName("RadioButton2");
    RadioButton2->setToolTip("Considera o início do campo para executar a pesquisa");
    RadioButton3 = new QRadioButton("Finalizado por", Panel1);
    RadioButton3->setObjectName("RadioButton3");
    RadioButton3->setToolTip("Considera o final do campo para executar a pesquisa");
    // The mode on one row, the text and its button under it, with room to type.
    auto* modos = new QHBoxLayout;
    modos->addWidget(modo);
    modos->addWidget(RadioButton1);
    modos->addWidget(RadioButton2);
    modos->addWidget(RadioButton3);
    modos->addStretch(1);
    auto* texto = new QHBoxLayout;
    texto->addWidget(Word_Search, 1);
    texto->addWidget(B_Pesquisa);
    pl->addLayout(modos);
    pl->addLayout(texto);
    outer->addWidget(Panel1);
    DataSource1 = new TDataSource(this, "DataSource1", &Query);
    DBGrid1 = new TDBGrid(this, "DBGrid1", DataSource1);
    DBGrid1->SetReadOnly(true);
    outer->addWidget(DBGrid1, 1);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Pesquisar1 = new TMenuItem(this, PopupMenu1, "Pesquisar1", "&Pesquisar", QKeySequence(Qt::Key_F3));
    OK1 = new TMenuItem(this, PopupMenu1, "OK1", "OK");
    Cancela1 = new TMenuItem(this, PopupMenu1, "Cancela1", "Cancela");
    OnClick(B_OK, [this] { SetModalResult(mrOk); });
    OnClick(B_Cancela, [this] { SetModalResult(mrCancel); });
    OnClick(OK1, [this] { B_OK->Click(); });
    OnClick(Cancela1, [this] { B_Cancela->Click(); });
    OnClick(B_Pesquisa, [this] { B_PesquisaClick(); });
    OnClick(Pesquisar1, [this] { B_PesquisaClick(); });
    DBGrid1->OnDblClick = [this] { B_OK->Click(); };
    DBGrid1->OnTitleClick = [this](const TColumn& c) { OrdenaPorColuna(*DBGrid1, c); };
}

void TF_PesquisaGlobal::SetWordSearch()
{
    std::string t = QString::fromStdString(Trim(Word_Search->text().toStdString())).toUpper().toStdString();
    if (RadioButton2->isChecked()) t = t + "%";
    else if (RadioButton3->isChecked()) t = "%" + t;
    else t = "%" + t + "%";
    Query.ParamByName("WordSearch").SetString(t);
}

void TF_PesquisaGlobal::FormShow()
{
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    Panel1->setVisible(WordSearch);
    if (WordSearch) {
        Word_Search->setFocus();
        SetWordSearch();
    }
    Query.Close();
    Query.Open();
}

void TF_PesquisaGlobal::B_PesquisaClick()
{
    SetWordSearch();
    Query.Close();
    Query.Open();
}

void TF_PesquisaGlobal::FormKeyPress(char& key)
{
    if (key == 27) {
        key = 0;
        Cancela1->Click();
    } else if (key == '\r') {
        key = 0;
        QWidget* a = ActiveControl();
        if (a && Panel1->isAncestorOf(a)) {
            B_PesquisaClick();
            DBGrid1->setFocus();
        } else {
            OK1->Click();
        }
    }
}

Variant TF_PesquisaGlobal::Open()
{
    struct Closer { TQuery& q; ~Closer() { q.Close(); } } closer{Query};
    if (ShowModal() != mrOk) return Variant();
    if (!Query.Active() || Query.IsEmpty()) return Variant();
    Results.clear();
    for (int i = 0; i < Query.FieldCount(); ++i) Results.push_back(Query.Fields(i).Value());
    if (ResultField < 1 || ResultField > Query.FieldCount()) return Variant();
    return Query.Fields(ResultField - 1).Value();
}

Variant TF_PesquisaGlobal::GetResults(int index) const
{
    if (index < 1 || index > static_cast<int>(Results.size())) return Variant();
    return Results[static_cast<size_t>(index - 1)];
}

} // namespace korvo
