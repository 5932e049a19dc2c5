#include "ui/Dialogs.h"
#include "ui/Application.h"

#include <QFileDialog>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace korvo {

namespace {

// The class library's button texts in Portuguese; Qt's own would follow its translation.
const struct { int button; int result; QMessageBox::StandardButton qt; const char* text; } kButtons[] = {
    {mbYes, mrYes, QMessageBox::Yes, "&Sim"},          {mbNo, mrNo, QMessageBox::No, "&Não"},
    {mbOK, mrOk, QMessageBox::Ok, "OK"},               {mbCancel, mrCancel, QMessageBox::Cancel, "Cancelar"},
    {mbAbort, mrAbort, QMessageBox::Abort, "&Abortar"}, {mbRetry, mrRetry, QMessageBox::Retry, "&Repetir"},
    {mbIgnore, mrIgnore, QMessageBox::Ignore, "&Ignorar"}, {mbAll, mrAll, QMessageBox::SaveAll, "&Todos"},
    {mbNoToAll, mrNoToAll, QMessageBox::NoToAll, "N&ão para todos"},
    {mbYesToAll, mrYesToAll, QMessageBox::YesToAll, "Sim para &todos"},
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

int DialogService::MessageDlg(const std::string& text, TMsgDlgType type, int buttons, const std::string& title)
{
    if (scripted_) {
        bool had = !answers_.empty();
        int answer = had ? answers_.front() : FirstButtonResult(buttons);
        if (had) answers_.pop_front();
        shown_.push_back({type, text, buttons, answer, had, title});
        return answer;
    }
    std::unique_ptr<QMessageBox> box = CreateMessageBox(text, type, buttons, title);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    for (const auto& b : kButtons)
        if ((buttons & b.button) && clicked && clicked == box->button(b.qt)) return b.result;
    return mrCancel;
}

std::string DialogCaption(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning: return "Advertência";
    case TMsgDlgType::Error: return "Erro";
    case TMsgDlgType::Information: return "Informação";
    case TMsgDlgType::Confirmation: return "Confirmação";
    case TMsgDlgType::Custom: break;
    }
    return Application().Title;
}

std::string DialogButtonText(int button)
{
    for (const auto& b : kButtons)
        if (b.button == button) return b.text;
    return {};
}

std::unique_ptr<QMessageBox> CreateMessageBox(const std::string& text, TMsgDlgType type, int buttons,
                                              const std::string& title)
{
    Application().CreateHandle();
    // Over the window the user works in, so that it opens centred on it and blocks it.
    auto box = std::make_unique<QMessageBox>(Application().ActiveWindow());
    box->setObjectName("MessageDlg");
    switch (type) {
    case TMsgDlgType::Warning: box->setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::Error: box->setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::Information: box->setIcon(QMessageBox::Information); break;
    case TMsgDlgType::Confirmation: box->setIcon(QMessageBox::Question); break;
    case TMsgDlgType::Custom: break;
    }
    box->setWindowTitle(QString::fromStdString(title.empty() ? DialogCaption(type) : title));
    box->setText(QString::fromStdString(text));
    box->setWindowModality(Qt::ApplicationModal);
    bool any = false;
    for (const auto& b : kButtons)
        if ((buttons & b.button) && !box->button(b.qt)) {
            box->addButton(b.qt)->setText(QString::fromUtf8(b.text));
            any = true;
        }
    if (!any) box->addButton(QMessageBox::Ok)->setText("OK");
    return box;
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
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        if (!desc.contains('(')) desc += " (" + parts[i + 1].replace(';', ' ') + ")";
        filters << desc;
    }
    Application().CreateHandle();
    QFileDialog dlg(Application().ActiveWindow(), QString::fromStdString(title), QString::fromStdString(initialName));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters(filters);
    dlg.setDefaultSuffix(QString::fromStdString(defaultExt));
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);  // callers ask themselves
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return "";
    return dlg.selectedFiles().front().toStdString();
}

} // namespace korvo
