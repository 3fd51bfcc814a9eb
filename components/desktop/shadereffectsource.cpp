#include "shadereffectsource.h"

#include "shadereffect.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGTextureProvider>

namespace {
QQmlEngine *fallbackEngine()
{
    // For sources made from C++ rather than QML.
    static QQmlEngine *engine = new QQmlEngine;
    return engine;
}
} // namespace

ShaderEffectSource::ShaderEffectSource(QQuickItem *parent)
    : QQuickItem(parent)
{
}

ShaderEffectSource::~ShaderEffectSource()
{
    if (m_users && m_sourceItem)
        detachFromSourceItem();
    delete m_capture.data();
}

void ShaderEffectSource::setSourceItem(QQuickItem *item)
{
    if (item == m_sourceItem)
        return;
    if (m_sourceItem) {
        disconnect(m_sourceItem, &QQuickItem::widthChanged, this, &ShaderEffectSource::markSourceSizeDirty);
        disconnect(m_sourceItem, &QQuickItem::heightChanged, this, &ShaderEffectSource::markSourceSizeDirty);
        disconnect(m_sourceItem, &QQuickItem::windowChanged, this, &ShaderEffectSource::syncCapture);
        if (m_users)
            detachFromSourceItem();
    }
    m_sourceItem = item;
    if (item) {
        if (!item->parentItem())
            item->setParentItem(this);
        if (m_users)
            attachToSourceItem();
        connect(item, &QQuickItem::widthChanged, this, &ShaderEffectSource::markSourceSizeDirty);
        connect(item, &QQuickItem::heightChanged, this, &ShaderEffectSource::markSourceSizeDirty);
        connect(item, &QQuickItem::windowChanged, this, &ShaderEffectSource::syncCapture);
    }
    updateTextureSize();
    emit sourceItemChanged();
    emit repaintRequired();
}

void ShaderEffectSource::setSourceRect(const QRectF &r)
{
    if (qFuzzyCompare(r.x(), m_sourceRect.x()) && qFuzzyCompare(r.y(), m_sourceRect.y())
        && qFuzzyCompare(r.width(), m_sourceRect.width())
        && qFuzzyCompare(r.height(), m_sourceRect.height()))
        return;
    m_sourceRect = r;
    updateTextureSize();
    refreshBuffer();
    syncCapture();
    emit sourceRectChanged();
    emit repaintRequired();
    markEffectChanged();
}

void ShaderEffectSource::setTextureSize(const QSize &size)
{
    if (size == m_textureSize)
        return;
    m_textureSize = size;
    updateTextureSize();
    syncCapture();
    emit textureSizeChanged();
    emit repaintRequired();
    markEffectChanged();
}

void ShaderEffectSource::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    syncCapture();
    emit liveChanged();
    emit repaintRequired();
}

void ShaderEffectSource::setHideSource(bool hide)
{
    if (hide == m_hideSource)
        return;
    m_hideSource = hide;
    syncCapture();
    emit hideSourceChanged();
    emit repaintRequired();
}

void ShaderEffectSource::setWrapMode(WrapMode mode)
{
    if (mode == m_wrapMode)
        return;
    m_wrapMode = mode;
    refreshBuffer();
    syncCapture();
    emit wrapModeChanged();
}

void ShaderEffectSource::markEffectChanged()
{
    if (ShaderEffect *effect = ShaderEffect::of(m_sourceItem))
        effect->sourceChanged();
}

void ShaderEffectSource::addUser()
{
    if (m_users++ == 0) {
        attachToSourceItem();
        emit activeChanged();
    }
}

void ShaderEffectSource::releaseUser()
{
    if (--m_users == 0) {
        detachFromSourceItem();
        emit activeChanged();
    }
}

void ShaderEffectSource::grab()
{
    m_dirtyTexture = true;
    if (captureItem())
        QMetaObject::invokeMethod(m_capture, "scheduleUpdate");
    emit repaintRequired();
}

void ShaderEffectSource::markSceneGraphDirty()
{
    emit repaintRequired();
}

void ShaderEffectSource::markSourceSizeDirty()
{
    if (m_textureSize.width() < 1 || m_textureSize.height() < 1)
        updateTextureSize();
    if (m_users)
        emit repaintRequired();
}

