#include "callmanager.h"

#include "callmodel.h"
#include "enginestate.h"

#ifdef ZK_HAVE_OBFUSCATION
#include "obfuscation/obfuscation.h"
#endif

#include <QDebug>
#include <QMetaObject>

#include <cstdio>
#include <mutex>

namespace engine
{

EngineConfig g_config;
std::atomic<CallManager *> g_manager{nullptr};
std::atomic<int> g_currentCall{-1};
std::atomic<int> g_unregisteringAcc{sip::kInvalidId};
std::mutex g_ringLock;
bool g_nullSound = false;

const char *const kSender = "callmanager";

} // namespace engine

using namespace engine;

namespace
{

struct KeyTone {
    int freq1;
    int freq2;
    int on_msec;
};

// Keys 0-9, A-D, *, #: the generators get bridge slots 1 to 16 in this order.
const KeyTone kKeyTones[16] = {
    {941, 1336, 300}, {697, 1209, 300}, {697, 1336, 300}, {697, 1477, 300},
    {770, 1209, 300}, {770, 1336, 300}, {770, 1477, 300}, {852, 1209, 300},
    {852, 1336, 300}, {852, 1477, 200}, {697, 1633, 300}, {770, 1633, 300},
    {852, 1633, 300}, {941, 1633, 300}, {941, 1209, 300}, {941, 1477, 300},
};

struct CodecPriority {
    const char *id;
    uint8_t priority;
};

// Set in this order; the result of the last call decides the start's result.
const CodecPriority kCodecPriorities[] = {
    {"G729/8000/1", 200},  {"iLBC/8000/1", 220}, {"speex/8000/1", 210}, {"speex/16000/1", 0},
    {"speex/32000/1", 0},  {"GSM/8000/1", 0},    {"G722/16000/1", 0},   {"AMR/8000/1", 0},
    {"AMR-WB/16000/1", 0}, {"G723/8000/1", 0},   {"G726-32/8000/1", 0}, {"G721/8000/1", 0},
    {"G728/8000/1", 0},    {"G7221/16000/1", 0}, {"G7221/16000/1", 0},
};

const char *mediaStatusText(sip::MediaStatus st)
{
    switch (st) {
    case sip::MediaStatus::None:
        return "PJSUA_CALL_MEDIA_NONE: Call currently has no media";
    case sip::MediaStatus::Active:
        return "PJSUA_CALL_MEDIA_ACTIVE: The media is active";
    case sip::MediaStatus::LocalHold:
        return "PJSUA_CALL_MEDIA_LOCAL_HOLD: The media is currently put on hold by local endpoint";
    case sip::MediaStatus::RemoteHold:
        return "PJSUA_CALL_MEDIA_REMOTE_HOLD: The media is currently put on hold by remote "
               "endpoint";
    case sip::MediaStatus::Error:
        return "PJSUA_CALL_MEDIA_ERROR: The media has reported error (e.g. ICE negotiation)";
    }
    return "";
}

bool validCallId(int call_id)
{
    return call_id >= 0 && call_id < sip::kMaxCalls;
}

} // namespace

// ------------------------------------------------------------------ config

