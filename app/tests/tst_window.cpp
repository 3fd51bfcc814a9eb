// The application object and the main window in a real X session with a tray
// host: geometry and flags, the tray icon and its menu, the settings store,
// the public slots, and saving a recording.
#include "dialerapplication.h"
#include "window.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QQuickItem>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <unistd.h>

// Lets the activation reason travel inside a QVariant, so the QSignalSpy in trayClicks can record
// and read the arguments of QSystemTrayIcon::activated; initTestCase also registers the type at
// run time.
Q_DECLARE_METATYPE(QSystemTrayIcon::ActivationReason)

namespace {

// Timeout in milliseconds for every QTRY_*_WITH_TIMEOUT wait here, because the tray host, the
// balloon and the window manager all answer asynchronously.
const int patience = 20000;

// Returns a new settings object that the caller owns; the helpers below wrap it in unique_ptr, so
// each read or write opens the store and drops it again.
QSettings *agentStore()
{
    return new QSettings(QStringLiteral("Zorvik Phone"), QStringLiteral("Agent"));
}

// Reads a key inside the AgentName group; a missing key yields an invalid QVariant, whose
// toString() is an empty string.
QVariant stored(const QString &key)
{
    std::unique_ptr<QSettings> s(agentStore());
    return s->value(QStringLiteral("AgentName/") + key);
}

// An invalid value removes the key instead of writing it. This lets data rows tell "missing" apart
// from "empty", since QVariant(QString()) is valid and is written as an empty string.
void store(const QString &key, const QVariant &value)
{
    std::unique_ptr<QSettings> s(agentStore());
    if (value.isValid())
        s->setValue(QStringLiteral("AgentName/") + key, value);
    else
        s->remove(QStringLiteral("AgentName/") + key);
}

// Matches the balloon by class name through inherits(), because its type is not public API;
// returns the first visible one, or null when none is up.
QWidget *shownBalloon()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QBalloonTip") && w->isVisible())
            return w;
    return nullptr;
}

bool balloonShown()
{
    return shownBalloon() != nullptr;
}

// Clicks with the real pointer of the X server, as a user would.
void xclick(const QPoint &at, const QString &button, int count = 1)
{
    // Builds one xdotool command that moves the pointer and then clicks; for example (1890, 12)
    // with button "1" and count 2 gives: mousemove 1890 12 click --repeat 2 --delay 60 1.
    QStringList args{QStringLiteral("mousemove"), QString::number(at.x()),
                     QString::number(at.y()), QStringLiteral("click")};
    // Repeats are spaced 60 ms apart; a single click leaves these options out.
    if (count > 1)
        args << QStringLiteral("--repeat") << QString::number(count) << QStringLiteral("--delay")
             << QStringLiteral("60");
    args << button;
    // A failing QCOMPARE here returns only from this helper, not from the calling test, but the
    // test is still marked as failed.
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
}

// Acts on the next modal dialog from inside its own event loop, where the
// test's code cannot run.
// WCAG contrast ratio of two opaque colours.
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance, weighting the linearised red, green and blue channels.
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) {
            // Linearises one sRGB channel given in the range 0..1; values at or below the
            // threshold are on the linear segment.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Ranges from 1 for equal colours to 21 for white against black: (1 + 0.05) / (0 + 0.05) = 21.
    // Because the lighter luminance always goes on top, the order of the arguments does not
    // matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a widget shows at a point: its own painting over black, as an
// unpainted window shows on the screen.
QColor shownAt(const QImage &image, const QPoint &p)
{
    const QColor c = image.pixelColor(p);
    // Premultiplies by alpha, which is the same as compositing over black: a fully transparent
    // pixel comes out black, and white at alpha 0.5 comes out as 0.5 grey.
    return QColor::fromRgbF(c.redF() * c.alphaF(), c.greenF() * c.alphaF(), c.blueF() * c.alphaF());
}

// Polls every 50 ms for the active modal widget and passes it to the callback. Because a QTimer
// also fires inside the nested event loop that a modal exec() runs, the handler can act while the
// blocking call that opened the dialog has not returned. The callback returns false to be polled
// again (wrong kind of dialog, or not ready yet) and true once it is done, which sets handled and
// stops the timer. The timer is a member, so it stops when the handler goes out of scope.
class ModalHandler : public QObject
{
public:
    explicit ModalHandler(std::function<bool(QWidget *)> handle) : m_handle(std::move(handle))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && m_handle(modal)) {
                handled = true;
                m_timer.stop();
            }
        });
        m_timer.start(50);
    }
    // Set only from the timer callback on the GUI thread; tests read it once the blocking call
    // returns, or poll it with QTRY.
    bool handled = false;

