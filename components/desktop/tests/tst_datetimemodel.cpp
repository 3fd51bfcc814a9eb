// The date-time model: exclusive bounds, the add operations, bound changes
// that leave the value alone, the time spec and the calendar answers.
#include "datetimemodel.h"

#include <QSignalSpy>
#include <QtTest>

static QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

class TestDateTimeModel : public QObject
{
    Q_OBJECT
private slots:
    void newModelRefusesTheMinimumItself();
    void timeOfDayAgainstTheBoundsTimes();
    void dateAgainstTheBoundsDates();
    void setDateTimeTakesTheWallClockOfItsArgument();
    void addOperations_data();
    void addOperations();
    void addWithoutValueFails();
    void boundsNeverCross();
    void boundsKeepTheirLimits();
    void weekNumber();
    void calendarAnswers_data();
    void calendarAnswers();
    void timeSpecConvertsEverythingSilently();
};

void TestDateTimeModel::newModelRefusesTheMinimumItself()
{
    QDateTimeModel m;
    QVERIFY(m.dateTime().isNull());
    QCOMPARE(m.minimumDateTime(), local(1752, 9, 14));
    QCOMPARE(m.maximumDateTime(), local(7999, 12, 31, 23, 59, 59, 999));
    QSignalSpy changed(&m, &QDateTimeModel::dateTimeChanged);
    m.setDateTime(local(1752, 9, 14));
    QVERIFY(m.dateTime().isNull());
    m.setDateTime(local(7999, 12, 31, 23, 59, 59, 999));
    QVERIFY(m.dateTime().isNull());
    m.setDateTime(QDateTime());
    QCOMPARE(changed.count(), 0);

    m.setDateTime(local(1752, 9, 14, 0, 0, 0, 1));
    QCOMPARE(m.dateTime(), local(1752, 9, 14, 0, 0, 0, 1));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toDateTime(), local(1752, 9, 14, 0, 0, 0, 1));
    m.setDateTime(local(1752, 9, 14, 0, 0, 0, 1)); // the same value again
    QCOMPARE(changed.count(), 1);
}

void TestDateTimeModel::timeOfDayAgainstTheBoundsTimes()
{
    QDateTimeModel m;
    m.setDateTime(local(2020, 7, 15, 12, 0));
    QSignalSpy changed(&m, &QDateTimeModel::dateTimeChanged);
    m.setTime(QTime(0, 0));
    m.setTime(QTime(23, 59, 59, 999));
    m.setTime(QTime());
    QCOMPARE(m.time(), QTime(12, 0));
    QCOMPARE(changed.count(), 0);
    m.setTime(QTime(0, 0, 0, 1));
    QCOMPARE(m.dateTime(), local(2020, 7, 15, 0, 0, 0, 1));
    QCOMPARE(changed.count(), 1);
}

void TestDateTimeModel::dateAgainstTheBoundsDates()
{
    QDateTimeModel m;
    m.setDateTime(local(2020, 7, 15, 12, 0));
    QSignalSpy changed(&m, &QDateTimeModel::dateTimeChanged);
    m.setDate(QDate(1752, 9, 14)); // later time of day does not help
    m.setDate(QDate(7999, 12, 31));
    m.setDate(QDate());
    QCOMPARE(m.date(), QDate(2020, 7, 15));
    QCOMPARE(changed.count(), 0);
    m.setDate(QDate(1752, 9, 15));
    QCOMPARE(m.dateTime(), local(1752, 9, 15, 12, 0));
    QCOMPARE(changed.count(), 1);
}

void TestDateTimeModel::setDateTimeTakesTheWallClockOfItsArgument()
{
    QDateTimeModel m;
    m.setDateTime(local(2020, 7, 15, 12, 0));
    m.setDateTime(QDateTime(QDate(2021, 3, 10), QTime(10, 30), Qt::UTC));
    QCOMPARE(m.dateTime().timeSpec(), Qt::LocalTime);
    QCOMPARE(m.date(), QDate(2021, 3, 10));
    QCOMPARE(m.time(), QTime(10, 30));
}

