/*
 * Turns character ranges, or two points of a drag, into selected text and one rectangle per line
 * on each page. between() converts the points to ranges and hands them to the constructor, which
 * trims them and gathers text and rectangles.
 */
#include "PdfSelection.h"

#include "PdfPageText.h"

#include <algorithm>

namespace quillmere {

PdfSelection::PdfSelection(const QList<Range> &ranges, const TextLookup &lookup)
{
    for (const Range &range : ranges) {
        const PdfPageText *page = lookup ? lookup(range.page) : nullptr;
        if (!page)
            continue;
        const int from = std::clamp(range.from, 0, page->size());
        // Using from as the lower bound makes a reversed range empty, so it is skipped below.
        const int to = std::clamp(range.to, from, page->size());
        if (from == to)
            continue;
        if (!m_text.isEmpty() && !m_text.endsWith(u'\n'))
            m_text += u'\n';
        m_ranges.append({ range.page, from, to });
        m_text += page->text.mid(from, to - from);

        int line = -1;
        QRectF bounds;
        // Closes the current line's rectangle. It runs at each change of line and once after the
        // loop, or the last line would be lost.
        const auto flush = [&] {
            if (line >= 0 && !bounds.isEmpty())
                m_lines.append({ range.page, bounds });
            bounds = QRectF();
        };
        for (int i = from; i < to; ++i) {
            if (page->lines.at(i) != line) {
                flush();
                line = page->lines.at(i);
            }
            const QRectF &box = page->boxes.at(i);
            if (!box.isEmpty())
                bounds = bounds.isEmpty() ? box : bounds.united(box);
        }
        flush();
    }
}

PdfSelection PdfSelection::between(
    int pageA, const QPointF &pointA, int pageB, const QPointF &pointB, const TextLookup &lookup)
{
    const PdfPageText *textA = lookup ? lookup(pageA) : nullptr;
    // The first pointer is still read after this call, so a lookup must keep earlier results
    // alive.
    const PdfPageText *textB = lookup ? lookup(pageB) : nullptr;
    if (!textA || !textB)
        return {};
    int indexA = textA->indexAt(pointA);
    int indexB = textB->indexAt(pointB);
    // Puts the ends in reading order, so dragging backwards selects the same text.
    if (pageB < pageA || (pageA == pageB && indexB < indexA)) {
        std::swap(pageA, pageB);
        std::swap(indexA, indexB);
    }
    QList<Range> ranges;
    for (int page = pageA; page <= pageB; ++page) {
        const PdfPageText *text = lookup(page);
        if (!text)
            continue;
        // From index 40 on page 2 to index 7 on page 4: page 2 from 40 to its end, all of page 3,
        // and page 4 up to 7.
        ranges.append({ page, page == pageA ? indexA : 0, page == pageB ? indexB : text->size() });
    }
    return PdfSelection(ranges, lookup);
}

QList<int> PdfSelection::pages() const
{
    QList<int> result;
    for (const Range &range : m_ranges) {
        if (!result.contains(range.page))
            result.append(range.page);
    }
    return result;
}

} // namespace quillmere
