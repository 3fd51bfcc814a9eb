// Every QML file the program ships compiles under the real registrations,
// and every theme image a shipped file names is in the shipped theme.
#include "mdeclarativeimageprovider.h"
#include "mlocalthemedaemonclient.h"
#include "qmlapplicationviewer.h"
#include "qmlregistration.h"

#include <QApplication>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QtTest>

namespace {
QStringList shippedFiles()
{
    QFile list(QStringLiteral(ZK_QML_FILE_LIST));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray &line : list.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            files << QString::fromUtf8(line.trimmed());
    return files;
}
} // namespace

class TestShipped : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyQmlFileCompiles_data();
    void everyQmlFileCompiles();
    void everyThemeKeyResolves_data();
    void everyThemeKeyResolves();

private:
    QQmlEngine *m_engine = nullptr;
    QWidget m_window;
};

void TestShipped::initTestCase()
{
    registerQmlTypes();
    QVERIFY(!shippedFiles().isEmpty());
    m_engine = new QQmlEngine(this);
    m_engine->addImageProvider(QStringLiteral("theme"), new MDeclarativeImageProvider);
    QmlApplicationViewer::publishContextObjects(
        m_engine, QmlApplicationViewer::contextProperties(&m_window, nullptr, nullptr, nullptr));
}

void TestShipped::everyQmlFileCompiles_data()
{
    QTest::addColumn<QString>("file");
    for (const QString &f : shippedFiles())
        if (f.endsWith(QLatin1String(".qml")))
            QTest::newRow(qPrintable(f)) << f;
}

void TestShipped::everyQmlFileCompiles()
{
    QFETCH(QString, file);
    QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/qml/") + file));
    QTRY_VERIFY(!component.isLoading());
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
}

void TestShipped::everyThemeKeyResolves_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    // Literal addresses, and keys given to the style object's icon().
    const QRegularExpression address(QStringLiteral("image://theme/([A-Za-z0-9_.\\-]*)\""));
    const QRegularExpression icon(QStringLiteral("\\bicon\\(\\s*\"([A-Za-z0-9_.\\-]*)\"\\s*\\)"));
    int rows = 0;
    for (const QString &f : shippedFiles()) {
        if (!f.endsWith(QLatin1String(".qml")) && !f.endsWith(QLatin1String(".js")))
            continue;
        QFile file(QStringLiteral(ZK_QML_SOURCE_ROOT "/") + f);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QSet<QString> keys;
        for (const QRegularExpression &re : {address, icon}) {
            auto it = re.globalMatch(text);
            while (it.hasNext())
                keys.insert(it.next().captured(1));
        }
        for (const QString &key : keys) {
            QTest::newRow(qPrintable(f + ": " + key)) << f << key;
            ++rows;
        }
    }
    QVERIFY(rows > 0);
}

void TestShipped::everyThemeKeyResolves()
{
    QFETCH(QString, file);
    QFETCH(QString, key);
    // The theme as the program finds it: next to the executable.
    static MLocalThemeDaemonClient client;
    QVERIFY2(!client.themePixmap(key, QSize()).isNull(),
             qPrintable(QStringLiteral("no theme image \"%1\" for %2").arg(key, file)));
}

QTEST_MAIN(TestShipped)
#include "tst_shipped.moc"
