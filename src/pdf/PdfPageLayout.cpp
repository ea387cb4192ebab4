/*
 * Places pages in rows and answers geometry and scroll questions from the result. Each setter
 * stores its input and calls relayout(), which works out the fit scale, the drawn scale, the row
 * tops and the content size in that order, because each builds on the one before. Queries only
 * read those values: a height is turned into a row by binary search, and the page rectangles of
 * that row settle the rest. In the single modes an offset is held to the range of one row as well
 * as to the content.
 */
#include "PdfPageLayout.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

PdfPageLayout::Mode PdfPageLayout::modeForRawValue(qint64 rawValue)
{
    // The bounds are the lowest and highest enumerator values, so a further mode needs the upper
    // one raised.
    if (rawValue >= 0 && rawValue <= 3)
        return Mode(rawValue);
    return Mode::singlePageContinuous;
}

void PdfPageLayout::setPageSizes(QList<QSizeF> sizes)
{
    m_sizes = std::move(sizes);
    relayout();
}

void PdfPageLayout::setMode(Mode mode)
{
    m_mode = mode;
    relayout();
}

void PdfPageLayout::setViewportSize(const QSizeF &size)
{
    m_viewport = size;
    relayout();
}

void PdfPageLayout::setZoom(double ratio)
{
    // A NaN would pass through the clamp in relayout() unchanged and spoil every position, so
    // anything not finite and positive becomes 1.
    m_zoom = std::isfinite(ratio) && ratio > 0 ? ratio : 1;
    relayout();
}

bool PdfPageLayout::isContinuous() const
{
    return m_mode == Mode::singlePageContinuous || m_mode == Mode::twoUpContinuous;
}

int PdfPageLayout::pagesPerRow() const
{
    return m_mode == Mode::twoUp || m_mode == Mode::twoUpContinuous ? 2 : 1;
}

int PdfPageLayout::rowCount() const
{
    // Rounds up so that an odd last page gets its own row: 5 pages in twos give (5 + 1) / 2 = 3
    // rows.
    return (pageCount() + pagesPerRow() - 1) / pagesPerRow();
}

int PdfPageLayout::rowOfPage(int page) const
{
    if (pageCount() == 0)
        return 0;
    return std::clamp(page, 0, pageCount() - 1) / pagesPerRow();
}

QList<int> PdfPageLayout::pagesInRow(int row) const
{
    QList<int> pages;
    for (int i = 0; i < pagesPerRow(); ++i) {
        const int page = row * pagesPerRow() + i;
        if (row >= 0 && page < pageCount())
            pages.append(page);
    }
    return pages;
}

QSizeF PdfPageLayout::rowPointSize(int row) const
{
    QSizeF size(0, 0);
    const int first = row * pagesPerRow();
    const int end = std::min(pageCount(), first + pagesPerRow());
    for (int page = std::max(first, 0); page < end; ++page) {
        const QSizeF &pageSize = m_sizes.at(page);
        // Pages stand side by side, so widths add up while the tallest page sets the height.
        size.setWidth(size.width() + std::max(0.0, pageSize.width()));
        size.setHeight(std::max(size.height(), pageSize.height()));
    }
    return size;
}

double PdfPageLayout::rowDrawnWidth(int row) const
{
    // The last spread may hold one page and then has no inner gap: with 5 pages in twos, row 2 has
    // min(5 - 4, 2) = 1.
    const int pages = std::min(pageCount() - row * pagesPerRow(), pagesPerRow());
    return rowPointSize(row).width() * m_scale + gap * (pages - 1);
}

void PdfPageLayout::relayout()
{
    const int rows = rowCount();
    double widest = 0;
    double tallest = 0;
    // The widest and the tallest row may be different rows; fitting both keeps one scale for the
    // whole document.
    for (int row = 0; row < rows; ++row) {
        const QSizeF size = rowPointSize(row);
        widest = std::max(widest, size.width());
        tallest = std::max(tallest, size.height());
    }
    m_fit = 1;
    if (widest > 0 && m_viewport.width() > 0) {
        // One gap goes to each side and one between the pages of a spread. A view 816 wide with
        // single pages 400 wide gives (816 - 16) / 400 = 2.
        const double width = std::max(1.0, m_viewport.width() - gap * (pagesPerRow() + 1));
        m_fit = width / widest;
        if (!isContinuous() && tallest > 0 && m_viewport.height() > 0)
            m_fit = std::min(m_fit, std::max(1.0, m_viewport.height() - 2 * gap) / tallest);
    }
    // Must be set before the loop below, since rowHeight() and rowDrawnWidth() read m_scale.
    m_scale = std::clamp(m_fit * m_zoom, minimumScale, maximumScale);

    m_rowTops.assign(size_t(rows), 0.0);
    double top = isContinuous() ? gap : 0;
    // Starting from the view's width lets pageRect() centre rows narrower than the view.
    double width = m_viewport.width();
    for (int row = 0; row < rows; ++row) {
        m_rowTops[size_t(row)] = top;
        top += rowHeight(row) + (isContinuous() ? gap : 0);
        width = std::max(width, rowDrawnWidth(row) + 2 * gap);
    }
    m_content = QSizeF(width, rows == 0 ? 0 : top);
}

