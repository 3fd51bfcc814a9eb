#include "rangemodel.h"

#include <QtGlobal>

class QRangeModelPrivate
{
public:
    explicit QRangeModelPrivate(QRangeModel *q) : q(q) {}
    virtual ~QRangeModelPrivate() = default;

    qreal positionAtMinimum = 0;
    qreal positionAtMaximum = 0;
    qreal minimum = 0;
    qreal maximum = 99;
    qreal stepSize = 0;
    qreal rawPosition = 0;
    qreal rawValue = 0;
    qreal pendingPosition = 0;
    bool building = false;
    bool positionPending = false;
    uint inverted : 1;
    QRangeModel *q;

    qreal start() const { return inverted ? positionAtMaximum : positionAtMinimum; }
    qreal end() const { return inverted ? positionAtMinimum : positionAtMaximum; }

    qreal mapValueToPosition(qreal v) const
    {
        const qreal range = maximum - minimum;
        if (range == 0)
            return start();
        const qreal k = (end() - start()) / range;
        return start() + (v - minimum) * k;
    }

    qreal mapPositionToValue(qreal p) const
    {
        const qreal span = end() - start();
        if (span == 0)
            return minimum;
        const qreal k = (maximum - minimum) / span;
        return minimum + (p - start()) * k;
    }

    qreal snapValue(qreal v) const
    {
        if (stepSize == 0) {
            const qreal t = v > maximum ? maximum : v;
            return t > minimum ? t : minimum;
        }
        const int n = int((v - minimum) / stepSize);
        if (n < 0)
            return minimum;
        qreal l = n * stepSize + minimum;
        qreal r = (n + 1) * stepSize + minimum;
        if (l > maximum)
            l = maximum;
        if (r > maximum)
            r = maximum;
        return v <= (l + r) * 0.5 ? l : r;
    }

    qreal snapPosition(qreal p) const
    {
        const qreal s0 = start();
        const qreal e0 = end();
        const qreal range = maximum - minimum;
        const qreal ratio = range == 0 ? 0 : (e0 - s0) / range;
        const qreal s = stepSize * ratio;
        if (s == 0) {
            if (s0 < e0) {
                const qreal t = e0 < p ? e0 : p;
                return s0 < t ? t : s0;
            }
            const qreal t = p > s0 ? s0 : p;
            return e0 < t ? t : e0;
        }
        const int n = int((p - s0) / s);
        if (n < 0)
            return s0;
        qreal l = n * s + s0;
        qreal r = (n + 1) * s + s0;
        if (s0 < e0) {
            if (l > e0)
                l = e0;
            if (r > e0)
                r = e0;
        } else {
            if (l < e0)
                l = e0;
            if (r < e0)
                r = e0;
        }
        return qAbs(l - p) <= qAbs(r - p) ? l : r;
    }

    qreal publicValue() const { return snapValue(rawValue); }
    qreal publicPosition() const { return snapPosition(rawPosition); }

    void notifyValueAndPosition(qreal oldValue, qreal oldPosition)
    {
        const qreal newValue = publicValue();
        const qreal newPosition = publicPosition();
        if (!qFuzzyCompare(newValue, oldValue))
            emit q->valueChanged(newValue);
        if (!qFuzzyCompare(newPosition, oldPosition))
            emit q->positionChanged(newPosition);
    }

    void applyValueRange(qreal a, qreal b)
    {
        const bool minChanged = !qFuzzyCompare(a, minimum);
        const bool maxChanged = !qFuzzyCompare(b, maximum);
        if (!minChanged && !maxChanged)
            return;
        const qreal oldValue = publicValue();
        const qreal oldPosition = publicPosition();
        const qreal oldMaximum = maximum;
        minimum = a;
        maximum = a < b ? b : a;
        rawPosition = mapValueToPosition(rawValue);
        if (minChanged)
            emit q->minimumChanged(minimum);
        // A minimum written above the maximum drags the maximum along; that
        // is a change of the maximum too, and bindings on it must hear of it.
        if (maxChanged || !qFuzzyCompare(maximum, oldMaximum))
            emit q->maximumChanged(maximum);
        notifyValueAndPosition(oldValue, oldPosition);
    }

    void applyPositionRange(qreal a, qreal b)
    {
        const bool minChanged = !qFuzzyCompare(a, positionAtMinimum);
        const bool maxChanged = !qFuzzyCompare(b, positionAtMaximum);
        if (!minChanged && !maxChanged)
            return;
        const qreal oldPosition = publicPosition();
        positionAtMinimum = a;
        positionAtMaximum = b;
        rawPosition = mapValueToPosition(rawValue);
        if (minChanged)
            emit q->positionAtMinimumChanged(a);
        if (maxChanged)
            emit q->positionAtMaximumChanged(b);
        notifyValueAndPosition(publicValue(), oldPosition);
    }
};