void TestDateTimeModel::addOperations_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QDateTime>("result");

    // The maximum is set to 20 July 2020 12:00 for every row.
    const QDateTime noon = local(2020, 7, 15, 12, 0);
    QTest::newRow("seconds across midnight")
        << "addSecs" << qint64(120) << local(2020, 7, 15, 23, 59) << true
        << local(2020, 7, 16, 0, 1);
    QTest::newRow("milliseconds") << "addMSecs" << qint64(-1500) << noon << true
                                  << local(2020, 7, 15, 11, 59, 58, 500);
    QTest::newRow("days inside") << "addDays" << qint64(4) << noon << true
                                 << local(2020, 7, 19, 12, 0);
    QTest::newRow("days onto the maximum") << "addDays" << qint64(5) << noon << false << noon;
    QTest::newRow("days beyond the maximum") << "addDays" << qint64(6) << noon << false << noon;
    QTest::newRow("months back to a shorter month")
        << "addMonths" << qint64(-1) << local(2020, 3, 31, 12, 0) << true
        << local(2020, 2, 29, 12, 0);
    QTest::newRow("years back") << "addYears" << qint64(-300) << noon << true
                                << local(1720, 7, 15, 12, 0);
    QTest::newRow("years below the minimum")
        << "addYears" << qint64(-1000) << noon << false << noon;
    QTest::newRow("zero days still reports") << "addDays" << qint64(0) << noon << true << noon;
}

void TestDateTimeModel::addOperations()
{
    QFETCH(QString, op);
    QFETCH(qint64, amount);
    QFETCH(QDateTime, start);
    QFETCH(bool, accepted);
    QFETCH(QDateTime, result);

    QDateTimeModel m;
    m.setMinimumDateTime(local(1700, 1, 1));
    m.setMaximumDateTime(local(2020, 7, 20, 12, 0));
    m.setDateTime(start);
    QSignalSpy changed(&m, &QDateTimeModel::dateTimeChanged);
    bool ok = false;
    if (op == "addSecs")
        ok = m.addSecs(int(amount));
    else if (op == "addMSecs")
        ok = m.addMSecs(amount);
    else if (op == "addDays")
        ok = m.addDays(int(amount));
    else if (op == "addMonths")
        ok = m.addMonths(int(amount));
    else if (op == "addYears")
        ok = m.addYears(int(amount));
    QCOMPARE(ok, accepted);
    QCOMPARE(m.dateTime(), result);
    QCOMPARE(changed.count(), accepted ? 1 : 0);
}

void TestDateTimeModel::addWithoutValueFails()
{
    QDateTimeModel m;
    QSignalSpy changed(&m, &QDateTimeModel::dateTimeChanged);
    QVERIFY(!m.addDays(1));
    QVERIFY(!m.addSecs(1));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m.dayOfWeek(), 0);
    QCOMPARE(m.longDayName(), QString());
}

void TestDateTimeModel::boundsNeverCross()
{
    QDateTimeModel m;
    m.setDateTime(local(2020, 7, 15, 12, 0));
    QSignalSpy changed(&m, &QDateTimeModel::dateTimeChanged);

    m.setMaximumDateTime(local(2021, 1, 1));
    m.setMinimumDateTime(local(2022, 1, 1)); // later than the maximum
    QCOMPARE(m.minimumDateTime(), local(2022, 1, 1));
    QCOMPARE(m.maximumDateTime(), local(2022, 1, 1));
    QCOMPARE(m.dateTime(), local(2020, 7, 15, 12, 0)); // left outside, untouched

    m.setMaximumDateTime(local(2019, 1, 1)); // earlier than the minimum
    QCOMPARE(m.minimumDateTime(), local(2019, 1, 1));
    QCOMPARE(m.maximumDateTime(), local(2019, 1, 1));

    const QDateTime a = local(2000, 1, 1), b = local(2010, 1, 1);
    m.setDateTimeRange(b, a);
    QCOMPARE(m.minimumDateTime(), b);
    QCOMPARE(m.maximumDateTime(), b);
    m.setDateTimeRange(a, b);
    QCOMPARE(m.minimumDateTime(), a);
    QCOMPARE(m.maximumDateTime(), b);
    QCOMPARE(changed.count(), 0);
}

void TestDateTimeModel::boundsKeepTheirLimits()
{
    QDateTimeModel m;
    m.setMinimumDateTime(local(99, 12, 31, 23, 0));
    QCOMPARE(m.minimumDateTime(), local(1752, 9, 14));
    m.setMinimumDateTime(QDateTime());
    QCOMPARE(m.minimumDateTime(), local(1752, 9, 14));
    m.clearMinimumDateTime();
    QCOMPARE(m.minimumDateTime(), local(100, 1, 1));

    m.setMaximumDateTime(local(8000, 1, 1));
    QCOMPARE(m.maximumDateTime(), local(7999, 12, 31, 23, 59, 59, 999));
    m.setMaximumDateTime(local(2000, 1, 1));
    QCOMPARE(m.maximumDateTime(), local(2000, 1, 1));
    m.clearMaximumDateTime();
    QCOMPARE(m.maximumDateTime(), local(7999, 12, 31, 23, 59, 59, 999));

    // Through the property system, as QML would reset them.
    m.setMinimumDateTime(local(2000, 1, 1));
    QVERIFY(m.metaObject()->property(m.metaObject()->indexOfProperty("minimumDateTime")).reset(&m));
    QCOMPARE(m.minimumDateTime(), local(100, 1, 1));
}

