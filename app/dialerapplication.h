#ifndef DIALERAPPLICATION_H
#define DIALERAPPLICATION_H

#include <QApplication>

class ManagerProxy;
class SingleInstance;
class Window;

// Registers the compiled-in resources; registering them again has no effect.
bool registerAppResources();

// Chooses how the user interface is drawn; must run before the application
// object exists. Unless the user has chosen through Qt's own variables
// (QT_QUICK_BACKEND, QT_XCB_GL_INTEGRATION), the interface is drawn by Qt
// Quick's raster renderer and no OpenGL library is loaded.
void chooseRenderer();

// The application object: holds the single-instance guard, brings up the
// call-engine owner and the main window (and with it the QML user
// interface), and stops them again in shutdown().
class DialerApplication : public QApplication
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected CONSTANT)
public:
    DialerApplication(int &argc, char **argv);
    ~DialerApplication() override;

    bool isConnected() const { return m_isConnected; }

    // True when another instance of this program runs for this user.
    bool isRunning() const;
    // True when start-up could not go on (the lock or the local database
    // could not be had); the user has been told why.
    bool startFailed() const { return m_startFailed; }

    // Stops what start-up began: the SIP stack (when there is an engine) and
    // the main window with the QML engine and its threads. Every way out of
    // the program calls it before the application object goes.
    void shutdown();

private:
    void stopEngine();

    bool m_isConnected = false;
    bool m_startFailed = false;
    Window *m_mainWindow = nullptr;
    ManagerProxy *m_engineOwner = nullptr;
    SingleInstance *m_instance = nullptr;
};

#endif // DIALERAPPLICATION_H
