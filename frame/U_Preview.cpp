#include "frame/U_Preview.h"

#include "frame/NumEdit.h"
#include "report/Report.h"
#include "report/ReportViewer.h"
#include "ui/Application.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvo {

TF_Preview* F_Preview = nullptr;

namespace {

QToolButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFocusPolicy(Qt::NoFocus);  // speed buttons: the page box keeps the keys
    return b;
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

TF_Preview::TF_Preview(QWidget* owner) : TForm(owner, "F_Preview")
{
    SetCaption("Visualização");
    resize(900, 700);

    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName("ToolBar1");
    auto* tb = new QHBoxLayout(ToolBar1);
    tb->setContentsMargins(2, 2, 2, 2);
    B_Sair = Button(ToolBar1, "B_Sair", "&Sair", "Fechar a janela");
    B_Imprime = Button(ToolBar1, "B_Imprime", "&Imprime", "Imprimir o relatório");
    SpeedButton3 = Button(ToolBar1, "SpeedButton3", "|<", "Primeira página");
    SpeedButton4 = Button(ToolBar1, "SpeedButton4", "<", "Página anterior");
    SpeedButton5 = Button(ToolBar1, "SpeedButton5", ">", "Próxima página");
    SpeedButton6 = Button(ToolBar1, "SpeedButton6", ">|", "Última página");
    NumEdit1 = new TNumEdit(ToolBar1, "NumEdit1");
    NumEdit1->setToolTip("Ir para a página ...");
    NumEdit1->SetAlignment(TAlignment::taCenter);
    NumEdit1->SetDecimals(0);
    NumEdit1->SetShowSeparator(true);
    NumEdit1->SetValue(1);
    NumEdit1->setFixedWidth(60);
    AdrockComboBox1 = new QComboBox(ToolBar1);
    AdrockComboBox1->setObjectName("AdrockComboBox1");
    AdrockComboBox1->setToolTip("Zoom");
    AdrockComboBox1->addItems({"Largura da Página", "Página Inteira", "Tamanho Normal", "10%", "25%", "50%", "75%",
                               "100%", "150%"});
    tb->addWidget(B_Sair);
    tb->addWidget(B_Imprime);
    tb->addSpacing(8);
    tb->addWidget(SpeedButton3);
    tb->addWidget(SpeedButton4);
    tb->addWidget(SpeedButton5);
    tb->addWidget(SpeedButton6);
    tb->addWidget(Label(ToolBar1, "Label1", "Paginação"));
    tb->addWidget(NumEdit1);
    tb->addSpacing(8);
    tb->addWidget(Label(ToolBar1, "Label2", "Zoom"));
    tb->addWidget(AdrockComboBox1);
    tb->addStretch();

    ppViewer1 = new TReportViewer(this, "ppViewer1");
    ppViewer1->SetZoomSetting(TZoomSetting::PageWidth);
    ppViewer1->setFocusPolicy(Qt::NoFocus);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* sb = new QHBoxLayout(Panel1);
    sb->setContentsMargins(4, 2, 4, 2);
    L_Status = Label(Panel1, "L_Status", "...");
    sb->addWidget(L_Status);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(ToolBar1);
    main->addWidget(ppViewer1, 1);
    main->addWidget(Panel1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    auto action = [&](const char* name, const QString& text, const QKeySequence& key) {
        QAction* a = PopupMenu1->addAction(text);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);  // the short-cut acts while the window has the focus
        return a;
    };
    Imprime1 = action("Imprime1", "Imprime", QKeySequence("Ctrl+P"));
    PopupMenu1->addSeparator();
    Irparapgina1 = action("Irparapgina1", "Ir para página ...", QKeySequence("Ctrl+G"));
    Zoom1 = action("Zoom1", "Zoom", QKeySequence("Ctrl+Z"));
    PopupMenu1->addSeparator();
    Sair1 = action("Sair1", "Sair", QKeySequence(Qt::Key_Escape));

    auto guard = [](auto fn) { return [fn] { Application().Guard(fn); }; };
    connect(B_Sair, &QToolButton::clicked, this, guard([this] { B_SairClick(); }));
    connect(Sair1, &QAction::triggered, this, guard([this] { B_SairClick(); }));
    connect(B_Imprime, &QToolButton::clicked, this, guard([this] { B_ImprimeClick(); }));
    connect(Imprime1, &QAction::triggered, this, guard([this] { B_ImprimeClick(); }));
    connect(Irparapgina1, &QAction::triggered, this, [this] { NumEdit1->setFocus(Qt::ShortcutFocusReason); });
    connect(Zoom1, &QAction::triggered, this, [this] { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); });
    connect(SpeedButton3, &QToolButton::clicked, this, guard([this] { ppViewer1->FirstPage(); }));
    connect(SpeedButton4, &QToolButton::clicked, this, guard([this] { ppViewer1->PriorPage(); }));
    connect(SpeedButton5, &QToolButton::clicked, this, guard([this] { ppViewer1->NextPage(); }));
    connect(SpeedButton6, &QToolButton::clicked, this, guard([this] { ppViewer1->LastPage(); }));
    connect(AdrockComboBox1, &QComboBox::activated, this, guard([this] { AdrockComboBox1Change(); }));
    connect(ppViewer1, &TReportViewer::PageChanged, this, [this](int page) { NumEdit1->SetValue(page); });
    connect(ppViewer1, &TReportViewer::StatusChanged, this, [this](const QString& s) { L_Status->setText(s); });
    NumEdit1->installEventFilter(this);
}

