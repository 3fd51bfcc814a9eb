/*
 * Gives the QML tests their outside view of the run. DebugCapture keeps every Qt message line in a
 * mutex-guarded list and watches it for a secret text. FakeWeb runs the fake web service as a
 * python3 child, reads its URLs from its first output line and exports them as environment
 * variables, so code that reads those variables must do so after start(). TestHelper wraps the
 * service's control channel, memory and allocation figures, storage files and link recording for
 * scripts. stallAfterRequestStart arms a one-shot stall that StallingNetworkAccessManager consumes
 * on the next request for that path, blocking the calling thread on a raw socket request to the
 * fake's /stream endpoint.
 */
#include "testhelper.h"
#include "servicehosts.h"
#if __has_include("securestore.h")
#include "securestore.h"
// Defined only when the header exists; without it keyFilePath() is empty and keyFileMode() gets -1
// because stat fails on an empty path.
#define ZK_HAVE_SECURESTORE 1
#endif

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlEngine>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <sys/stat.h>

namespace {

// Guards g_lines, g_secret, g_secretEncoded and g_secretSeen; g_previous is written only by
// install().
QMutex g_lock;
// Grows for the whole run; nothing shown clears it.
QStringList g_lines;
QString g_secret;
QString g_secretEncoded;
bool g_secretSeen = false;
QtMessageHandler g_previous = nullptr;

// A line holding the secret is still stored in g_lines, so countLines() counts it, but it is not
// forwarded to the previous handler; a fixed notice goes to stderr instead. The forward happens
// after the lock is released.
void captureMessage(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    {
        QMutexLocker lock(&g_lock);
        g_lines << msg;
        // An empty secret turns the check off. For the secret "pa ss", a line holding "pa ss" or
        // "pa%20ss" matches.
        if (!g_secret.isEmpty() && (msg.contains(g_secret) || msg.contains(g_secretEncoded))) {
            g_secretSeen = true;
            fprintf(stderr, "CANARY TEXT IN DEBUG OUTPUT\n");
            return;
        }
    }
    if (g_previous)
        g_previous(type, ctx, msg);
}

} // namespace

void DebugCapture::install()
{
    // The test logger installs its own handler when it starts and passes
    // nothing on, so ours goes on top of whatever is there now.
    QtMessageHandler prev = qInstallMessageHandler(captureMessage);
    // Reinstalling while the capture is already on top returns captureMessage itself; keeping that
    // as g_previous would make every message call captureMessage again without end.
    if (prev != captureMessage)
        g_previous = prev;
}

