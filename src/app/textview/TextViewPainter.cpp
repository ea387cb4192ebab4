/*
 * Splits the drawing of a text view into two steps that meet in m_frame. prepare() works out which
 * lines and tiles the view covers, turns highlights and the selection into rectangles in content
 * coordinates and paints the tile images that are missing. updateNodes() then turns that frame
 * into scene graph nodes and maps it to item coordinates. Tile nodes outlive a frame:
 * m_tilesOnScreen tells prepare() which of them it need not paint again, and a stamp raised by
 * invalidate() marks those drawn with an outdated look.
 */
#include "TextViewPainter.h"

#include "LaidOutText.h"

#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGSimpleRectNode>
#include <QSGSimpleTextureNode>
#include <QSGTransformNode>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

class TileNode : public QSGSimpleTextureNode
{
public:
    // Index of the tile, which covers content y from tile * 512 up to (tile + 1) * 512 before
    // scaling.
    int tile = 0;
    // The frame's stamp when the node was made; updateNodes() deletes the node once it differs
    // from the current one.
    quint64 stamp = 0;
    // Taken from the image, not the item, as rounding up to whole pixels can make the image a
    // little wider: 300.3 at a ratio of 2 gives 601 pixels, so 300.5.
    qreal width = 0;
};

} // namespace

TextViewPainter::TextViewPainter(QQuickItem &item)
    : m_item(item)
{
}

// The bar's share of the track is the view's share of the content. A view 600 high over 2400 of
// content, scrolled to 900, has a track of 594, a bar of 148.5 and a fraction of 900 / 1800, which
// puts the bar's top at 3 + 0.5 * 445.5 = 225.75.
QRectF TextViewPainter::indicatorRect(const QSizeF &view, double contentY, double contentHeight)
{
    const double height = view.height();
    const double span = contentHeight - height > 0 ? contentHeight - height : 0;
    if (span <= 0 || height <= 0)
        return {};
    const double track = height - 2 * kIndicatorMargin;
    const double length
        = std::clamp(track * height / contentHeight, kIndicatorMinimumLength, track);
    // Clamped so that scrolling past either end leaves the bar inside its track.
    const double fraction = std::clamp(contentY / span, 0.0, 1.0);
    return QRectF(view.width() - kIndicatorWidth - kIndicatorMargin,
        kIndicatorMargin + fraction * (track - length), kIndicatorWidth, length);
}

void TextViewPainter::invalidate()
{
    // Nodes belong to the scene graph and are not touched here; the new stamp has updateNodes()
    // delete them after the next prepare(). Emptying the set makes prepare() paint the visible
    // tiles again, and images not yet handed over are dropped because they carry the old look.
    ++m_tileStamp;
    m_tilesOnScreen.clear();
    m_frame.newTiles.clear();
}

