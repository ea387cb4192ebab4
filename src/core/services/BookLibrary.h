#pragma once

#include "Book.h"
#include "BookLibraryWriter.h"
#include "BookRecord.h"
#include "Bookmark.h"
#include "Date.h"
#include "Error.h"
#include "FileSystem.h"
#include "ReadingNote.h"
#include "TextEncoding.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quillmere {

// The one store of the user's books: the index file with its backup, and the books folder with
// every book copy and cover. Every change is saved at once; a failed save leaves memory and the
// index as they were. Lookups take the first book with the identifier; a missing book makes an
// operation do nothing. Failures throw BookLibraryError, except the folder creation's own
// FileSystemError where noted.
class BookLibrary
{
public:
    using Clock = std::function<Date()>;

    // Loads at once (recovering from the backup when it must); never fails, creates no folder.
    BookLibrary(
        QString booksDirectory, QString indexURL, std::shared_ptr<FileSystem> fileSystem = nullptr);
    ~BookLibrary();
    BookLibrary(const BookLibrary &) = delete;
    BookLibrary &operator=(const BookLibrary &) = delete;

    const QString &booksDirectory() const { return m_booksDirectory; }
    const QString &indexURL() const { return m_indexURL; }
    QString backupIndexURL() const { return m_indexURL + QStringLiteral(".bak"); }
    QString corruptIndexURL() const { return m_indexURL + QStringLiteral(".corrupt"); }
    const QList<Book> &books() const { return m_books; }
    // The books in the same order as shared records: a book keeps its record until it changes.
    BookRecords records() const;
    // The record of one book; none once it was deleted.
    BookRecord record(const QUuid &bookID) const;
    BookRecord recordAt(qsizetype index) const;

    bool didRecoverFromBackup() const { return m_didRecoverFromBackup; }
    bool didLoadValidIndex() const { return m_didLoadValidIndex; }
    bool didFailToLoadIndex() const { return m_didFailToLoadIndex; }

    // From now on every save is written on a writer thread of the library's own and the
    // operations return before it is on disk: they no longer throw for a failed save. Each
    // change gets the number of its save (lastSave()); `settled` runs on the writer thread
    // whenever settleSaves() has news, which the owner then calls on the library's thread.
    // The destructor waits for the writes.
    void writeInBackground(std::function<void()> settled);
    bool writesInBackground() const { return m_inBackground; }
    // Returns once every save so far is on disk or has failed.
    void flush();
    struct SaveOutcome
    {
        quint64 save = 0; // 0: a save of no change of the caller's (the state put back)
        std::optional<QString> failure; // the persistenceFailed message
    };
    // The saves that ended since the last call, oldest first. A failed save is taken back in
    // memory as the operation's own failure would be, and with it every change made since
    // (their outcomes carry the same message), so memory again matches the index.
    QList<SaveOutcome> settleSaves();
    // The save of the latest change; 0 before the first.
    quint64 lastSave() const { return m_lastSave; }

    // Where imports and scans take "now" from.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Replaces the stored book with the same identifier and saves.
    void update(const Book &book);

    // Throws FileSystemError unchanged when the folders cannot be created.
    Book importBook(
        const QString &sourcePath, bool allowDuplicates, std::optional<TextEncoding> textEncoding);
    void deleteBook(const QUuid &bookID);

    // Import in two steps, so the slow one can run on another thread: `prepareImport` checks,
    // hashes and copies the file and touches nothing in memory; `addPrepared` (on the
    // library's own thread) stores the books with one save, or removes their copies when that
    // save fails and throws.
    struct KnownContent
    {
        QString title;
        std::optional<QString> contentHash;
        std::optional<QString> copyPath; // hashed when contentHash is absent
    };
    struct PreparedImport
    {
        QUuid id;
        BookFormat format;
        QString fileName;
        QString title;
        std::optional<QString> contentHash;
        std::optional<TextEncoding> textEncoding;
    };
    QList<KnownContent> knownContents() const;
    // Safe on any thread. Compares against `known` (filling in hashes it had to compute) and
    // adds the new book to it. Throws as importBook does.
    PreparedImport prepareImport(const QString &sourcePath, bool allowDuplicates,
        std::optional<TextEncoding> textEncoding, QList<KnownContent> &known) const;
    QList<Book> addPrepared(const QList<PreparedImport> &prepared);
    // Removes the copy of an import that will not be added.
    void discardPrepared(const PreparedImport &prepared);

    void markOpened(const QUuid &bookID, Date at);
    void updateProgress(const QUuid &bookID, double progress,
        std::optional<qint64> location = std::nullopt,
        std::optional<qint64> totalLocations = std::nullopt,
        const std::optional<QString> &epubLocator = std::nullopt);
    void addBookmark(const Bookmark &bookmark, const QUuid &bookID);
    void removeBookmark(const QUuid &bookmarkID, const QUuid &bookID);
    void addNote(const ReadingNote &note, const QUuid &bookID);
    void removeNote(const QUuid &noteID, const QUuid &bookID);
    void updateNote(const ReadingNote &note, const QUuid &bookID);
    void updateTitle(const QUuid &bookID, const QString &title);
    void updateTextEncoding(const QUuid &bookID, std::optional<TextEncoding> textEncoding);
    // Throws FileSystemError unchanged when the folders for a cover cannot be created.
    void updateMetadata(const QUuid &bookID, const std::optional<QString> &title,
        const std::optional<QString> &author, const std::optional<QByteArray> &coverJPEGData,
        bool markScanned);

