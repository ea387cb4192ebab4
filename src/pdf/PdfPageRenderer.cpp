/*
 * Runs each render as a pool task that borrows a document, draws the page, returns the document
 * and finishes the future. The mutex guards just the idle stock, which pool threads share.
 */
#include "PdfPageRenderer.h"

#include "PdfDocument.h"

#include <QPromise>

namespace quillmere {

PdfPageRenderer::PdfPageRenderer(QString filePath, int maxThreads)
    : m_filePath(std::move(filePath))
{
    m_pool.setMaxThreadCount(
        maxThreads > 0 ? maxThreads : qBound(1, QThread::idealThreadCount(), 4));
}

PdfPageRenderer::~PdfPageRenderer()
{
    // Drops renders not yet started, whose futures end cancelled, then waits for running ones,
    // since the tasks use this object.
    m_pool.clear();
    m_pool.waitForDone();
}

std::unique_ptr<PdfDocument> PdfPageRenderer::borrow()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            std::unique_ptr<PdfDocument> document = std::move(m_idle.back());
            m_idle.pop_back();
            return document;
        }
    }
    // Opened outside the lock, so a slow open does not hold up other threads.
    PdfDocument::OpenResult opened = PdfDocument::open(m_filePath);
    if (opened.status != PdfDocument::OpenStatus::opened)
        return nullptr;
    return std::move(opened.document);
}

void PdfPageRenderer::giveBack(std::unique_ptr<PdfDocument> document)
{
    if (!document)
        return;
    std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(document));
}

QFuture<QImage> PdfPageRenderer::render(int pageIndex, double scale)
{
    // Shared because the pool's task must be copyable and QPromise can only be moved.
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    m_pool.start([this, promise, pageIndex, scale] {
        std::unique_ptr<PdfDocument> document = borrow();
        promise->addResult(document ? document->renderPage(pageIndex, scale) : QImage());
        giveBack(std::move(document));
        promise->finish();
    });
    return future;
}

} // namespace quillmere
