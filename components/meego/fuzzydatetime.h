#pragma once

#include <QDateTime>
#include <QObject>

// Turns a date-time into a relative description ("Just now",
// "1/31/11 - Last week").
class FuzzyDateTime : public QObject
{
    Q_OBJECT
public:
    explicit FuzzyDateTime(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QString getFuzzy(const QDateTime &dt) const;

    // The same, against a given present; getFuzzy uses the current time.
    static QString fuzzy(const QDateTime &dt, const QDateTime &now);
};
