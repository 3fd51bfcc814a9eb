#pragma once

#include <QPointer>
#include <QSharedPointer>
#include <QQmlListProperty>
#include <QQuickItem>

class QQmlComponent;
class QQuickItemGrabResult;

// Draws its content only where a mask item, made from a QML component, is
// opaque. The content lives in an inner item so that it can be taken into a
// texture and combined with the mask's alpha by a shader effect. The raster
// renderer has no shaders: there the item draws itself into a layer in which,
// over the content, a painter keeps of it only the mask's alpha, the mask
// being taken as an image whenever one of its properties changes.
class MDeclarativeMaskedItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QQmlComponent *mask READ mask WRITE setMask NOTIFY maskChanged)
    Q_PROPERTY(QQmlListProperty<QObject> content READ content DESIGNABLE false)
    Q_CLASSINFO("DefaultProperty", "content")
public:
    explicit MDeclarativeMaskedItem(QQuickItem *parent = nullptr);
    ~MDeclarativeMaskedItem() override;

    QQmlComponent *mask() const { return m_mask; }
    void setMask(QQmlComponent *component);
    QQmlListProperty<QObject> content();

    QQuickItem *contentItem() const { return m_content; }
    QQuickItem *maskItem() const { return m_maskItem; }
    // Whether the mask is applied now.
    bool isMasking() const;

signals:
    void maskChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void setMaskItem(QQuickItem *item);
    void rebuildEffect();
    void setLayered(bool on);
    void takeMaskImage();

private Q_SLOTS:
    void requestMaskImage();
    void redrawContent();

private:
    QQuickItem *m_content;
    QQmlComponent *m_mask = nullptr;
    QQuickItem *m_maskItem = nullptr; // owned
    QQuickItem *m_effect = nullptr;   // owned
    class MaskPainter *m_painter = nullptr; // child; the raster renderer's effect
    QSharedPointer<QQuickItemGrabResult> m_grab;
    bool m_regrab = false;
};
