#pragma once

#include <QtGlobal>

#include <cstdint>
#include <utility>
#include <vector>

namespace quillmere {

// The exact lines of a laid-out text: where each line starts, how tall it is and whether it ends
// its paragraph. About three bytes a line: starts as 16-bit steps from the first line of their
// block of 64, heights as an index into the few distinct heights a font gives, and one start and
// one running y per block.
class TextLineTable
{
public:
    struct Line
    {
        qint64 start = 0;
        qreal height = 0;
        bool endsParagraph = false;
        bool operator==(const Line &other) const = default;
    };

    class Builder
    {
    public:
        Builder(qreal lineSpacing, qreal paragraphSpacing);
        void reserve(std::size_t lines);
        void append(const Line &line);
        TextLineTable finish();

    private:
        qreal m_lineSpacing;
        qreal m_paragraphSpacing;
        std::vector<Line> m_pending;
    };

    TextLineTable() = default;

    int lineCount() const { return int(m_info.size()); }
    qint64 lineStart(int line) const;
    qreal lineHeight(int line) const;
    bool endsParagraph(int line) const { return (m_info[std::size_t(line)] & kEndsParagraph) != 0; }
    bool startsParagraph(int line) const { return line == 0 || endsParagraph(line - 1); }
    // Height plus the spacing below the line.
    qreal lineAdvance(int line) const;
    qreal lineY(int line) const;
    // Sum of every line's advance: the text's height without the view's insets.
    qreal totalHeight() const { return m_totalHeight; }
    qreal lineSpacing() const { return m_lineSpacing; }
    qreal paragraphSpacing() const { return m_paragraphSpacing; }

    // The line holding offset (the last line starting at or before it).
    int lineForOffset(qint64 offset) const;
    // The line under y, clamped to the first and last line.
    int lineAtY(qreal y) const;

    Line line(int index) const
    {
        return { lineStart(index), lineHeight(index), endsParagraph(index) };
    }
    std::vector<Line> lines() const;
    std::size_t memoryBytes() const;

private:
    static constexpr std::uint8_t kEndsParagraph = 0x80;
    static constexpr std::uint8_t kRareHeight = 0x7f;
    static constexpr int kBlockShift = 6;

    static constexpr int kBlockSize = 1 << kBlockShift;

    std::vector<std::uint32_t> m_blockStarts;
    // Index into m_wideStarts of a block whose lines lie too far apart for 16-bit steps, or -1.
    std::vector<std::int32_t> m_blockWide;
    std::vector<std::uint16_t> m_steps;
    std::vector<std::uint32_t> m_wideStarts;
    std::vector<std::uint8_t> m_info;
    std::vector<qreal> m_palette;
    std::vector<std::pair<int, qreal>> m_rareHeights;
    std::vector<qreal> m_blockY;
    qreal m_totalHeight = 0;
    qreal m_lineSpacing = 0;
    qreal m_paragraphSpacing = 0;
};

} // namespace quillmere
