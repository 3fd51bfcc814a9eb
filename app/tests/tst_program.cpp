// The real program in a private X session: what a user sees at start, one
// instance per user, recovery from a killed instance, the tray menu's Quit,
// and a desktop without a system tray. Windows are found and driven from
// outside with xdotool, as a user would.
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

const int patience = 60000;

struct XWindow {
    QString id;
    QRect geometry;
    QString name;
    bool isNull() const { return id.isEmpty(); }
};

QString run(const QString &program, const QStringList &args, int *status = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    if (status)
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QString xdotool(const QStringList &args, int *status = nullptr)
{
    return run(QStringLiteral("xdotool"), args, status);
}

QList<XWindow> windowsOf(qint64 pid)
{
    QList<XWindow> found;
    const QStringList ids =
        xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)}).split('\n', Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        const QString shell = xdotool({"getwindowgeometry", "--shell", id});
        auto field = [&](const char *key) {
            const QRegularExpression re(QStringLiteral("^%1=(-?\\d+)$").arg(key),
                                        QRegularExpression::MultilineOption);
            return re.match(shell).captured(1).toInt();
        };
        XWindow w;
        w.id = id;
        w.geometry = QRect(field("X"), field("Y"), field("WIDTH"), field("HEIGHT"));
        w.name = xdotool({"getwindowname", id}).trimmed();
        found << w;
    }
    return found;
}

XWindow waitForWindow(qint64 pid, const std::function<bool(const XWindow &)> &wanted)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < patience) {
        for (const XWindow &w : windowsOf(pid))
            if (wanted(w))
                return w;
        QTest::qWait(100);
    }
    return XWindow();
}

bool isMainWindow(const XWindow &w)
{
    return w.geometry.size() == QSize(260, 590);
}

QString xwininfo(const QStringList &args)
{
    return run(QStringLiteral("xwininfo"), args);
}

// A window that a tray host has embedded is no longer a child of the root.
bool isEmbedded(const XWindow &w)
{
    const QString tree = xwininfo({"-tree", "-id", w.id});
    const QString root = QRegularExpression("Root window id: (0x[0-9a-f]+)").match(tree).captured(1);
    const QString parent =
        QRegularExpression("Parent window id: (0x[0-9a-f]+)").match(tree).captured(1);
    return !parent.isEmpty() && parent != root;
}

bool isTrayIcon(const XWindow &w)
{
    return !isMainWindow(w) && w.geometry.width() <= 64 && isEmbedded(w);
}

// The screen as the user sees it, cut to the window.
QImage grabScreen(const QRect &area)
{
    QProcess p;
    p.start(QStringLiteral("import"), {"-silent", "-window", "root", "png:-"});
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return QImage();
    }
    QImage screen;
    screen.loadFromData(p.readAllStandardOutput(), "PNG");
    return screen.isNull() ? screen : screen.copy(area);
}

// The longest horizontal run of near-white pixels within the given rows:
// the log-in page's entry fields are white, the window's background never is.
int longestWhiteRun(const QImage &image, int top, int bottom)
{
    int longest = 0;
    for (int y = qMax(0, top); y < qMin(image.height(), bottom); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            run = c.red() >= 248 && c.green() >= 248 && c.blue() >= 248 ? run + 1 : 0;
            longest = qMax(longest, run);
        }
    }
    return longest;
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT
    std::vector<std::unique_ptr<QProcess>> processes;
    QProcess *first = nullptr;
    QProcess *survivor = nullptr;

    QProcess *start()
    {
        const QString bin = qEnvironmentVariable("ZK_HARNESS_BIN");
        auto p = std::make_unique<QProcess>();
        p->setProgram(bin + QStringLiteral("/zorvikphone"));
        p->setWorkingDirectory(bin);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start();
        if (!p->waitForStarted(patience))
            return nullptr;
        processes.push_back(std::move(p));
        return processes.back().get();
    }

    static bool finishes(QProcess *p, int status)
    {
        if (!p->waitForFinished(patience))
            return false;
        return p->exitStatus() == QProcess::NormalExit && p->exitCode() == status;
    }

    static QStringList lockFiles()
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
            .entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden);
    }

