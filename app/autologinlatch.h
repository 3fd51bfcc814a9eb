#pragma once

#include <QObject>

class QQmlEngine;
class QJSEngine;

// Auto log-in belongs to the start of the program only. The log-in page is
// created again after every log-out, Cancel and language change, so the
// "has it been offered yet" state lives here, with the QML engine, which
// outlives every reload of the user interface.
class AutoLoginLatch : public QObject
{
    Q_OBJECT
    // True until the first log-in page has taken it.
    Q_PROPERTY(bool pending READ pending WRITE setPending NOTIFY pendingChanged)
public:
    explicit AutoLoginLatch(QObject *parent = nullptr);

    bool pending() const { return m_pending; }
    void setPending(bool pending);

    // True once per program run: the first call says whether auto log-in may
    // start, every later call says no.
    Q_INVOKABLE bool take();

    // Registers the singleton "AutoLogin" in the QML module "ZkNative" 1.0.
    static void registerQmlType();

signals:
    void pendingChanged();

private:
    bool m_pending = true;
};
