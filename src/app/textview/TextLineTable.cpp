/*
 * Packs laid-out lines into a compact table and answers lookups by line, text offset and height.
 * The builder collects lines in text order, and finish encodes them in blocks of 64 with a start
 * and a running y for each block. Lookups by offset or height first find the block by binary
 * search and then look inside it, so both rely on starts and heights that do not decrease. Line
 * numbers passed to the per-line getters must lie within the table, while lineY also accepts
 * numbers past the end.
 */
#include "TextLineTable.h"

#include <algorithm>

namespace quillmere {

TextLineTable::Builder::Builder(qreal lineSpacing, qreal paragraphSpacing)
    : m_lineSpacing(lineSpacing)
    , m_paragraphSpacing(paragraphSpacing)
{
}

void TextLineTable::Builder::reserve(std::size_t lines)
{
    m_pending.reserve(lines);
}

void TextLineTable::Builder::append(const Line &line)
{
    m_pending.push_back(line);
}

// Moves the collected lines into a new table and leaves the builder empty, with its buffer given
// back.
TextLineTable TextLineTable::Builder::finish()
{
    TextLineTable table;
    table.m_lineSpacing = m_lineSpacing;
    table.m_paragraphSpacing = m_paragraphSpacing;
    const std::size_t count = m_pending.size();
    // Rounds up so a partly filled block counts: 130 lines give (130 + 63) >> 6 = 3 blocks.
    const std::size_t blocks = (count + kBlockSize - 1) >> kBlockShift;
    table.m_steps.resize(count);
    table.m_info.resize(count);
    table.m_blockY.reserve(blocks);
    table.m_blockStarts.reserve(blocks);
    table.m_blockWide.reserve(blocks);
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::size_t first = block << kBlockShift;
        const std::size_t end = std::min(count, first + kBlockSize);
        const qint64 base = m_pending[first].start;
        table.m_blockStarts.push_back(std::uint32_t(base));
        // Starts do not decrease, so the last line of the block has the largest step. If it fits
        // in 16 bits, at most 65535, the others do too.
        if (m_pending[end - 1].start - base <= 0xffff) {
            table.m_blockWide.push_back(-1);
            for (std::size_t i = first; i < end; ++i)
                table.m_steps[i] = std::uint16_t(m_pending[i].start - base);
        } else {
            table.m_blockWide.push_back(std::int32_t(table.m_wideStarts.size()));
            // A wide block takes all 64 slots even when it has fewer lines, with zeros in the
            // unused ones, so lineStart can add the line's place in the block directly.
            for (std::size_t i = first; i < first + kBlockSize; ++i)
                table.m_wideStarts.push_back(std::uint32_t(i < end ? m_pending[i].start : 0));
        }
    }
    qreal y = 0;
    int lastPaletteHit = -1;
    for (std::size_t i = 0; i < count; ++i) {
        const Line &line = m_pending[i];
        if ((i & ((1u << kBlockShift) - 1)) == 0)
            table.m_blockY.push_back(y);
        int index = -1;
        // Neighbouring lines often share a height, and this check spares them the palette search.
        if (lastPaletteHit >= 0 && table.m_palette[std::size_t(lastPaletteHit)] == line.height) {
            index = lastPaletteHit;
        } else {
            const auto found
                = std::find(table.m_palette.begin(), table.m_palette.end(), line.height);
            if (found != table.m_palette.end()) {
                // The palette holds at most 127 heights, indices 0 to 126, which leaves 0x7f free
                // as the mark for a height kept in m_rareHeights.
                index = int(found - table.m_palette.begin());
            } else if (table.m_palette.size() < kRareHeight) {
                table.m_palette.push_back(line.height);
                index = int(table.m_palette.size()) - 1;
            }
        }
        std::uint8_t info;
        if (index >= 0) {
            lastPaletteHit = index;
            info = std::uint8_t(index);
        } else {
            info = kRareHeight;
            // Entries are added in rising line order, which the binary search in lineHeight
            // depends on.
            table.m_rareHeights.emplace_back(int(i), line.height);
        }
        // The index or mark fits in the low seven bits, so the top bit is free for this flag.
        if (line.endsParagraph)
            info |= kEndsParagraph;
        table.m_info[i] = info;
        // Must add up the same parts as lineAdvance, or the block heights and the heights summed
        // in lineY would drift apart.
        y += line.height + m_lineSpacing + (line.endsParagraph ? m_paragraphSpacing : 0);
    }
    table.m_totalHeight = y;
    m_pending.clear();
    m_pending.shrink_to_fit();
    return table;
}

