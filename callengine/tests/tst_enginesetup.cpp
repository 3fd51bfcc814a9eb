// The engine's start, restart and tear-down on the real SIP layer, with the
// null sound device, on loopback ports chosen per test.
#include "callmanager.h"

#include <QSignalSpy>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// A UDP socket bound to 127.0.0.1 on a port the system chose; keeps it busy
// while alive.
class BusyPort
{
public:
    BusyPort()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        socklen_t len = sizeof sa;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&sa), &len);
        m_port = ntohs(sa.sin_port);
    }
    ~BusyPort() { release(); }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

int freePort()
{
    BusyPort p;
    return p.port();
}

} // namespace

class TestEngineSetup : public QObject
{
    Q_OBJECT

private slots:
    void init() { CallManager::setUseNullSoundDevice(true); }
    void cleanup() { m_engine.app_destroy(); }

    void startMakesToneAndRingSlots();
    void codecPreference();
    void portInUseFailsAndLeavesEngineStopped();
    void restartTearsDownOnceEach();
    void destroyZeroesTheConfiguration();
    void keyToneConnectsToTheSoundDevice();
    void levelsAndDevicesAreStored();
    void logLinesHaveNoTrailingNewline();
    void failuresOnAStoppedEngine();
    void probeBatchAnswersLaterAndEndsWithTheStack();
    void defaultPortIs5060();

private:
    CallManager m_engine;
};

void TestEngineSetup::startMakesToneAndRingSlots()
{
    const int port = freePort();
    QCOMPARE(m_engine.init(port, -1, -1), 0);
    QVERIFY(m_engine.isInitialised());
    QCOMPARE(int(sip::transport_local_port()), port);
    const EngineConfig &cfg = CallManager::config();
    QCOMPARE(cfg.tone_count, 16);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(cfg.tone_slots[i], i + 1);
    QCOMPARE(cfg.ringback_slot.load(), int(RingbackSlot));
    QCOMPARE(cfg.ring_slot.load(), int(RingSlot));
    QCOMPARE(sip::conf_get_active_ports(), 19u); // slots 0 to 18
    QCOMPARE(cfg.rec_id.load(), -1);
    QCOMPARE(cfg.tones[9].on_msec, int16_t(200));
    QCOMPARE(cfg.tones[14].freq1, int16_t(941)); // '*'
    QCOMPARE(cfg.tones[14].freq2, int16_t(1209));
    QVERIFY(QString::fromStdString(cfg.cfg.user_agent).startsWith(QLatin1String("RoRuzed v")));
    QVERIFY(QString::fromStdString(cfg.cfg.user_agent).endsWith(QLatin1String("/win32")));
}

void TestEngineSetup::codecPreference()
{
    QCOMPARE(m_engine.init(freePort(), -1, -1), 0);
    QStringList enabled;
    for (const sip::CodecInfo &c : sip::codec_enum()) {
        if (c.priority > 0)
            enabled << QString::fromStdString(c.id).toLower();
    }
    QVERIFY2(enabled.size() >= 3, qPrintable(enabled.join(' ')));
    QVERIFY2(enabled.at(0).startsWith(QLatin1String("ilbc/8000")), qPrintable(enabled.join(' ')));
    QVERIFY2(enabled.at(1).startsWith(QLatin1String("speex/8000")), qPrintable(enabled.join(' ')));
    QVERIFY2(enabled.at(2).startsWith(QLatin1String("g729/8000")), qPrintable(enabled.join(' ')));
    for (const QString &off :
         {QStringLiteral("gsm/"), QStringLiteral("speex/16000"), QStringLiteral("speex/32000")}) {
        for (const QString &id : enabled)
            QVERIFY2(!id.startsWith(off), qPrintable(id));
    }
}

void TestEngineSetup::portInUseFailsAndLeavesEngineStopped()
{
    BusyPort busy;
    QVERIFY(m_engine.init(busy.port(), -1, -1) != 0);
    QVERIFY(!m_engine.isInitialised());
    QVERIFY(!sip::is_created());
    // The engine starts again once the port is free.
    busy.release();
    QCOMPARE(m_engine.init(busy.port(), -1, -1), 0);
}

void TestEngineSetup::restartTearsDownOnceEach()
{
    const int port = freePort();
    m_engine.app_restart(port, -1, -1); // no engine yet: only starts
    QVERIFY(m_engine.isInitialised());
    m_engine.app_restart(port, -1, -1); // same port: the old stack let it go
    QVERIFY(m_engine.isInitialised());
    QCOMPARE(int(sip::transport_local_port()), port);
    QCOMPARE(sip::conf_get_active_ports(), 19u);
}

void TestEngineSetup::destroyZeroesTheConfiguration()
{
    QCOMPARE(m_engine.init(freePort(), -1, -1), 0);
    m_engine.changeUdpPort(5099);
    QCOMPARE(CallManager::config().udp_cfg.port, 5099u);
    QCOMPARE(m_engine.app_destroy(), 0);
    const EngineConfig &cfg = CallManager::config();
    QCOMPARE(cfg.udp_cfg.port, 0u);
    QCOMPARE(cfg.tone_count, 0);
    QCOMPARE(cfg.mic_level, 0.0f);
    QCOMPARE(cfg.capture_lat, 0u);
    // Zeroed, except the slots: 0 is the sound device, so "none" stays -1
    // and a late destroyRecorder or stopRings touches nothing.
    for (int slot : {cfg.ringback_slot.load(), cfg.ring_slot.load(), cfg.rec_id.load(),
                     cfg.rec_slot.load()})
        QCOMPARE(slot, -1);
    QVERIFY(!cfg.ringback_port && !cfg.ring_port);
    m_engine.destroyRecorder();
    QCOMPARE(cfg.rec_id.load(), -1);
    QVERIFY(cfg.cfg.user_agent.empty());
    QVERIFY(!m_engine.isInitialised());
    // A second destroy has nothing to release.
    QCOMPARE(m_engine.app_destroy(), 0);
    QCOMPARE(m_engine.init(freePort(), -1, -1), 0);
    QCOMPARE(CallManager::config().mic_level, 1.0f);
    QCOMPARE(CallManager::config().capture_lat, 100u);
    QCOMPARE(CallManager::config().playback_lat, 140u);
}

