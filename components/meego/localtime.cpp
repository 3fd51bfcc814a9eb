#include "localtime.h"

#include <QDateTime>
#include <QLocale>

LocalTime::LocalTime(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &LocalTime::forwardTimeout);
}

QString LocalTime::shortTime() const
{
    const QLocale locale = QLocale::system();
    return QTime::currentTime().toString(locale.timeFormat(QLocale::ShortFormat));
}

QString LocalTime::longTime() const
{
    const QLocale locale = QLocale::system();
    return QTime::currentTime().toString(locale.timeFormat(QLocale::LongFormat));
}

QString LocalTime::shortDate() const
{
    const QLocale locale = QLocale::system();
    return QDateTime::currentDateTime().toString(locale.dateFormat(QLocale::ShortFormat));
}

QString LocalTime::longDate() const
{
    const QLocale locale = QLocale::system();
    return QDateTime::currentDateTime().toString(locale.dateFormat(QLocale::LongFormat));
}

void LocalTime::setInterval(int interval)
{
    m_timer.stop();
    m_timer.setInterval(interval);
    if (interval > 0) {
        m_timer.start();
        emit timeout();
    }
}
