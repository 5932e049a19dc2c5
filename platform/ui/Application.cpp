#include "ui/Application.h"
#include "core/Exceptions.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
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

void TApplication::InstallTranslations()
{
    if (translator_) return;
    // Qt's own dialogs, calendar and buttons speak the users' language, whatever the host's locale.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    translator_ = new QTranslator(QCoreApplication::instance());
    if (translator_->load(QLocale(QLocale::Portuguese, QLocale::Brazil), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator_);
    else
        std::fprintf(stderr, "korvo_fiscal: Qt translations for pt_BR not found (qt6-translations-l10n)\n");
}

bool TApplication::Translated() const { return translator_ && !translator_->isEmpty(); }

void TApplication::CreateHandle()
{
    EnsureQt();
    InstallTranslations();
    if (handle_) return;
    handle_ = new QWidget(nullptr, Qt::Window);
    handle_->setObjectName("Application");
    handle_->setAttribute(Qt::WA_DontShowOnScreen, true);
}

QWidget* TApplication::ActiveWindow() const
{
    auto shown = [](QWidget* w) { return w && w->isVisible() && !w->testAttribute(Qt::WA_DontShowOnScreen); };
    if (QWidget* w = QApplication::activeModalWidget(); shown(w)) return w;
    if (QWidget* w = QApplication::activeWindow(); shown(w)) return w;
    QWidget* last = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (shown(w) && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)) last = w;
    // the modal one shown last wins when none is active (no window manager)
    for (QWidget* w : QApplication::topLevelWidgets())
        if (shown(w) && w->isModal()) last = w;
    return last ? last : handle_;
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
    if (translator_) {
        QCoreApplication::removeTranslator(translator_);
        delete translator_;
        translator_ = nullptr;
    }
    if (ownQt_) {
        delete ownQt_;
        ownQt_ = nullptr;
    }
}

} // namespace korvo
