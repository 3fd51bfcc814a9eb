#ifndef SINGLEINSTANCE_H
#define SINGLEINSTANCE_H

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running copy per executable and user: the first process holds a lock
// file and listens on a local socket, both named after a hash of the
// executable's path and the user. The socket tells a live instance: a lock
// that no instance answers for is taken over, whatever it names (a crashed
// process, nobody, a process of another host).
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The key of this executable for the user running it.
    static QString defaultKey();

    // True when another process holds the lock.
    bool isRunning() const { return !m_primary && m_failure.isEmpty(); }
    // Why the lock could not be taken although nobody holds it (a full or
    // unwritable runtime folder, no private folder for it, something in its
    // place that cannot be removed); empty when it was taken or is held.
    QString failure() const { return m_failure; }

    QString lockFilePath() const { return m_lockPath; }
    QString serverName() const { return m_serverName; }

signals:
    void messageReceived(const QString &message);

private:
    bool mayBeStarting() const;
    bool instanceAnswers() const;
    bool takeOverSilentLock();
    void listen();

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QString m_serverName;
    QString m_lockPath;
    QString m_failure;
    bool m_primary = false;
};

#endif // SINGLEINSTANCE_H