void EngineConfig::zero()
{
    cfg = sip::UaConfig();
    cfg.max_calls = 0;
    cfg.thread_cnt = 0;
    log_cfg = sip::LogConfig();
    log_cfg.msg_logging = false;
    log_cfg.level = 0;
    log_cfg.console_level = 0;
    log_cfg.decor = 0;
    media_cfg = sip::MediaConfig();
    media_cfg.clock_rate = media_cfg.channel_count = media_cfg.audio_frame_ptime = 0;
    media_cfg.max_media_ports = media_cfg.thread_cnt = media_cfg.quality = 0;
    media_cfg.ilbc_mode = media_cfg.ec_tail_len = 0;
    media_cfg.snd_rec_latency = media_cfg.snd_play_latency = 0;
    ipv6 = no_tcp = no_udp = false;
    udp_cfg = sip::TransportConfig();
    udp_cfg.port = 0;
    rtp_cfg.port = 0;
    for (auto &acc : acc_cfg) {
        acc = AccountConfig();
        acc.reg_timeout = acc.reg_retry_interval = acc.reg_renew_before = 0;
        acc.unreg_timeout = acc.ka_interval = 0;
        acc.encrypt_flag = 0;
    }
    for (auto &slot : call_data) {
        slot.ringback_on = false;
        slot.ring_on = false;
    }
    pool = EnginePool();
    tone_count = 0;
    for (int i = 0; i < 32; ++i) {
        tones[i] = sip::ToneDesc();
        tone_ports[i] = nullptr;
        tone_slots[i] = -1;
    }
    // Slot 0 is the sound device: "no recorder" and "no ring" must not
    // read as it.
    rec_id = -1;
    rec_slot = -1;
    mic_level = speaker_level = 0;
    capture_dev = playback_dev = 0;
    capture_lat = playback_lat = 0;
    ringback_slot = -1;
    ringback_cnt = 0;
    ringback_port = nullptr;
    ring_slot = -1;
    ring_cnt = 0;
    ring_port = nullptr;
}

void EngineConfig::setDefaults()
{
    sip::config_default(cfg);
    sip::logging_config_default(log_cfg);
    sip::media_config_default(media_cfg);

    char ua[80];
    std::snprintf(ua, sizeof ua, "RoRuzed v%s/%s", sip::version(), "win32");
    pool.user_agent = ua;
    cfg.user_agent = pool.user_agent;

    udp_cfg = sip::TransportConfig();
    udp_cfg.port = 5060;
    rtp_cfg.port = 4000;
    mic_level = speaker_level = 1.0f;
    capture_dev = playback_dev = -1;
    capture_lat = 100;
    playback_lat = 140;
    rec_id = rec_slot = -1;
    ringback_slot = ring_slot = -1;
    for (int &slot : tone_slots)
        slot = -1;
    for (auto &acc : acc_cfg) {
        sip::acc_config_default(acc);
        acc.encrypt_flag = 0;
    }
}

// ------------------------------------------------------------------ object

CallManager::CallManager(QObject *parent)
    : QObject(parent), m_callItems(new QHash<QString, CallItem *>)
{
    g_manager = this;
#ifdef ZK_HAVE_OBFUSCATION
    // Once per process, before any stack exists.
    static const bool hooked = (obf::install_hooks(), true);
    Q_UNUSED(hooked);
#endif

    connect(this, &CallManager::regStateChanged, this, &CallManager::onRegStateChanged);
    connect(this, &CallManager::callAdded, this, &CallManager::addCall);
    connect(this, &CallManager::callRemoved, this, &CallManager::removeCall);
    connect(this, &CallManager::dialComplete, this, &CallManager::dialFinished);
    connect(this, &CallManager::swapCallsComplete, this, &CallManager::swapCallsFinished);
    connect(this, &CallManager::hangupAllComplete, this, &CallManager::hangupAllFinished);
    connect(this, &CallManager::sendTonesComplete, this, &CallManager::sendTonesFinished);
    connect(this, &CallManager::holdAndAnswerComplete, this, &CallManager::holdAndAnswerFinished);
    connect(this, &CallManager::transferComplete, this, &CallManager::transferFinished);
    connect(this, &CallManager::releaseAndAnswerComplete, this,
            &CallManager::releaseAndAnswerFinished);
    connect(this, &CallManager::privateChatComplete, this, &CallManager::privateChatFinished);
    connect(this, &CallManager::createMultipartyComplete, this,
            &CallManager::createMultipartyFinished);
    connect(this, &CallManager::hangupMultipartyComplete, this,
            &CallManager::hangupMultipartyFinished);
}

CallManager::~CallManager()
{
    stopProbes();
    qDebug() << "Destroying VoiceCallManager";
    qDebug() << "Purging all CallItems";
    for (CallItem *item : qAsConst(*m_callItems)) {
        disconnect(item, &CallItem::stateChanged, this, nullptr);
        disconnect(item, &CallItem::dataChanged, this, nullptr);
        delete item;
    }
    delete m_callItems;
    m_callItems = nullptr;
    m_callPaths.clear();
    CallManager *self = this;
    g_manager.compare_exchange_strong(self, nullptr);
}

