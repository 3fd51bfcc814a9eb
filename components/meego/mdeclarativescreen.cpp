#include "mdeclarativescreen.h"

#include "mwindowstate.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace {
qreal cachedDpi = 0;

// Native events pass through untouched; Qt chains the filters itself.
class PassThroughNativeFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &, void *, long *) override { return false; }
};

int wholeDpi()
{
    if (cachedDpi == 0) {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            cachedDpi = screen->physicalDotsPerInchX();
    }
    return int(cachedDpi);
}
} // namespace

class MDeclarativeScreenPrivate
{
public:
    explicit MDeclarativeScreenPrivate(MDeclarativeScreen *q) : q_ptr(q) {}

    void setOrientation(MDeclarativeScreen::Orientation o);

    MDeclarativeScreen *q_ptr;
    Q_DECLARE_PUBLIC(MDeclarativeScreen)
    MDeclarativeScreen::Orientation orientation = MDeclarativeScreen::Landscape;
    MDeclarativeScreen::Orientation requestedOrientation = MDeclarativeScreen::Landscape;
    MDeclarativeScreen::Orientations allowedOrientations =
        MDeclarativeScreen::Portrait | MDeclarativeScreen::Landscape;
    MDeclarativeScreen::Orientations savedOrientations;
    bool covered = false;
    bool keyboardOpen = false;
    QPointer<QWidget> topLevelWidget;
    PassThroughNativeFilter nativeFilter;
    int displayWidth = 854;
    int displayHeight = 480;
    int width = 854;
    int height = 480;
    bool allowSwipe = true;
    bool minimized = false;
};

void MDeclarativeScreenPrivate::setOrientation(MDeclarativeScreen::Orientation o)
{
    Q_Q(MDeclarativeScreen);
    requestedOrientation = o;
    if (o == orientation)
        return;
    // A window animation is running: the request is replayed when it ends.
    if (MWindowState::instance()->animating())
        return;
    if (!(allowedOrientations & o))
        return;
    orientation = o;
    if (o == MDeclarativeScreen::Landscape || o == MDeclarativeScreen::LandscapeInverted) {
        width = displayWidth;
        height = displayHeight;
    } else {
        width = displayHeight;
        height = displayWidth;
    }
    emit q->widthChanged();
    emit q->heightChanged();
    emit q->currentOrientationChanged();
}

MDeclarativeScreen *MDeclarativeScreen::instance()
{
    static MDeclarativeScreen *self = new MDeclarativeScreen;
    return self;
}

MDeclarativeScreen::MDeclarativeScreen() : QObject(nullptr), d_ptr(new MDeclarativeScreenPrivate(this))
{
    Q_D(MDeclarativeScreen);
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installNativeEventFilter(&d->nativeFilter);
        app->installEventFilter(this);
    }
    connect(MWindowState::instance(), &MWindowState::animatingChanged, this,
            &MDeclarativeScreen::_q_windowAnimationChanged);
}

MDeclarativeScreen::~MDeclarativeScreen()
{
    Q_D(MDeclarativeScreen);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(&d->nativeFilter);
}

MDeclarativeScreen::Orientation MDeclarativeScreen::currentOrientation() const
{
    return d_func()->orientation;
}

MDeclarativeScreen::Orientations MDeclarativeScreen::allowedOrientations() const
{
    return d_func()->allowedOrientations;
}

QString MDeclarativeScreen::orientationString() const
{
    switch (d_func()->orientation) {
    case Portrait:
        return QStringLiteral("Portrait");
    case Landscape:
        return QStringLiteral("Landscape");
    case PortraitInverted:
        return QStringLiteral("PortraitInverted");
    case LandscapeInverted:
        return QStringLiteral("LandscapeInverted");
    default:
        qCritical("MDeclarativeScreen has invalid orientation set.");
        return QString();
    }
}

bool MDeclarativeScreen::isCovered() const { return d_func()->covered; }
bool MDeclarativeScreen::isKeyboardOpen() const { return d_func()->keyboardOpen; }
int MDeclarativeScreen::width() const { return d_func()->width; }
int MDeclarativeScreen::height() const { return d_func()->height; }
int MDeclarativeScreen::displayWidth() const { return d_func()->displayWidth; }
int MDeclarativeScreen::displayHeight() const { return d_func()->displayHeight; }
bool MDeclarativeScreen::isMinimized() const { return d_func()->minimized; }
bool MDeclarativeScreen::allowSwipe() const { return d_func()->allowSwipe; }
void MDeclarativeScreen::setAllowSwipe(bool) {}