void TextViewPainter::renderTile(
    LaidOutText &text, const QColor &color, QImage &image, int tile, qreal width, qreal dpr) const
{
    image = QImage(int(std::ceil(width * dpr)), int(std::ceil(kTileHeight * dpr)),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    const TextLineTable &table = text.table();
    const qreal topInset = text.topInset();
    const qreal top = tile * qreal(kTileHeight);
    const qreal bottom = top + kTileHeight;
    // A tile wholly above or below the text stays transparent but still counts as drawn, so it is
    // not asked for again.
    if (bottom <= topInset || top >= topInset + table.totalHeight())
        return;
    QPainter painter(&image);
    painter.setPen(color);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The table measures from the top of the first line, so the inset comes off first. A line
    // crossing a tile's edge is drawn in both tiles, each image clipping its own part.
    const int first = table.lineAtY(top - topInset);
    const int last = table.lineAtY(bottom - topInset);
    qreal y = topInset + table.lineY(first);
    for (int line = first; line <= last && line < table.lineCount(); ++line) {
        text.lineLayout(line)->draw(&painter, QPointF(text.lineX(line), y - top));
        y += table.lineAdvance(line);
    }
}

void TextViewPainter::appendRangeRects(
    LaidOutText &text, qint64 start, qint64 end, int firstLine, int lastLine, const QColor &color)
{
    const TextLineTable &table = text.table();
    const int from = std::max(firstLine, table.lineForOffset(start));
    // The end is exclusive: a range that stops where a line starts must not reach into that line,
    // hence end - 1.
    const int to = std::min(lastLine, table.lineForOffset(std::max(start, end - 1)));
    for (int line = from; line <= to; ++line) {
        const qint64 lineStart = table.lineStart(line);
        const qint64 lineStop = text.lineEnd(line);
        const qint64 s = std::max(start, lineStart);
        const qint64 e = std::min(end, lineStop);
        if (e <= s)
            continue;
        // Each line has a layout of its own, so its only text line is the first one and cursor
        // positions count from the line's start.
        const QTextLine textLine = text.lineLayout(line)->lineAt(0);
        const qreal x1 = textLine.cursorToX(int(s - lineStart));
        const qreal x2 = textLine.cursorToX(int(e - lineStart));
        const qreal y = text.topInset() + table.lineY(line);
        // In right-to-left text the end lies left of the start, so the rectangle is built from the
        // smaller x and the absolute width.
        const QRectF rect(
            text.lineX(line) + std::min(x1, x2), y, std::abs(x2 - x1), table.lineHeight(line));
        m_frame.rects.push_back({ rect, color });
    }
}

void TextViewPainter::prepare(const Scene &scene)
{
    m_frame.rects.clear();
    m_frame.shown = scene.text != nullptr;
    m_frame.indicator = scene.indicator;
    if (!scene.text)
        return;
    LaidOutText &text = *scene.text;
    const qreal dpr = m_item.window() ? m_item.window()->effectiveDevicePixelRatio() : 1;
    const qreal scale = scene.scale;
    m_frame.scale = scale;
    // Rounded to whole device pixels so that at scale 1 the tiles' pixels line up with the
    // screen's and text stays sharp: 100.3 at a ratio of 2 becomes 100.5.
    m_frame.offsetY = std::round(scene.contentY * dpr) / dpr;
    m_frame.stamp = m_tileStamp;

    const TextLineTable &table = text.table();
    const qreal topInset = text.topInset();
    const double viewTop = scene.contentY;
    // A scaled page shows less or more content: at scale 2 a view 800 high covers 400.
    const double viewBottom = scene.contentY + m_item.height() / scale;
    const int firstLine = table.lineAtY(viewTop - topInset);
    const int lastLine = table.lineAtY(viewBottom - topInset);
    const qint64 visibleStart = table.lineStart(firstLine);
    const qint64 visibleEnd = text.lineEnd(lastLine);

    // Highlights: where two overlap, the later one is the one painted.
    const std::vector<BookTextHighlight> &highlights = *scene.highlights;
    const qint64 textLength = text.text().size();
    std::vector<std::pair<std::pair<qint64, qint64>, int>> visible;
    std::vector<qint64> cuts;
    for (std::size_t i = 0; i < highlights.size(); ++i) {
        const auto &h = highlights[i];
        const auto range = BookTextHighlight::cut(h.location, h.length, textLength);
        if (!range)
            continue;
        const qint64 s = std::max(range->first, visibleStart);
        const qint64 e = std::min(range->first + range->second, visibleEnd);
        if (e <= s)
            continue;
        visible.push_back({ { s, e }, int(i) });
        cuts.push_back(s);
        cuts.push_back(e);
    }
    // The sorted, distinct ends cut the text into pieces that each highlight covers wholly or not
    // at all. Highlights 0 over [10, 30) and 1 over [20, 40) give cuts 10, 20, 30, 40, so 10 to 20
    // takes colour 0 and the other two pieces take colour 1. Painting each piece once keeps
    // translucent colours from blending where highlights overlap.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
        const qint64 s = cuts[c];
        const qint64 e = cuts[c + 1];
        int top = -1;
        for (const auto &[range, index] : visible) {
            if (range.first <= s && range.second >= e)
                top = std::max(top, index);
        }
        // A gap between two highlights.
        if (top < 0)
            continue;
        QColor color = highlights[std::size_t(top)].color;
        color.setAlphaF(float(scene.highlightAlpha));
        appendRangeRects(text, s, e, firstLine, lastLine, color);
    }
    // Appended last, so the selection is painted over the highlights.
    if (scene.selectionLength > 0)
        appendRangeRects(text, scene.selectionStart, scene.selectionStart + scene.selectionLength,
            firstLine, lastLine, scene.selectionColor);

    // Text tiles: draw those the view needs and the scene graph does not hold yet.
    m_frame.firstTile = int(std::floor(viewTop / kTileHeight));
    // With scrollPosition 900 and a view 800 high at scale 1, tiles 1 to 3 are needed (900 / 512
    // and 1700 / 512 rounded down). Rounding down, not towards zero, gives tile -1 for a position
    // above the content.
    m_frame.lastTile = int(std::floor(viewBottom / kTileHeight));
    // Images from an earlier prepare() that no updateNodes() has taken yet are kept while they are
    // still in view.
    m_frame.newTiles.removeIf([this](const QHash<int, QImage>::iterator &it) {
        return it.key() < m_frame.firstTile || it.key() > m_frame.lastTile;
    });
    for (int index = m_frame.firstTile; index <= m_frame.lastTile; ++index) {
        if (m_tilesOnScreen.contains(index) || m_frame.newTiles.contains(index))
            continue;
        QImage image;
        renderTile(text, scene.textColor, image, index, m_item.width(), dpr);
        m_frame.newTiles.insert(index, image);
    }
}

