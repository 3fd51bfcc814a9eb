#include "mdeclarativemousefilter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QQuickWindow>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>

MDeclarativeMouseFilter::MDeclarativeMouseFilter(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
    setAcceptedMouseButtons(Qt::LeftButton);
}

MDeclarativeMouseFilter::~MDeclarativeMouseFilter() = default;

QPointF MDeclarativeMouseFilter::clampToItem(const QPointF &pos) const
{
    return QPointF(std::clamp(pos.x(), 0.0, std::max(0.0, width())),
                   std::clamp(pos.y(), 0.0, std::max(0.0, height())));
}

QPointF MDeclarativeMouseFilter::reportedPosition(const QPointF &clamped) const
{
    if (QQuickItem *p = parentItem())
        return mapToItem(p, clamped);
    return clamped;
}

bool MDeclarativeMouseFilter::emitFiltered(
    void (MDeclarativeMouseFilter::*signal)(MDeclarativeMouseEvent *), const QPointF &pos)
{
    MDeclarativeMouseEvent mouse(pos);
    emit(this->*signal)(&mouse);
    return mouse.isFiltered();
}

// Qt Quick has no "parent handles child events"; the parent gets a copy of
// the event in its own coordinates instead.
bool MDeclarativeMouseFilter::passToParent(QMouseEvent *event)
{
    QQuickItem *p = parentItem();
    if (!p || !window())
        return false;
    QMouseEvent copy(event->type(), mapToItem(p, event->localPos()), event->windowPos(),
                     event->screenPos(), event->button(), event->buttons(), event->modifiers());
    copy.setAccepted(false);
    QCoreApplication::sendEvent(p, &copy);
    return copy.isAccepted();
}

// The stored press goes to the parent item. Qt Quick has no "parent handles
// child events": an ancestor that filters its children's mouse events (a
// Flickable around its content item) would have seen the press on its way to
// the parent, so when the parent itself does not take it, the first such
// ancestor gets it as its own press. Returns the item that took it.
QQuickItem *MDeclarativeMouseFilter::sendStoredPress()
{
    QQuickItem *p = parentItem();
    if (!p || !window() || !m_storedPress)
        return nullptr;
    const QPointF scenePos = p->mapToScene(m_storedPress->localPos());
    for (QQuickItem *target = p; target; target = target->parentItem()) {
        if (target != p && !target->filtersChildMouseEvents())
            continue;
        QMouseEvent press(QEvent::MouseButtonPress, target->mapFromScene(scenePos),
                          m_storedPress->windowPos(), m_storedPress->screenPos(),
                          m_storedPress->button(), m_storedPress->buttons(),
                          m_storedPress->modifiers());
        press.setTimestamp(m_storedPress->timestamp());
        press.setAccepted(false);
        QCoreApplication::sendEvent(target, &press);
        if (press.isAccepted())
            return target;
        if (target != p)
            break;
    }
    return nullptr;
}

void MDeclarativeMouseFilter::stopTimer()
{
    if (m_pressAndHoldTimer != -1) {
        killTimer(m_pressAndHoldTimer);
        m_pressAndHoldTimer = -1;
    }
}

// Qt Quick delivers the second press of a double click as a press and then
// the double click; the filter reports that pair as the double click alone.
// The test is the one the platform integration makes to decide on the double
// click that follows.
bool MDeclarativeMouseFilter::isSecondPressOfDoubleClick(const QMouseEvent *event)
{
    const QStyleHints *hints = QGuiApplication::styleHints();
    const int distance = hints->mouseDoubleClickDistance();
    const bool second = m_lastPressTimestamp != 0 && event->button() == m_lastPressButton
                        && event->timestamp() > m_lastPressTimestamp
                        && event->timestamp() - m_lastPressTimestamp
                               < ulong(hints->mouseDoubleClickInterval())
                        && std::abs(event->screenPos().x() - m_lastPressScreenPos.x()) <= distance
                        && std::abs(event->screenPos().y() - m_lastPressScreenPos.y()) <= distance;
    // A third press starts afresh.
    m_lastPressTimestamp = second ? 0 : event->timestamp();
    m_lastPressButton = event->button();
    m_lastPressScreenPos = event->screenPos();
    return second;
}

