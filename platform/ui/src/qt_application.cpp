// The Qt application object behind the layer, made on first use, and the screen's size.
#include "qt_application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSize>

#include "ui/exception.h"

namespace kobel::ui {
void ensureQtApplication()
{
    if (QCoreApplication::instance() != nullptr) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
            throw IInvalidRequest("the program runs a Qt application without widgets");
        return;
    }
    // Qt keeps references to argc and argv for the application's life.
    static int argc = 1;
    static char name[] = "kobel";
    static char* argv[] = {name, nullptr};
    // Deliberately never deleted: windows of static objects may outlive main().
    static QApplication* application = new QApplication(argc, argv);
    // The layer decides when the loop ends (ICurrentApplication), not Qt.
    application->setQuitOnLastWindowClosed(false);
}

QSize screenSize()
{
    ensureQtApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

}  // namespace kobel::ui
