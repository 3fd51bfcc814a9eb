#include "dialerapplication.h"

#include "singleinstance.h"
#include "window.h"

#include <QDir>
#include <QMessageBox>
#include <QQuickWindow>

#ifdef ZK_HAVE_CALLENGINE
#include "callmanager.h"
#include "managerproxy.h"
#endif
#ifdef ZK_HAVE_QMLRESOURCES
#include "zkqmlresources.h"
#endif

bool registerAppResources()
{
    // The resources live in a static library; naming their initialiser here
    // keeps the linker from dropping them. A repeated registration of the same
    // tree is ignored by Qt.
    Q_INIT_RESOURCE(app);
#ifdef ZK_HAVE_QMLRESOURCES
    zkInitQmlResources();
#endif
    return true;
}

void chooseRenderer()
{
    // The window is small and mostly still, so raster drawing costs next to
    // nothing; OpenGL on the other hand maps its driver at the first window
    // even when nothing is drawn with it, and where the driver is Mesa's
    // software rasteriser (no GPU, remote and virtual displays) that alone
    // is some 50 MB resident and a quarter of a second at start.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
        qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        return;
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

namespace {
// Registered before main() runs, as well as by main() itself.
const bool resourcesRegistered = registerAppResources();
} // namespace

DialerApplication::DialerApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    m_instance = new SingleInstance(SingleInstance::defaultKey(), this);
    if (!m_instance->failure().isEmpty()) {
        // Nobody is known to run, yet the guard cannot be had: taking that
        // for a second instance would end the program without a word.
        QMessageBox::critical(nullptr, tr("Cannot start"),
                              tr("The program could not create its lock file:\n%1\n\n%2")
                                  .arg(QDir::toNativeSeparators(m_instance->lockFilePath()),
                                       m_instance->failure()));
        m_startFailed = true;
        return;
    }
#ifdef ZK_HAVE_CALLENGINE
    // Creates the CallManager; the SIP stack starts later, from the QML
    // start-up handler.
    m_engineOwner = ManagerProxy::instance();
#endif
    Window::setCheckLocalDatabase(!m_instance->isRunning());
    m_mainWindow = Window::instance();
    if (!m_mainWindow->localDataUsable()) {
        m_startFailed = true;
        return;
    }
    m_mainWindow->setVisible(true);
}

DialerApplication::~DialerApplication()
{
    shutdown();
}

bool DialerApplication::isRunning() const
{
    return m_instance->isRunning();
}

void DialerApplication::shutdown()
{
    stopEngine();
    // The window goes before the application object: it owns the QML engine,
    // whose worker and loader threads must not outlive the event loop's owner.
    if (m_mainWindow) {
        m_mainWindow = nullptr;
        Window::destroyInstance();
    }
}

void DialerApplication::stopEngine()
{
#ifdef ZK_HAVE_CALLENGINE
    if (m_engineOwner) {
        if (CallManager *manager = ManagerProxy::instance()->callManager())
            manager->app_destroy();
        m_engineOwner = nullptr;
    }
#endif
}
