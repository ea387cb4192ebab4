/*
 * Walks a window's item tree for PDF page items and tells whether those visible inside the window
 * have finished drawing, so that a waiting loop can poll it.
 */
#pragma once

#include "PdfPageItem.h"

#include <QQuickItem>
#include <QQuickView>

namespace quillmere {

inline QList<PdfPageItem *> pageItems(QQuickItem *item)
{
    QList<PdfPageItem *> found;
    if (auto *page = qobject_cast<PdfPageItem *>(item))
        found << page;
    for (QQuickItem *child : item->childItems())
        found << pageItems(child);
    return found;
}

// Page items on screen, all drawn.
inline bool shownPagesDrawn(QQuickView &view)
{
    const QRectF screen(QPointF(), view.size());
    bool any = false;
    for (PdfPageItem *page : pageItems(view.contentItem())) {
        const QRectF box = page->mapRectToScene(page->boundingRect());
        if (!box.intersects(screen) || !page->isVisible())
            continue;
        // Stays false with no page on screen, so an empty window does not count as drawn.
        any = true;
        if (!page->hasImage() || page->rendering())
            return false;
    }
    return any;
}

} // namespace quillmere