    // The slow part of storing a scanned cover, safe on any thread: the JPEG written (atomically
    // and synced) to the book's cover file, before the update that names it. False when it
    // could not be written: the update then writes the bytes itself and reports the failure.
    bool prepareCover(const QUuid &bookID, const QByteArray &jpegData) const;
    // A prepared cover whose update will not be stored: its file goes unless the book already
    // named it (then it keeps the new picture, as after a failed save). On the library's thread.
    void discardPreparedCover(const QUuid &bookID) const;

    struct MetadataUpdate
    {
        QUuid bookID;
        std::optional<QString> title;
        std::optional<QString> author;
        std::optional<QByteArray> coverJPEGData;
        bool markScanned = true;
        // Written already by prepareCover: named without writing the bytes again.
        bool coverPrepared = false;
    };
    // Many updates with one save. A book whose cover cannot be written is left as it was and
    // handed to `coverFailed`, called inside the handler of the error (the others go on); a
    // failed save puts every book back and throws. Returns the books stored, in order.
    using CoverFailure = std::function<void(const QUuid &bookID, const Error &error)>;
    QList<QUuid> updateMetadata(
        const QList<MetadataUpdate> &updates, const CoverFailure &coverFailed);

    std::optional<Book> book(const QUuid &bookID) const;
    // Where the book stands in the library's order; -1 when it is not there.
    qsizetype position(const QUuid &bookID) const { return indexOf(bookID); }
    // Absent when the stored name is not a single plain file name: such a name is never
    // joined to the books folder, so it can't reach outside it.
    std::optional<QString> fileURL(const Book &book) const;
    std::optional<QString> coverURL(const Book &book) const;

    // What changed in memory since the last call: the books replaced, or `all` once a book
    // was added or removed (and at first).
    struct Changes
    {
        bool all = false;
        QList<QUuid> books;
    };
    Changes takeChanges() { return std::exchange(m_changes, Changes{}); }

    // Removes the temporary files a save killed midway left beside the index (the index's,
    // backup's or corrupt copy's name, a dot and six letters or digits); returns their names.
    // Only while no other process may be saving this library.
    QStringList removeStrayTemporaryFiles();
    // Removes regular files in the books folder that no book names; returns their names.
    QStringList cleanupOrphanedFiles();

private:
    struct LoadResult
    {
        QList<Book> books;
        bool fromBackup = false;
        bool loadedValid = false;
        bool failed = false;
        // The index file as it was found to decode.
        std::optional<FileSystem::Stamp> trusted;
    };

    static LoadResult loadBooks(const QString &indexURL, const QString &backupURL,
        const QString &corruptURL, FileSystem &fileSystem);
    static LoadResult loadBooksOrFail(const QString &indexURL, const QString &backupURL,
        const QString &corruptURL, FileSystem &fileSystem);
    // `afterSave` runs once the state is on disk: at once without the writer thread, else
    // on it. It removes files the saved index no longer names, so they go only when it is
    // certain that no index on disk needs them. `undo` puts memory back when the save fails;
    // without the writer thread the failure is then thrown as persistenceFailed.
    void persist(std::function<void()> undo, std::function<void()> afterSave = {});
    EncodedBooks encodedBooks();
    // The only changes of `m_books`: each keeps the encoded form beside it in step.
    void replaceBook(qsizetype index, Book book);
    void insertBook(qsizetype index, Book book);
    Book takeBook(qsizetype index);
    void ensureDirectories() const;
    static QString coverFileName(const QUuid &bookID);
    qsizetype indexOf(const QUuid &bookID) const;
    std::optional<QString> pathInBooksDirectory(const QString &name) const;
    void removeQuietly(const std::optional<QString> &path) const;
    // Applies `change` to a copy of the book and saves it when `change` returns true.
    void edit(const QUuid &bookID, const std::function<bool(Book &)> &change);

    QString m_booksDirectory;
    QString m_indexURL;
    QList<Book> m_books;
    // Where each identifier first stands, for the lookups of a large library.
    mutable QHash<QUuid, qsizetype> m_positions;
    mutable bool m_positionsValid = false;
    // Beside each book its JSON form, made when a save first needs it; a change replaces it.
    EncodedBooks m_encodedBooks;
    bool m_didRecoverFromBackup = false;
    bool m_didLoadValidIndex = false;
    bool m_didFailToLoadIndex = false;
    std::shared_ptr<FileSystem> m_fileSystem;
    Clock m_clock;
    bool m_inBackground = false;
    quint64 m_lastSave = 0;
    // Changes whose save has not ended yet, oldest first, each with what takes it back.
    struct Unsettled
    {
        quint64 save;
        std::function<void()> undo;
        bool loadedValid;
        bool failedToLoad;
    };
    std::deque<Unsettled> m_unsettled;
    // Last: it writes from the other fields' snapshots until it is gone.
    std::unique_ptr<BookLibraryWriter> m_writer;
    Changes m_changes{ true, {} };
};

} // namespace quillmere
