#include "datetimemodel.h"
#include "datetimemodel_p.h"

#include <QLocale>

QDateTimeModel::QDateTimeModel(QObject *parent)
    : QObject(parent), d_ptr(new QDateTimeModelPrivate(this))
{
}

QDateTimeModel::QDateTimeModel(QDateTimeModelPrivate &dd, QObject *parent)
    : QObject(parent), d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

QDateTimeModel::~QDateTimeModel()
{
    delete d_ptr;
}

void QDateTimeModel::storeIfChanged(const QDateTime &value)
{
    Q_D(QDateTimeModel);
    const QDateTime old = d->currentDateTimeValue;
    d->currentDateTimeValue = value;
    if (old != value || old.isValid() != value.isValid() || old.date() != value.date() ||
        old.time() != value.time())
        emit dateTimeChanged(d->currentDateTimeValue);
}

void QDateTimeModel::setDateTime(const QDateTime &dateTime)
{
    Q_D(QDateTimeModel);
    if (!dateTime.isValid() || !(d->minimumDateTime < dateTime) || !(dateTime < d->maximumDateTime))
        return;
    QDateTime value = d->currentDateTimeValue;
    if (!value.isValid())
        value = QDateTime(dateTime.date(), dateTime.time(), value.timeSpec());
    value.setDate(dateTime.date());
    value.setTime(dateTime.time());
    storeIfChanged(value);
}

void QDateTimeModel::setDate(const QDate &date)
{
    Q_D(QDateTimeModel);
    if (!date.isValid() || !(d->minimumDateTime.date() < date) ||
        !(date < d->maximumDateTime.date()))
        return;
    QDateTime value = d->currentDateTimeValue;
    value.setDate(date);
    storeIfChanged(value);
}

void QDateTimeModel::setTime(const QTime &time)
{
    Q_D(QDateTimeModel);
    if (!time.isValid() || !(d->minimumDateTime.time() < time) ||
        !(time < d->maximumDateTime.time()))
        return;
    QDateTime value = d->currentDateTimeValue;
    value.setTime(time);
    storeIfChanged(value);
}

bool QDateTimeModel::acceptCandidate(const QDateTime &candidate)
{
    Q_D(QDateTimeModel);
    if (!candidate.isValid() || !(d->minimumDateTime < candidate) ||
        !(candidate < d->maximumDateTime))
        return false;
    d->currentDateTimeValue.setDate(candidate.date());
    d->currentDateTimeValue.setTime(candidate.time());
    emit dateTimeChanged(d->currentDateTimeValue);
    return true;
}

bool QDateTimeModel::addDays(int ndays)
{
    return acceptCandidate(d_func()->currentDateTimeValue.addDays(ndays));
}

bool QDateTimeModel::addMonths(int nmonths)
{
    return acceptCandidate(d_func()->currentDateTimeValue.addMonths(nmonths));
}

bool QDateTimeModel::addYears(int nyears)
{
    return acceptCandidate(d_func()->currentDateTimeValue.addYears(nyears));
}

bool QDateTimeModel::addMSecs(qint64 ms)
{
    return acceptCandidate(d_func()->currentDateTimeValue.addMSecs(ms));
}

bool QDateTimeModel::addSecs(int s)
{
    return acceptCandidate(d_func()->currentDateTimeValue.addSecs(s));
}

void QDateTimeModel::setWeekNumber(int week)
{
    addDays(7 * (week - weekNumber()));
}

QDateTime QDateTimeModel::minimumDateTime() const
{
    return d_func()->minimumDateTime;
}

void QDateTimeModel::setMinimumDateTime(const QDateTime &dt)
{
    Q_D(QDateTimeModel);
    if (!dt.isValid() || dt.date() < QDate(100, 1, 1))
        return;
    const QDateTime m = dt.toTimeSpec(d->spec);
    d->minimumDateTime = m;
    if (!(m < d->maximumDateTime))
        d->maximumDateTime = m;
}

