/*
 * Base list window. The constructor builds a toolbar above a client area and a context menu whose
 * items click the matching buttons. It also sets up MainTable with cached updates and an in-memory
 * criteria set. FormShow reads the user's rights and then opens MainTable; each open, post or
 * delete of MainTable recomputes the button states. The filter button passes the saved criteria to
 * a new TF_FiltroGlobal2, which rewrites MainTable, and copies the edited criteria back only when
 * the dialog sets OK. Title clicks re-sort MainTable through OrdenaPorTitulo.
 */
#include "frame/C_EntryGrid5.h"
#include "frame/U_Listagem5.h"
#include "frame/C_DetailGrid5.h"
#include "frame/C_FiltroGlobal2.h"
#include "frame/U_RotinasBanco.h"
#include "ui/Application.h"
#include "ui/Grid.h"

#include <QHeaderView>

namespace korvo {

namespace {
// Opening this returns no rows, because 1 = 0 is false, but it gives the set its five nullable
// text columns. CopiaCriterios relies on that column order when it copies by position.
const char* kCriterioSql =
    "SELECT CAST(NULL AS varchar(2)) AS conector, CAST(NULL AS varchar(30)) AS campo,\n"
    "       CAST(NULL AS varchar(15)) AS operador, CAST(NULL AS varchar(40)) AS valor1,\n"
    "       CAST(NULL AS varchar(40)) AS valor2\n"
    " WHERE 1 = 0";
} // namespace

// Both the window's saved criteria and the dialog's Q_Criterio are set up here, so their columns
// always match.
void SetMemoryUpdates(TQuery& q, TUpdateSQL& upd)
{
    upd.ModifySQL.SetText("/* inserido para permitir alterar */");
    upd.InsertSQL.SetText("/* inserido para permitir inserir */");
    upd.DeleteSQL.SetText("/* inserido para permitir excluir */");
    q.SQL().SetText(kCriterioSql);
    q.CachedUpdates = true;
    q.UpdateObject = &upd;
}

TF_EntryGrid5::TF_EntryGrid5(QWidget* owner, const char* name) : TForm(owner, name)
{
    SetCaption("EntryGrid5");
    resize(619, 323);
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(0);
    Tool = BuildToolBar(this, outer_, "Template_Panel1");
    Template_Panel1 = Tool.Panel_ToolBar;
    client_ = BuildClient(this, outer_);
    Template_Separator1 = Tool.AddDivider("Template_Separator1");
    B_Novo = Tool.AddButton("B_Novo", "&Novo", "Cria um novo registro");
    B_Altera = Tool.AddButton("B_Altera", "&Altera", "Altera o registro corrente");
    B_Exclui = Tool.AddButton("B_Exclui", "&Exclui", "Exclui o registro corrente");
    Template_Separator2 = Tool.AddDivider("Template_Separator2");
    B_Localiza = Tool.AddButton("B_Localiza", "&Localiza", "Localiza um registro");
    B_Pesquisa_Principal = Tool.AddButton("B_Pesquisa_Principal", "&Pesquisa", "Localiza um registro");
    B_Pesquisa_Principal->hide();
    B_Filtro = Tool.AddButton("B_Filtro", "&Filtro", "Filtra os dados");
    B_Print = Tool.AddButton("B_Print", "&Imprime", "Imprime relatório de conferência");
    Template_Separator3 = Tool.AddDivider("Template_Separator3");
    B_Sair = Tool.AddButton("B_Sair", "&Sair", "Fechar a janela");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Novo1 = new TMenuItem(this, PopupMenu1, "Novo1", "&Novo", QKeySequence(Qt::Key_Insert));
    Altera1 = new TMenuItem(this, PopupMenu1, "Altera1", "&Altera", QKeySequence(Qt::ALT | Qt::Key_Return));
    Exclui1 = new TMenuItem(this, PopupMenu1, "Exclui1", "&Exclui", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    N1 = new TMenuItem(this, PopupMenu1, "N1", "-");
    Filtro1 = new TMenuItem(this, PopupMenu1, "Filtro1", "&Filtro", QKeySequence(Qt::CTRL | Qt::Key_F));
    Imprime1 = new TMenuItem(this, PopupMenu1, "Imprime1", "&Imprime", QKeySequence(Qt::CTRL | Qt::Key_P));
    N2 = new TMenuItem(this, PopupMenu1, "N2", "-");
    Sair1 = new TMenuItem(this, PopupMenu1, "Sair1", "&Sair", QKeySequence(Qt::ALT | Qt::Key_F4));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });

