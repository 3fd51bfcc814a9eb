#!/bin/sh
# The executable exports the date-time model's interface: each member below
# must be a defined entry of its dynamic symbol table.
set -eu
exe=${1:?usage: exported_interface.sh path/to/zorvikphone}
table=$(nm -D -C --defined-only "$exe")
missing=0
while IFS= read -r member; do
    [ -n "$member" ] || continue
    if ! printf '%s\n' "$table" | grep -qF -- " $member"; then
        echo "not exported: $member"
        missing=$((missing + 1))
    fi
done <<'LIST'
QDateTimeModel::QDateTimeModel(QDateTimeModelPrivate&, QObject*)
QDateTimeModel::QDateTimeModel(QObject*)
QDateTimeModel::~QDateTimeModel()
vtable for QDateTimeModel
QDateTimeModel::addDays(int)
QDateTimeModel::addMSecs(long long)
QDateTimeModel::addMonths(int)
QDateTimeModel::addSecs(int)
QDateTimeModel::addYears(int)
QDateTimeModel::clearMaximumDateTime()
QDateTimeModel::clearMinimumDateTime()
QDateTimeModel::currentTime() const
QDateTimeModel::date() const
QDateTimeModel::dateTime() const
QDateTimeModel::dateTimeChanged(QDateTime const&)
QDateTimeModel::dayOfWeek() const
QDateTimeModel::dayOfYear() const
QDateTimeModel::daysInMonth() const
QDateTimeModel::daysInYear() const
QDateTimeModel::daysTo(QDateTime const&) const
QDateTimeModel::firstDayOfWeek()
QDateTimeModel::localeFormat() const
QDateTimeModel::longDayName() const
QDateTimeModel::longMonthName() const
QDateTimeModel::maximumDateTime() const
QDateTimeModel::metaObject() const
QDateTimeModel::minimumDateTime() const
QDateTimeModel::qt_metacall(QMetaObject::Call, int, void**)
QDateTimeModel::qt_metacast(char const*)
QDateTimeModel::secsTo(QDateTime const&) const
QDateTimeModel::setDate(QDate const&)
QDateTimeModel::setDateTime(QDateTime const&)
QDateTimeModel::setDateTimeRange(QDateTime const&, QDateTime const&)
QDateTimeModel::setMaximumDateTime(QDateTime const&)
QDateTimeModel::setMinimumDateTime(QDateTime const&)
QDateTimeModel::setTime(QTime const&)
QDateTimeModel::setTimeSpec(Qt::TimeSpec)
QDateTimeModel::setWeekNumber(int)
QDateTimeModel::shortDayName() const
QDateTimeModel::shortMonthName() const
QDateTimeModel::staticMetaObject
QDateTimeModel::time() const
QDateTimeModel::timeSpec() const
QDateTimeModel::toUTC() const
QDateTimeModel::weekNumber() const
LIST
if [ "$missing" -ne 0 ]; then
    echo "$missing members of the date-time model are not exported"
    exit 1
fi
# Only this interface: the program's other classes stay private.
if printf '%s\n' "$table" | grep -qE ' (Window|CallManager|Dialer)::'; then
    echo "other classes are exported too"
    exit 1
fi
echo "the date-time model's interface is exported"
