#pragma once
#include <exception>
#include <functional>

class QApplication;
class QWidget;

namespace korvo {

// The application object of the module. The host need not be a Qt program:
// when the process has no Qt application object, one is created here.
class TApplication {
public:
    static TApplication& Instance();

    void EnsureQt();                 // creates the Qt application when missing
    bool OwnsQtApplication() const { return ownQt_ != nullptr; }

    void CreateHandle();             // the hidden owner window of every form
    QWidget* Handle() const { return handle_; }
    bool HandleAllocated() const { return handle_ != nullptr; }

    // Application-wide exception handler; the silent abort never reaches it.
    using ExceptionHandler = std::function<void(const std::exception&)>;
    void SetOnException(ExceptionHandler handler) { onException_ = std::move(handler); }
    bool HasOnException() const { return static_cast<bool>(onException_); }
    void HandleException(std::exception_ptr error);
    // Runs a handler and routes what escapes it to HandleException.
    void Guard(const std::function<void()>& handler);

    // Lets queued events (timers, posted closes) run.
    void ProcessMessages();

    // Frees the hidden window, and the Qt application when it was created here.
    void Shutdown();

private:
    TApplication() = default;
    QApplication* ownQt_ = nullptr;
    QWidget* handle_ = nullptr;
    ExceptionHandler onException_;
};

TApplication& Application();

} // namespace korvo
