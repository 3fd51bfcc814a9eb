#include "singleinstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder of the user's own in the temporary directory, where anyone may
// create names: made private, and used only when it is a real folder that
// belongs to the user and nobody else can enter. Empty with `why` set when
// it cannot be had.
QString privateTempDir(QString *why)
{
    const QString dir =
        QDir::tempPath() + QStringLiteral("/zorvikphone-%1").arg(qulonglong(::getuid()));
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *why = systemError(errno);
        return QString();
    }
    // Opened without following a link, so that what is checked is what is used.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *why = QStringLiteral("%1 is not a folder of this user: %2").arg(dir, systemError(errno));
        return QString();
    }
    struct stat st;
    bool usable = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid();
    if (!usable)
        *why = QStringLiteral("%1 belongs to another user").arg(dir);
    else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        *why = QStringLiteral("%1 is open to other users: %2").arg(dir, systemError(errno));
        usable = false;
    }
    ::close(fd);
    return usable ? dir : QString();
}

// Private to the user (0700, checked by Qt); without one, a private folder
// of our own in the temporary directory, never a name there that another
// user could take first.
QString runtimeDir(QString *why)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir.isEmpty() ? privateTempDir(why) : dir;
}

// QLockFile keeps the system's reason to itself; a file written beside the
// lock meets the same one.
QString lockFailure(const QString &lockPath, QLockFile::LockError error)
{
    QTemporaryFile probe(lockPath + QLatin1String(".probe-XXXXXX"));
    if (!probe.open())
        return probe.errorString();
    if (probe.write(QByteArray(256, '\n')) != 256 || !probe.flush())
        return probe.errorString();
    return error == QLockFile::PermissionError ? QStringLiteral("Permission denied")
                                               : QStringLiteral("Unknown error");
}

bool serverAnswers(const QString &name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    return socket.waitForConnected(1000);
}

// How long an instance that has just taken the lock may take to listen.
constexpr int startingInstanceMs = 3000;

// What the lock says, as far as it matters for telling it from another; a
// lock that cannot be read (a folder, a link to nothing) reads as empty.
QByteArray lockText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(4096);
}

// Removes whatever sits at `path` (a file, a link, an empty folder), not
// what a link points to.
bool removePlace(const QString &path, QString *why)
{
    const QByteArray name = QFile::encodeName(path);
    if (::unlink(name.constData()) == 0 || errno == ENOENT)
        return true;
    if ((errno == EISDIR || errno == EPERM) && ::rmdir(name.constData()) == 0)
        return true;
    *why = QStringLiteral("Something that is no lock file is in its place and cannot be removed: %1")
               .arg(systemError(errno));
    return false;
}

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent)
{
    QString why;
    const QString dir = runtimeDir(&why);
    const QString base = (dir.isEmpty() ? QDir::tempPath() : dir) + QLatin1Char('/') + key;
    m_serverName = base + QLatin1String(".sock");
    m_lockPath = base + QLatin1String(".lock");
    if (dir.isEmpty()) {
        m_failure = why;
        qWarning("SingleInstance: no private folder for the lock file: %s", qPrintable(m_failure));
        return;
    }
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Only a dead owner makes the lock stale, never its age: a long run must
    // keep its lock.
    m_lock->setStaleLockTime(0);
    m_primary = m_lock->tryLock(0);
    if (!m_primary && m_lock->error() == QLockFile::LockFailedError)
        m_primary = takeOverSilentLock();
    if (m_primary) {
        listen();
    } else if (!m_failure.isEmpty()) {
        qWarning("SingleInstance: cannot take the lock file %s: %s", qPrintable(m_lockPath),
                 qPrintable(m_failure));
    } else if (m_lock->error() != QLockFile::LockFailedError) {
        m_failure = lockFailure(m_lockPath, m_lock->error());
        qWarning("SingleInstance: cannot create the lock file %s: %s", qPrintable(m_lockPath),
                 qPrintable(m_failure));
    } else {
        qWarning("SingleInstance: another instance holds %s", qPrintable(m_lockPath));
    }
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_primary)
        m_lock->unlock();
}

QString SingleInstance::defaultKey()
{
    const QByteArray who = QCoreApplication::applicationFilePath().toUtf8() + '\0' +
                           QByteArray::number(qulonglong(::getuid()));
    const QByteArray hash = QCryptographicHash::hash(who, QCryptographicHash::Sha256).toHex();
    return QLatin1String("zorvikphone-") + QString::fromLatin1(hash.left(16));
}

bool SingleInstance::mayBeStarting() const
{
    qint64 pid = 0;
    QString host, application;
    if (!m_lock->getLockInfo(&pid, &host, &application) || pid == QCoreApplication::applicationPid())
        return false;
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool SingleInstance::instanceAnswers() const
{
    if (serverAnswers(m_serverName))
        return true;
    // An instance listens just after it has taken the lock: one that names
    // a live process here may be starting at this very moment.
    if (!mayBeStarting())
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < startingInstanceMs) {
        QThread::msleep(50);
        if (serverAnswers(m_serverName))
            return true;
    }
    return false;
}

bool SingleInstance::takeOverSilentLock()
{
    // Qt takes a lock for stale only when it names a dead process of this
    // host. One that names nobody (empty, junk, a folder, a dangling link)
    // or another host (a renamed machine, a copied profile) would keep every
    // start out for good: it is ours when no instance answers for it.
    const QByteArray seen = lockText(m_lockPath);
    if (instanceAnswers())
        return false;
    // Two starts meeting the same silent lock must not both take it: the
    // removal is made under a lock of its own, and only of the lock judged
    // (a start that came first may just have written its own).
    QLockFile removal(m_lockPath + QLatin1String(".rmlock"));
    if (!removal.tryLock(1000)) {
        if (removal.error() == QLockFile::LockFailedError)
            return m_lock->tryLock(0);
        m_failure = lockFailure(m_lockPath, removal.error());
        return false;
    }
    if (lockText(m_lockPath) != seen || serverAnswers(m_serverName))
        return m_lock->tryLock(0);
    qWarning("SingleInstance: nobody answers on %s; %s is taken as stale", qPrintable(m_serverName),
             qPrintable(m_lockPath));
    if (!removePlace(m_lockPath, &m_failure))
        return false;
    return m_lock->tryLock(0);
}

void SingleInstance::listen()
{
    // We hold the lock, so a socket file still there was left by a crashed run.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        qWarning("SingleInstance: cannot listen on %s: %s", qPrintable(m_serverName),
                 qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                while (socket->canReadLine())
                    emit messageReceived(QString::fromUtf8(socket->readLine()).trimmed());
            });
        }
    });
}
