// The QML view in a stand-in main window under Xvfb: its context objects,
// Qt.quit() turned into a close, and main.qml with the shipped theme.
#include "qmlapplicationviewer.h"
#include "qmlregistration.h"
#include "shellstandins.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVBoxLayout>
#include <QtTest>
#include <private/qqmlcontext_p.h>

namespace {
// Hides instead of closing while its "tray icon" is shown, as the real
// main window does.
class TrayWindow : public QWidget
{
public:
    bool trayVisible = true;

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

QStringList warnings;
QtMessageHandler previousHandler = nullptr;
void collectWarnings(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << msg;
    previousHandler(type, ctx, msg);
}

// The view laid edge to edge over the window, as the program lays it.
QmlApplicationViewer *viewFilling(QWidget &window, QObject *dialer)
{
    auto *viewer = new QmlApplicationViewer(dialer, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewer);
    return viewer;
}
} // namespace

class TestViewer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerQmlTypes(); }
    void contextPropertiesInOrder();
    void uiConstants();
    void quitClosesTheMainWindow_data();
    void quitClosesTheMainWindow();
    void mainQmlShowsThemeImages();
    void noticeWaitsWhileTheWindowIsAway_data();
    void noticeWaitsWhileTheWindowIsAway();
    void shadowsInTheView();
};

void TestViewer::contextPropertiesInOrder()
{
    TrayWindow window;
    QObject dialer;
    auto *viewer = new QmlApplicationViewer(&dialer, &window);
    QQmlContext *root = viewer->engine()->rootContext();

    const QStringList names = {"mainWindow", "app", "viewer", "Dialer", "CallManager",
                               "accountsModel", "screen", "platformWindow", "theme",
                               "inputContext", "textTranslator", "UiConstants", "locale"};
    // The root context keeps its values in the order they were first set.
    const QList<QVariant> values = QQmlContextPrivate::get(root)->propertyValues;
    QCOMPARE(values.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        const QVariant byName = root->contextProperty(names[i]);
        QVERIFY2(byName.isValid(), qPrintable(names[i]));
        QCOMPARE(values[i].value<QObject *>(), byName.value<QObject *>());
    }
    QCOMPARE(root->contextProperty("mainWindow").value<QObject *>(), &window);
    QCOMPARE(root->contextProperty("app").value<QObject *>(), qApp);
    QCOMPARE(root->contextProperty("viewer").value<QObject *>(), viewer);
    QCOMPARE(root->contextProperty("Dialer").value<QObject *>(), &dialer);
    QCOMPARE(root->contextProperty("accountsModel").value<QObject *>(), nullptr);
    QCOMPARE(root->contextProperty("screen").value<QObject *>()->metaObject()->className(),
             "MDeclarativeScreen");
    QCOMPARE(root->contextProperty("platformWindow").value<QObject *>()->metaObject()->className(),
             "MWindowState");

    // A page's own id of the same name takes precedence over the null one.
    QQmlComponent page(viewer->engine());
    page.setData("import QtQuick 2.15\nItem { property var seen: accountsModel.count\n"
                 "  ListModel { id: accountsModel; ListElement { n: 1 } } }",
                 QUrl("qrc:/test/page.qml"));
    QScopedPointer<QObject> obj(page.create());
    QVERIFY2(obj, qPrintable(page.errorString()));
    QCOMPARE(obj->property("seen").toInt(), 1);
}

