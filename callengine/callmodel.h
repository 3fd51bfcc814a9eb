// The small call model the engine keeps beside its SIP work: one CallItem per
// incoming call, each with a model, a proxy and a placeholder caller.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class CallProxy : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString lineID READ lineID)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString state READ state)
    Q_PROPERTY(QString reason READ reason)
    Q_PROPERTY(QDateTime startTime READ startTime)
    Q_PROPERTY(int duration READ duration)
    Q_PROPERTY(bool multiparty READ multiparty)

public:
    explicit CallProxy(const QString &callPath, QObject *parent = nullptr);

    QString lineID() const { return m_lineID; }
    QString name() const { return m_name; }
    QString state() const { return m_state; }
    QString reason() const { return m_reason; }
    QDateTime startTime() const { return m_startTime; }
    int duration() const;
    bool multiparty() const { return false; }

public slots:
    void answer() {}
    void deflect(QString toNumber) {}
    void hangup() {}

signals:
    void callDisconnected(QString reason);
    void stateChanged();
    void dataChanged();
    void multipartyChanged();

private slots:
    void proceedCallAnswer() {}
    void deniedCallAnswer() {}

private:
    QString m_lineID;
    QString m_name;
    QString m_state;
    QString m_reason;
    QDateTime m_startTime;
};

class CallItemModel : public QObject
{
    Q_OBJECT
    Q_ENUMS(CallState CallDirection CallDisconnectReason)

public:
    enum CallState {
        STATE_NONE = 0,
        STATE_ACTIVE,
        STATE_HELD,
        STATE_DIALING,
        STATE_ALERTING,
        STATE_INCOMING,
        STATE_WAITING,
        STATE_DISCONNECTED,
    };
    enum CallDirection { DIRECTION_NONE = 0, DIRECTION_IN, DIRECTION_OUT, DIRECTION_MISSED };
    enum CallDisconnectReason {
        DISCONNECT_NONE = 0,
        DISCONNECT_LOCAL,
        DISCONNECT_REMOTE,
        DISCONNECT_NETWORK,
    };

    explicit CallItemModel(QObject *parent = nullptr) : QObject(parent) {}

    CallProxy *call() const { return m_call; }
    void setCall(CallProxy *call) { m_call = call; }
    CallDirection direction() const { return m_direction; }
    void setDirection(CallDirection d) { m_direction = d; }

    CallState state() const;
    CallDisconnectReason reason() const;

    static CallState stateFromText(const QString &text);
    static CallDisconnectReason reasonFromText(const QString &text);

private:
    CallProxy *m_call = nullptr;
    CallDirection m_direction = DIRECTION_NONE;
};

class PeopleItemModel : public QObject
{
    Q_OBJECT
public:
    explicit PeopleItemModel(QObject *parent = nullptr) : QObject(parent) {}

    QString name;
    QString phone;
    QString photo;
    QDateTime lastCommTime;
    int lastCommType = 0;
    int presence = 0;
    bool favorite = false;
};

class PeopleItem : public QObject
{
    Q_OBJECT
    Q_ENUMS(CommType PresenceType)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString phone READ phone WRITE setPhone)
    Q_PROPERTY(QString photo READ photo WRITE setPhoto)
    Q_PROPERTY(QDateTime lastCommTime READ lastCommTime WRITE setLastCommTime)
    Q_PROPERTY(int lastCommType READ lastCommType)
    Q_PROPERTY(int presence READ presence)
    Q_PROPERTY(bool favorite READ favorite)

public:
    enum CommType { CommCallDialed = 0, CommCallReceived, CommCallMissed, CommSmsSent };
    enum PresenceType { PresenceUnknown = 0, PresenceAvailable, PresenceAway, PresenceOffline };

    explicit PeopleItem(QObject *parent = nullptr);

    QString name() const { return m_data->name; }
    QString phone() const { return m_data->phone; }
    QString photo() const { return m_data->photo; }
    QDateTime lastCommTime() const { return m_data->lastCommTime; }
    int lastCommType() const { return m_data->lastCommType; }
    int presence() const { return m_data->presence; }
    bool favorite() const { return m_data->favorite; }

public slots:
    void setName(QString name);
    void setPhone(QString phone);
    void setPhoto(QString path);
    void setLastCommTime(QDateTime newTime);
    void setLastCommType(CommType commType);
    void setLastCommType(int commType);
    void setPresence(PresenceType presence);
    void setPresence(int presence);
    void setFavorite(QString id);

private:
    PeopleItemModel *m_data;
};

class CallItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath)
    Q_PROPERTY(QString lineID READ lineID)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(CallItemModel::CallState state READ state NOTIFY stateChanged)
    Q_PROPERTY(CallItemModel::CallDirection direction READ direction WRITE setDirection)
    Q_PROPERTY(CallItemModel::CallDisconnectReason reason READ reason)
    Q_PROPERTY(int duration READ duration)
    Q_PROPERTY(QDateTime startTime READ startTime)
    Q_PROPERTY(bool multiparty READ multiparty NOTIFY multipartyChanged)
    Q_PROPERTY(PeopleItem *peopleItem READ peopleItem WRITE setPeopleItem)
    Q_PROPERTY(CallProxy *callProxy READ callProxy)

public:
    explicit CallItem(const QString &path = QString(), QObject *parent = nullptr);
    ~CallItem() override;

    QString path() const { return m_path; }
    QString lineID() const;
    QString name() const;
    CallItemModel::CallState state() const { return m_model->state(); }
    CallItemModel::CallDirection direction() const { return m_model->direction(); }
    CallItemModel::CallDisconnectReason reason() const { return m_model->reason(); }
    int duration() const;
    QDateTime startTime() const;
    bool multiparty() const { return false; }
    PeopleItem *peopleItem() const { return m_peopleItem; }
    CallProxy *callProxy() const { return m_model->call(); }

public slots:
    void init();
    void setPeopleItem(PeopleItem *person);
    bool setPath(QString path);
    void setDirection(CallItemModel::CallDirection direction);
    void silenceRingtone() {}

signals:
    void stateChanged();
    void dataChanged();
    void multipartyChanged();

private slots:
    void callStateChanged();
    void callDataChanged();
    void callDisconnected(QString reason) {}
    void callMultipartyChanged();

private:
    void makePlaceholderCaller();

    CallItemModel *m_model;
    QString m_path;
    PeopleItem *m_peopleItem = nullptr;
};

// Known to QML only through its meta-object; the program never makes one.
class QMLCallItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString msisdn READ msisdn CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(QString reason READ reason CONSTANT)
    Q_PROPERTY(QDateTime startedAt READ startedAt CONSTANT)
    Q_PROPERTY(int duration READ duration CONSTANT)
    Q_PROPERTY(bool isMultiparty READ isMultiparty CONSTANT)

public:
    explicit QMLCallItem(QObject *parent = nullptr) : QObject(parent) {}

    QString msisdn() const { return QString(); }
    QString name() const { return QString(); }
    QString state() const { return QString(); }
    QString path() const { return QString(); }
    QString reason() const { return QString(); }
    QDateTime startedAt() const { return QDateTime(); }
    int duration() const { return 0; }
    bool isMultiparty() const { return false; }

public slots:
    void answer() {}
    void deflect(QString msisdn) {}
    void hangup() {}

signals:
    void stateChanged(QString state);

private slots:
    void onStateChanged() {}
};
