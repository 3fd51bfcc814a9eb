#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>

// Records the calls QML makes on a fake, as "name(arg,arg)", and hands out
// the results a test chose with setResult().
class CallRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)
    Q_PROPERTY(QString lastCall READ lastCall NOTIFY callsChanged)
public:
    explicit CallRecorder(QObject *parent = nullptr) : QObject(parent) {}

    QStringList calls() const { return m_calls; }
    QString lastCall() const { return m_calls.isEmpty() ? QString() : m_calls.last(); }

    Q_INVOKABLE void clearCalls()
    {
        m_calls.clear();
        emit callsChanged();
    }
    Q_INVOKABLE int callCount(const QString &name) const
    {
        int n = 0;
        for (const QString &c : m_calls)
            n += c.startsWith(name + QLatin1Char('('));
        return n;
    }
    Q_INVOKABLE void setResult(const QString &name, const QVariant &value)
    {
        m_results.insert(name, value);
    }

    QVariant record(const char *name, const QVariantList &args = {},
                    const QVariant &fallback = QVariant())
    {
        QStringList parts;
        for (const QVariant &a : args)
            parts << a.toString();
        m_calls << QString::fromLatin1(name) + QLatin1Char('(') + parts.join(QLatin1Char(',')) +
                       QLatin1Char(')');
        emit callsChanged();
        return m_results.value(QString::fromLatin1(name), fallback);
    }

signals:
    void callsChanged();

private:
    QStringList m_calls;
    QHash<QString, QVariant> m_results;
};