void TestViewer::uiConstants()
{
    TrayWindow window;
    auto *viewer = new QmlApplicationViewer(nullptr, &window);
    QQmlComponent c(viewer->engine());
    c.setData("import QtQuick 2.15\nQtObject {\n"
              " property font title: UiConstants.TitleFont\n"
              " property font small: UiConstants.SmallTitleFont\n"
              " property int margin: UiConstants.DefaultMargin\n"
              " property color label: UiConstants.FieldLabelColor }",
              QUrl("qrc:/test/constants.qml"));
    QScopedPointer<QObject> obj(c.create());
    QVERIFY2(obj, qPrintable(c.errorString()));
    const QFont title = obj->property("title").value<QFont>();
    QCOMPARE(title.family(), QStringLiteral("Nokia Pure Text"));
    QCOMPARE(title.pixelSize(), 26);
    QCOMPARE(title.weight(), int(QFont::Bold));
    const QFont small = obj->property("small").value<QFont>();
    QCOMPARE(small.pixelSize(), 24);
    QCOMPARE(small.weight(), int(QFont::Bold));
    QCOMPARE(obj->property("margin").toInt(), 16);
    QCOMPARE(obj->property("label").value<QColor>(), QColor("#505050"));
}

void TestViewer::quitClosesTheMainWindow_data()
{
    QTest::addColumn<bool>("trayVisible");
    QTest::newRow("tray shown: window hides") << true;
    QTest::newRow("tray hidden: window closes") << false;
}

void TestViewer::quitClosesTheMainWindow()
{
    QFETCH(bool, trayVisible);
    TrayWindow window;
    window.trayVisible = trayVisible;
    window.setAttribute(Qt::WA_QuitOnClose, false);
    auto *viewer = new QmlApplicationViewer(nullptr, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(viewer);
    window.resize(260, 590);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
    QQmlComponent c(viewer->engine());
    c.setData("import QtQuick 2.15\nItem { function quitNow() { Qt.quit() } }",
              QUrl("qrc:/test/quit.qml"));
    QScopedPointer<QObject> obj(c.create());
    QVERIFY2(obj, qPrintable(c.errorString()));
    QMetaObject::invokeMethod(obj.data(), "quitNow");
    QTRY_VERIFY(!window.isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(aboutToQuit.count(), 0);
    // The viewer's own close reports the window's answer.
    window.show();
    QCOMPARE(viewer->close(), !trayVisible);
}

void TestViewer::mainQmlShowsThemeImages()
{
    StandInMainWindow window;
    StandInDialer dialer;
    auto *viewer = viewFilling(window, &dialer);
    window.resize(260, 590);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    warnings.clear();
    previousHandler = qInstallMessageHandler(collectWarnings);
    viewer->setSource(QUrl("qrc:/qml/zk/vudededider/main.qml"));
    QCOMPARE(viewer->status(), QQuickWidget::Ready);
    QQuickItem *root = viewer->rootObject();
    QVERIFY(root);
    // The start-up starts the SIP stack on the standard port.
    QCOMPARE(dialer.restarts, 1);
    QCOMPARE(dialer.lastPort, 5060);
    // The root follows the view, whatever size main.qml declares.
    QTRY_COMPARE(QSize(int(root->width()), int(root->height())), viewer->size());

    QList<QQuickItem *> themed;
    for (QQuickItem *item : root->findChildren<QQuickItem *>()) {
        const QUrl source = item->property("source").toUrl();
        if (source.scheme() == QLatin1String("image") && source.host() == QLatin1String("theme"))
            themed << item;
    }
    QVERIFY(!themed.isEmpty());
    for (QQuickItem *item : themed) {
        // Image.Ready is 1
        QTRY_COMPARE_WITH_TIMEOUT(item->property("status").toInt(), 1, 10000);
        QVERIFY(item->property("sourceSize").toSize().width() > 0);
    }
    QCoreApplication::processEvents();
    qInstallMessageHandler(previousHandler);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));

    // The default background is drawn: the middle of the view is not the
    // transparent clear colour.
    const QImage frame = viewer->grabFramebuffer();
    QVERIFY(!frame.isNull());
    QVERIFY(qAlpha(frame.pixel(frame.width() / 2, frame.height() / 4)) > 0);
}

void TestViewer::noticeWaitsWhileTheWindowIsAway_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("closed to the tray by the title bar's close button") << "closeButtonArea";
    QTest::newRow("hidden to the tray by the title bar's minimise button") << "minimizeButtonArea";
}

