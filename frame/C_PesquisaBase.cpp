#include "frame/C_PesquisaBase.h"
#include "db/SqlText.h"
#include "ui/Application.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QLabel>

namespace korvo {

namespace {
struct Cursor {
    Cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Cursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

TF_PesquisaBase::TF_PesquisaBase(QWidget* owner, const char* name, Estilo estilo) : TForm(owner, name), estilo_(std::move(estilo))
{
    auto* outer = BuildSearchFrame(*this, Tool, B_OK, B_Cancela, B_Tabela);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* pv = new QVBoxLayout(Panel1);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName("ComboBox1");
    // Column names are long ("Descrição Fundamentação Legal"): the box shows them whole.
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName("ComboBox2");
    for (const std::string& o : estilo_.operadores) ComboBox2->addItem(QString::fromStdString(o));
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName("Word_Search");
    Word_Search->setMinimumWidth(25 * Word_Search->fontMetrics().averageCharWidth());
    RadioMaiuscula = new QRadioButton("&Maiúsculas", Panel1);
    RadioMaiuscula->setObjectName("RadioMaiuscula");
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton("Mi&núsculas", Panel1);
    RadioMinuscula->setObjectName("RadioMinuscula");
    RadioIdentico = new QRadioButton("&Idêntico", Panel1);
    RadioIdentico->setObjectName("RadioIdentico");
    // The column, the operator and the text on one row, the case rule under
    // them: on one row the text box had no room left.
    LinhaBusca = new QHBoxLayout;
    LinhaBusca->addWidget(ComboBox1);
    LinhaBusca->addWidget(ComboBox2);
    LinhaBusca->addWidget(Word_Search, 1);
    auto* caixa = new QHBoxLayout;
    caixa->addWidget(RadioMaiuscula);
    caixa->addWidget(RadioMinuscula);
    caixa->addWidget(RadioIdentico);
    caixa->addStretch(1);
    pv->addLayout(LinhaBusca);
    pv->addLayout(caixa);
    painelBusca_ = Panel1;
    outer->addWidget(Panel1);

    DataSource1 = new TDataSource(this, "DataSource1", &Query);
    DBGrid1 = new TDBGrid(this, "DBGrid1", DataSource1);
    DBGrid1->SetReadOnly(true);
    outer->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Pesquisar1 = new TMenuItem(this, PopupMenu1, "Pesquisar1", "&Localizar", QKeySequence(Qt::Key_F3));
    N1 = new TMenuItem(this, PopupMenu1, "N1", "-");
    // Enter and Esc are taken by the key preview (FormKeyPress): the search
    // box's Enter and the window's Enter must not compete as short-cuts.
    OK1 = new TMenuItem(this, PopupMenu1, "OK1", "OK");
    Cancela1 = new TMenuItem(this, PopupMenu1, "Cancela1", "Cancela");
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    Localizar1 = new TMenuItem(this, PopupMenu2, "Localizar1", "Localizar");
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { PopupMenu2->popup(Word_Search->mapToGlobal(p)); });

