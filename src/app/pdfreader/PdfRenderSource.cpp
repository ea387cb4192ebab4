/*
 * Serves page images from a cost-limited cache and falls back to the renderer on a miss. A request
 * either answers at once from the cache or starts a render whose watcher stores the image and then
 * calls back. Both paths build the same key, so a finished render is found by the next lookup.
 */
#include "PdfRenderSource.h"

#include "PdfPageRenderer.h"

#include <QPointer>

namespace quillmere {

namespace {

QString cacheKey(int page, double pixelScale)
{
    return QString::number(page) + u'@' + QString::number(pixelScale, 'f', 3);
}

} // namespace

PdfRenderSource::PdfRenderSource(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_renderer(std::make_unique<PdfPageRenderer>(filePath))
{
    // About 48 MB of page images.
    m_cache.setMaxCost(qsizetype(48) * 1024 * 1024);
}

PdfRenderSource::~PdfRenderSource() = default;

QImage PdfRenderSource::cached(int page, double pixelScale) const
{
    const QImage *image = m_cache.object(cacheKey(page, pixelScale));
    return image ? *image : QImage();
}

void PdfRenderSource::request(
    int page, double pixelScale, QObject *context, std::function<void(QImage)> done)
{
    // On a hit the callback runs before request() returns, so callers must be ready for it
    // immediately.
    if (const QImage image = cached(page, pixelScale); !image.isNull()) {
        done(image);
        return;
    }
    auto *watcher = new QFutureWatcher<QImage>(this);
    const QPointer<QObject> receiver(context);
    const QString key = cacheKey(page, pixelScale);
    connect(watcher, &QFutureWatcher<QImage>::finished, this,
        [this, watcher, receiver, key, done = std::move(done)] {
            // A future that finished without a result becomes a null image, which is passed on but
            // not cached.
            const QImage image = watcher->future().resultCount() > 0 ? watcher->result() : QImage();
            watcher->deleteLater();
            if (!image.isNull())
                m_cache.insert(key, new QImage(image), int(image.sizeInBytes()));
            if (receiver)
                done(image);
        });
    // Set only after the connection exists, so a render that finishes quickly cannot signal before
    // anyone listens.
    watcher->setFuture(m_renderer->render(page, pixelScale));
}

} // namespace quillmere
