#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QScopedPointer>

class QRangeModelPrivate;

// The arithmetic behind sliders and scroll bars: a value in a value range
// and the matching handle position in a position range, with an optional
// step and inversion. Value and position are derived on every read, so a
// value written outside the range reappears when the range widens.
class QRangeModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY valueChanged USER true)
    Q_PROPERTY(qreal minimumValue READ minimum WRITE setMinimum NOTIFY minimumChanged)
    Q_PROPERTY(qreal maximumValue READ maximum WRITE setMaximum NOTIFY maximumChanged)
    Q_PROPERTY(qreal stepSize READ stepSize WRITE setStepSize NOTIFY stepSizeChanged)
    Q_PROPERTY(qreal position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(qreal positionAtMinimum READ positionAtMinimum WRITE setPositionAtMinimum NOTIFY
                   positionAtMinimumChanged)
    Q_PROPERTY(qreal positionAtMaximum READ positionAtMaximum WRITE setPositionAtMaximum NOTIFY
                   positionAtMaximumChanged)
    Q_PROPERTY(bool inverted READ inverted WRITE setInverted NOTIFY invertedChanged)
public:
    explicit QRangeModel(QObject *parent = nullptr);
    ~QRangeModel() override;

    qreal value() const;
    qreal minimum() const;
    void setMinimum(qreal min);
    qreal maximum() const;
    void setMaximum(qreal max);
    void setRange(qreal min, qreal max);
    qreal stepSize() const;
    void setStepSize(qreal stepSize);
    qreal position() const;
    qreal positionAtMinimum() const;
    void setPositionAtMinimum(qreal min);
    qreal positionAtMaximum() const;
    void setPositionAtMaximum(qreal max);
    void setPositionRange(qreal min, qreal max);
    bool inverted() const;
    void setInverted(bool inverted);

    // QML assigns literal properties in no set order; a position written
    // while the object is being built waits for the position range.
    void classBegin() override;
    void componentComplete() override;

    Q_INVOKABLE qreal valueForPosition(qreal position) const;
    Q_INVOKABLE qreal positionForValue(qreal value) const;

public slots:
    void toMinimum();
    void toMaximum();
    void setValue(qreal value);
    void setPosition(qreal position);

signals:
    void valueChanged(qreal value);
    void positionChanged(qreal position);
    void stepSizeChanged(qreal stepSize);
    void invertedChanged(bool inverted);
    void minimumChanged(qreal min);
    void maximumChanged(qreal max);
    void positionAtMinimumChanged(qreal min);
    void positionAtMaximumChanged(qreal max);

private:
    friend class QRangeModelPrivate;
    QScopedPointer<QRangeModelPrivate> d_ptr;
};