CallManager *CallManager::instance()
{
    return g_manager;
}

const EngineConfig &CallManager::config()
{
    return g_config;
}

void CallManager::setUseNullSoundDevice(bool on)
{
    g_nullSound = on;
}

int CallManager::currentCall()
{
    return g_currentCall;
}

QString CallManager::sipHost(int network)
{
    const char *var = network == 1 ? "ZK_SIP_HOST_1" : "ZK_SIP_HOST_2";
    const QByteArray env = qgetenv(var).trimmed();
    if (!env.isEmpty())
        return QString::fromLatin1(env);
    return network == 1 ? QStringLiteral(ZK_SIP_HOST_1_DEFAULT)
                        : QStringLiteral(ZK_SIP_HOST_2_DEFAULT);
}

// ------------------------------------------------------------------ start and stop

EngineStatus CallManager::createToneGenerators()
{
    g_config.tone_count = 16;
    for (int i = 0; i < g_config.tone_count; ++i) {
        sip::ToneDesc &d = g_config.tones[i];
        d = sip::ToneDesc();
        d.freq1 = int16_t(kKeyTones[i].freq1);
        d.freq2 = int16_t(kKeyTones[i].freq2);
        d.on_msec = int16_t(kKeyTones[i].on_msec);
        d.off_msec = 0;

        char name[80];
        std::snprintf(name, sizeof name, "tone-%d,%d", d.freq1, d.freq2);
        sip::MediaPort *port = nullptr;
        sip::status_t status = sip::tonegen_create(name, 8000, 1, 160, 16, true, &port);
        if (status != sip::kOk) {
            sip::perror(kSender, "Unable to create tone generator", status);
            return status;
        }
        g_config.tone_ports[i] = port;
        int slot = -1;
        status = sip::conf_add_port(port, &slot);
        if (status != sip::kOk)
            return status;
        g_config.tone_slots[i] = slot;
        status = sip::tonegen_play(port, {d}, true);
        if (status != sip::kOk)
            return status;
    }
    return sip::kOk;
}

EngineStatus CallManager::createRings()
{
    const sip::MediaConfig &m = g_config.media_cfg;
    const unsigned samples = m.audio_frame_ptime * m.clock_rate * m.channel_count / 1000;
    sip::ToneDesc d;
    d.freq1 = 440;
    d.freq2 = 480;
    d.on_msec = 2000;
    d.off_msec = 4000;

    struct Ring {
        const char *name;
        sip::MediaPort **port;
        std::atomic<int> *slot;
    } rings[] = {
        {"ringback", &g_config.ringback_port, &g_config.ringback_slot},
        {"ring", &g_config.ring_port, &g_config.ring_slot},
    };
    for (Ring &r : rings) {
        sip::MediaPort *port = nullptr;
        sip::status_t status =
            sip::tonegen_create(r.name, m.clock_rate, m.channel_count, samples, 16, true, &port);
        if (status != sip::kOk)
            return status;
        status = sip::tonegen_play(port, {d}, true);
        int slot = -1;
        if (status == sip::kOk)
            status = sip::conf_add_port(port, &slot);
        std::lock_guard<std::mutex> lock(g_ringLock);
        *r.port = port;
        *r.slot = slot;
        if (status != sip::kOk)
            return status;
    }
    return sip::kOk;
}

