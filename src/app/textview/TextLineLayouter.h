#pragma once

#include "TextLineStyle.h"
#include "TextLineTable.h"

#include <QString>

#include <atomic>
#include <utility>
#include <vector>

namespace quillmere {

// Breaks paragraphs into lines with QTextLayout. A long paragraph is laid out in segments that
// each restart at a line start, which gives the same breaks as one layout of the whole paragraph.
class TextLineLayouter
{
public:
    static constexpr int kDefaultSegmentLength = 4096;

    // Paragraph ranges [start, end), separators (LF, CR, CR LF, U+2029) excluded. An empty text
    // is one empty paragraph.
    static std::vector<std::pair<qint64, qint64>> paragraphs(const QString &text);
    // Units of the separator at position, 0 when there is none.
    static int separatorLength(const QString &text, qint64 position);

    TextLineLayouter(const TextLineStyle &style, int segmentLength = kDefaultSegmentLength);

    // Appends the lines of the paragraph [start, end); false when cancelled midway.
    bool layoutParagraph(const QString &text, qint64 start, qint64 end,
        std::vector<TextLineTable::Line> &out, const std::atomic<bool> *cancel = nullptr) const;

    // One QTextLayout per whole paragraph, no segments: what the segmented lines must equal.
    std::vector<TextLineTable::Line> layoutWhole(const QString &text) const;

    // End of a line's text: the next line's start, less the paragraph separator after it.
    static qint64 lineEnd(const TextLineTable &table, const QString &text, int line);

private:
    // Lays out [start, limit) from a line start; returns how far the lines taken reach.
    qint64 layoutSegment(const QString &text, qint64 start, qint64 limit, bool firstOfParagraph,
        bool reachesEnd, std::vector<TextLineTable::Line> &out) const;

    TextLineStyle m_style;
    QFont m_font;
    int m_segmentLength;
};

} // namespace quillmere