void TestEngineSetup::keyToneConnectsToTheSoundDevice()
{
    QCOMPARE(m_engine.init(freePort(), -1, -1), 0);
    for (int slot : {int(KeyTone1), int(KeyToneHash), int(KeyToneDevice)}) {
        m_engine.playtone(slot);
        QVERIFY(sip::conf_is_connected(slot, 0));
        // The pad stops a tone right after starting it: the tone still
        // sounds then (the GUI thread did not wait for it) and ends soon.
        m_engine.stoptone(slot);
        QVERIFY(sip::conf_is_connected(slot, 0));
        QTRY_VERIFY_WITH_TIMEOUT(!sip::conf_is_connected(slot, 0), 5000);
    }
    // Pressed again while the first stop is pending: the first stop does
    // not cut the second tone short.
    m_engine.playtone(KeyTone5);
    m_engine.stoptone(KeyTone5);
    m_engine.playtone(KeyTone5);
    QTest::qWait(300);
    QVERIFY(sip::conf_is_connected(KeyTone5, 0));
    m_engine.stoptone(KeyTone5);
    QVERIFY(!sip::conf_is_connected(KeyTone5, 0));
    m_engine.playtone(200); // no such slot: nothing happens
    QVERIFY(!sip::conf_is_connected(200, 0));
}

void TestEngineSetup::levelsAndDevicesAreStored()
{
    QCOMPARE(m_engine.init(freePort(), -1, -1), 0);
    m_engine.setmiclevel(0.5f);
    m_engine.setspeakerlevel(0.0f);
    QCOMPARE(CallManager::config().mic_level, 0.5f);
    QCOMPARE(CallManager::config().speaker_level, 0.0f);
    m_engine.setAudDevId(-1, -1);
    QCOMPARE(CallManager::config().capture_dev, -1);
    QCOMPARE(CallManager::config().playback_dev, -1);
}

void TestEngineSetup::logLinesHaveNoTrailingNewline()
{
    QSignalSpy lines(&m_engine, &CallManager::newLogMessage);
    QCOMPARE(m_engine.init(freePort(), -1, -1), 0);
    m_engine.hold(); // logs "No current call"
    QTRY_VERIFY_WITH_TIMEOUT(!lines.isEmpty(), 10000);
    bool sawOwnLine = false;
    for (const QList<QVariant> &args : qAsConst(lines)) {
        const QString text = args.at(0).toString();
        QVERIFY2(!text.endsWith(QLatin1Char('\n')), qPrintable(text));
        if (text.contains(QLatin1String("No current call")))
            sawOwnLine = true;
    }
    QVERIFY(sawOwnLine);
}

void TestEngineSetup::failuresOnAStoppedEngine()
{
    QSignalSpy states(&m_engine, &CallManager::invstateChanged);
    QSignalSpy reg(&m_engine, &CallManager::regStateChanged);
    m_engine.dial(QStringLiteral("123"), 1);
    QCOMPARE(states.size(), 1);
    QCOMPARE(states.at(0).at(0).toInt(), 7);
    m_engine.login(QStringLiteral("alice"), QStringLiteral("pw"), 1, false);
    QCOMPARE(reg.size(), 1);
    QVERIFY(reg.at(0).at(0).toInt() != 200);
    QCOMPARE(m_engine.transport_send_recv_time(1), 0x0FFFFFFF);
}

// Routes that never answer: the batch comes back later, in its order, while
// the caller goes on; a stack torn down meanwhile ends it without a word.
void TestEngineSetup::probeBatchAnswersLaterAndEndsWithTheStack()
{
    BusyPort route1, route2;
    qputenv("ZK_SIP_HOST_1", "127.0.0.1:" + QByteArray::number(route1.port()));
    qputenv("ZK_SIP_HOST_2", "127.0.0.1:" + QByteArray::number(route2.port()));
    QCOMPARE(m_engine.init(freePort(), -1, -1), 0);
    QSignalSpy done(&m_engine, &CallManager::routesProbed);
    const int batch = m_engine.probeRoutes({2, 1});
    QCOMPARE(done.size(), 0);
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(0).toInt(), batch);
    QCOMPARE(done.at(0).at(1).toList(), (QVariantList{0x0FFFFFFF, 0x0FFFFFFF}));

    m_engine.probeRoutes({1, 1, 1});
    QCOMPARE(m_engine.app_destroy(), 0);
    QVERIFY(!done.wait(3000));
    QCOMPARE(done.size(), 1);
    qunsetenv("ZK_SIP_HOST_1");
    qunsetenv("ZK_SIP_HOST_2");
}

void TestEngineSetup::defaultPortIs5060()
{
    if (!QCoreApplication::arguments().contains(QLatin1String("defaultPortIs5060")))
        QSKIP("needs the machine's port 5060; run on its own");
    QCOMPARE(m_engine.init(-1, -1, -1), 0);
    QCOMPARE(sip::transport_local_port(), 5060u);
    QCOMPARE(sip::conf_get_active_ports(), 19u);
}

QTEST_GUILESS_MAIN(TestEngineSetup)
#include "tst_enginesetup.moc"
