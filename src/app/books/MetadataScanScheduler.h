#pragma once

#include "BookFormat.h"
#include "ExtractedBookMetadata.h"
#include "MetadataScanStore.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <mutex>

namespace quillmere {

class Book;

// Scans PDF and EPUB books for their title, author and cover: at most one scan per book at a
// time, extraction on worker threads, every result stored from the GUI thread. Results that
// arrive close together are stored with one save and published at once, so thousands of
// pending scans cost a handful of saves. Lives on the GUI thread.
class MetadataScanScheduler : public QObject
{
    Q_OBJECT

public:
    using Extractor = std::function<ExtractedBookMetadata(const QString &filePath, BookFormat)>;

    explicit MetadataScanScheduler(
        MetadataScanStore &store, Extractor extractor = {}, QObject *parent = nullptr);
    ~MetadataScanScheduler() override; // waits for extractions in flight

    // Starts a scan unless the book is a TXT, already scanned (without force) or being scanned
    // (a forced request during a scan is dropped, not queued).
    void scheduleMetadataRefresh(const Book &book, bool force);
    // A forced scan of the book the store holds under this identifier, if any.
    void refreshMetadata(const QUuid &bookID);

    bool isScanning(const QUuid &bookID) const { return m_tasks.contains(bookID); }
    qsizetype scansInFlight() const { return m_tasks.size(); }

    // How long the first result of a batch waits for others to join it.
    static constexpr int batchWindowMs = 50;

signals:
    // The scan of this book ended, whatever its outcome.
    void scanFinished(const QUuid &bookID);

private:
    void refreshMetadataNow(const QUuid &bookID);
    void collect();
    void applyBatch();
    void finish(const QUuid &bookID);

    struct Pending
    {
        MetadataScanStore::Result result;
        QString title; // as it was when the scan started: the failure message names it
    };

    MetadataScanStore &m_store;
    Extractor m_extractor;
    QSet<QUuid> m_tasks;
    // Results the workers handed over, in the order they ended; the GUI thread collects them.
    // Kept here rather than in queued calls, so none is lost unseen at destruction.
    std::mutex m_arrivedMutex;
    QList<Pending> m_arrived;
    QList<Pending> m_pending;
    QTimer m_batchTimer;
    QThreadPool m_pool;
};

} // namespace quillmere
