#pragma once

#include <QObject>
#include <QString>

class QQmlEngine;
class QJSEngine;

// The base URLs of the service's web hosts and the news host. Compiled-in
// defaults, each overridable by the environment variable of the same name.
class ServiceHosts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString webService READ webService CONSTANT)
    Q_PROPERTY(QString webRelated READ webRelated CONSTANT)
    Q_PROPERTY(QString webProduct READ webProduct CONSTANT)
    Q_PROPERTY(QString webIplookup READ webIplookup CONSTANT)
    Q_PROPERTY(QString newsHost READ newsHost CONSTANT)
    // The service's SIP domain: the SIP host of the first network route.
    Q_PROPERTY(QString sipDomain READ sipDomain CONSTANT)
    // How long a web host may send nothing (no status line, or no byte since
    // the last one) before its request counts as failed, in milliseconds;
    // ZK_WEB_TIMEOUT_MS overrides it. Each request takes the bound in force
    // when it is sent.
    Q_PROPERTY(int webTimeoutMs READ webTimeoutMs NOTIFY webTimeoutMsChanged)
public:
    explicit ServiceHosts(QObject *parent = nullptr);

    QString webService() const { return m_webService; }
    QString webRelated() const { return m_webRelated; }
    QString webProduct() const { return m_webProduct; }
    QString webIplookup() const { return m_webIplookup; }
    QString newsHost() const { return m_newsHost; }
    QString sipDomain() const { return m_sipDomain; }
    int webTimeoutMs() const { return m_webTimeoutMs; }
    // For the QML test runner, not the pages: a test about a silent host
    // shortens the bound for the requests it sends; 0 gives back the one
    // the environment set.
    void setWebTimeoutMs(int ms);

    static constexpr int defaultWebTimeoutMs = 20000;

    // Registers the singleton "ServiceHosts" in the QML module "ZkNative" 1.0.
    static void registerQmlType();

signals:
    void webTimeoutMsChanged();

private:
    QString m_webService;
    QString m_webRelated;
    QString m_webProduct;
    QString m_webIplookup;
    QString m_newsHost;
    QString m_sipDomain;
    int m_webTimeoutMs;
};
