// QML test runner: runs TestCase files under the program's own QML
// registrations, theme image provider and context objects.
//
//   qmltests [-engine fake|scripted|real] [-fakeweb] [-canary <text>]
//            -input <file or directory> [QtQuickTest options]
//
// Each test file's root context carries `mainWindow` (FakeMainWindow; its
// recorded calls are mainWindow.recorder.calls) and the real screen,
// platformWindow, theme, inputContext, textTranslator, UiConstants and
// locale objects. "qrc:/qml/zk/vudededider/..." is compiled in. `Dialer` and
// `CallManager` depend on -engine:
//   fake      (default) FakeDialer: Dialer.calls, Dialer.setResult(name,
//             value); FakeCallManager: CallManager.emitRegStateChanged(code)
//             and friends. Fresh fakes for each test file.
//   scripted  ScriptedDialer: Dialer.calls as objects, Dialer.probes1/2 as
//             the latency figures; CallManager is the recording fake.
//   real      the engine's own QMLDialer and CallManager, as the program
//             publishes them, on a null sound device (no SIP stack runs
//             until a test starts it).
// -fakeweb starts tools/fakeweb, points the service hosts at it, keeps the
// offline storage under $ZK_TEST_TMP and publishes `testHelper`.
// -canary fails the run when the text shows up, raw or percent-encoded, in
// any debug line; testHelper.canary hands it to the tests.

#include "fakes.h"
#include "mdeclarativeimageprovider.h"
#include "qmlapplicationviewer.h"
#include "qmlregistration.h"
#include "testhelper.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QQmlEngine>
#include <QtQuickTest/private/quicktestresult_p.h>
#include <QtQuickTest/quicktest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#ifdef ZK_HAVE_CALLENGINE
#include "callmanager.h"
#include "managerproxy.h"
#include "qmldialer.h"
#endif

void FakeMainWindow::closeEvent(QCloseEvent *event)
{
    rec("close");
    QWidget::hide();
    event->ignore();
}

QVariant FakeMainWindow::rec(const char *name, const QVariantList &args, const QVariant &fallback)
{
    return m_recorder->record(name, args, fallback);
}

namespace {

enum class Engine { Fake, Scripted, Real };

struct RunnerOptions
{
    Engine engine = Engine::Fake;
    bool fakeWeb = false;
    QString canary;
    bool canaryGiven = false;
};

// Takes the runner's own options out of argv; the rest goes to QtQuickTest.
// Returns false on a malformed option.
bool takeRunnerOptions(int &argc, char **argv, RunnerOptions &out)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!std::strcmp(arg, "-engine") && i + 1 < argc) {
            const char *value = argv[++i];
            if (!std::strcmp(value, "fake"))
                out.engine = Engine::Fake;
            else if (!std::strcmp(value, "scripted"))
                out.engine = Engine::Scripted;
            else if (!std::strcmp(value, "real"))
                out.engine = Engine::Real;
            else {
                fprintf(stderr, "-engine takes fake, scripted or real, not \"%s\"\n", value);
                return false;
            }
        } else if (!std::strcmp(arg, "-fakeweb")) {
            out.fakeWeb = true;
        } else if (!std::strcmp(arg, "-canary") && i + 1 < argc) {
            // Test files are UTF-8 and so is the text handed over by ctest.
            out.canary = QString::fromUtf8(argv[++i]);
            out.canaryGiven = true;
            if (out.canary.isEmpty()) {
                fprintf(stderr, "-canary needs a non-empty text\n");
                return false;
            }
        } else if (!std::strcmp(arg, "-engine") || !std::strcmp(arg, "-canary")) {
            fprintf(stderr, "%s needs a value\n", arg);
            return false;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return true;
}

