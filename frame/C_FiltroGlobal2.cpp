#include "frame/C_FiltroGlobal2.h"
#include "db/SqlText.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QEvent>
#include <QGridLayout>

namespace korvo {

namespace {

const char* const kOperadores[] = {"CONTENDO", "DENTRO", "DIFERENTE", "ENTRE", "FINALIZADO", "IGUAL",
                                   "INICIADO", "MAIOR", "MAIOR IGUAL", "MENOR", "MENOR IGUAL", "NULO"};

// Operator of each criterion: SQL text and how its value is formed.
struct Operador { const char* nome; const char* sql; const char* antes; const char* depois; };
const Operador kSql[] = {
    {"IGUAL", "=", "", ""},           {"DIFERENTE", "<>", "", ""},   {"MAIOR", ">", "", ""},
    {"MAIOR IGUAL", ">=", "", ""},    {"MENOR", "<", "", ""},        {"MENOR IGUAL", "<=", "", ""},
    {"ENTRE", "BETWEEN", "", ""},     {"INICIADO", "LIKE", "", "%"}, {"FINALIZADO", "LIKE", "%", ""},
    {"CONTENDO", "LIKE", "%", "%"},   {"DENTRO", "IN", "", ""},      {"NULO", "IS NULL", "", ""},
};

const Operador* FindOperador(const std::string& nome)
{
    for (const auto& o : kSql)
        if (nome == o.nome) return &o;
    return nullptr;
}

// "dd/mm/yyyy" only.
bool LeData(const std::string& text, TDateTime& out)
{
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return false;
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (text[static_cast<size_t>(i)] < '0' || text[static_cast<size_t>(i)] > '9') return false;
    return TryEncodeDate(std::stoi(text.substr(6, 4)), std::stoi(text.substr(3, 2)), std::stoi(text.substr(0, 2)), out);
}

std::vector<std::string> SplitComma(const std::string& s)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t p = s.find(',', start);
        out.push_back(Trim(s.substr(start, p == std::string::npos ? std::string::npos : p - start)));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

} // namespace

TF_FiltroGlobal2::TF_FiltroGlobal2(QWidget* owner, const char* name) : TForm(owner, name)
{
    SetCaption("Filtro");
    resize(602, 309);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Tool = BuildToolBar(this, outer);
    B_OK = Tool.AddButton("B_OK", "&OK");
    B_Cancela = Tool.AddButton("B_Cancela", "&Cancela");

    SetMemoryUpdates(Q_Criterio, Upd_Criterio);
    DS_Criterio = new TDataSource(this, "DS_Criterio", &Q_Criterio);

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    auto* head = new QGridLayout(Panel2);
    auto* titulo = new QLabel("Critério de Seleção", Panel2);
    titulo->setObjectName("Label1");
    head->addWidget(titulo, 0, 0, 1, 3);
    DBNavigator1 = new QWidget(Panel2);
    DBNavigator1->setObjectName("DBNavigator1");
    auto* nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    DBNavigator1_Insert = new TSpeedButton(DBNavigator1, "DBNavigator1_Insert", "+", "Inserir");
    DBNavigator1_Delete = new TSpeedButton(DBNavigator1, "DBNavigator1_Delete", "-", "Excluir");
    nav->addWidget(DBNavigator1_Insert);
    nav->addWidget(DBNavigator1_Delete);
    head->addWidget(DBNavigator1, 0, 3, 1, 2);
    const char* labels[] = {"", "Campo", "Operador", "Valor", ""};
    for (int i = 1; i < 4; ++i) {
        auto* l = new QLabel(labels[i], Panel2);
        l->setObjectName(QString("Label%1").arg(i + 1));
        head->addWidget(l, 1, i);
    }
    DBComboBox3 = new TDBComboBox(Panel2, "DBComboBox3");
    DBComboBox3->addItems({"E", "OU"});
    DBComboBox1 = new TDBComboBox(Panel2, "DBComboBox1");
    DBComboBox2 = new TDBComboBox(Panel2, "DBComboBox2");
    for (const char* o : kOperadores) DBComboBox2->addItem(QString::fromUtf8(o));
    DBEdit1 = new TDBEdit(Panel2, "DBEdit1");
    DBEdit2 = new TDBEdit(Panel2, "DBEdit2");
    head->addWidget(DBComboBox3, 2, 0);
    head->addWidget(DBComboBox1, 2, 1);
    head->addWidget(DBComboBox2, 2, 2);
    head->addWidget(DBEdit1, 2, 3);
    head->addWidget(DBEdit2, 2, 4);
    DBComboBox3->SetDataBinding(DS_Criterio, "conector");
    DBComboBox1->SetDataBinding(DS_Criterio, "campo");
    DBComboBox2->SetDataBinding(DS_Criterio, "operador");
    DBEdit1->SetDataBinding(DS_Criterio, "valor1");
    DBEdit2->SetDataBinding(DS_Criterio, "valor2");
    outer->addWidget(Panel2);

    DBCtrlGrid1 = new TDBGrid(this, "DBCtrlGrid1", DS_Criterio);
    DBCtrlGrid1->SortsByTitle = false;  // the criteria's order is part of their meaning
    std::vector<TColumn> cols(5);
    const char* fields[] = {"conector", "campo", "operador", "valor1", "valor2"};
    const char* captions[] = {" ", "Campo", "Operador", "Valor", " "};
    for (size_t i = 0; i < 5; ++i) {
        cols[i].FieldName = fields[i];
        cols[i].Caption = captions[i];
    }
    DBCtrlGrid1->SetColumns(cols);
    DBCtrlGrid1->SetReadOnly(true);
    outer->addWidget(DBCtrlGrid1, 1);

    OnClick(B_OK, [this] { B_OK1Click(); });
    OnClick(B_Cancela, [this] { B_Cancela1Click(); });
    OnClick(DBNavigator1_Insert, [this] { Q_Criterio.Insert(); });
    OnClick(DBNavigator1_Delete, [this] {
        if (Q_Criterio.Active() && !Q_Criterio.IsEmpty()) Q_Criterio.Delete();
    });
    Q_Criterio.AfterInsert = [this](TQuery&) { Q_CriterioAfterInsert(); };
    connect(DBComboBox2, &QComboBox::textActivated, this, [this] { Application().Guard([this] { DBComboBox2Change(); }); });
    DBEdit1->installEventFilter(this);
    DBEdit2->installEventFilter(this);
}

bool TF_FiltroGlobal2::eventFilter(QObject* watched, QEvent* event)
{
    auto t = event->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::FocusIn || t == QEvent::MouseButtonDblClick) {
        if (watched == DBEdit1) Application().Guard([this] { DBEdit1Click(); });
        if (watched == DBEdit2) Application().Guard([this] { DBEdit2Click(); });
    }
    return false;
}

