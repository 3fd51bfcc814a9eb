// Ring-back and ring on the bridge during real calls: an outgoing call to the
// fake SIP server (180 without body, answered later) and an incoming call
// from SIPp. The engine runs in this process, so its bridge can be inspected.
#include "callmanager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

void stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(10000);
    }
}

} // namespace

class TestEngineCalls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void ringbackFromA180WithoutBodyUntilMedia();
    void incomingCallRingsUntilAnswered();

private:
    void waitRegistered();

    CallManager m_engine;
    QList<int> m_states;
    QList<int> m_reg;
    QStringList m_incoming;
    QTemporaryDir m_dir;
    QProcess m_fake;
    int m_sipPort = 0;
};

void TestEngineCalls::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString source = qEnvironmentVariable("ZK_SOURCE_DIR");
    QVERIFY2(!source.isEmpty(), "ZK_SOURCE_DIR is not set");
    const QString portFile = m_dir.filePath(QStringLiteral("fake.port"));
    m_fake.setProcessChannelMode(QProcess::ForwardedChannels);
    m_fake.start(QStringLiteral("python3"),
                 {source + QStringLiteral("/tools/fakesip/fakesip.py"), QStringLiteral("--port"),
                  QStringLiteral("0"), QStringLiteral("--port-file"), portFile,
                  QStringLiteral("--user"), QStringLiteral("alice:s3cret"),
                  QStringLiteral("--answer-delay-ms"), QStringLiteral("3000")});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(portFile), 30000);
    QFile f(portFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray host = "127.0.0.1:" + f.readAll().trimmed();
    qputenv("ZK_SIP_HOST_1", host);
    qputenv("ZK_SIP_HOST_2", host);

    // Signals come from the SIP thread; collect them on this one.
    connect(
        &m_engine, &CallManager::invstateChanged, this, [this](int s) { m_states << s; },
        Qt::QueuedConnection);
    connect(
        &m_engine, &CallManager::regStateChanged, this, [this](int c) { m_reg << c; },
        Qt::QueuedConnection);
    connect(
        &m_engine, &CallManager::incomingCall, this, [this](const QString &t) { m_incoming << t; },
        Qt::QueuedConnection);

    CallManager::setUseNullSoundDevice(true);
    m_sipPort = freePort();
    QCOMPARE(m_engine.init(m_sipPort, -1, -1), 0);
}

void TestEngineCalls::cleanupTestCase()
{
    m_engine.app_destroy();
    stop(m_fake);
}

void TestEngineCalls::waitRegistered()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_reg.isEmpty(), 30000);
    QCOMPARE(m_reg.last(), 200);
}

void TestEngineCalls::ringbackFromA180WithoutBodyUntilMedia()
{
    m_engine.login(QStringLiteral("alice"), QStringLiteral("s3cret"), 1, false);
    waitRegistered();
    m_states.clear();
    m_engine.dial(QStringLiteral("123"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_states.contains(4), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(sip::conf_is_connected(RingbackSlot, 0), 2000);
    QVERIFY(!sip::conf_is_connected(RingSlot, 0));
    QCOMPARE(CallManager::config().ringback_cnt.load(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(m_states.contains(6), 30000);
    const int call = CallManager::currentCall();
    QVERIFY(call != sip::kInvalidId);
    QTRY_VERIFY_WITH_TIMEOUT(!sip::conf_is_connected(RingbackSlot, 0), 10000);
    QCOMPARE(CallManager::config().ringback_cnt.load(), 0);
    const int slot = sip::call_get_conf_port(call);
    QTRY_VERIFY_WITH_TIMEOUT(sip::conf_is_connected(slot, 0) && sip::conf_is_connected(0, slot),
                             10000);
    // Media made the recorder, on this thread.
    QTRY_VERIFY_WITH_TIMEOUT(CallManager::config().rec_id.load() != sip::kInvalidId, 10000);

    m_engine.hangupAll();
    QTRY_VERIFY_WITH_TIMEOUT(m_states.contains(7), 30000);
    QCOMPARE(m_states, QList<int>({2, 4, 5, 6, 7}));
    QCOMPARE(CallManager::currentCall(), int(sip::kInvalidId));
    QTRY_COMPARE_WITH_TIMEOUT(CallManager::config().rec_id.load(), int(sip::kInvalidId), 10000);
    QVERIFY(QFile::exists(QDir::currentPath() + QStringLiteral("/tmpfiles/record.wav")));
}

void TestEngineCalls::incomingCallRingsUntilAnswered()
{
    m_states.clear();
    QProcess sipp;
    sipp.setProcessChannelMode(QProcess::MergedChannels);
    sipp.setWorkingDirectory(m_dir.path());
    sipp.start(QStringLiteral("sipp"),
               {QStringLiteral("-sn"), QStringLiteral("uac"), QStringLiteral("-i"),
                QStringLiteral("127.0.0.1"),
                QStringLiteral("-mp"), QString::number(freePort()), QStringLiteral("-m"),
                QStringLiteral("1"), QStringLiteral("-s"), QStringLiteral("777"),
                QStringLiteral("-d"), QStringLiteral("500"), QStringLiteral("-nostdin"),
                QStringLiteral("127.0.0.1:%1").arg(m_sipPort)});
    // SIPp's own words when the call never comes: a port it could not take,
    // or the answer it did not expect.
    QElapsedTimer waited;
    waited.start();
    while (m_incoming.isEmpty() && sipp.state() != QProcess::NotRunning && waited.elapsed() < 30000)
        QTest::qWait(50);
    QTest::qWait(100);
    if (m_incoming.isEmpty()) {
        const bool running = sipp.state() != QProcess::NotRunning;
        stop(sipp);
        QFAIL(qPrintable(QStringLiteral("no incoming call within %1 ms; SIPp %2, said:\n%3")
                             .arg(waited.elapsed())
                             .arg(running ? QStringLiteral("still running")
                                          : QStringLiteral("exited with %1").arg(sipp.exitCode()))
                             .arg(QString::fromLocal8Bit(sipp.readAll()))));
    }
    QTRY_VERIFY_WITH_TIMEOUT(sip::conf_is_connected(RingSlot, 0), 5000);
    QVERIFY(!sip::conf_is_connected(RingbackSlot, 0));
    m_engine.answerCall();
    QTRY_VERIFY_WITH_TIMEOUT(m_states.contains(6), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!sip::conf_is_connected(RingSlot, 0), 10000);
    QCOMPARE(CallManager::config().ring_cnt.load(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_states.contains(7), 30000);
    QVERIFY(sipp.state() == QProcess::NotRunning || sipp.waitForFinished(30000));
    QCOMPARE(sipp.exitCode(), 0);
    stop(sipp);
}

QTEST_GUILESS_MAIN(TestEngineCalls)
#include "tst_enginecalls.moc"
