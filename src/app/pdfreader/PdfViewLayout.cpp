/*
 * Wraps the plain page layout in an object that QML can bind to. Setters pass new values to the
 * layout and, apart from the page sizes, notify only on a real change. A single signal covers all
 * properties, since one input can move many derived positions.
 */
#include "PdfViewLayout.h"

namespace quillmere {

PdfViewLayout::PdfViewLayout(QObject *parent)
    : QObject(parent)
{
}

void PdfViewLayout::notify()
{
    // Raised before the signal, so handlers already read the new revision.
    ++m_revision;
    emit changed();
}

void PdfViewLayout::setPageSizes(QList<QSizeF> sizes)
{
    m_layout.setPageSizes(std::move(sizes));
    notify();
}

void PdfViewLayout::setMode(PdfPageLayout::Mode mode)
{
    if (mode == m_layout.mode())
        return;
    m_layout.setMode(mode);
    notify();
}

void PdfViewLayout::setZoom(double ratio)
{
    // Compares what the layout holds before and after, so a ratio that leaves its zoom as it was
    // notifies nobody.
    const double before = m_layout.zoom();
    m_layout.setZoom(ratio);
    if (m_layout.zoom() != before)
        notify();
}

void PdfViewLayout::setViewportWidth(double width)
{
    if (width == viewportWidth())
        return;
    m_layout.setViewportSize(QSizeF(width, viewportHeight()));
    notify();
}

void PdfViewLayout::setViewportHeight(double height)
{
    if (height == viewportHeight())
        return;
    m_layout.setViewportSize(QSizeF(viewportWidth(), height));
    notify();
}

namespace {

QVariantMap pagePoint(const std::optional<std::pair<int, QPointF>> &found)
{
    // An empty map stands for "no page here", so callers must check for it before reading the
    // keys.
    if (!found)
        return {};
    return { { QStringLiteral("page"), found->first }, { QStringLiteral("x"), found->second.x() },
        { QStringLiteral("y"), found->second.y() } };
}

} // namespace

QVariantMap PdfViewLayout::pageAt(double x, double y) const
{
    return pagePoint(m_layout.pageAt(QPointF(x, y)));
}

QVariantMap PdfViewLayout::pageNear(double x, double y) const
{
    return pagePoint(m_layout.pageNear(QPointF(x, y)));
}

QRectF PdfViewLayout::contentRect(int page, double x, double y, double width, double height) const
{
    // A rectangle given with negative width or height is flipped first, so its edges can be relied
    // on below. Page space has y growing upwards: for y 100 and height 20, bottom() is 120, the
    // upper edge on screen. At scale 1.5 a 10 by 20 rectangle becomes 15 by 30.
    const QRectF rect = QRectF(x, y, width, height).normalized();
    // The top left corner on screen is the top left of the page-space rectangle.
    const QPointF topLeft = m_layout.contentPoint(page, QPointF(rect.left(), rect.bottom()));
    const double s = m_layout.scale();
    return QRectF(topLeft, QSizeF(rect.width() * s, rect.height() * s));
}

} // namespace quillmere
