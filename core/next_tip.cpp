#include "core/next_tip.h"

#include <QDateTime>

#include <climits>
#include <cmath>

namespace quenrith {

qint32 nextRandomIndex(float r, qint32 count)
{
    const double pick = std::floor(double(r) * double(count) + 1.0);
    // r below 1 keeps the pick within 1..count; the clamp only guards a
    // source that breaks that promise.
    if (count < 1 || pick < 1.0)
        return 1;
    return pick > double(count) ? count : qint32(pick);
}

qint32 nextOrderedIndex(qint32 current, qint32 count)
{
    const qint64 next = qint64(current) + 1;
    if (next > count || next > INT_MAX)
        return 1;
    if (count > 0 && next < 1)
        return 1;
    return qint32(next);
}

qint32 displayIndex(qint32 index, qint32 count)
{
    return (index >= 1 && index <= count) ? index : 1;
}

void TipRandom::seedFromClock()
{
    m_engine.seed(quint32(QDateTime::currentMSecsSinceEpoch()));
}

float TipRandom::next()
{
    if (m_override)
        return m_override();
    // 24 random bits: every float in [0, 1) a multiple of 2^-24, equally likely.
    return float(m_engine() >> 8) * 0x1p-24f;
}

} // namespace quenrith
