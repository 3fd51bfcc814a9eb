#include "autologinlatch.h"

#include <QQmlEngine>

AutoLoginLatch::AutoLoginLatch(QObject *parent) : QObject(parent) {}

void AutoLoginLatch::setPending(bool pending)
{
    if (m_pending == pending)
        return;
    m_pending = pending;
    emit pendingChanged();
}

bool AutoLoginLatch::take()
{
    const bool was = m_pending;
    setPending(false);
    return was;
}

void AutoLoginLatch::registerQmlType()
{
    qmlRegisterSingletonType<AutoLoginLatch>("ZkNative", 1, 0, "AutoLogin",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new AutoLoginLatch; });
}
