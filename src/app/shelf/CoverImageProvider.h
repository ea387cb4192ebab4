#pragma once

#include <QQuickImageProvider>

namespace quillmere {

class CoverImageCache;

// "image://covers/<modification ms>/<percent-encoded path>": the time in the address makes the
// views ask again when a cover is rewritten; the cache keys by what the file says now.
class CoverImageProvider : public QQuickImageProvider
{
public:
    explicit CoverImageProvider(CoverImageCache &cache);

    static QString providerName() { return QStringLiteral("covers"); }
    // The address of the cover file for the views; empty when there is no such file.
    static QString source(const QString &path);
    static QString pathFromId(const QString &id);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    CoverImageCache &m_cache;
};

} // namespace quillmere
