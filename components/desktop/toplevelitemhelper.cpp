#include "toplevelitemhelper.h"
#include "toplevelitemhelper_p.h"

#include <QQmlListProperty>
#include <QQuickWindow>

QMxTopLevelItemPrivate::QMxTopLevelItemPrivate(QMxTopLevelItem *q)
    : transformUpdatePending(false), keepInside(false), q(q), matrix(new QMxMatrixTransform(this))
{
}

// The view's root object, not the window's content item above it: lifted
// items must stay among the root's children, so that overlays the root
// stacks above them (fogs, dialogs) still cover them; and keeping inside
// measures against the root, which the view sizes to itself, while the
// content item of a widget-hosted view may stay unsized.
bool QMxTopLevelItemPrivate::isRoot(const QQuickItem *item)
{
    QQuickItem *parent = item->parentItem();
    if (!parent)
        return true;
    QQuickWindow *window = item->window();
    return window && parent == window->contentItem();
}

QQuickItem *QMxTopLevelItemPrivate::rootItem() const
{
    QQuickItem *item = anchorItem;
    while (item && !isRoot(item))
        item = item->parentItem();
    return item;
}

void QMxTopLevelItemPrivate::raiseAboveSiblings()
{
    QQuickItem *parent = q->parentItem();
    if (!parent)
        return;
    int top = 0;
    const QList<QQuickItem *> children = parent->childItems();
    for (int i = children.size() - 1; i >= 0; --i) {
        QQuickItem *child = children.at(i);
        if (qobject_cast<QMxTopLevelItem *>(child))
            continue;
        top = qMax(top, int(child->z()));
    }
    q->setZ(top + 1);
}