QSGNode *TextViewPainter::updateNodes(
    QSGNode *oldNode, const QColor &backgroundColor, const QColor &indicatorColor)
{
    // Every node is placed in item coordinates; no transform node, so every scene graph backend
    // (the software one included) draws the layers in step.
    QSGNode *root = oldNode;
    QSGSimpleRectNode *background;
    QSGNode *overlay;
    QSGNode *tiles;
    QSGSimpleRectNode *indicator;
    if (!root) {
        root = new QSGNode;
        background = new QSGSimpleRectNode;
        // The layers whose children come and go are (identity) transform nodes: the software
        // renderer places a new child from the state it recorded for the parent, which it keeps
        // only for transform, clip and opacity nodes; under a plain node it lands at the origin.
        overlay = new QSGTransformNode;
        tiles = new QSGTransformNode;
        // Children are painted in this order, so the text lies above the highlight and selection
        // rectangles. The branch below finds the layers again by the same order, so both must
        // change together.
        root->appendChildNode(background);
        root->appendChildNode(overlay);
        root->appendChildNode(tiles);
        indicator = new QSGSimpleRectNode;
        root->appendChildNode(indicator);
        // Without an old root the earlier tile nodes are gone, so none may count as held.
        m_tilesOnScreen.clear();
    } else {
        background = static_cast<QSGSimpleRectNode *>(root->firstChild());
        overlay = background->nextSibling();
        tiles = overlay->nextSibling();
        indicator = static_cast<QSGSimpleRectNode *>(tiles->nextSibling());
    }
    background->setRect(m_item.boundingRect());
    background->setColor(backgroundColor);
    indicator->setRect(m_frame.indicator);
    indicator->setColor(m_frame.indicator.isEmpty() ? QColor(Qt::transparent) : indicatorColor);

    // Deleting a node also takes it out of its parent, so firstChild() moves on to the next.
    while (QSGNode *child = overlay->firstChild())
        delete child;
    if (!m_frame.shown) {
        while (QSGNode *child = tiles->firstChild())
            delete child;
        m_tilesOnScreen.clear();
        m_frame.newTiles.clear();
        return root;
    }
    const qreal scale = m_frame.scale;
    const qreal offsetY = m_frame.offsetY;
    // From content to item coordinates: at offset 900 and scale 1.5, the top of tile 2 at 1024
    // lands at 186.
    const auto map = [scale, offsetY](const QRectF &r) {
        return QRectF(
            r.x() * scale, (r.y() - offsetY) * scale, r.width() * scale, r.height() * scale);
    };
    for (const auto &[rect, color] : m_frame.rects)
        overlay->appendChildNode(new QSGSimpleRectNode(map(rect), color));

    // Keep tiles still near the view and drawn with the current look; add the new ones.
    m_tilesOnScreen.clear();
    for (QSGNode *child = tiles->firstChild(); child;) {
        // Read before the node may be deleted.
        QSGNode *next = child->nextSibling();
        auto *tile = static_cast<TileNode *>(child);
        // One tile beyond each edge is kept, so a short scroll back needs no repainting. A tile
        // with a fresh image gives way to it, or there would be two nodes for one index.
        if (tile->stamp != m_frame.stamp || tile->tile < m_frame.firstTile - 1
            || tile->tile > m_frame.lastTile + 1 || m_frame.newTiles.contains(tile->tile)) {
            delete tile;
        } else {
            // Tiles are moved on every frame because scrolling and scale live in their rectangles.
            tile->setRect(
                map(QRectF(0, tile->tile * qreal(kTileHeight), tile->width, kTileHeight)));
            m_tilesOnScreen.insert(tile->tile);
        }
        child = next;
    }
    if (QQuickWindow *window = m_item.window()) {
        const qreal dpr = window->effectiveDevicePixelRatio();
        for (auto it = m_frame.newTiles.cbegin(); it != m_frame.newTiles.cend(); ++it) {
            auto *node = new TileNode;
            node->tile = it.key();
            node->stamp = m_frame.stamp;
            node->width = it.value().width() / dpr;
            node->setTexture(window->createTextureFromImage(it.value()));
            // The texture is then freed together with its node.
            node->setOwnsTexture(true);
            node->setRect(map(QRectF(0, it.key() * qreal(kTileHeight), node->width, kTileHeight)));
            tiles->appendChildNode(node);
            m_tilesOnScreen.insert(it.key());
        }
    }
    m_frame.newTiles.clear();
    // Nodes can be lost with the scene graph (a hidden window, a new window): ask the GUI
    // thread for another frame that draws what is missing.
    for (int index = m_frame.firstTile; index <= m_frame.lastTile; ++index) {
        if (!m_tilesOnScreen.contains(index)) {
            QQuickItem *item = &m_item;
            // Queued, so it runs from the GUI thread's event loop and not during this sync. With
            // the item as context, the call is dropped if the item is destroyed first. polish()
            // brings prepare() round again and update() brings updateNodes().
            QMetaObject::invokeMethod(
                item,
                [item] {
                    item->polish();
                    item->update();
                },
                Qt::QueuedConnection);
            break;
        }
    }
    return root;
}

} // namespace quillmere
