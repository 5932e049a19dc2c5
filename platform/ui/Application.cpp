#include "ui/Application.h"
#include "core/Exceptions.h"

#include <QApplication>
#include <QWidget>

#include <clocale>
#include <cstdio>

namespace korvo {

TApplication& TApplication::Instance()
{
    static TApplication app;
    return app;
}

TApplication& Application() { return TApplication::Instance(); }

void TApplication::EnsureQt()
{
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "korvo_fiscal";
    static char* argv[] = {name, nullptr};
    ownQt_ = new QApplication(argc, argv);
    // Qt adopts the environment's locale; numbers exchanged as text must not follow it.
    std::setlocale(LC_NUMERIC, "C");
}

void TApplication::CreateHandle()
{
    EnsureQt();
    if (handle_) return;
    handle_ = new QWidget(nullptr, Qt::Window);
    handle_->setObjectName("Application");
    handle_->setAttribute(Qt::WA_DontShowOnScreen, true);
}

void TApplication::HandleException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        if (onException_) {
            try {
                onException_(e);
            } catch (const std::exception& inner) {
                std::fprintf(stderr, "korvo_fiscal: %s\n", inner.what());
            }
        } else {
            std::fprintf(stderr, "korvo_fiscal: %s\n", e.what());
        }
    } catch (...) {
        std::fprintf(stderr, "korvo_fiscal: unknown error\n");
    }
}

void TApplication::Guard(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TApplication::ProcessMessages()
{
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void TApplication::Shutdown()
{
    delete handle_;
    handle_ = nullptr;
    onException_ = nullptr;
    if (ownQt_) {
        delete ownQt_;
        ownQt_ = nullptr;
    }
}

} // namespace korvo