void TF_FiltroGlobal2::B_OK1Click() { SetModalResult(mrOk); }

void TF_FiltroGlobal2::B_Cancela1Click() { SetModalResult(mrCancel); }

void TF_FiltroGlobal2::Q_CriterioAfterInsert()
{
    Q_Criterio.FieldByName("conector").SetAsString("E");
    Q_Criterio.FieldByName("operador").SetAsString("IGUAL");
    if (Q_Criterio.FieldByName("campo").IsNull()) Q_Criterio.FieldByName("campo").SetAsString(CampoDefault);
}

void TF_FiltroGlobal2::DBEdit1Click()
{
    bool nulo = Q_Criterio.Active() && Q_Criterio.FieldByName("operador").AsString() == "NULO";
    DBEdit1->setReadOnly(nulo);
    DBEdit1->setCursor(nulo ? Qt::ForbiddenCursor : Qt::IBeamCursor);
}

void TF_FiltroGlobal2::DBEdit2Click()
{
    bool entre = Q_Criterio.Active() && Q_Criterio.FieldByName("operador").AsString() == "ENTRE";
    DBEdit2->setReadOnly(!entre);
    DBEdit2->setCursor(entre ? Qt::IBeamCursor : Qt::ForbiddenCursor);
}

void TF_FiltroGlobal2::DBComboBox2Change()
{
    if (!Q_Criterio.Active() || Q_Criterio.IsEmpty()) return;
    std::string op = DBComboBox2->currentText().toStdString();
    if (!Q_Criterio.Editing()) Q_Criterio.Edit();
    if (op == "NULO") Q_Criterio.FieldByName("valor1").Clear();
    if (op != "ENTRE") Q_Criterio.FieldByName("valor2").Clear();
}

