#ifndef ZK_SHADEREFFECTSOURCE_H
#define ZK_SHADEREFFECTSOURCE_H

#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSize>

class QSGTextureProvider;

// Turns another item into a texture for ShaderEffectItem. The capture is
// made by the scene graph's own ShaderEffectSource, which this item holds
// and feeds only while some effect item uses it.
class ShaderEffectSource : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *sourceItem READ sourceItem WRITE setSourceItem NOTIFY sourceItemChanged)
    Q_PROPERTY(QRectF sourceRect READ sourceRect WRITE setSourceRect NOTIFY sourceRectChanged)
    Q_PROPERTY(QSize textureSize READ textureSize WRITE setTextureSize NOTIFY textureSizeChanged)
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)
    Q_PROPERTY(bool hideSource READ hideSource WRITE setHideSource NOTIFY hideSourceChanged)
    Q_PROPERTY(WrapMode wrapMode READ wrapMode WRITE setWrapMode NOTIFY wrapModeChanged)
public:
    enum WrapMode { ClampToEdge, RepeatHorizontally, RepeatVertically, Repeat };
    Q_ENUM(WrapMode)
    enum Format { Alpha = 0x1906, RGB = 0x1907, RGBA = 0x1908 };
    Q_ENUM(Format)

    explicit ShaderEffectSource(QQuickItem *parent = nullptr);
    ~ShaderEffectSource() override;

    QQuickItem *sourceItem() const { return m_sourceItem; }
    void setSourceItem(QQuickItem *item);
    QRectF sourceRect() const { return m_sourceRect; }
    void setSourceRect(const QRectF &rect);
    QSize textureSize() const { return m_textureSize; }
    void setTextureSize(const QSize &size);
    bool live() const { return m_live; }
    void setLive(bool live);
    bool hideSource() const { return m_hideSource; }
    void setHideSource(bool hide);
    WrapMode wrapMode() const { return m_wrapMode; }
    void setWrapMode(WrapMode mode);

    // For the effect items.
    void addUser();
    void releaseUser();
    int users() const { return m_users; }
    bool dirtyTexture() const { return m_dirtyTexture; }
    // The size announced through widthChanged()/heightChanged().
    QSize textureExtent() const { return m_textureExtent; }
    // The scene graph item doing the capture while in use, else null.
    QQuickItem *captureItem() const { return m_attached ? m_capture.data() : nullptr; }
    QSGTextureProvider *captureProvider() const;

    Q_INVOKABLE void grab();

Q_SIGNALS:
    void sourceItemChanged();
    void sourceRectChanged();
    void textureSizeChanged();
    void formatChanged();
    void liveChanged();
    void hideSourceChanged();
    void activeChanged();
    void repaintRequired();
    void wrapModeChanged();

public Q_SLOTS:
    void markSceneGraphDirty();
    void markSourceSizeDirty();

private:
    void updateTextureSize();
    void refreshBuffer();
    void attachToSourceItem();
    void detachFromSourceItem();
    void markEffectChanged();
    void ensureCapture();
    void syncCapture();
    bool drawsThroughOpenGL() const;

    QPointer<QQuickItem> m_sourceItem;
    WrapMode m_wrapMode = ClampToEdge;
    QRectF m_sourceRect;
    QSize m_textureSize;
    int m_textureFormat = RGBA;
    QSize m_textureExtent;
    QPointer<QQuickItem> m_capture;
    int m_users = 0;
    bool m_attached = false;
    bool m_dirtyTexture = true;
    bool m_live = true;
    bool m_hideSource = false;
};

#endif