void MDeclarativeMouseFilter::mousePressEvent(QMouseEvent *event)
{
    if (isSecondPressOfDoubleClick(event)) {
        // Keep the grab so that the double click and the release come here.
        event->accept();
        return;
    }
    const QPointF clamped = clampToItem(event->localPos());
    const QPointF reported = reportedPosition(clamped);
    m_lastPos = QPoint(int(reported.x()), int(reported.y()));
    m_pressPos = event->localPos();
    setKeepMouseGrab(true);

    QQuickItem *p = parentItem();
    m_storedPress.reset(new QMouseEvent(
        QEvent::MouseButtonPress, p ? mapToItem(p, clamped) : clamped, event->windowPos(),
        event->screenPos(), event->button(), event->buttons(), event->modifiers()));
    m_storedPress->setTimestamp(event->timestamp());
    m_storedPress->setAccepted(false);

    stopTimer();
    m_pressAndHoldTimer = startTimer(PressAndHoldMs);
    if (!emitFiltered(&MDeclarativeMouseFilter::pressed, reported))
        passToParent(event);
    // The filter keeps the grab either way, so the rest of the gesture
    // reaches it and can still be handed over.
    event->accept();
}

void MDeclarativeMouseFilter::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF delta = event->localPos() - m_pressPos;
    const qreal dx = delta.x();
    const qreal dy = delta.y();
    const QPointF clamped = clampToItem(event->localPos());
    const QPointF reported = reportedPosition(clamped);
    m_lastPos = QPoint(int(reported.x()), int(reported.y()));
    event->accept();

    if (m_pressAndHoldTimer != -1) {
        if (dx * dx + dy * dy <= 900)
            return; // still a press, not a drag
        stopTimer();
        if (std::abs(dy) > std::abs(dx)) {
            // A vertical drag is not ours: whoever takes the press takes the
            // rest of the gesture.
            setKeepMouseGrab(false);
            if (window() && parentItem()) {
                if (QQuickItem *taker = sendStoredPress()) {
                    m_handingOver = true;
                    taker->grabMouse();
                    m_handingOver = false;
                    // The move that made it a drag is the taker's first, so
                    // the drag follows the pointer from here on.
                    QMouseEvent move(event->type(), taker->mapFromScene(event->windowPos()),
                                     event->windowPos(), event->screenPos(), event->button(),
                                     event->buttons(), event->modifiers());
                    move.setTimestamp(event->timestamp());
                    QCoreApplication::sendEvent(taker, &move);
                }
                return;
            }
        } else {
            // A horizontal drag stays with the filter: the parent learns of
            // the press, later moves reach it as before and the release still
            // ends in released/finished here.
            emit horizontalDrag();
            if (window() && parentItem() && m_storedPress) {
                sendStoredPress();
                return;
            }
        }
        QMouseEvent bounded(event->type(), clamped, event->windowPos(), event->screenPos(),
                            event->button(), event->buttons(), event->modifiers());
        passToParent(&bounded);
        return;
    }
    if (!emitFiltered(&MDeclarativeMouseFilter::mousePositionChanged, reported)) {
        QMouseEvent bounded(event->type(), clamped, event->windowPos(), event->screenPos(),
                            event->button(), event->buttons(), event->modifiers());
        passToParent(&bounded);
    }
}

void MDeclarativeMouseFilter::mouseReleaseEvent(QMouseEvent *event)
{
    stopTimer();
    const QPointF clamped = clampToItem(event->localPos());
    event->accept();
    if (!emitFiltered(&MDeclarativeMouseFilter::released, reportedPosition(clamped))) {
        QMouseEvent bounded(event->type(), clamped, event->windowPos(), event->screenPos(),
                            event->button(), event->buttons(), event->modifiers());
        passToParent(&bounded);
    }
    emit finished();
}

void MDeclarativeMouseFilter::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPointF clamped = clampToItem(event->localPos());
    event->accept();
    if (!emitFiltered(&MDeclarativeMouseFilter::doubleClicked, reportedPosition(clamped))) {
        QMouseEvent bounded(event->type(), clamped, event->windowPos(), event->screenPos(),
                            event->button(), event->buttons(), event->modifiers());
        passToParent(&bounded);
    }
}

void MDeclarativeMouseFilter::mouseUngrabEvent()
{
    stopTimer();
    if (!m_handingOver)
        setKeepMouseGrab(true);
}

void MDeclarativeMouseFilter::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_pressAndHoldTimer || m_pressAndHoldTimer == -1)
        return;
    stopTimer();
    emitFiltered(&MDeclarativeMouseFilter::pressAndHold, QPointF(m_lastPos));
}

void MDeclarativeMouseFilter::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemParentHasChanged || change == ItemSceneChange)
        setKeepMouseGrab(true);
    QQuickItem::itemChange(change, value);
}
