#pragma once

#include <QPointF>
#include <QString>

#include <optional>

namespace quillmere {

// One entry of the flattened outline, in reading order.
struct PdfOutlineTocItem
{
    // Child positions from the top joined by ".": "0", "0.2.1".
    QString id;
    QString title;
    int depth = 0;
    // Absent when the entry points to no page of the document.
    std::optional<int> pageIndex;
    // In page space; present with the page.
    std::optional<QPointF> destination;

    friend bool operator==(const PdfOutlineTocItem &, const PdfOutlineTocItem &) = default;
};

} // namespace quillmere
