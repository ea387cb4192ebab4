#pragma once

#include "Book.h"
#include "BookListModel.h"
#include "MetadataScanScheduler.h"
#include "MetadataScanStore.h"
#include "TextEncoding.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace quillmere {

class BookLibrary;
class ImportQueue;

// The one facade through which the views see and change the library. It owns the store for the
// whole run, publishes the sorted list and carries the application's single message.
// Nothing here throws: failures land in alertMessage.
class AppState : public QObject, private MetadataScanStore
{
    Q_OBJECT
    Q_PROPERTY(quillmere::BookListModel *books READ bookModel CONSTANT)
    Q_PROPERTY(QString alertMessage READ alertMessageText WRITE setAlertMessageText NOTIFY
            alertMessageChanged)
    Q_PROPERTY(bool hasAlert READ hasAlert NOTIFY alertMessageChanged)
    Q_PROPERTY(bool importing READ isImporting NOTIFY importingChanged)

public:
    struct Options
    {
        // False on the older layout, whose books folder belongs to the user.
        bool allowOrphanCleanup = true;
        // Where "<name>.<ext>" sample files are found (a folder or a resource path).
        QString samplesDirectory = QStringLiteral(":/resources/Samples");
        // Reads title, author and cover from a PDF or EPUB file (tests inject their own).
        MetadataScanScheduler::Extractor metadataExtractor;
        // Index writes and imports off the GUI thread (the application's way); without it
        // every save is done, and its failure shown, before the call returns.
        bool backgroundWork = false;
    };

    AppState(std::unique_ptr<BookLibrary> library, Options options, QObject *parent = nullptr);
    ~AppState() override;

    // A copy of every published book, in display order.
    QList<Book> books() const { return m_books.books(); }
    const BookRecords &records() const { return m_books.records(); }
    BookListModel *bookModel() { return &m_books; }
    BookLibrary &library() { return *m_library; }
    // The live copy of a book, by identifier; nothing once it was deleted.
    std::optional<Book> book(const QUuid &id) const override;

    const std::optional<QString> &alertMessage() const { return m_alertMessage; }
    // A message while another is shown waits for it to be dismissed; none is dropped.
    // Clearing shows the next one waiting.
    void setAlertMessage(std::optional<QString> message);
    QString alertMessageText() const { return m_alertMessage.value_or(QString()); }
    void setAlertMessageText(const QString &message);
    bool hasAlert() const { return m_alertMessage.has_value(); }
    // Clears the message only when it is still the one that was shown.
    Q_INVOKABLE void dismissAlert(const QString &shownMessage);

    // Publishes what changed in the library since the last time: the changed books in their
    // rows when their place in the display order stays, otherwise the whole list.
    void reload();
    void importFiles(
        const QStringList &paths, const QHash<QString, TextEncoding> &encodingOverrides = {});
    void importBundledSamples();
    // An import is being copied in the background.
    bool isImporting() const { return !m_importSummaries.isEmpty(); }
    void deleteBook(const QUuid &bookID);
    void markOpened(const QUuid &bookID);
    // A reader's place in the book. A place that cannot be written is dropped without a word:
    // the reader keeps reading and tries again at its next save.
    void saveReadingPosition(const QUuid &bookID, double progress,
        std::optional<qint64> location = std::nullopt,
        std::optional<qint64> totalLocations = std::nullopt,
        const std::optional<QString> &epubLocator = std::nullopt);
    void addBookmark(const Bookmark &bookmark, const QUuid &bookID);
    void removeBookmark(const QUuid &bookmarkID, const QUuid &bookID);
    void addNote(const ReadingNote &note, const QUuid &bookID);
    void removeNote(const QUuid &noteID, const QUuid &bookID);
    void updateNote(const ReadingNote &note, const QUuid &bookID);
    void updateTextEncoding(const QUuid &bookID, std::optional<TextEncoding> encoding);
    // The shelf's cover refresh: scans the book again even when it was scanned before.
    void refreshMetadata(const QUuid &bookID);

    // The display order, the shelf's "recent": last opened, else added, newest first; stable.
    static BookRecords displayOrder(const BookRecords &books);

signals:
    void alertMessageChanged();
    void importingChanged();
    // Every book of this import call is stored (or failed) and its summary shown.
    void importFinished();
    // Emitted for every book an import or the start-up wants scanned for metadata.
    void metadataRefreshRequested(const QUuid &bookID, bool force);

private:
    struct ImportBatch;
    // What happens once the save of a change has ended; `failure` when it failed, and then
    // the library has already taken the change back.
    using SaveHandler = std::function<void(const std::optional<QString> &failure)>;
    // With the writer thread: `handler` runs when the save made since `saveBefore` ends. False
    // when no save was made (or it already ended, without the writer thread).
    bool whenSaved(quint64 saveBefore, const SaveHandler &handler);
    void savesSettled();
    void finishImportBatches();
    void publishAll();
    void takeImports(bool quitting);
    void republish(const QList<QUuid> &bookIDs);
    bool publishImported();
    template <typename Edit> void editLibrary(Edit &&edit, bool reportFailure = true);
    void scheduleMetadataRefresh(const Book &book, bool force);
    std::optional<QString> locateSample(const QString &name, const QString &extension);

    // What the metadata scan stores through.
    std::optional<QString> bookFilePath(const Book &book) const override;
    void prepareCover(MetadataScanStore::Result &result) const override;
    void discardPreparedCover(const MetadataScanStore::Result &result) override;
    QList<QUuid> updateMetadata(const QList<MetadataScanStore::Result> &results,
        QList<std::pair<QUuid, QString>> &failed) override;
    void metadataStored(const QList<QUuid> &bookIDs) override;
    void reportAlert(const QString &message) override;

    std::unique_ptr<BookLibrary> m_library;
    Options m_options;
    BookListModel m_books;
    std::optional<QString> m_alertMessage;
    std::unique_ptr<QTemporaryDir> m_sampleCopies;
    struct ImportSummary
    {
        quint64 job = 0;
        QList<Book> imported;
        QStringList lines;
    };
    QList<ImportSummary> m_importSummaries; // one per import still running, in order
    // Books taken from the queue, reported in order once their save has ended.
    std::deque<std::shared_ptr<ImportBatch>> m_importBatches;
    QHash<quint64, SaveHandler> m_saveHandlers;
    QStringList m_waitingAlerts;
    bool m_samplesWaiting = false; // asked for while an import was running
    std::unique_ptr<ImportQueue> m_imports;
    // Last: its destructor waits for extractions that still refer to this object.
    std::unique_ptr<MetadataScanScheduler> m_metadataScans;
};

} // namespace quillmere
