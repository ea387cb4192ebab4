/*
 * Turns a reading fraction into a whole percentage: 0.375 gives 37.5, rounded to 38 and shown as
 * "38%".
 */
#include "WholePercent.h"

#include "ReadingProgress.h"

#include <cmath>

namespace quillmere {

qint64 wholePercent(double fraction)
{
    return qint64(std::round(ReadingProgress::clamped(fraction) * 100.0));
}

QString wholePercentText(double fraction)
{
    return QString::number(wholePercent(fraction)) + u'%';
}

} // namespace quillmere
