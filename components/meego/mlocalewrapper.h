#pragma once

#include <QObject>

// Carries the locale enumerations for QML; nothing else.
class MLocaleWrapper : public QObject
{
    Q_OBJECT
public:
    enum DateType { DateNone, DateShort, DateMedium, DateLong, DateFull, DateYearAndMonth };
    Q_ENUM(DateType)
    enum TimeType { TimeNone, TimeShort, TimeMedium, TimeLong, TimeFull };
    Q_ENUM(TimeType)
    enum Category { MLcMessages, MLcTime, MLcCollate, MLcNumeric, MLcMonetary, MLcName, MLcTelephone };
    Q_ENUM(Category)
    enum Collation {
        DefaultCollation,
        PhonebookCollation,
        PinyinCollation,
        TraditionalCollation,
        StrokeCollation,
        DirectCollation,
        PosixCollation,
        Big5hanCollation,
        Gb2312hanCollation
    };
    Q_ENUM(Collation)
    enum CalendarType {
        DefaultCalendar,
        GregorianCalendar,
        IslamicCalendar,
        ChineseCalendar,
        IslamicCivilCalendar,
        HebrewCalendar,
        JapaneseCalendar,
        BuddhistCalendar,
        PersianCalendar,
        CopticCalendar,
        EthiopicCalendar
    };
    Q_ENUM(CalendarType)
    enum TimeFormat24h {
        LocaleDefaultTimeFormat24h,
        TwelveHourTimeFormat24h,
        TwentyFourHourTimeFormat24h
    };
    Q_ENUM(TimeFormat24h)
    enum Weekday { Monday = 1, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday };
    Q_ENUM(Weekday)

    explicit MLocaleWrapper(QObject *parent = nullptr) : QObject(parent) {}
};
