/*
 * Carries a scan from request to stored result: the GUI thread registers the book in m_tasks and
 * queues the start, a pool worker extracts and prepares the cover, and the result travels through
 * m_arrived and m_pending to applyBatch. An identifier stays in m_tasks from the request until
 * finish, which keeps scans to one per book. Of the two result lists, workers touch only
 * m_arrived, under its mutex; m_pending belongs to the GUI thread.
 */
#include "MetadataScanScheduler.h"

#include "Book.h"
#include "BookMetadataExtractor.h"
#include "Error.h"
#include "MetadataScanStore.h"

#include <QCoreApplication>

#include <utility>

namespace quillmere {

MetadataScanScheduler::MetadataScanScheduler(
    MetadataScanStore &store, Extractor extractor, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_extractor(extractor ? std::move(extractor) : Extractor(&BookMetadataExtractor::extract))
{
    // At least one worker and at most four: 2 cores give 2 threads, 16 give 4.
    m_pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount(), 4));
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(batchWindowMs);
    connect(&m_batchTimer, &QTimer::timeout, this, &MetadataScanScheduler::applyBatch);
}

MetadataScanScheduler::~MetadataScanScheduler()
{
    // Drops extractions not yet started, then waits for running ones. After that no worker can
    // append, so m_arrived is read below without its lock.
    m_pool.clear();
    m_pool.waitForDone();
    // Never stored: nothing of them is left on disk.
    for (const QList<Pending> &unstored : { m_pending, m_arrived }) {
        for (const Pending &p : unstored) {
            if (p.result.coverPrepared)
                m_store.discardPreparedCover(p.result);
        }
    }
}

void MetadataScanScheduler::scheduleMetadataRefresh(const Book &book, bool force)
{
    if (book.format == BookFormat::txt)
        return;
    if (!force && book.metadataUpdatedAt)
        return;
    if (m_tasks.contains(book.id()))
        return;
    // Registered before the queued call runs, so a second request in the same turn of the event
    // loop is already a duplicate.
    m_tasks.insert(book.id());
    // The scan starts once the caller's work has returned, as a task of the event loop.
    const QUuid bookID = book.id();
    QMetaObject::invokeMethod(
        this, [this, bookID] { refreshMetadataNow(bookID); }, Qt::QueuedConnection);
}

void MetadataScanScheduler::refreshMetadata(const QUuid &bookID)
{
    if (const std::optional<Book> book = m_store.book(bookID))
        scheduleMetadataRefresh(*book, true);
}

void MetadataScanScheduler::refreshMetadataNow(const QUuid &bookID)
{
    // Looked up again because the book may have been deleted since the request was queued.
    const std::optional<Book> book = m_store.book(bookID);
    if (!book) {
        // Without this the identifier would stay in m_tasks and block later scans of it.
        finish(bookID);
        return;
    }
    // The store is asked here, on the GUI thread, and the worker gets copies. A missing path still
    // yields an empty result that takes the usual way to finish.
    const std::optional<QString> path = m_store.bookFilePath(*book);
    const BookFormat format = book->format;
    const QString title = book->title;
    m_pool.start([this, extractor = m_extractor, path, format, bookID, title] {
        ExtractedBookMetadata metadata;
        if (path) {
            try {
                metadata = extractor(*path, format);
            } catch (...) {
                // An extraction that fails as a whole finds nothing.
                metadata = {};
            }
        }
        MetadataScanStore::Result result{ bookID, metadata.title, metadata.author,
            metadata.coverJPEGData, false };
        if (result.coverJPEGData) {
            // Its file written here, the cover costs the GUI thread nothing but its name.
            try {
                m_store.prepareCover(result);
            } catch (...) {
                // A throw may come after the flag was set; the result then counts as unprepared
                // but keeps its cover bytes.
                result.coverPrepared = false;
            }
        }
        {
            std::lock_guard lock(m_arrivedMutex);
            m_arrived.append({ std::move(result), title });
        }
        // The destructor waits for this task, so the scheduler is alive to receive it.
        QMetaObject::invokeMethod(this, &MetadataScanScheduler::collect, Qt::QueuedConnection);
    });
}

void MetadataScanScheduler::collect()
{
    QList<Pending> arrived;
    {
        std::lock_guard lock(m_arrivedMutex);
        // Takes everything at once. If three workers end before the event loop runs, the first
        // collect takes three results and the other two find none.
        arrived = std::exchange(m_arrived, {});
    }
    if (arrived.isEmpty())
        return;
    m_pending.append(std::move(arrived));
    // A running timer is not restarted, so a steady stream cannot put off the save: results at 0,
    // 30 and 45 ms are stored together at about 50.
    if (!m_batchTimer.isActive())
        m_batchTimer.start();
}

void MetadataScanScheduler::applyBatch()
{
    const QList<Pending> batch = std::exchange(m_pending, {});
    QList<MetadataScanStore::Result> results;
    results.reserve(batch.size());
    // Deleted while it was being read: nothing to store, nothing to say.
    for (const Pending &p : batch) {
        if (m_store.book(p.result.bookID))
            results.append(p.result);
        else if (p.result.coverPrepared)
            m_store.discardPreparedCover(p.result);
    }
    const auto titleOf = [&](const QUuid &bookID) {
        for (const Pending &p : batch) {
            if (p.result.bookID == bookID)
                return p.title;
        }
        return QString();
    };
    // Both values go into one arg call, so a title that itself contains "%2" is not filled with
    // the reason.
    const auto failureText = [](const QString &title, const QString &reason) {
        return QCoreApplication::translate("AppState", "更新《%1》的封面信息失败：%2")
            .arg(title, reason);
    };
    if (!results.isEmpty()) {
        QList<std::pair<QUuid, QString>> failed;
        try {
            const QList<QUuid> stored = m_store.updateMetadata(results, failed);
            if (!stored.isEmpty())
                m_store.metadataStored(stored);
        } catch (const Error &error) {
            // The save stored nothing, so failures noted for single books give way to one entry
            // per result with the common reason.
            failed.clear();
            for (const MetadataScanStore::Result &r : std::as_const(results))
                failed.append({ r.bookID, error.localizedDescription() });
        }
        // One message shows at a time: the last failure is the one left on screen.
        if (!failed.isEmpty()) {
            const auto &[bookID, reason] = failed.constLast();
            m_store.reportAlert(failureText(titleOf(bookID), reason));
        }
    }
    // Runs over the whole batch, not just the stored results, so deleted and failed books are
    // released too.
    for (const Pending &p : batch)
        finish(p.result.bookID);
}

void MetadataScanScheduler::finish(const QUuid &bookID)
{
    // Removed before the signal, so a slot may schedule the same book again.
    m_tasks.remove(bookID);
    emit scanFinished(bookID);
}

} // namespace quillmere
