#include "qmlregistration.h"

#include "borderimagedecorator.h"
#include "fuzzydatetime.h"
#include "localtime.h"
#include "mdeclarativeimattributeextension.h"
#include "mdeclarativeimplicitsizeitem.h"
#include "mdeclarativeimobserver.h"
#include "mdeclarativeinputcontext.h"
#include "mdeclarativemaskeditem.h"
#include "mdeclarativemousefilter.h"
#include "mdeclarativescreen.h"
#include "mdeclarativestatusbar.h"
#include "minversemousearea.h"
#include "mscrolldecoratorsizer.h"
#include "msnapshot.h"
#include "mlocalewrapper.h"
#include "mstatusenums.h"
#include "mtexttranslator.h"
#include "mwindowstate.h"
#include "saverestorestate.h"
#include "volumecontrol.h"
#include "rangemodel.h"
#include "buttongroup.h"
#include "cursorarea.h"
#include "desktopitem.h"
#include "globals.h"
#include "wheelarea.h"
#include "toplevelitemhelper.h"
#include "windowmodel.h"
#include "menu.h"
#include "menubar.h"
#include "menuitem.h"
#include "shadereffectitem.h"
#include "shadereffectsource.h"
#include "softwaredropshadow.h"
#include "styleitem.h"
#include "windowitem.h"
#include "zkmobilitycontacts.h"
#include "zkqmlresources.h"

#ifdef ZK_HAVE_CALLENGINE
#include "audiodeviceitem.h"
#include "callmanager.h"
#include "callmodel.h"
#include "qmldialer.h"
#endif
#if __has_include("securestore.h")
#include "securestore.h"
#define ZK_HAVE_SECURESTORE 1
#endif
#if __has_include("servicehosts.h")
#include "servicehosts.h"
#define ZK_HAVE_SERVICEHOSTS 1
#endif
#if __has_include("autologinlatch.h")
#include "autologinlatch.h"
#define ZK_HAVE_AUTOLOGINLATCH 1
#endif
#if __has_include("heaprelease.h")
#include "heaprelease.h"
#define ZK_HAVE_HEAPRELEASE 1
#endif
#if __has_include("webfetch.h")
#include "webfetch.h"
#define ZK_HAVE_WEBFETCH 1
#endif

#include <QMetaType>
#include <QtQml>

