#include "qmldialer.h"

#include "managerproxy.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

class QMLDialerPrivate
{
public:
    int reserved = 0;
    QList<AudioDeviceItem *> devices;
};

namespace
{

std::atomic<QMLDialer *> g_dialer{nullptr};

CallManager *engine()
{
    ManagerProxy *proxy = ManagerProxy::instance();
    return proxy ? proxy->callManager() : nullptr;
}

// QML may read, append to and clear the list.
void devicesAppend(QQmlListProperty<AudioDeviceItem> *list, AudioDeviceItem *item)
{
    static_cast<QList<AudioDeviceItem *> *>(list->data)->append(item);
}

int devicesCount(QQmlListProperty<AudioDeviceItem> *list)
{
    return static_cast<QList<AudioDeviceItem *> *>(list->data)->size();
}

AudioDeviceItem *devicesAt(QQmlListProperty<AudioDeviceItem> *list, int index)
{
    auto *l = static_cast<QList<AudioDeviceItem *> *>(list->data);
    return index >= 0 && index < l->size() ? l->at(index) : nullptr;
}

void devicesClear(QQmlListProperty<AudioDeviceItem> *list)
{
    static_cast<QList<AudioDeviceItem *> *>(list->data)->clear();
}

} // namespace

QMLDialer::QMLDialer(QObject *parent) : QObject(parent), d(new QMLDialerPrivate) {}

QMLDialer::~QMLDialer()
{
    delete d;
    QMLDialer *self = this;
    g_dialer.compare_exchange_strong(self, nullptr);
}

QMLDialer *QMLDialer::instance(QObject *parent)
{
    if (QMLDialer *dialer = g_dialer)
        return dialer;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (!g_dialer) {
        auto *dialer = new QMLDialer(parent);
        g_dialer = dialer;
        dialer->refreshDevices();
    }
    return g_dialer;
}

CallManager *QMLDialer::manager() const
{
    return engine();
}

QQmlListProperty<AudioDeviceItem> QMLDialer::devices()
{
    return QQmlListProperty<AudioDeviceItem>(this, &d->devices, &devicesAppend, &devicesCount,
                                             &devicesAt, &devicesClear);
}

QList<AudioDeviceItem *> QMLDialer::deviceList() const
{
    return d->devices;
}

void QMLDialer::refreshDevices()
{
    const unsigned count = sip::snd_get_dev_count();
    // Items made here are ours; items QML appended belong to QML.
    for (AudioDeviceItem *item : qAsConst(d->devices)) {
        if (item->parent() == this)
            item->deleteLater();
    }
    d->devices.clear();
    for (unsigned i = 0; i < count; ++i) {
        sip::SndDevInfo info;
        if (sip::snd_get_dev_info(int(i), &info) != sip::kOk)
            continue;
        auto *item = new AudioDeviceItem(this);
        item->setName(QString::fromLocal8Bit(info.name.c_str()));
        item->setDeviceId(int(i));
        item->setInputCount(int(info.input_count));
        item->setOutputCount(int(info.output_count));
        d->devices.append(item);
    }
}

#define ZK_FORWARD(call)                                                                           \
    do {                                                                                           \
        if (CallManager *m = engine())                                                             \
            m->call;                                                                               \
    } while (0)

void QMLDialer::dial(QString msisdn, int network)
{
    ZK_FORWARD(dial(msisdn, network));
}
void QMLDialer::hangupAll()
{
    ZK_FORWARD(hangupAll());
}
void QMLDialer::answerCall()
{
    ZK_FORWARD(answerCall());
}
void QMLDialer::hold()
{
    ZK_FORWARD(hold());
}
void QMLDialer::reinvite()
{
    ZK_FORWARD(reinvite());
}

void QMLDialer::login(QString name, QString password, int network, bool encrypt)
{
    ZK_FORWARD(login(name, password, network, encrypt));
}

void QMLDialer::logout()
{
    ZK_FORWARD(logout());
}
void QMLDialer::setEncryptEnable(bool flag)
{
    ZK_FORWARD(setEncryptEnable(flag));
}

bool QMLDialer::getEncryptEnable()
{
    CallManager *m = engine();
    return m ? m->getEncryptEnable() : false;
}

void QMLDialer::querycredit()
{
    ZK_FORWARD(querycredit());
}

int QMLDialer::transport_send_recv_time(int network)
{
    CallManager *m = engine();
    return m ? m->transport_send_recv_time(network) : 0;
}

int QMLDialer::probeRoutes(QVariantList networks)
{
    CallManager *m = engine();
    if (!m)
        return 0;
    connect(m, &CallManager::routesProbed, this, &QMLDialer::routesProbed, Qt::UniqueConnection);
    return m->probeRoutes(networks);
}

void QMLDialer::playtone(int i)
{
    ZK_FORWARD(playtone(i));
}
void QMLDialer::stoptone(int i)
{
    ZK_FORWARD(stoptone(i));
}
void QMLDialer::sendDTMF(QString code)
{
    ZK_FORWARD(sendDTMF(code));
}
void QMLDialer::setmiclevel(float v)
{
    ZK_FORWARD(setmiclevel(v));
}
void QMLDialer::setspeakerlevel(float v)
{
    ZK_FORWARD(setspeakerlevel(v));
}

void QMLDialer::setAudDevId(int capture_dev, int playback_dev)
{
    ZK_FORWARD(setAudDevId(capture_dev, playback_dev));
}

void QMLDialer::startRecording()
{
    ZK_FORWARD(startRecording());
}
void QMLDialer::stopRecording()
{
    ZK_FORWARD(stopRecording());
}
void QMLDialer::createRecorder()
{
    ZK_FORWARD(createRecorder());
}
void QMLDialer::destroyRecorder()
{
    ZK_FORWARD(destroyRecorder());
}

int QMLDialer::init(int udp_port, int capture_port, int playback_port)
{
    CallManager *m = engine();
    return m ? m->init(udp_port, capture_port, playback_port) : 0;
}

void QMLDialer::app_restart(int udp_port, int capture_port, int playback_port)
{
    ZK_FORWARD(app_restart(udp_port, capture_port, playback_port));
}

int QMLDialer::app_destroy()
{
    CallManager *m = engine();
    return m ? m->app_destroy() : 0;
}

void QMLDialer::changeUdpPort(int port)
{
    ZK_FORWARD(changeUdpPort(port));
}

#undef ZK_FORWARD

// Telephony features the engine does not offer.
void QMLDialer::setModemOnline(bool online) {}
QString QMLDialer::speedDial(int index) const
{
    return QString();
}
void QMLDialer::setSpeedDial(int index, QString number) {}
void QMLDialer::hangupDialingCall() {}
void QMLDialer::mutePressed(bool checked) {}
void QMLDialer::silenceRingtone() {}
void QMLDialer::multiPressed() {}
void QMLDialer::sendTones(QString tones) {}
void QMLDialer::transfer() {}
void QMLDialer::swapCalls() {}
void QMLDialer::releaseAndAnswer() {}
void QMLDialer::holdAndAnswer() {}
void QMLDialer::createMultiparty() {}
void QMLDialer::hangupMultiparty() {}
void QMLDialer::privateChat(QMLCallItem *callitem) {}
