#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

namespace quillmere {

struct PdfPageText;

// Characters of a document chosen by the user or found by a search: ordered (page, from, to)
// ranges of page text, with the text and one rectangle per line per page, in page space.
class PdfSelection
{
public:
    struct Range
    {
        int page = 0;
        int from = 0; // first character
        int to = 0; // one past the last

        friend bool operator==(const Range &, const Range &) = default;
    };
    struct Line
    {
        int page = 0;
        QRectF bounds; // page space, origin at the bottom left

        friend bool operator==(const Line &, const Line &) = default;
    };
    // The text of a page; null for a page the document does not have.
    using TextLookup = std::function<const PdfPageText *(int page)>;

    PdfSelection() = default;
    // Ranges cut to their pages' text; empty ranges are dropped.
    PdfSelection(const QList<Range> &ranges, const TextLookup &lookup);

    // What lies between two places, in whichever order they were given.
    static PdfSelection between(int pageA, const QPointF &pointA, int pageB, const QPointF &pointB,
        const TextLookup &lookup);

    bool isEmpty() const { return m_ranges.isEmpty(); }
    const QList<Range> &ranges() const { return m_ranges; }
    // Pages the selection spans, first one first.
    QList<int> pages() const;
    const QString &text() const { return m_text; }
    // One rectangle per text line, in reading order.
    const QList<Line> &lines() const { return m_lines; }

private:
    QList<Range> m_ranges;
    QString m_text;
    QList<Line> m_lines;
};

} // namespace quillmere