// The whole table, in registration order. Modules whose types are not
// built yet are still registered as modules, so that a file importing them
// loads; each type takes its place in the table when it arrives.
void registerQmlTypes()
{
    zkInitQmlResources();

    const QString none; // uncreatable types without a reason text

    // -- "MeeGo.Components" 0.1 ------------------------------------------
    qmlRegisterModule("MeeGo.Components", 0, 1);
    qmlRegisterType<VolumeControl>("MeeGo.Components", 0, 1, "VolumeControl");               //  1
    qmlRegisterType<LocalTime>("MeeGo.Components", 0, 1, "LocalTime");                       //  2
    qmlRegisterType<SaveRestoreState>("MeeGo.Components", 0, 1, "SaveRestoreState");         //  3
    qmlRegisterType<BorderImageDecorator>("MeeGo.Components", 0, 1, "ThemeImageBorder");     //  4
    qmlRegisterType<FuzzyDateTime>("MeeGo.Components", 0, 1, "FuzzyDateTime");               //  5

    // -- "com.meego" 1.0 ---------------------------------------------------
    // A name registered again with the same class changes nothing, so each
    // is registered once, at its first place in the table.
    qmlRegisterUncreatableType<MDeclarativeScreen>("com.meego", 1, 0, "Screen", none);          // 6
    qmlRegisterUncreatableType<MWindowState>("com.meego", 1, 0, "WindowState", none);           // 7, 16
    qmlRegisterUncreatableType<MWindowState>("com.meego", 1, 0, "Theme", none);                 // 8
    qmlRegisterUncreatableType<MDeclarativeInputContext>("com.meego", 1, 0, "InputContext", none); // 9
    qmlRegisterUncreatableType<MTextTranslator>("com.meego", 1, 0, "TextTranslator", none);     // 10, 19
    qmlRegisterUncreatableType<MLocaleWrapper>("com.meego", 1, 0, "Locale", none);              // 11
    qmlRegisterType<MDeclarativeStatusBar>("com.meego", 1, 0, "StatusBarInternal");          // 12
    qmlRegisterType<MSnapshot>("com.meego", 1, 0, "Snapshot");                                // 13
    qmlRegisterUncreatableType<MPageStatus>("com.meego", 1, 0, "PageStatus", none);            // 14
    qmlRegisterUncreatableType<MDialogStatus>("com.meego", 1, 0, "DialogStatus", none);        // 15
    qmlRegisterUncreatableType<MPageOrientation>("com.meego", 1, 0, "PageOrientation", none);  // 17
    qmlRegisterUncreatableType<MToolBarVisibility>("com.meego", 1, 0, "ToolBarVisibility", none); // 18
    qmlRegisterType<MDeclarativeImplicitSizeItem>("com.meego", 1, 0, "ImplicitSizeItem");     // 20
    qmlRegisterType<MDeclarativeMaskedItem>("com.meego", 1, 0, "MaskedItem");                // 21
    qmlRegisterType<MInverseMouseArea>("com.meego", 1, 0, "InverseMouseArea");               // 22, 28
    qmlRegisterType<MDeclarativeMouseFilter>("com.meego", 1, 0, "MouseFilter");              // 23
    qmlRegisterType<MDeclarativeMouseEvent>("com.meego", 1, 0, "MMouseEvent");               // 24
    qmlRegisterType<MDeclarativeIMAttributeExtension>("com.meego", 1, 0, "SipAttributes");      // 25
    qmlRegisterType<MDeclarativeIMObserver>("com.meego", 1, 0, "InputMethodObserver");          // 26
    qmlRegisterType<MScrollDecoratorSizer>("com.meego", 1, 0, "ScrollDecoratorSizerCPP");    // 27

    // -- contacts: QtPim's types under the old module's names ---------------
    qRegisterMetaType<uint>("QContactLocalId");                                                 // 29
    for (const char *name : zkMobilityContactTypes)                                             // 30-69
        qmlRegisterType(QUrl(QStringLiteral("qrc:/qml/mobilitycontacts/%1.qml").arg(QLatin1String(name))),
                        "QtMobility.contacts", 1, 2, name);

    // -- call engine -------------------------------------------------------
#ifdef ZK_HAVE_CALLENGINE
    qmlRegisterType<DialerCall>("PhoneControl", 1, 0, "CallItem");                             // 70
    qmlRegisterType<AudioDeviceItem>("Qt.labs.components", 1, 0, "AudioDeviceItem");           // 71
    qmlRegisterUncreatableType<QMLCallItem>("net.orbafon.dialer", 1, 0, "CallItem", none);     // 72
    qmlRegisterUncreatableType<CallManager>("net.orbafon.dialer", 1, 0, "CallManager", none);  // 73
#else
    qmlRegisterModule("PhoneControl", 1, 0);
    qmlRegisterModule("Qt.labs.components", 1, 0);
    qmlRegisterModule("net.orbafon.dialer", 1, 0);
#endif

    // -- desktop components --------------------------------------------------
    qmlRegisterType<QGlobals>("Qt.labs.components", 1, 0, "Globals");                         // 74
    qmlRegisterType<QRangeModel>("Qt.labs.components", 1, 0, "RangeModel");                   // 75
    qmlRegisterModule("Qt.labs.Mx", 1, 0);
    qmlRegisterType<QMxWindow>("Qt.labs.Mx", 1, 0, "WindowModel");                             // 76
    qmlRegisterType<QMxTopLevelItem>("Qt.labs.Mx", 1, 0, "TopLevelItemHelper");                // 77
    qmlRegisterType<QMxButtonGroup>("Qt.labs.Mx", 1, 0, "ButtonGroup");                       // 78
    qmlRegisterType<QStyleItem>("Qt.labs.Mx", 1, 0, "StyleItem");                             // 79
    qmlRegisterType<QRangeModel>("Qt.labs.Mx", 1, 0, "RangeModel");                           // 80
    // The shadow's raster half, used by the QML type below.
    qmlRegisterType<SoftwareDropShadow>("Qt.labs.Mx.private", 1, 0, "DropShadow");
    qmlRegisterType(QUrl(QStringLiteral("qrc:/qml/zk/vudededider/labsmx/DropShadow.qml")),
                    "Qt.labs.Mx", 1, 0, "DropShadow");                                       // 81
    qmlRegisterType(QUrl(QStringLiteral("qrc:/qml/zk/vudededider/labsmx/FileSystemModel.qml")),
                    "Qt.labs.Mx", 1, 0, "FileSystemModel");                                  // 82
    qmlRegisterType<QWheelArea>("Qt.labs.Mx", 1, 0, "WheelArea");                             // 83
    qmlRegisterType<QCursorArea>("Qt.labs.Mx", 1, 0, "CursorArea");                           // 84
    qmlRegisterType<QtMenu>("Qt.labs.Mx", 1, 0, "Menu");                                      // 85
    qmlRegisterType<QtMenuBar>("Qt.labs.Mx", 1, 0, "MenuBar");                                // 86
    qmlRegisterType<QtMenuItem>("Qt.labs.Mx", 1, 0, "MenuItem");                              // 87
    qmlRegisterType<QtMenuSeparator>("Qt.labs.Mx", 1, 0, "Separator");                        // 88
    qmlRegisterType<QWindowItem>("Qt.labs.Mx", 1, 0, "Window");                               // 89
    qmlRegisterUncreatableType<QtMenuBase>("Qt.labs.Mx", 1, 0, "NativeMenuBase",
                                           QStringLiteral("Do not create objects of type NativeMenuBase")); // 90
    const QString noDesktop = QStringLiteral("Do not create objects of type Desktop");
    qmlRegisterUncreatableType<QDesktopItem>("Qt", 4, 7, "Desktop", noDesktop);               // 91
    qmlRegisterUncreatableType<QDesktopItem>("QtQuick", 0, 1, "Desktop", noDesktop);          // 92

    // -- particles: Qt Quick's particle system under the old names ----------
    const auto particleType = [](const char *name) {
        qmlRegisterType(QUrl(QStringLiteral("qrc:/qml/zk/vudededider/labsparticle/%1.qml")
                                 .arg(QLatin1String(name))),
                        "Qt.labs.particle", 1, 0, name);
    };
    particleType("ParticleMotion");                                                             // 93
    particleType("ParticleMotionGravity");                                                      // 94
    particleType("ParticleMotionLinear");                                                       // 95
    particleType("ParticleMotionWander");                                                       // 96
    particleType("Particles");                                                                  // 97

    qmlRegisterType<ShaderEffectItem>("Qt.labs.Mx", 1, 0, "ShaderEffectItem");                // 98
    qmlRegisterType<ShaderEffectSource>("Qt.labs.Mx", 1, 0, "ShaderEffectSource");            // 99

    // -- native helpers of the script library ("ZkNative" 1.0) ---------------
#ifdef ZK_HAVE_SECURESTORE
    SecureStore::registerQmlType();
#endif
#ifdef ZK_HAVE_SERVICEHOSTS
    ServiceHosts::registerQmlType();
#endif
#ifdef ZK_HAVE_AUTOLOGINLATCH
    AutoLoginLatch::registerQmlType();
#endif
#ifdef ZK_HAVE_WEBFETCH
    WebFetch::registerQmlType();
#endif
#ifdef ZK_HAVE_HEAPRELEASE
    HeapRelease::registerQmlType();
#endif
}
