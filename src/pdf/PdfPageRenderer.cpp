#include "PdfPageRenderer.h"

#include "PdfDocument.h"

#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace quillmere {

namespace {

// Pools of renderers that are gone, kept until their last render has stopped: a pool waits
// for its threads when deleted, and a render already inside one drawing operation finishes
// it first. Whatever is left is waited for at exit, when every render has been called off.
class RetiredPools
{
public:
    void add(std::unique_ptr<QThreadPool> pool)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_pools,
            [](const std::unique_ptr<QThreadPool> &old) { return old->activeThreadCount() == 0; });
        m_pools.push_back(std::move(pool));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<QThreadPool>> m_pools;
};

RetiredPools &retiredPools()
{
    static RetiredPools pools;
    return pools;
}

} // namespace

struct PdfPageRenderer::Shared
{
    QString filePath;
    std::unique_ptr<QThreadPool> pool = std::make_unique<QThreadPool>();
    std::mutex mutex;
    std::vector<std::unique_ptr<PdfDocument>> idle;
    std::condition_variable prepared;
    int preparing = 0;
    // Renders asked for before the latest cancelAll() are called off.
    std::atomic<quint64> generation{ 0 };

    static std::unique_ptr<PdfDocument> openForRendering(const QString &path)
    {
        PdfDocument::OpenResult opened = PdfDocument::openForRendering(path);
        if (opened.status != PdfDocument::OpenStatus::opened)
            return nullptr;
        return std::move(opened.document);
    }

    std::unique_ptr<PdfDocument> borrow()
    {
        {
            std::unique_lock lock(mutex);
            // Opening another document costs more than waiting for one being opened.
            prepared.wait(lock, [this] { return !idle.empty() || preparing == 0; });
            if (!idle.empty()) {
                std::unique_ptr<PdfDocument> document = std::move(idle.back());
                idle.pop_back();
                return document;
            }
        }
        return openForRendering(filePath);
    }

    void giveBack(std::unique_ptr<PdfDocument> document)
    {
        if (!document)
            return;
        std::lock_guard lock(mutex);
        idle.push_back(std::move(document));
    }
};

PdfPageRenderer::PdfPageRenderer(QString filePath, int maxThreads)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->filePath = std::move(filePath);
    m_shared->pool->setMaxThreadCount(
        maxThreads > 0 ? maxThreads : qBound(1, QThread::idealThreadCount(), 4));
    // The first documents are opened at once, while the reader is still setting up: a screen
    // usually shows two pages.
    const int prepared = qMin(2, m_shared->pool->maxThreadCount());
    m_shared->preparing = prepared;
    for (int i = 0; i < prepared; ++i) {
        m_shared->pool->start([shared = m_shared] {
            std::unique_ptr<PdfDocument> document = Shared::openForRendering(shared->filePath);
            std::lock_guard lock(shared->mutex);
            if (document)
                shared->idle.push_back(std::move(document));
            --shared->preparing;
            shared->prepared.notify_all();
        });
    }
}

PdfPageRenderer::~PdfPageRenderer()
{
    cancelAll();
    m_shared->pool->clear();
    retiredPools().add(std::move(m_shared->pool));
}

void PdfPageRenderer::cancelAll()
{
    ++m_shared->generation;
}

QFuture<QImage> PdfPageRenderer::render(int pageIndex, double scale)
{
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    const quint64 generation = m_shared->generation;
    // The job holds what it needs, so it may outlive this renderer.
    m_shared->pool->start([shared = m_shared, promise, generation, pageIndex, scale] {
        PdfRenderBudget budget;
        budget.cancelled
            = [&] { return promise->isCanceled() || shared->generation != generation; };
        if (!budget.cancelled()) {
            std::unique_ptr<PdfDocument> document = shared->borrow();
            if (!document) {
                promise->addResult(QImage());
            } else {
                PdfRender result = document->render(pageIndex, scale, budget);
                if (result.outcome != PdfRender::Outcome::cancelled)
                    promise->addResult(std::move(result.image));
                shared->giveBack(std::move(document));
            }
        }
        promise->finish();
    });
    return future;
}

} // namespace quillmere
