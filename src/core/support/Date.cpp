/*
 * Converts between Date and the system clock or QDateTime, going through Unix seconds each way.
 */
#include "Date.h"

#include <chrono>
#include <cmath>

namespace quillmere {

Date Date::now()
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return fromUnixSeconds(double(micros) / 1e6);
}

Date Date::fromDateTime(const QDateTime &dateTime)
{
    return fromUnixSeconds(double(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Date::toDateTime() const
{
    // Rounds because a fraction such as 0.001 is inexact in a double, and truncation could lose a
    // millisecond.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(unixSeconds() * 1000.0)));
}

size_t qHash(Date date, size_t seed) noexcept
{
    const double s = date.secondsSinceReferenceDate();
    // 0.0 and -0.0 compare equal, so they must hash alike.
    return ::qHash(s == 0 ? 0.0 : s, seed);
}

} // namespace quillmere
