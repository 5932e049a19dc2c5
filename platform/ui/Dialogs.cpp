/*
 * Shows message boxes and the save-file dialog through one DialogService instance. That instance
 * either runs real Qt dialogs owned by the application's hidden window or, in scripted mode,
 * returns queued answers and records each message it would have shown. The kButtons table links
 * each button flag to its modal result and its Qt button, and both directions of mapping scan it.
 */
#include "ui/Dialogs.h"
#include "ui/Application.h"

#include <QFileDialog>
#include <QMessageBox>

namespace korvo {

namespace {

// Order matters: FirstButtonResult and the reply mapping scan from top to bottom and stop at the
// first match.
const struct { int button; int result; QMessageBox::StandardButton qt; } kButtons[] = {
    {mbYes, mrYes, QMessageBox::Yes},         {mbNo, mrNo, QMessageBox::No},
    {mbOK, mrOk, QMessageBox::Ok},            {mbCancel, mrCancel, QMessageBox::Cancel},
    {mbAbort, mrAbort, QMessageBox::Abort},   {mbRetry, mrRetry, QMessageBox::Retry},
    {mbIgnore, mrIgnore, QMessageBox::Ignore}, {mbAll, mrAll, QMessageBox::YesToAll},
    {mbNoToAll, mrNoToAll, QMessageBox::NoToAll}, {mbYesToAll, mrYesToAll, QMessageBox::YesToAll},
};

int FirstButtonResult(int buttons)
{
    // The result of the first flag set in table order, e.g. mbYes|mbNo gives mrYes and
    // mbOK|mbCancel gives mrOk; no flags give mrOk.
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

int DialogService::MessageDlg(const std::string& text, TMsgDlgType type, int buttons, const std::string& title)
{
    if (scripted_) {
        // A queued answer is returned as it is, even when its button was not offered; the record
        // marks whether one was waiting.
        bool had = !answers_.empty();
        int answer = had ? answers_.front() : FirstButtonResult(buttons);
        if (had) answers_.pop_front();
        shown_.push_back({type, text, buttons, answer, had, title});
        return answer;
    }
    // Creates the hidden window when needed so the box has an owner.
    Application().CreateHandle();
    QMessageBox box(Application().Handle());
    switch (type) {
    case TMsgDlgType::Warning: box.setIcon(QMessageBox::Warning); box.setWindowTitle("Aviso"); break;
    case TMsgDlgType::Error: box.setIcon(QMessageBox::Critical); box.setWindowTitle("Erro"); break;
    case TMsgDlgType::Information: box.setIcon(QMessageBox::Information); box.setWindowTitle("Informação"); break;
    case TMsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); box.setWindowTitle("Confirmação"); break;
    case TMsgDlgType::Custom: break;
    }
    if (!title.empty()) box.setWindowTitle(QString::fromStdString(title));
    box.setText(QString::fromStdString(text));
    QMessageBox::StandardButtons qtButtons;
    for (const auto& b : kButtons)
        if (buttons & b.button) qtButtons |= b.qt;
    // With no flags the box offers a lone Ok button.
    box.setStandardButtons(qtButtons ? qtButtons : QMessageBox::Ok);
    int clicked = box.exec();
    // The pressed Qt button is mapped back only through flags the caller passed; any other outcome
    // gives mrCancel.
    for (const auto& b : kButtons)
        if ((buttons & b.button) && clicked == b.qt) return b.result;
    return mrCancel;
}

int MessageDlg(const std::string& text, TMsgDlgType type, int buttons)
{
    return DialogService::Instance().MessageDlg(text, type, buttons);
}

int MessageBoxDlg(const std::string& text, const std::string& title, TMsgDlgType type, int buttons)
{
    return DialogService::Instance().MessageDlg(text, type, buttons, title);
}

void ShowMessage(const std::string& text) { MessageDlg(text, TMsgDlgType::Custom, mbOK); }

std::string SaveFileDialog(const std::string& title, const std::string& filter, const std::string& defaultExt,
                           const std::string& initialName)
{
    DialogService& ds = DialogService::Instance();
    if (ds.Scripted()) {
        std::string answer;
        if (!ds.TakeTextAnswer(answer)) return "";
        return answer;
    }
    // "Excel XLSX (*.xlsx)|*.XLSX|..." -> "Excel XLSX (*.xlsx);;..."
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Parts are read in pairs and a trailing unpaired part is dropped; a description without "("
    // gets its pattern appended with ';' turned into spaces, e.g. "Text|*.txt;*.csv" becomes "Text
    // (*.txt *.csv)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        if (!desc.contains('(')) desc += " (" + parts[i + 1].replace(';', ' ') + ")";
        filters << desc;
    }
    Application().CreateHandle();
    QFileDialog dlg(Application().Handle(), QString::fromStdString(title), QString::fromStdString(initialName));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters(filters);
    dlg.setDefaultSuffix(QString::fromStdString(defaultExt));
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);  // callers ask themselves
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return "";
    return dlg.selectedFiles().front().toStdString();
}

} // namespace korvo
