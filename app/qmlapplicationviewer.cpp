#include "qmlapplicationviewer.h"

#include "mdeclarativeimageprovider.h"
#include "mdeclarativeinputcontext.h"
#include "mdeclarativescreen.h"
#include "mlocalewrapper.h"
#include "mtexttranslator.h"
#include "mthemeplugin.h"
#include "mwindowstate.h"
#include "zkqmlresources.h"

#include <QColor>
#include <QCoreApplication>
#include <QDebug>
#include <QFont>
#include <QLocale>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QTranslator>

#ifdef ZK_HAVE_CALLENGINE
#include "callmanager.h"
#include "managerproxy.h"
#endif

const char QmlApplicationViewer::TranslationDir[] = "qml/zk/vudededider/i18n";

namespace {
QFont uiFont(const char *family, int pixelSize, int weight = QFont::Normal)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
} // namespace

QmlApplicationViewer::QmlApplicationViewer(QObject *dialer, QWidget *parent)
    : QQuickWidget(parent), m_dialer(dialer)
{
    zkInitQmlResources();
    engine()->addImageProvider(QStringLiteral("theme"), new MDeclarativeImageProvider);

    QObject *callManager = nullptr;
#ifdef ZK_HAVE_CALLENGINE
    if (ManagerProxy *proxy = ManagerProxy::instance())
        callManager = proxy->callManager();
#endif
    publishContextObjects(engine(), contextProperties(parent, this, dialer, callManager));

    connect(engine(), &QQmlEngine::quit, this, &QmlApplicationViewer::close);

    setResizeMode(QQuickWidget::SizeRootObjectToView);
    // The main window is frameless and translucent; the view lets it show.
    setAttribute(Qt::WA_AlwaysStackOnTop);
    setClearColor(Qt::transparent);
}

QmlApplicationViewer::~QmlApplicationViewer() = default;

QVector<QQmlContext::PropertyPair>
QmlApplicationViewer::contextProperties(QObject *mainWindow, QObject *viewer, QObject *dialer,
                                        QObject *callManager)
{
    auto obj = [](QObject *o) { return QVariant::fromValue(o); };
    // Created once per process and never deleted, like the singletons.
    static MThemePlugin *theme = new MThemePlugin;
    static MDeclarativeInputContext *inputContext = new MDeclarativeInputContext;
    static MTextTranslator *textTranslator = new MTextTranslator;
    static QQmlPropertyMap *uiConstants = buildUiConstants();
    static MLocaleWrapper *locale = new MLocaleWrapper;

    return {
        {QStringLiteral("mainWindow"), obj(mainWindow)},
        {QStringLiteral("app"), obj(QCoreApplication::instance())},
        {QStringLiteral("viewer"), obj(viewer)},
        {QStringLiteral("Dialer"), obj(dialer)},
        {QStringLiteral("CallManager"), obj(callManager)},
        // The log-in page declares its own model with this id.
        {QStringLiteral("accountsModel"), obj(nullptr)},
        {QStringLiteral("screen"), obj(MDeclarativeScreen::instance())},
        {QStringLiteral("platformWindow"), obj(MWindowState::instance())},
        {QStringLiteral("theme"), obj(theme)},
        {QStringLiteral("inputContext"), obj(inputContext)},
        {QStringLiteral("textTranslator"), obj(textTranslator)},
        {QStringLiteral("UiConstants"), obj(uiConstants)},
        {QStringLiteral("locale"), obj(locale)},
    };
}

void QmlApplicationViewer::publishContextObjects(
    QQmlEngine *engine, const QVector<QQmlContext::PropertyPair> &properties)
{
    QQmlContext *context = engine->rootContext();
    for (const QQmlContext::PropertyPair &p : properties)
        context->setContextProperty(p.name, p.value);
}

QQmlPropertyMap *QmlApplicationViewer::buildUiConstants()
{
    auto *map = new QQmlPropertyMap;
    map->insert(QStringLiteral("DefaultMargin"), 16);
    map->insert(QStringLiteral("ButtonSpacing"), 6);
    map->insert(QStringLiteral("HeaderDefaultHeightPortrait"), 72);
    map->insert(QStringLiteral("HeaderDefaultHeightLandscape"), 46);
    map->insert(QStringLiteral("HeaderDefaultTopSpacingPortrait"), 20);
    map->insert(QStringLiteral("HeaderDefaultBottomSpacingPortrait"), 20);
    map->insert(QStringLiteral("HeaderDefaultTopSpacingLandscape"), 16);
    map->insert(QStringLiteral("HeaderDefaultBottomSpacingLandscape"), 14);
    map->insert(QStringLiteral("ListItemHeightSmall"), 64);
    map->insert(QStringLiteral("ListItemHeightDefault"), 80);
    map->insert(QStringLiteral("BodyTextFont"), uiFont("Nokia Pure Text Light", 24));
    map->insert(QStringLiteral("HeaderFont"), uiFont("Nokia Pure Text Light", 32));
    map->insert(QStringLiteral("GroupHeaderFont"), uiFont("Nokia Pure Text", 18, QFont::Bold));
    map->insert(QStringLiteral("TitleFont"), uiFont("Nokia Pure Text", 26, QFont::Bold));
    map->insert(QStringLiteral("SmallTitleFont"), uiFont("Nokia Pure Text", 24, QFont::Bold));
    map->insert(QStringLiteral("FieldLabelFont"), uiFont("Nokia Pure Text Light", 22));
    map->insert(QStringLiteral("FieldLabelColor"), QColor(QStringLiteral("#505050")));
    map->insert(QStringLiteral("SubtitleFont"), uiFont("Nokia Pure Text Light", 22));
    return map;
}

bool QmlApplicationViewer::close()
{
    if (QWidget *window = parentWidget())
        return window->close();
    return QQuickWidget::close();
}

void QmlApplicationViewer::ensureTranslator()
{
    if (m_translator)
        return;
    m_translator = new QTranslator(this);
    QCoreApplication::installTranslator(m_translator);
}

bool QmlApplicationViewer::loadtranslatefile(const QString &file)
{
    ensureTranslator();
    return m_translator->load(file, QString::fromLatin1(TranslationDir));
}

bool QmlApplicationViewer::loadSystemTranslation(const QString &dir)
{
    ensureTranslator();
    const QLocale system = QLocale::system();
    qDebug() << "System locale name:" << system.name();
    qDebug() << "System locale country:" << QLocale::countryToString(system.country());
    qDebug() << "System locale language:" << QLocale::languageToString(system.language());
    return m_translator->load(QStringLiteral("qml_") + system.name(),
                              dir + QStringLiteral("/i18n"));
}
