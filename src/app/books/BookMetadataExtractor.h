#pragma once

#include "BookFormat.h"
#include "ExtractedBookMetadata.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

namespace quillmere {

// Reads the title, author and cover of a PDF or EPUB file. Never fails: whatever cannot be
// read is absent. Safe to call on any thread; nothing here touches the library.
class BookMetadataExtractor
{
public:
    BookMetadataExtractor() = delete;

    static constexpr int coverMaxPixel = 640;
    // The size a PDF's first page is fitted into before it becomes a cover.
    static constexpr QSize pdfThumbnailSize{ 480, 680 };

    // By format; a TXT book has nothing to extract.
    static ExtractedBookMetadata extract(const QString &filePath, BookFormat format);
    static ExtractedBookMetadata extractPDF(const QString &filePath);
    static ExtractedBookMetadata extractEPUB(const QString &filePath);

    // The image scaled to fit `maxPixel` (never enlarged), drawn on white, as JPEG; nothing
    // for an image without area or when the encoder gives nothing.
    static std::optional<QByteArray> makeCoverJPEG(const QImage &image, int maxPixel);
    // The pixel size makeCoverJPEG gives an image of this size; empty when it gives none.
    static QSize coverSize(const QSizeF &size, int maxPixel);
};

} // namespace quillmere
