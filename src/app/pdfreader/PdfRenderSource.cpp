/*
 * Serves page images from a cache limited by bytes, or else from background renders, with at most
 * one pending per context. A request tries the cache first, then starts a render with its own
 * watcher. When that finishes, the image is cached, and the callback runs only if its context
 * still waits on that same watcher.
 */
#include "PdfRenderSource.h"

#include "PdfPageRenderer.h"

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
    const QString key = cacheKey(page, pixelScale);
    // Asking again for the same page and scale keeps the running render; the new callback replaces
    // the old one, which is never called.
    if (const auto pending = m_pending.find(context); pending != m_pending.end()) {
        if (pending->key == key) {
            pending->done = std::move(done);
            return;
        }
        abandon(context);
    }
    // A hit calls `done` before request() returns.
    if (const QImage image = cached(page, pixelScale); !image.isNull()) {
        done(image);
        return;
    }
    auto *watcher = new QFutureWatcher<QImage>(this);
    // Entries stay here after a render ends, so repeated requests don't stack up destroyed
    // connections.
    if (!m_watched.contains(context)) {
        m_watched.insert(context);
        connect(context, &QObject::destroyed, this, [this, context] {
            m_watched.remove(context);
            abandon(context);
        });
    }
    m_pending.insert(context, Pending{ key, watcher, std::move(done) });
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, context, key] {
        watcher->deleteLater();
        // A page drawn just before it was called off is kept all the same.
        const QImage image = watcher->future().resultCount() > 0 ? watcher->result() : QImage();
        if (!image.isNull())
            m_cache.insert(key, new QImage(image), int(image.sizeInBytes()));
        const auto pending = m_pending.find(context);
        // A newer request of this context may have put another watcher here.
        if (pending == m_pending.end() || pending->watcher != watcher)
            return;
        // Moved out and erased first, because the callback may call request() again and change the
        // hash.
        const std::function<void(QImage)> finished = std::move(pending->done);
        m_pending.erase(pending);
        // The image is null when the render gave no result.
        finished(image);
    });
    // Set only after connecting, so the finish can't be missed.
    watcher->setFuture(m_renderer->render(page, pixelScale));
}

void PdfRenderSource::abandonAll()
{
    m_renderer->cancelAll();
    for (const Pending &pending : std::as_const(m_pending))
        pending.watcher->future().cancel();
    // Finish handlers that arrive later find no entry and call nobody.
    m_pending.clear();
}

void PdfRenderSource::abandon(QObject *context)
{
    const auto pending = m_pending.find(context);
    if (pending == m_pending.end())
        return;
    // The watcher still reports the end; nobody is waiting for it any more.
    pending->watcher->future().cancel();
    m_pending.erase(pending);
}

} // namespace quillmere
