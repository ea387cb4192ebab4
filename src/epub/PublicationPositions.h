#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

namespace quillmere {

class Publication;

// Where each resource of the reading order lies in the whole book. A resource weighs one unit
// per started KiB of its compressed entry (at least one), so the book's progression is
// continuous across resources and is exactly 1 at the end of the last one.
class PublicationPositions
{
public:
    static constexpr qint64 unitBytes = 1024;

    // By compressed sizes, in reading order; a missing or negative size weighs one unit.
    explicit PublicationPositions(const QList<qint64> &compressedSizes = {});
    static PublicationPositions of(const Publication &publication);

    qsizetype count() const { return m_weights.size(); }
    qint64 weight(qsizetype index) const;
    qint64 totalWeight() const { return m_total; }
    // Where resource `index` starts, as a fraction of the book.
    double start(qsizetype index) const;

    // The book's progression at `progression` (clamped to 0...1) inside resource `index`.
    double totalProgression(qsizetype index, double progression) const;
    // The 1-based unit the location falls in, 1...totalWeight.
    qint64 position(qsizetype index, double progression) const;

    struct Place
    {
        qsizetype index = 0;
        double progression = 0;

        friend bool operator==(const Place &, const Place &) = default;
    };
    // The resource whose span holds `totalProgression` (clamped; not finite gives 0) and the
    // progression inside it; nothing for a book without resources.
    std::optional<Place> locate(double totalProgression) const;

private:
    QList<qint64> m_weights;
    QList<qint64> m_starts;
    qint64 m_total = 0;
};

} // namespace quillmere