qreal QMxTopLevelItemPrivate::effectiveOpacity() const
{
    qreal opacity = 1.0;
    for (QQuickItem *item = anchorItem; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

void QMxTopLevelItemPrivate::disconnectDependencies()
{
    while (!dependencyList.isEmpty()) {
        QPointer<QQuickItem> item = dependencyList.takeLast();
        if (item)
            QObject::disconnect(item, nullptr, this, nullptr);
    }
}

void QMxTopLevelItemPrivate::initDependencyList()
{
    if (!anchorItem || isRoot(anchorItem))
        return;
    // A repeated set-up for the same anchor replaces the connections of the
    // previous one instead of doubling them.
    disconnectDependencies();

    raiseAboveSiblings();

    connect(anchorItem, SIGNAL(widthChanged()), this, SLOT(updateWidthFromTarget()));
    connect(anchorItem, SIGNAL(heightChanged()), this, SLOT(updateHeightFromTarget()));

    QQuickItem *item = anchorItem;
    while (!isRoot(item)) {
        dependencyList.append(item);
        connect(item, SIGNAL(opacityChanged()), this, SLOT(updateOpacity()));
        connect(item, SIGNAL(visibleChanged()), this, SLOT(updateVisible()));
        connect(item, SIGNAL(xChanged()), this, SLOT(scheduleUpdateTransform()));
        connect(item, SIGNAL(yChanged()), this, SLOT(scheduleUpdateTransform()));
        connect(item, SIGNAL(rotationChanged()), this, SLOT(scheduleUpdateTransform()));
        connect(item, SIGNAL(scaleChanged()), this, SLOT(scheduleUpdateTransform()));
        connect(item, SIGNAL(transformOriginChanged(TransformOrigin)), this,
                SLOT(scheduleUpdateTransform()));
        connect(item, SIGNAL(parentChanged(QQuickItem *)), this, SLOT(updateParent()),
                Qt::QueuedConnection);
        item = item->parentItem();
    }

    QQuickItem *root = item;
    q->setParentItem(root);
    connect(root, SIGNAL(widthChanged()), this, SLOT(updateWidthFromTarget()),
            Qt::UniqueConnection);

    q->setHeight(anchorItem->height());
    updateTransform();
    q->setOpacity(effectiveOpacity());
    q->setVisible(anchorItem->isVisible());
}

void QMxTopLevelItemPrivate::clearDependencyList()
{
    disconnectDependencies();
    matrix->setTransform(QTransform());
    q->setOpacity(1.0);
    q->setVisible(false);
}

void QMxTopLevelItemPrivate::scheduleUpdateTransform()
{
    if (transformUpdatePending)
        return;
    transformUpdatePending = true;
    QMetaObject::invokeMethod(this, "updateTransform", Qt::QueuedConnection);
}

void QMxTopLevelItemPrivate::updateTransform()
{
    if (anchorItem) {
        QQuickItem *parent = q->parentItem();
        bool ok = false;
        const QTransform t = anchorItem->itemTransform(parent, &ok);
        matrix->setTransform(ok ? t : QTransform());
        updateWidthFromTarget();
    }
    transformUpdatePending = false;
}

void QMxTopLevelItemPrivate::updateOpacity()
{
    if (anchorItem)
        q->setOpacity(effectiveOpacity());
}

void QMxTopLevelItemPrivate::updateVisible()
{
    // Below the root, an item is visible to the root exactly when it is
    // visible at all: the root is the scene's outermost item.
    if (anchorItem)
        q->setVisible(anchorItem->isVisible());
}

void QMxTopLevelItemPrivate::updateWidthFromTarget()
{
    if (!anchorItem)
        return;
    qreal w = anchorItem->width();
    qreal x = 0;
    QQuickItem *root = rootItem();
    if (keepInside && root) {
        bool ok = false;
        const QTransform r = root->itemTransform(nullptr, &ok).inverted();
        const QTransform t = matrix->transform();
        if (r.type() >= QTransform::TxRotate || t.type() >= QTransform::TxRotate) {
            qWarning("QMxTopLevelItem: KeepInside feature is not supported together with rotation "
                     "transforms");
        } else {
            const qreal a = r.map(QPointF(0, 0)).x();
            const qreal b = r.map(QPointF(root->width(), 0)).x();
            const qreal c = t.map(QPointF(0, 0)).x();
            const qreal d = t.map(QPointF(w, 0)).x();
            if (d - c > b - a) {
                w = w * (b - a) / (d - c);
                x = a - c;
            } else if (a > c) {
                x = a - c;
            } else if (b < d) {
                x = b - d;
            }
        }
    }
    q->setX(x);
    q->setWidth(w);
}

void QMxTopLevelItemPrivate::updateHeightFromTarget()
{
    if (anchorItem)
        q->setHeight(anchorItem->height());
}

void QMxTopLevelItemPrivate::updateParent()
{
    clearDependencyList();
    initDependencyList();
}

QMxTopLevelItem::QMxTopLevelItem(QQuickItem *parent)
    : QQuickItem(parent), d_ptr(new QMxTopLevelItemPrivate(this))
{
    QQmlListProperty<QQuickTransform> transforms = transform();
    transforms.append(&transforms, d_ptr->matrix);
}

QMxTopLevelItem::~QMxTopLevelItem()
{
    // Drop the connections before the item base goes.
    d_ptr.reset();
}

bool QMxTopLevelItem::keepInside() const
{
    return d_ptr->keepInside;
}

void QMxTopLevelItem::setKeepInside(bool keepInside)
{
    if (bool(d_ptr->keepInside) == keepInside)
        return;
    d_ptr->keepInside = keepInside;
    if (d_ptr->anchorItem)
        d_ptr->updateWidthFromTarget();
    emit keepInsideChanged(keepInside);
}

void QMxTopLevelItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (d_ptr && !d_ptr->anchorItem) {
        if (change == ItemSceneChange && value.window)
            d_ptr->anchorItem = parentItem();
        QMetaObject::invokeMethod(d_ptr.data(), "initDependencyList", Qt::QueuedConnection);
    }
    QQuickItem::itemChange(change, value);
}
