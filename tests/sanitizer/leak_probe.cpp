// Leaks one block on purpose from a timer callback of the event loop and
// exits normally: the leak check, with the suite's suppressions, must still
// report it, though every frame below the callback is Qt's or GLib's.
#include <QApplication>
#include <QTimer>

namespace {
// volatile: the allocation and the dropping of its only pointer both happen.
char* volatile held = nullptr;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTimer::singleShot(0, &app, [] {
        held = new char[4096];
        held = nullptr;
        QCoreApplication::quit();
    });
    return app.exec();
}
