/*
 * Runs the program's windows on Qt and gives them a blocking modal call. ShowModal spins a local
 * event loop that closeEvent ends, and the answer travels back in modalResult_. loop_ is set just
 * while such a run is on, so the other methods read it as the modal flag. FormShow, FormActivate
 * and FormKeyPress run inside the application's Guard, whereas FormClose has a catch of its own,
 * because a failure there must also keep the window open. Key preview works through an event
 * filter on the whole application, which showEvent installs.
 */
#include "ui/Forms.h"
#include "ui/Application.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QGuiApplication>

#include <algorithm>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

namespace korvo {

// The comma expression makes CreateHandle run before Handle is read, so a window without an owner
// still finds the application's window as its parent.
TForm::TForm(QWidget* owner, const char* name)
    : QWidget((Application().CreateHandle(), owner ? owner : Application().Handle()), Qt::Window)
{
    if (name) setObjectName(name);
}

TForm::~TForm()
{
    if (filterInstalled_ && qApp) qApp->removeEventFilter(this);
    if (loop_) loop_->quit();
}

void TForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }
std::string TForm::Caption() const { return windowTitle().toStdString(); }

std::deque<std::function<void(TForm&)>>& TForm::Scripts()
{
    // One queue serves all windows, first in, first out; as a local static it exists from the
    // first call on.
    static std::deque<std::function<void(TForm&)>> scripts;
    return scripts;
}

void TForm::QueueModalScript(std::function<void(TForm&)> script) { Scripts().push_back(std::move(script)); }
void TForm::ClearModalScripts() { Scripts().clear(); }
size_t TForm::PendingModalScripts() { return Scripts().size(); }

void TForm::PlaceOnFirstShow()
{
    // A window placed nowhere opens over the one the clerk works in: its
    // owner may be the application's hidden window, which a window manager
    // would centre it on, in the screen's corner.
    if (isVisible() || testAttribute(Qt::WA_Moved) || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    QWidget* over = Application().ActiveWindow();
    // With no other window to go over, null makes CenterOn use the screen.
    CenterOn(over != this ? over : nullptr);
}

int TForm::ShowModal()
{
    // Forgets the answer of an earlier run, as the same window can be shown again.
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Set before show, so that a FormShow that calls SetModalResult can already close the window.
    loop_ = &loop;
    PlaceOnFirstShow();
    show();
    // A quit sent before exec is lost: exec would start afresh and wait for a close that is
    // already over.
    if (!isVisible()) {  // the show step closed it already
        loop_ = nullptr;
        setWindowModality(Qt::NonModal);
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        return modalResult_;
    }
    if (!Scripts().empty()) {
        // The script leaves the queue before it runs, so a window it opens modally takes the next
        // one. The zero timer fires once the loop below is running.
        auto script = std::move(Scripts().front());
        Scripts().pop_front();
        QTimer::singleShot(0, this, [this, script] { Application().Guard([&] { script(*this); }); });
    }
    loop.exec(QEventLoop::DialogExec);
    loop_ = nullptr;
    setWindowModality(Qt::NonModal);
    // A window closed without an answer counts as cancelled.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return modalResult_;
}

void TForm::Show()
{
    PlaceOnFirstShow();
    show();
}

void TForm::SetModalResult(int result)
{
    // Stored before close, since closeEvent runs within that call and may set it back. On a window
    // that is not modal the value is just kept.
    modalResult_ = result;
    if (result != mrNone && loop_) close();
}

void TForm::Release() { deleteLater(); }

QWidget* TForm::ActiveControl() const { return focusWidget(); }

void TForm::SetActiveControl(QWidget* control)
{
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget* w = focusWidget()) w->clearFocus();
}

void TForm::closeEvent(QCloseEvent* event)
{
    TCloseAction action = TCloseAction::caHide;
    bool failed = false;
    try {
        FormClose(action);
    } catch (...) {
        failed = true;
        Application().HandleException(std::current_exception());
    }
    // A FormClose that throws counts as a refusal. The answer is wiped too, or closing the window
    // later by its frame would return the refused one instead of mrCancel.
    if (failed || action == TCloseAction::caNone) {
        event->ignore();
        if (loop_) modalResult_ = mrNone;
        return;
    }
    event->accept();
    // The next show is a new opening and runs FormActivate again.
    activated_ = false;
    if (loop_) loop_->quit();
    if (action == TCloseAction::caFree) deleteLater();
}

