#pragma once

#include <QQuickItem>

// Turns mouse-wheel steps over the item into two scroll positions, each kept
// inside a range set from QML. A positive wheel step lowers the value.
class QWheelArea : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(
        qreal verticalDelta READ verticalDelta WRITE setVerticalDelta NOTIFY verticalWheelMoved)
    Q_PROPERTY(qreal horizontalDelta READ horizontalDelta WRITE setHorizontalDelta NOTIFY
                   horizontalWheelMoved)
    Q_PROPERTY(
        qreal horizontalMinimumValue READ horizontalMinimumValue WRITE setHorizontalMinimumValue)
    Q_PROPERTY(
        qreal horizontalMaximumValue READ horizontalMaximumValue WRITE setHorizontalMaximumValue)
    Q_PROPERTY(qreal verticalMinimumValue READ verticalMinimumValue WRITE setVerticalMinimumValue)
    Q_PROPERTY(qreal verticalMaximumValue READ verticalMaximumValue WRITE setVerticalMaximumValue)
    Q_PROPERTY(qreal horizontalValue READ horizontalValue WRITE setHorizontalValue)
    Q_PROPERTY(qreal verticalValue READ verticalValue WRITE setVerticalValue)
public:
    explicit QWheelArea(QQuickItem *parent = nullptr);

    qreal horizontalMinimumValue() const { return m_horizontalMinimumValue; }
    void setHorizontalMinimumValue(qreal v) { m_horizontalMinimumValue = v; }
    qreal horizontalMaximumValue() const { return m_horizontalMaximumValue; }
    void setHorizontalMaximumValue(qreal v) { m_horizontalMaximumValue = v; }
    qreal verticalMinimumValue() const { return m_verticalMinimumValue; }
    void setVerticalMinimumValue(qreal v) { m_verticalMinimumValue = v; }
    qreal verticalMaximumValue() const { return m_verticalMaximumValue; }
    void setVerticalMaximumValue(qreal v) { m_verticalMaximumValue = v; }

    qreal horizontalValue() const { return m_horizontalValue; }
    void setHorizontalValue(qreal v);
    qreal verticalValue() const { return m_verticalValue; }
    void setVerticalValue(qreal v);

    qreal verticalDelta() const { return m_verticalDelta; }
    void setVerticalDelta(qreal d);
    qreal horizontalDelta() const { return m_horizontalDelta; }
    void setHorizontalDelta(qreal d);

signals:
    void verticalValueChanged();
    void horizontalValueChanged();
    void verticalWheelMoved();
    void horizontalWheelMoved();

protected:
    bool event(QEvent *e) override;
    // QML assigns literal properties in no set order: values written while
    // the item is being built are kept as written and clamped once all the
    // bounds are in.
    void componentComplete() override;

private:
    qreal m_horizontalMinimumValue = 0;
    qreal m_horizontalMaximumValue = 0;
    qreal m_verticalMinimumValue = 0;
    qreal m_verticalMaximumValue = 0;
    qreal m_horizontalValue = 0;
    qreal m_verticalValue = 0;
    qreal m_verticalDelta = 0;
    qreal m_horizontalDelta = 0;
    bool m_horizontalValueWritten = false;
    bool m_verticalValueWritten = false;
};
