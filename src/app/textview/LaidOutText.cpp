/*
 * Answers geometry questions about a text whose lines are already broken. The table maps between
 * offsets, lines and y, and a one-line QTextLayout gives x within a line. Offsets count from the
 * start of the text but each layout counts from its own line, so methods convert through
 * lineStart, just as topInset converts between content y and table y.
 */
#include "LaidOutText.h"

#include "TextLineLayouter.h"
#include "TextShapeable.h"

#include <QTextLayout>

#include <algorithm>

namespace quillmere {

namespace {

constexpr int kMaxCachedLineLayouts = 512;

} // namespace

LaidOutText::LaidOutText(QString text, const TextLineStyle &style, qreal horizontalMargin,
    qreal topInset, std::shared_ptr<const TextLineTable> table)
    : m_text(std::move(text))
    , m_style(style)
    , m_horizontalMargin(horizontalMargin)
    , m_topInset(topInset)
    , m_table(std::move(table))
    , m_font(style.makeFont())
{
}

LaidOutText::~LaidOutText()
{
    qDeleteAll(m_lineLayouts);
}

std::pair<qint64, double> LaidOutText::anchorAt(double y) const
{
    const int line = m_table->lineAtY(y - m_topInset);
    return { m_table->lineStart(line), y - (m_topInset + m_table->lineY(line)) };
}

double LaidOutText::yForAnchor(qint64 offset, double delta) const
{
    const int line = m_table->lineForOffset(offset);
    return m_topInset + m_table->lineY(line) + std::clamp(delta, 0.0, m_table->lineAdvance(line));
}

qint64 LaidOutText::lineEnd(int line) const
{
    return TextLineLayouter::lineEnd(*m_table, m_text, line);
}

qreal LaidOutText::lineX(int line) const
{
    const qreal indent = m_table->startsParagraph(line) ? m_style.firstLineIndent : 0;
    return m_horizontalMargin + indent;
}

QTextLayout *LaidOutText::lineLayout(int line)
{
    if (QTextLayout *cached = m_lineLayouts.value(line))
        return cached;
    // A full cache is emptied whole, so a pointer returned earlier dangles once a later call
    // misses. Callers should use the layout before asking for another line.
    if (m_lineLayouts.size() >= kMaxCachedLineLayouts) {
        qDeleteAll(m_lineLayouts);
        m_lineLayouts.clear();
    }
    const qint64 start = m_table->lineStart(line);
    const qint64 end = lineEnd(line);
    // shapeableText swaps units one for one, so cursor positions in the layout still match offsets
    // in m_text.
    auto *layout = new QTextLayout(shapeableText(m_text.mid(start, end - start)), m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine textLine = layout->createLine();
    textLine.setLineWidth(m_style.textWidth * 4 + 1000);
    textLine.setPosition(QPointF(0, 0));
    layout->endLayout();
    m_lineLayouts.insert(line, layout);
    return layout;
}

qint64 LaidOutText::offsetAt(const QPointF &point, bool onCharacter)
{
    const int line = m_table->lineAtY(point.y() - m_topInset);
    QTextLayout *layout = lineLayout(line);
    const qint64 start = m_table->lineStart(line);
    const qint64 end = lineEnd(line);
    const int cursor = layout->lineAt(0).xToCursor(point.x() - lineX(line),
        onCharacter ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters);
    // On a wrapped line, end is also the next line's start, so lineForOffset on that result names
    // the next line.
    return std::clamp<qint64>(start + cursor, start, end);
}

QRectF LaidOutText::unitRect(qint64 offset)
{
    offset = std::clamp<qint64>(offset, 0, m_text.size() - 1);
    const int line = m_table->lineForOffset(offset);
    const qint64 start = m_table->lineStart(line);
    const QTextLine textLine = lineLayout(line)->lineAt(0);
    const qint64 end = std::min(lineEnd(line), offset + 1);
    const qreal x1 = textLine.cursorToX(int(offset - start));
    // For an offset on a separator, end is not past offset, so both edges coincide and the box has
    // zero width.
    const qreal x2 = textLine.cursorToX(int(std::max(end, offset) - start));
    return QRectF(
        lineX(line) + x1, m_topInset + m_table->lineY(line), x2 - x1, m_table->lineHeight(line));
}

} // namespace quillmere
