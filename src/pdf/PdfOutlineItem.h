#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace quillmere {

// One entry of a document's outline.
struct PdfOutlineItem
{
    QString title;
    // Zero-based; absent when the entry points to no page of this document.
    std::optional<int> pageIndex;
    // In page space (points, origin at the bottom left of the displayed page); the page's top
    // left corner when the entry does not say where on the page it points.
    QPointF destination;
    QList<PdfOutlineItem> children;
};

} // namespace quillmere
