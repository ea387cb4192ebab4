/*
 * Loads cover images on demand and keeps them in a cost-limited QCache under a mutex. A request
 * turns the path, the file's modification time and the wanted size into one key, returns a cached
 * image if there is one, and otherwise decodes the file outside the lock and stores the result. A
 * rewritten file or another size gives another key, and older entries simply age out as the cache
 * fills.
 */
#include "CoverImageCache.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QRect>

#include <cmath>

namespace quillmere {

CoverImageCache::CoverImageCache(qint64 maxBytes)
    : m_cache(maxBytes)
{
}

CoverImageCache &CoverImageCache::shared()
{
    static CoverImageCache cache;
    return cache;
}

QString CoverImageCache::key(const QString &path, const std::optional<QDateTime> &modified)
{
    QString seconds = QStringLiteral("0.0");
    if (modified && modified->isValid()) {
        const double value = double(modified->toMSecsSinceEpoch()) / 1000.0;
        // Fixed notation avoids an exponent for large times. 1500 ms gives "1.5", while 2000 ms
        // gives "2" and gets ".0" added below, so a fraction is present in both.
        seconds = QString::number(value, 'f', QLocale::FloatingPointShortest);
        if (!seconds.contains(u'.'))
            seconds += QStringLiteral(".0");
    }
    return path + u'-' + seconds;
}

QString CoverImageCache::key(const QString &path)
{
    // A missing file has no time and falls back to the "0.0" form.
    const QFileInfo info(path);
    const QDateTime modified
        = info.exists() ? info.fileTime(QFileDevice::FileModificationTime) : QDateTime();
    return key(path, modified.isValid() ? std::optional(modified) : std::nullopt);
}

QString CoverImageCache::sizedKey(const QString &key, QSize size)
{
    // The plain key stands for the file's own size; a 46 by 64 request adds "@46x64", so both can
    // be cached side by side.
    if (size.isEmpty())
        return key;
    return key + QStringLiteral("@%1x%2").arg(size.width()).arg(size.height());
}

QImage CoverImageCache::decode(const QString &path, QSize size)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Read from the header before decoding. When the reader cannot tell the size, scaling is
    // skipped and the image comes out at its own size.
    const QSize source = reader.size();
    if (!size.isEmpty() && source.isValid() && !source.isEmpty()) {
        // Fill the target keeping the aspect ratio; what overflows is cut off evenly.
        const double scale = std::max(
            double(size.width()) / source.width(), double(size.height()) / source.height());
        // A 400 by 600 source for a 100 by 100 target has factors 0.25 and 0.167; the larger gives
        // 100 by 150, and the clip below drops 25 rows at top and bottom. Rounding up, with the
        // target as a minimum, keeps the clip inside the scaled image.
        const QSize scaled(std::max(size.width(), int(std::ceil(source.width() * scale))),
            std::max(size.height(), int(std::ceil(source.height() * scale))));
        reader.setScaledSize(scaled);
        reader.setScaledClipRect(QRect(
            QPoint((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2),
            size));
    }
    return reader.read();
}

QImage CoverImageCache::image(const QString &path, QSize size)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    const QString k = sizedKey(key(path), size);
    QMutexLocker lock(&m_mutex);
    // The pointer is good only while the lock is held, since an insert may evict the entry; the
    // returned QImage shares the pixels and outlives it.
    if (const QImage *cached = m_cache.object(k))
        return *cached;
    // Counted under the lock and before decoding, so failed attempts count too. The lock is then
    // released to let other threads use the cache; two threads missing the same key may both
    // decode, and the later insert replaces the earlier.
    ++m_decodes;
    lock.unlock();
    QImage decoded = decode(path, size);
    if (decoded.isNull())
        return {};
    const qint64 cost = std::max<qint64>(1, decoded.sizeInBytes());
    lock.relock();
    // An image larger than the whole cache is handed out but not kept.
    m_cache.insert(k, new QImage(decoded), cost);
    return decoded;
}

bool CoverImageCache::contains(const QString &path, QSize size) const
{
    QMutexLocker lock(&m_mutex);
    // Looks for the file as it is now: after a rewrite the answer is false until the new version
    // has been loaded.
    return m_cache.contains(sizedKey(key(path), size));
}

qint64 CoverImageCache::totalBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_cache.totalCost();
}

qint64 CoverImageCache::maxBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_cache.maxCost();
}

int CoverImageCache::decodeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_decodes;
}

} // namespace quillmere