// A word the program tells while its window is in the tray waits there: it
// is still up when the window shows again, and goes once it has been seen
// for its time. The view's own window, which the notice asks whether it can
// be seen, goes out of sight with the main window.
void TestViewer::noticeWaitsWhileTheWindowIsAway()
{
    QFETCH(QString, button);
    StandInMainWindow window;
    window.setAttribute(Qt::WA_QuitOnClose, false);
    StandInDialer dialer;
    auto *viewer = viewFilling(window, &dialer);
    window.resize(260, 590);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    viewer->setSource(QUrl("qrc:/qml/zk/vudededider/main.qml"));
    QCOMPARE(viewer->status(), QQuickWidget::Ready);
    QQuickItem *root = viewer->rootObject();
    QVERIFY(root);
    QTRY_COMPARE(QSize(int(root->width()), int(root->height())), viewer->size());
    auto *notice = root->property("notice").value<QQuickItem *>();
    QVERIFY(notice);
    // Long enough to see the notice unroll; short enough to wait out
    // several times over.
    const int wordMs = 500;
    root->setProperty("noticeMs", wordMs);
    const QString word = QStringLiteral("The phone book could not be loaded.");

    auto *hit = root->findChild<QQuickItem *>(button);
    QVERIFY2(hit, qPrintable(button));
    QTRY_VERIFY(hit->isVisible() && hit->width() > 0);
    const QPointF centre(hit->width() / 2, hit->height() / 2);
    QTest::mouseClick(viewer, Qt::LeftButton, Qt::NoModifier, hit->mapToScene(centre).toPoint());
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(viewer->quickWindow()->visibility(), QWindow::Hidden);

    QVERIFY(QMetaObject::invokeMethod(root, "tell", Q_ARG(QVariant, word), Q_ARG(QVariant, false)));
    QCOMPARE(root->property("noticeText").toString(), word);
    // Several times the word's time, in the tray.
    QTest::qWait(4 * wordMs);
    QCOMPARE(root->property("noticeText").toString(), word);

    // Shown again from the tray: the word is there to be read.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(viewer->quickWindow()->visibility(), QWindow::Windowed);
    QTRY_VERIFY_WITH_TIMEOUT(notice->height() > 20, 5000);
    // Then it goes by itself, once seen for its time.
    QTRY_COMPARE_WITH_TIMEOUT(root->property("noticeText").toString(), QString(), 10 * wordMs);
    QTRY_COMPARE_WITH_TIMEOUT(notice->height(), 0.0, 5000);
}

// The view inside the main window draws the pages' shadows, also on the
// raster renderer the program uses (this case runs once more with it).
void TestViewer::shadowsInTheView()
{
    StandInMainWindow window;
    auto *viewer = viewFilling(window, nullptr);
    window.resize(200, 200);
    QTemporaryDir dir;
    QFile page(dir.filePath("page.qml"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("import QtQuick 2.15\nimport Qt.labs.Mx 1.0 as Mx\n"
               "Rectangle { color: 'white'\n"
               "  Mx.DropShadow { anchors.fill: box; source: box; blurRadius: 0; color: '#0000ff';"
               " offset: Qt.point(10, 10) }\n"
               "  Rectangle { id: box; x: 20; y: 20; width: 40; height: 40; color: '#ff0000' } }\n");
    page.close();
    viewer->setSource(QUrl::fromLocalFile(page.fileName()));
    QCOMPARE(viewer->status(), QQuickWidget::Ready);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE_WITH_TIMEOUT(QColor(viewer->grabFramebuffer().pixel(65, 65)), QColor(Qt::blue), 10000);
    const QImage frame = viewer->grabFramebuffer();
    QCOMPARE(QColor(frame.pixel(25, 25)), QColor(Qt::red));
    QCOMPARE(QColor(frame.pixel(75, 75)), QColor(Qt::white));
}

QTEST_MAIN(TestViewer)
#include "tst_viewer.moc"