void TF_FiltroGlobal2::SetParams(TQuery& query, const std::vector<Bind>& binds)
{
    TParams& ps = query.Params();
    for (const Kept& k : ParametersValues)
        if (TParam* p = ps.FindParam(k.name)) {
            p->SetDataType(k.type);
            p->SetValue(k.value);
        }
    for (const Bind& b : binds) {
        TParam& p = query.ParamByName(b.name);
        if (b.type == TFieldType::Date) p.SetDate(b.value.AsDateTime());
        else p.SetString(b.value.AsString());
    }
}

bool TF_FiltroGlobal2::TestaCriterio(TQuery& query, const std::vector<std::string>& lines, const std::vector<Bind>& binds)
{
    std::vector<std::string> test = lines;
    if (binds.empty() && Q_Criterio.IsEmpty()) {
        test.push_back("WHERE 1 = 0");
    } else {
        // The criteria as one group, so that a last one joined by OR cannot undo the false condition.
        TStrings t;
        t.Assign(test);
        const size_t where = static_cast<size_t>(LastLineWith(t, kClausulaWhere));
        if (where + 1 < test.size() && test[where + 1] == "WHERE ") {
            test[where + 1] = "WHERE (";
            test.push_back(")");
        }
        test.push_back("AND 1 = 0");
    }
    query.Close();
    query.SQL().Assign(test);
    TDatabase& db = query.Database();
    // A refused statement must not spoil a transaction of the shared connection.
    bool savepoint = db.InTransaction();
    if (savepoint) db.Execute("SAVEPOINT korvo_testa_criterio");
    bool ok = true;
    try {
        SetParams(query, binds);
        query.Open();
    } catch (const std::exception&) {
        ok = false;
    }
    query.Close();
    if (savepoint) db.Execute(ok ? "RELEASE SAVEPOINT korvo_testa_criterio" : "ROLLBACK TO SAVEPOINT korvo_testa_criterio");
    return ok;
}

