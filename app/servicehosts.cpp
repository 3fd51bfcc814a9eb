#include "servicehosts.h"

#include <QQmlEngine>

// ZK_*_DEFAULT come from the CMake cache variables of the same names.

namespace {

QString setting(const char *name, const char *fallback)
{
    const QString value = qEnvironmentVariable(name).trimmed();
    QString out = value.isEmpty() ? QString::fromUtf8(fallback) : value;
    // Paths are appended with their own leading "/".
    while (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

int timeoutSetting()
{
    bool ok = false;
    const int ms = qEnvironmentVariable("ZK_WEB_TIMEOUT_MS").trimmed().toInt(&ok);
    // Anything unusable falls back to the default rather than to no bound.
    if (!ok || ms < 100 || ms > 600000)
        return ServiceHosts::defaultWebTimeoutMs;
    return ms;
}

} // namespace

ServiceHosts::ServiceHosts(QObject *parent)
    : QObject(parent)
    , m_webService(setting("ZK_WEB_SERVICE", ZK_WEB_SERVICE_DEFAULT))
    , m_webRelated(setting("ZK_WEB_RELATED", ZK_WEB_RELATED_DEFAULT))
    , m_webProduct(setting("ZK_WEB_PRODUCT", ZK_WEB_PRODUCT_DEFAULT))
    , m_webIplookup(setting("ZK_WEB_IPLOOKUP", ZK_WEB_IPLOOKUP_DEFAULT))
    , m_newsHost(setting("ZK_NEWS_HOST", ZK_NEWS_HOST_DEFAULT))
    , m_sipDomain(setting("ZK_SIP_HOST_1", ZK_SIP_HOST_1_DEFAULT))
    , m_webTimeoutMs(timeoutSetting())
{
}

void ServiceHosts::setWebTimeoutMs(int ms)
{
    const int bound = ms > 0 ? ms : timeoutSetting();
    if (bound == m_webTimeoutMs)
        return;
    m_webTimeoutMs = bound;
    emit webTimeoutMsChanged();
}

void ServiceHosts::registerQmlType()
{
    qmlRegisterSingletonType<ServiceHosts>("ZkNative", 1, 0, "ServiceHosts",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new ServiceHosts; });
}