    OnClick(B_OK, [this] { B_OKClick(); });
    OnClick(B_Cancela, [this] { B_CancelaClick(); });
    OnClick(OK1, [this] { B_OK->Click(); });
    OnClick(Cancela1, [this] { B_Cancela->Click(); });
    DBGrid1->OnDblClick = [this] { B_OK->Click(); };
    DBGrid1->OnTitleClick = [this](const TColumn& c) { DBGrid1TitleClick(c.FieldName); };
}

std::string TF_PesquisaBase::Predicado(const std::string& operador, const std::string& valor)
{
    const std::string p = std::string(":") + kParametro;
    if (operador == "Contendo") { valorPesquisa_ = "%" + valor + "%"; return "LIKE " + p; }
    if (operador == "Iniciado") { valorPesquisa_ = valor + "%"; return "LIKE " + p; }
    if (operador == "Finalizado") { valorPesquisa_ = "%" + valor; return "LIKE " + p; }
    static const char* const comparacoes[] = {"=", "<", "<=", ">", ">=", "<>"};
    for (const char* c : comparacoes)
        if (operador == c) { valorPesquisa_ = valor; return std::string(c) + " " + p; }
    valorPesquisa_ = "%" + valor + "%";
    return "LIKE " + p;
}

void TF_PesquisaBase::AbreQuery()
{
    Query.Open();
    if (!estilo_.ocultaRowid) return;
    const auto& cols = DBGrid1->Columns();
    for (int i = 0; i < static_cast<int>(cols.size()); ++i)
        if (UpperCaseAscii(cols[static_cast<size_t>(i)].FieldName) == "ROWID") DBGrid1->View()->setColumnHidden(i, true);
}

void TF_PesquisaBase::PreencheColunas(int defaultField, int defaultOperator)
{
    ComboBox1->clear();
    for (const std::string& n : Query.FieldNames()) ComboBox1->addItem(QString::fromStdString(n));
    ComboBox1->setCurrentIndex(defaultField - 1);
    if (estilo_.ocultaRowid)
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (UpperCaseAscii(ComboBox1->itemText(i).toStdString()) == "ROWID") { ComboBox1->removeItem(i); break; }
    ComboBox2->setCurrentIndex(defaultOperator - 1);
}

void TF_PesquisaBase::Pesquisa(const std::string& extra)
{
    Cursor cursor;
    TStrings& sql = Query.SQL();
    std::vector<std::string> lines = sql.Lines();
    int w = LastLineWith(sql, kClausulaWhere);
    int o = LastLineWith(sql, kClausulaOrderBy);
    if (o < 0) o = 0;
    if (w < 0) w = o > 0 ? o : static_cast<int>(lines.size());
    if (o > w) lines.erase(lines.begin() + w, lines.begin() + o);

    // The column only from the query's own fields (the list holds nothing else).
    std::string coluna = ComboBox1->currentText().toStdString();
    bool conhecida = false;
    for (int i = 0; i < ComboBox1->count(); ++i)
        if (ComboBox1->itemText(i).toStdString() == coluna) conhecida = true;
    std::string condicao;
    if (conhecida && !coluna.empty()) {
        std::string texto = Word_Search->text().toStdString();
        std::string expressao = QuoteName(coluna);
        if (RadioMaiuscula->isChecked()) {
            expressao = "Upper(" + expressao + ")";
            texto = QString::fromStdString(texto).toUpper().toStdString();
        } else if (RadioMinuscula->isChecked()) {
            expressao = "Lower(" + expressao + ")";
            texto = QString::fromStdString(texto).toLower().toStdString();
        }
        texto = Trim(texto);
        condicao = "WHERE " + expressao + " " + Predicado(ComboBox2->currentText().toStdString(), texto);
        if (!extra.empty()) condicao += " AND " + extra;
    } else if (!extra.empty()) {
        condicao = "WHERE " + extra;
    } else if (Query.Active()) {
        return;
    }
    if (!condicao.empty()) {
        lines.insert(lines.begin() + w, condicao);
        lines.insert(lines.begin() + w, kClausulaWhere);
    }
    Query.Close();
    sql.Assign(lines);
    if (TParam* p = Query.Params().FindParam(kParametro)) p->SetString(valorPesquisa_);
    AbreQuery();
}

void TF_PesquisaBase::ConfirmaUnico()
{
    if (!Query.Active() || Query.IsEmpty()) return;
    Query.First();
    if (Query.RecordCount() == 1) {
        B_OKClick();
        return;
    }
    Query.First();
}

void TF_PesquisaBase::DBGrid1TitleClick(const std::string& fieldName)
{
    Cursor cursor;
    TParam* p = Query.Params().FindParam(kParametro);
    Variant keep = p ? p->Value() : Variant();
    const TField* f = Query.FindField(fieldName);  // as the server names it
    const std::string coluna = f ? f->FieldName() : fieldName;
    Query.Close();
    ReplaceOrderBy(Query.SQL(), "ORDER BY " + QuoteName(coluna), true);
    if (TParam* np = Query.Params().FindParam(kParametro)) np->SetString(keep.AsString());
    AbreQuery();
}

void TF_PesquisaBase::FormKeyPress(char& key)
{
    if (key == 27) {
        key = 0;
        Cancela1->Click();
    } else if (key == '\r') {
        key = 0;
        if (ActiveControl() == Word_Search) EnterNaPesquisa();
        else OK1->Click();
    }
}

} // namespace korvo
