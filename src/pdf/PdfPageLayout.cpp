#include "PdfPageLayout.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

PdfPageLayout::Mode PdfPageLayout::modeForRawValue(qint64 rawValue)
{
    if (rawValue >= 0 && rawValue <= 3)
        return Mode(rawValue);
    return Mode::singlePageContinuous;
}

void PdfPageLayout::setPageSizes(QList<QSizeF> sizes)
{
    m_sizes = std::move(sizes);
}

void PdfPageLayout::setMode(Mode mode)
{
    m_mode = mode;
}

void PdfPageLayout::setViewportSize(const QSizeF &size)
{
    m_viewport = size;
}

void PdfPageLayout::setZoom(double ratio)
{
    m_zoom = std::isfinite(ratio) && ratio > 0 ? ratio : 1;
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
    for (const int page : pagesInRow(row)) {
        const QSizeF &pageSize = m_sizes.at(page);
        size.setWidth(size.width() + std::max(0.0, pageSize.width()));
        size.setHeight(std::max(size.height(), pageSize.height()));
    }
    return size;
}

double PdfPageLayout::fitScale() const
{
    double widest = 0;
    double tallest = 0;
    for (int row = 0; row < rowCount(); ++row) {
        const QSizeF size = rowPointSize(row);
        widest = std::max(widest, size.width());
        tallest = std::max(tallest, size.height());
    }
    if (widest <= 0 || m_viewport.width() <= 0)
        return 1;
    const double width = std::max(1.0, m_viewport.width() - gap * (pagesPerRow() + 1));
    double fit = width / widest;
    if (!isContinuous() && tallest > 0 && m_viewport.height() > 0)
        fit = std::min(fit, std::max(1.0, m_viewport.height() - 2 * gap) / tallest);
    return fit;
}

double PdfPageLayout::scale() const
{
    return std::clamp(fitScale() * m_zoom, minimumScale, maximumScale);
}

double PdfPageLayout::rowHeight(int row) const
{
    const double drawn = rowPointSize(row).height() * scale();
    if (isContinuous())
        return drawn;
    return std::max(drawn + 2 * gap, m_viewport.height());
}

double PdfPageLayout::rowTop(int row) const
{
    if (row <= 0)
        return isContinuous() ? gap : 0;
    if (!isContinuous()) {
        double top = 0;
        for (int r = 0; r < row; ++r)
            top += rowHeight(r);
        return top;
    }
    double top = gap;
    for (int r = 0; r < row; ++r)
        top += rowHeight(r) + gap;
    return top;
}

QSizeF PdfPageLayout::contentSize() const
{
    double width = m_viewport.width();
    for (int row = 0; row < rowCount(); ++row) {
        const double rowWidth
            = rowPointSize(row).width() * scale() + gap * (pagesInRow(row).size() + 1);
        width = std::max(width, rowWidth);
    }
    const int rows = rowCount();
    double height = rows == 0 ? 0 : rowTop(rows - 1) + rowHeight(rows - 1);
    if (isContinuous() && rows > 0)
        height += gap;
    return QSizeF(width, height);
}

QRectF PdfPageLayout::pageRect(int page) const
{
    if (page < 0 || page >= pageCount())
        return QRectF();
    const int row = rowOfPage(page);
    const QList<int> pages = pagesInRow(row);
    const double s = scale();
    const double rowWidth = rowPointSize(row).width() * s + gap * (pages.size() - 1);
    const double rowDrawnHeight = rowPointSize(row).height() * s;
    double x = std::max(gap, (contentSize().width() - rowWidth) / 2);
    const double slotTop
        = rowTop(row) + (isContinuous() ? 0 : (rowHeight(row) - rowDrawnHeight) / 2);
    for (const int p : pages) {
        const QSizeF size = m_sizes.at(p) * s;
        if (p == page)
            return QRectF(
                x, slotTop + (rowDrawnHeight - size.height()) / 2, size.width(), size.height());
        x += size.width() + gap;
    }
    return QRectF();
}

std::optional<std::pair<int, QPointF>> PdfPageLayout::pageAt(const QPointF &contentPoint) const
{
    const double s = scale();
    for (int page = 0; page < pageCount(); ++page) {
        const QRectF rect = pageRect(page);
        if (rect.contains(contentPoint)) {
            const QPointF local = contentPoint - rect.topLeft();
            return std::make_pair(
                page, QPointF(local.x() / s, m_sizes.at(page).height() - local.y() / s));
        }
    }
    return std::nullopt;
}

std::optional<std::pair<int, QPointF>> PdfPageLayout::pageNear(const QPointF &contentPoint) const
{
    int best = -1;
    double bestDistance = 0;
    for (int page = 0; page < pageCount(); ++page) {
        const QRectF rect = pageRect(page);
        const double dx
            = std::max({ rect.left() - contentPoint.x(), 0.0, contentPoint.x() - rect.right() });
        const double dy
            = std::max({ rect.top() - contentPoint.y(), 0.0, contentPoint.y() - rect.bottom() });
        const double distance = dx * dx + dy * dy;
        if (best < 0 || distance < bestDistance) {
            best = page;
            bestDistance = distance;
        }
    }
    if (best < 0)
        return std::nullopt;
    const QRectF rect = pageRect(best);
    const QPointF local = contentPoint - rect.topLeft();
    const double s = scale();
    return std::make_pair(best, QPointF(local.x() / s, m_sizes.at(best).height() - local.y() / s));
}

QPointF PdfPageLayout::contentPoint(int page, const QPointF &pagePoint) const
{
    const QRectF rect = pageRect(page);
    if (rect.isNull())
        return QPointF();
    const double s = scale();
    return rect.topLeft()
        + QPointF(pagePoint.x() * s, (m_sizes.at(page).height() - pagePoint.y()) * s);
}

int PdfPageLayout::currentPage(double contentY) const
{
    const int rows = rowCount();
    if (rows == 0)
        return 0;
    // The row under the view's centre; but a row that starts inside the view before that
    // centre comes first, so short rows shown after a jump keep the page jumped to.
    const double centre = contentY + m_viewport.height() / 2;
    int row = rows - 1;
    for (int r = 0; r < rows; ++r) {
        const double bottom = rowTop(r) + rowHeight(r) + (isContinuous() ? gap / 2 : 0);
        if (centre < bottom || rowTop(r) >= contentY - 0.5) {
            row = r;
            break;
        }
    }
    return pagesInRow(row).value(0, 0);
}

double PdfPageLayout::contentYFor(int page, std::optional<QPointF> pagePoint) const
{
    if (pageCount() == 0)
        return 0;
    page = std::clamp(page, 0, pageCount() - 1);
    const int row = rowOfPage(page);
    double y = rowTop(row);
    if (isContinuous()) {
        y -= gap;
        if (pagePoint) {
            const double height = m_sizes.at(page).height();
            y = pageRect(page).top() + std::max(0.0, height - pagePoint->y()) * scale();
        }
    }
    const double limit = std::max(0.0, contentSize().height() - m_viewport.height());
    return isContinuous() ? std::clamp(y, 0.0, limit) : y;
}

} // namespace quillmere