EngineStatus CallManager::init(int udp_port, int capture_port, int playback_port)
{
    sip::status_t status = sip::create();
    if (status != sip::kOk) {
        qWarning("CallManager: cannot create the SIP stack: %s [status=%d]",
                 sip::strerror(status).c_str(), status);
        return status;
    }

    g_config.pool.name = "Orbafon-APP";
    g_config.pool.initial = 1000;
    g_config.pool.increment = 1000;
    g_config.pool.alive = true;
    g_config.setDefaults();

    if (udp_port != -1)
        g_config.udp_cfg.port = unsigned(udp_port);
    g_config.log_cfg.decor &= ~unsigned(sip::kLogDecorNewline);
    g_config.capture_dev = capture_port;
    g_config.playback_dev = playback_port;
    g_config.log_cfg.msg_logging = true;
    g_config.log_cfg.console_level = 5;
    g_config.log_cfg.cb = &CallManager::onLogMessage;
    g_config.no_tcp = true;

    sip::Callbacks &cb = g_config.cfg.cb;
    cb.on_call_state = &CallManager::on_call_state;
    cb.on_incoming_call = &CallManager::on_incoming_call;
    cb.on_call_media_state = &CallManager::on_call_media_state;
    cb.on_reg_state = &CallManager::on_reg_state;
    cb.on_buddy_state = &CallManager::on_buddy_state;
    cb.on_pager = &CallManager::on_pager;
    cb.on_nat_detect = &CallManager::on_nat_detect;
    cb.on_snd_dev_failed = &CallManager::on_snd_dev_failed;

    if (g_config.capture_lat)
        g_config.media_cfg.snd_rec_latency = g_config.capture_lat;
    if (g_config.playback_lat)
        g_config.media_cfg.snd_play_latency = g_config.playback_lat;
    if (g_nullSound)
        g_config.media_cfg.null_snd_dev = true;

    auto fail = [this](const char *what, sip::status_t st) {
        qWarning("CallManager: init failed at %s: %s [status=%d]", what, sip::strerror(st).c_str(),
                 st);
        app_destroy();
        return st;
    };

    status = sip::init(g_config.cfg, g_config.log_cfg, g_config.media_cfg);
    if (status != sip::kOk)
        return fail("stack initialisation", status);

    sip::Module mod;
    mod.name = "mod-default-handler";
    mod.priority = 163;
    mod.on_rx_request = &CallManager::onUnhandledRequest;
    mod.on_rx_response = &CallManager::onUnhandledResponse;
    status = sip::register_module(mod);
    if (status != sip::kOk)
        return fail("module registration", status);

    // Calls reach subscribers only through the service's SIP hosts; anyone
    // else could fill the call slots with calls nobody ever ends.
    status = sip::set_dialog_peers(
        {sipHost(1).toLatin1().toStdString(), sipHost(2).toLatin1().toStdString()});
    if (status != sip::kOk)
        return fail("dialog peers", status);

    for (auto &slot : g_config.call_data) {
        slot.ringback_on = false;
        slot.ring_on = false;
    }

    status = createToneGenerators();
    if (status != sip::kOk)
        return fail("key tones", status);
    status = createRings();
    if (status != sip::kOk)
        return fail("ring generators", status);

    int tp_id = -1;
    status = sip::transport_create_udp(g_config.udp_cfg, &tp_id);
    if (status != sip::kOk)
        return fail("SIP UDP transport", status);
    int acc_id = -1;
    status = sip::acc_add_local(tp_id, true, &acc_id);
    if (status != sip::kOk)
        return fail("local account", status);
    m_localAccId = acc_id;
    sip::acc_set_online_status(sip::acc_get_default(), true);

    // The media transports take their RTP ports from the layer's first RTP
    // port (4000) upward, one pair per call, as the calls need them.

    if (g_config.capture_dev != -1 || g_config.playback_dev != -1) {
        // Chosen devices that are gone or refused leave the default device
        // in use; the choice is tried again at the next start. Whether the
        // default device opens is known at its first use, and only then is
        // the user told, if it does not.
        status = sip::set_snd_dev(g_config.capture_dev, g_config.playback_dev);
        if (status != sip::kOk) {
            qWarning("CallManager: sound devices %d/%d unusable: %s [status=%d]; using the default",
                     g_config.capture_dev, g_config.playback_dev, sip::strerror(status).c_str(),
                     status);
            g_config.capture_dev = g_config.playback_dev = -1;
        }
    }

    sip::start();

    for (const CodecPriority &c : kCodecPriorities)
        status = sip::codec_set_priority(c.id, c.priority);

    m_initialised = true;
    if (status != sip::kOk)
        return fail("codec priorities", status);
    return sip::kOk;
}

