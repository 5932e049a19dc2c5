/*
 * Builds and runs the message boxes and the save-file dialog, and answers for them in scripted
 * runs without opening a window. Message calls meet in DialogService::MessageDlg, which either
 * takes a queued answer and records the dialog, or runs a box from CreateMessageBox and maps the
 * clicked button back to a result through kButtons. The save path likewise takes a queued text or
 * runs Qt's own dialog, relabelled in Portuguese. A file chosen either way sets the folder where
 * the next save opens, shared for the life of the process.
 */
#include "ui/Dialogs.h"
#include "ui/Application.h"
#include "ui/Translation.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace korvo {

namespace {

// The class library's button texts in the windows' languages (Portuguese,
// Spanish, English); Qt's own would follow its translation.
const struct { int button; int result; QMessageBox::StandardButton qt; const char* text[3]; } kButtons[] = {
    {mbYes, mrYes, QMessageBox::Yes, {"&Sim", "&Sí", "&Yes"}},
    {mbNo, mrNo, QMessageBox::No, {"&Não", "&No", "&No"}},
    {mbOK, mrOk, QMessageBox::Ok, {"OK", "OK", "OK"}},
    {mbCancel, mrCancel, QMessageBox::Cancel, {"Cancelar", "Cancelar", "Cancel"}},
    {mbAbort, mrAbort, QMessageBox::Abort, {"&Abortar", "&Abortar", "&Abort"}},
    {mbRetry, mrRetry, QMessageBox::Retry, {"&Repetir", "&Reintente", "&Retry"}},
    {mbIgnore, mrIgnore, QMessageBox::Ignore, {"&Ignorar", "&Pasar por alto", "&Ignore"}},
    {mbAll, mrAll, QMessageBox::SaveAll, {"&Todos", "&Todo", "&All"}},
    {mbNoToAll, mrNoToAll, QMessageBox::NoToAll, {"N&ão para todos", "N&o a todo", "N&o to All"}},
    {mbYesToAll, mrYesToAll, QMessageBox::YesToAll, {"Sim para &todos", "Sí &a todo", "Yes to &All"}},
};

// The language the base windows' tool bars speak (the data module's
// dispatcher: 1 Portuguese, 2 Spanish, 3 English), as an index of the texts.
int Idioma()
{
    // Without a dispatcher, or with a language outside 1 to 3, the texts are Portuguese. The
    // result indexes three-element arrays directly, so it must stay within 0 to 2: language 3
    // gives 2, language 7 gives 0.
    const TLangDispatcher* d = MainLangDispatcher();
    const int language = d ? d->ActiveLanguage() : 1;
    return language >= 1 && language <= 3 ? language - 1 : 0;
}

// Qt's file model names its types and dates by the host's locale and in
// words its Portuguese translation lacks ("Folder", "txt File"); the clerks
// read them in Portuguese, dates as dd/mm/yyyy.
class TArquivosEmPortugues : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Only the displayed text of columns 2 (type) and 3 (date) is changed. Other roles and columns
    // pass through, so icons and file names stay those of the source model.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == 2) {
            QString t = QIdentityProxyModel::data(index, role).toString();
            if (t == "Folder" || t == "Directory") return QStringLiteral("Pasta");
            if (t == "Drive") return QStringLiteral("Unidade");
            if (t == "File") return QStringLiteral("Arquivo");
            // Cuts the five characters of " File" and puts the noun first: "txt File" has 8
            // characters, keeps 3 and becomes "Arquivo txt".
            if (t.endsWith(" File")) return "Arquivo " + t.left(t.size() - 5);
            return t;
        }
        if (role == Qt::DisplayRole && index.column() == 3)
            if (auto* fs = qobject_cast<QFileSystemModel*>(sourceModel()))
                return QLocale(QLocale::Portuguese, QLocale::Brazil)
                    .toString(fs->lastModified(mapToSource(index)), QStringLiteral("dd/MM/yyyy HH:mm"));
        return QIdentityProxyModel::data(index, role);
    }
};

