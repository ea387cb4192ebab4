/*
 * Limits progress values and turns them into whole percentages; the percentage functions build on
 * the clamp, so a NaN shows as 0%.
 */
#include "ReadingProgress.h"

#include <algorithm>
#include <cmath>

namespace quillmere::ReadingProgress {

double clamped(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    if (value > 1)
        return 1;
    return value;
}

int wholePercent(double fraction)
{
    return int(std::round(clamped(fraction) * 100));
}

QString percentText(double fraction)
{
    return QString::number(wholePercent(fraction)) + u'%';
}

double progress(qint64 location, qint64 totalLocations)
{
    if (totalLocations <= 0)
        return 0;
    // The last page gives exactly 1: location 9 of 10 is (9 + 1) / 10.
    const qint64 index = std::clamp<qint64>(location, 0, totalLocations - 1);
    return double(index + 1) / double(totalLocations);
}

} // namespace quillmere::ReadingProgress