void DebugCapture::setSecret(const QString &text)
{
    QMutexLocker lock(&g_lock);
    g_secret = text;
    g_secretEncoded = QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString DebugCapture::secret()
{
    QMutexLocker lock(&g_lock);
    return g_secret;
}

bool DebugCapture::seenSecret()
{
    QMutexLocker lock(&g_lock);
    return g_secretSeen;
}

int DebugCapture::countLines(const QString &needle)
{
    // Puts the capture back on top first, in case the test logger has replaced it. Lines logged
    // while it was displaced are not in g_lines.
    install();
    QMutexLocker lock(&g_lock);
    int n = 0;
    for (const QString &l : qAsConst(g_lines))
        if (l.contains(needle))
            ++n;
    return n;
}

FakeWeb::FakeWeb() : m_process(new QProcess) {}

FakeWeb::~FakeWeb()
{
    // Closing stdin lets the --watch-stdin service see end of input, then it is terminated (10 s)
    // and killed (5 s). When start() took the outer-launcher path, no child ran and nothing
    // happens here.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel();
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    delete m_process;
}

bool FakeWeb::start(const QString &script)
{
    // Started by an outer launcher (tools/withfakes.py), which has pointed
    // every host, the news host included, at its own fakes already.
    const QByteArray outer = qgetenv("ZK_FAKEWEB_CONTROL");
    // No child is started and the service variables are left as the outer launcher set them.
    if (!outer.isEmpty()) {
        m_controlUrl = QString::fromUtf8(outer);
        return true;
    }
    // The child's stderr goes to ours, while stdout stays readable for the URL line.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With --watch-stdin the service also ends when this process dies.
    m_process->start(QStringLiteral("python3"), {script, QStringLiteral("--watch-stdin")});
    if (!m_process->waitForStarted(30000) || !m_process->waitForReadyRead(30000)) {
        fprintf(stderr, "fake web service did not start\n");
        return false;
    }
    QByteArray line;
    // readLine can return part of a line, so pieces are joined until a newline arrives or the
    // child exits. A line cut short fails to parse below and start() returns false.
    while (!line.endsWith('\n') && m_process->state() == QProcess::Running) {
        line += m_process->readLine();
        if (!line.endsWith('\n'))
            m_process->waitForReadyRead(5000);
    }
    // Malformed JSON gives an empty object, so the control URL is empty and start() fails.
    const QJsonObject urls = QJsonDocument::fromJson(line).object();
    m_controlUrl = urls.value(QStringLiteral("control")).toString();
    if (m_controlUrl.isEmpty()) {
        fprintf(stderr, "fake web service gave no control URL\n");
        return false;
    }
    // A key missing from the JSON sets the variable to an empty string rather than leaving it
    // unset.
    qputenv("ZK_WEB_SERVICE", urls.value(QStringLiteral("service")).toString().toUtf8());
    qputenv("ZK_WEB_RELATED", urls.value(QStringLiteral("related")).toString().toUtf8());
    qputenv("ZK_WEB_PRODUCT", urls.value(QStringLiteral("product")).toString().toUtf8());
    qputenv("ZK_WEB_IPLOOKUP", urls.value(QStringLiteral("iplookup")).toString().toUtf8());
    // Nothing listens there: feeds fail at once instead of leaving loopback.
    qputenv("ZK_NEWS_HOST", "127.0.0.9:8");
    return true;
}

QString TestHelper::environment(const QString &name) const
{
    return QString::fromLocal8Bit(qgetenv(name.toLocal8Bit().constData()));
}

// Each listed scheme is routed to recordOpenedLink, looked up by its slot name.
TestHelper::TestHelper(QQmlEngine *engine, const QString &controlUrl, const QString &storagePath,
                       QObject *parent)
    : QObject(parent), m_engine(engine), m_controlUrl(controlUrl), m_storagePath(storagePath)
{
    // Nothing a test clicks may reach the desktop's browser or file manager.
    for (const char *scheme : {"http", "https", "file", "smb", "ftp", "mailto", "sftp", "nfs",
                               "data", "javascript", "tel", "sip"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "recordOpenedLink");
}

void TestHelper::recordOpenedLink(const QUrl &url)
{
    m_openedLinks << url.toString();
}

namespace {

// For "VmRSS:   12345 kB", the text after the key trims to "12345 kB" and its first word gives
// 12345. Returns -1 if the file cannot be read or the field is absent.
int statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toInt();
    return -1;
}

} // namespace

int TestHelper::residentKiB() const
{
    return statusKiB("VmRSS");
}

int TestHelper::peakResidentKiB() const
{
    return statusKiB("VmHWM");
}

bool TestHelper::resetPeakMemory() const
{
    // "5" resets the peak resident set size the kernel keeps (VmHWM).
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // True only when exactly the one byte was written.
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// The runner's own malloc, calloc and realloc stand before the C library's
// for every library of the process and count what each thread asks for.
namespace {
// thread_local, so each thread counts only its own requests, starting at zero.
thread_local quint64 t_allocated = 0;
} // namespace

extern "C" {
// free is not replaced, so the count only ever grows. realloc adds the full new size: growing a
// block from 100 to 150 bytes adds 150.
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);

void *malloc(size_t size)
{
    t_allocated += size;
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    // Counts count × size, e.g. 10 × 16 adds 160.
    t_allocated += count * size;
    return __libc_calloc(count, size);
}

void *realloc(void *block, size_t size)
{
    t_allocated += size;
    return __libc_realloc(block, size);
}
}

double TestHelper::allocatedBytes() const
{
    // A double reaches the script as a number that stays exact up to 2^53.
    return double(t_allocated);
}

QString TestHelper::control(const QString &method, const QString &path, const QString &body)
{
    // The nested event loop runs the program's own timers and replies while waiting. Any method
    // other than "POST" sends a GET and drops the body.
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(m_controlUrl + path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply =
        method == QLatin1String("POST") ? nam.post(req, body.toUtf8()) : nam.get(req);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    // Not finished means the 30 s timer ended the loop; an empty string is returned and abort()
    // cancels the request.
    const QString out = reply->isFinished() ? QString::fromUtf8(reply->readAll()) : QString();
    reply->abort();
    reply->deleteLater();
    return out;
}

namespace {

// A request on the fake's control channel without turning the event loop.
QString blockingControl(const QString &controlUrl, const QString &method, const QString &path,
                        const QString &body)
{
    const QUrl url(controlUrl);
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port()));
    if (!socket.waitForConnected(5000))
        return QString();
    const QByteArray data = body.toUtf8();
    // Writes the HTTP/1.1 request by hand, e.g. "POST /stream HTTP/1.1". Content-Length is the
    // UTF-8 byte count of the body.
    socket.write(method.toLatin1() + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: " +
                 url.host().toLatin1() + "\r\nConnection: close\r\nContent-Type: "
                 "application/json\r\nContent-Length: " + QByteArray::number(data.size()) +
                 "\r\n\r\n" + data);
    QByteArray answer;
    // The fake closes the connection once it has answered.
    while (socket.waitForReadyRead(60000) || socket.bytesAvailable())
        answer += socket.readAll();
    answer += socket.readAll();
    // The answer is everything after the first blank line, with no header parsing. It is empty if
    // the connection fails within 5 s or no header end arrives.
    const int at = answer.indexOf("\r\n\r\n");
    return at < 0 ? QString() : QString::fromUtf8(answer.mid(at + 4));
}

// An empty path means no stall is armed.
struct Stall
{
    QString path;
    double bytes = 0;
    int appearMs = 0;
};
QMutex g_stallLock;
Stall g_stall;

} // namespace

