#pragma once

#include <QCache>
#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace quillmere {

class PdfPageRenderer;

// Page images of one open document for the page items: rendered on a pool of threads, each
// with a document of its own, and kept for a while per (page, pixel scale).
class PdfRenderSource : public QObject
{
    Q_OBJECT

public:
    // Larger images are drawn at this size and stretched.
    static constexpr int maximumSide = 4096;

    explicit PdfRenderSource(const QString &filePath, QObject *parent = nullptr);
    ~PdfRenderSource() override;

    // The cached image, else null.
    QImage cached(int page, double pixelScale) const;
    // Renders unless cached; `done` runs on the GUI thread while `context` (not null) lives. A
    // context waits for one image at a time: asking it for another page or scale, or its end, calls
    // off the render in flight.
    void request(int page, double pixelScale, QObject *context, std::function<void(QImage)> done);

    // Calls off every render in flight; their callers are not answered.
    void abandonAll();

private:
    struct Pending
    {
        QString key;
        QFutureWatcher<QImage> *watcher = nullptr;
        std::function<void(QImage)> done;
    };
    void abandon(QObject *context);

    std::unique_ptr<PdfPageRenderer> m_renderer;
    QHash<QObject *, Pending> m_pending;
    QSet<QObject *> m_watched;
    mutable QCache<QString, QImage> m_cache;
};

} // namespace quillmere
