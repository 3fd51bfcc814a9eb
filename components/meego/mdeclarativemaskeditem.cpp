#include "mdeclarativemaskeditem.h"

#include "grabonscreen.h"

#include <QDebug>
#include <QMetaProperty>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QtMath>

#include <atomic>

namespace
{
const char effectSource[] = R"(import QtQuick 2.15
ShaderEffect {
    id: effect
    property Item contentItem
    property Item maskItem
    property var source: ShaderEffectSource {
        sourceItem: contentItem; hideSource: true
        sourceRect: Qt.rect(0, 0, effect.width, effect.height)
    }
    property var maskSource: ShaderEffectSource {
        sourceItem: maskItem; hideSource: true
        sourceRect: Qt.rect(0, 0, effect.width, effect.height)
    }
    fragmentShader: "
        varying highp vec2 qt_TexCoord0;
        uniform sampler2D source;
        uniform sampler2D maskSource;
        uniform lowp float qt_Opacity;
        void main() {
            gl_FragColor = texture2D(source, qt_TexCoord0)
                * texture2D(maskSource, qt_TexCoord0).a * qt_Opacity;
        }"
}
)";

// The raster renderer gives a layer an alpha channel only when nothing
// opaque overlaps it; content that is never quite opaque keeps the channel
// the mask is written into (at the cost of one level of alpha). And a layer
// changed only by the mask's node while the frame is being prepared is drawn
// anew without being shown: in the frame after, a change of the content's
// opacity between two such values has it drawn and shown again.
constexpr qreal layerOpacity = 0.9999;
constexpr qreal layerOpacityAlternate = 0.99985;

// Keeps of what the layer holds below it only as much as the mask's alpha:
// a render node, because only through one does the raster renderer hand out
// its painter, and so its composition modes.
class MaskNode : public QSGRenderNode
{
public:
    explicit MaskNode(QQuickWindow *window) : m_window(window) {}
    void setMask(const QImage &mask, const QSizeF &size)
    {
        m_mask = mask;
        m_size = size;
        markDirty(DirtyMaterial);
    }
    void render(const RenderState *state) override
    {
        auto *p = static_cast<QPainter *>(
            m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
        if (!p)
            return;
        const QRegion *clip = state->clipRegion();
        if (clip && !clip->isEmpty())
            p->setClipRegion(*clip, Qt::ReplaceClip);
        p->setTransform(matrix()->toTransform());
        p->setOpacity(1);
        p->setCompositionMode(QPainter::CompositionMode_DestinationIn);
        // Until the mask is known nothing shows, rather than all of it.
        if (m_mask.isNull())
            p->fillRect(rect(), Qt::transparent);
        else
            p->drawImage(rect(), m_mask);
    }
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return QRectF(QPointF(0, 0), m_size); }

private:
    QQuickWindow *m_window;
    QImage m_mask;
    QSizeF m_size;
};

} // namespace

