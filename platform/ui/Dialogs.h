#pragma once
#include "ui/Forms.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QMessageBox;

namespace korvo {

enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };

enum TMsgDlgBtn : int {
    mbYes = 1 << 0, mbNo = 1 << 1, mbOK = 1 << 2, mbCancel = 1 << 3, mbAbort = 1 << 4,
    mbRetry = 1 << 5, mbIgnore = 1 << 6, mbAll = 1 << 7, mbNoToAll = 1 << 8, mbYesToAll = 1 << 9
};

struct ShownDialog {
    TMsgDlgType type;
    std::string text;
    int buttons;
    int answer;
    bool scripted;      // false when no scripted answer was waiting
    std::string title;  // the title shown: its kind's unless the message gives its own
    int defaultButton = 0;  // the button Enter presses; 0: the first
};

// One service for message and confirmation dialogs. Interactive by default;
// tests switch it to scripted mode, queue the answers in advance, and read
// what was shown. A scripted dialog without a queued answer takes its first
// button (or its default button), and is marked so.
class DialogService {
public:
    static DialogService& Instance();

    // The kind decides the icon and, unless title is given, the title
    // (DialogCaption). The text shows as it is, never as rich text: a
    // message may quote data ("<b>", "<img ...>" stay characters).
    int MessageDlg(const std::string& text, TMsgDlgType type, int buttons, int defaultButton = 0,
                   const std::string& title = {});

    void SetScripted(bool on) { scripted_ = on; }
    bool Scripted() const { return scripted_; }
    void QueueAnswer(int modalResult) { answers_.push_back(modalResult); }
    void QueueTextAnswer(const std::string& text) { texts_.push_back(text); }
    bool TakeTextAnswer(std::string& out);
    const std::vector<ShownDialog>& Shown() const { return shown_; }
    void Reset() { answers_.clear(); texts_.clear(); shown_.clear(); }

private:
    DialogService() = default;
    bool scripted_ = false;
    std::deque<int> answers_;
    std::deque<std::string> texts_;
    std::vector<ShownDialog> shown_;
};

int MessageDlg(const std::string& text, TMsgDlgType type, int buttons);
// With the button that Enter presses: a question whose yes undoes work ("Deseja
// excluir registro?") has "Não" as its default.
int MessageDlg(const std::string& text, TMsgDlgType type, int buttons, int defaultButton);
// A message whose window names its own title (".:: Advertência ::."), with
// its kind's icon and buttons.
int MessageBoxDlg(const std::string& text, const std::string& title, TMsgDlgType type, int buttons);
void ShowMessage(const std::string& text);
// An information box with OK for a note that only some runs have (what a
// file writer cleared of an interrupted run); nothing when the text is empty.
void ShowNote(const std::string& text);

// The caption of a message of a kind ("Advertência", "Erro", ...; the
// application's title when it names none) and a button's text, in the
// language the base windows speak (Portuguese, Spanish or English).
std::string DialogCaption(TMsgDlgType type);
std::string DialogButtonText(int button);
// The dialog an interactive message shows: titled, its buttons in the
// windows' language, modal, over the window the user works in. Not shown yet.
std::unique_ptr<QMessageBox> CreateMessageBox(const std::string& text, TMsgDlgType type, int buttons,
                                              int defaultButton = 0, const std::string& title = {});

// The save-file dialog. The filter is written "Description|pattern|
// Description|pattern". Scripted: the next queued text answer is the chosen
// name, an empty answer or none cancels. Returns "" when cancelled.
std::string SaveFileDialog(const std::string& title, const std::string& filter, const std::string& defaultExt,
                           const std::string& initialName = "");
// The folder a save dialog opens in: the one of the last file chosen in a
// save dialog, else the user's documents folder (else, when there is none, the home folder).
std::string SaveFolder();
// The dialog an interactive save shows: Qt's own, its words, types and dates
// in Portuguese and its headings whole. Not shown yet.
std::unique_ptr<QFileDialog> CreateSaveFileDialog(const std::string& title, const std::string& filter,
                                                  const std::string& defaultExt, const std::string& initialName = "");

} // namespace korvo
