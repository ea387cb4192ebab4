/*
 * Splits a text into paragraphs and breaks each one into table lines. layoutParagraph feeds
 * layoutSegment one stretch at a time and resumes where the last accepted line ended, so a long
 * paragraph never needs one huge layout unless its lines are that long. Line starts are offsets
 * into the whole text, and lineEnd later recovers the ends from the finished table by the same
 * separator rules.
 */
#include "TextLineLayouter.h"

#include "TextShapeable.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

namespace quillmere {

namespace {

// A break decision looks only a little way ahead, so lines ending this far before a cut
// segment's end break exactly as they would in the whole paragraph.
constexpr qint64 kSafeDistance = 256;

QTextOption wrapOption()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

int TextLineLayouter::separatorLength(const QString &text, qint64 position)
{
    if (position >= text.size())
        return 0;
    const char16_t c = text.at(position).unicode();
    if (c == u'\n' || c == 0x2029)
        return 1;
    if (c == u'\r')
        return position + 1 < text.size() && text.at(position + 1) == u'\n' ? 2 : 1;
    return 0;
}

std::vector<std::pair<qint64, qint64>> TextLineLayouter::paragraphs(const QString &text)
{
    std::vector<std::pair<qint64, qint64>> result;
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    const qint64 size = text.size();
    qint64 start = 0;
    for (qint64 i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c != u'\n' && c != u'\r' && c != 0x2029)
            continue;
        // A CR LF pair closes one paragraph, not two: "a\r\n\nb" gives [0,1), [3,3) and [4,5).
        result.emplace_back(start, i);
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Added even when empty, so a text ending in a separator has a last empty line and lineEnd can
    // return the text's size for it.
    result.emplace_back(start, size);
    return result;
}

TextLineLayouter::TextLineLayouter(const TextLineStyle &style, int segmentLength)
    : m_style(style)
    , m_font(style.makeFont())
    , m_segmentLength(std::max(segmentLength, 16))
{
}

qint64 TextLineLayouter::layoutSegment(const QString &text, qint64 start, qint64 limit,
    bool firstOfParagraph, bool reachesEnd, std::vector<TextLineTable::Line> &out) const
{
    // The raw string borrows the caller's buffer, so text must outlive the layout. If
    // shapeableText replaces a unit, it detaches first and the caller's text stays unchanged.
    QTextLayout layout(
        shapeableText(QString::fromRawData(text.constData() + start, limit - start)), m_font);
    layout.setTextOption(wrapOption());
    layout.setCacheEnabled(false);
    layout.beginLayout();
    const qreal width = std::max<qreal>(m_style.textWidth, 1);
    const qreal firstWidth = std::max<qreal>(width - m_style.firstLineIndent, 1);
    const std::size_t before = out.size();
    qint64 reached = start;
    bool first = firstOfParagraph;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(first ? firstWidth : width);
        first = false;
        const qint64 lineStart = start + line.textStart();
        const qint64 lineEnd = lineStart + line.textLength();
        // Near a cut the break could still change, so the line is dropped and laid out again by
        // the next segment. With start 0 and limit 4096, a line ending at 3850 is past 3840 and is
        // not taken.
        if (!reachesEnd && lineEnd > limit - kSafeDistance)
            break;
        out.push_back({ lineStart, line.height(), false });
        reached = lineEnd;
    }
    layout.endLayout();
    // A paragraph must yield at least one line, because callers mark out.back() as its end.
    if (reachesEnd && out.size() == before)
        out.push_back({ start, QFontMetricsF(m_font).height(), false });
    return reached;
}

bool TextLineLayouter::layoutParagraph(const QString &text, qint64 start, qint64 end,
    std::vector<TextLineTable::Line> &out, const std::atomic<bool> *cancel) const
{
    qint64 position = start;
    bool firstOfParagraph = true;
    qint64 length = m_segmentLength;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return false;
        qint64 limit = std::min(end, position + length);
        const bool reachesEnd = limit == end;
        // Moves the cut back one unit so that a surrogate pair is not split between segments.
        if (!reachesEnd && text.at(limit).isLowSurrogate())
            --limit;
        const qint64 reached
            = layoutSegment(text, position, limit, firstOfParagraph, reachesEnd, out);
        if (reachesEnd)
            break;
        // Nothing was appended, so the retry leaves no duplicates and keeps the first-line indent.
        // From a segment length of 16, doubling must reach 512 before a line can end 256 units
        // short of the cut.
        if (reached == position) {
            // Not one whole line fitted safely: widen the segment and try again.
            length *= 2;
            continue;
        }
        position = reached;
        firstOfParagraph = false;
        length = m_segmentLength;
    }
    out.back().endsParagraph = true;
    return true;
}

std::vector<TextLineTable::Line> TextLineLayouter::layoutWhole(const QString &text) const
{
    std::vector<TextLineTable::Line> out;
    for (const auto &[start, end] : paragraphs(text)) {
        layoutSegment(text, start, end, true, true, out);
        out.back().endsParagraph = true;
    }
    return out;
}

qint64 TextLineLayouter::lineEnd(const TextLineTable &table, const QString &text, int line)
{
    if (line + 1 >= table.lineCount())
        return text.size();
    const qint64 next = table.lineStart(line + 1);
    if (!table.endsParagraph(line))
        return next;
    // Steps back over the separator: in "ab\r\ncd" the next line starts at 4, end becomes 3 on the
    // LF, then 2 on the CR.
    qint64 end = next - 1;
    if (end > 0 && text.at(end) == u'\n' && text.at(end - 1) == u'\r'
        && end - 1 >= table.lineStart(line))
        --end;
    return end;
}

} // namespace quillmere
