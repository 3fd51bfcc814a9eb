// Runs the QML tests of the façade with the real Dialer and CallManager
// published as the program publishes them (no SIP stack is started).
#include "audiodeviceitem.h"
#include "callmanager.h"
#include "callmodel.h"
#include "managerproxy.h"
#include "qmldialer.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml>
#include <QtQuickTest/quicktest.h>

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        qmlRegisterType<DialerCall>("PhoneControl", 1, 0, "CallItem");
        qmlRegisterType<AudioDeviceItem>("Qt.labs.components", 1, 0, "AudioDeviceItem");
        qmlRegisterUncreatableType<QMLCallItem>("net.orbafon.dialer", 1, 0, "CallItem", QString());
        qmlRegisterUncreatableType<CallManager>("net.orbafon.dialer", 1, 0, "CallManager",
                                                QString());
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("Dialer"),
                                                  QMLDialer::instance(qApp));
        engine->rootContext()->setContextProperty(QStringLiteral("CallManager"),
                                                  ManagerProxy::instance()->callManager());
    }
};

int main(int argc, char **argv)
{
    CallManager::setUseNullSoundDevice(true);
    QGuiApplication app(argc, argv);
    Setup setup;
    const int rc = quick_test_main_with_setup(argc, argv, "tst_qmldialer", nullptr, &setup);
    if (CallManager *m = ManagerProxy::instance()->callManager())
        m->app_destroy();
    return rc;
}

#include "tst_qmldialer.moc"
