// The local theme client's lookup rules, against real files in a private
// theme directory.
#include "mlocalthemedaemonclient.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QStringList debugLines;
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    debugLines << msg;
}

// Writes a PNG of the given size; the size tells the tests which file won.
void writePng(const QString &path, int w, int h)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(path, "PNG"));
}

void writeSvg(const QString &path, int w, int h)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                           "<rect width=\"%1\" height=\"%2\" fill=\"#00f\"/></svg>")
                .arg(w)
                .arg(h)
                .toUtf8());
}

void writeJunk(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not an image at all");
}
} // namespace

class TestThemeClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void lookup_data();
    void lookup();
    void sizes();
    void fileAddedAfterStartIsNotSeen();
    void themePath_data();
    void themePath();

private:
    QTemporaryDir m_dir;
    QString m_theme;
};

void TestThemeClient::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_theme = m_dir.path() + "/theme";
    const QString t = m_theme;
    writeSvg(t + "/icons/both.svg", 10, 10);
    writePng(t + "/icons/both.png", 20, 20);
    writePng(t + "/icons/twice.png", 8, 8);
    writePng(t + "/backgrounds/twice.png", 16, 16);
    writePng(t + "/images/nested.png", 8, 8);
    writePng(t + "/images/theme/nested.png", 12, 12);
    writePng(t + "/icons/Mixed.png", 5, 5);
    writePng(t + "/loose.png", 5, 5);
    writePng(t + "/backgrounds/.png", 26, 59);
    writePng(t + "/backgrounds/.private/hidden.png", 5, 5);
    writeJunk(t + "/icons/broken.svg");
    writePng(t + "/icons/broken.png", 7, 7);
    writePng(t + "/widgets/deep/a/b/deepfile.png", 9, 9);
    writeJunk(t + "/icons/junkonly.png");
    // The images tree is scanned for .png and .jpg only, except its theme
    // and backgrounds sub-directories.
    QImage gif(3, 3, QImage::Format_RGB32);
    gif.fill(Qt::green);
    QDir().mkpath(t + "/images/other");
    QVERIFY(gif.save(t + "/images/other/gifonly.png", "PNG"));
    QFile::rename(t + "/images/other/gifonly.png", t + "/images/other/gifonly.gif");
    writePng(t + "/images/stored48.png", 48, 48);
}

void TestThemeClient::lookup_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QSize>("expected"); // invalid: no image

    QTest::newRow("svg before png") << "both" << QSize(10, 10);
    QTest::newRow("backgrounds scanned after icons") << "twice" << QSize(16, 16);
    QTest::newRow("images/theme after images") << "nested" << QSize(12, 12);
    QTest::newRow("exact case only") << "mixed" << QSize();
    QTest::newRow("exact case found") << "Mixed" << QSize(5, 5);
    QTest::newRow("key with its suffix") << "Mixed.png" << QSize();
    QTest::newRow("theme root is not scanned") << "loose" << QSize();
    QTest::newRow("empty key is the default background") << "" << QSize(26, 59);
    QTest::newRow("hidden sub-directory skipped") << "hidden" << QSize();
    QTest::newRow("undecodable svg falls back to png") << "broken" << QSize(7, 7);
    QTest::newRow("any depth below a scanned dir") << "deepfile" << QSize(9, 9);
    QTest::newRow("nothing decodes") << "junkonly" << QSize();
    QTest::newRow("gif not scanned under images") << "gifonly" << QSize();
    QTest::newRow("unknown key") << "no-such-key" << QSize();
}

void TestThemeClient::lookup()
{
    QFETCH(QString, key);
    QFETCH(QSize, expected);
    MLocalThemeDaemonClient client(m_theme);
    const QPixmap pixmap = client.themePixmap(key, QSize());
    if (!expected.isValid()) {
        QVERIFY(pixmap.isNull());
        return;
    }
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), expected);
}

void TestThemeClient::sizes()
{
    MLocalThemeDaemonClient client(m_theme);
    QCOMPARE(client.themePixmap("stored48", QSize()).size(), QSize(48, 48));
    // 0x0 shares the cache entry of "no size" and is not scaled.
    QCOMPARE(client.themePixmap("stored48", QSize(0, 0)).size(), QSize(48, 48));
    QCOMPARE(client.themePixmap("stored48", QSize(48, 48)).size(), QSize(48, 48));
    // Scaling ignores the aspect ratio.
    QCOMPARE(client.themePixmap("stored48", QSize(32, 64)).size(), QSize(32, 64));
    QCOMPARE(client.themePixmap("stored48", QSize(64, 64)).size(), QSize(64, 64));
    QCOMPARE(client.themePixmap("stored48", QSize(32, 32)).size(), QSize(32, 32));
    // An SVG is rendered at its own size, then scaled like a bitmap.
    QCOMPARE(client.themePixmap("both", QSize(40, 20)).size(), QSize(40, 20));
    // Cached pixmaps survive the file's removal.
    const QString copy = m_theme + "/icons/transient.png";
    writePng(copy, 4, 4);
    MLocalThemeDaemonClient second(m_theme);
    QCOMPARE(second.themePixmap("transient", QSize()).size(), QSize(4, 4));
    QVERIFY(QFile::remove(copy));
    QCOMPARE(second.themePixmap("transient", QSize()).size(), QSize(4, 4));
    QVERIFY(second.themePixmap("transient", QSize(8, 8)).isNull());
}

void TestThemeClient::fileAddedAfterStartIsNotSeen()
{
    MLocalThemeDaemonClient client(m_theme);
    writePng(m_theme + "/icons/latecomer.png", 6, 6);
    QVERIFY(client.themePixmap("latecomer", QSize()).isNull());
    MLocalThemeDaemonClient restarted(m_theme);
    QCOMPARE(restarted.themePixmap("latecomer", QSize()).size(), QSize(6, 6));
    QFile::remove(m_theme + "/icons/latecomer.png");
}

void TestThemeClient::themePath_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<QString>("expected");

    const QString cwd = QDir::currentPath();
    QTest::newRow("unset: working directory") << QString() << QByteArray() << cwd + "/1024-600-10";
    QTest::newRow("M_THEME_DIR") << QString() << QByteArray("/opt/zk-themes")
                                 << "/opt/zk-themes/1024-600-10";
    QTest::newRow("M_THEME_DIR with trailing slash")
        << QString() << QByteArray("/opt/zk-themes/") << "/opt/zk-themes//1024-600-10";
    QTest::newRow("given path used as is") << "/srv/theme" << QByteArray("/ignored") << "/srv/theme";
    QTest::newRow("given path loses one trailing slash")
        << "/srv/theme//" << QByteArray() << "/srv/theme/";
}

void TestThemeClient::themePath()
{
    QFETCH(QString, given);
    QFETCH(QByteArray, env);
    QFETCH(QString, expected);
    if (env.isEmpty())
        qunsetenv("M_THEME_DIR");
    else
        qputenv("M_THEME_DIR", env);
    debugLines.clear();
    QtMessageHandler old = qInstallMessageHandler(captureMessages);
    MLocalThemeDaemonClient client(given);
    qInstallMessageHandler(old);
    qunsetenv("M_THEME_DIR");
    QCOMPARE(client.themePath(), expected);
    QVERIFY(debugLines.contains("LocalThemeDaemonClient: Looking for assets in \"" + expected + "\""));
}

QTEST_MAIN(TestThemeClient)
#include "tst_themeclient.moc"
