#pragma once

#include <QQuickItem>

// Pixel position and length of a scroll-bar handle from the view's ratios.
// The handle shrinks by any overshoot at either end, never below minSize,
// and never starts before 0 or after maxPosition - minSize.
class MScrollDecoratorSizer : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(
        qreal positionRatio READ positionRatio WRITE setPositionRatio NOTIFY positionRatioChanged)
    Q_PROPERTY(qreal sizeRatio READ sizeRatio WRITE setSizeRatio NOTIFY sizeRatioChanged)
    Q_PROPERTY(qreal maxPosition READ maxPosition WRITE setMaxPosition NOTIFY maxPositionChanged)
    Q_PROPERTY(qreal minSize READ minSize WRITE setMinSize NOTIFY minSizeChanged)
    Q_PROPERTY(int position READ position NOTIFY positionChanged)
    Q_PROPERTY(int size READ size NOTIFY sizeChanged)
public:
    explicit MScrollDecoratorSizer(QQuickItem *parent = nullptr) : QQuickItem(parent) {}

    qreal positionRatio() const { return m_positionRatio; }
    qreal sizeRatio() const { return m_sizeRatio; }
    qreal maxPosition() const { return m_maxPosition; }
    qreal minSize() const { return m_minSize; }
    int position() const { return m_position; }
    int size() const { return m_size; }

    void setPositionRatio(qreal value);
    void setSizeRatio(qreal value);
    void setMaxPosition(qreal value);
    void setMinSize(qreal value);

signals:
    void positionRatioChanged();
    void sizeRatioChanged();
    void maxPositionChanged();
    void minSizeChanged();
    void positionChanged();
    void sizeChanged();

private:
    void recompute();

    double m_positionRatio = 0;
    double m_sizeRatio = 0;
    double m_maxPosition = 0;
    double m_minSize = 0;
    int m_position = 0;
    int m_size = 0;
};