// Each heading of the detail view whole, and its dates whole.
void HeadingsWhole(QFileDialog& dlg)
{
    // The view is looked up by the object name Qt gives it inside its own widget dialog. Where
    // there is no such view or it has no model yet, the dialog keeps its sizes.
    auto* tree = dlg.findChild<QTreeView*>("treeView");
    if (!tree || !tree->model()) return;
    QHeaderView* h = tree->header();
    const QFontMetrics fm(h->font());
    const int margin = 2 * dlg.style()->pixelMetric(QStyle::PM_HeaderMargin) + 16;
    // Starts at 1 because the name column has no fixed sample to measure. The others need the
    // wider of their heading, in the header's font, and a sample cell, in the tree's font.
    for (int c = 1; c < h->count(); ++c) {
        int need = fm.horizontalAdvance(tree->model()->headerData(c, Qt::Horizontal).toString()) + margin;
        const char* sample = c == 2 ? "Arquivo xlsx" : c == 3 ? "00/00/0000 00:00" : "";
        need = std::max(need, tree->fontMetrics().horizontalAdvance(QString::fromLatin1(sample)) + margin);
        // Columns only grow: one of 90 pixels that needs 130 becomes 130, one of 200 stays.
        if (h->sectionSize(c) < need) h->resizeSection(c, need);
    }
    // and the dialog wide enough to show them all beside its side bar
    int total = tree->verticalScrollBar()->sizeHint().width() + 2 * tree->frameWidth();
    for (int c = 0; c < h->count(); ++c) total += h->sectionSize(c);
    if (auto* lateral = dlg.findChild<QWidget*>("sidebar")) total += lateral->sizeHint().width();
    total += 60;  // margins and the splitter
    // With no screen known, the wanted width is its own limit. Otherwise a dialog 800 wide that
    // needs 1100 on a screen with 1024 available becomes 1024.
    const int tela = dlg.screen() ? dlg.screen()->availableGeometry().width() : total;
    if (dlg.width() < total) dlg.resize(std::min(total, tela), dlg.height());
}

// Expects a single flag: a combination of flags equals no table entry and gives mrOk.
int ButtonResult(int button)
{
    for (const auto& b : kButtons)
        if (b.button == button) return b.result;
    return mrOk;
}

// "First" means first in kButtons, not first named by the caller: mbNo | mbYes gives mrYes. A mask
// with none of these buttons gives mrOk.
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
    // On an empty queue out is left untouched, so the return value is what tells a missing answer
    // from a queued empty one.
    if (texts_.empty()) return false;
    out = texts_.front();
    texts_.pop_front();
    return true;
}

int DialogService::MessageDlg(const std::string& text, TMsgDlgType type, int buttons, int defaultButton,
                              const std::string& title)
{
    if (scripted_) {
        bool had = !answers_.empty();
        // A queued answer wins and is not checked against the buttons offered. Without one, the
        // default counts only if it is among the buttons: mbYes | mbNo with default mbNo gives
        // mrNo, with default 0 it gives mrYes.
        int answer = had ? answers_.front() : (buttons & defaultButton) ? ButtonResult(defaultButton) : FirstButtonResult(buttons);
        // Popping an empty deque is undefined, hence the flag taken before the answer was read.
        if (had) answers_.pop_front();
        shown_.push_back({type, text, buttons, answer, had, title.empty() ? DialogCaption(type) : title, defaultButton});
        return answer;
    }
    std::unique_ptr<QMessageBox> box = CreateMessageBox(text, type, buttons, defaultButton, title);
    box->exec();
    // The button belongs to the box, so it must be compared while box is still alive.
    QAbstractButton* clicked = box->clickedButton();
    for (const auto& b : kButtons)
        if ((buttons & b.button) && clicked && clicked == box->button(b.qt)) return b.result;
    // A box closed without a clicked button counts as cancelled, even when it offers no Cancel.
    return mrCancel;
}

std::string DialogCaption(TMsgDlgType type)
{
    static const char* const captions[][3] = {
        {"Advertência", "Advertencia", "Warning"},
        {"Erro", "Error", "Error"},
        {"Informação", "Información", "Information"},
        {"Confirmação", "Confirmar", "Confirm"},
    };
    switch (type) {
    case TMsgDlgType::Warning: return captions[0][Idioma()];
    case TMsgDlgType::Error: return captions[1][Idioma()];
    case TMsgDlgType::Information: return captions[2][Idioma()];
    case TMsgDlgType::Confirmation: return captions[3][Idioma()];
    case TMsgDlgType::Custom: break;
    }
    // Reached for Custom only, as the other kinds return from the switch.
    return Application().Title;
}

// The text keeps its "&" shortcut mark, as in "&Sim". An unknown button or a combination of flags
// gives an empty string.
std::string DialogButtonText(int button)
{
    for (const auto& b : kButtons)
        if (b.button == button) return b.text[Idioma()];
    return {};
}

std::unique_ptr<QMessageBox> CreateMessageBox(const std::string& text, TMsgDlgType type, int buttons,
                                              int defaultButton, const std::string& title)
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
    // Messages quote names and values from the database: a text that looks
    // like HTML shows as the characters it is.
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(text));
    box->setWindowModality(Qt::ApplicationModal);
    bool any = false;
    const int idioma = Idioma();
    for (const auto& b : kButtons)
        if ((buttons & b.button) && !box->button(b.qt)) {
            // Only the text is replaced. The button keeps its standard identity, by which
            // MessageDlg later finds it with box->button.
            box->addButton(b.qt)->setText(QString::fromUtf8(b.text[idioma]));
            any = true;
        }
    // A mask with no button from the table still gets an OK, so the box can be answered.
    if (!any) box->addButton(QMessageBox::Ok)->setText("OK");
    // The default must be in both masks: with buttons mbYes | mbNo (3) and default mbNo (2), only
    // the No entry leaves a nonzero result. With 0 the choice is left to Qt.
    for (const auto& b : kButtons)
        if ((buttons & defaultButton & b.button) && box->button(b.qt)) box->setDefaultButton(qobject_cast<QPushButton*>(box->button(b.qt)));
    return box;
}

