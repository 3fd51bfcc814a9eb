#include "webfetch.h"

#include "servicehosts.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QSemaphore>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

// The manager keeps the thread that every HTTP request of it reads on to
// itself; Qt offers no public way to reach it.
#include <QtNetwork/private/qnetworkaccessmanager_p.h>

namespace {

// What the network layer may hold for one reply before the reader has taken
// it: the answer's memory stays near its limit whatever the peer sends.
constexpr qint64 readBuffer = 64 * 1024;

// The thread on which the manager reads its HTTP answers, started here when
// the manager has none yet, just as the manager starts it for its first
// request.
QThread *networkThread(QNetworkAccessManager *nam)
{
    auto *d = static_cast<QNetworkAccessManagerPrivate *>(QObjectPrivate::get(nam));
    if (!d->thread) {
        d->thread = new QThread;
        d->thread->setObjectName(QStringLiteral("QNetworkAccessManager thread"));
        d->thread->start();
    }
    return d->thread;
}

} // namespace

NetworkHold::NetworkHold(QNetworkAccessManager *nam) : m_open(std::make_shared<QSemaphore>())
{
    auto *anchor = new QObject;
    anchor->moveToThread(networkThread(nam));
    QMetaObject::invokeMethod(
        anchor,
        [open = m_open, anchor] {
            open->acquire();
            anchor->deleteLater();
        },
        Qt::QueuedConnection);
}

NetworkHold::~NetworkHold()
{
    m_open->release();
}

WebReply::WebReply(QNetworkAccessManager *nam, const QString &method, const QString &url,
                   const QVariantMap &headers, const QString &body, int limitBytes, int silenceMs,
                   QObject *parent)
    : QObject(parent)
    , m_nam(nam)
    , m_method(method.toUpper())
    , m_url(url)
    , m_headers(headers)
    , m_body(body.toUtf8())
    , m_limit(limitBytes > 0 ? limitBytes : 0)
    , m_silence(new QTimer(this))
    , m_whole(new QTimer(this))
{
    m_silence->setSingleShot(true);
    m_silence->setInterval(silenceMs > 0 ? silenceMs : ServiceHosts::defaultWebTimeoutMs);
    connect(m_silence, &QTimer::timeout, this, &WebReply::silenceElapsed);
    m_whole->setSingleShot(true);
    m_whole->setTimerType(Qt::VeryCoarseTimer);
    m_whole->setInterval(wholeRequestMs);
    connect(m_whole, &QTimer::timeout, this, [this] {
        qInfo("WebFetch: still going after %d ms, given up", wholeRequestMs);
        end(0, QString(), QStringLiteral("timeout"));
    });
}

WebReply::~WebReply()
{
    release();
}

void WebReply::start()
{
    if (m_reply || m_ended)
        return;
    if (!m_nam) {
        QTimer::singleShot(0, this, [this] { end(0, QString(), QStringLiteral("network")); });
        return;
    }
    m_silence->start();
    m_whole->start();
    QNetworkRequest request{QUrl(m_url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(15);
    for (auto it = m_headers.constBegin(); it != m_headers.constEnd(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toString().toUtf8());
    if (m_method == QLatin1String("POST")) {
        if (!request.hasRawHeader("Content-Type"))
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QStringLiteral("text/plain;charset=UTF-8"));
    }
    // The network thread holds its reading of an answer to the buffer only
    // when told so once the request has started there; an answer read
    // unheld from a fast peer keeps that thread, and every other request,
    // busy even after it is dropped. So that thread is held until the
    // telling waits right behind the start: it cannot read a byte between.
    holdNetwork();
    // A manager going away waits for its thread.
    connect(m_nam, &QObject::destroyed, this, [this] { m_hold.reset(); });
    if (m_method == QLatin1String("POST")) {
        m_reply = m_nam->post(request, m_body);
        // A POST starts at the manager's next turn.
        QTimer::singleShot(0, this, &WebReply::tellReadBuffer);
    } else {
        m_reply = m_nam->get(request);
        tellReadBuffer();
    }
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &WebReply::heard);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &WebReply::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &WebReply::heard);
    connect(m_reply, &QNetworkReply::readyRead, this, &WebReply::readMore);
    connect(m_reply, &QNetworkReply::finished, this, &WebReply::onFinished);
    // A redirect is a new request on the network thread, told anew.
    connect(m_reply, &QNetworkReply::redirected, this, [this] {
        heard();
        holdNetwork();
        QTimer::singleShot(0, this, &WebReply::tellReadBuffer);
    });
}

void WebReply::holdNetwork()
{
    m_hold.reset(m_nam ? new NetworkHold(m_nam) : nullptr);
}

