/*
 * Serves shelf covers to Qt Quick. source builds an image address from a file's modification time
 * and encoded path; when the view asks for that address, requestImage recovers the path, gets the
 * image from the cache at the requested size and rounds its corners. The rounded copy is made anew
 * on each request, as the cache holds the square image.
 */
#include "CoverImageProvider.h"

#include "CoverImageCache.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace quillmere {

CoverImageProvider::CoverImageProvider(CoverImageCache &cache)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_cache(cache)
{
}

QString CoverImageProvider::source(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
    const qint64 ms = modified.isValid() ? modified.toMSecsSinceEpoch() : 0;
    // The three-argument form of arg fills the places in one pass, so the percent signs of an
    // encoded path such as "%2Fa%2Fb.jpg" are not taken for further places.
    return QStringLiteral("image://%1/%2/%3")
        .arg(providerName(), QString::number(ms),
            QString::fromLatin1(QUrl::toPercentEncoding(path)));
}

QString CoverImageProvider::pathFromId(const QString &id)
{
    // The first slash ends the time, which is not needed again: "1500/%2Fa.jpg" gives "/a.jpg".
    const qsizetype slash = id.indexOf(u'/');
    if (slash < 0)
        return {};
    return QUrl::fromPercentEncoding(id.mid(slash + 1).toLatin1());
}

// The cover's corners, cut once here so the view needs no clipping layer per row.
static QImage withRoundedCorners(const QImage &image)
{
    if (image.isNull())
        return image;
    // The format needs an alpha channel for the cut corners, and the fill is required because a
    // new QImage starts with undefined pixels.
    QImage rounded(image.size(), QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The radius follows the width, 6 for a width of 46 and 12 for 92, so the corners look alike
    // at any decoded size.
    const qreal radius = image.width() * 6.0 / 46.0;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(image.size())), radius, radius);
    painter.setClipPath(path);
    painter.drawImage(0, 0, image);
    painter.end();
    return rounded;
}

// Qt Quick may call this from a loader thread; the only shared state used is the cache, which does
// its own locking.
QImage CoverImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QImage image = withRoundedCorners(m_cache.image(pathFromId(id), requestedSize));
    if (size)
        *size = image.size();
    return image;
}

} // namespace quillmere