double PdfPageLayout::rowHeight(int row) const
{
    const double drawn = rowPointSize(row).height() * m_scale;
    if (isContinuous())
        return drawn;
    return std::max(drawn + 2 * gap, m_viewport.height());
}

double PdfPageLayout::rowTop(int row) const
{
    if (m_rowTops.empty())
        return isContinuous() ? gap : 0;
    if (row < 0)
        return m_rowTops.front();
    // A row past the end starts where the content ends.
    if (row >= int(m_rowTops.size()))
        return m_content.height();
    return m_rowTops[size_t(row)];
}

int PdfPageLayout::rowAt(double y) const
{
    if (m_rowTops.empty())
        return 0;
    // Finds the first row starting below y and steps back one. With tops 8, 116 and 224, y = 115
    // gives row 0 and y = 116 gives row 1; y = 3 lies above them all and is raised to row 0.
    const auto after = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), y);
    return std::max(0, int(after - m_rowTops.begin()) - 1);
}

double PdfPageLayout::scrollLimit() const
{
    return std::max(0.0, m_content.height() - m_viewport.height());
}

std::pair<int, int> PdfPageLayout::pagesBetween(double top, double bottom) const
{
    // An empty range: a loop from first to last runs zero times.
    if (pageCount() == 0)
        return { 0, -1 };
    const QList<int> first = pagesInRow(rowAt(top));
    const QList<int> last = pagesInRow(rowAt(std::max(top, bottom)));
    return { first.first(), last.last() };
}

QRectF PdfPageLayout::pageRect(int page) const
{
    if (page < 0 || page >= pageCount())
        return QRectF();
    const int row = rowOfPage(page);
    const double rowDrawnHeight = rowPointSize(row).height() * m_scale;
    double x = std::max(gap, (m_content.width() - rowDrawnWidth(row)) / 2);
    // In the single modes the slot can be taller than the drawn row, which is then centred in it.
    const double slotTop
        = rowTop(row) + (isContinuous() ? 0 : (rowHeight(row) - rowDrawnHeight) / 2);
    for (int p = row * pagesPerRow(); p < page; ++p)
        x += m_sizes.at(p).width() * m_scale + gap;
    const QSizeF size = m_sizes.at(page) * m_scale;
    // The shorter page of a spread is centred against the taller one.
    return QRectF(x, slotTop + (rowDrawnHeight - size.height()) / 2, size.width(), size.height());
}

QPointF PdfPageLayout::pagePoint(int page, const QPointF &contentPoint) const
{
    const QPointF local = contentPoint - pageRect(page).topLeft();
    // Content y grows downwards and page y upwards, hence the flip: 100 pixels below the top of a
    // page 800 points high, at scale 2, is 800 - 50 = 750.
    return QPointF(local.x() / m_scale, m_sizes.at(page).height() - local.y() / m_scale);
}

std::optional<std::pair<int, QPointF>> PdfPageLayout::pageAt(const QPointF &contentPoint) const
{
    if (pageCount() == 0)
        return std::nullopt;
    for (const int page : pagesInRow(rowAt(contentPoint.y()))) {
        if (pageRect(page).contains(contentPoint))
            return std::make_pair(page, pagePoint(page, contentPoint));
    }
    return std::nullopt;
}

