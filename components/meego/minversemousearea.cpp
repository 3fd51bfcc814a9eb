#include "minversemousearea.h"

#include <QMouseEvent>
#include <QQuickWindow>

MInverseMouseArea::MInverseMouseArea(QQuickItem *parent) : QQuickItem(parent)
{
    // Created straight into a window, no scene change will tell us.
    watch(window());
}

MInverseMouseArea::~MInverseMouseArea()
{
    if (m_watched)
        m_watched->removeEventFilter(this);
}

void MInverseMouseArea::setAreaEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled)
        m_pressed = false;
    emit enabledChanged();
}

void MInverseMouseArea::watch(QQuickWindow *window)
{
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_pressed = false;
    m_watched = window;
    if (window)
        window->installEventFilter(this);
}

void MInverseMouseArea::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        watch(value.window);
    else if (change == ItemVisibleHasChanged && !value.boolValue)
        m_pressed = false;
    QQuickItem::itemChange(change, value);
}

QPointF MInverseMouseArea::mapToRootItem(const QPointF &scenePos) const
{
    const QQuickItem *content = window() ? window()->contentItem() : nullptr;
    const QQuickItem *root = this;
    if (!parentItem() || parentItem() == content)
        return scenePos;
    while (root->parentItem() && root->parentItem() != content &&
           root->objectName() != QLatin1String("windowContent"))
        root = root->parentItem();
    return root->mapFromScene(scenePos);
}

bool MInverseMouseArea::isOnSoftwareInputPanel(const QPointF &scenePos) const
{
    if (!window())
        return false;
    // The topmost item under the point, found the way the window delivers.
    QQuickItem *item = window()->contentItem();
    for (;;) {
        QQuickItem *child =
            item->childAt(item->mapFromScene(scenePos).x(), item->mapFromScene(scenePos).y());
        if (!child)
            break;
        item = child;
    }
    for (; item; item = item->parentItem()) {
        if (item->objectName() == QLatin1String("softwareInputPanel"))
            return true;
    }
    return false;
}

bool MInverseMouseArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_watched || !m_enabled || !isVisible())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPointF scenePos = static_cast<QMouseEvent *>(event)->windowPos();
        const QPointF root = mapToRootItem(scenePos);
        m_pressScenePos = scenePos;
        m_pressed = !contains(mapFromScene(scenePos)) && !isOnSoftwareInputPanel(scenePos);
        if (m_pressed)
            emit pressedOutside(int(root.x()), int(root.y()));
        break;
    }
    case QEvent::MouseMove:
        if (m_pressed) {
            const QPointF d = static_cast<QMouseEvent *>(event)->windowPos() - m_pressScenePos;
            if (d.x() * d.x() + d.y() * d.y() > 400)
                m_pressed = false;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_pressed) {
            const QPointF root = mapToRootItem(static_cast<QMouseEvent *>(event)->windowPos());
            m_pressed = false;
            emit clickedOutside(int(root.x()), int(root.y()));
        }
        break;
    default:
        break;
    }
    return false;
}
