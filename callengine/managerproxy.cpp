#include "managerproxy.h"

#include "callmanager.h"

#include <QtGlobal>

namespace
{
ManagerProxy *g_proxy = nullptr;
}

ManagerProxy::ManagerProxy(QObject *parent) : QObject(parent)
{
    if (g_proxy)
        qFatal("ManagerProxy: There can be only one!");
    m_callManager = new CallManager(this);
    emit callManagerChanged();
    g_proxy = this;
}

ManagerProxy::~ManagerProxy()
{
    delete m_volumeManager;
    m_volumeManager = nullptr;
    delete m_callManager;
    m_callManager = nullptr;
    if (g_proxy == this)
        g_proxy = nullptr;
}

ManagerProxy *ManagerProxy::instance()
{
    if (!g_proxy)
        new ManagerProxy;
    return g_proxy;
}