void CallManager::teardown()
{
    // The SIP thread may be inside stopRings for a BYE that arrived just
    // now; once the ports are taken out under the lock it can no longer
    // reach them.
    struct Taken {
        sip::MediaPort *port;
        int slot;
    } taken[2];
    {
        std::lock_guard<std::mutex> lock(g_ringLock);
        taken[0] = {g_config.ringback_port, g_config.ringback_slot.exchange(-1)};
        taken[1] = {g_config.ring_port, g_config.ring_slot.exchange(-1)};
        g_config.ringback_port = nullptr;
        g_config.ring_port = nullptr;
    }
    for (const Taken &t : taken) {
        if (t.port && t.slot >= 0)
            sip::conf_remove_port(t.slot);
        if (t.port)
            sip::port_destroy(t.port);
    }

    for (int i = 0; i < g_config.tone_count; ++i) {
        sip::MediaPort *port = g_config.tone_ports[i];
        if (!port)
            continue;
        if (g_config.tone_slots[i] >= 0)
            sip::conf_remove_port(g_config.tone_slots[i]);
        sip::port_destroy(port);
        g_config.tone_ports[i] = nullptr;
        g_config.tone_slots[i] = -1;
    }
    g_config.pool.alive = false;
}

EngineStatus CallManager::app_destroy()
{
    // A batch of probes must not outlive the stack it pumps.
    stopProbes();
    if (!m_initialised && !sip::is_created())
        return sip::kOk;

    teardown();
    const sip::status_t status = sip::destroy();
    g_config.zero();
    ++m_generation;
    m_initialised = false;
    m_recording = false;
    m_loginAccId = sip::kInvalidId;
    m_localAccId = sip::kInvalidId;
    return status;
}

void CallManager::app_restart(int udp_port, int capture_port, int playback_port)
{
    if (m_initialised)
        app_destroy();
    init(udp_port, capture_port, playback_port);
}

void CallManager::changeUdpPort(int port)
{
    g_config.udp_cfg.port = unsigned(port);
}

void CallManager::onLogMessage(int level, const char *data, int length)
{
    CallManager *m = g_manager;
    if (!m || !data)
        return;
    emit m->newLogMessage(QString::fromLatin1(data));
}

void CallManager::on_pager(int call_id, const std::string &from, const std::string &to,
                           const std::string &contact, const std::string &mime,
                           const std::string &body)
{
    CallManager *m = g_manager;
    if (!m)
        return;
    emit m->newIm(QString::fromLatin1(from.c_str()), QString::fromLatin1(body.c_str()));
}

void CallManager::tellNoSoundDevice()
{
    if (m_toldNoSoundDevice)
        return;
    m_toldNoSoundDevice = true;
    emit noSoundDevice();
}

void CallManager::on_snd_dev_failed()
{
    // The default device is opened only when a call, a ring or a key tone
    // first needs it; its failure is known then, on the media's device
    // thread, and told on ours.
    if (CallManager *m = g_manager)
        QMetaObject::invokeMethod(m, &CallManager::tellNoSoundDevice, Qt::QueuedConnection);
}

void CallManager::on_buddy_state(int buddy_id)
{
    if (CallManager *m = g_manager)
        emit m->buddyState(buddy_id);
}

void CallManager::on_nat_detect(int status, const std::string &nat_type)
{
    if (CallManager *m = g_manager)
        emit m->natDetect(QString::fromStdString(sip::strerror(status)),
                          QString::fromLatin1(nat_type.c_str()));
}

// ------------------------------------------------------------------ registration

