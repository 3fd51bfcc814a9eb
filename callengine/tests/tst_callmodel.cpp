// The call model, the people item and the façade's offline behaviour; no
// SIP stack is started here.
#include "callmanager.h"
#include "callmodel.h"
#include "managerproxy.h"
#include "qmldialer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

class TestCallModel : public QObject
{
    Q_OBJECT

private slots:
    void stateAndReasonMappings_data();
    void stateAndReasonMappings();
    void sameCallerTwiceKeepsTwoPathsOneItem();
    void insertionEmitsCallsChanged();
    void removeCallKeepsPaths();
    void callItemPathIsSetOnce();
    void placeholderCaller();
    void peopleItemSetters();
    void dialFinishedOnlyOnFailure();
    void dialerWithoutStackIsHarmless();
    void secondManagerProxyIsFatal();
};

void TestCallModel::stateAndReasonMappings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("reason");
    QTest::newRow("active") << "active" << 1 << 0;
    QTest::newRow("held") << "held" << 2 << 0;
    QTest::newRow("dialing") << "dialing" << 3 << 0;
    QTest::newRow("alerting") << "alerting" << 4 << 0;
    QTest::newRow("incoming") << "incoming" << 5 << 0;
    QTest::newRow("waiting") << "waiting" << 6 << 0;
    QTest::newRow("disconnected") << "disconnected" << 7 << 0;
    QTest::newRow("local") << "local" << 0 << 1;
    QTest::newRow("remote") << "remote" << 0 << 2;
    QTest::newRow("network") << "network" << 0 << 3;
    QTest::newRow("case matters") << "Active" << 0 << 0;
    QTest::newRow("case matters too") << "Remote" << 0 << 0;
    QTest::newRow("empty") << "" << 0 << 0;
}

void TestCallModel::stateAndReasonMappings()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    QFETCH(int, reason);
    QCOMPARE(int(CallItemModel::stateFromText(text)), state);
    QCOMPARE(int(CallItemModel::reasonFromText(text)), reason);
}

void TestCallModel::sameCallerTwiceKeepsTwoPathsOneItem()
{
    CallManager manager;
    QSignalSpy counts(&manager, &CallManager::callCountChanged);
    const QString caller = QStringLiteral("\"Bob\" <sip:555@host>");
    emit manager.callAdded(caller);
    emit manager.callAdded(caller);
    QCOMPARE(manager.getCalls(), QStringList({caller, caller}));
    QCOMPARE(manager.getCallItems().size(), 1);
    QCOMPARE(manager.callCount(), 2);
    QCOMPARE(counts.size(), 2);
    QCOMPARE(counts.last().at(0).toInt(), 2);
    QCOMPARE(manager.multipartyCallCount(), 0);
    // No item ever reaches a state of its own.
    QVERIFY(!manager.activeCall());
    QVERIFY(!manager.heldCall());
    QVERIFY(!manager.dialingCall());
    QVERIFY(!manager.alertingCall());
    QVERIFY(!manager.waitingCall());
}

void TestCallModel::insertionEmitsCallsChanged()
{
    CallManager manager;
    QSignalSpy changed(&manager, &CallManager::callsChanged);
    manager.addCall(QStringLiteral("a"));
    manager.addCall(QStringLiteral("b"));
    QCOMPARE(changed.size(), 2);
    auto *item = qobject_cast<CallItem *>(manager.getCallItems().first());
    QVERIFY(item);
    QCOMPARE(int(item->state()), 0);
    QCOMPARE(item->parent(), &manager);
    // A state change of an item reaches the engine's listeners.
    emit item->callProxy()->stateChanged();
    QCOMPARE(changed.size(), 3);
}

void TestCallModel::removeCallKeepsPaths()
{
    CallManager manager;
    manager.addCall(QStringLiteral("a"));
    QSignalSpy counts(&manager, &CallManager::callCountChanged);
    manager.removeCall(QStringLiteral("a"));
    QCOMPARE(counts.size(), 1);
    QCOMPARE(manager.callCount(), 1);
    QCOMPARE(manager.getCallItems().size(), 1);
}

