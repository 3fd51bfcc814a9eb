// The SIP user agent: the only Qt class that talks to the SIP layer.
//
// Threads: the slots run on the GUI thread. The stack's callbacks run on the
// SIP worker thread, or on the GUI thread while it is inside a call into the
// stack; the signals are emitted on whichever thread that is and reach QML
// through automatic connections. What the callbacks share with the GUI thread
// is either atomic or handed over to the GUI thread (the recorder).
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <thread>

#include "sipstack/ua.h"

class CallItem;
class PeopleItem;

// What the engine's slots return: 0 on success, else the failing status of
// the SIP layer, passed on unchanged.
using EngineStatus = int;

// Conference slot of a key-tone generator; 0 is the sound device itself.
enum KeyToneSlot {
    KeyToneDevice = 0,
    KeyTone0 = 1,
    KeyTone1,
    KeyTone2,
    KeyTone3,
    KeyTone4,
    KeyTone5,
    KeyTone6,
    KeyTone7,
    KeyTone8,
    KeyTone9,
    KeyToneA,
    KeyToneB,
    KeyToneC,
    KeyToneD,
    KeyToneStar = 15,
    KeyToneHash = 16,
    RingbackSlot = 17,
    RingSlot = 18,
};

struct CallSlotState {
    std::atomic<bool> ringback_on{false};
    std::atomic<bool> ring_on{false};
};

// Account configuration as the engine keeps it (the layer's record already
// carries the obfuscation switch `encrypt_flag`).
typedef sip::AccConfig AccountConfig;

struct EnginePool {
    const char *name = nullptr;
    unsigned initial = 0;
    unsigned increment = 0;
    bool alive = false;
    std::string user_agent; // texts that must outlive the stack's copy
};

// The engine's one configuration record: rebuilt by init, zeroed by
// app_destroy.
struct EngineConfig {
    sip::UaConfig cfg;
    sip::LogConfig log_cfg;
    sip::MediaConfig media_cfg;
    bool ipv6 = false;
    bool no_tcp = false;
    bool no_udp = false;
    sip::TransportConfig udp_cfg;
    sip::RtpConfig rtp_cfg;
    AccountConfig acc_cfg[sip::kMaxAccounts];
    CallSlotState call_data[sip::kMaxCalls];
    EnginePool pool;
    int tone_count = 0;
    sip::ToneDesc tones[32];
    sip::MediaPort *tone_ports[32] = {};
    int tone_slots[32] = {};
    std::atomic<int> rec_id{0};
    std::atomic<int> rec_slot{0};
    float mic_level = 0;
    float speaker_level = 0;
    int capture_dev = 0;
    int playback_dev = 0;
    unsigned capture_lat = 0;
    unsigned playback_lat = 0;
    std::atomic<int> ringback_slot{0};
    std::atomic<int> ringback_cnt{0};
    sip::MediaPort *ringback_port = nullptr;
    std::atomic<int> ring_slot{0};
    std::atomic<int> ring_cnt{0};
    sip::MediaPort *ring_port = nullptr;

    void zero();
    void setDefaults();
};

class CallManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int callCount READ callCount NOTIFY callCountChanged)
    Q_PROPERTY(int multipartyCallCount READ multipartyCallCount NOTIFY multipartyCallCountChanged)

public:
    explicit CallManager(QObject *parent = nullptr);
    ~CallManager() override;

    static CallManager *instance();

    int callCount() const;
    int multipartyCallCount() const;

    bool isInitialised() const { return m_initialised; }
    int lastInviteState() const { return m_lastInvState; }
    bool isRecording() const { return m_recording; }

    // The engine's configuration record (tests and the owner read it).
    static const EngineConfig &config();
    // Makes every later init use the null sound device (headless drivers).
    static void setUseNullSoundDevice(bool on);
    // The current call id, -1 when there is none.
    static int currentCall();

    // The network route's SIP host: 1 = the first host, anything else the second.
    static QString sipHost(int network);

    Q_INVOKABLE QList<QObject *> getCallItems() const;
    Q_INVOKABLE CallItem *activeCall() const;
    Q_INVOKABLE CallItem *heldCall() const;
    Q_INVOKABLE CallItem *dialingCall() const;
    Q_INVOKABLE CallItem *alertingCall() const;
    Q_INVOKABLE CallItem *waitingCall() const;
    Q_INVOKABLE QStringList getCalls() const;

    // Stack callbacks; reach the instance through the process-wide pointer.
    static void on_call_state(int call_id, const sip::CallEvent &e);
    static void on_incoming_call(int acc_id, int call_id, const sip::RxMsg &rdata);
    static void on_call_media_state(int call_id);
    static void on_reg_state(int acc_id);
    static void on_buddy_state(int buddy_id);
    static void on_pager(int call_id, const std::string &from, const std::string &to,
                         const std::string &contact, const std::string &mime,
                         const std::string &body);
    static void on_nat_detect(int status, const std::string &nat_type);
    static void on_snd_dev_failed();
    static void onLogMessage(int level, const char *data, int length);
    static bool onUnhandledRequest(const sip::RxMsg &rdata);
    static bool onUnhandledResponse(const sip::RxMsg &rdata);
    static void onProbeSent(long sent, void *arg);

