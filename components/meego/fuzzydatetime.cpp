#include "fuzzydatetime.h"

#include <QCoreApplication>

QString FuzzyDateTime::getFuzzy(const QDateTime &dt) const
{
    return fuzzy(dt, QDateTime::currentDateTime());
}

QString FuzzyDateTime::fuzzy(const QDateTime &dt, const QDateTime &now)
{
    if (dt == QDateTime())
        return QString();

    const QDate today = now.date();
    const QDate d = dt.date();

    if (d == today) {
        if (now < dt.addSecs(60))
            return QCoreApplication::translate("FuzzyDateTime", "Just now");
        if (now < dt.addSecs(120))
            return QCoreApplication::translate("FuzzyDateTime", "1 min ago");
        if (now < dt.addSecs(1740))
            return QCoreApplication::translate("FuzzyDateTime", "%1 mins ago",
                                               "1 is number of minutes")
                .arg(dt.secsTo(now) / 60);
        if (now < dt.addSecs(3540))
            return QCoreApplication::translate("FuzzyDateTime", "Half an hour ago");
        if (now < dt.addSecs(7140))
            return QCoreApplication::translate("FuzzyDateTime", "An hour ago");
        if (now < dt.addSecs(14340))
            return QCoreApplication::translate("FuzzyDateTime", "A couple of hours ago");
        return QCoreApplication::translate("FuzzyDateTime", "%1 hours ago", "1 is number of hours")
            .arg(dt.secsTo(now) / 3600);
    }

    if (d.addDays(1) == today)
        return QCoreApplication::translate("FuzzyDateTime", "Yesterday", "Fuzzy date description");

    const QString formatted = d.toString(QCoreApplication::translate(
        "FuzzyDateTime", "M/d/yy",
        "QDateTime format string: M is numeric month, d is num. day, yy is year; e.g. 1/31/11"));
    const QString pattern = QCoreApplication::translate(
        "FuzzyDateTime", "%1 - %2",
        "%1 is formatted date, %2 is fuzzy date description, e.g. 1/31/11 - Last week");
    auto with = [&](const QString &description) { return pattern.arg(formatted, description); };
    const char *const described = "Fuzzy date description";
    const char *const numbered = "Fuzzy date description - %1 is a number";

    if (d.addDays(7) >= today)
        return with(d.toString(QStringLiteral("dddd")));
    if (d.addDays(14) >= today)
        return with(QCoreApplication::translate("FuzzyDateTime", "Last week", described));
    if (d.addDays(21) >= today)
        return with(
            QCoreApplication::translate("FuzzyDateTime", "A couple of weeks ago", described));
    if (d.month() == today.month() && d.year() == today.year())
        return with(QCoreApplication::translate("FuzzyDateTime", "%1 weeks ago", numbered)
                        .arg(d.daysTo(today) / 7));
    if (d.addMonths(1) >= today)
        return with(QCoreApplication::translate("FuzzyDateTime", "Last month", described));
    if (d.addMonths(3) >= today)
        return with(
            QCoreApplication::translate("FuzzyDateTime", "A couple of months ago", described));
    if (d.addMonths(12) > today) {
        int months = today.month() - d.month();
        if (months < 0)
            months += 12;
        return with(
            QCoreApplication::translate("FuzzyDateTime", "%1 months ago", numbered).arg(months));
    }
    if (d.addMonths(today.month() + 11) >= today)
        return with(QCoreApplication::translate("FuzzyDateTime", "Last year", described));
    return with(QCoreApplication::translate("FuzzyDateTime", "%1 years ago", numbered)
                    .arg(today.year() - d.year()));
}
