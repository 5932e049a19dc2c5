#pragma once
#include <exception>
#include <functional>
#include <string>

class QApplication;
class QTranslator;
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
    // Loads Qt's Portuguese (Brazil) texts once; CreateHandle calls it.
    void InstallTranslations();
    bool Translated() const;  // the texts were found and are in use
    // The caption of messages that name no kind.
    std::string Title = "KORVO";
    QWidget* Handle() const { return handle_; }
    // The window the user works in: the modal one, else the active one, else
    // the last shown window of the module; the hidden window when none shows.
    QWidget* ActiveWindow() const;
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
    QTranslator* translator_ = nullptr;
    ExceptionHandler onException_;
};

TApplication& Application();

} // namespace korvo