void TestDateTimeModel::weekNumber()
{
    QDateTimeModel m;
    m.setDateTime(local(2020, 7, 15, 12, 0)); // week 29
    QCOMPARE(m.weekNumber(), 29);
    QSignalSpy changed(&m, &QDateTimeModel::dateTimeChanged);
    m.setWeekNumber(29);
    QCOMPARE(m.dateTime(), local(2020, 7, 15, 12, 0));
    QCOMPARE(changed.count(), 1);
    m.setWeekNumber(31);
    QCOMPARE(m.dateTime(), local(2020, 7, 29, 12, 0));
    QVERIFY(m.setProperty("weekNumber", 1));
    QCOMPARE(m.date(), QDate(2020, 1, 1));

    m.setMaximumDateTime(local(2020, 1, 5));
    m.setWeekNumber(2); // would pass the maximum: stays
    QCOMPARE(m.date(), QDate(2020, 1, 1));
}

void TestDateTimeModel::calendarAnswers_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("dayOfWeek");
    QTest::addColumn<int>("dayOfYear");
    QTest::addColumn<int>("daysInMonth");
    QTest::addColumn<int>("daysInYear");
    QTest::addColumn<int>("week");
    QTest::addColumn<QDate>("monday");

    QTest::newRow("leap day, a Saturday")
        << QDate(2020, 2, 29) << 6 << 60 << 29 << 366 << 9 << QDate(2020, 2, 24);
    QTest::newRow("Sunday") << QDate(2021, 3, 14) << 7 << 73 << 31 << 365 << 10
                            << QDate(2021, 3, 8);
    QTest::newRow("Monday") << QDate(2021, 3, 8) << 1 << 67 << 31 << 365 << 10 << QDate(2021, 3, 8);
    QTest::newRow("new year in last year's week")
        << QDate(2021, 1, 1) << 5 << 1 << 31 << 365 << 53 << QDate(2020, 12, 28);
}

void TestDateTimeModel::calendarAnswers()
{
    QFETCH(QDate, date);
    QFETCH(int, dayOfWeek);
    QFETCH(int, dayOfYear);
    QFETCH(int, daysInMonth);
    QFETCH(int, daysInYear);
    QFETCH(int, week);
    QFETCH(QDate, monday);

    QDateTimeModel m;
    m.setDateTime(QDateTime(date, QTime(9, 0), Qt::LocalTime));
    QCOMPARE(m.dayOfWeek(), dayOfWeek);
    QCOMPARE(m.dayOfYear(), dayOfYear);
    QCOMPARE(m.daysInMonth(), daysInMonth);
    QCOMPARE(m.daysInYear(), daysInYear);
    QCOMPARE(m.weekNumber(), week);
    QCOMPARE(m.firstDayOfWeek(), monday);
    const QLocale system = QLocale::system();
    QCOMPARE(m.longDayName(), system.dayName(dayOfWeek, QLocale::LongFormat));
    QCOMPARE(m.shortMonthName(), system.monthName(date.month(), QLocale::ShortFormat));
    QCOMPARE(m.daysTo(QDateTime(date.addDays(10), QTime(8, 0), Qt::LocalTime)), 10);
    QCOMPARE(m.secsTo(QDateTime(date, QTime(9, 1, 30), Qt::LocalTime)), 90);
}

void TestDateTimeModel::timeSpecConvertsEverythingSilently()
{
    QDateTimeModel m;
    m.setDateTime(local(2020, 7, 15, 12, 0));
    const QDateTime instant = m.dateTime();
    const QDateTime min = m.minimumDateTime();
    QSignalSpy changed(&m, &QDateTimeModel::dateTimeChanged);
    m.setTimeSpec(Qt::UTC);
    QCOMPARE(m.timeSpec(), Qt::UTC);
    QCOMPARE(m.dateTime().timeSpec(), Qt::UTC);
    QCOMPARE(m.dateTime(), instant); // the same point in time
    QCOMPARE(m.toUTC(), instant.toUTC());
    QCOMPARE(m.minimumDateTime().timeSpec(), Qt::UTC);
    QCOMPARE(m.minimumDateTime(), min);
    QCOMPARE(m.maximumDateTime().timeSpec(), Qt::UTC);
    QCOMPARE(changed.count(), 0);

    // New bounds are stored in the model's spec.
    m.setMaximumDateTime(local(2030, 1, 1));
    QCOMPARE(m.maximumDateTime().timeSpec(), Qt::UTC);
    QCOMPARE(m.maximumDateTime(), local(2030, 1, 1));
}

QTEST_MAIN(TestDateTimeModel)
#include "tst_datetimemodel.moc"
