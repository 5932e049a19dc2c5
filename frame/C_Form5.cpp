#include "frame/C_Form5.h"
#include "ui/Grid.h"
#include "db/SqlText.h"
#include "ui/Application.h"

#include <QApplication>
#include <QCursor>

namespace korvo {

namespace {

QWidget* WhitePanel(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    return w;
}

} // namespace

TToolBarStrip BuildToolBar(QWidget* window, QVBoxLayout* outer, const char* panelName)
{
    TToolBarStrip t;
    t.Panel_ToolBar = WhitePanel(window, panelName);
    t.Panel_ToolBar->setFixedHeight(37);
    auto* v = new QVBoxLayout(t.Panel_ToolBar);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    t.Panel_TopToolBar = WhitePanel(t.Panel_ToolBar, "Panel_TopToolBar");
    t.Panel_TopToolBar->setFixedHeight(5);
    t.ToolBar1 = WhitePanel(t.Panel_ToolBar, "ToolBar1");
    t.ToolBar1->setFixedHeight(29);
    t.Buttons = new QHBoxLayout(t.ToolBar1);
    t.Buttons->setContentsMargins(0, 0, 0, 0);
    t.Buttons->setSpacing(0);
    t.Panel_Separator_1 = new QFrame(t.ToolBar1);
    t.Panel_Separator_1->setObjectName("Panel_Separator_1");
    t.Panel_Separator_1->setFixedWidth(1);
    t.Buttons->addWidget(t.Panel_Separator_1);
    t.Buttons->addStretch(1);
    t.Bevel_Panel = new QFrame(t.Panel_ToolBar);
    t.Bevel_Panel->setObjectName("Bevel_Panel");
    t.Bevel_Panel->setFrameShape(QFrame::HLine);
    t.Bevel_Panel->setFrameShadow(QFrame::Sunken);
    t.Bevel_Panel->setFixedHeight(3);
    v->addWidget(t.Panel_TopToolBar);
    v->addWidget(t.ToolBar1);
    v->addWidget(t.Bevel_Panel);
    outer->addWidget(t.Panel_ToolBar);
    return t;
}

TSpeedButton* TToolBarStrip::AddButton(const char* name, const std::string& caption, const std::string& hint)
{
    auto* b = new TSpeedButton(ToolBar1, name, caption, hint);
    FitToolBarButton(b);
    Buttons->insertWidget(Buttons->count() - 1, b);  // before the stretch
    return b;
}

QFrame* TToolBarStrip::AddDivider(const char* name)
{
    QFrame* f = MakeDivider(ToolBar1, name);
    Buttons->insertWidget(Buttons->count() - 1, f);
    return f;
}

QVBoxLayout* BuildSearchFrame(TForm& window, TToolBarStrip& tool, TSpeedButton*& ok, TSpeedButton*& cancela,
                              TSpeedButton*& tabela)
{
    window.SetCaption("Pesquisa");
    window.resize(560, 380);
    window.KeyPreview = true;
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    tool = BuildToolBar(&window, outer);
    ok = tool.AddButton("B_OK", "&OK");
    cancela = tool.AddButton("B_Cancela", "&Cancela");
    tabela = tool.AddButton("B_Tabela", "&Tabela");
    tabela->hide();
    return outer;
}

QWidget* BuildClient(QWidget* window, QVBoxLayout* outer)
{
    auto* c = new QWidget(window);
    c->setObjectName("Client");
    outer->addWidget(c, 1);
    return c;
}

void OrdenaPorTitulo(TQuery& query, const std::string& fieldName, const std::string& direction, bool whereWhenMissing)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore { ~Restore() { QApplication::restoreOverrideCursor(); } } restore;
    // The column as the server names it: a grid may spell it in capitals.
    const TField* f = query.FindField(fieldName);
    std::string line = "ORDER BY " + QuoteName(f ? f->FieldName() : fieldName);
    if (!direction.empty()) line += " " + direction;
    ReplaceOrderBy(query.SQL(), line, whereWhenMissing);
    query.Open();
}

TF_Global_Form5::TF_Global_Form5(QWidget* owner, const char* name) : TForm(owner, name)
{
    SetCaption("<Inserir um Título>");
    resize(398, 210);
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(0);
    Tool = BuildToolBar(this, outer_);
    client_ = BuildClient(this, outer_);
}

TF_Single_Form5::TF_Single_Form5(QWidget* owner, const char* name) : TF_Global_Form5(owner, name)
{
    KeyPreview = true;
    B_Sair = Tool.AddButton("B_Sair", "&Sair", "Fechar a tela");
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName("PopupMenu3");
    Sair1 = new TMenuItem(this, PopupMenu3, "Sair1", "&Sair", QKeySequence(Qt::Key_Escape));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { PopupMenu3->popup(mapToGlobal(p)); });
    OnClick(B_Sair, [this] { B_SairClick(); });
    OnClick(Sair1, [this] { Sair1Click(); });
    FormCreate();
}

void TF_Single_Form5::FormCreate() { Application().ProcessMessages(); }

void TF_Single_Form5::B_SairClick() { Close(); }

void TF_Single_Form5::Sair1Click() { B_Sair->Click(); }

void TF_Single_Form5::FormKeyPress(char& key) { EnterMovesFocus(*this, key); }

} // namespace korvo
