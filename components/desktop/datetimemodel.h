#pragma once

#include <QDateTime>
#include <QObject>

class QDateTimeModelPrivate;

// One date-time value between an exclusive lower and upper bound, in the
// model's time spec, with calendar answers about it. Values on or outside a
// bound are refused.
class Q_DECL_EXPORT QDateTimeModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateTimeChanged)
    Q_PROPERTY(QTime time READ time WRITE setTime NOTIFY dateTimeChanged)
    Q_PROPERTY(QDateTime dateTime READ dateTime WRITE setDateTime NOTIFY dateTimeChanged)
    Q_PROPERTY(int weekNumber READ weekNumber WRITE setWeekNumber NOTIFY dateTimeChanged)
    Q_PROPERTY(int dayOfWeek READ dayOfWeek NOTIFY dateTimeChanged)
    Q_PROPERTY(int dayOfYear READ dayOfYear NOTIFY dateTimeChanged)
    Q_PROPERTY(int daysInMonth READ daysInMonth NOTIFY dateTimeChanged)
    Q_PROPERTY(int daysInYear READ daysInYear NOTIFY dateTimeChanged)
    Q_PROPERTY(QDateTime utc READ toUTC NOTIFY dateTimeChanged)
    Q_PROPERTY(QDate firstDayOfWeek READ firstDayOfWeek NOTIFY dateTimeChanged)
    Q_PROPERTY(QString longDayName READ longDayName NOTIFY dateTimeChanged)
    Q_PROPERTY(QString longMonthName READ longMonthName NOTIFY dateTimeChanged)
    Q_PROPERTY(QString shortDayName READ shortDayName NOTIFY dateTimeChanged)
    Q_PROPERTY(QString shortMonthName READ shortMonthName NOTIFY dateTimeChanged)
    Q_PROPERTY(QDateTime maximumDateTime READ maximumDateTime WRITE setMaximumDateTime RESET
                   clearMaximumDateTime)
    Q_PROPERTY(QDateTime minimumDateTime READ minimumDateTime WRITE setMinimumDateTime RESET
                   clearMinimumDateTime)
    Q_PROPERTY(Qt::TimeSpec timeSpec READ timeSpec WRITE setTimeSpec)
public:
    explicit QDateTimeModel(QObject *parent = nullptr);
    ~QDateTimeModel() override;

    QDate date() const;
    QTime time() const;
    QDateTime dateTime() const;
    int weekNumber() const;
    int dayOfWeek() const;
    int dayOfYear() const;
    int daysInMonth() const;
    int daysInYear() const;
    QDateTime toUTC() const;
    QDate firstDayOfWeek();
    QString longDayName() const;
    QString longMonthName() const;
    QString shortDayName() const;
    QString shortMonthName() const;

    QDateTime maximumDateTime() const;
    void setMaximumDateTime(const QDateTime &dt);
    void clearMaximumDateTime();
    QDateTime minimumDateTime() const;
    void setMinimumDateTime(const QDateTime &dt);
    void clearMinimumDateTime();
    void setDateTimeRange(const QDateTime &min, const QDateTime &max);

    Qt::TimeSpec timeSpec() const;
    void setTimeSpec(Qt::TimeSpec spec);

public slots:
    QString localeFormat() const;
    QDateTime currentTime() const;
    void setDate(const QDate &date);
    void setTime(const QTime &time);
    void setDateTime(const QDateTime &dateTime);
    void setWeekNumber(int week);
    bool addDays(int ndays);
    bool addMonths(int nmonths);
    bool addYears(int nyears);
    bool addMSecs(qint64 ms);
    bool addSecs(int s);
    int daysTo(const QDateTime &date) const;
    int secsTo(const QDateTime &time) const;

signals:
    void dateTimeChanged(const QDateTime &dateTime);

protected:
    QDateTimeModel(QDateTimeModelPrivate &dd, QObject *parent);

private:
    bool acceptCandidate(const QDateTime &candidate);
    void storeIfChanged(const QDateTime &value);

    QDateTimeModelPrivate *d_ptr;
    Q_DECLARE_PRIVATE(QDateTimeModel)
    Q_DISABLE_COPY(QDateTimeModel)
};
