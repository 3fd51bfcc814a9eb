#include "mdeclarativemousefilter.h"

#include <QCoreApplication>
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

void MDeclarativeMouseFilter::handOverToParent()
{
    QQuickItem *p = parentItem();
    QQuickWindow *w = window();
    if (!p || !w || !m_storedPress)
        return;
    QMouseEvent press(m_storedPress->type(), m_storedPress->localPos(), m_storedPress->windowPos(),
                      m_storedPress->screenPos(), m_storedPress->button(), m_storedPress->buttons(),
                      m_storedPress->modifiers());
    press.setAccepted(false);
    QCoreApplication::sendEvent(p, &press);
    // The parent takes over the rest of the drag; losing the grab this way
    // must not restore the flag that a vertical drag has just cleared.
    if (press.isAccepted()) {
        m_handingOver = true;
        p->grabMouse();
        m_handingOver = false;
    }
}

void MDeclarativeMouseFilter::stopTimer()
{
    if (m_pressAndHoldTimer != -1) {
        killTimer(m_pressAndHoldTimer);
        m_pressAndHoldTimer = -1;
    }
}

void MDeclarativeMouseFilter::mousePressEvent(QMouseEvent *event)
{
    const QPointF clamped = clampToItem(event->localPos());
    const QPointF reported = reportedPosition(clamped);
    m_lastPos = QPoint(int(reported.x()), int(reported.y()));
    m_pressPos = event->localPos();
    setKeepMouseGrab(true);

    QQuickItem *p = parentItem();
    m_storedPress.reset(new QMouseEvent(
        QEvent::MouseButtonPress, p ? mapToItem(p, clamped) : clamped, event->windowPos(),
        event->screenPos(), event->button(), event->buttons(), event->modifiers()));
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
            setKeepMouseGrab(false);
        } else {
            emit horizontalDrag();
        }
        if (window() && parentItem() && m_storedPress) {
            handOverToParent();
            return;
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
