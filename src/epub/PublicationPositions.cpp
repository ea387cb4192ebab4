/*
 * Lays the resources of the reading order end to end on a scale of whole units and converts
 * between a place in one resource and a place in the book. The constructor builds two parallel
 * lists, weights and running starts, and their total; the other methods only read them. Going to
 * the book adds a fraction of a weight to a start; locate undoes that with a binary search over
 * the starts.
 */
#include "PublicationPositions.h"

#include "EntryPath.h"
#include "Publication.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

double clampedFraction(double value)
{
    // NaN would pass through std::clamp unchanged, so it and the infinities become 0 first.
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

} // namespace

PublicationPositions::PublicationPositions(const QList<qint64> &compressedSizes)
{
    m_weights.reserve(compressedSizes.size());
    m_starts.reserve(compressedSizes.size());
    for (const qint64 size : compressedSizes) {
        // Rounds up: 1024 bytes weigh 1 unit, 1025 weigh 2. No weight is ever 0, which keeps the
        // starts strictly rising and lets locate divide by a weight.
        const qint64 units = size > 0 ? (size + unitBytes - 1) / unitBytes : 1;
        m_starts << m_total;
        m_weights << std::max<qint64>(1, units);
        m_total += m_weights.last();
    }
}

PublicationPositions PublicationPositions::of(const Publication &publication)
{
    QList<qint64> sizes;
    for (const Link &link : publication.readingOrder()) {
        const auto name = entrypath::entryForHref(link.href);
        const auto entry = name ? publication.archive().entry(*name) : std::nullopt;
        // A missing entry still adds a size, so indexes here stay those of the reading order.
        sizes << (entry ? entry->compressedSize : 0);
    }
    return PublicationPositions(sizes);
}

qint64 PublicationPositions::weight(qsizetype index) const
{
    return index >= 0 && index < m_weights.size() ? m_weights.at(index) : 0;
}

double PublicationPositions::start(qsizetype index) const
{
    if (m_total <= 0 || index < 0)
        return 0;
    if (index >= m_starts.size())
        return 1;
    return double(m_starts.at(index)) / double(m_total);
}

double PublicationPositions::totalProgression(qsizetype index, double progression) const
{
    if (m_total <= 0 || index < 0)
        return 0;
    if (index >= m_weights.size())
        return 1;
    const double units
        = double(m_starts.at(index)) + clampedFraction(progression) * double(m_weights.at(index));
    return std::min(1.0, units / double(m_total));
}

qint64 PublicationPositions::position(qsizetype index, double progression) const
{
    if (m_total <= 0)
        return 1;
    index = std::clamp<qsizetype>(index, 0, m_weights.size() - 1);
    const double units
        = double(m_starts.at(index)) + clampedFraction(progression) * double(m_weights.at(index));
    // With weights 2 and 3, halfway through index 1 is 2 + 1.5 = 3.5 units, position 4. The very
    // end gives 5 + 1, which the clamp brings back to 5.
    return std::clamp<qint64>(qint64(std::floor(units)) + 1, 1, m_total);
}

std::optional<PublicationPositions::Place> PublicationPositions::locate(
    double totalProgression) const
{
    if (m_weights.isEmpty())
        return std::nullopt;
    const double units = clampedFraction(totalProgression) * double(m_total);
    // The last resource that starts at or before the place; the very end is inside the last one.
    auto after = std::upper_bound(m_starts.begin(), m_starts.end(), units,
        [](double value, qint64 start) { return value < double(start); });
    // With starts 0 and 2 and a total of 5, 0.4 is 2 units: both starts are passed, so the place
    // is index 1 at progression 0.
    const qsizetype index = std::max<qsizetype>(0, (after - m_starts.begin()) - 1);
    const double inside = (units - double(m_starts.at(index))) / double(m_weights.at(index));
    return Place{ index, std::clamp(inside, 0.0, 1.0) };
}

} // namespace quillmere