void CallManager::login(QString name, QString password, int network, bool encrypt)
{
    const QString host = sipHost(network);

    // One log-in account at a time: the previous one would otherwise keep
    // renewing with its old credential.
    if (m_loginAccId != sip::kInvalidId && sip::acc_is_valid(m_loginAccId)) {
        g_unregisteringAcc = m_loginAccId;
        sip::acc_del(m_loginAccId);
        g_unregisteringAcc = sip::kInvalidId;
    }
    m_loginAccId = sip::kInvalidId;

    AccountConfig cfg;
    sip::acc_config_default(cfg);
    cfg.id = (QStringLiteral("sip:") + name + QLatin1Char('@') + host).toLatin1().toStdString();
    cfg.reg_uri = (QStringLiteral("sip:") + host).toLatin1().toStdString();
    sip::Credential cred;
    cred.realm = "*";
    cred.scheme = "Digest";
    cred.username = name.toLatin1().toStdString();
    cred.data_type = sip::CredDataType::PlainPassword;
    cred.data = password.toLatin1().toStdString();
    cfg.cred_info.assign(1, cred);
    cfg.encrypt_flag = encrypt ? 1 : 0;

    int acc_id = sip::kInvalidId;
    const sip::status_t status = sip::acc_add(cfg, true, &acc_id);
    const int def = sip::acc_get_default();
    if (def >= 0 && def < sip::kMaxAccounts)
        g_config.acc_cfg[def] = cfg;
    if (status != sip::kOk) {
        sip::perror(kSender, "Error adding new account", status);
        qWarning("CallManager: adding the account failed: %s [status=%d]",
                 sip::strerror(status).c_str(), status);
        // No answer will ever come; a locally made 408 lets the log-in page
        // offer a restart instead of waiting.
        emit regStateChanged(408);
        return;
    }
    m_loginAccId = acc_id;
}

void CallManager::logout()
{
    const int acc_id = sip::acc_get_default();
    // The local account stays: it is what answers incoming requests.
    if (acc_id == m_localAccId || !sip::acc_is_valid(acc_id))
        return;
    g_unregisteringAcc = acc_id;
    sip::acc_del(acc_id);
    g_unregisteringAcc = sip::kInvalidId;
    if (acc_id == m_loginAccId)
        m_loginAccId = sip::kInvalidId;
}

void CallManager::on_reg_state(int acc_id)
{
    CallManager *m = g_manager;
    if (!m)
        return;
    // The answer to the un-REGISTER of an account being removed is no news for
    // the log-in page.
    if (acc_id == g_unregisteringAcc)
        return;
    sip::AccInfo info;
    if (sip::acc_get_info(acc_id, &info) != sip::kOk) {
        emit m->regStateChanged(0);
        return;
    }
    if (info.status == 200)
        emit m->connected();
    emit m->regStateChanged(info.status);
}

void CallManager::onRegStateChanged(int acc_id) {}

void CallManager::setEncryptEnable(bool flag)
{
    const int acc_id = sip::acc_get_default();
    if (acc_id < 0 || acc_id >= sip::kMaxAccounts)
        return;
    g_config.acc_cfg[acc_id].encrypt_flag = flag ? 1 : 0;
#ifdef ZK_HAVE_OBFUSCATION
    obf::encrypt_set_enabled(acc_id, flag);
#endif
    sip::acc_set_registration(acc_id, true);
}

bool CallManager::getEncryptEnable()
{
    const int acc_id = sip::acc_get_default();
    if (acc_id < 0 || acc_id >= sip::kMaxAccounts)
        return false;
    return g_config.acc_cfg[acc_id].encrypt_flag == 1;
}

// ------------------------------------------------------------------ calls

void CallManager::dial(QString number, int network)
{
    const QByteArray uri =
        (QStringLiteral("sip:") + number + QLatin1Char('@') + sipHost(network)).toLatin1();
    qDebug() << uri;
    int call_id = sip::kInvalidId;
    const int acc_id = sip::acc_get_default();
    const sip::status_t status = sip::call_make_call(acc_id, uri.toStdString(), &call_id);
    qDebug() << "make call status" << status << "account" << acc_id;
    if (status != sip::kOk) {
        // The stack refused the call at once: no state will follow, so end the
        // page's "Calling" here.
        sip::log_write(1, kSender, "Unable to make call: %s [status=%d]",
                       sip::strerror(status).c_str(), status);
        emit invstateChanged(int(sip::InvState::Disconnected) + 1);
    }
    emit callsChanged();
}