// Lies over the content, as large as the masked item.
class MaskPainter : public QQuickItem
{
public:
    explicit MaskPainter(QQuickItem *parent) : QQuickItem(parent)
    {
        setFlag(ItemHasContents, true);
        setZ(1e6);
    }
    // The mask as painted at the item's origin; the rest of the item is
    // outside it.
    void setMask(const QImage &shape)
    {
        m_shape = shape;
        m_known = true;
        update();
    }
    bool isKnown() const { return m_known; }
    // Whether the painter's node changed since the last call.
    bool takeChanged() { return m_changed.exchange(false); }

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override
    {
        m_changed = true;
        auto *node = static_cast<MaskNode *>(old);
        if (!node)
            node = new MaskNode(window());
        QImage mask;
        if (m_known) {
            mask = QImage(qCeil(width()), qCeil(height()), QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            QPainter p(&mask);
            p.drawImage(0, 0, m_shape);
        }
        node->setMask(mask, size());
        return node;
    }

private:
    QImage m_shape;
    bool m_known = false;
    std::atomic<bool> m_changed{false};
};

namespace
{
void appendContent(QQmlListProperty<QObject> *list, QObject *object)
{
    auto *content = static_cast<QQuickItem *>(list->data);
    QQmlListReference(content, "data").append(object);
}
int countContent(QQmlListProperty<QObject> *list)
{
    return QQmlListReference(static_cast<QQuickItem *>(list->data), "data").count();
}
QObject *contentAt(QQmlListProperty<QObject> *list, int index)
{
    return QQmlListReference(static_cast<QQuickItem *>(list->data), "data").at(index);
}
void clearContent(QQmlListProperty<QObject> *list)
{
    QQmlListReference(static_cast<QQuickItem *>(list->data), "data").clear();
}
} // namespace

MDeclarativeMaskedItem::MDeclarativeMaskedItem(QQuickItem *parent)
    : QQuickItem(parent), m_content(new QQuickItem(this))
{
    setFlag(ItemHasContents, true);
    setClip(true);
}

MDeclarativeMaskedItem::~MDeclarativeMaskedItem() = default;

bool MDeclarativeMaskedItem::isMasking() const
{
    return m_effect || (m_painter && m_painter->isKnown());
}

QQmlListProperty<QObject> MDeclarativeMaskedItem::content()
{
    return QQmlListProperty<QObject>(this, m_content, appendContent, countContent, contentAt,
                                     clearContent);
}

void MDeclarativeMaskedItem::setMask(QQmlComponent *component)
{
    if (component == m_mask)
        return;
    QQuickItem *item = nullptr;
    if (component) {
        QObject *created = component->create(component->creationContext());
        item = qobject_cast<QQuickItem *>(created);
        if (item) {
            if (!item->childItems().isEmpty())
                qDebug("MaskedItem: Mask element has children. Due to current limitation, "
                       "they won't be painted.");
        } else {
            qDebug("MaskedItem: Unable to create mask element.");
            delete created;
        }
    }
    setMaskItem(item);
    m_mask = component;
    emit maskChanged();
}

void MDeclarativeMaskedItem::setMaskItem(QQuickItem *item)
{
    if (item != m_maskItem) {
        delete m_effect;
        m_effect = nullptr;
        delete m_maskItem;
        m_maskItem = item;
    }
    if (m_maskItem) {
        m_maskItem->setParentItem(this);
        m_maskItem->setPosition(QPointF(0, 0));
        // Only its own painting counts, so children take no part.
        for (QQuickItem *child : m_maskItem->childItems())
            child->setVisible(false);
        // Where the mask is taken as an image, any change of it is taken anew.
        const QMetaObject *mo = m_maskItem->metaObject();
        const QMetaMethod retake = metaObject()->method(metaObject()->indexOfSlot("requestMaskImage()"));
        for (int i = 0; i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            if (p.hasNotifySignal())
                connect(m_maskItem, p.notifySignal(), this, retake);
        }
    }
    rebuildEffect();
}

void MDeclarativeMaskedItem::rebuildEffect()
{
    if (m_grab) {
        disconnect(m_grab.data(), nullptr, this, nullptr);
        m_grab.reset();
    }
    m_regrab = false;
    delete m_effect;
    m_effect = nullptr;
    delete m_painter;
    m_painter = nullptr;
    setLayered(false);
    QQuickWindow *w = window();
    QQmlEngine *engine = qmlEngine(this);
    if (!m_maskItem || !w || !engine) {
        if (m_maskItem)
            m_maskItem->setVisible(false);
        return;
    }
    QSGRendererInterface *ri = w->rendererInterface();
    if (ri && ri->graphicsApi() == QSGRendererInterface::Software) {
        // The mask is taken as an image; it is drawn only through that.
        m_maskItem->setVisible(false);
        m_painter = new MaskPainter(this);
        m_painter->setSize(size());
        setLayered(true);
        connect(w, &QQuickWindow::frameSwapped, this, &MDeclarativeMaskedItem::redrawContent,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        requestMaskImage();
        return;
    }
    m_maskItem->setVisible(true);
    QQmlComponent component(engine);
    component.setData(effectSource, QUrl());
    QObject *created = component.create(engine->rootContext());
    m_effect = qobject_cast<QQuickItem *>(created);
    if (!m_effect) {
        qDebug() << "MaskedItem:" << component.errorString();
        delete created;
        m_maskItem->setVisible(false);
        return;
    }
    m_effect->setParentItem(this);
    m_effect->setSize(size());
    m_effect->setProperty("contentItem", QVariant::fromValue(m_content));
    m_effect->setProperty("maskItem", QVariant::fromValue(m_maskItem));
}

void MDeclarativeMaskedItem::redrawContent()
{
    if (m_painter && m_painter->takeChanged())
        m_content->setOpacity(m_content->opacity() == layerOpacity ? layerOpacityAlternate : layerOpacity);
}

void MDeclarativeMaskedItem::setLayered(bool on)
{
    if (QObject *layer = property("layer").value<QObject *>())
        layer->setProperty("enabled", on);
    m_content->setOpacity(on ? layerOpacity : 1.0);
}

void MDeclarativeMaskedItem::requestMaskImage()
{
    if (!m_painter || !m_maskItem)
        return;
    if (m_grab) {
        m_regrab = true;
        return;
    }
    QQuickWindow *w = window();
    if (!w)
        return;
    const QSize size(qCeil(m_maskItem->width()), qCeil(m_maskItem->height()));
    if (size.isEmpty()) {
        m_painter->setMask(QImage());
        return;
    }
    m_grab = grabOnScreen(w, m_maskItem, size, this, &MDeclarativeMaskedItem::requestMaskImage);
    if (m_grab)
        connect(m_grab.data(), &QQuickItemGrabResult::ready, this, &MDeclarativeMaskedItem::takeMaskImage);
}

void MDeclarativeMaskedItem::takeMaskImage()
{
    if (!m_grab)
        return;
    const QImage shape = m_grab->image();
    m_grab.reset();
    if (m_painter)
        m_painter->setMask(shape);
    if (m_regrab) {
        m_regrab = false;
        requestMaskImage();
    }
}

void MDeclarativeMaskedItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && m_maskItem)
        QMetaObject::invokeMethod(
            this, [this] { rebuildEffect(); }, Qt::QueuedConnection);
}

void MDeclarativeMaskedItem::geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChanged(newGeometry, oldGeometry);
    m_content->setSize(newGeometry.size());
    if (m_effect)
        m_effect->setSize(newGeometry.size());
    if (m_painter)
        m_painter->setSize(newGeometry.size());
}