void TForm::FitToScreen()
{
    QScreen* sc = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!sc) return;
    QRect avail = sc->availableGeometry();
    // The minimum size is applied last and wins: with 1366 pixels available, a width of 1600
    // becomes 1366, but 1400 if that is the minimum.
    QSize s = size().boundedTo(avail.size()).expandedTo(minimumSize());
    if (s != size()) resize(s);
    QRect g = frameGeometry();
    if (!avail.contains(g)) {
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow. A frame 1400 wide on a screen from 0 to 1365 gives -34, raised to 0, so
        // the left edge stays in sight.
        int x = std::clamp(g.x(), avail.left(), std::max(avail.left(), avail.right() - g.width() + 1));
        int y = std::clamp(g.y(), avail.top(), std::max(avail.top(), avail.bottom() - g.height() + 1));
        move(x, y);
    }
}

void TForm::CenterOn(QWidget* other)
{
    QScreen* sc = screen() ? screen() : QGuiApplication::primaryScreen();
    QRect area = other && other->isVisible() && !other->testAttribute(Qt::WA_DontShowOnScreen)
                     ? other->frameGeometry()
                     : (sc ? sc->availableGeometry() : QRect());
    if (area.isEmpty()) return;
    QRect g = frameGeometry();
    g.moveCenter(area.center());
    move(g.topLeft());
    FitToScreen();
}

void TForm::showEvent(QShowEvent* event)
{
    // a window larger than the screen would hide its controls and buttons off its edge
    if (!fitted_) {
        fitted_ = true;
        FitToScreen();
    }
    QWidget::showEvent(event);
    if (KeyPreview && !filterInstalled_) {
        // Keys go to the focused control and not to the window, hence a filter on the application.
        // KeyPreview turned on while the window shows takes effect at its next show; turned off,
        // it works at once.
        qApp->installEventFilter(this);
        filterInstalled_ = true;
    }
    Application().Guard([this] { FormShow(); });
    // FormActivate runs once per opening, from here or from changeEvent, whichever comes first.
    if (!activated_) {
        activated_ = true;
        Application().Guard([this] { FormActivate(); });
    }
}

void TForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
        activated_ = true;
        Application().Guard([this] { FormActivate(); });
    }
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !KeyPreview || !isVisible()) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || (w != this && !isAncestorOf(w))) return false;
    // An ignored key travels up to the parents: take it once, at the control that has the focus.
    if (w != (focusWidget() ? focusWidget() : this)) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    char key = 0;
    if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) key = '\r';
    else if (ke->key() == Qt::Key_Escape) key = 27;
    else if (ke->text().size() == 1 && ke->text()[0].unicode() < 128) key = static_cast<char>(ke->text()[0].unicode());
    // A key without a one-character ASCII text, such as F5, passes without FormKeyPress. For the
    // others the handler can only swallow the key: a different character put in its place does not
    // reach the control.
    if (key == 0) return false;
    Application().Guard([&] { FormKeyPress(key); });
    return key == 0;
}

void EnterMovesFocus(TForm& form, char& key)
{
    if (key != '\r') return;
    QWidget* active = form.ActiveControl();
    // Climbs from the focused control, so that a cell's editor finds the grid around it. With 4
    // columns, index 3 goes to (3 + 1) % 4 = 0.
    for (QWidget* w = active; w; w = w->parentWidget()) {
        if (auto* grid = qobject_cast<TDBGrid*>(w)) {
            int n = grid->ColumnCount();
            if (n > 0) grid->SetSelectedIndex((grid->SelectedIndex() + 1) % n);
            // In a cell's editor the move has taken the typed value already; the key
            // must not reach the editor the move has closed.
            if (active != grid->View() && grid->View()->isAncestorOf(active)) key = 0;
            return;
        }
        if (w == &form) break;
    }
    if (qobject_cast<QPlainTextEdit*>(active) || qobject_cast<QTextEdit*>(active)) return;
    if (qobject_cast<QAbstractItemView*>(active)) return;  // a cell of another grid
    key = 0;
    form.SelectNextControl();
}

void TForm::SelectNextControl()
{
    QWidget* start = focusWidget() ? focusWidget() : this;
    // The focus chain is a ring: coming back to the start means no other control can take the
    // focus, and it stays where it is.
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (w == this || !isAncestorOf(w)) continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled() && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace korvo
