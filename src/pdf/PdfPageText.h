#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace quillmere {

// The text of one page in reading order, one box per character in page space (points, origin
// at the bottom left of the displayed page). Words of a line are joined by a space where the
// page has one; lines by "\n". Those joining characters have an empty box.
struct PdfPageText
{
    QString text;
    QList<QRectF> boxes;
    // The line each character belongs to, counted from 0 in reading order.
    QList<int> lines;
    QSizeF pageSize;

    int size() const { return int(text.size()); }
    // The character nearest to `point` in reading order: the place a drag starting or ending
    // there stands for, from 0 (before the first character) to size() (after the last).
    int indexAt(const QPointF &point) const;
};

} // namespace quillmere
