#include "mdeclarativestatusbar.h"

#include "mwindowstate.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

namespace
{
// Qt chains native filters itself; this one lets every event through to
// whatever was installed before it.
class PassThroughFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &, void *, long *) override { return false; }
};
} // namespace

MDeclarativeStatusBar::MDeclarativeStatusBar(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setFlag(ItemHasContents, true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setZ(1010);
    setImplicitHeight(36);

    static PassThroughFilter *filter = nullptr;
    if (!filter && QCoreApplication::instance()) {
        filter = new PassThroughFilter;
        QCoreApplication::instance()->installNativeEventFilter(filter);
    }
    connect(MWindowState::instance(), &MWindowState::activeChanged, this,
            &MDeclarativeStatusBar::updateXdamageEventSubscription);
    connect(this, &QQuickItem::visibleChanged, this,
            &MDeclarativeStatusBar::updateXdamageEventSubscription);
}

MDeclarativeStatusBar::~MDeclarativeStatusBar()
{
    disconnect(MWindowState::instance(), nullptr, this, nullptr);
}

void MDeclarativeStatusBar::setOrientation(MDeclarativeScreen::Orientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    update();
    emit orientationChanged();
}

void MDeclarativeStatusBar::paint(QPainter *painter)
{
    painter->fillRect(boundingRect(), Qt::black);
}

void MDeclarativeStatusBar::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->localPos();
    if (!m_pressed) {
        m_pressed = true;
        update();
    }
    event->accept();
}

void MDeclarativeStatusBar::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void MDeclarativeStatusBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressed) {
        m_pressed = false;
        update();
    }
    event->accept();
}