private:
    std::function<bool(QWidget *)> m_handle;
    QTimer m_timer;
};

} // namespace

// QtTest runs the private slots in the order they are declared, and they share one window and one
// tray icon. Some slots rely on that order: settingsSlots runs after seedSettings has reset the
// store, and quitApp must come last because it ends the event loop. A test that leaves the window
// hidden or moved can therefore affect the ones after it.
class TestWindow : public QObject
{
    Q_OBJECT
    Window *window = nullptr;
    // Looked up once by object name; reloadRetitlesAndKeepsOneTrayIcon later checks that a reload
    // still leaves exactly one such child.
    QSystemTrayIcon *tray = nullptr;
    // Looks the action up by object name among the window's descendants; a name that matches
    // nothing gives null, and the call chained after it would then crash.
    QAction *action(const char *name) { return window->findChild<QAction *>(name); }
    QMenu *menu() { return tray->contextMenu(); }
    // Where the start-up balloon showed.
    QRect startBalloon;

private slots:
    // Waits for the window and for the start-up balloon, and records the balloon's geometry at
    // once, because the balloon may have closed by the time startBalloonAtTrayIcon runs.
    void initTestCase()
    {
        qRegisterMetaType<QSystemTrayIcon::ActivationReason>();
        window = Window::instance();
        tray = window->findChild<QSystemTrayIcon *>(QStringLiteral("trayIcon"));
        QVERIFY(tray);
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(balloonShown(), patience);
        startBalloon = shownBalloon()->frameGeometry();
    }

    // The balloon points at the icon in the tray, not at the corner where
    // the icon stood before the tray host took it.
    void startBalloonAtTrayIcon()
    {
        // The harness's tray host stands at the top right of the screen.
        QTRY_VERIFY_WITH_TIMEOUT(tray->geometry().center().x() >
                                     QGuiApplication::primaryScreen()->geometry().center().x(),
                                 patience);
        const QRect icon = tray->geometry();
        // Grows the balloon's rectangle by 3 pixels on every side, so an icon centre lying on the
        // balloon's edge still counts as inside.
        QVERIFY2(startBalloon.adjusted(-3, -3, 3, 3).contains(icon.center()),
                 qPrintable(QStringLiteral("balloon at %1,%2 %3x%4, tray icon at %5,%6 %7x%8")
                                .arg(startBalloon.x()).arg(startBalloon.y())
                                .arg(startBalloon.width()).arg(startBalloon.height())
                                .arg(icon.x()).arg(icon.y()).arg(icon.width()).arg(icon.height())));
    }

    void applicationObject()
    {
        // Null when the running QApplication is not a DialerApplication, which the QVERIFY then
        // reports before any property access.
        auto *app = qobject_cast<DialerApplication *>(qApp);
        QVERIFY(app);
        QCOMPARE(app->property("isConnected"), QVariant(false));
        // Checks the meta-object itself: the property must have a READ accessor and no WRITE
        // accessor, so it is read-only from QML as well as from C++.
        const QMetaProperty p = app->metaObject()->property(
            app->metaObject()->indexOfProperty("isConnected"));
        QVERIFY(p.isReadable() && !p.isWritable());
        QVERIFY(!app->isRunning());
        QCOMPARE(Window::instance(), window);
        // The expected name is the test executable's own name, not a fixed product name.
        QCOMPARE(window->getApplicationName(), QStringLiteral("tst_window"));
        QCOMPARE(window->getVersionCode(), 1);
    }

    void resourcesRegisterOnce()
    {
        // A second registration must also report success, and the resource must then load as a
        // 65x65 image.
        QVERIFY(registerAppResources());
        QVERIFY(registerAppResources());
        const QImage icon(QStringLiteral(":/images/36.png"));
        QCOMPARE(icon.size(), QSize(65, 65));
    }

