#include "ui/Dialogs.h"
#include "ui/Application.h"

#include <QMessageBox>

namespace korvo {

namespace {

const struct { int button; int result; QMessageBox::StandardButton qt; } kButtons[] = {
    {mbYes, mrYes, QMessageBox::Yes},         {mbNo, mrNo, QMessageBox::No},
    {mbOK, mrOk, QMessageBox::Ok},            {mbCancel, mrCancel, QMessageBox::Cancel},
    {mbAbort, mrAbort, QMessageBox::Abort},   {mbRetry, mrRetry, QMessageBox::Retry},
    {mbIgnore, mrIgnore, QMessageBox::Ignore}, {mbAll, mrAll, QMessageBox::YesToAll},
    {mbNoToAll, mrNoToAll, QMessageBox::NoToAll}, {mbYesToAll, mrYesToAll, QMessageBox::YesToAll},
};

int FirstButtonResult(int buttons)
{
    for (const auto& b : kButtons)
        if (buttons & b.button) return b.result;
    return mrOk;
}

} // namespace

DialogService& DialogService::Instance()
{
    static DialogService service;
    return service;
}

bool DialogService::TakeTextAnswer(std::string& out)
{
    if (texts_.empty()) return false;
    out = texts_.front();
    texts_.pop_front();
    return true;
}

int DialogService::MessageDlg(const std::string& text, TMsgDlgType type, int buttons)
{
    if (scripted_) {
        bool had = !answers_.empty();
        int answer = had ? answers_.front() : FirstButtonResult(buttons);
        if (had) answers_.pop_front();
        shown_.push_back({type, text, buttons, answer, had});
        return answer;
    }
    Application().CreateHandle();
    QMessageBox box(Application().Handle());
    switch (type) {
    case TMsgDlgType::Warning: box.setIcon(QMessageBox::Warning); box.setWindowTitle("Aviso"); break;
    case TMsgDlgType::Error: box.setIcon(QMessageBox::Critical); box.setWindowTitle("Erro"); break;
    case TMsgDlgType::Information: box.setIcon(QMessageBox::Information); box.setWindowTitle("Informação"); break;
    case TMsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); box.setWindowTitle("Confirmação"); break;
    case TMsgDlgType::Custom: break;
    }
    box.setText(QString::fromStdString(text));
    QMessageBox::StandardButtons qtButtons;
    for (const auto& b : kButtons)
        if (buttons & b.button) qtButtons |= b.qt;
    box.setStandardButtons(qtButtons ? qtButtons : QMessageBox::Ok);
    int clicked = box.exec();
    for (const auto& b : kButtons)
        if ((buttons & b.button) && clicked == b.qt) return b.result;
    return mrCancel;
}

int MessageDlg(const std::string& text, TMsgDlgType type, int buttons)
{
    return DialogService::Instance().MessageDlg(text, type, buttons);
}

void ShowMessage(const std::string& text) { MessageDlg(text, TMsgDlgType::Custom, mbOK); }

} // namespace korvo
