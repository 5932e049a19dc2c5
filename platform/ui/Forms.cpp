#include "ui/Forms.h"
#include "ui/Application.h"

#include <QCloseEvent>
#include <QEventLoop>

namespace korvo {

TForm::TForm(QWidget* owner, const char* name)
    : QWidget((Application().CreateHandle(), owner ? owner : Application().Handle()), Qt::Window)
{
    if (name) setObjectName(name);
}

TForm::~TForm()
{
    if (loop_) loop_->quit();
}

void TForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }
std::string TForm::Caption() const { return windowTitle().toStdString(); }

int TForm::ShowModal()
{
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    loop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    loop_ = nullptr;
    setWindowModality(Qt::NonModal);
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return modalResult_;
}

void TForm::Show()
{
    show();
}

void TForm::SetModalResult(int result)
{
    modalResult_ = result;
    if (result != mrNone && loop_) close();
}

void TForm::Release() { deleteLater(); }

void TForm::closeEvent(QCloseEvent* event)
{
    TCloseAction action = loop_ ? TCloseAction::caHide : TCloseAction::caHide;
    Application().Guard([&] { FormClose(action); });
    if (action == TCloseAction::caNone) {
        event->ignore();
        if (loop_) modalResult_ = mrNone;
        return;
    }
    event->accept();
    if (loop_) loop_->quit();
    if (action == TCloseAction::caFree) deleteLater();
}

} // namespace korvo
