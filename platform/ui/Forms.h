#pragma once
#include <QWidget>

#include <deque>
#include <functional>
#include <string>

class QEventLoop;

namespace korvo {

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                    mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11 };

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// A window: owned by its owner (the application's hidden window when none is
// given), shown modally or not. The Qt object name is the window's name.
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* owner = nullptr, const char* name = nullptr);
    ~TForm() override;

    void SetCaption(const std::string& caption);
    std::string Caption() const;

    int ShowModal();   // runs until the window closes; returns its modal result
    void Show();
    bool IsModal() const { return loop_ != nullptr; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result);  // a non-zero result closes a modal window
    void Release();                   // frees the window once control returns to the event loop
    void Close() { close(); }
    // Keeps the window on the screen it shows on, no larger than it (down to its minimum size).
    void FitToScreen();
    // Centres the window over another one (the screen when that one does not show).
    void CenterOn(QWidget* other);

    // The window sees every key of its controls first (FormKeyPress).
    bool KeyPreview = false;
    // The control that has (or will get) the focus in this window; null for none.
    QWidget* ActiveControl() const;
    void SetActiveControl(QWidget* control);
    void SelectNextControl();  // the next control in tab order

    // Tests: each ShowModal takes the next queued script and runs it once the
    // modal loop runs; the script acts on the window and closes it.
    static void QueueModalScript(std::function<void(TForm&)> script);
    static void ClearModalScripts();
    static size_t PendingModalScripts();

protected:
    // Called when the window is about to close; may change the action.
    virtual void FormClose(TCloseAction& action) {}
    virtual void FormShow() {}
    virtual void FormActivate() {}
    // key is a character ('\r' for Enter, 27 for Escape); setting it to 0 swallows it.
    virtual void FormKeyPress(char& key) {}
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QEventLoop* loop_ = nullptr;
    int modalResult_ = mrNone;
    bool activated_ = false;
    bool filterInstalled_ = false;
    bool fitted_ = false;
    void PlaceOnFirstShow();
    static std::deque<std::function<void(TForm&)>>& Scripts();
};

// Enter as the base windows take it: in a data grid the next column (from the
// last back to the first), in a multi-line text the key goes on, elsewhere the
// key is swallowed and the focus moves to the next control.
void EnterMovesFocus(TForm& form, char& key);

} // namespace korvo