void ShaderEffectSource::updateTextureSize()
{
    if (!m_sourceItem) {
        if (m_textureExtent.width() != 0) {
            m_textureExtent.setWidth(0);
            emit widthChanged();
        }
        if (m_textureExtent.height() != 0) {
            m_textureExtent.setHeight(0);
            emit heightChanged();
        }
        return;
    }
    QSize size = m_textureSize;
    if (size.width() < 1 || size.height() < 1)
        size = QSize(int(m_sourceItem->width()), int(m_sourceItem->height()));
    size = size.expandedTo(QSize(1, 1));
    if (size.width() != m_textureExtent.width()) {
        m_textureExtent.setWidth(size.width());
        emit widthChanged();
    }
    if (size.height() != m_textureExtent.height()) {
        m_textureExtent.setHeight(size.height());
        emit heightChanged();
    }
    m_dirtyTexture = true;
}

void ShaderEffectSource::refreshBuffer()
{
    // The capture item keeps its own framebuffer and re-creates it when the
    // size or format changes; all that is left here is the dirty mark.
    if (!m_sourceItem)
        return;
    m_dirtyTexture = false;
}

void ShaderEffectSource::ensureCapture()
{
    if (m_capture)
        return;
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        engine = fallbackEngine();
    QQmlComponent component(engine);
    // The effect item's mesh puts texture coordinate t = 1 at the item's top,
    // as in a framebuffer whose rows run bottom-up; Qt Quick mirrors its
    // captures to a top-down texture unless told not to.
    component.setData("import QtQuick 2.15\n"
                      "ShaderEffectSource { width: 0; height: 0;"
                      " textureMirroring: ShaderEffectSource.NoMirroring }",
                      QUrl());
    QObject *obj = component.create();
    m_capture = qobject_cast<QQuickItem *>(obj);
    if (!m_capture) {
        qWarning("ShaderEffectSource: the scene graph's capture item is not available: %s",
                 qPrintable(component.errorString()));
        delete obj;
        return;
    }
    m_capture->setParentItem(this);
    m_capture->setParent(this);
    connect(m_capture, SIGNAL(scheduledUpdateCompleted()), this, SLOT(markSceneGraphDirty()));
}

void ShaderEffectSource::syncCapture()
{
    if (!m_capture)
        return;
    QQuickItem *source = m_attached ? m_sourceItem.data() : nullptr;
    m_capture->setProperty("sourceItem", QVariant::fromValue(source));
    m_capture->setProperty("sourceRect", m_sourceRect.width() > 0 && m_sourceRect.height() > 0
                                             ? m_sourceRect
                                             : QRectF());
    m_capture->setProperty("textureSize", m_textureSize.width() >= 1 && m_textureSize.height() >= 1
                                              ? m_textureSize
                                              : QSize());
    m_capture->setProperty("live", m_live);
    // Only an effect item drawing through OpenGL shows the capture; under any
    // other renderer it draws nothing, so the source stays in the scene.
    m_capture->setProperty("hideSource", m_hideSource && drawsThroughOpenGL());
    m_capture->setProperty("wrapMode", int(m_wrapMode));
    m_capture->setSmooth(smooth());
}

bool ShaderEffectSource::drawsThroughOpenGL() const
{
    QQuickWindow *win = m_sourceItem && m_sourceItem->window() ? m_sourceItem->window() : window();
    return win && win->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL;
}

void ShaderEffectSource::attachToSourceItem()
{
    if (!m_sourceItem)
        return;
    ShaderEffect *effect = ShaderEffect::of(m_sourceItem);
    if (!effect)
        effect = new ShaderEffect(m_sourceItem);
    effect->addRenderTarget(this);
    m_attached = true;
    ensureCapture();
    syncCapture();
    m_sourceItem->update();
}

void ShaderEffectSource::detachFromSourceItem()
{
    if (!m_sourceItem)
        return;
    if (ShaderEffect *effect = ShaderEffect::of(m_sourceItem))
        effect->removeRenderTarget(this);
    m_attached = false;
    syncCapture();
    m_dirtyTexture = true;
}

QSGTextureProvider *ShaderEffectSource::captureProvider() const
{
    QQuickItem *capture = captureItem();
    return capture ? capture->textureProvider() : nullptr;
}
