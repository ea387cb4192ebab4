/*
 * Requests a page image from the render source and paints it as a scene graph texture. Property
 * and window changes go through refresh(), which schedules updatePolish(); that works out the
 * pixel scale and sends the request. The reply stores the image and calls update(), after which
 * updatePaintNode() uploads it. m_generation ties a reply to the latest request, and m_imageDirty
 * tells the paint step that the texture is out of date.
 */
#include "PdfPageItem.h"

#include "PdfRenderSource.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>

namespace quillmere {

PdfPageItem::PdfPageItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

QObject *PdfPageItem::source() const
{
    return m_source;
}

void PdfPageItem::setSource(QObject *source)
{
    auto *renderSource = qobject_cast<PdfRenderSource *>(source);
    if (renderSource == m_source)
        return;
    m_source = renderSource;
    m_image = QImage();
    m_imageDirty = true;
    m_requestedScale = 0;
    emit sourceChanged();
    emit imageChanged();
    refresh();
}

void PdfPageItem::setPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    // The old image shows a different page, so it is dropped at once, whereas a change of scale
    // keeps it until the sharper one arrives.
    m_image = QImage();
    m_imageDirty = true;
    m_requestedScale = 0;
    emit pageChanged();
    emit imageChanged();
    refresh();
}

void PdfPageItem::setRenderScale(double scale)
{
    if (scale == m_renderScale)
        return;
    m_renderScale = scale;
    emit renderScaleChanged();
    refresh();
}

void PdfPageItem::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    if (!m_active && !m_image.isNull()) {
        // Far pages give their image back; the source's cache may still hold it.
        m_image = QImage();
        m_requestedScale = 0;
        m_rendering = false;
        // A reply still on its way now carries an old generation and is dropped, so it can't bring
        // the image back.
        ++m_generation;
        emit imageChanged();
        update();
    }
    refresh();
}

void PdfPageItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Both changes can alter the pixel ratio that updatePolish() multiplies into the scale.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        refresh();
}

void PdfPageItem::refresh()
{
    // Several changes in one turn ask for one render.
    polish();
}

void PdfPageItem::updatePolish()
{
    // Written as a negated comparison so that a NaN scale is refused too.
    if (!m_source || m_page < 0 || !m_active || !(m_renderScale > 0))
        return;
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    double pixelScale = m_renderScale * ratio;
    // Very large pages are drawn no larger than the source's limit and stretched.
    const double side = std::max(width(), height()) * ratio;
    // A side twice the limit halves the scale, which brings the longer side down to the limit.
    if (side > PdfRenderSource::maximumSide && side > 0)
        pixelScale *= PdfRenderSource::maximumSide / side;
    // Rounding to thousandths lets tiny layout differences compare equal below: 1.33349 and
    // 1.33312 both become 1.333 and need no second render.
    pixelScale = std::round(pixelScale * 1000) / 1000;
    if (pixelScale == m_requestedScale && !m_image.isNull())
        return;
    m_requestedScale = pixelScale;
    const quint64 generation = ++m_generation;
    m_rendering = true;
    m_source->request(m_page, pixelScale, this, [this, generation](QImage image) {
        if (generation != m_generation)
            return;
        m_rendering = false;
        // A null reply leaves the image on screen in place, but rendering still ends.
        if (!image.isNull()) {
            m_image = std::move(image);
            m_imageDirty = true;
            update();
        }
        emit imageChanged();
    });
}

QSGNode *PdfPageItem::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    auto *imageNode = static_cast<QSGImageNode *>(node);
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        delete imageNode;
        return nullptr;
    }
    if (!imageNode) {
        imageNode = window()->createImageNode();
        // The node deletes its texture when it is replaced or when the node itself goes, so
        // nothing here frees one.
        imageNode->setOwnsTexture(true);
        // A new node has no texture yet, even if the image was already uploaded to an earlier
        // node.
        m_imageDirty = true;
    }
    if (m_imageDirty) {
        imageNode->setTexture(window()->createTextureFromImage(m_image));
        m_imageDirty = false;
    }
    // An image drawn at its own size is copied, not scaled, which a software renderer does
    // many times faster; one made for this size differs from it by under a pixel.
    const double ratio = window()->effectiveDevicePixelRatio();
    // Converts image pixels to item units: 1200 pixels at ratio 2 are 600 units, and the tolerance
    // below is then 0.75 units.
    const QSizeF natural = QSizeF(m_image.size()) / ratio;
    const bool exact = std::abs(natural.width() - width()) < 1.5 / ratio
        && std::abs(natural.height() - height()) < 1.5 / ratio;
    imageNode->setFiltering(exact ? QSGTexture::Nearest : QSGTexture::Linear);
    imageNode->setRect(exact ? QRectF(QPointF(), natural) : boundingRect());
    return imageNode;
}

} // namespace quillmere
