#include "dialerapplication.h"

#include <QMessageBox>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    registerAppResources();
    chooseRenderer();
    DialerApplication app(argc, argv);
    if (app.startFailed()) {
        app.shutdown();
        return 1;
    }

    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        QMessageBox::critical(nullptr, QObject::tr("Systray"),
                              QObject::tr("I couldn't detect any system tray on this system."),
                              QMessageBox::Ok, QMessageBox::NoButton);
        app.shutdown();
        return 1;
    }
    QApplication::setQuitOnLastWindowClosed(false);

    // A second instance has built itself like the first; it leaves without an
    // event loop and sends nothing to the first one.
    if (!app.isRunning())
        app.exec();
    app.shutdown();
    return 0;
}
