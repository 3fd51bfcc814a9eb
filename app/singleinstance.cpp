#include "singleinstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <unistd.h>

namespace {

QString runtimeDir()
{
    // Private to the user (0700); falls back to the temporary directory when
    // the session has none.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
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

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent)
{
    const QString base = runtimeDir() + QLatin1Char('/') + key;
    m_serverName = base + QLatin1String(".sock");
    m_lockPath = base + QLatin1String(".lock");
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Only a dead owner makes the lock stale, never its age: a long run must
    // keep its lock.
    m_lock->setStaleLockTime(0);
    m_primary = m_lock->tryLock(0);
    if (m_primary) {
        listen();
    } else if (m_lock->error() != QLockFile::LockFailedError) {
        m_failure = lockFailure(m_lockPath, m_lock->error());
        qWarning("SingleInstance: cannot create the lock file %s: %s", qPrintable(m_lockPath),
                 qPrintable(m_failure));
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