void TestCallModel::callItemPathIsSetOnce()
{
    CallItem empty;
    QVERIFY(!empty.callProxy());
    QVERIFY(!empty.setPath(QString()));
    QVERIFY(empty.setPath(QStringLiteral("p1")));
    QVERIFY(empty.callProxy());
    QVERIFY(!empty.setPath(QStringLiteral("p2")));
    QCOMPARE(empty.path(), QStringLiteral("p1"));
    QCOMPARE(empty.duration(), 0);
    QVERIFY(!empty.multiparty());
}

void TestCallModel::placeholderCaller()
{
    CallItem item(QStringLiteral("x"));
    QVERIFY(item.peopleItem());
    QCOMPARE(item.peopleItem()->name(), QStringLiteral("xx_unknown_caller"));
    QCOMPARE(item.peopleItem()->phone(), QStringLiteral("xx_private"));
    QCOMPARE(item.peopleItem()->photo(), QStringLiteral("icon-m-content-avatar-placeholder"));
    PeopleItem *first = item.peopleItem();
    QPointer<PeopleItem> guard(first);
    emit item.callProxy()->dataChanged();
    QVERIFY(guard.isNull()); // the previous placeholder is released
    QVERIFY(item.peopleItem());
}

void TestCallModel::peopleItemSetters()
{
    PeopleItem p;
    p.setName(QStringLiteral("Ann"));
    p.setName(QString()); // null: ignored
    QCOMPARE(p.name(), QStringLiteral("Ann"));
    p.setName(QStringLiteral("")); // empty but not null: stored
    QCOMPARE(p.name(), QString(""));
    p.setPhone(QStringLiteral("123"));
    QCOMPARE(p.phone(), QStringLiteral("123"));
    p.setFavorite(QStringLiteral("1"));
    QVERIFY(p.favorite());
    p.setFavorite(QStringLiteral("true"));
    QVERIFY(!p.favorite());
    p.setPresence(2);
    QCOMPARE(p.presence(), 2);
    p.setLastCommType(PeopleItem::CommCallMissed);
    QCOMPARE(p.lastCommType(), 2);
}

void TestCallModel::dialFinishedOnlyOnFailure()
{
    CallManager manager;
    QSignalSpy changed(&manager, &CallManager::callsChanged);
    emit manager.dialComplete(true);
    QCOMPARE(changed.size(), 0);
    emit manager.dialComplete(false);
    QCOMPARE(changed.size(), 1);
}

void TestCallModel::dialerWithoutStackIsHarmless()
{
    QMLDialer *dialer = QMLDialer::instance(this);
    QCOMPARE(QMLDialer::instance(), dialer);
    QVERIFY(dialer->deviceList().isEmpty()); // no stack yet, no devices
    QVERIFY(!dialer->currentCall());
    QVERIFY(dialer->modemOnline());
    dialer->setModemOnline(false);
    QVERIFY(dialer->modemOnline());
    QCOMPARE(dialer->speedDial(1), QString());
    QCOMPARE(dialer->callCount(), 0);
    QCOMPARE(dialer->manager(), ManagerProxy::instance()->callManager());
    QVERIFY(!dialer->getEncryptEnable());
    QCOMPARE(dialer->transport_send_recv_time(1), 0x0FFFFFFF);
    QCOMPARE(dialer->app_destroy(), 0);
    dialer->transfer();
    dialer->swapCalls();
    dialer->hangupAll();
    dialer->answerCall();
}

void TestCallModel::secondManagerProxyIsFatal()
{
    if (qEnvironmentVariableIsSet("ZK_TWO_PROXIES")) {
        ManagerProxy::instance();
        ManagerProxy second;
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZK_TWO_PROXIES"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("secondManagerProxyIsFatal")});
    QVERIFY(child.waitForFinished(60000));
    QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    QVERIFY(child.readAll().contains("ManagerProxy: There can be only one!"));
}

QTEST_GUILESS_MAIN(TestCallModel)
#include "tst_callmodel.moc"
