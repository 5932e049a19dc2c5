/*
 * Runs a modal editor over one row of a query that the caller lends by reference. The insert and
 * edit openings store the query in MainTable, read the rights, put the row in insert or edit
 * state, show the window and cancel an edit left over when it closes. Saving and deleting send
 * cached updates inside a database transaction and call OnCommit before committing. An edit
 * opening without the update right sets SaveObjectsNow, which makes FormActivate lock the controls
 * and record their state in SavedObjects; Desbloqueia undoes that at the next insert opening.
 */
#include "frame/C_DetailGrid5.h"
#include "frame/U_RotinasBanco.h"
#include "db/Query.h"
#include "ui/Application.h"
#include "ui/DataControls.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QShowEvent>

namespace korvo {

TDireitos LeDireitos()
{
    TQuery q("Data_Base");
    q.SQL().SetText("SELECT COALESCE(pkg_korvo.get_no_insert(), 0) AS NO_INSERT,\n"
                    "       COALESCE(pkg_korvo.get_no_update(), 0) AS NO_UPDATE,\n"
                    "       COALESCE(pkg_korvo.get_no_delete(), 0) AS NO_DELETE");
    q.Open();
    TDireitos d;
    // Only the value 1 forbids: COALESCE turns a NULL from the package into 0, so a right without
    // a value counts as granted.
    d.NO_Insert = q.FieldByName("NO_INSERT").AsInteger() == 1;
    d.NO_Update = q.FieldByName("NO_UPDATE").AsInteger() == 1;
    d.NO_Delete = q.FieldByName("NO_DELETE").AsInteger() == 1;
    return d;
}

TF_DetailGrid5::TF_DetailGrid5(QWidget* owner, const char* name) : TForm(owner, name)
{
    SetCaption("F_DetailGrid5");
    resize(525, 347);
    KeyPreview = true;
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(0);
    Tool = BuildToolBar(this, outer_);
    client_ = BuildClient(this, outer_);
    Template_Separator1 = Tool.AddDivider("Template_Separator1");
    B_Novo = Tool.AddButton("B_Novo", "&Novo", "Gravar e inserir um registro");
    B_Grava = Tool.AddButton("B_Grava", "&Grava", "Gravar e fechar a tela");
    Template_Separator2 = Tool.AddDivider("Template_Separator2");
    B_Sair = Tool.AddButton("B_Sair", "&Sair", "Fechar a janela");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Novo1 = new TMenuItem(this, PopupMenu1, "Novo1", "&Novo", QKeySequence(Qt::Key_Insert));
    Grava1 = new TMenuItem(this, PopupMenu1, "Grava1", "&Grava", QKeySequence(Qt::CTRL | Qt::Key_S));
    N1 = new TMenuItem(this, PopupMenu1, "N1", "-");
    Sair1 = new TMenuItem(this, PopupMenu1, "Sair1", "&Sair", QKeySequence(Qt::Key_Escape));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });
    // The second menu is for descendants' grids; its short-cuts act only where they attach it.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    auto item2 = [this](const char* name, const char* caption, QKeySequence key) {
        return new TMenuItem(this, PopupMenu2, name, caption, key, false);
    };
    Adiciona1 = item2("Adiciona1", "&Adiciona", QKeySequence(Qt::Key_Insert));
    Modifica1 = item2("Modifica1", "&Modifica", QKeySequence(Qt::Key_Return));
    Exclui1 = item2("Exclui1", "&Exclui", QKeySequence(Qt::CTRL | Qt::Key_Delete));

    OnClick(B_Novo, [this] { B_NovoClick(); });
    OnClick(B_Grava, [this] { B_GravaClick(); });
    OnClick(B_Sair, [this] { B_SairClick(); });
    // The menu items click the matching toolbar button, so a short-cut and a mouse click take the
    // same path.
    OnClick(Novo1, [this] { Novo1Click(); });
    OnClick(Grava1, [this] { Grava1Click(); });
    OnClick(Sair1, [this] { Sair1Click(); });

    siLang_F_DetailGrid5 = std::make_unique<TsiLang>(this);
    auto& l = *siLang_F_DetailGrid5;
    for (const char* n : {"B_Novo", "Novo1"}) l.Caption(n, {"&Novo", "&Nuevo", "&New"});
    for (const char* n : {"B_Sair", "Sair1"}) l.Caption(n, {"&Sair", "&Salir", "E&xit"});
    l.Caption("Adiciona1", {"&Adiciona", "&Añade", "&Adds"});
    l.Caption("Exclui1", {"&Exclui", "&Borra", "&Delete"});
    l.String("IDS_0", {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"});
    l.String("IDS_1", {"Dados alterados. Deseja gravar o registro?", "Desea gravar el registro?", "Do you save record?"});
    FormCreate();
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

void TF_DetailGrid5::FormCreate()
{
    // Grava and ExcluiRegistro call OnCommit without testing it, and calling an empty
    // std::function throws, so it starts as a handler that does nothing.
    OnCommit = [](bool) {};
    OnCancel = [] {};
    FirstTabField = ActiveControl();
}

void TF_DetailGrid5::showEvent(QShowEvent* e)
{
    // The show step runs only while attached (a read-only opening detaches it).
    if (ShowHandlerAttached) {
        TForm::showEvent(e);
        return;
    }
    // Going straight to QWidget bypasses TForm's show handling, so FormActivate is called by hand
    // to honour a pending SaveObjectsNow.
    QWidget::showEvent(e);
    Application().Guard([this] { FormActivate(); });
}

void TF_DetailGrid5::FormShow()
{
    // isVisibleTo tells whether the field would be visible once the window is, so the test also
    // works before the window is on screen.
    if (FirstTabField && FirstTabField->isEnabled() && FirstTabField->isVisibleTo(this))
        SetActiveControl(FirstTabField);
}

void TF_DetailGrid5::LeDireitosUsuario()
{
    TDireitos d = LeDireitos();
    NO_Insert = d.NO_Insert;
    NO_Update = d.NO_Update;
    NO_Delete = d.NO_Delete;
    B_Novo->setEnabled(!NO_Insert);
    Novo1->setEnabled(!NO_Insert);
}

void TF_DetailGrid5::Desbloqueia()
{
    // Entry 0 holds the window's own flag, so the controls start at 1: a count of 4 restores
    // entries 1 to 3. The OR can reattach the show step but never detach it.
    if (SavedObjectsCount > 0) ShowHandlerAttached = SavedObjects[0].OnShow || ShowHandlerAttached;
    for (int i = 1; i < SavedObjectsCount; ++i) {
        TSavedObject& s = SavedObjects[static_cast<size_t>(i)];
        if (!s.SavedObject) continue;
        if (s.SavedClass == "TSpeedButton") static_cast<QWidget*>(s.SavedObject)->setEnabled(s.Enabled);
        else if (s.SavedClass == "TMenuItem") static_cast<QAction*>(s.SavedObject)->setEnabled(s.Enabled);
        else if (s.SavedClass == "TDBGrid") static_cast<TDBGrid*>(s.SavedObject)->SetReadOnly(s.ReadOnly);
    }
    SavedObjectsCount = 0;
    SaveObjectsNow = false;
}

// Drops a row still in insert or edit state after the window closes, such as the new one
// B_NovoClick opens after a save.
void TF_DetailGrid5::FinalizaEdicao()
{
    if (MainTable && MainTable->Active() && MainTable->Editing()) MainTable->Cancel();
}

void TF_DetailGrid5::NovoRegistro(TQuery& MTable)
{
    MainTable = &MTable;
    LeDireitosUsuario();
    Desbloqueia();
    Novo();
    ShowModal();
    FinalizaEdicao();
}

void TF_DetailGrid5::AlteraRegistro(TQuery& MTable)
{
    MainTable = &MTable;
    LeDireitosUsuario();
    // An earlier read-only opening may have left the show step detached. It is reattached first,
    // so that FormActivate records true again in entry 0 if it locks the window.
    if (!ShowHandlerAttached && SavedObjectsCount > 0 && SavedObjects[0].OnShow) ShowHandlerAttached = true;
    SaveObjectsNow = NO_Update;
    Altera();
    ShowModal();
    FinalizaEdicao();
}

void TF_DetailGrid5::FormActivate()
{
    // The request is used once: it is cleared at the end, so a later activation does not record
    // the locked states as the ones to restore.
    if (!SaveObjectsNow) return;
    SavedObjects[0] = TSavedObject{};
    SavedObjects[0].OnShow = ShowHandlerAttached;
    ShowHandlerAttached = false;
    SavedObjectsCount = 1;
    // Exact classes only: a descendant's own kinds are not locked.
    for (QObject* o : findChildren<QObject*>()) {
        // Entry 0 is the window, so 513 entries leave room for 512 controls; the scan stops when
        // they are used up.
        if (SavedObjectsCount >= kSavedObjects) break;
        std::string cls = o->metaObject()->className();
        TSavedObject s;
        s.SavedObject = o;
        // B_Sair and Sair1 both stay enabled, since the menu item works by clicking the button.
        // The saved name drops the namespace and must match the one Desbloqueia compares.
        if (cls == "korvo::TSpeedButton" && o != B_Sair) {
            s.SavedClass = "TSpeedButton";
            s.Enabled = static_cast<QWidget*>(o)->isEnabled();
            static_cast<QWidget*>(o)->setEnabled(false);
        } else if (cls == "korvo::TMenuItem" && o != Sair1) {
            s.SavedClass = "TMenuItem";
            s.Enabled = static_cast<QAction*>(o)->isEnabled();
            static_cast<QAction*>(o)->setEnabled(false);
        } else if (cls == "korvo::TDBGrid") {
            s.SavedClass = "TDBGrid";
            s.ReadOnly = static_cast<TDBGrid*>(o)->ReadOnly();
            static_cast<TDBGrid*>(o)->SetReadOnly(true);
        } else {
            continue;
        }
        SavedObjects[static_cast<size_t>(SavedObjectsCount++)] = s;
    }
    SaveObjectsNow = false;
}

void TF_DetailGrid5::ExcluiRegistro(TQuery& MTable, bool Pergunta, int& Retorno)
{
    // Without the question Retorno is an input: the caller must pass mrYes or nothing is deleted.
    if (Pergunta) Retorno = MessageDlg(siLang_F_DetailGrid5->GetText("IDS_0"), TMsgDlgType::Confirmation, mbYes | mbNo, mbNo);
    if (Retorno != mrYes) return;
    MainTable = &MTable;
    TDatabase& db = MainTable->Database();
    // A transaction already open is joined, and the commit or rollback below ends it.
    if (!db.InTransaction()) db.StartTransaction();
    try {
        MainTable->Delete();
        MainTable->ApplyUpdates();
        // The argument is true for a deletion and false for a save. An exception from the handler
        // reaches the catch, so the deletion is rolled back with it.
        OnCommit(true);
        if (db.InTransaction()) db.Commit();
    } catch (...) {
        if (db.InTransaction()) db.Rollback();
        Cancela();
        throw;
    }
    // Reached only after the database part succeeded; on failure Cancela drops the cached deletion
    // instead.
    MainTable->CommitUpdates();
}

void TF_DetailGrid5::Grava()
{
    RefuseHalfTypedDates(this);  // a date left half typed is not the one the clerk meant to save
    TDatabase& db = MainTable->Database();
    if (!db.InTransaction()) db.StartTransaction();
    try {
        MainTable->Post();
        MainTable->ApplyUpdates();
        OnCommit(false);
        if (db.InTransaction()) db.Commit();
    } catch (...) {
        if (db.InTransaction()) db.Rollback();
        // Unlike a failed deletion, a failed save does not cancel the cached changes but puts the
        // row back in edit state for correction. The rethrow keeps B_NovoClick from inserting and
        // B_GravaClick from closing.
        Altera();
        throw;
    }
    MainTable->CommitUpdates();
}

void TF_DetailGrid5::Novo() { MainTable->Insert(); }

void TF_DetailGrid5::Altera() { MainTable->Edit(); }

void TF_DetailGrid5::Cancela()
{
    if (MainTable) MainTable->CancelUpdates();
}

void TF_DetailGrid5::ExecutaOnExit()
{
    QWidget* active = ActiveControl();
    auto* edit = qobject_cast<TDBEdit*>(active);
    std::function<void(QWidget*)> exit;
    // The handler is taken off the edit so that the focus change below finds none; it then runs
    // once, by hand, after UpdateRecord has stored the text it may read.
    if (edit) std::swap(exit, edit->OnExit);
    struct Restore {
        TF_DetailGrid5* self; TDBEdit* edit; QWidget* active; std::function<void(QWidget*)>& exit;
        // Puts the handler and the focus back even when the handler throws. It holds a reference
        // to exit, so restore must be declared after exit to be destroyed before it.
        ~Restore()
        {
            if (edit && exit) edit->OnExit = exit;
            if (active && active->isEnabled() && active->isVisibleTo(self)) self->SetActiveControl(active);
        }
    } restore{this, edit, active, exit};
    SetActiveControl(nullptr);
    if (edit) edit->UpdateRecord();  // the text reaches its field even without a focus change
    if (exit) exit(edit);
}

void TF_DetailGrid5::B_NovoClick()
{
    // The typed text must reach its field before Grava posts the row.
    ExecutaOnExit();
    Grava();
    Novo();
    // Brings the focus back to the first field for the next record.
    if (ShowHandlerAttached) FormShow();
}

void TF_DetailGrid5::B_GravaClick()
{
    ExecutaOnExit();
    Grava();
    Close();
}

void TF_DetailGrid5::B_SairClick() { Close(); }

void TF_DetailGrid5::FormClose(TCloseAction& action)
{
    // Without the update right the window closes with no question and no save.
    if (!MainTable || NO_Update) return;
    // Brings the last typed text into the row first, so that the test for changes below can see
    // it.
    if (MainTable->Active() && MainTable->Editing()) ExecutaOnExit();
    if (MainTable->CachedUpdates && (MainTable->UpdatesPending() || RegistroModificado(MainTable))) {
        int r = MessageDlg(siLang_F_DetailGrid5->GetText("IDS_1"), TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel);
        if (r == mrYes) Grava();
        else if (r == mrNo) Cancela();
        else action = TCloseAction::caNone;
    }
}

void TF_DetailGrid5::FormKeyPress(char& key) { EnterMovesFocus(*this, key); }

// Shows the row without putting it in edit state: saving and inserting are disabled for this
// opening only.
void TF_DetailGrid5::ConsultaRegistro(TQuery& MTable)
{
    MainTable = &MTable;
    QObject* items[] = {B_Grava, B_Novo, Grava1, Novo1};
    bool before[4];
    for (int i = 0; i < 4; ++i) {
        if (auto* w = qobject_cast<QWidget*>(items[i])) { before[i] = w->isEnabled(); w->setEnabled(false); }
        else { auto* a = static_cast<QAction*>(items[i]); before[i] = a->isEnabled(); a->setEnabled(false); }
    }
    // Restores the earlier states even if ShowModal throws. A B_Novo already disabled by the
    // insert right has false in before[1] and stays disabled.
    struct Restore {
        QObject** items; bool* before;
        ~Restore()
        {
            for (int i = 0; i < 4; ++i) {
                if (auto* w = qobject_cast<QWidget*>(items[i])) w->setEnabled(before[i]);
                else static_cast<QAction*>(items[i])->setEnabled(before[i]);
            }
        }
    } restore{items, before};
    ShowModal();
}

void TF_DetailGrid5::CliqueTitulo(TDBGrid& grid, const TColumn& column)
{
    if (TQuery* q = grid.DataSet()) OrdenaPorTitulo(*q, column.FieldName, "", false);
}

} // namespace korvo
