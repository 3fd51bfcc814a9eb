#include "wheelarea.h"

#include <QWheelEvent>

static qreal clamped(qreal v, qreal minimum, qreal maximum)
{
    if (v > maximum)
        return maximum;
    if (v < minimum)
        return minimum;
    return v;
}

QWheelArea::QWheelArea(QQuickItem *parent) : QQuickItem(parent) {}

void QWheelArea::setHorizontalValue(qreal v)
{
    m_horizontalValue = isComponentComplete()
                            ? clamped(v, m_horizontalMinimumValue, m_horizontalMaximumValue)
                            : v;
    m_horizontalValueWritten = true;
    emit horizontalValueChanged();
}

void QWheelArea::setVerticalValue(qreal v)
{
    m_verticalValue = isComponentComplete()
                          ? clamped(v, m_verticalMinimumValue, m_verticalMaximumValue)
                          : v;
    m_verticalValueWritten = true;
    emit verticalValueChanged();
}

void QWheelArea::componentComplete()
{
    QQuickItem::componentComplete();
    // Only what was written is clamped: a bound alone never moves a value.
    if (m_horizontalValueWritten) {
        const qreal v = clamped(m_horizontalValue, m_horizontalMinimumValue, m_horizontalMaximumValue);
        if (v != m_horizontalValue)
            setHorizontalValue(v);
    }
    if (m_verticalValueWritten) {
        const qreal v = clamped(m_verticalValue, m_verticalMinimumValue, m_verticalMaximumValue);
        if (v != m_verticalValue)
            setVerticalValue(v);
    }
}

void QWheelArea::setVerticalDelta(qreal d)
{
    m_verticalDelta = d / 15;
    setVerticalValue(m_verticalValue - m_verticalDelta);
    emit verticalWheelMoved();
}

void QWheelArea::setHorizontalDelta(qreal d)
{
    m_horizontalDelta = d / 15;
    setHorizontalValue(m_horizontalValue - m_horizontalDelta);
    emit horizontalWheelMoved();
}

bool QWheelArea::event(QEvent *e)
{
    if (e->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(e);
        // The dominant direction decides the orientation, as the old
        // single-delta wheel events did.
        const QPoint angle = wheel->angleDelta();
        if (qAbs(angle.x()) > qAbs(angle.y()))
            setHorizontalDelta(angle.x());
        else
            setVerticalDelta(angle.y());
        e->accept();
        return true;
    }
    return QQuickItem::event(e);
}
