#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QQmlEngine;

// Stands in for the call engine's façade: records what the log-in chain asks
// of it and answers the latency probes with figures the test sets.
class FakeDialer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList probes1 MEMBER m_probes1)
    Q_PROPERTY(QVariantList probes2 MEMBER m_probes2)
    Q_PROPERTY(QVariantList calls READ calls)
public:
    using QObject::QObject;
    QVariantList calls() const { return m_calls; }

    Q_INVOKABLE void reset();
    Q_INVOKABLE void login(const QString &username, const QString &password, int route, bool encrypt);
    Q_INVOKABLE int transport_send_recv_time(int route);

private:
    QVariantList m_probes1;
    QVariantList m_probes2;
    QVariantList m_calls;
};

// What the QML tests need from outside the engine: the fake web service's
// control channel, the captured debug output and the database files.
class TestHelper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString canary READ canary CONSTANT)
public:
    using QObject::QObject;
    static QString canary();

    Q_INVOKABLE QString control(const QString &method, const QString &path, const QString &body = QString());
    Q_INVOKABLE int countLines(const QString &needle) const;
    Q_INVOKABLE QStringList databaseFiles() const;
    Q_INVOKABLE QString readFileLatin1(const QString &path) const;
    Q_INVOKABLE QString offlineStoragePath() const;
    Q_INVOKABLE QString keyFilePath() const;
    Q_INVOKABLE int keyFileMode() const;
    Q_INVOKABLE bool breakDatabase(const QString &sql) const;
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine);
};