    OnClick(B_Altera, [this] { B_AlteraClick(); });
    OnClick(B_Exclui, [this] { B_ExcluiClick(); });
    OnClick(B_Localiza, [this] { B_LocalizaClick(); });
    OnClick(B_Filtro, [this] { B_FiltroClick(); });
    OnClick(B_Print, [this] { B_PrintClick(); });
    OnClick(B_Sair, [this] { B_SairClick(); });
    // Each menu item only clicks its button, so the shortcut, the menu and the toolbar all run one
    // handler, including whatever a derived window connects to B_Novo.
    const std::pair<TMenuItem*, TSpeedButton*> items[] = {{Novo1, B_Novo}, {Altera1, B_Altera}, {Exclui1, B_Exclui},
                                                          {Filtro1, B_Filtro}, {Imprime1, B_Print}, {Sair1, B_Sair}};
    for (auto [item, button] : items) OnClick(item, [button] { button->Click(); });

    MainTable.CachedUpdates = true;
    MainTable.UpdateObject = &UPD_MainTable;
    // Button states depend on whether MainTable has rows, so they are recomputed after each event
    // that can change that.
    auto buttons = [this](TQuery&) { Ativa_Desativa_Botoes(); };
    MainTable.AfterOpen = buttons;
    MainTable.AfterPost = buttons;
    MainTable.AfterDelete = buttons;
    DS_MainTable = new TDataSource(this, "DS_MainTable", &MainTable);
    SetMemoryUpdates(Q_Criterio_Filtro2, Upd_Criterio);

    siLang_F_EntryGrid5 = std::make_unique<TsiLang>(this);
    auto& l = *siLang_F_EntryGrid5;
    // b names the menu item that shares the button's caption; B_Localiza has none.
    const struct { const char* a; const char* b; TsiLang::Texts t; } texts[] = {
        {"B_Altera", "Altera1", {"&Altera", "&Edita", "&Edit"}},
        {"B_Exclui", "Exclui1", {"&Exclui", "&Borra", "&Delete"}},
        {"B_Filtro", "Filtro1", {"&Filtro", "&Filtro", "&Filter"}},
        {"B_Localiza", nullptr, {"&Localiza", "En&contra", "&Find"}},
        {"B_Novo", "Novo1", {"&Novo", "&Nuevo", "&New"}},
        {"B_Print", "Imprime1", {"&Imprime", "&Imprime", "&Print"}},
        {"B_Sair", "Sair1", {"&Sair", "&Salir", "E&xit"}},
    };
    for (const auto& t : texts) {
        l.Caption(t.a, t.t);
        if (t.b) l.Caption(t.b, t.t);
    }
    l.String("IDS_0", {"Listagem ", "Listado", "Report"});
    FormCreate();
}

// The handlers are cleared first so that closing MainTable cannot call Ativa_Desativa_Botoes
// during destruction. Exceptions from Close are swallowed because a destructor must not throw.
TF_EntryGrid5::~TF_EntryGrid5()
{
    MainTable.AfterOpen = MainTable.AfterPost = MainTable.AfterDelete = nullptr;
    try {
        MainTable.Close();
    } catch (...) {
    }
}

void TF_EntryGrid5::FormCreate() { PermiteLogAuditoria = true; }

