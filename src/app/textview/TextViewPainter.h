#pragma once

#include "BookTextHighlight.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSet>
#include <QSizeF>

#include <utility>
#include <vector>

class QQuickItem;
class QSGNode;

namespace quillmere {

class LaidOutText;

// Draws a text view's page: the text in image tiles painted on the GUI thread, highlights and the
// selection as rectangles over it, the scroll indicator over everything. prepare() runs in the
// item's updatePolish and does all text work; updateNodes() runs in its updatePaintNode, the GUI
// thread waiting, and only hands the results to the scene graph.
class TextViewPainter
{
public:
    static constexpr int kTileHeight = 512;
    static constexpr qreal kIndicatorWidth = 3;
    static constexpr qreal kIndicatorMargin = 3;
    static constexpr qreal kIndicatorMinimumLength = 36;

    // What one frame shows.
    struct Scene
    {
        LaidOutText *text = nullptr; // null: nothing is laid out yet
        double contentY = 0;
        qreal scale = 1; // a pinch in progress shows the page scaled
        QColor textColor;
        const std::vector<BookTextHighlight> *highlights = nullptr;
        qreal highlightAlpha = 1;
        qint64 selectionStart = 0;
        qint64 selectionLength = 0;
        QColor selectionColor;
        QRectF indicator; // item coordinates, empty for none
    };

    explicit TextViewPainter(QQuickItem &item);

    // The scroll indicator's box at the right edge of a view of that size, in item coordinates;
    // empty when the whole content fits.
    static QRectF indicatorRect(const QSizeF &view, double contentY, double contentHeight);

    // Tiles drawn before are stale (new text colour, table, width or window); the caller asks
    // for a new frame.
    void invalidate();
    void prepare(const Scene &scene);
    QSGNode *updateNodes(
        QSGNode *oldNode, const QColor &backgroundColor, const QColor &indicatorColor);

private:
    void renderTile(LaidOutText &text, const QColor &color, QImage &image, int tile, qreal width,
        qreal dpr) const;
    void appendRangeRects(LaidOutText &text, qint64 start, qint64 end, int firstLine, int lastLine,
        const QColor &color);

    // What the next frame shows, prepared on the GUI thread for the scene graph.
    struct Frame
    {
        bool shown = false;
        qreal scale = 1;
        qreal offsetY = 0;
        quint64 stamp = 0;
        int firstTile = 0;
        int lastTile = -1;
        std::vector<std::pair<QRectF, QColor>> rects;
        QRectF indicator; // item coordinates, over everything
        QHash<int, QImage> newTiles;
    };

    QQuickItem &m_item;
    quint64 m_tileStamp = 1;
    Frame m_frame;
    QSet<int> m_tilesOnScreen; // written while the scene graph syncs, the GUI thread waiting
};

} // namespace quillmere