qint64 TextLineTable::lineStart(int line) const
{
    const std::size_t block = std::size_t(line) >> kBlockShift;
    const std::int32_t wide = m_blockWide[block];
    if (wide >= 0)
        return m_wideStarts[std::size_t(wide) + (std::size_t(line) & (kBlockSize - 1))];
    return qint64(m_blockStarts[block]) + m_steps[std::size_t(line)];
}

qreal TextLineTable::lineHeight(int line) const
{
    const std::uint8_t index = m_info[std::size_t(line)] & ~kEndsParagraph;
    if (index != kRareHeight)
        return m_palette[index];
    const auto found = std::lower_bound(m_rareHeights.begin(), m_rareHeights.end(), line,
        [](const std::pair<int, qreal> &entry, int value) { return entry.first < value; });
    return found->second;
}

qreal TextLineTable::lineAdvance(int line) const
{
    return lineHeight(line) + m_lineSpacing + (endsParagraph(line) ? m_paragraphSpacing : 0);
}

qreal TextLineTable::lineY(int line) const
{
    // The line after the last one has its top at the total height, so a caller can ask for the
    // bottom of the text this way.
    if (line >= lineCount())
        return m_totalHeight;
    const int block = line >> kBlockShift;
    qreal y = m_blockY[std::size_t(block)];
    // Adds at most 63 advances, since the block's own y is stored.
    for (int i = block << kBlockShift; i < line; ++i)
        y += lineAdvance(i);
    return y;
}

int TextLineTable::lineForOffset(qint64 offset) const
{
    if (m_info.empty())
        return -1;
    if (offset <= 0)
        return 0;
    // Starts are stored in 32 bits, so a larger offset is capped before the comparison instead of
    // wrapping to a small one.
    const auto clamped = std::uint32_t(std::min<qint64>(offset, 0xffffffffLL));
    const auto block = std::upper_bound(m_blockStarts.begin(), m_blockStarts.end(), clamped);
    // The last line of that block starting at or before the offset.
    int low = int(block - m_blockStarts.begin() - 1) << kBlockShift;
    int high = std::min(lineCount(), low + kBlockSize) - 1;
    while (low < high) {
        // Rounding up makes low = middle move forward: with low 4 and high 5, middle is 5.
        // Rounding down would give 4 again and never end.
        const int middle = (low + high + 1) / 2;
        if (lineStart(middle) <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

int TextLineTable::lineAtY(qreal y) const
{
    if (m_info.empty())
        return -1;
    // Written as a negation so that NaN also gives the first line.
    if (!(y > 0))
        return 0;
    const auto block = std::upper_bound(m_blockY.begin(), m_blockY.end(), y);
    int line = int(block - m_blockY.begin() - 1) << kBlockShift;
    qreal top = m_blockY[std::size_t(line >> kBlockShift)];
    const int last = lineCount() - 1;
    while (line < last) {
        const qreal next = top + lineAdvance(line);
        // A y exactly on the next line's top belongs to that next line, and the spacing below a
        // line counts as part of the line above.
        if (next > y)
            break;
        top = next;
        ++line;
    }
    return line;
}

std::vector<TextLineTable::Line> TextLineTable::lines() const
{
    std::vector<Line> result;
    result.reserve(m_info.size());
    for (int i = 0; i < lineCount(); ++i)
        result.push_back(line(i));
    return result;
}

std::size_t TextLineTable::memoryBytes() const
{
    // Counts capacity, not size, so memory reserved but unused is included.
    return m_blockStarts.capacity() * sizeof(std::uint32_t)
        + m_blockWide.capacity() * sizeof(std::int32_t) + m_steps.capacity() * sizeof(std::uint16_t)
        + m_wideStarts.capacity() * sizeof(std::uint32_t) + m_info.capacity()
        + m_palette.capacity() * sizeof(qreal)
        + m_rareHeights.capacity() * sizeof(std::pair<int, qreal>)
        + m_blockY.capacity() * sizeof(qreal) + sizeof(TextLineTable);
}

} // namespace quillmere