int MessageDlg(const std::string& text, TMsgDlgType type, int buttons)
{
    return DialogService::Instance().MessageDlg(text, type, buttons);
}

int MessageDlg(const std::string& text, TMsgDlgType type, int buttons, int defaultButton)
{
    return DialogService::Instance().MessageDlg(text, type, buttons, defaultButton);
}

int MessageBoxDlg(const std::string& text, const std::string& title, TMsgDlgType type, int buttons)
{
    // The 0 means no default button, and an empty title falls back to the caption of the kind.
    return DialogService::Instance().MessageDlg(text, type, buttons, 0, title);
}

// The Custom kind shows no icon and carries the application's title.
void ShowMessage(const std::string& text) { MessageDlg(text, TMsgDlgType::Custom, mbOK); }

void ShowNote(const std::string& text)
{
    if (!text.empty()) MessageDlg(text, TMsgDlgType::Information, mbOK);
}

namespace {

// The folder of the last file chosen in a save dialog; empty before the first.
QString& UltimaPasta()
{
    static QString pasta;
    return pasta;
}

std::string Escolhido(const std::string& caminho)
{
    // A cancelled dialog, with its empty path, leaves the remembered folder alone.
    // "/home/docs/lista.xlsx" sets it to "/home/docs".
    if (!caminho.empty()) UltimaPasta() = QFileInfo(QString::fromStdString(caminho)).absolutePath();
    return caminho;
}

} // namespace

std::string SaveFileDialog(const std::string& title, const std::string& filter, const std::string& defaultExt,
                           const std::string& initialName)
{
    DialogService& ds = DialogService::Instance();
    if (ds.Scripted()) {
        std::string answer;
        // A scripted answer is returned exactly as queued: the filter, default extension and
        // initial name play no part in it.
        if (!ds.TakeTextAnswer(answer)) return "";
        return Escolhido(answer);
    }
    std::unique_ptr<QFileDialog> dlg = CreateSaveFileDialog(title, filter, defaultExt, initialName);
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return "";
    return Escolhido(dlg->selectedFiles().front().toStdString());
}

std::string SaveFolder()
{
    if (!UltimaPasta().isEmpty()) return UltimaPasta().toStdString();
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents path may be configured without existing on disk, so both cases fall back to
    // the home folder.
    return (documentos.isEmpty() || !QDir(documentos).exists() ? QDir::homePath() : documentos).toStdString();
}

std::unique_ptr<QFileDialog> CreateSaveFileDialog(const std::string& title, const std::string& filter,
                                                  const std::string& defaultExt, const std::string& initialName)
{
    // "Excel XLSX (*.xlsx)|*.XLSX|..." -> "Excel XLSX (*.xlsx);;..."
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Steps through description and pattern in pairs. A last piece without a partner, such as the
    // empty one after a closing "|", is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        // Qt reads the patterns from the parentheses, separated by spaces: "Texto|*.txt;*.csv"
        // becomes "Texto (*.txt *.csv)". A description that already has parentheses is kept, and
        // its pattern part is ignored.
        if (!desc.contains('(')) desc += " (" + parts[i + 1].replace(';', ' ') + ")";
        filters << desc;
    }
    Application().CreateHandle();
    // A bare name opens in the folder last used (else the documents), never in the program's own.
    QString inicial = QString::fromStdString(initialName);
    // An absolute name keeps its own folder. "lista.xlsx" with "/home/docs" remembered becomes
    // "/home/docs/lista.xlsx".
    if (inicial.isEmpty() || QFileInfo(inicial).isRelative())
        inicial = QDir(QString::fromStdString(SaveFolder())).filePath(inicial);
    auto dlg = std::make_unique<QFileDialog>(Application().ActiveWindow(), QString::fromStdString(title), inicial);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setNameFilters(filters);
    dlg->setDefaultSuffix(QString::fromStdString(defaultExt));
    dlg->setOption(QFileDialog::DontConfirmOverwrite, true);  // callers ask themselves
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);  // the one whose words are ours
    // Must follow DontUseNativeDialog, since a proxy model has no effect on a native dialog. The
    // dialog is the proxy's parent and deletes it.
    dlg->setProxyModel(new TArquivosEmPortugues(dlg.get()));
    // Comes after the proxy is set, because it measures the headings of the model the view then
    // shows.
    HeadingsWhole(*dlg);
    return dlg;
}

} // namespace korvo
