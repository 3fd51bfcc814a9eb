#include "desktopitem.h"

#include <QGuiApplication>
#include <QScreen>

static QScreen *screenForNumber(int number)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (number == -1)
        return QGuiApplication::primaryScreen();
    if (number < 0 || number >= screens.size())
        return nullptr;
    return screens.at(number);
}

QDesktopItem::QDesktopItem(QObject *parent) : QObject(parent)
{
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &QDesktopItem::screenCountChanged);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &QDesktopItem::screenCountChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] {
        followPrimaryScreen();
        emit screenGeometryChanged();
        emit availableGeometryChanged();
    });
    followPrimaryScreen();
}

void QDesktopItem::followPrimaryScreen()
{
    if (primary)
        disconnect(primary, nullptr, this, nullptr);
    primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    connect(primary, &QScreen::geometryChanged, this, [this] {
        emit screenGeometryChanged();
        emit availableGeometryChanged();
    });
    connect(primary, &QScreen::availableGeometryChanged, this,
            &QDesktopItem::availableGeometryChanged);
}

int QDesktopItem::screenWidth() const
{
    const QRect r = screenGeometry(-1);
    return r.right() - r.left() + 1;
}

int QDesktopItem::screenHeight() const
{
    const QRect r = screenGeometry(-1);
    return r.bottom() - r.top() + 1;
}

int QDesktopItem::availableWidth() const
{
    const QRect r = availableGeometry(-1);
    return r.right() - r.left() + 1;
}

int QDesktopItem::availableHeight() const
{
    const QRect r = availableGeometry(-1);
    return r.bottom() - r.top() + 1;
}

int QDesktopItem::screenCount() const
{
    return QGuiApplication::screens().size();
}

QRect QDesktopItem::screenGeometry(int screen) const
{
    QScreen *s = screenForNumber(screen);
    return s ? s->geometry() : QRect();
}

QRect QDesktopItem::availableGeometry(int screen) const
{
    QScreen *s = screenForNumber(screen);
    return s ? s->availableGeometry() : QRect();
}

QDesktopItem *QDesktopItem::qmlAttachedProperties(QObject *obj)
{
    return new QDesktopItem(obj);
}