    void settingsSeededAtStart()
    {
        // Nothing was stored before this process started.
        const QString file = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
                             QStringLiteral("/Zorvik Phone/Agent.conf");
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QCOMPARE(stored("name").toString(), QStringLiteral("1"));
        QCOMPARE(stored("language").toString(), QStringLiteral("auto"));
    }

    // The rows "missing" and "empty" both seed the defaults "1" and "auto". Values that are
    // already stored are kept, and each key is seeded independently of the other.
    void seedSettings_data()
    {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("language");
        QTest::addColumn<QString>("seededName");
        QTest::addColumn<QString>("seededLanguage");
        QTest::newRow("missing") << QVariant() << QVariant() << "1"
                                 << "auto";
        QTest::newRow("empty") << QVariant(QString()) << QVariant(QString()) << "1"
                               << "auto";
        QTest::newRow("kept") << QVariant("42") << QVariant("qml_de") << "42"
                              << "qml_de";
        QTest::newRow("name only") << QVariant("7") << QVariant() << "7"
                                   << "auto";
        QTest::newRow("language only") << QVariant() << QVariant("qml_fr_FR") << "1"
                                       << "qml_fr_FR";
    }

    void seedSettings()
    {
        QFETCH(QVariant, name);
        QFETCH(QVariant, language);
        QFETCH(QString, seededName);
        QFETCH(QString, seededLanguage);
        store("name", name);
        store("language", language);
        // Seeding runs again while the window is up; the getters below must reflect the store at
        // once.
        Window::seedSettings();
        QCOMPARE(stored("name").toString(), seededName);
        QCOMPARE(stored("language").toString(), seededLanguage);
        QCOMPARE(window->getAgentName(), seededName);
        QCOMPARE(window->getLanguage(), seededLanguage);
    }

    // getAgentName is expected to read the store on every call: with the key removed it falls back
    // to "1", and once "315" is written it returns that immediately, without seeding again.
    void settingsSlots()
    {
        store("name", QVariant());
        QCOMPARE(window->getAgentName(), QStringLiteral("1"));
        store("name", QStringLiteral("315"));
        QCOMPARE(window->getAgentName(), QStringLiteral("315"));

        window->setLanguage(QStringLiteral("qml_zh_CN"));
        QCOMPARE(stored("language").toString(), QStringLiteral("qml_zh_CN"));
        QCOMPARE(window->getLanguage(), QStringLiteral("qml_zh_CN"));
        window->setLanguage(QStringLiteral("auto"));
        QCOMPARE(window->getLanguage(), QStringLiteral("auto"));
        // The keys live in their group, not at the top of the store.
        std::unique_ptr<QSettings> s(agentStore());
        // Only the grouped key AgentName/language exists; a top-level "language" key would mean
        // the group prefix was dropped.
        QVERIFY(!s->contains(QStringLiteral("language")));
    }

