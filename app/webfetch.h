#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QQmlEngine;
class QJSEngine;
class QSemaphore;
class QTimer;

// Holds a manager's network thread for as long as it lives: events posted to
// that thread meanwhile wait and are then handled one after the other, with
// no reading of a socket between them.
class NetworkHold
{
public:
    explicit NetworkHold(QNetworkAccessManager *nam);
    ~NetworkHold();
    NetworkHold(const NetworkHold &) = delete;
    NetworkHold &operator=(const NetworkHold &) = delete;

private:
    std::shared_ptr<QSemaphore> m_open;
};

// One web request of the script library. The answer is counted as it
// streams in and the request ends as soon as it passes its limit, so an
// answer of any length, with or without Content-Length, costs at most the
// limit in memory and never holds up the window. (The engine's own
// XMLHttpRequest keeps the whole answer before a script may look at its
// length, and can only tell it by decoding all of it again for each piece.)
// The request gives up when the host has been silent for its bound: no
// status line, or no byte since the last one. An answer that keeps coming
// may take as long as it needs, up to wholeRequestMs.
class WebReply : public QObject
{
    Q_OBJECT
public:
    // Far above any real transfer (16 MB in an hour is 37 kbit/s): only a
    // host that trickles without end meets it.
    static constexpr int wholeRequestMs = 60 * 60 * 1000;

    WebReply(QNetworkAccessManager *nam, const QString &method, const QString &url,
             const QVariantMap &headers, const QString &body, int limitBytes, int silenceMs,
             QObject *parent);
    ~WebReply() override;

    // Sends the request; finished() comes later, exactly once.
    Q_INVOKABLE void start();
    // Gives the request up: its connection is closed at once and finished()
    // never comes, so a request given up is never taken for one that
    // failed. The object goes with it.
    Q_INVOKABLE void abort();

signals:
    // status: the HTTP status (0 when none came); text: the answer decoded
    // by its character set; failure: "" when the answer came whole,
    // "network" when the connection failed, "too large" past the limit,
    // "timeout" when the host fell silent (or the request outlived
    // wholeRequestMs).
    // The object is deleted once this has been delivered.
    void finished(int status, const QString &text, const QString &failure);

private:
    void holdNetwork();
    void tellReadBuffer();
    void readMore();
    void onMetaData();
    void onFinished();
    void heard();
    void silenceElapsed();
    void end(int status, const QString &text, const QString &failure);
    void release();
    QString decoded() const;

    QPointer<QNetworkAccessManager> m_nam;
    // The manager owns its replies and may go first when the engine is torn down.
    QPointer<QNetworkReply> m_reply;
    QString m_method;
    QString m_url;
    QVariantMap m_headers;
    QByteArray m_body;
    QByteArray m_answer;
    std::unique_ptr<NetworkHold> m_hold;
    qint64 m_limit;
    QTimer *m_silence;
    QTimer *m_whole;
    bool m_ended = false;
};

// The singleton "WebFetch" of the QML module "ZkNative" 1.0: makes requests
// on the QML engine's network access manager, so they share its cookies.
class WebFetch : public QObject
{
    Q_OBJECT
public:
    explicit WebFetch(QQmlEngine *engine);

    // A request not yet sent: connect to its finished() signal, then start().
    // headers: name -> value; limitBytes: the longest answer taken;
    // silenceMs: how long the host may send nothing before the request fails.
    Q_INVOKABLE QObject *create(const QString &method, const QString &url,
                                const QVariantMap &headers, const QString &body, int limitBytes,
                                int silenceMs);

    static void registerQmlType();

private:
    QQmlEngine *m_engine;
};
