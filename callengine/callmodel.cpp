#include "callmodel.h"

#include "callmanager.h"

#include <QCoreApplication>
#include <QDebug>

// ------------------------------------------------------------------ CallProxy

CallProxy::CallProxy(const QString &callPath, QObject *parent) : QObject(parent) {}

int CallProxy::duration() const
{
    if (!m_startTime.isValid())
        return 0;
    return int(m_startTime.secsTo(QDateTime::currentDateTime()));
}

// ------------------------------------------------------------------ CallItemModel

CallItemModel::CallState CallItemModel::stateFromText(const QString &text)
{
    static const struct {
        const char *text;
        CallState state;
    } table[] = {
        {"active", STATE_ACTIVE},
        {"held", STATE_HELD},
        {"dialing", STATE_DIALING},
        {"alerting", STATE_ALERTING},
        {"incoming", STATE_INCOMING},
        {"waiting", STATE_WAITING},
        {"disconnected", STATE_DISCONNECTED},
    };
    for (const auto &row : table) {
        if (text == QLatin1String(row.text))
            return row.state;
    }
    return STATE_NONE;
}

CallItemModel::CallDisconnectReason CallItemModel::reasonFromText(const QString &text)
{
    if (text == QLatin1String("local"))
        return DISCONNECT_LOCAL;
    if (text == QLatin1String("remote"))
        return DISCONNECT_REMOTE;
    if (text == QLatin1String("network"))
        return DISCONNECT_NETWORK;
    return DISCONNECT_NONE;
}

CallItemModel::CallState CallItemModel::state() const
{
    return stateFromText(m_call ? m_call->state() : QString());
}

CallItemModel::CallDisconnectReason CallItemModel::reason() const
{
    return reasonFromText(m_call ? m_call->reason() : QString());
}

// ------------------------------------------------------------------ PeopleItem

PeopleItem::PeopleItem(QObject *parent) : QObject(parent), m_data(new PeopleItemModel(this)) {}

namespace
{
void storeText(QString &field, const QString &value)
{
    if (value.isNull())
        return;
    if (!field.isEmpty() && field == value)
        return;
    field = value;
}
} // namespace

void PeopleItem::setName(QString name)
{
    storeText(m_data->name, name);
}

void PeopleItem::setPhone(QString phone)
{
    storeText(m_data->phone, phone);
}

void PeopleItem::setPhoto(QString path)
{
    storeText(m_data->photo, path);
}

void PeopleItem::setLastCommTime(QDateTime newTime)
{
    m_data->lastCommTime = newTime;
}

void PeopleItem::setLastCommType(CommType commType)
{
    m_data->lastCommType = commType;
}

void PeopleItem::setLastCommType(int commType)
{
    m_data->lastCommType = commType;
}

void PeopleItem::setPresence(PresenceType presence)
{
    m_data->presence = presence;
}

void PeopleItem::setPresence(int presence)
{
    m_data->presence = presence;
}

void PeopleItem::setFavorite(QString id)
{
    m_data->favorite = id == QLatin1String("1");
}

// ------------------------------------------------------------------ CallItem

CallItem::CallItem(const QString &path, QObject *parent)
    : QObject(parent), m_model(new CallItemModel(this)), m_path(path)
{
    if (!m_path.isEmpty())
        init();
}

CallItem::~CallItem()
{
    delete m_peopleItem;
}

void CallItem::init()
{
    if (!m_path.isEmpty()) {
        auto *proxy = new CallProxy(m_path, this);
        m_model->setCall(proxy);
        connect(proxy, &CallProxy::stateChanged, this, &CallItem::callStateChanged);
        connect(proxy, &CallProxy::dataChanged, this, &CallItem::callDataChanged);
        connect(proxy, &CallProxy::multipartyChanged, this, &CallItem::callMultipartyChanged);
    } else {
        qWarning() << "Empty call path.  Can not create CallProxy!";
    }
    makePlaceholderCaller();
}

void CallItem::makePlaceholderCaller()
{
    auto *person = new PeopleItem;
    person->setName(QCoreApplication::translate("CallItem", "xx_unknown_caller"));
    person->setPhoto(QStringLiteral("icon-m-content-avatar-placeholder"));
    person->setPhone(QCoreApplication::translate("CallItem", "xx_private"));
    setPeopleItem(person);
}

QString CallItem::lineID() const
{
    return callProxy() ? callProxy()->lineID() : QString();
}

QString CallItem::name() const
{
    return callProxy() ? callProxy()->name() : QString();
}

int CallItem::duration() const
{
    return callProxy() ? callProxy()->duration() : 0;
}

QDateTime CallItem::startTime() const
{
    return callProxy() ? callProxy()->startTime() : QDateTime();
}

void CallItem::setPeopleItem(PeopleItem *person)
{
    if (person == m_peopleItem)
        return;
    delete m_peopleItem;
    m_peopleItem = person;
}

bool CallItem::setPath(QString path)
{
    if (!m_path.isEmpty()) {
        qWarning() << "Path already set and can not be changed once it is set";
        return false;
    }
    if (path.isEmpty()) {
        qWarning() << "It makes no sense to set Path to an empty string!?!?";
        return false;
    }
    m_path = path;
    init();
    return true;
}

void CallItem::setDirection(CallItemModel::CallDirection direction)
{
    m_model->setDirection(direction);
}

void CallItem::callStateChanged()
{
    emit stateChanged();
}

