#pragma once

#include "callrecorder.h"

#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

// Stand-in for the main window: records the slots QML calls on it. Closing
// it hides it, as the real window does while its tray icon is shown.
class FakeMainWindow : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QObject *recorder READ recorder CONSTANT)
public:
    FakeMainWindow() { m_recorder = new CallRecorder(this); }
    QObject *recorder() const { return m_recorder; }

public slots:
    void show()
    {
        rec("show");
        QWidget::show();
    }
    void hide()
    {
        rec("hide");
        QWidget::hide();
    }
    void setSaveFileDialog(const QString &path) { rec("setSaveFileDialog", {path}); }
    int getVersionCode() { return rec("getVersionCode", {}, 1).toInt(); }
    void activate() { rec("activate"); }
    void flashAnimate() { rec("flashAnimate"); }
    void setItemCursor(QObject *object, const QString &shape)
    {
        rec("setItemCursor", {object ? object->objectName() : QString(), shape});
    }
    void showMaximizeAndResize() { rec("showMaximizeAndResize"); }
    void normalize() { rec("normalize"); }
    QString getApplicationName()
    {
        return rec("getApplicationName", {}, QStringLiteral("zorvikphone")).toString();
    }
    void resizeTo(int w, int h) { rec("resizeTo", {w, h}); }
    void quitApp() { rec("quitApp"); }
    QString getAgentName() { return rec("getAgentName", {}, QStringLiteral("1")).toString(); }
    QString getLanguage() { return rec("getLanguage", {}, QStringLiteral("auto")).toString(); }
    void setLanguage(const QString &value) { rec("setLanguage", {value}); }
    void modifyActionStr(const QString &minStr, const QString &maxStr, const QString &restoreStr,
                         const QString &quitStr, const QString &stayOnTopStr,
                         const QString &windowTitle)
    {
        rec("modifyActionStr", {minStr, maxStr, restoreStr, quitStr, stayOnTopStr, windowTitle});
    }
    void reload() { rec("reload"); }
    void loadqml() { rec("loadqml"); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QVariant rec(const char *name, const QVariantList &args = {}, const QVariant &fallback = {});
    CallRecorder *m_recorder;
};

// Stand-in for the engine's signals; tests fire them with the emit* calls.
class FakeCallManager : public CallRecorder
{
    Q_OBJECT
public:
    using CallRecorder::CallRecorder;

    Q_INVOKABLE void emitRegStateChanged(int code) { emit regStateChanged(code); }
    Q_INVOKABLE void emitInvstateChanged(int state) { emit invstateChanged(state); }
    Q_INVOKABLE void emitIncomingCall(const QString &remote) { emit incomingCall(remote); }
    Q_INVOKABLE void emitQueryState(const QString &credit) { emit queryState(credit); }
    Q_INVOKABLE void emitNoSoundDevice() { emit noSoundDevice(); }

signals:
    void regStateChanged(int acc_id);
    void invstateChanged(int invstate);
    void incomingCall(QString path);
    void queryState(QString text);
    void noSoundDevice();
};

// Stand-in for the dialer façade: records every call.
class FakeDialer : public CallRecorder
{
    Q_OBJECT
    Q_PROPERTY(QObject *currentCall READ currentCall CONSTANT)
    Q_PROPERTY(QObject *manager READ manager CONSTANT)
    Q_PROPERTY(bool modemOnline READ modemOnline WRITE setModemOnline NOTIFY modemOnlineChanged)
    Q_PROPERTY(int callCount READ callCountProperty CONSTANT)
    Q_PROPERTY(int multipartyCallCount READ callCountProperty CONSTANT)
    Q_PROPERTY(QVariantList devices READ devices WRITE setDevices NOTIFY devicesChanged)
public:
    FakeDialer(QObject *manager, QObject *parent) : CallRecorder(parent), m_manager(manager) {}