void TF_FiltroGlobal2::Filtro(TQuery& MTable)
{
    struct Clear { std::vector<Kept>& v; ~Clear() { v.clear(); } } clear{ParametersValues};
    DBComboBox1->clear();
    std::vector<std::string> names = MTable.FieldNames();
    for (const std::string& n : names) DBComboBox1->addItem(QString::fromStdString(n));
    CampoDefault = names.empty() ? std::string() : names[0];
    ParametersValues.clear();
    TParams& mp = MTable.Params();
    for (int i = 0; i < mp.Count(); ++i) ParametersValues.push_back({mp[i].Name(), mp[i].DataType(), mp[i].Value()});

    std::vector<std::string> lines = MTable.SQL().Lines();
    if (Q_Criterio.Active() && !Q_Criterio.IsEmpty()) Q_Criterio.First();
    OK = false;
    if (ShowModal() != mrOk) return;
    Q_Criterio.CheckBrowseMode();

    std::vector<std::string> ordering;
    TStrings copy;
    copy.Assign(lines);
    int order = LastLineWith(copy, kClausulaOrderBy);
    if (order > 0) {
        ordering.assign(lines.begin() + order, lines.end());
        lines.resize(static_cast<size_t>(order));
        copy.Assign(lines);
    }
    int where = LastLineWith(copy, kClausulaWhere);
    if (where > 0) lines.resize(static_cast<size_t>(where));

    // Parameter names that the query's own (outside the old conditions) cannot clash with.
    std::vector<std::string> own;
    {
        std::vector<std::string> rest = lines;
        rest.insert(rest.end(), ordering.begin(), ordering.end());
        TStrings t;
        t.Assign(rest);
        TranslateParams(t.Text(), own);
    }
    std::string prefix = "filtro_";
    auto clashes = [&] {
        for (const std::string& n : own)
            if (n.size() >= prefix.size() && SameText(n.substr(0, prefix.size()), prefix)) return true;
        return false;
    };
    while (clashes()) prefix = "f" + prefix;

    std::vector<Bind> binds;
    bool valid = true;
    bool first = true;
    auto bind = [&](const TField& f, const std::string& value) {
        std::string name = prefix + std::to_string(binds.size() + 1);
        if (f.IsDateTime()) {
            TDateTime dt;
            if (!LeData(value, dt)) {
                MessageDlg("Data Inválida!\n\rFormato válido : DD/MM/AAAA", TMsgDlgType::Error, mbOK);
                Abort();
            }
            binds.push_back({name, TFieldType::Date, Variant(dt)});
        } else {
            binds.push_back({name, TFieldType::String, Variant(value)});
        }
        return ":" + name;
    };
    if (Q_Criterio.Active() && !Q_Criterio.IsEmpty()) {
        Q_Criterio.First();
        while (!Q_Criterio.Eof()) {
            std::string conector = Trim(Q_Criterio.FieldByName("conector").AsString());
            std::string campo = Trim(Q_Criterio.FieldByName("campo").AsString());
            std::string operador = Trim(Q_Criterio.FieldByName("operador").AsString());
            std::string valor1 = Trim(Q_Criterio.FieldByName("valor1").AsString());
            std::string valor2 = Trim(Q_Criterio.FieldByName("valor2").AsString());
            std::string line;
            if (!first) {
                if (conector == "E") line = "AND ";
                else if (conector == "OU") line = "OR ";
                else valid = false;
            }
            TField* f = MTable.FindField(campo);
            const Operador* op = FindOperador(operador);
            if (!f || !op) {
                valid = false;
            } else {
                std::string column = QuoteName(f->FieldName());
                // LIKE compares text; a number is compared by its text, as the host's database did.
                if (std::string(op->sql) == "LIKE" && f->IsNumeric()) column = "CAST(" + column + " AS varchar)";
                line += column + " " + op->sql;
                std::string o = op->nome;
                if (o == "ENTRE") {
                    line += " " + bind(*f, valor1);
                    line += " AND " + bind(*f, valor2);
                } else if (o == "DENTRO") {
                    std::string list;
                    for (const std::string& item : SplitComma(valor1)) list += (list.empty() ? "" : ", ") + bind(*f, item);
                    line += " (" + list + ")";
                } else if (o != "NULO") {
                    line += " " + bind(*f, op->antes + valor1 + op->depois);
                }
            }
            if (first) {
                lines.push_back(kClausulaWhere);
                lines.push_back("WHERE ");
            }
            lines.push_back(line);
            first = false;
            Q_Criterio.Next();
        }
    }

    if (valid && TestaCriterio(QryTeste, lines, binds)) {
        std::vector<std::string> text = lines;
        text.insert(text.end(), ordering.begin(), ordering.end());
        MTable.Close();
        MTable.SQL().Assign(text);
        SetParams(MTable, binds);
        MTable.Open();
        OK = true;
    } else {
        MessageDlg("Erro no Critério de Seleção!", TMsgDlgType::Error, mbOK);
    }
}

} // namespace korvo