class QmlTestSetup : public QObject
{
    Q_OBJECT
public:
    QmlTestSetup(const RunnerOptions &options, const QString &controlUrl,
                 const QString &storagePath)
        : m_options(options)
        , m_controlUrl(controlUrl)
        , m_storagePath(storagePath)
        , m_networkFactory(controlUrl)
    {
    }

public slots:
    void applicationAvailable() { registerQmlTypes(); }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // The test logger takes over the message handler when logging starts
        // and passes nothing on; the first TestCase would start it after this
        // point, so start it now and keep the capture on top of it for every
        // line of every file.
        QuickTestResult().startLogging();
        DebugCapture::install();
        engine->addImageProvider(QStringLiteral("theme"), new MDeclarativeImageProvider);
        // Fresh fakes per test file, so recordings never leak between files.
        m_mainWindow.reset(new FakeMainWindow);
        QObject *callManager = nullptr;
        QObject *dialer = nullptr;
        if (m_options.engine == Engine::Real) {
#ifdef ZK_HAVE_CALLENGINE
            dialer = QMLDialer::instance(qApp);
            callManager = ManagerProxy::instance()->callManager();
#endif
        } else {
            callManager = new FakeCallManager(m_mainWindow.get());
            if (m_options.engine == Engine::Scripted)
                dialer = new ScriptedDialer(m_mainWindow.get());
            else
                dialer = new FakeDialer(callManager, m_mainWindow.get());
        }
        auto *viewer = new QObject(m_mainWindow.get());
        viewer->setObjectName(QStringLiteral("viewer"));
        QmlApplicationViewer::publishContextObjects(
            engine, QmlApplicationViewer::contextProperties(m_mainWindow.get(), viewer, dialer,
                                                            callManager));
        if (m_options.fakeWeb) {
            engine->setNetworkAccessManagerFactory(&m_networkFactory);
            engine->setOfflineStoragePath(m_storagePath);
            engine->rootContext()->setContextProperty(
                QStringLiteral("testHelper"),
                new TestHelper(engine, m_controlUrl, m_storagePath, m_mainWindow.get()));
        }
    }

    void cleanupTestCase() { m_mainWindow.reset(); }

private:
    const RunnerOptions m_options;
    const QString m_controlUrl;
    const QString m_storagePath;
    StallingNetworkAccessFactory m_networkFactory;
    std::unique_ptr<FakeMainWindow> m_mainWindow;
};

} // namespace

int main(int argc, char **argv)
{
    DebugCapture::install();

    RunnerOptions options;
    if (!takeRunnerOptions(argc, argv, options))
        return 2;
    if (options.canaryGiven)
        DebugCapture::setSecret(options.canary);

    if (options.engine == Engine::Real) {
#ifdef ZK_HAVE_CALLENGINE
        CallManager::setUseNullSoundDevice(true);
#else
        fprintf(stderr, "-engine real: the call engine is not built into this runner\n");
        return 2;
#endif
    }

    // A widget application: the main window fake is a widget and the input
    // context reads the focus widget and the clipboard.
    QApplication app(argc, argv);

    // Started before any type is registered: the service hosts read the
    // environment it sets.
    FakeWeb web;
    QString storagePath;
    if (options.fakeWeb) {
        if (!web.start(QStringLiteral(ZK_FAKEWEB)))
            return 2;
        const QByteArray tmp = qgetenv("ZK_TEST_TMP");
        storagePath = (tmp.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(tmp)) +
                      QStringLiteral("/offline-storage");
        QDir().mkpath(storagePath);
    }

    int rc;
    {
        QmlTestSetup setup(options, web.controlUrl(), storagePath);
        rc = quick_test_main_with_setup(argc, argv, "qmltests", nullptr, &setup);
    }

#ifdef ZK_HAVE_CALLENGINE
    if (options.engine == Engine::Real) {
        if (CallManager *m = ManagerProxy::instance()->callManager())
            m->app_destroy();
    }
#endif

    if (DebugCapture::seenSecret()) {
        fprintf(stderr, "FAIL: the canary text reached the debug output\n");
        rc = 1;
    }
    return rc;
}

#include "main.moc"
