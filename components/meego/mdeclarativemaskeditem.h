#pragma once

#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>

class QQmlComponent;

// Draws its content only where a mask item, made from a QML component, is
// opaque. The content lives in an inner item so that it can be taken into a
// texture and combined with the mask's alpha by a shader effect.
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
    // Whether the mask is applied now (it needs a scene graph with shaders).
    bool isMasking() const { return m_effect != nullptr; }

signals:
    void maskChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void setMaskItem(QQuickItem *item);
    void rebuildEffect();

    QQuickItem *m_content;
    QQmlComponent *m_mask = nullptr;
    QQuickItem *m_maskItem = nullptr; // owned
    QQuickItem *m_effect = nullptr;   // owned
};
