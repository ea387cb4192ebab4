#pragma once

#include "TextLineStyle.h"
#include "TextLineTable.h"

#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>

class QTextLayout;

namespace quillmere {

// A landed line table with the text, style and margin it was made for: what the view shows.
// The lines on screen are laid out again one by one, on demand, and cached. Coordinates are the
// view's content coordinates: x from the item's left, y from the top of the content (the text
// starts topInset down).
class LaidOutText
{
public:
    LaidOutText(QString text, const TextLineStyle &style, qreal horizontalMargin, qreal topInset,
        std::shared_ptr<const TextLineTable> table);
    ~LaidOutText();
    LaidOutText(const LaidOutText &) = delete;
    LaidOutText &operator=(const LaidOutText &) = delete;

    const QString &text() const { return m_text; }
    const TextLineStyle &style() const { return m_style; }
    qreal horizontalMargin() const { return m_horizontalMargin; }
    qreal topInset() const { return m_topInset; }
    const TextLineTable &table() const { return *m_table; }
    const std::shared_ptr<const TextLineTable> &sharedTable() const { return m_table; }

    // The offset at the top of a content y, and how far that y is below its line's top.
    std::pair<qint64, double> anchorAt(double y) const;
    // The content y of an anchor; the delta is held inside its line.
    double yForAnchor(qint64 offset, double delta) const;

    // End of a line's text, its separator excluded.
    qint64 lineEnd(int line) const;
    // Where a line's text starts: the margin, and the indent on a paragraph's first line.
    qreal lineX(int line) const;
    // The line laid out alone, its only QTextLine at the origin.
    QTextLayout *lineLayout(int line);

    // The nearest gap between characters under a content point, or with onCharacter the
    // character under it.
    qint64 offsetAt(const QPointF &point, bool onCharacter);
    // The box of the unit at offset, which is clamped to the text.
    QRectF unitRect(qint64 offset);

private:
    const QString m_text;
    const TextLineStyle m_style;
    const qreal m_horizontalMargin;
    const qreal m_topInset;
    const std::shared_ptr<const TextLineTable> m_table;
    const QFont m_font;
    QHash<int, QTextLayout *> m_lineLayouts;
};

} // namespace quillmere
