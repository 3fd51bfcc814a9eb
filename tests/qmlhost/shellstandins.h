#pragma once

// Stand-ins for the main window and the dialer with the slots that
// main.qml's start-up calls, for tests that load the whole shell in a view.
#include <QCloseEvent>
#include <QObject>
#include <QWidget>

// Hides instead of closing while its "tray icon" is shown, as the real main
// window does, and keeps the title main.qml hands over.
class StandInMainWindow : public QWidget
{
    Q_OBJECT
public:
    bool trayVisible = true;
    QString title;

public slots:
    void modifyActionStr(const QString &, const QString &, const QString &, const QString &,
                         const QString &, const QString &windowTitle)
    {
        title = windowTitle;
    }
    QString getAgentName() { return QStringLiteral("1"); }
    void setItemCursor(QObject *, const QString &) {}
    void flashAnimate() {}
    void normalize() {}
    void showMaximizeAndResize() {}
    void resizeTo(int, int) {}
    void quitApp() {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (trayVisible) {
            hide();
            event->ignore();
        } else {
            event->accept();
        }
    }
};

// Records whether the start-up started the SIP stack.
class StandInDialer : public QObject
{
    Q_OBJECT
public:
    int restarts = 0;
    int lastPort = 0;

public slots:
    void app_restart(int port, int, int)
    {
        ++restarts;
        lastPort = port;
    }
    void querycredit() {}
    bool getEncryptEnable() { return false; }
    void setEncryptEnable(bool) {}
    void logout() {}
    void dial(const QString &, int) {}
};
