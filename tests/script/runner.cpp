// QML test runner for the script library: starts the fake web service,
// points the service hosts at it, publishes a recording Dialer and a helper,
// and fails the run if the canary password shows up in any debug line.
#include "runner.h"
#include "securestore.h"
#include "servicehosts.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>
#include <QtQuickTest>

#include <cstdio>
#include <sys/stat.h>

static void installCapture();

namespace {

QMutex g_linesLock;
QStringList g_lines;
bool g_canarySeen = false;
QString g_controlUrl;
QString g_storagePath;
QtMessageHandler g_previous = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    {
        QMutexLocker lock(&g_linesLock);
        g_lines << msg;
        const QString canary = TestHelper::canary();
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(canary));
        if (msg.contains(canary) || msg.contains(encoded)) {
            g_canarySeen = true;
            // Never repeat the line itself.
            fprintf(stderr, "CANARY PASSWORD IN DEBUG OUTPUT\n");
            return;
        }
    }
    if (g_previous)
        g_previous(type, ctx, msg);
}

} // namespace

void FakeDialer::reset()
{
    m_calls.clear();
    m_probes1.clear();
    m_probes2.clear();
}

void FakeDialer::login(const QString &username, const QString &password, int route, bool encrypt)
{
    m_calls << QVariantMap{{"fn", "login"}, {"username", username}, {"password", password},
                           {"route", route}, {"encrypt", encrypt}};
}

int FakeDialer::transport_send_recv_time(int route)
{
    QVariantList &figures = route == 1 ? m_probes1 : m_probes2;
    m_calls << QVariantMap{{"fn", "probe"}, {"route", route}};
    if (figures.isEmpty())
        return 0x0FFFFFFF;
    return figures.takeFirst().toInt();
}

QString TestHelper::canary()
{
    return QStringLiteral("Kx9&canary= +%pw\u00e9");
}

QString TestHelper::control(const QString &method, const QString &path, const QString &body)
{
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(g_controlUrl + path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = method == QLatin1String("POST") ? nam.post(req, body.toUtf8()) : nam.get(req);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    const QString out = reply->isFinished() ? QString::fromUtf8(reply->readAll()) : QString();
    reply->abort();
    reply->deleteLater();
    return out;
}

int TestHelper::countLines(const QString &needle) const
{
    installCapture();
    QMutexLocker lock(&g_linesLock);
    int n = 0;
    for (const QString &l : qAsConst(g_lines))
        if (l.contains(needle))
            ++n;
    return n;
}

QString TestHelper::offlineStoragePath() const
{
    return g_storagePath;
}

QStringList TestHelper::databaseFiles() const
{
    QStringList out;
    QDirIterator it(g_storagePath, {"*.sqlite"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

QString TestHelper::readFileLatin1(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // NULs would end the text on its way into the script engine.
    QByteArray bytes = f.readAll();
    bytes.replace('\0', ' ');
    return QString::fromLatin1(bytes);
}

QString TestHelper::keyFilePath() const
{
    return SecureStore::keyFilePath();
}

int TestHelper::keyFileMode() const
{
    struct stat st;
    if (::stat(QFile::encodeName(SecureStore::keyFilePath()).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Runs one statement on the database file from outside the engine, e.g. to
// plant a trigger that makes a later write fail half-way.
bool TestHelper::breakDatabase(const QString &sql) const
{
    const QStringList files = databaseFiles();
    if (files.isEmpty())
        return false;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "zk-test-outside");
        db.setDatabaseName(files.first());
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase("zk-test-outside");
    return ok;
}

// The test logger installs its own handler when it starts and passes
// nothing on, so ours goes on top of whatever is there now.
static void installCapture()
{
    QtMessageHandler prev = qInstallMessageHandler(captureMessage);
    if (prev != captureMessage)
        g_previous = prev;
}

void Setup::qmlEngineAvailable(QQmlEngine *engine)
{
    installCapture();
    engine->setOfflineStoragePath(g_storagePath);
    auto *dialer = new FakeDialer(engine);
    auto *helper = new TestHelper(engine);
    engine->rootContext()->setContextProperty("Dialer", dialer);
    engine->rootContext()->setContextProperty("testHelper", helper);
}

int main(int argc, char **argv)
{
    g_previous = qInstallMessageHandler(captureMessage);
    QGuiApplication app(argc, argv);

    const QByteArray tmp = qgetenv("ZK_TEST_TMP");
    g_storagePath = (tmp.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(tmp)) + "/offline-storage";
    QDir().mkpath(g_storagePath);

    QProcess fake;
    fake.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fake.start("python3", {QStringLiteral(ZK_FAKEWEB), "--watch-stdin"});
    if (!fake.waitForStarted(30000) || !fake.waitForReadyRead(30000)) {
        fprintf(stderr, "fake web service did not start\n");
        return 2;
    }
    QByteArray line;
    while (!line.endsWith('\n') && fake.state() == QProcess::Running) {
        line += fake.readLine();
        if (!line.endsWith('\n'))
            fake.waitForReadyRead(5000);
    }
    const QJsonObject urls = QJsonDocument::fromJson(line).object();
    g_controlUrl = urls.value("control").toString();
    qputenv("ZK_WEB_SERVICE", urls.value("service").toString().toUtf8());
    qputenv("ZK_WEB_RELATED", urls.value("related").toString().toUtf8());
    qputenv("ZK_WEB_PRODUCT", urls.value("product").toString().toUtf8());
    qputenv("ZK_WEB_IPLOOKUP", urls.value("iplookup").toString().toUtf8());
    qputenv("ZK_NEWS_HOST", "127.0.0.9:8");

    SecureStore::registerQmlType();
    ServiceHosts::registerQmlType();

    Setup setup;
    int rc = quick_test_main_with_setup(argc, argv, "script", ZK_SCRIPT_TESTS, &setup);

    fake.closeWriteChannel();
    fake.terminate();
    if (!fake.waitForFinished(10000)) {
        fake.kill();
        fake.waitForFinished(5000);
    }
    if (g_canarySeen) {
        fprintf(stderr, "FAIL: the canary password reached the debug output\n");
        rc = 1;
    }
    return rc;
}
