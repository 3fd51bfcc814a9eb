// The façade through which QML drives the engine (context property `Dialer`).
#pragma once

#include <QList>
#include <QObject>
#include <QQmlListProperty>
#include <QString>

#include "audiodeviceitem.h"
#include "callmanager.h"
#include "callmodel.h"

class QMLDialerPrivate;

class QMLDialer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QMLCallItem *currentCall READ currentCall CONSTANT)
    Q_PROPERTY(CallManager *manager READ manager CONSTANT)
    Q_PROPERTY(bool modemOnline READ modemOnline WRITE setModemOnline)
    Q_PROPERTY(int callCount READ callCount CONSTANT)
    Q_PROPERTY(int multipartyCallCount READ multipartyCallCount CONSTANT)
    Q_PROPERTY(QQmlListProperty<AudioDeviceItem> devices READ devices)

public:
    explicit QMLDialer(QObject *parent = nullptr);
    ~QMLDialer() override;

    // Creates the instance on first use, as a child of `parent`.
    static QMLDialer *instance(QObject *parent = nullptr);

    QMLCallItem *currentCall() const { return nullptr; }
    CallManager *manager() const;
    bool modemOnline() const { return true; }
    int callCount() const { return 0; }
    int multipartyCallCount() const { return 0; }
    QQmlListProperty<AudioDeviceItem> devices();
    QList<AudioDeviceItem *> deviceList() const;

public slots:
    void dial(QString msisdn, int network);
    void hangupAll();
    void answerCall();
    void hold();
    void reinvite();
    void login(QString name, QString password, int network, bool encrypt);
    void logout();
    void setEncryptEnable(bool flag);
    bool getEncryptEnable();
    void querycredit();
    int transport_send_recv_time(int network);
    // The probes of the routes listed, in that order, off the GUI thread;
    // `routesProbed` brings the results. 0 when there is no engine.
    int probeRoutes(QVariantList networks);
    void playtone(int i);
    void stoptone(int i);
    void sendDTMF(QString code);
    void setmiclevel(float v);
    void setspeakerlevel(float v);
    void setAudDevId(int capture_dev, int playback_dev);
    void startRecording();
    void stopRecording();
    void createRecorder();
    void destroyRecorder();
    void refreshDevices();
    int init(int udp_port, int capture_port, int playback_port);
    void app_restart(int udp_port, int capture_port, int playback_port);
    int app_destroy();
    void changeUdpPort(int port);

    void setModemOnline(bool online);
    QString speedDial(int index) const;
    void setSpeedDial(int index, QString number);
    void hangupDialingCall();
    void mutePressed(bool checked);
    void silenceRingtone();
    void multiPressed();
    void sendTones(QString tones);
    void transfer();
    void swapCalls();
    void releaseAndAnswer();
    void holdAndAnswer();
    void createMultiparty();
    void hangupMultiparty();
    void privateChat(QMLCallItem *callitem);

signals:
    void connected();
    void disconnected();
    void regStateChanged(int acc_id);
    void incomingCall(QString callid);
    void routesProbed(int batch, QVariantList results);

private slots:
    void connectAll() {}
    void onCallsChanged() {}
    void onIncomingCall(CallItem *callitem) {}
    void onCallManagerChanged() {}

private:
    QMLDialerPrivate *d;
};

// An empty type that carries the call direction enumeration for QML.
class DialerCall : public QObject
{
    Q_OBJECT
    Q_ENUMS(Direction)

public:
    enum Direction { In = 0, Out = 1, Missed = 2 };

    explicit DialerCall(QObject *parent = nullptr) : QObject(parent) {}

private:
    char m_reserved = 0;
};