private slots:
    void cleanupTestCase()
    {
        for (auto &p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(patience);
            }
        }
    }

    void startsWithFramelessWindowAndTrayIcon()
    {
        if (qEnvironmentVariableIsSet("ZK_NO_TRAY"))
            QSKIP("needs a tray host");
        first = start();
        QVERIFY(first);
        const XWindow main = waitForWindow(first->processId(), isMainWindow);
        QVERIFY2(!main.isNull(), "the main window did not appear");

        const QStringList display =
            xdotool({"getdisplaygeometry"}).split(' ', Qt::SkipEmptyParts);
        QCOMPARE(display.size(), 2);
        QSize area(display[0].toInt(), display[1].trimmed().toInt());
        const QStringList workArea = run("xprop", {"-root", "_NET_WORKAREA"})
                                         .section('=', 1)
                                         .split(',', Qt::SkipEmptyParts);
        if (workArea.size() >= 4)
            area = QSize(workArea[2].trimmed().toInt(), workArea[3].trimmed().toInt());
        QCOMPARE(main.geometry,
                 QRect(area.width() / 2 - 130, area.height() / 2 - 295, 260, 590));

        // Frameless: the window asks for no decorations.
        const QStringList hints = run("xprop", {"-id", main.id, "_MOTIF_WM_HINTS"})
                                      .section('=', 1)
                                      .split(',', Qt::SkipEmptyParts);
        QVERIFY(hints.size() >= 3);
        QVERIFY(hints[0].trimmed().toUInt(nullptr, 0) & 2);
        QCOMPARE(hints[2].trimmed().toUInt(nullptr, 0), 0u);
        // Translucent: an ARGB visual.
        QVERIFY(xwininfo({"-id", main.id}).contains(QRegularExpression("Depth: 32\\b")));
        QVERIFY(run("xprop", {"-id", main.id, "_NET_WM_ICON"}).contains("Icon (65 x 65)"));

        const XWindow icon = waitForWindow(first->processId(), isTrayIcon);
        QVERIFY2(!icon.isNull(), "no tray icon was embedded");
    }

    // The log-in page lives in the page area, which must be drawn above the
    // window's background rather than behind it.
    void logInFormIsShownAboveBackground()
    {
        if (!first)
            QSKIP("needs the first instance");
        const XWindow main = waitForWindow(first->processId(), isMainWindow);
        QVERIFY(!main.isNull());
        const int pageTop = 106;
        const int pageBottom = pageTop + 406;
        const int fieldWidth = 100;
        QElapsedTimer clock;
        clock.start();
        int seen = 0;
        while (clock.elapsed() < patience) {
            const QImage shot = grabScreen(main.geometry);
            seen = shot.isNull() ? 0 : longestWhiteRun(shot, pageTop, pageBottom);
            if (seen >= fieldWidth)
                break;
            QTest::qWait(250);
        }
        QVERIFY2(seen >= fieldWidth,
                 qPrintable(QStringLiteral("no entry field in the page area (longest white run %1)")
                                .arg(seen)));
    }

    // The window is drawn (the test above saw the form) without any OpenGL
    // driver in the process: on a machine without a GPU the driver is
    // Mesa's software rasteriser with LLVM, tens of megabytes resident.
    void drawsWithoutOpenGlDriver()
    {
        if (!first)
            QSKIP("needs the first instance");
        QFile maps(QStringLiteral("/proc/%1/maps").arg(first->processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QString mapped = QString::fromLocal8Bit(maps.readAll());
        QVERIFY(mapped.contains(QLatin1String("libQt5Quick")));
        const QRegularExpression driver(QStringLiteral("/dri/|_dri\\.so|libLLVM|libGLX_mesa"));
        const QRegularExpressionMatch m = driver.match(mapped);
        QVERIFY2(!m.hasMatch(), qPrintable(QStringLiteral("mapped: ") + m.captured(0)));
    }

    void secondInstanceExitsWhileFirstRuns()
    {
        if (!first)
            QSKIP("needs the first instance");
        QProcess *second = start();
        QVERIFY(second);
        QVERIFY(finishes(second, 0));
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(!waitForWindow(first->processId(), isMainWindow).isNull());
    }

    void killedInstanceDoesNotBlockTheNext()
    {
        if (!first)
            QSKIP("needs the first instance");
        QVERIFY(!lockFiles().isEmpty());
        first->kill(); // SIGKILL: nothing is cleaned up
        QVERIFY(first->waitForFinished(patience));
        QVERIFY2(!lockFiles().isEmpty(), "the killed instance's lock should still be there");

        survivor = start();
        QVERIFY(survivor);
        QVERIFY(!waitForWindow(survivor->processId(), isMainWindow).isNull());
        QVERIFY(!waitForWindow(survivor->processId(), isTrayIcon).isNull());
        // It holds the lock now: a further start gives way to it.
        QProcess *another = start();
        QVERIFY(another);
        QVERIFY(finishes(another, 0));
        QCOMPARE(survivor->state(), QProcess::Running);
    }

    void quitFromTrayMenuEndsWithZero()
    {
        if (!survivor)
            QSKIP("needs a running instance");
        const qint64 pid = survivor->processId();
        // Wait out the start-up balloon: a click while it shows counts as a
        // click on the balloon.
        QTRY_COMPARE_WITH_TIMEOUT(windowsOf(pid).size(), 2, patience);
        const XWindow icon = waitForWindow(pid, isTrayIcon);
        QVERIFY(!icon.isNull());
        const QPoint at = icon.geometry.center();
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"});
        const XWindow menu = waitForWindow(
            pid, [&](const XWindow &w) { return !isMainWindow(w) && w.id != icon.id; });
        QVERIFY2(!menu.isNull(), "the tray menu did not open");
        // "Quit" is the last entry, below "Stay On Top" and a separator.
        const QPoint quit(menu.geometry.center().x(),
                          menu.geometry.bottom() - menu.geometry.height() / 5);
        xdotool({"mousemove", QString::number(quit.x()), QString::number(quit.y()), "click", "1"});
        QVERIFY(finishes(survivor, 0));
    }

    void withoutTrayCriticalMessageThenOne()
    {
        if (!qEnvironmentVariableIsSet("ZK_NO_TRAY"))
            QSKIP("needs a desktop without a tray host");
        QProcess *p = start();
        QVERIFY(p);
        const XWindow box = waitForWindow(
            p->processId(), [](const XWindow &w) { return w.name == QLatin1String("Systray"); });
        QVERIFY2(!box.isNull(), "no message box");
        QVERIFY(!waitForWindow(p->processId(), isMainWindow).isNull());
        QCOMPARE(p->state(), QProcess::Running);
        int status = 0;
        xdotool({"windowfocus", "--sync", box.id}, &status);
        QCOMPARE(status, 0);
        xdotool({"key", "Escape"});
        QVERIFY(finishes(p, 1));
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