    // The rows follow x = width/2 - 130 and y = height/2 - 295 with integer division, using half
    // of the 260x590 window. For example 1920x1040 gives 960 - 130 = 830 and 520 - 295 = 225. The
    // odd size 1279x799 gives 639 - 130 = 509 and 399 - 295 = 104. The area's own x and y are
    // never added, and an area smaller than the window gives negative coordinates.
    void initialPosition_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("1920x1040") << QRect(0, 0, 1920, 1040) << QPoint(830, 225);
        QTest::newRow("odd sizes truncate") << QRect(0, 0, 1279, 799) << QPoint(509, 104);
        QTest::newRow("offset not added") << QRect(100, 30, 1920, 1040) << QPoint(830, 225);
        QTest::newRow("smaller than the window") << QRect(0, 0, 200, 500) << QPoint(-30, -45);
    }

    void initialPosition()
    {
        QFETCH(QRect, area);
        QFETCH(QPoint, position);
        // A pure function of the rectangle, so no window or screen is involved here.
        QCOMPARE(Window::initialPosition(area), position);
    }

    void windowShape()
    {
        const Qt::WindowFlags frame =
            Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint;
        // Masks out the window-type bits, so only the hint flags are compared: frameless, system
        // menu and customise.
        QCOMPARE(window->windowFlags() & ~Qt::WindowType_Mask, frame);
        QCOMPARE(window->windowType(), Qt::Window);
        // The translucent background is why saveDialog checks that the file dialog is still
        // readable.
        QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(window->minimumSize(), QSize(260, 590));
        QCOMPARE(window->size(), QSize(260, 590));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The same formula as initialPosition, applied to the real screen's available area.
        QCOMPARE(window->pos(), QPoint(area.width() / 2 - 130, area.height() / 2 - 295));
        QVERIFY(!window->windowIcon().isNull());
        QVERIFY(!tray->icon().isNull());
        QCOMPARE(tray->toolTip(), QStringLiteral("Ro Ruzed"));
    }

    // The service's names and texts, and the translation, are Chinese: the
    // window's font must find a glyph for each character, not a box.
    void chineseTextHasGlyphs()
    {
        const QString text = QStringLiteral("王小明 新闻中心 拨号 通话记录");
        // Lays the text out in the window's own font; Qt font fallback may choose other fonts for
        // the characters that font lacks.
        QTextLayout layout(text, window->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun &run : layout.glyphRuns()) {
            // Glyph index 0 is a font's missing-glyph box, so any zero means no font had the
            // character.
            for (quint32 index : run.glyphIndexes()) {
                QVERIFY2(index != 0, qPrintable(QStringLiteral("no glyph in %1")
                                                    .arg(run.rawFont().familyName())));
                ++glyphs;
            }
        }
        // One glyph per UTF-16 unit: 3 + 1 + 4 + 1 + 2 + 1 + 4 = 16 here, spaces included.
        QCOMPARE(glyphs, text.size());
    }

    void trayMenuInOrder()
    {
        QVERIFY(tray->isVisible());
        // Waits until the tray host has embedded the icon and given it a real geometry.
        QTRY_VERIFY_WITH_TIMEOUT(tray->geometry().isValid(), patience);
        const QList<QAction *> items = menu()->actions();
        // The tray menu holds only stay-on-top, a separator and quit; the minimise, maximise and
        // restore actions exist as children of the window but are not in this menu.
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0], action("stayOnTopAction"));
        QCOMPARE(items[0]->text(), QStringLiteral("Stay On Top"));
        QVERIFY(items[0]->isCheckable());
        QVERIFY(!items[0]->isChecked());
        QVERIFY(items[1]->isSeparator());
        QCOMPARE(items[2], action("quitAction"));
        QCOMPARE(items[2]->text(), QStringLiteral("Quit"));
        // main.qml's start-up has replaced the built-in texts with its own.
        QCOMPARE(action("minimizeAction")->text(), QStringLiteral("Minimize"));
        QCOMPARE(action("maximizeAction")->text(), QStringLiteral("Maximize"));
        QCOMPARE(action("restoreAction")->text(), QStringLiteral("Restore"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Zorvik Phone"));
    }

    void modifyActionStr()
    {
        // The argument order is minimise, maximise, restore, quit, stay-on-top, window title; the
        // checks below confirm that each text lands on its own target.
        window->modifyActionStr("min", "max", "restore", "quit", "top", "title");
        QCOMPARE(action("minimizeAction")->text(), QStringLiteral("min"));
        QCOMPARE(action("maximizeAction")->text(), QStringLiteral("max"));
        QCOMPARE(action("restoreAction")->text(), QStringLiteral("restore"));
        QCOMPARE(menu()->actions()[0]->text(), QStringLiteral("top"));
        QCOMPARE(menu()->actions()[2]->text(), QStringLiteral("quit"));
        QCOMPARE(window->windowTitle(), QStringLiteral("title"));
    }

    void trayClicks_data()
    {
        // The button column uses X button numbers as xdotool takes them (1 left, 2 middle, 3
        // right). The reason column is stored as an int, and shows is true only for left clicks.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("shows");
        QTest::newRow("single click") << "1" << 1 << int(QSystemTrayIcon::Trigger) << true;
        QTest::newRow("double click") << "1" << 2 << int(QSystemTrayIcon::DoubleClick) << true;
        QTest::newRow("middle click") << "2" << 1 << int(QSystemTrayIcon::MiddleClick) << false;
        QTest::newRow("right click") << "3" << 1 << int(QSystemTrayIcon::Context) << false;
    }

    void trayClicks()
    {
        QFETCH(QString, button);
        QFETCH(int, clicks);
        QFETCH(int, reason);
        QFETCH(bool, shows);
        // A click while the start-up balloon is up would count as a click on it.
        QTRY_VERIFY_WITH_TIMEOUT(!balloonShown(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(tray->geometry().isValid(), patience);
        // Hidden first, so a visible window afterwards proves that the click showed it.
        window->hide();
        QVERIFY(!window->isVisible());
        QSignalSpy activated(tray, &QSystemTrayIcon::activated);
        xclick(tray->geometry().center(), button, clicks);
        // The lambda is called on each poll and searches every recorded emission, not just the
        // last one, so other reasons emitted during the same clicks do not matter.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const auto &args : activated)
                    if (args.at(0).toInt() == reason)
                        return true;
                return false;
            }(),
            patience);
        // The window is shown, or not, by the handler of that very signal.
        QCOMPARE(window->isVisible(), shows);
        // A right click opens the context menu, which is closed again so it cannot catch later
        // clicks.
        if (reason == QSystemTrayIcon::Context) {
            QTRY_VERIFY_WITH_TIMEOUT(menu()->isVisible(), patience);
            menu()->hide();
        }
        // Leaves the window visible for the next row and the next test.
        window->show();
    }

    void clickOnBalloon()
    {
        QTRY_VERIFY_WITH_TIMEOUT(tray->geometry().isValid(), patience);
        // The 600000 ms timeout keeps the balloon up until it is clicked.
        tray->showMessage(QStringLiteral("Zk"), QStringLiteral("note"),
                          QSystemTrayIcon::Information, 600000);
        QTRY_VERIFY_WITH_TIMEOUT(balloonShown(), patience);
        QString text;
        // Installed before the click, so it is already polling when the message box opens and runs
        // its own event loop.
        ModalHandler handler([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return false;
            text = box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        // The balloon covers the icon's centre (see startBalloonAtTrayIcon), so this click lands
        // on the balloon.
        xclick(tray->geometry().center(), QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(handler.handled, patience);
        QCOMPARE(text, QStringLiteral("Systray|Sorry, I already gave what help I could.\n"
                                      "Maybe you should try asking a human?"));
    }

    void closeAndMinimiseHideToTray()
    {
        window->show();
        // close() returns false when the close event is ignored; here the window only hides to the
        // tray. quitApp checks the opposite once the tray icon is gone.
        QVERIFY(!window->close());
        QVERIFY(!window->isVisible());
        QVERIFY(tray->isVisible());
        // The enabled state of the actions follows visibility: while the window is hidden, only
        // restore is offered.
        QVERIFY(!action("minimizeAction")->isEnabled());
        QVERIFY(action("restoreAction")->isEnabled());

        action("restoreAction")->trigger();
        QVERIFY(window->isVisible());
        QVERIFY(action("minimizeAction")->isEnabled());
        QVERIFY(!action("restoreAction")->isEnabled());
        QVERIFY(action("maximizeAction")->isEnabled());

        action("minimizeAction")->trigger();
        QVERIFY(!window->isVisible());
        QVERIFY(tray->isVisible());
        window->show();
    }

    void resizeTo_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QSize>("size");
        // -1 keeps that dimension as it is; sizes below the 260x590 minimum are held at the
        // minimum.
        QTest::newRow("width only") << 800 << -1 << QSize(800, 590);
        QTest::newRow("height only") << -1 << 700 << QSize(260, 700);
        QTest::newRow("both") << 300 << 640 << QSize(300, 640);
        QTest::newRow("below the minimum") << 100 << 100 << QSize(260, 590);
    }

    void resizeTo()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QSize, size);
        window->show();
        window->move(40, 50);
        window->resize(260, 590);
        // A known starting geometry, so normalize() can be checked to return to exactly this
        // rectangle.
        QTRY_COMPARE(window->geometry(), QRect(40, 50, 260, 590));
        window->resizeTo(w, h);
        QTRY_COMPARE(window->size(), size);
        window->normalize();
        QTRY_COMPARE(window->geometry(), QRect(40, 50, 260, 590));
    }

    // Widened near the screen's right edge, the window moves left just far
    // enough to keep its title bar's buttons on the screen.
    void resizeToStaysOnTheScreen_data()
    {
        QTest::addColumn<int>("fromRight");
        QTest::addColumn<int>("expectedX");
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // For example, on a 1920-wide area starting at 0, "at the right edge" starts at x = 1620,
        // and 1620 + 800 = 2420 would pass the edge, so x becomes 1920 - 800 = 1120. With 900
        // pixels to spare, the start x is kept.
        QTest::newRow("room enough") << 900 << area.right() + 1 - 900;
        QTest::newRow("at the right edge") << 300 << area.right() + 1 - 800;
        QTest::newRow("half off the screen") << 100 << area.right() + 1 - 800;
    }

    void resizeToStaysOnTheScreen()
    {
        QFETCH(int, fromRight);
        QFETCH(int, expectedX);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // At least 900 pixels are needed so that even the "room enough" start point lies on the
        // screen.
        QVERIFY2(area.width() >= 900, "the screen is too narrow for the test");
        const QPoint start(area.right() + 1 - fromRight, area.top() + 40);
        window->show();
        window->move(start);
        window->resize(260, 590);
        QTRY_COMPARE(window->geometry(), QRect(start, QSize(260, 590)));
        window->resizeTo(800, -1);
        QTRY_COMPARE(window->geometry(), QRect(QPoint(expectedX, start.y()), QSize(800, 590)));
        // Every edge of the widened window must stay inside the available area.
        QVERIFY(area.contains(window->geometry()));
        window->normalize();
        QTRY_COMPARE(window->geometry(), QRect(start, QSize(260, 590)));
    }

    void maximiseToWorkAreaAndRestore()
    {
        window->move(70, 20);
        QTRY_COMPARE(window->pos(), QPoint(70, 20));
        // Taken after the move has settled, so the restore compares against the real starting
        // geometry.
        const QRect before = window->geometry();
        window->showMaximizeAndResize();
        QTRY_COMPARE(window->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
        // Emulated: the platform's maximised state is never used.
        QVERIFY(!window->isMaximized());
        window->normalize();
        QTRY_COMPARE(window->geometry(), before);

        // The tray action must lead to the same geometry as the slot.
        action("maximizeAction")->trigger();
        QTRY_COMPARE(window->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
        window->normalize();
        QTRY_COMPARE(window->geometry(), before);
    }

    void stayOnTop()
    {
        QAction *onTop = action("stayOnTopAction");
        // QWidget::setWindowFlags hides a widget, so the window is hidden first; seeing it visible
        // afterwards proves that the toggle shows it again. The frameless hint must survive the
        // change both ways.
        window->hide();
        onTop->setChecked(true);
        QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window->isVisible());
        window->hide();
        onTop->setChecked(false);
        QVERIFY(!(window->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window->isVisible());
    }

    void itemCursor_data()
    {
        // Names must match the Qt::CursorShape enumerators exactly, including letter case. Names
        // outside the accepted set, such as WaitCursor, and the empty string unset the cursor,
        // which reads back as ArrowCursor.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("cursor");
        QTest::newRow("pointing hand") << "PointingHandCursor" << int(Qt::PointingHandCursor);
        QTest::newRow("arrow") << "ArrowCursor" << int(Qt::ArrowCursor);
        QTest::newRow("i-beam") << "IBeamCursor" << int(Qt::IBeamCursor);
        QTest::newRow("blank") << "BlankCursor" << int(Qt::BlankCursor);
        QTest::newRow("size all") << "SizeAllCursor" << int(Qt::SizeAllCursor);
        QTest::newRow("diagonal") << "SizeFDiagCursor" << int(Qt::SizeFDiagCursor);
        QTest::newRow("letter case differs") << "sizefdiagcursor" << int(Qt::ArrowCursor);
        QTest::newRow("unknown") << "WaitCursor" << int(Qt::ArrowCursor);
        QTest::newRow("empty unsets") << "" << int(Qt::ArrowCursor);
    }

    void itemCursor()
    {
        QFETCH(QString, shape);
        QFETCH(int, cursor);
        QQuickItem item;
        // Starts every row from CrossCursor, so a call that leaves the cursor unchanged fails
        // every row.
        item.setCursor(Qt::CrossCursor);
        window->setItemCursor(&item, shape);
        QCOMPARE(int(item.cursor().shape()), cursor);
    }

    void itemCursorWithoutItem()
    {
        // QtTest fails the test if this exact warning is not printed, so a null item must log it
        // rather than crash or stay silent.
        QTest::ignoreMessage(QtWarningMsg, "ObControllerView::setItemCursor invalid QGraphicsObject");
        window->setItemCursor(nullptr, QStringLiteral("ArrowCursor"));
    }

    void reloadRetitlesAndKeepsOneTrayIcon()
    {
        window->modifyActionStr("a", "b", "c", "d", "e", "before reload");
        // The reload is expected to happen on a later turn of the event loop, so the old title is
        // still in place right after the call.
        window->reload();
        // Deferred to a later turn of the event loop.
        QCOMPARE(window->windowTitle(), QStringLiteral("before reload"));
        QTRY_COMPARE(window->windowTitle(), QStringLiteral("Ro Ruzed"));
        // Reloading must not add a second tray icon next to the one found in initTestCase.
        QCOMPARE(window->findChildren<QSystemTrayIcon *>().size(), 1);
        QVERIFY(tray->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(tray->geometry().isValid(), patience);
    }

    void saveRecordingTo_data()
    {
        // The wav payload is a 16-byte header followed by 200000 filler bytes. "no recording keeps
        // existing" expects false with the target untouched, and "recording itself" expects true
        // with the file left as it was.
        QTest::addColumn<QByteArray>("recording"); // empty: there is none
        QTest::addColumn<QByteArray>("existing");  // empty: no target yet
        QTest::addColumn<bool>("targetIsRecording");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("target");
        const QByteArray wav = "RIFF....WAVEfmt " + QByteArray(200000, 'x');
        QTest::newRow("new file") << wav << QByteArray() << false << true << wav;
        QTest::newRow("replaces existing") << wav << QByteArray("old") << false << true << wav;
        QTest::newRow("no recording keeps existing")
            << QByteArray() << QByteArray("old") << false << false << QByteArray("old");
        QTest::newRow("recording itself") << wav << QByteArray() << true << true << wav;
    }

    void saveRecordingTo()
    {
        QFETCH(QByteArray, recording);
        QFETCH(QByteArray, existing);
        QFETCH(bool, targetIsRecording);
        QFETCH(bool, ok);
        QFETCH(QByteArray, target);
        // The temporary directory and everything in it are removed when the test returns.
        QTemporaryDir dir;
        const QString source = dir.filePath("record.wav");
        if (!recording.isEmpty())
            writeFile(source, recording);
        // When targetIsRecording is set, the source and the target are the same path.
        const QString out = targetIsRecording ? source : dir.filePath("copy.wav");
        if (!existing.isEmpty())
            writeFile(out, existing);
        QCOMPARE(Window::saveRecordingTo(source, out), ok);
        QCOMPARE(readFile(out), target);
        if (!recording.isEmpty())
            QCOMPARE(readFile(source), recording);
        // The expected number of files is one for the recording, if any, plus one for the target
        // unless it is the recording itself. For example "new file" expects 2, "recording itself"
        // 1, and "no recording keeps existing" 0 + 1 = 1. A leftover temporary file would raise
        // the count.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(),
                 int(!recording.isEmpty()) + int(!targetIsRecording));
    }

    void saveRecordingFailedCopyKeepsTarget()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("record.wav");
        writeFile(source, "new");
        const QString sub = dir.filePath("locked");
        QVERIFY(QDir().mkdir(sub));
        const QString out = sub + "/copy.wav";
        writeFile(out, "old");
        // A directory where no temporary file can be made: the copy fails.
        if (::geteuid() == 0)
            QSKIP("permissions do not bind root");
        // Read and execute only: the existing target can still be opened, but no new file can be
        // created next to it.
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner);
        const bool ok = Window::saveRecordingTo(source, out);
        // Restored before any check can return early, so QTemporaryDir can still delete the
        // directory.
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!ok);
        QCOMPARE(readFile(out), QByteArray("old"));
    }

    void saveDialog_data()
    {
        // The copy column is the expected content of tmpfiles/copy.wav afterwards; it is empty
        // when no such file should exist, because readFile returns an empty array for a missing
        // file.
        QTest::addColumn<QString>("choice"); // "", "copy.wav" or "record.wav"
        QTest::addColumn<QByteArray>("copy");
        QTest::newRow("chosen file") << "copy.wav" << QByteArray("wav data");
        QTest::newRow("the recording itself") << "record.wav" << QByteArray();
        QTest::newRow("cancelled") << "" << QByteArray();
    }

    void saveDialog()
    {
        QFETCH(QString, choice);
        QFETCH(QByteArray, copy);
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        // The dialog is expected to start in the records directory under the current directory,
        // and to read the recording from tmpfiles under it, so the test works from inside the
        // temporary directory.
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(QDir().mkdir("tmpfiles"));
        QVERIFY(QDir().mkdir("records"));
        const QString recording = dir.filePath("tmpfiles/record.wav");
        writeFile(recording, "wav data");
        const QString target = choice.isEmpty() ? QString() : dir.filePath("tmpfiles/" + choice);

        QString caption, startDir, filter;
        QStringList chosenFiles;
        double labelContrast = 0;
        ModalHandler handler([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return false;
            caption = dialog->windowTitle();
            startDir = dialog->directory().absolutePath();
            filter = dialog->nameFilters().join(';');
            // The dialog is the main window's child; the main window's own
            // transparent look must not reach it.
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("fileNameLabel"))) {
                const QImage shot = dialog->grab().toImage();
                // Point (1, 1) just inside the label, mapped into the grabbed image's coordinates.
                const QPoint corner = label->mapTo(dialog, QPoint(1, 1));
                // The label's text colour against what its corner shows over black; the test
                // requires at least 4.5, the WCAG AA level for normal text.
                labelContrast = contrast(label->palette().color(label->foregroundRole()),
                                         shownAt(shot, corner));
            }
            if (target.isEmpty()) {
                dialog->reject();
            } else {
                // Typed into the name field, as a user does.
                const QFileInfo chosen(target);
                // Points the dialog at the target's directory before the name is typed, so
                // selectedFiles() resolves the name there.
                dialog->setDirectory(chosen.absolutePath());
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                // Returning false makes the handler try again on the next tick.
                if (!name)
                    return false;
                name->setText(chosen.fileName());
                chosenFiles = dialog->selectedFiles();
                static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
            }
            return true;
        });
        // Blocks in the dialog's event loop until the handler closes it; the working directory is
        // restored right after, before any check can return.
        window->setSaveFileDialog(QStringLiteral("/records"));
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY(handler.handled);
        QVERIFY2(labelContrast >= 4.5, qPrintable(QStringLiteral("file name label contrast %1")
                                                      .arg(labelContrast)));
        QCOMPARE(caption, QStringLiteral("Save Audio Record"));
        QCOMPARE(startDir, dir.filePath("records"));
        QCOMPARE(filter, QStringLiteral("Wav Files (*.wav)"));
        // An accepted dialog must have selected exactly the full target path; a cancelled one
        // selects nothing.
        QCOMPARE(chosenFiles, target.isEmpty() ? QStringList() : QStringList{target});
        // The recording is never altered, and tmpfiles/copy.wav exists only in the row that chose
        // it.
        QCOMPARE(readFile(recording), QByteArray("wav data"));
        QCOMPARE(readFile(dir.filePath("tmpfiles/copy.wav")), copy);
    }

    // Last: ends the event loop the way the user interface does.
    void quitApp()
    {
        // Queued with a zero delay so quitApp runs inside the exec() below; exec() returning 0
        // shows that quitting ends the loop with exit code 0.
        QTimer::singleShot(0, window, &Window::quitApp);
        QCOMPARE(qApp->exec(), 0);
        QVERIFY(!tray->isVisible());
        // With the tray icon gone, a close is accepted.
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
    }

private:
    // A failing check returns only from this helper; the failure is still recorded against the
    // running test.
    static void writeFile(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(data), qint64(data.size()));
    }
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        // A missing or unreadable file reads as empty, matching the "empty means none" columns of
        // the data rows.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

int main(int argc, char **argv)
{
    // Resources are registered before the application object is built, and registered again by
    // resourcesRegisterOnce.
    registerAppResources();
    DialerApplication app(argc, argv);
    TestWindow test;
    // qExec returns the number of failed tests, which becomes the exit code after the application
    // has shut down.
    const int failures = QTest::qExec(&test, argc, argv);
    app.shutdown();
    return failures;
}

#include "tst_window.moc"