std::optional<std::pair<int, QPointF>> PdfPageLayout::pageNear(const QPointF &contentPoint) const
{
    if (pageCount() == 0)
        return std::nullopt;
    int best = -1;
    double bestDistance = 0;
    const auto consider = [&](int row) {
        for (const int page : pagesInRow(row)) {
            const QRectF rect = pageRect(page);
            const double dx = std::max(
                { rect.left() - contentPoint.x(), 0.0, contentPoint.x() - rect.right() });
            const double dy = std::max(
                { rect.top() - contentPoint.y(), 0.0, contentPoint.y() - rect.bottom() });
            const double distance = dx * dx + dy * dy;
            // Squared distances order the same as real ones. On a tie the page considered first
            // stays.
            if (best < 0 || distance < bestDistance) {
                best = page;
                bestDistance = distance;
            }
        }
    };
    // Out from the row under the point, while a farther row could still be nearer.
    const int row = rowAt(contentPoint.y());
    consider(row);
    for (int r = row - 1; r >= 0; --r) {
        // The distance to the slot's edge is never more than that to a page inside it, so once it
        // reaches the best distance, this row and those beyond it cannot win.
        const double dy = contentPoint.y() - (rowTop(r) + rowHeight(r));
        if (dy > 0 && dy * dy >= bestDistance)
            break;
        consider(r);
    }
    for (int r = row + 1; r < rowCount(); ++r) {
        const double dy = rowTop(r) - contentPoint.y();
        if (dy > 0 && dy * dy >= bestDistance)
            break;
        consider(r);
    }
    return std::make_pair(best, pagePoint(best, contentPoint));
}

QPointF PdfPageLayout::contentPoint(int page, const QPointF &pagePoint) const
{
    const QRectF rect = pageRect(page);
    // An index outside the document ends here, before m_sizes.at() would be reached with it.
    if (rect.isNull())
        return QPointF();
    return rect.topLeft()
        + QPointF(pagePoint.x() * m_scale, (m_sizes.at(page).height() - pagePoint.y()) * m_scale);
}

int PdfPageLayout::currentPage(double contentY, int movedTo, bool stillThere) const
{
    const int count = pageCount();
    if (count == 0)
        return 0;
    const bool moved = movedTo >= 0 && movedTo < count;
    if (moved && stillThere)
        return movedTo;
    const double limit = scrollLimit();
    // Half a pixel absorbs rounding. Without the test on the limit, a document that fits the view
    // would report its last page at offset 0.
    if (limit > 0.5 && contentY >= limit - 0.5)
        return count - 1;
    if (contentY <= 0.5)
        return 0;
    const int row = rowAt(contentY + m_viewport.height() / 2);
    if (moved && rowOfPage(movedTo) == row)
        return movedTo;
    return pagesInRow(row).value(0, 0);
}

std::pair<double, double> PdfPageLayout::rowScrollRange(int row) const
{
    const double top = rowTop(row);
    // With a view 600 high, a slot of 900 at 1200 scrolls from 1200 to 1500; a slot of 600 has the
    // single offset 1200.
    return { top, std::max(top, top + rowHeight(row) - m_viewport.height()) };
}

double PdfPageLayout::contentYFor(int page, std::optional<QPointF> pagePoint) const
{
    if (pageCount() == 0)
        return 0;
    page = std::clamp(page, 0, pageCount() - 1);
    const int row = rowOfPage(page);
    // Keeps the gap above the page in view, so the first row, whose top is 8, is shown at offset
    // 0.
    double y = rowTop(row) - (isContinuous() ? gap : 0);
    if (pagePoint) {
        const double height = m_sizes.at(page).height();
        // A point above the page's top edge counts as that edge.
        y = pageRect(page).top() + std::max(0.0, height - pagePoint->y()) * m_scale;
    }
    if (isContinuous())
        return std::clamp(y, 0.0, scrollLimit());
    const auto [first, last] = rowScrollRange(row);
    return std::clamp(y, first, last);
}

double PdfPageLayout::clampScroll(double y) const
{
    if (pageCount() == 0)
        return 0;
    const double inContent = std::clamp(y, 0.0, scrollLimit());
    if (isContinuous())
        return inContent;
    // The row is looked up after clamping to the content, so an offset far past either end lands
    // in the first or last row.
    const auto [first, last] = rowScrollRange(rowAt(inContent));
    return std::clamp(inContent, first, last);
}

double PdfPageLayout::scrolledBy(double y, double delta) const
{
    if (pageCount() == 0)
        return 0;
    y = clampScroll(y);
    if (isContinuous() || delta == 0)
        return clampScroll(y + delta);
    const int row = rowAt(y);
    const auto [first, last] = rowScrollRange(row);
    if (delta > 0) {
        // A step stops at the row's end however large it is, and only the next one turns the page.
        // With a range of 0 to 300, y = 250 and delta = 100 give 300; the same step again goes to
        // the next row. At the last row y stays.
        if (y < last - 0.5)
            return std::min(y + delta, last);
        return row + 1 < rowCount() ? rowScrollRange(row + 1).first : y;
    }
    if (y > first + 0.5)
        return std::max(y + delta, first);
    // Going back enters the previous row at its end, so a tall page is read upwards from its
    // bottom.
    return row > 0 ? rowScrollRange(row - 1).second : y;
}

} // namespace quillmere
