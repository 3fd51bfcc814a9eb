#pragma once

#include <QPointF>
#include <QPointer>
#include <QQuickItem>

class QQuickWindow;

// Reports presses and clicks anywhere in the window outside its own shape,
// by watching the window's mouse events. It never consumes one.
class MInverseMouseArea : public QQuickItem
{
    Q_OBJECT
    // The area's own switch, separate from the item's enabled state.
    Q_PROPERTY(bool enabled READ isAreaEnabled WRITE setAreaEnabled NOTIFY enabledChanged)
public:
    explicit MInverseMouseArea(QQuickItem *parent = nullptr);
    ~MInverseMouseArea() override;

    bool isAreaEnabled() const { return m_enabled; }
    void setAreaEnabled(bool enabled);

signals:
    void pressedOutside(int mouseX, int mouseY);
    void clickedOutside(int mouseX, int mouseY);
    void enabledChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    QPointF mapToRootItem(const QPointF &scenePos) const;
    bool isOnSoftwareInputPanel(const QPointF &scenePos) const;
    void watch(QQuickWindow *window);

    bool m_pressed = false;
    bool m_enabled = true;
    QPointF m_pressScenePos;
    QPointer<QQuickWindow> m_watched;
};
