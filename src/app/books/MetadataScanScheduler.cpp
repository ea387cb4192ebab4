#include "MetadataScanScheduler.h"

#include "Book.h"
#include "BookMetadataExtractor.h"
#include "Error.h"
#include "MetadataScanStore.h"

#include <QCoreApplication>

namespace quillmere {

MetadataScanScheduler::MetadataScanScheduler(
    MetadataScanStore &store, Extractor extractor, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_extractor(extractor ? std::move(extractor) : Extractor(&BookMetadataExtractor::extract))
{
    m_pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount(), 4));
}

MetadataScanScheduler::~MetadataScanScheduler()
{
    m_pool.clear();
    m_pool.waitForDone();
}

void MetadataScanScheduler::scheduleMetadataRefresh(const Book &book, bool force)
{
    if (book.format == BookFormat::txt)
        return;
    if (!force && book.metadataUpdatedAt)
        return;
    if (m_tasks.contains(book.id()))
        return;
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
    const std::optional<Book> book = m_store.book(bookID);
    if (!book) {
        finish(bookID);
        return;
    }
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
        // The destructor waits for this task, so the scheduler is alive to receive it.
        QMetaObject::invokeMethod(
            this, [this, bookID, title, metadata] { apply(bookID, title, metadata); },
            Qt::QueuedConnection);
    });
}

void MetadataScanScheduler::apply(
    const QUuid &bookID, const QString &title, const ExtractedBookMetadata &metadata)
{
    // Deleted while it was being read: nothing to store, nothing to say.
    if (!m_store.book(bookID)) {
        finish(bookID);
        return;
    }
    try {
        m_store.updateMetadata(
            bookID, metadata.title, metadata.author, metadata.coverJPEGData, true);
        m_store.metadataStored(bookID);
    } catch (const Error &error) {
        m_store.reportAlert(QCoreApplication::translate("AppState", "更新《%1》的封面信息失败：%2")
                                .arg(title, error.localizedDescription()));
    }
    finish(bookID);
}

void MetadataScanScheduler::finish(const QUuid &bookID)
{
    m_tasks.remove(bookID);
    emit scanFinished(bookID);
}

} // namespace quillmere