void QDateTimeModel::clearMinimumDateTime()
{
    setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0), Qt::LocalTime));
}

QDateTime QDateTimeModel::maximumDateTime() const
{
    return d_func()->maximumDateTime;
}

void QDateTimeModel::setMaximumDateTime(const QDateTime &dt)
{
    Q_D(QDateTimeModel);
    if (!dt.isValid() || dt.date() > QDate(7999, 12, 31))
        return;
    const QDateTime m = dt.toTimeSpec(d->spec);
    d->maximumDateTime = m;
    if (!(d->minimumDateTime < m))
        d->minimumDateTime = m;
}

void QDateTimeModel::clearMaximumDateTime()
{
    setMaximumDateTime(QDateTime(QDate(7999, 12, 31), QTime(23, 59, 59, 999), Qt::LocalTime));
}

void QDateTimeModel::setDateTimeRange(const QDateTime &min, const QDateTime &max)
{
    Q_D(QDateTimeModel);
    const QDateTime lo = min.toTimeSpec(d->spec);
    const QDateTime hi = max < min ? lo : max.toTimeSpec(d->spec);
    d->minimumDateTime = lo;
    d->maximumDateTime = hi;
}

Qt::TimeSpec QDateTimeModel::timeSpec() const
{
    return d_func()->spec;
}

void QDateTimeModel::setTimeSpec(Qt::TimeSpec spec)
{
    Q_D(QDateTimeModel);
    if (spec == d->spec)
        return;
    d->spec = spec;
    d->minimumDateTime = d->minimumDateTime.toTimeSpec(spec);
    d->maximumDateTime = d->maximumDateTime.toTimeSpec(spec);
    d->currentDateTimeValue = d->currentDateTimeValue.toTimeSpec(spec);
}

QDateTime QDateTimeModel::dateTime() const
{
    return d_func()->currentDateTimeValue;
}

QDate QDateTimeModel::date() const
{
    return d_func()->currentDateTimeValue.date();
}

QTime QDateTimeModel::time() const
{
    return d_func()->currentDateTimeValue.time();
}

int QDateTimeModel::weekNumber() const
{
    return date().weekNumber();
}

int QDateTimeModel::dayOfWeek() const
{
    return date().dayOfWeek();
}

int QDateTimeModel::dayOfYear() const
{
    return date().dayOfYear();
}

int QDateTimeModel::daysInMonth() const
{
    return date().daysInMonth();
}

int QDateTimeModel::daysInYear() const
{
    return date().daysInYear();
}

QDateTime QDateTimeModel::toUTC() const
{
    return d_func()->currentDateTimeValue.toUTC();
}

QDate QDateTimeModel::firstDayOfWeek()
{
    const QDate d = date();
    const int day = d.dayOfWeek();
    if (day <= 1)
        return d;
    return d.addDays(1 - day);
}

QString QDateTimeModel::longDayName() const
{
    return QLocale::system().dayName(dayOfWeek(), QLocale::LongFormat);
}

QString QDateTimeModel::shortDayName() const
{
    return QLocale::system().dayName(dayOfWeek(), QLocale::ShortFormat);
}

QString QDateTimeModel::longMonthName() const
{
    return QLocale::system().monthName(date().month(), QLocale::LongFormat);
}

QString QDateTimeModel::shortMonthName() const
{
    return QLocale::system().monthName(date().month(), QLocale::ShortFormat);
}

int QDateTimeModel::daysTo(const QDateTime &date) const
{
    return int(d_func()->currentDateTimeValue.daysTo(date));
}

int QDateTimeModel::secsTo(const QDateTime &time) const
{
    return int(d_func()->currentDateTimeValue.secsTo(time));
}

QString QDateTimeModel::localeFormat() const
{
    return QLocale().dateTimeFormat(QLocale::ShortFormat);
}

QDateTime QDateTimeModel::currentTime() const
{
    return QDateTime::currentDateTime();
}
