// Relative dates, the local clock, the volume object and the saved-state
// store with its file and the restore decision of fresh processes.
#include "fuzzydatetime.h"
#include "localtime.h"
#include "saverestorestate.h"
#include "volumecontrol.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestStateValues : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fuzzyToday_data();
    void fuzzyToday();
    void fuzzyEarlierDays_data();
    void fuzzyEarlierDays();
    void fuzzyAgainstTheClock();
    void localTime();
    void volumeControl();
    void saveCycle();
    void alwaysValidCannotChange();
    void restoreDecision_data();
    void restoreDecision();

private:
    QString iniPath() const
    {
        return home.path() + "/.cache/tst_meego_statevalues/saverestore.ini";
    }
    QTemporaryDir home;
};

void TestStateValues::initTestCase()
{
    QVERIFY(home.isValid());
    qputenv("HOME", home.path().toLocal8Bit());
    QCoreApplication::setApplicationName(QStringLiteral("tst_meego_statevalues"));
}

void TestStateValues::fuzzyToday_data()
{
    QTest::addColumn<int>("secondsAgo");
    QTest::addColumn<QString>("expected");
    QTest::newRow("59") << 59 << "Just now";
    QTest::newRow("later today") << -3600 << "Just now";
    QTest::newRow("60") << 60 << "1 min ago";
    QTest::newRow("119") << 119 << "1 min ago";
    QTest::newRow("120") << 120 << "2 mins ago";
    QTest::newRow("1739") << 1739 << "28 mins ago";
    QTest::newRow("1740") << 1740 << "Half an hour ago";
    QTest::newRow("3540") << 3540 << "An hour ago";
    QTest::newRow("7140") << 7140 << "A couple of hours ago";
    QTest::newRow("14339") << 14339 << "A couple of hours ago";
    QTest::newRow("14340") << 14340 << "3 hours ago";
    QTest::newRow("5 h") << 5 * 3600 << "5 hours ago";
}

void TestStateValues::fuzzyToday()
{
    QFETCH(int, secondsAgo);
    QFETCH(QString, expected);
    const QDateTime now(QDate(2011, 1, 31), QTime(22, 0));
    QCOMPARE(FuzzyDateTime::fuzzy(now.addSecs(-secondsAgo), now), expected);
}

void TestStateValues::fuzzyEarlierDays_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");
    const QDate jan31(2011, 1, 31);
    const QDate jun15(2011, 6, 15);
    QTest::newRow("yesterday") << jan31 << QDate(2011, 1, 30) << "Yesterday";
    QTest::newRow("6 days") << jan31 << QDate(2011, 1, 24)
                            << "1/24/11 - " + QDate(2011, 1, 24).toString("dddd");
    QTest::newRow("tomorrow") << jan31 << QDate(2011, 2, 1)
                              << "2/1/11 - " + QDate(2011, 2, 1).toString("dddd");
    QTest::newRow("8 days") << jan31 << QDate(2011, 1, 23) << "1/23/11 - Last week";
    QTest::newRow("21 days") << jan31 << QDate(2011, 1, 10) << "1/10/11 - A couple of weeks ago";
    QTest::newRow("22 days") << jan31 << QDate(2011, 1, 9) << "1/9/11 - 3 weeks ago";
    QTest::newRow("last month") << jan31 << QDate(2010, 12, 31) << "12/31/10 - Last month";
    QTest::newRow("3 months") << jan31 << QDate(2010, 10, 31)
                              << "10/31/10 - A couple of months ago";
    QTest::newRow("7 months") << jan31 << QDate(2010, 6, 15) << "6/15/10 - 7 months ago";
    QTest::newRow("a year") << jan31 << QDate(2010, 1, 31) << "1/31/10 - Last year";
    QTest::newRow("over a year") << jan31 << QDate(2010, 1, 15) << "1/15/10 - 1 years ago";
    QTest::newRow("two years") << jan31 << QDate(2009, 12, 31) << "12/31/09 - 2 years ago";
    QTest::newRow("jun: 3 months")
        << jun15 << QDate(2011, 3, 16) << "3/16/11 - A couple of months ago";
    QTest::newRow("jun: 3 months ago") << jun15 << QDate(2011, 3, 14) << "3/14/11 - 3 months ago";
    QTest::newRow("jun: a year") << jun15 << QDate(2010, 6, 15) << "6/15/10 - Last year";
    QTest::newRow("jun: march last year") << jun15 << QDate(2010, 3, 1) << "3/1/10 - Last year";
    QTest::newRow("jun: new year") << jun15 << QDate(2010, 1, 1) << "1/1/10 - 1 years ago";
}

void TestStateValues::fuzzyEarlierDays()
{
    QFETCH(QDate, today);
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    QCOMPARE(FuzzyDateTime::fuzzy(QDateTime(date, QTime(10, 0)), QDateTime(today, QTime(9, 0))),
             expected);
}

void TestStateValues::fuzzyAgainstTheClock()
{
    FuzzyDateTime f;
    QCOMPARE(f.getFuzzy(QDateTime()), QString());
    const QDateTime past = QDateTime::currentDateTime().addDays(-400);
    QVERIFY(f.getFuzzy(past).startsWith(past.date().toString("M/d/yy") + " - "));
}