void TF_Preview::Execute(TReport& Report)
{
    ppViewer1->SetReport(&Report);
    setWindowState(windowState() | Qt::WindowMaximized);
    ShowModal();
}

void TF_Preview::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    if (event->spontaneous()) return;
    Application().Guard([this] { FormShow(); });
    // The page box is the first control that takes the focus; receiving it lays the report out.
    NumEdit1->setFocus(Qt::ActiveWindowFocusReason);
}

void TF_Preview::FormShow()
{
    Executed_ = false;
    QSignalBlocker block(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
}

void TF_Preview::AdrockComboBox1Change()
{
    static const int percents[] = {10, 25, 50, 75, 100, 150};
    int i = AdrockComboBox1->currentIndex();
    if (i == 0) ppViewer1->SetZoomSetting(TZoomSetting::PageWidth);
    else if (i == 1) ppViewer1->SetZoomSetting(TZoomSetting::WholePage);
    else if (i == 2) ppViewer1->SetZoomSetting(TZoomSetting::Percent100);
    else if (i >= 3 && i <= 8) ppViewer1->SetZoomPercentage(percents[i - 3]);
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::NumEdit1Enter()
{
    if (!Executed_) {
        ppViewer1->Generate();
        Executed_ = true;
    }
}

void TF_Preview::NumEdit1Exit() { ppViewer1->GotoPage(static_cast<int>(NumEdit1->Value())); }

void TF_Preview::B_ImprimeClick() { ppViewer1->Print(); }

void TF_Preview::B_SairClick() { close(); }

void TF_Preview::contextMenuEvent(QContextMenuEvent* event) { PopupMenu1->popup(event->globalPos()); }

bool TF_Preview::PageBoxKey(int key, Qt::KeyboardModifiers mods)
{
    TReportViewer* v = ppViewer1;
    bool ctrl = mods & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_PageUp:
        if (v->AtTop() && v->AbsolutePageNo() > 1) { v->PriorPage(); v->ScrollToBottom(); }
        else v->ScrollBy(0, -10);
        return true;
    case Qt::Key_PageDown:
        if (v->AtBottom() && v->AbsolutePageNo() < v->PageCount()) { v->NextPage(); v->ScrollToTop(); }
        else v->ScrollBy(0, 10);
        return true;
    case Qt::Key_End:
        if (ctrl) v->LastPage(); else v->ScrollToBottom();
        return true;
    case Qt::Key_Home:
        if (ctrl) v->FirstPage(); else v->ScrollToTop();
        return true;
    case Qt::Key_Left: v->ScrollBy(-1, 0); return true;
    case Qt::Key_Right: v->ScrollBy(1, 0); return true;
    case Qt::Key_Up: v->ScrollBy(0, -1); return true;
    case Qt::Key_Down: v->ScrollBy(0, 1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: NumEdit1Exit(); return true;
    default: return false;
    }
}

bool TF_Preview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == NumEdit1) {
        if (event->type() == QEvent::FocusIn) Application().Guard([this] { NumEdit1Enter(); });
        else if (event->type() == QEvent::FocusOut) Application().Guard([this] { NumEdit1Exit(); });
        else if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            bool handled = false;
            Application().Guard([&] { handled = PageBoxKey(k->key(), k->modifiers()); });
            if (handled) return true;
        }
    }
    return TForm::eventFilter(watched, event);
}

} // namespace korvo
