#pragma once
#include <QWidget>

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

protected:
    // Called when the window is about to close; may change the action.
    virtual void FormClose(TCloseAction& action) {}
    void closeEvent(QCloseEvent* event) override;

private:
    QEventLoop* loop_ = nullptr;
    int modalResult_ = mrNone;
};

} // namespace korvo
