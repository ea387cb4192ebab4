/*
 * Wraps a double count of seconds in a value type that can be compared, hashed and shifted, with
 * conversions to and from Unix time.
 */
#pragma once

#include <QDateTime>
#include <QHashFunctions>

#include <compare>

namespace quillmere {

// A point in time as seconds since 2001-01-01 00:00:00 UTC, the form stored in JSON.
class Date
{
public:
    // Unix time of the reference date: Date(0) gives unixSeconds() 978307200, and Unix time 0 is
    // stored as -978307200.
    static constexpr double unixOffset = 978307200.0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReferenceDate)
        : m_seconds(secondsSinceReferenceDate)
    {
    }

    static Date now();
    static Date fromUnixSeconds(double seconds) { return Date(seconds - unixOffset); }
    static Date fromDateTime(const QDateTime &dateTime);

    constexpr double secondsSinceReferenceDate() const { return m_seconds; }
    double unixSeconds() const { return m_seconds + unixOffset; }
    QDateTime toDateTime() const;
    Date addingSeconds(double seconds) const { return Date(m_seconds + seconds); }

    friend constexpr bool operator==(Date a, Date b) { return a.m_seconds == b.m_seconds; }
    // Partial because the double may be NaN, which is unordered against everything and unequal
    // even to itself.
    friend constexpr std::partial_ordering operator<=>(Date a, Date b)
    {
        return a.m_seconds <=> b.m_seconds;
    }

private:
    double m_seconds = 0;
};

// Must agree with operator==: equal dates need equal hashes.
size_t qHash(Date date, size_t seed = 0) noexcept;

} // namespace quillmere