QString TestHelper::controlBlocking(const QString &method, const QString &path,
                                    const QString &body) const
{
    return blockingControl(m_controlUrl, method, path, body);
}

void TestHelper::stallAfterRequestStart(const QString &path, double bytes, int appearMs)
{
    QMutexLocker lock(&g_stallLock);
    // Replaces any stall already armed, so only one waits at a time.
    g_stall = Stall{path, bytes, appearMs};
}

StallingNetworkAccessManager::StallingNetworkAccessManager(const QString &controlUrl,
                                                           QObject *parent)
    : QNetworkAccessManager(parent), m_controlUrl(controlUrl)
{
}

QNetworkReply *StallingNetworkAccessManager::createRequest(Operation op,
                                                           const QNetworkRequest &request,
                                                           QIODevice *outgoingData)
{
    // The request is created first, so it is already on its way when the stall begins.
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    Stall armed;
    {
        QMutexLocker lock(&g_stallLock);
        if (g_stall.path.isEmpty() || g_stall.path != request.url().path())
            return reply;
        armed = g_stall;
        g_stall = Stall{};
    }
    // A GET has gone to the network thread in the call above; a request
    // with a body goes at this thread's next turn, just before this.
    if (op == GetOperation)
        stall(armed.path, armed.bytes, armed.appearMs);
    else
        QMetaObject::invokeMethod(
            this, [this, armed] { stall(armed.path, armed.bytes, armed.appearMs); },
            Qt::QueuedConnection);
    return reply;
}

void StallingNetworkAccessManager::stall(const QString &path, double bytes, int appearMs)
{
    // The fake's /stream takes the path, the byte bound and the appearance timeout under these
    // keys.
    QJsonObject arg{{QStringLiteral("path"), path},
                    {QStringLiteral("bound"), bytes},
                    {QStringLiteral("appear_ms"), appearMs}};
    const QString answer = blockingControl(m_controlUrl, QStringLiteral("POST"),
                                           QStringLiteral("/stream"),
                                           QString::fromUtf8(QJsonDocument(arg).toJson()));
    // This line passes through captureMessage too, so tests can find it with countLines().
    qInfo("qmltests: the window's thread stood still after the request on %s: %s",
          qPrintable(path), qPrintable(answer.trimmed()));
}

QNetworkAccessManager *StallingNetworkAccessFactory::create(QObject *parent)
{
    return new StallingNetworkAccessManager(m_controlUrl, parent);
}

bool TestHelper::setWebTimeoutMs(int ms) const
{
    // The type id is negative when ZkNative 1.0 has no ServiceHosts, and m_engine is null once the
    // engine is gone; either way this returns false.
    const int type = qmlTypeId("ZkNative", 1, 0, "ServiceHosts");
    auto *hosts =
        m_engine && type >= 0 ? m_engine->singletonInstance<ServiceHosts *>(type) : nullptr;
    if (!hosts)
        return false;
    hosts->setWebTimeoutMs(ms);
    return true;
}

int TestHelper::countLines(const QString &needle) const
{
    return DebugCapture::countLines(needle);
}

QStringList TestHelper::databaseFiles() const
{
    QStringList out;
    QDirIterator it(m_storagePath, {QStringLiteral("*.sqlite")}, QDir::Files,
                    QDirIterator::Subdirectories);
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
    // Latin-1 maps each byte to one character, so byte offsets hold: "ab\0c" becomes "ab c".
    bytes.replace('\0', ' ');
    return QString::fromLatin1(bytes);
}

QString TestHelper::keyFilePath() const
{
#ifdef ZK_HAVE_SECURESTORE
    return SecureStore::keyFilePath();
#else
    return QString();
#endif
}

int TestHelper::keyFileMode() const
{
    struct stat st;
    if (::stat(QFile::encodeName(keyFilePath()).constData(), &st) != 0)
        return -1;
    // The mask keeps the permission bits plus setuid, setgid and sticky. A 0600 file gives 384 to
    // the script.
    return int(st.st_mode & 07777);
}

// Runs one statement on the database file from outside the engine, e.g. to
// plant a trigger that makes a later write fail half-way.
bool TestHelper::breakDatabase(const QString &sql) const
{
    // Only the first path databaseFiles() returns is opened; with no database file this returns
    // false.
    const QStringList files = databaseFiles();
    if (files.isEmpty())
        return false;
    bool ok = false;
    {
        // A named connection leaves the default one alone. The inner scope ends db before
        // removeDatabase, which expects no handle to the connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("zk-test-outside"));
        db.setDatabaseName(files.first());
        if (db.open()) {
            QSqlQuery q(db);
            // False on any SQL error or when the file cannot be opened.
            ok = q.exec(sql);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("zk-test-outside"));
    return ok;
}
