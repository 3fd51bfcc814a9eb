#include "mdeclarativemaskeditem.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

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
    }
    rebuildEffect();
}

void MDeclarativeMaskedItem::rebuildEffect()
{
    delete m_effect;
    m_effect = nullptr;
    QQuickWindow *w = window();
    QQmlEngine *engine = qmlEngine(this);
    if (!m_maskItem || !w || !engine) {
        if (m_maskItem)
            m_maskItem->setVisible(false);
        return;
    }
    // The software scene graph has no shaders: the content shows unmasked.
    if (QSGRendererInterface *ri = w->rendererInterface()) {
        if (ri->graphicsApi() == QSGRendererInterface::Software) {
            m_maskItem->setVisible(false);
            return;
        }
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
}