void CallManager::dial(const PeopleItem *person)
{
    if (person)
        dial(person->phone(), 1);
}

void CallManager::on_call_state(int call_id, const sip::CallEvent &e)
{
    CallManager *m = g_manager;
    if (!m)
        return;
    sip::log_write(3, kSender, "trying to lock ....");
    sip::log_write(3, kSender, "trying to lock .... locked");

    sip::CallInfo ci;
    sip::call_get_info(call_id, &ci);
    m->m_lastInvState = int(ci.state);
    emit m->invstateChanged(int(ci.state) + 1);

    if (ci.state == sip::InvState::Disconnected) {
        // The recorder belongs to the GUI thread; a restart in between has
        // released it with the stack already.
        const unsigned generation = m->m_generation;
        QMetaObject::invokeMethod(m, [m, call_id, generation]() {
            if (generation != m->m_generation)
                return;
            m->stopRecordingOf(call_id);
            m->destroyRecorder();
        });
        m->stopRings(call_id);
        sip::log_write(3, kSender, "Call %d is DISCONNECTED [reason=%d (%s)]", call_id,
                       ci.last_status, ci.last_status_text.c_str());
        if (call_id == g_currentCall)
            m->findNextCall();
        sip::log_write(5, kSender, "Call %d disconnected, dumping media stats..", call_id);
        return;
    }

    if (ci.state == sip::InvState::Early) {
        int code = 0;
        std::string reason;
        bool hasBody = false;
        if (e.kind == sip::CallEvent::Kind::RxMsg && e.rx) {
            code = e.rx->status();
            reason = e.rx->reason();
            hasBody = !e.rx->body().empty();
        } else {
            code = e.tx_status;
            reason = e.tx_reason;
            hasBody = e.tx_has_body;
        }
        if (ci.role == sip::Role::Caller && code == 180 && !hasBody &&
            ci.media_status == sip::MediaStatus::None)
            m->startRingback(call_id);
        sip::log_write(3, kSender, "Call %d state changed to %s (%d %.*s)", call_id,
                       ci.state_text.c_str(), code, int(reason.size()), reason.data());
    } else {
        sip::log_write(3, kSender, "Call %d state changed to %s", call_id, ci.state_text.c_str());
    }
    int none = sip::kInvalidId;
    g_currentCall.compare_exchange_strong(none, call_id);
}

void CallManager::on_incoming_call(int acc_id, int call_id, const sip::RxMsg &rdata)
{
    CallManager *m = g_manager;
    if (!m)
        return;
    sip::CallInfo ci;
    const sip::status_t status = sip::call_get_info(call_id, &ci);
    int none = sip::kInvalidId;
    g_currentCall.compare_exchange_strong(none, call_id);
    m->startRing(call_id);
    if (status != sip::kOk) {
        sip::log_write(3, kSender, "ERROR retrieveing info for Call %d ... ignoring", call_id);
        return;
    }
    sip::log_write(3, kSender, "Call %d state=%.*s", call_id, int(ci.state_text.size()),
                   ci.state_text.data());
    const QString text = QString::fromLatin1(ci.remote_info.data(), int(ci.remote_info.size()));
    emit m->incomingCall(text);
    emit m->callAdded(text);
    emit m->setCallState(text);
}

void CallManager::on_call_media_state(int call_id)
{
    CallManager *m = g_manager;
    if (!m)
        return;
    sip::CallInfo ci;
    sip::call_get_info(call_id, &ci);
    m->stopRings(call_id);
    if (ci.media_status == sip::MediaStatus::Active ||
        ci.media_status == sip::MediaStatus::RemoteHold) {
        const unsigned generation = m->m_generation;
        QMetaObject::invokeMethod(m, [m, generation]() {
            if (generation == m->m_generation)
                m->createRecorder();
        });
        sip::conf_connect(ci.conf_slot, 0);
        sip::conf_connect(0, ci.conf_slot);
    } else if (ci.conf_slot != sip::kInvalidId) {
        // The call keeps its slot across a new offer and answer: held by
        // us, nothing of the microphone may go on reaching the far end.
        sip::conf_disconnect(0, ci.conf_slot);
        sip::conf_disconnect(ci.conf_slot, 0);
    }
    sip::log_write(3, kSender, "on_call_media_state: call_id %d: %s", call_id,
                   mediaStatusText(ci.media_status));
}