void WebReply::tellReadBuffer()
{
    if (m_reply)
        m_reply->setReadBufferSize(readBuffer);
    m_hold.reset();
}

void WebReply::abort()
{
    if (m_ended)
        return;
    m_ended = true;
    release();
    deleteLater();
}

// What the network thread handed over while this thread was busy is
// delivered before a timer that fell due meanwhile, and restarts it.
void WebReply::heard()
{
    if (!m_ended)
        m_silence->start();
}

void WebReply::silenceElapsed()
{
    if (m_ended)
        return;
    qInfo("WebFetch: nothing came for %d ms, given up", m_silence->interval());
    end(0, QString(), QStringLiteral("timeout"));
}

void WebReply::release()
{
    m_silence->stop();
    m_whole->stop();
    m_hold.reset();
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply.data();
    m_reply.clear();
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void WebReply::onMetaData()
{
    if (!m_reply || m_ended)
        return;
    // A declared length over the limit is refused before the body comes.
    bool ok = false;
    const qint64 declared = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (ok && declared > m_limit) {
        qInfo("WebFetch: answer too large: %lld bytes declared, limit %lld", declared, m_limit);
        end(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QString(),
            QStringLiteral("too large"));
    }
}

void WebReply::readMore()
{
    while (m_reply && !m_ended && m_reply->bytesAvailable() > 0) {
        // One byte past the limit is enough to know the answer is too long.
        const qint64 room = m_limit + 1 - m_answer.size();
        m_answer += m_reply->read(qMin<qint64>(room, readBuffer));
        if (m_answer.size() > m_limit) {
            qInfo("WebFetch: answer too large: more than %lld bytes, reading stopped", m_limit);
            m_answer.clear();
            end(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QString(),
                QStringLiteral("too large"));
            return;
        }
    }
}

void WebReply::onFinished()
{
    if (!m_reply || m_ended)
        return;
    readMore();
    if (!m_reply || m_ended)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An HTTP error status still brings an answer. No status at all, or a
    // connection lost half-way (the network layer's errors are below 200),
    // is a request that failed in the network.
    const int error = m_reply->error();
    if (status == 0 || (error > 0 && error < 200)) {
        end(0, QString(), QStringLiteral("network"));
        return;
    }
    end(status, decoded(), QString());
}

QString WebReply::decoded() const
{
    QTextCodec *codec = nullptr;
    const QString type = m_reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const int at = type.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        QString name = type.mid(at + 8).section(QLatin1Char(';'), 0, 0).trimmed();
        name.remove(QLatin1Char('"'));
        codec = QTextCodec::codecForName(name.toLatin1());
    }
    const QString mime = type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    const bool xml =
        mime.isEmpty() || mime.endsWith(QLatin1String("xml")) || m_answer.startsWith("<?xml");
    if (!codec && xml) {
        QXmlStreamReader reader(m_answer);
        reader.readNext();
        const QString declared = reader.documentEncoding().toString();
        if (!declared.isEmpty())
            codec = QTextCodec::codecForName(declared.toLatin1());
    }
    if (!codec && mime == QLatin1String("text/html"))
        codec = QTextCodec::codecForHtml(m_answer, nullptr);
    if (!codec)
        codec = QTextCodec::codecForUtfText(m_answer, QTextCodec::codecForName("UTF-8"));
    return codec->toUnicode(m_answer);
}

void WebReply::end(int status, const QString &text, const QString &failure)
{
    if (m_ended)
        return;
    m_ended = true;
    release();
    m_answer.clear();
    emit finished(status, text, failure);
    deleteLater();
}

WebFetch::WebFetch(QQmlEngine *engine) : QObject(nullptr), m_engine(engine) {}

QObject *WebFetch::create(const QString &method, const QString &url, const QVariantMap &headers,
                          const QString &body, int limitBytes, int silenceMs)
{
    QNetworkAccessManager *nam = m_engine ? m_engine->networkAccessManager() : nullptr;
    auto *reply = new WebReply(nam, method, url, headers, body, limitBytes, silenceMs, this);
    // Lives until it has finished or been aborted, whatever the script keeps.
    QQmlEngine::setObjectOwnership(reply, QQmlEngine::CppOwnership);
    return reply;
}

void WebFetch::registerQmlType()
{
    qmlRegisterSingletonType<WebFetch>("ZkNative", 1, 0, "WebFetch",
        [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new WebFetch(engine); });
    qmlRegisterUncreatableType<WebReply>("ZkNative", 1, 0, "WebReply",
                                         QStringLiteral("made by WebFetch.create()"));
}