    QObject *currentCall() const { return nullptr; }
    QObject *manager() const { return m_manager; }
    bool modemOnline() const { return true; }
    int callCountProperty() const { return 0; }
    // Tests fill the device list with plain objects (deviceId, name,
    // inputCount, outputCount).
    QVariantList devices() const { return m_devices; }
    void setDevices(const QVariantList &devices)
    {
        m_devices = devices;
        emit devicesChanged();
    }

public slots:
    void dial(const QString &msisdn, int network) { record("dial", {msisdn, network}); }
    void hangupAll() { record("hangupAll"); }
    void answerCall() { record("answerCall"); }
    void hold() { record("hold"); }
    void reinvite() { record("reinvite"); }
    void login(const QString &name, const QString &password, int network, bool encrypt)
    {
        // The password is not kept in the record: tests check it by length.
        record("login", {name, QString(password.length(), QLatin1Char('*')), network, encrypt});
    }
    void logout() { record("logout"); }
    void setEncryptEnable(bool flag) { record("setEncryptEnable", {flag}); }
    bool getEncryptEnable() { return record("getEncryptEnable", {}, false).toBool(); }
    void querycredit() { record("querycredit"); }
    int transport_send_recv_time(int network)
    {
        return record("transport_send_recv_time", {network}, 0).toInt();
    }
    void playtone(int i) { record("playtone", {i}); }
    void stoptone(int i) { record("stoptone", {i}); }
    void sendDTMF(const QString &code) { record("sendDTMF", {code}); }
    void setmiclevel(float v) { record("setmiclevel", {v}); }
    void setspeakerlevel(float v) { record("setspeakerlevel", {v}); }
    void setAudDevId(int capture, int playback) { record("setAudDevId", {capture, playback}); }
    void startRecording() { record("startRecording"); }
    void stopRecording() { record("stopRecording"); }
    void createRecorder() { record("createRecorder"); }
    void destroyRecorder() { record("destroyRecorder"); }
    void refreshDevices() { record("refreshDevices"); }
    int init(int udp, int capture, int playback)
    {
        return record("init", {udp, capture, playback}, 0).toInt();
    }
    void app_restart(int udp, int capture, int playback)
    {
        record("app_restart", {udp, capture, playback});
    }
    int app_destroy() { return record("app_destroy", {}, 0).toInt(); }
    void changeUdpPort(int port) { record("changeUdpPort", {port}); }
    void setModemOnline(bool online) { record("setModemOnline", {online}); }
    QString speedDial(int index) { return record("speedDial", {index}, QString()).toString(); }
    void setSpeedDial(int index, const QString &number) { record("setSpeedDial", {index, number}); }
    void hangupDialingCall() { record("hangupDialingCall"); }
    void mutePressed(bool checked) { record("mutePressed", {checked}); }
    void silenceRingtone() { record("silenceRingtone"); }
    void multiPressed() { record("multiPressed"); }
    void sendTones(const QString &tones) { record("sendTones", {tones}); }
    void transfer() { record("transfer"); }
    void swapCalls() { record("swapCalls"); }
    void releaseAndAnswer() { record("releaseAndAnswer"); }
    void holdAndAnswer() { record("holdAndAnswer"); }
    void createMultiparty() { record("createMultiparty"); }
    void hangupMultiparty() { record("hangupMultiparty"); }

signals:
    void modemOnlineChanged();
    void devicesChanged();
    void connected();
    void disconnected();
    void regStateChanged(int acc_id);
    void incomingCall(QString callid);

private:
    QObject *m_manager;
    QVariantList m_devices;
};

// Stand-in for the dialer façade as the log-in chain sees it: keeps every
// log-in in full (password included, so tests can check what was passed on)
// and answers the latency probes with the figures a test put in probes1 and
// probes2, "unreachable" once they run out.
class ScriptedDialer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList probes1 MEMBER m_probes1)
    Q_PROPERTY(QVariantList probes2 MEMBER m_probes2)
    Q_PROPERTY(QVariantList calls READ calls)
public:
    using QObject::QObject;
    QVariantList calls() const { return m_calls; }

    Q_INVOKABLE void reset()
    {
        m_calls.clear();
        m_probes1.clear();
        m_probes2.clear();
    }
    Q_INVOKABLE void login(const QString &username, const QString &password, int route,
                           bool encrypt)
    {
        m_calls << QVariantMap{{QStringLiteral("fn"), QStringLiteral("login")},
                               {QStringLiteral("username"), username},
                               {QStringLiteral("password"), password},
                               {QStringLiteral("route"), route},
                               {QStringLiteral("encrypt"), encrypt}};
    }
    Q_INVOKABLE int transport_send_recv_time(int route)
    {
        QVariantList &figures = route == 1 ? m_probes1 : m_probes2;
        m_calls << QVariantMap{{QStringLiteral("fn"), QStringLiteral("probe")},
                               {QStringLiteral("route"), route}};
        if (figures.isEmpty())
            return 0x0FFFFFFF;
        return figures.takeFirst().toInt();
    }

private:
    QVariantList m_probes1;
    QVariantList m_probes2;
    QVariantList m_calls;
};
