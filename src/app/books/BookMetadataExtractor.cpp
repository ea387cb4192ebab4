/*
 * Gathers a book's title, author and JPEG cover by format. PDF and EPUB each have their own path,
 * and plain text gets an empty result. Both paths end in the same cover step, which sizes the
 * picture, flattens it onto white and encodes it. Failures don't reach the caller as errors: a
 * book that won't open gives empty metadata, and a cover that can't be made is left unset while
 * title and author stay.
 */
#include "BookMetadataExtractor.h"

#include "EPUBService.h"
#include "EPUBServiceError.h"
#include "PdfDocument.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace quillmere {

namespace {

std::optional<QString> nonEmpty(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QByteArray> coverFromImageData(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Pictures are shown the way their orientation tag says, as any image viewer does.
    reader.setAutoTransform(true);
    // Decoding straight at the cover's size spares a full-size bitmap of a large picture; the
    // size is the one makeCoverJPEG would give, so the result is the same.
    const QSize full = reader.size();
    if (full.isValid()) {
        // The size read here precedes the orientation turn. A quarter turn only swaps the sides,
        // and the scale depends on the longer one, so the limit still holds afterwards.
        const QSize target
            = BookMetadataExtractor::coverSize(full, BookMetadataExtractor::coverMaxPixel);
        // A size with a zero side still counts as valid, so it is caught here.
        if (target.isEmpty())
            return std::nullopt;
        // Formats that can't scale while decoding are read in full and shrunk by makeCoverJPEG.
        if (target != full && reader.supportsOption(QImageIOHandler::ScaledSize))
            reader.setScaledSize(target);
    }
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return BookMetadataExtractor::makeCoverJPEG(image, BookMetadataExtractor::coverMaxPixel);
}

} // namespace

ExtractedBookMetadata BookMetadataExtractor::extract(const QString &filePath, BookFormat format)
{
    switch (format) {
    case BookFormat::pdf:
        return extractPDF(filePath);
    case BookFormat::epub:
        return extractEPUB(filePath);
    case BookFormat::txt:
        break;
    }
    return {};
}

ExtractedBookMetadata BookMetadataExtractor::extractPDF(const QString &filePath)
{
    const PdfDocument::OpenResult opened = PdfDocument::open(filePath);
    if (!opened.document)
        return {};
    const PdfDocument &document = *opened.document;
    ExtractedBookMetadata result;
    result.title = document.title();
    result.author = document.author();
    if (document.pageCount() > 0) {
        // A cover that would take long to draw is given up: the book gets the default one.
        PdfRenderBudget budget;
        budget.time = std::chrono::seconds(3);
        const QImage thumbnail = document.thumbnail(0, pdfThumbnailSize, budget);
        if (!thumbnail.isNull())
            result.coverJPEGData = makeCoverJPEG(thumbnail, coverMaxPixel);
    }
    return result;
}

ExtractedBookMetadata BookMetadataExtractor::extractEPUB(const QString &filePath)
{
    std::unique_ptr<Publication> publication;
    try {
        publication = EPUBService::shared().openPublication(filePath);
    } catch (const EPUBServiceError &) {
        return {};
    }
    ExtractedBookMetadata result;
    if (const std::optional<QString> &title = publication->metadata().title)
        result.title = nonEmpty(*title);
    QStringList names;
    for (const QString &name : publication->metadata().authors) {
        if (!name.trimmed().isEmpty())
            names.append(name);
    }
    // Blank names are already dropped, so "A", " " and "B" give "A、B". With no names left, the
    // empty join becomes no author.
    result.author = nonEmpty(names.join(QChar(0x3001)));
    if (const std::optional<QByteArray> data = publication->coverData())
        result.coverJPEGData = coverFromImageData(*data);
    return result;
}

QSize BookMetadataExtractor::coverSize(const QSizeF &size, int maxPixel)
{
    const double w = size.width();
    const double h = size.height();
    // Written as negations so that NaN is refused along with zero and negative sides.
    if (!(w > 0) || !(h > 0))
        return QSize();
    // Never enlarges. With a limit of 600, 1200×1800 gets a scale of 1/3 and becomes 400×600.
    const double scale = qMin(1.0, maxPixel / qMax(w, h));
    // std::lround rounds halves away from zero.
    const auto side = [scale](double length) {
        // A very thin picture keeps at least one pixel: 6000×2 at 600 gives 600×1, not 600×0. The
        // upper cap keeps the rounded value within int.
        return int(qMax<long>(1, std::lround(qMin(length * scale, 1e9))));
    };
    return QSize(side(w), side(h));
}

std::optional<QByteArray> BookMetadataExtractor::makeCoverJPEG(const QImage &image, int maxPixel)
{
    const QSize target = coverSize(image.deviceIndependentSize(), maxPixel);
    if (target.isEmpty() || image.isNull())
        return std::nullopt;
    QImage scaled = image;
    // The target came from the logical size, so 800×1200 pixels at ratio 2 count as 400×600. With
    // the ratio reset, the comparison and drawing below work in plain pixels.
    scaled.setDevicePixelRatio(1);
    // The target already has the right proportions up to rounding; keeping the ratio again could
    // leave a white strip at an edge.
    if (scaled.size() != target)
        scaled = scaled.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // Opaque on white: transparent pages and pictures must not turn black in the JPEG.
    QImage bitmap(target, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    {
        // The inner scope ends painting before the writer reads the bitmap.
        QPainter painter(&bitmap);
        painter.drawImage(QRect(QPoint(0, 0), target), scaled);
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(82);
    if (!writer.write(bitmap) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace quillmere