void CallManager::answerCall()
{
    const int cur = g_currentCall;
    if (cur == sip::kInvalidId)
        return;
    sip::CallInfo ci;
    if (sip::call_get_info(cur, &ci) != sip::kOk)
        return;
    if (cur == g_currentCall && ci.role == sip::Role::Callee &&
        int(ci.state) <= int(sip::InvState::Early))
        sip::call_answer(cur, 200);
}

void CallManager::hangupAll()
{
    const int cur = g_currentCall;
    if (cur != sip::kInvalidId)
        sip::call_hangup(cur, 0);
}

void CallManager::hold()
{
    const int cur = g_currentCall;
    if (cur != sip::kInvalidId)
        sip::call_set_hold(cur);
    else
        sip::log_write(3, kSender, "No current call");
}

void CallManager::reinvite()
{
    const int cur = g_currentCall;
    if (cur != sip::kInvalidId)
        sip::call_reinvite(cur, true);
    else
        sip::log_write(3, kSender, "No current call");
}

namespace
{

// The ring-back and the ring: a flag per call, a count of the calls whose flag
// is on, and the generator with its slot, connected to the sound device while
// the count is above zero.
struct RingTone {
    std::atomic<bool> CallSlotState::*on;
    std::atomic<int> EngineConfig::*count;
    std::atomic<int> EngineConfig::*slot;
    sip::MediaPort *EngineConfig::*port;
};
const RingTone kRingback = {&CallSlotState::ringback_on, &EngineConfig::ringback_cnt,
                            &EngineConfig::ringback_slot, &EngineConfig::ringback_port};
const RingTone kRing = {&CallSlotState::ring_on, &EngineConfig::ring_cnt, &EngineConfig::ring_slot,
                        &EngineConfig::ring_port};

void startTone(int call_id, const RingTone &t)
{
    if (!validCallId(call_id) || (g_config.call_data[call_id].*t.on).exchange(true))
        return;
    if ((g_config.*t.count).fetch_add(1) != 0)
        return;
    std::lock_guard<std::mutex> lock(g_ringLock);
    const int slot = g_config.*t.slot;
    if (slot < 0)
        return;
    // The generator runs on while nobody listens; from its start, the
    // cadence begins with its tone and not somewhere in its pause.
    if (sip::MediaPort *port = g_config.*t.port)
        sip::tonegen_rewind(port);
    sip::conf_connect(slot, 0);
}

void stopTone(int call_id, const RingTone &t)
{
    if (!(g_config.call_data[call_id].*t.on).exchange(false) ||
        (g_config.*t.count).fetch_sub(1) != 1)
        return;
    std::lock_guard<std::mutex> lock(g_ringLock);
    const int slot = g_config.*t.slot;
    sip::MediaPort *port = g_config.*t.port;
    if (slot >= 0 && port) {
        sip::conf_disconnect(slot, 0);
        sip::tonegen_rewind(port);
    }
}

} // namespace

void CallManager::startRing(int call_id)
{
    startTone(call_id, kRing);
}

void CallManager::startRingback(int call_id)
{
    startTone(call_id, kRingback);
}

void CallManager::stopRings(int call_id)
{
    if (!validCallId(call_id))
        return;
    stopTone(call_id, kRingback);
    stopTone(call_id, kRing);
}

void CallManager::findNextCall()
{
    const int cur = g_currentCall;
    const int max = int(sip::call_get_max_count());
    for (int i = cur + 1; i < max; ++i) {
        if (sip::call_is_active(i)) {
            g_currentCall = i;
            return;
        }
    }
    for (int i = 0; i < cur; ++i) {
        if (sip::call_is_active(i)) {
            g_currentCall = i;
            return;
        }
    }
    g_currentCall = sip::kInvalidId;
}