void TF_EntryGrid5::FormShow()
{
    Q_Criterio_Filtro2.Close();
    Q_Criterio_Filtro2.Open();
    Application().ProcessMessages();
    // The rights must be set before MainTable.Open, because the AfterOpen handler already reads
    // NO_Insert and NO_Delete.
    TDireitos d = LeDireitos();
    NO_Insert = d.NO_Insert;
    NO_Update = d.NO_Update;
    NO_Delete = d.NO_Delete;
    MainTable.Open();
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::FormClose(TCloseAction&) { Q_Criterio_Filtro2.Close(); }

// Novo depends only on the insert right. Altera and Imprime need an open, non-empty MainTable, and
// Exclui also needs the delete right. Hidden buttons keep their state. Example: NO_Delete true
// with three rows leaves Altera on and Exclui off. The menu items copy the button states.
void TF_EntryGrid5::Ativa_Desativa_Botoes()
{
    B_Novo->setEnabled(!NO_Insert);
    bool row = MainTable.Active() && !MainTable.IsEmpty();
    if (!B_Altera->isHidden()) B_Altera->setEnabled(row);
    if (!B_Print->isHidden()) B_Print->setEnabled(row);
    if (!B_Exclui->isHidden()) B_Exclui->setEnabled(row && !NO_Delete);
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    Imprime1->setEnabled(B_Print->isEnabled());
}

// target is reopened from its zero-row statement; an inactive source leaves it like that. Fields
// are copied by position up to the smaller field count, and source ends at Eof.
void TF_EntryGrid5::CopiaCriterios(TQuery& target, TQuery& source)
{
    target.Close();
    target.Open();
    if (!source.Active()) return;
    source.First();
    while (!source.Eof()) {
        target.Append();
        for (int i = 0; i < source.FieldCount() && i < target.FieldCount(); ++i)
            target.Fields(i).SetValue(source.Fields(i).Value());
        target.Post();
        source.Next();
    }
}

// The guard frees the dialog and resets the pointer on every exit, exceptions included. A
// cancelled or rejected filter leaves the previous criteria in place for the next call.
void TF_EntryGrid5::B_FiltroClick()
{
    F_FiltroGlobal2 = new TF_FiltroGlobal2(this);
    struct Free {
        TF_EntryGrid5* self;
        ~Free() { delete self->F_FiltroGlobal2; self->F_FiltroGlobal2 = nullptr; }
    } release{this};
    CopiaCriterios(F_FiltroGlobal2->Q_Criterio, Q_Criterio_Filtro2);
    F_FiltroGlobal2->Filtro(MainTable);
    if (F_FiltroGlobal2->OK) CopiaCriterios(Q_Criterio_Filtro2, F_FiltroGlobal2->Q_Criterio);
}

void TF_EntryGrid5::B_PrintClick()
{
    if (!Grid) return;
    TF_Listagem5 listagem;
    listagem.CriaRelatorio(*Grid);
    // The title is the IDS_0 text in the current language followed by the window caption.
    listagem.QRLabel1.Caption = siLang_F_EntryGrid5->GetText("IDS_0") + Caption();
    listagem.Preview();
}

void TF_EntryGrid5::CliqueTitulo(TDBGrid& grid, const TColumn& column)
{
    // No direction is given, so the database sorts ascending.
    if (TQuery* q = grid.DataSet()) OrdenaPorTitulo(*q, column.FieldName, "", true);
}

// Sorts by the grid's selected column, not by the column argument. DESC is used only when the
// header already shows an ascending indicator on that same column; any other state gives ASC. So
// repeated clicks alternate ASC, DESC, ASC.
void TF_EntryGrid5::CliqueTituloCxGrid(TDBGrid& pGrid, const TColumn&)
{
    TQuery* q = pGrid.DataSet();
    int col = pGrid.SelectedIndex();
    if (!q || col < 0 || col >= pGrid.ColumnCount()) return;
    std::string field = pGrid.Columns()[static_cast<size_t>(col)].FieldName;
    QHeaderView* h = pGrid.View()->horizontalHeader();
    bool ascending = h->isSortIndicatorShown() && h->sortIndicatorSection() == col && h->sortIndicatorOrder() == Qt::AscendingOrder;
    OrdenaPorTitulo(*q, field, ascending ? "DESC" : "ASC", true);
    h->setSortIndicatorShown(true);
    h->setSortIndicator(col, ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

} // namespace korvo