QRangeModel::QRangeModel(QObject *parent) : QObject(parent), d_ptr(new QRangeModelPrivate(this))
{
    d_ptr->inverted = false;
}

QRangeModel::~QRangeModel() = default;

qreal QRangeModel::value() const
{
    return d_ptr->publicValue();
}

void QRangeModel::setValue(qreal value)
{
    QRangeModelPrivate *d = d_ptr.data();
    if (qFuzzyCompare(value, d->rawValue))
        return;
    const qreal oldValue = d->publicValue();
    const qreal oldPosition = d->publicPosition();
    d->rawValue = value;
    d->rawPosition = d->mapValueToPosition(value);
    d->notifyValueAndPosition(oldValue, oldPosition);
}

qreal QRangeModel::position() const
{
    return d_ptr->publicPosition();
}

void QRangeModel::classBegin()
{
    d_ptr->building = true;
}

void QRangeModel::componentComplete()
{
    QRangeModelPrivate *d = d_ptr.data();
    d->building = false;
    if (d->positionPending) {
        d->positionPending = false;
        setPosition(d->pendingPosition);
    }
}

void QRangeModel::setPosition(qreal position)
{
    QRangeModelPrivate *d = d_ptr.data();
    if (d->building) {
        d->pendingPosition = position;
        d->positionPending = true;
        return;
    }
    if (qFuzzyCompare(position, d->rawPosition))
        return;
    const qreal oldValue = d->publicValue();
    const qreal oldPosition = d->publicPosition();
    d->rawPosition = position;
    d->rawValue = d->mapPositionToValue(position);
    d->notifyValueAndPosition(oldValue, oldPosition);
}

qreal QRangeModel::minimum() const
{
    return d_ptr->minimum;
}

void QRangeModel::setMinimum(qreal min)
{
    d_ptr->applyValueRange(min, d_ptr->maximum);
}

qreal QRangeModel::maximum() const
{
    return d_ptr->maximum;
}

void QRangeModel::setMaximum(qreal max)
{
    d_ptr->applyValueRange(qMin(max, d_ptr->minimum), max);
}

void QRangeModel::setRange(qreal min, qreal max)
{
    d_ptr->applyValueRange(min, max);
}

qreal QRangeModel::stepSize() const
{
    return d_ptr->stepSize;
}

void QRangeModel::setStepSize(qreal stepSize)
{
    QRangeModelPrivate *d = d_ptr.data();
    const qreal s = stepSize > 0 ? stepSize : 0; // NaN fails the test too
    if (qFuzzyCompare(s, d->stepSize))
        return;
    const qreal oldValue = d->publicValue();
    const qreal oldPosition = d->publicPosition();
    d->stepSize = s;
    emit stepSizeChanged(s);
    d->notifyValueAndPosition(oldValue, oldPosition);
}

qreal QRangeModel::positionAtMinimum() const
{
    return d_ptr->positionAtMinimum;
}

void QRangeModel::setPositionAtMinimum(qreal min)
{
    d_ptr->applyPositionRange(min, d_ptr->positionAtMaximum);
}

qreal QRangeModel::positionAtMaximum() const
{
    return d_ptr->positionAtMaximum;
}

void QRangeModel::setPositionAtMaximum(qreal max)
{
    d_ptr->applyPositionRange(d_ptr->positionAtMinimum, max);
}

void QRangeModel::setPositionRange(qreal min, qreal max)
{
    d_ptr->applyPositionRange(min, max);
}

bool QRangeModel::inverted() const
{
    return d_ptr->inverted;
}

void QRangeModel::setInverted(bool inverted)
{
    QRangeModelPrivate *d = d_ptr.data();
    if (bool(d->inverted) == inverted)
        return;
    d->inverted = inverted;
    emit invertedChanged(inverted);
    setPosition(d->mapValueToPosition(d->rawValue));
}

qreal QRangeModel::valueForPosition(qreal position) const
{
    return d_ptr->snapValue(d_ptr->mapPositionToValue(position));
}

qreal QRangeModel::positionForValue(qreal value) const
{
    return d_ptr->snapPosition(d_ptr->mapValueToPosition(value));
}

void QRangeModel::toMinimum()
{
    setValue(d_ptr->minimum);
}

void QRangeModel::toMaximum()
{
    setValue(d_ptr->maximum);
}
