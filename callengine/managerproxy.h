// Owns the one CallManager of the process.
#pragma once

#include <QObject>

class CallManager;

class ManagerProxy : public QObject
{
    Q_OBJECT
    Q_PROPERTY(CallManager *callManager READ callManager NOTIFY callManagerChanged)
    Q_PROPERTY(QObject *volumeManager READ volumeManager NOTIFY volumeManagerChanged)

public:
    explicit ManagerProxy(QObject *parent = nullptr);
    ~ManagerProxy() override;

    // Created on first use; the first use is on the GUI thread during start-up.
    static ManagerProxy *instance();

    CallManager *callManager() const { return m_callManager; }
    QObject *volumeManager() const { return m_volumeManager; }

signals:
    void callManagerChanged();
    void volumeManagerChanged();

private:
    CallManager *m_callManager = nullptr;
    QObject *m_volumeManager = nullptr;
};
