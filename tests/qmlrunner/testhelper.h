#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>
#include <QStringList>

class QProcess;
class QQmlEngine;

// Every debug line of the run, kept so tests can count them and so a secret
// that must never be logged can be looked for.
namespace DebugCapture {
// Puts the capture on top of the handler installed now; call again after
// something else (the test logger) has replaced it.
void install();
// Lines holding `text` raw or percent-encoded are dropped, never repeated,
// and make seenSecret() true.
void setSecret(const QString &text);
QString secret();
bool seenSecret();
int countLines(const QString &needle);
} // namespace DebugCapture

// The fake web service (tools/fakeweb), started for the whole run, with the
// service hosts pointed at it through the environment.
class FakeWeb
{
public:
    FakeWeb();
    ~FakeWeb();
    FakeWeb(const FakeWeb &) = delete;
    FakeWeb &operator=(const FakeWeb &) = delete;

    // Returns false (and says why on stderr) when the service did not come up.
    bool start(const QString &script);
    QString controlUrl() const { return m_controlUrl; }

private:
    QProcess *m_process;
    QString m_controlUrl;
};

// The QML engine's network manager in the runner: Qt's own, except that a
// test may have the window's thread stand still right after one request has
// gone out to the network thread, as a busy machine may take the processor
// from it there (TestHelper::stallAfterRequestStart).
class StallingNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    StallingNetworkAccessManager(const QString &controlUrl, QObject *parent);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    void stall(const QString &path, double bytes, int appearMs);

    QString m_controlUrl;
};

class StallingNetworkAccessFactory : public QQmlNetworkAccessManagerFactory
{
public:
    explicit StallingNetworkAccessFactory(const QString &controlUrl) : m_controlUrl(controlUrl) {}
    QNetworkAccessManager *create(QObject *parent) override;

private:
    QString m_controlUrl;
};

// What the script tests need from outside the engine: the fake web service's
// control channel, the captured debug output and the database files.
class TestHelper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString canary READ canary CONSTANT)
public:
    TestHelper(QQmlEngine *engine, const QString &controlUrl, const QString &storagePath,
               QObject *parent = nullptr);

    // The secret the run watches the debug output for; tests use it as the
    // password.
    QString canary() const { return DebugCapture::secret(); }

    Q_INVOKABLE QString control(const QString &method, const QString &path,
                                const QString &body = QString());
    // control() without turning the event loop: nothing of the program's
    // own runs until the fake has answered (its network thread aside).
    Q_INVOKABLE QString controlBlocking(const QString &method, const QString &path,
                                        const QString &body = QString()) const;
    // The next request on `path` leaves the window's thread standing still
    // once it has gone out, until the fake host has sent `bytes` of that
    // answer, or stops sending, or has not begun it within `appearMs`.
    Q_INVOKABLE void stallAfterRequestStart(const QString &path, double bytes, int appearMs);
    // The bound on a silent host for the requests the file's engine sends
    // from now on (ServiceHosts.webTimeoutMs); 0 gives back the one the
    // environment set, by default the program's own. False when the engine
    // has no ServiceHosts.
    Q_INVOKABLE bool setWebTimeoutMs(int ms) const;
    Q_INVOKABLE int countLines(const QString &needle) const;
    Q_INVOKABLE QStringList databaseFiles() const;
    Q_INVOKABLE QString readFileLatin1(const QString &path) const;
    Q_INVOKABLE QString offlineStoragePath() const { return m_storagePath; }
    Q_INVOKABLE QString keyFilePath() const;
    Q_INVOKABLE int keyFileMode() const;
    Q_INVOKABLE bool breakDatabase(const QString &sql) const;
    // A variable of the runner's environment (empty when unset).
    Q_INVOKABLE QString environment(const QString &name) const;
    // The runner's resident memory, now and at its peak since the last
    // resetPeakMemory(), in KiB (-1 when the system does not tell).
    Q_INVOKABLE int residentKiB() const;
    Q_INVOKABLE int peakResidentKiB() const;
    Q_INVOKABLE bool resetPeakMemory() const;
    // Bytes the calling thread has asked of the allocator since it began: a
    // count of the work done that a busy machine does not change.
    Q_INVOKABLE double allocatedBytes() const;
    // Every link handed to the desktop (Qt.openUrlExternally) in this run,
    // in order; the links are recorded instead of opened.
    Q_INVOKABLE QStringList openedLinks() const { return m_openedLinks; }

public slots:
    void recordOpenedLink(const QUrl &url);

private:
    QPointer<QQmlEngine> m_engine;
    QString m_controlUrl;
    QString m_storagePath;
    QStringList m_openedLinks;
};
