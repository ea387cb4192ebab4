#pragma once

#include <QCache>
#include <QDateTime>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

#include <optional>

namespace quillmere {

// Decoded cover images, keyed by file path and modification time, so a cover rewritten under
// the same name is read afresh without any invalidation. Images are decoded at the size they
// are drawn and the cache is bounded by their bytes; a file that fails to load is not
// remembered.
class CoverImageCache
{
public:
    explicit CoverImageCache(qint64 maxBytes = qint64(48) * 1024 * 1024);

    static CoverImageCache &shared();

    // The image at a path, cropped to fill `size` (the file's own size when empty); a null
    // image when the file is missing or no image.
    QImage image(const QString &path, QSize size = {});

    // "<path>-<seconds since 1970 in shortest form>", "-0.0" without a readable date.
    static QString key(const QString &path, const std::optional<QDateTime> &modified);
    static QString key(const QString &path);

    bool contains(const QString &path, QSize size = {}) const;
    qint64 totalBytes() const;
    qint64 maxBytes() const;
    // How many times a file was read and decoded.
    int decodeCount() const;

private:
    static QString sizedKey(const QString &key, QSize size);
    static QImage decode(const QString &path, QSize size);

    mutable QMutex m_mutex;
    QCache<QString, QImage> m_cache;
    int m_decodes = 0;
};

} // namespace quillmere