void TestStateValues::localTime()
{
    LocalTime t;
    QCOMPARE(t.interval(), 0);
    QVERIFY(!t.shortTime().isEmpty());
    QVERIFY(!t.longDate().isEmpty());
    QSignalSpy spy(&t, &LocalTime::timeout);
    t.setInterval(50);
    QCOMPARE(spy.count(), 1); // at once
    QVERIFY(spy.wait(10000)); // and then again by itself
    t.setInterval(0);
    const int seen = spy.count();
    QTest::qWait(200);
    QCOMPARE(spy.count(), seen);
}

void TestStateValues::volumeControl()
{
    QTest::ignoreMessage(QtDebugMsg, "Instantiating VolumeControlPrivate");
    VolumeControl a;
    VolumeControl b; // shares the process's one private part
    QSignalSpy vol(&a, &VolumeControl::volumeChanged);
    QSignalSpy mute(&a, &VolumeControl::muteChanged);
    const int before = a.volume();
    a.setVolume(50);
    a.setProperty("volume", 7);
    a.mute(true);
    a.setProperty("mute", true);
    QCOMPARE(a.volume(), before);
    QCOMPARE(b.property("volume").toInt(), before);
    QCOMPARE(a.property("mute").toBool(), false);
    QCOMPARE(vol.count() + mute.count(), 0);
}

void TestStateValues::saveCycle()
{
    SaveRestoreState first, second, steady;
    steady.setAlwaysValid(true);
    QVERIFY(steady.alwaysValid());
    QCOMPARE(first.restoreRequired(), false); // no "--cmd restore" here
    QSignalSpy s1(&first, &SaveRestoreState::saveRequired);
    QSignalSpy s2(&second, &SaveRestoreState::saveRequired);
    QSignalSpy s3(&steady, &SaveRestoreState::saveRequired);

    first.requireSaveAll();
    QCOMPARE(s1.count(), 1);
    QCOMPARE(s2.count(), 1);
    QCOMPARE(s3.count(), 1);
    first.setValue("page", "dial");
    first.sync();
    QCOMPARE(
        QSettings(iniPath(), QSettings::IniFormat).value("_SAVERESTORE_SAVING_FINISHED").toString(),
        QStringLiteral("false"));
    second.setValue("tab", 2);
    second.sync(); // the always-valid one is not waited for
    QSettings file(iniPath(), QSettings::IniFormat);
    QCOMPARE(file.value("_SAVERESTORE_SAVING_FINISHED").toString(), QStringLiteral("true"));
    QVERIFY(file.contains("_SAVERESTORE_SAVING_TIME_MS"));
    QVERIFY(file.value("_SAVERESTORE_SAVING_TIME_MS").toLongLong() >= 0);
    QVERIFY(file.contains("_SAVERESTORE_LAST_SAVED_CLOCK_MONOTONIC_S"));
    QCOMPARE(file.value("page").toString(), QStringLiteral("dial"));
    QCOMPARE(second.value("tab").toInt(), 2);
    QCOMPARE(second.value("missing", 9).toInt(), 9);

    // A single change opens a cycle again.
    steady.setValue("x", 1);
    QCOMPARE(
        QSettings(iniPath(), QSettings::IniFormat).value("_SAVERESTORE_SAVING_FINISHED").toString(),
        QStringLiteral("false"));
    steady.sync();
}

void TestStateValues::alwaysValidCannotChange()
{
    SaveRestoreState s;
    s.setAlwaysValid(false);
    QVERIFY(!s.alwaysValid());
    s.setAlwaysValid(true);
    QTest::ignoreMessage(QtCriticalMsg,
                         "SaveRestoreState instance must not change alwaysValid value.");
    s.setProperty("alwaysValid", false);
    QVERIFY(s.alwaysValid());
}

void TestStateValues::restoreDecision_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("finishedBefore");
    QTest::addColumn<QString>("expected");
    QTest::newRow("--cmd restore")
        << QStringList{"--cmd", "restore"} << true << "restore=1 finished=false";
    QTest::newRow("unfinished file")
        << QStringList{"--cmd", "restore"} << false << "restore=0 finished=false";
    QTest::newRow("reversed") << QStringList{"restore", "--cmd"} << true
                              << "restore=0 finished=false";
    QTest::newRow("gap") << QStringList{"--cmd", "x", "restore"} << true
                         << "restore=0 finished=false";
    QTest::newRow("no arguments") << QStringList{} << true << "restore=0 finished=false";
}

void TestStateValues::restoreDecision()
{
    QFETCH(QStringList, args);
    QFETCH(bool, finishedBefore);
    QFETCH(QString, expected);
    QTemporaryDir other;
    QVERIFY(other.isValid());
    {
        QSettings file(other.path() + "/.cache/zkstate/saverestore.ini", QSettings::IniFormat);
        file.setValue("_SAVERESTORE_SAVING_FINISHED", finishedBefore);
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", other.path());
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + "/tst_meego_saverestore_helper", args);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), expected);
}

QTEST_GUILESS_MAIN(TestStateValues)
#include "tst_statevalues.moc"
