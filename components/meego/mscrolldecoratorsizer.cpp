#include "mscrolldecoratorsizer.h"

#define ZK_SIZER_SETTER(setter, field, signal)                                                     \
    void MScrollDecoratorSizer::setter(qreal value)                                                \
    {                                                                                              \
        if (field == value)                                                                        \
            return;                                                                                \
        field = value;                                                                             \
        emit signal();                                                                             \
        recompute();                                                                               \
    }

ZK_SIZER_SETTER(setPositionRatio, m_positionRatio, positionRatioChanged)
ZK_SIZER_SETTER(setSizeRatio, m_sizeRatio, sizeRatioChanged)
ZK_SIZER_SETTER(setMaxPosition, m_maxPosition, maxPositionChanged)
ZK_SIZER_SETTER(setMinSize, m_minSize, minSizeChanged)

void MScrollDecoratorSizer::recompute()
{
    const double pr = m_positionRatio, sr = m_sizeRatio, mp = m_maxPosition, ms = m_minSize;
    const double added = sr * mp < ms ? ms - sr * mp : 0; // what the minimum size adds
    const double track = mp - added;
    const double start = pr * track;
    const double end = added + track * (pr + sr);
    const double before = start < 0 ? -start : 0;
    const double past = end > mp ? end - mp : 0;
    double p1 = start + before;
    if (p1 + ms > mp)
        p1 = mp - ms;
    const int position = int(p1);
    double length = end - before - past - position;
    if (ms > length)
        length = ms;
    const int size = int(length);

    if (position != m_position) {
        m_position = position;
        emit positionChanged();
    }
    if (size != m_size) {
        m_size = size;
        emit sizeChanged();
    }
}