void CallItem::callDataChanged()
{
    makePlaceholderCaller();
}

void CallItem::callMultipartyChanged()
{
    emit multipartyChanged();
}

// ------------------------------------------------------------------ CallManager's model

int CallManager::callCount() const
{
    return m_callPaths.size();
}

int CallManager::multipartyCallCount() const
{
    int n = 0;
    for (CallItem *item : qAsConst(*m_callItems)) {
        if (item->multiparty())
            ++n;
    }
    return n;
}

QList<QObject *> CallManager::getCallItems() const
{
    QList<QObject *> items;
    for (CallItem *item : qAsConst(*m_callItems))
        items << item;
    return items;
}

namespace
{
CallItem *firstInState(const QHash<QString, CallItem *> &items, CallItemModel::CallState st)
{
    for (CallItem *item : items) {
        if (item->state() == st)
            return item;
    }
    return nullptr;
}
} // namespace

CallItem *CallManager::activeCall() const
{
    return firstInState(*m_callItems, CallItemModel::STATE_ACTIVE);
}

CallItem *CallManager::heldCall() const
{
    return firstInState(*m_callItems, CallItemModel::STATE_HELD);
}

CallItem *CallManager::dialingCall() const
{
    return firstInState(*m_callItems, CallItemModel::STATE_DIALING);
}

CallItem *CallManager::alertingCall() const
{
    return firstInState(*m_callItems, CallItemModel::STATE_ALERTING);
}

CallItem *CallManager::waitingCall() const
{
    return firstInState(*m_callItems, CallItemModel::STATE_WAITING);
}

QStringList CallManager::getCalls() const
{
    return m_callPaths;
}

void CallManager::addCall(QString path)
{
    qDebug() << QStringLiteral("CallAdded: \"%1\"").arg(path);
    m_callPaths << path;
    updateCallItems();
    emit callCountChanged(callCount());
}

void CallManager::removeCall(QString path)
{
    qDebug() << QStringLiteral("CallRemoved: \"%1\"").arg(path);
    updateCallItems();
    emit callCountChanged(callCount());
}

void CallManager::updateCallItems()
{
    if (m_callPaths.isEmpty() && !m_callItems->isEmpty()) {
        qDebug() << "Purging all CallItems";
        qDeleteAll(*m_callItems);
        m_callItems->clear();
        emit callsChanged();
        return;
    }

    bool changed = false;
    for (auto it = m_callItems->begin(); it != m_callItems->end();) {
        if (!m_callPaths.contains(it.key())) {
            qDebug() << QStringLiteral("Removing old CallItem %1").arg(it.key());
            delete it.value();
            it = m_callItems->erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    for (const QString &path : qAsConst(m_callPaths)) {
        if (m_callItems->contains(path))
            continue;
        qDebug() << QStringLiteral("Inserting new CallItem %1").arg(path);
        auto *item = new CallItem(path, this);
        connect(item, &CallItem::stateChanged, this, &CallManager::callStateChanged);
        connect(item, &CallItem::multipartyChanged, this, &CallManager::callMultipartyChanged);
        m_callItems->insert(path, item);
        if (item->state() != CallItemModel::STATE_INCOMING &&
            item->state() != CallItemModel::STATE_WAITING)
            changed = true;
    }
    if (changed)
        emit callsChanged();
}

void CallManager::callStateChanged()
{
    auto *item = qobject_cast<CallItem *>(sender());
    if (item)
        qDebug() << QStringLiteral("%1 (%2) state has changed to %3")
                        .arg(item->lineID(), item->path())
                        .arg(int(item->state()));
    emit callsChanged();
}

void CallManager::callMultipartyChanged()
{
    emit callsChanged();
    emit multipartyCallCountChanged(multipartyCallCount());
}

void CallManager::dialFinished(bool status)
{
    if (!status)
        emit callsChanged();
}

void CallManager::swapCallsFinished(bool) {}
void CallManager::hangupAllFinished(bool) {}
void CallManager::sendTonesFinished(bool) {}
void CallManager::holdAndAnswerFinished(bool) {}
void CallManager::transferFinished(bool) {}
void CallManager::releaseAndAnswerFinished(bool) {}
void CallManager::privateChatFinished(bool) {}
void CallManager::createMultipartyFinished(bool) {}
void CallManager::hangupMultipartyFinished(bool) {}

void CallManager::deniedCallDial()
{
    qDebug() << "Denied: Dial resource";
}

void CallManager::lostCallDial()
{
    qDebug() << "Lost: Dial resource";
    hangupAll();
}

void CallManager::deniedCallAnswer()
{
    qDebug() << "Denied: Call resource";
    hangupAll();
}

void CallManager::proceedIncomingCall(CallItem *call)
{
    qDebug() << "Acquired: Incoming Call resource";
    qDebug() << QStringLiteral("Insert new CallItem %1").arg(call ? call->path() : QString());
    emit callsChanged();
}

void CallManager::deniedIncomingCall(CallItem *call)
{
    qDebug() << "Denied: Incoming Call resource";
    qDebug() << QStringLiteral("Insert new CallItem %1").arg(call ? call->path() : QString());
    emit callsChanged();
}

void CallManager::lostIncomingCall(CallItem *call)
{
    qDebug() << "Lost: Incoming Call resource";
}

void CallManager::privateChat(CallItem *call) {}
void CallManager::proceedCallDial(QString number) {}
