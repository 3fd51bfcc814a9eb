// Translation loading from the i18n directory under the working directory.
// Registered twice: in zh_CN, whose file ships, and in sw_KE, whose does not.
#include "qmlapplicationviewer.h"
#include "qmlregistration.h"
#include "shellstandins.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {
const QString source = QStringLiteral("Zorvik Phone");
const QString chinese = QString::fromUtf8("佐维克电话");

QString shownTitle()
{
    return QCoreApplication::translate("main", "Zorvik Phone");
}

QStringList debugLines;
QtMessageHandler previous = nullptr;
void captureDebug(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (type == QtDebugMsg)
        debugLines << msg;
    previous(type, ctx, msg);
}
} // namespace

class TestTranslation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerQmlTypes(); }
    void systemLocale();
    void namedFile_data();
    void namedFile();
    void relativeToWorkingDirectory();
    void mainQmlInTheChosenLanguage();
};

void TestTranslation::systemLocale()
{
    QWidget window;
    QmlApplicationViewer viewer(nullptr, &window);
    debugLines.clear();
    previous = qInstallMessageHandler(captureDebug);
    const bool loaded = viewer.loadSystemTranslation(QStringLiteral("qml/zk/vudededider"));
    qInstallMessageHandler(previous);

    const QLocale system = QLocale::system();
    const bool shipped = system.name() == QLatin1String("zh_CN");
    QCOMPARE(loaded, shipped);
    QCOMPARE(shownTitle(), shipped ? chinese : source);

    const QString all = debugLines.join('\n');
    QVERIFY2(all.contains(system.name()), qPrintable(all));
    QVERIFY2(all.contains(QLocale::countryToString(system.country())), qPrintable(all));
    QVERIFY2(all.contains(QLocale::languageToString(system.language())), qPrintable(all));
}

void TestTranslation::namedFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("name without suffix") << "qml_zh_CN" << true;
    QTest::newRow("setup page's file name") << "qml_zh_CN.qm" << true;
    QTest::newRow("longer name cut at the last _") << "qml_zh_CN_Hans" << true;
    QTest::newRow("unknown name") << "qml_xx" << false;
    QTest::newRow("empty name") << "" << false;
}

void TestTranslation::namedFile()
{
    QFETCH(QString, name);
    QFETCH(bool, loaded);
    QWidget window;
    QmlApplicationViewer viewer(nullptr, &window);
    // A file loaded first must not survive a failed load.
    QVERIFY(viewer.loadtranslatefile(QStringLiteral("qml_zh_CN")));
    QTranslator *first = viewer.translator();
    QCOMPARE(viewer.loadtranslatefile(name), loaded);
    QCOMPARE(viewer.translator(), first);
    QCOMPARE(shownTitle(), loaded ? chinese : source);
}

void TestTranslation::relativeToWorkingDirectory()
{
    QWidget window;
    QmlApplicationViewer viewer(nullptr, &window);
    QTemporaryDir elsewhere;
    const QString home = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const bool loaded = viewer.loadtranslatefile(QStringLiteral("qml_zh_CN"));
    QVERIFY(QDir::setCurrent(home));
    QCOMPARE(loaded, false);
    QCOMPARE(shownTitle(), source);
}

void TestTranslation::mainQmlInTheChosenLanguage()
{
    // main.qml's start-up hands the window its title in the chosen language.
    StandInMainWindow window;
    StandInDialer dialer;
    auto *viewer = new QmlApplicationViewer(&dialer, &window);
    QVERIFY(viewer->loadtranslatefile(QStringLiteral("qml_zh_CN")));
    viewer->setSource(QUrl("qrc:/qml/zk/vudededider/main.qml"));
    QVERIFY(viewer->rootObject());
    QCOMPARE(window.title, chinese);
}

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
