// QML test runner: runs TestCase files under the program's own QML
// registrations, theme image provider and context objects, with recording
// fakes of the main window, the dialer and the call manager.
//
//   qmltests -input <file or directory> [QtQuickTest options]
//
// Each test file's root context carries `mainWindow` (FakeMainWindow; its
// recorded calls are mainWindow.recorder.calls), `Dialer` (FakeDialer:
// Dialer.calls, Dialer.setResult(name, value)) and `CallManager`
// (FakeCallManager: CallManager.emitRegStateChanged(code) and friends),
// plus the real screen, platformWindow, theme, inputContext, textTranslator,
// UiConstants and locale objects. "qrc:/qml/zk/vudededider/..." is
// compiled in. Each test file gets fresh fakes.

#include "fakes.h"
#include "mdeclarativeimageprovider.h"
#include "qmlapplicationviewer.h"
#include "qmlregistration.h"

#include <QApplication>
#include <QCloseEvent>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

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

class QmlTestSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable() { registerQmlTypes(); }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImageProvider(QStringLiteral("theme"), new MDeclarativeImageProvider);
        // Fresh fakes per test file, so recordings never leak between files.
        m_mainWindow.reset(new FakeMainWindow);
        auto *callManager = new FakeCallManager(m_mainWindow.get());
        auto *dialer = new FakeDialer(callManager, m_mainWindow.get());
        auto *viewer = new QObject(m_mainWindow.get());
        viewer->setObjectName(QStringLiteral("viewer"));
        QmlApplicationViewer::publishContextObjects(
            engine, QmlApplicationViewer::contextProperties(m_mainWindow.get(), viewer, dialer,
                                                            callManager));
    }

    void cleanupTestCase() { m_mainWindow.reset(); }

private:
    std::unique_ptr<FakeMainWindow> m_mainWindow;
};

int main(int argc, char **argv)
{
    // A widget application: the main window fake is a widget and the input
    // context reads the focus widget and the clipboard.
    QApplication app(argc, argv);
    QmlTestSetup setup;
    return quick_test_main_with_setup(argc, argv, "qmltests", nullptr, &setup);
}

#include "main.moc"