int MDeclarativeScreen::rotation() const
{
    switch (d_func()->orientation) {
    case Default:
    case Portrait:
        return 270;
    case Landscape:
        return 0;
    case PortraitInverted:
        return 90;
    case LandscapeInverted:
        return 180;
    default:
        qCritical("MDeclarativeScreen hast invalid orientation set.");
        return 0;
    }
}

void MDeclarativeScreen::setMinimized(bool minimized)
{
    Q_D(MDeclarativeScreen);
    if (minimized == d->minimized)
        return;
    if (!d->topLevelWidget) {
        qCritical("No top level widget set");
        return;
    }
    d->topLevelWidget->setWindowState(minimized ? Qt::WindowMinimized : Qt::WindowMaximized);
    if (d->minimized != minimized) {
        d->minimized = minimized;
        emit minimizedChanged();
    }
}

MWindowState *MDeclarativeScreen::windowState() const
{
    qWarning("Warning: screen.windowState() is deprecated, use platformWindow property instead");
    return MWindowState::instance();
}

qreal MDeclarativeScreen::dpi() const
{
    return wholeDpi();
}

MDeclarativeScreen::DisplayCategory MDeclarativeScreen::categoryFor(int width, int height, int dpi)
{
    const double diagonal = std::sqrt(double(width * width + height * height)) / dpi;
    if (diagonal < 3.2)
        return Small;
    if (diagonal < 4.5)
        return Normal;
    if (diagonal < 7)
        return Large;
    return ExtraLarge;
}

MDeclarativeScreen::Density MDeclarativeScreen::densityFor(int dpi)
{
    if (dpi < 140)
        return Low;
    if (dpi < 180)
        return Medium;
    if (dpi < 270)
        return High;
    return ExtraHigh;
}

MDeclarativeScreen::DisplayCategory MDeclarativeScreen::displayCategory() const
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect geometry = screen ? screen->geometry() : QRect();
    return categoryFor(geometry.width(), geometry.height(), wholeDpi());
}

MDeclarativeScreen::Density MDeclarativeScreen::density() const
{
    return densityFor(wholeDpi());
}

void MDeclarativeScreen::updatePlatformStatusBarRect(QQuickItem *) {}

void MDeclarativeScreen::setAllowedOrientations(Orientations orientations)
{
    Q_D(MDeclarativeScreen);
    if (orientations == d->allowedOrientations || d->minimized)
        return;
    d->allowedOrientations = orientations;
    if (!(orientations & d->orientation)) {
        for (Orientation o : {Portrait, Landscape, LandscapeInverted, PortraitInverted}) {
            if (orientations & o) {
                d->setOrientation(o);
                return;
            }
        }
    }
    emit allowedOrientationsChanged();
}

bool MDeclarativeScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::WindowStateChange)
        return false;
    // Qt 5 also delivers the change to the native window behind a widget;
    // the widget gets its own event right after, so the window's is skipped.
    if (qobject_cast<QWindow *>(watched))
        return false;

    Q_D(MDeclarativeScreen);
    if (watched != d->topLevelWidget)
        d->topLevelWidget = qobject_cast<QWidget *>(watched);
    if (!d->topLevelWidget || d->topLevelWidget->parent()) {
        qCritical("State change event from foreign window");
        return false;
    }
    const bool minimized = d->topLevelWidget->windowState() & Qt::WindowMinimized;
    if (minimized != d->minimized) {
        d->minimized = minimized;
        emit minimizedChanged();
    }
    if (d->minimized) {
        d->savedOrientations = d->allowedOrientations;
        d->allowedOrientations = Portrait;
        d->setOrientation(Portrait);
    } else if (d->savedOrientations) {
        setAllowedOrientations(d->savedOrientations);
    }
    return false;
}

void MDeclarativeScreen::_q_windowAnimationChanged()
{
    Q_D(MDeclarativeScreen);
    if (!MWindowState::instance()->animating() && d->requestedOrientation != d->orientation)
        d->setOrientation(d->requestedOrientation);
}
