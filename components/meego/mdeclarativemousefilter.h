#pragma once

#include <QMouseEvent>
#include <QPoint>
#include <QPointF>
#include <QQuickItem>
#include <QScopedPointer>

// What the filter's signals carry. Built for one emission and deleted right
// after, so handlers must not keep it.
class MDeclarativeMouseEvent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int x READ x)
    Q_PROPERTY(int y READ y)
    Q_PROPERTY(bool filtered READ isFiltered WRITE setFiltered)
public:
    MDeclarativeMouseEvent() = default;
    explicit MDeclarativeMouseEvent(const QPointF &pos) : m_x(int(pos.x())), m_y(int(pos.y())) {}

    int x() const { return m_x; }
    int y() const { return m_y; }
    bool isFiltered() const { return m_filtered; }
    void setFiltered(bool filtered) { m_filtered = filtered; }

private:
    int m_x = 0;
    int m_y = 0;
    bool m_filtered = false;
};

// Reports the mouse on its area in its parent's coordinates, lets handlers
// consume each event and hands a drag over to the parent item once it is
// clearly a drag. What no handler consumes goes on to the parent item.
class MDeclarativeMouseFilter : public QQuickItem
{
    Q_OBJECT
public:
    explicit MDeclarativeMouseFilter(QQuickItem *parent = nullptr);
    ~MDeclarativeMouseFilter() override;

    static constexpr int PressAndHoldMs = 800;

signals:
    void mousePositionChanged(MDeclarativeMouseEvent *mouse);
    void pressed(MDeclarativeMouseEvent *mouse);
    void pressAndHold(MDeclarativeMouseEvent *mouse);
    void released(MDeclarativeMouseEvent *mouse);
    void finished();
    void horizontalDrag();
    void doubleClicked(MDeclarativeMouseEvent *mouse);

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    QPointF clampToItem(const QPointF &pos) const;
    QPointF reportedPosition(const QPointF &clamped) const;
    bool emitFiltered(void (MDeclarativeMouseFilter::*signal)(MDeclarativeMouseEvent *),
                      const QPointF &pos);
    bool passToParent(QMouseEvent *event);
    QQuickItem *sendStoredPress();
    bool isSecondPressOfDoubleClick(const QMouseEvent *event);
    void stopTimer();

    int m_pressAndHoldTimer = -1;
    QScopedPointer<QMouseEvent> m_storedPress; // in the parent's coordinates
    QPoint m_lastPos;
    QPointF m_pressPos; // unbounded, in our own coordinates
    bool m_handingOver = false;
    ulong m_lastPressTimestamp = 0;
    Qt::MouseButton m_lastPressButton = Qt::NoButton;
    QPointF m_lastPressScreenPos;
};
