#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <utility>
#include <vector>

namespace quillmere {

// Where each page of a document lies in the reading view, for one display mode, view size and
// zoom. Rows hold one page, or two pages side by side in the two-up modes. Continuous modes stack
// the rows with a gap and scroll freely; single modes give each row at least a whole view height,
// so the view moves one row at a time. Content coordinates are pixels from the top left of
// everything.
//
// Every change of pages, mode, view size or zoom lays the rows out once (the fit scale, then a
// table of row tops); every query after that is O(1) or O(log rows).
class PdfPageLayout
{
public:
    enum class Mode { singlePage = 0, singlePageContinuous = 1, twoUp = 2, twoUpContinuous = 3 };

    static constexpr double gap = 8;
    static constexpr double minimumScale = 0.25;
    static constexpr double maximumScale = 8;

    // A stored raw value outside the four modes is laid out as continuous scrolling.
    static Mode modeForRawValue(qint64 rawValue);

    void setPageSizes(QList<QSizeF> sizes);
    void setMode(Mode mode);
    void setViewportSize(const QSizeF &size);
    // The user's zoom as a multiple of the fit scale.
    void setZoom(double ratio);

    Mode mode() const { return m_mode; }
    int pageCount() const { return int(m_sizes.size()); }
    // The page's displayed size in points; empty outside the document.
    QSizeF pageSize(int page) const { return m_sizes.value(page); }
    const QSizeF &viewportSize() const { return m_viewport; }
    double zoom() const { return m_zoom; }
    // The zoom as drawn: the drawn scale over the fit scale.
    double effectiveZoom() const { return m_scale / m_fit; }
    bool isContinuous() const;
    int pagesPerRow() const;

    // Continuous: the widest row fills the width; single: the largest row fits the whole view.
    double fitScale() const { return m_fit; }
    // The fit scale times the zoom, kept to minimumScale...maximumScale.
    double scale() const { return m_scale; }

    int rowCount() const;
    int rowOfPage(int page) const;
    QList<int> pagesInRow(int row) const;
    // Top of a row's slot and the slot's height (at least a whole view height in the single
    // modes).
    double rowTop(int row) const;
    double rowHeight(int row) const;
    // The row whose slot holds the content height `y` (a gap belongs to the row above it).
    int rowAt(double y) const;
    // The page's rectangle at the drawn scale, in content coordinates.
    QRectF pageRect(int page) const;
    QSizeF contentSize() const { return m_content; }
    // The largest scroll offset: the content's height less the view's.
    double scrollLimit() const;
    // First and last page of the rows that meet the content heights top...bottom.
    std::pair<int, int> pagesBetween(double top, double bottom) const;

    // The page under a content point and the point in that page's space; none between pages.
    std::optional<std::pair<int, QPointF>> pageAt(const QPointF &contentPoint) const;
    // The page nearest to a content point, also in the margins, with the point in its space.
    std::optional<std::pair<int, QPointF>> pageNear(const QPointF &contentPoint) const;
    QPointF contentPoint(int page, const QPointF &pagePoint) const;
    // The page being read in a view scrolled to `contentY`:
    // - `movedTo` while the view stands where a move to that page put it (a jump, the first
    //   placement, a page turn; a change of layout keeps it there), so a jump to a short page
    //   reports that page even when the next one lies under the centre;
    // - else the last page once the view is at the end of the scroll range (a book read to its
    //   end reports its last page), the first page at the start of a range that scrolls;
    // - else the page under the view's centre line (a gap counts with the row above it); of a
    //   spread, `movedTo` when it is in that spread, else the left page.
    int currentPage(double contentY, int movedTo = -1, bool stillThere = false) const;
    // Scroll offset that shows the page at the point (default: its top left corner), kept to the
    // content and, in the single modes, to the page's row.
    double contentYFor(int page, std::optional<QPointF> pagePoint = std::nullopt) const;
    // The nearest offset the view can stand at: within the content, and in the single modes
    // within the row under `y` (a row taller than the view scrolls within itself).
    double clampScroll(double y) const;
    // Where a scroll by `delta` pixels from `y` ends. The single modes scroll within the row;
    // once its end is shown, a further step goes to the next row's top (going back: to the end of
    // the row before).
    double scrolledBy(double y, double delta) const;

private:
    void relayout();
    QSizeF rowPointSize(int row) const;
    double rowDrawnWidth(int row) const;
    QPointF pagePoint(int page, const QPointF &contentPoint) const;
    // The scroll offsets at which a row's slot fills the view, first and last.
    std::pair<double, double> rowScrollRange(int row) const;

    QList<QSizeF> m_sizes;
    Mode m_mode = Mode::singlePageContinuous;
    QSizeF m_viewport;
    double m_zoom = 1;

    double m_fit = 1;
    double m_scale = 1;
    std::vector<double> m_rowTops;
    QSizeF m_content;
};

} // namespace quillmere
