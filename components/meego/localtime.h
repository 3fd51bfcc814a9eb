#pragma once

#include <QObject>
#include <QTimer>

// The current time and date as the system locale writes them, with a
// periodic timeout() for bindings that show a clock.
class LocalTime : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString shortTime READ shortTime NOTIFY timeout)
    Q_PROPERTY(QString longTime READ longTime NOTIFY timeout)
    Q_PROPERTY(QString shortDate READ shortDate)
    Q_PROPERTY(QString longDate READ longDate)
    Q_PROPERTY(int interval READ interval WRITE setInterval)
public:
    explicit LocalTime(QObject *parent = nullptr);

    QString shortTime() const;
    QString longTime() const;
    QString shortDate() const;
    QString longDate() const;
    int interval() const { return m_timer.interval(); }
    void setInterval(int interval);

signals:
    void timeout();

private slots:
    void forwardTimeout() { emit timeout(); }

private:
    QTimer m_timer;
};