public slots:
    EngineStatus init(int udp_port, int capture_port, int playback_port);
    EngineStatus app_destroy();
    void app_restart(int udp_port, int capture_port, int playback_port);
    void changeUdpPort(int port);

    void login(QString name, QString password, int network, bool encrypt);
    void logout();
    void setEncryptEnable(bool flag);
    bool getEncryptEnable();

    void dial(QString number, int network);
    void dial(const PeopleItem *person);
    void answerCall();
    void hangupAll();
    void hold();
    void reinvite();

    void playtone(int i);
    void stoptone(int i);
    void sendDTMF(QString code);
    void setmiclevel(float v);
    void setspeakerlevel(float v);
    void setAudDevId(int capture_dev, int playback_dev);
    void createRecorder();
    void startRecording();
    void stopRecording();
    void destroyRecorder();

    void querycredit();
    int transport_send_recv_time(int network);
    // The same probes, one after the other in the order given, on a thread
    // of their own so that the window goes on while routes stay silent;
    // `routesProbed` brings their results in that order. A new batch ends
    // one still running (its results never come). Returns the batch number.
    int probeRoutes(const QVariantList &networks);

    // Call model (fed by incoming calls).
    void addCall(QString path);
    void removeCall(QString path);
    void updateCallItems();
    void callStateChanged();
    void callMultipartyChanged();

    void dialFinished(bool status);
    void swapCallsFinished(bool status);
    void hangupAllFinished(bool status);
    void sendTonesFinished(bool status);
    void holdAndAnswerFinished(bool status);
    void transferFinished(bool status);
    void releaseAndAnswerFinished(bool status);
    void privateChatFinished(bool status);
    void createMultipartyFinished(bool status);
    void hangupMultipartyFinished(bool status);

    void deniedCallDial();
    void lostCallDial();
    void deniedCallAnswer();
    void proceedIncomingCall(CallItem *call);
    void deniedIncomingCall(CallItem *call);
    void lostIncomingCall(CallItem *call);
    void privateChat(CallItem *call);
    void proceedCallDial(QString number);

private slots:
    void onRegStateChanged(int acc_id);

signals:
    void newLogMessage(QString text);
    void newIm(QString from, QString text);
    void buddyState(int buddy_id);
    void natDetect(QString text, QString description);

    void regStateChanged(int acc_id);
    void connected();
    void invstateChanged(int invstate);
    void incomingCall(QString path);
    void setCallState(QString path);
    void queryState(QString text);
    // Once per run: no sound device could be opened at its first use (the
    // chosen one, or the default one in place of chosen devices that are
    // gone); calls go on without sound.
    void noSoundDevice();
    void routesProbed(int batch, QVariantList results);

    void callAdded(QString path);
    void callRemoved(QString path);
    void callsChanged();
    void callCountChanged(int count);
    void multipartyCallCountChanged(int count);
    void callDisconnected(CallItem *call);
    void dataChanged();
    void onlyEmergencyCalls();

    void dialComplete(bool status);
    void swapCallsComplete(bool status);
    void hangupAllComplete(bool status);
    void sendTonesComplete(bool status);
    void holdAndAnswerComplete(bool status);
    void transferComplete(bool status);
    void releaseAndAnswerComplete(bool status);
    void privateChatComplete(bool status);
    void createMultipartyComplete(bool status);
    void hangupMultipartyComplete(bool status);

private:
    void startRing(int call_id);
    void startRingback(int call_id);
    void stopRings(int call_id);
    void findNextCall();
    void stopRecordingOf(int call_id);
    EngineStatus createToneGenerators();
    EngineStatus createRings();
    void teardown();
    void tellNoSoundDevice();
    int send_recv_probe(int network, uint64_t *usec);
    void stopProbes();

    QHash<QString, CallItem *> *m_callItems;
    bool m_initialised = false;
    std::atomic<int> m_lastInvState{0};
    bool m_recording = false;
    QStringList m_callPaths;
    int m_loginAccId = sip::kInvalidId;    // the account our log-in added
    int m_localAccId = sip::kInvalidId;    // the local account made at start
    std::atomic<unsigned> m_generation{0}; // counts tear-downs of the stack
    bool m_toldNoSoundDevice = false;
    // A key tone sounds at least kKeyToneMs even when stopped at once; the
    // serial tells a pending stop that the key was pressed again meanwhile.
    struct KeyTone {
        QElapsedTimer since;
        unsigned serial = 0;
    };
    QHash<int, KeyTone> m_keyTones;
    std::thread m_probeThread;             // the running batch of probes
    std::atomic<bool> m_probeStop{false};
    int m_probeBatch = 0;
};
