#pragma once

#include "datetimemodel.h"

#include <QVariant>

class QDateTimeModelPrivate
{
    Q_DECLARE_PUBLIC(QDateTimeModel)
public:
    explicit QDateTimeModelPrivate(QDateTimeModel *q = nullptr) : q_ptr(q) {}
    virtual ~QDateTimeModelPrivate() = default;

    // Midnight of 1 January 2000 in the model's time spec.
    virtual QVariant getZeroVariant() const
    {
        return QDateTime(QDate(2000, 1, 1), QTime(0, 0), spec);
    }

    Qt::TimeSpec spec = Qt::LocalTime;
    QDateTime currentDateTimeValue;
    QDateTime minimumDateTime{QDate(1752, 9, 14), QTime(0, 0), Qt::LocalTime};
    QDateTime maximumDateTime{QDate(7999, 12, 31), QTime(23, 59, 59, 999), Qt::LocalTime};
    QDateTimeModel *q_ptr;
};
