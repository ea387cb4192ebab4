/*
 * Keeps the library's books in memory and on disk: the constructor loads the index or its backup,
 * and each change alters the lists first and then saves them through persist with an undo that
 * puts them back on failure. m_books and m_encodedBooks run in parallel, row by row, so
 * replaceBook, insertBook and takeBook change both together. Files follow the index: a copy or
 * cover is written before a saved index names it, and removed once a saved index no longer does.
 * After writeInBackground has started the writer's thread, a failed save no longer throws from the
 * changing call; settleSaves must be called to learn of it and to undo the change.
 */
#include "BookLibrary.h"

#include "BookLibraryDecoder.h"
#include "BookLibraryError.h"
#include "ContentHasher.h"
#include "FileSystemError.h"
#include "LocalFileSystem.h"
#include "PathExtension.h"
#include "ReadingProgress.h"
#include "RecordEquality.h"
#include "StrictJson.h"
#include "UuidText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <exception>
#include <system_error>

namespace quillmere {

namespace {

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Removes the regular files of a folder whose names match; one that can't be removed stays.
template <typename Matches>
QStringList removeMatchingFiles(FileSystem &fileSystem, const QString &folder, Matches matches)
{
    // A folder that can't be listed gives an empty result, the same as a folder with no match. The
    // returned names are only those whose removal succeeded.
    QStringList entries;
    try {
        entries = fileSystem.listDirectory(folder);
    } catch (const Error &) {
        return {};
    }
    QStringList removed;
    for (const QString &name : std::as_const(entries)) {
        if (!matches(name))
            continue;
        const QString path = joined(folder, name);
        // The name alone is not enough: a directory or other entry that happens to match the
        // pattern is left in place.
        if (fileSystem.kind(path, false) != FileSystem::Kind::regular)
            continue;
        try {
            fileSystem.removeFile(path);
            removed.append(name);
        } catch (const Error &) {
        }
    }
    return removed;
}

} // namespace

BookLibrary::BookLibrary(
    QString booksDirectory, QString indexURL, std::shared_ptr<FileSystem> fileSystem)
    : m_booksDirectory(std::move(booksDirectory))
    , m_indexURL(std::move(indexURL))
    , m_fileSystem(fileSystem ? std::move(fileSystem) : std::make_shared<LocalFileSystem>())
    , m_clock(&Date::now)
{
    LoadResult result
        = loadBooksOrFail(m_indexURL, backupIndexURL(), corruptIndexURL(), *m_fileSystem);
    m_books = std::move(result.books);
    // Room for the next imports, so the first of them does not move every record.
    const qsizetype room = m_books.size() + m_books.size() / 4 + 64;
    // A library of 1000 books reserves 1000 + 250 + 64 = 1314 places in each list; an empty one
    // reserves 64.
    m_books.reserve(room);
    m_encodedBooks.reserve(room);
    // One encoded form per book, in the same order, because records and saves address the two
    // lists by the same row.
    for (const Book &b : std::as_const(m_books))
        m_encodedBooks.append(std::make_shared<const EncodedBook>(b));
    m_didRecoverFromBackup = result.fromBackup;
    m_didLoadValidIndex = result.loadedValid;
    m_didFailToLoadIndex = result.failed;
    m_writer
        = std::make_unique<BookLibraryWriter>(BookLibraryWriter::Paths{ m_booksDirectory,
                                                  m_indexURL, backupIndexURL(), corruptIndexURL() },
            m_fileSystem, result.trusted);
}

BookLibrary::~BookLibrary() = default;

namespace {

// Rethrows the stored exception to learn its type, then words it as a persistence failure, like
// the one persist throws for a save on the caller's thread. An Error brings its localized text,
// another standard exception its what(), and anything else an empty detail.
QString persistenceMessage(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Error &error) {
        return BookLibraryError::persistenceFailed(error.localizedDescription())
            .localizedDescription();
    } catch (const std::exception &error) {
        return BookLibraryError::persistenceFailed(QString::fromLocal8Bit(error.what()))
            .localizedDescription();
    } catch (...) {
        return BookLibraryError::persistenceFailed(QString()).localizedDescription();
    }
}

} // namespace

void BookLibrary::writeInBackground(std::function<void()> settled)
{
    // Without a thread every save stays on the caller's, as before.
    try {
        m_writer->startThread(std::move(settled));
    } catch (const std::system_error &) {
        return;
    }
    // Set only once the thread runs. From here on persist submits its saves instead of writing
    // them, and encodedBooks no longer encodes on the caller's side.
    m_inBackground = true;
}

// Leaves m_unsettled as it is: changes whose saves end during the flush are still reported, or
// undone, only by the next settleSaves.
void BookLibrary::flush()
{
    m_writer->flush();
}

// Turns the writer's outcomes into one result per change. An outcome covers every save up to its
// number: with saves 4, 5 and 6 unsettled, a success up to 5 ends 4 and 5 and leaves 6 waiting.
// This relies on m_unsettled being in rising save order, which persist keeps by appending.
QList<BookLibrary::SaveOutcome> BookLibrary::settleSaves()
{
    QList<SaveOutcome> ended;
    for (const BookLibraryWriter::Outcome &outcome : m_writer->takeOutcomes()) {
        if (!outcome.failure) {
            while (!m_unsettled.empty() && m_unsettled.front().save <= outcome.upTo) {
                ended.append({ m_unsettled.front().save, std::nullopt });
                m_unsettled.pop_front();
            }
            continue;
        }
        const QString message = persistenceMessage(outcome.failure);
        if (m_unsettled.empty() || m_unsettled.front().save > outcome.upTo) {
            // The failed save belongs to no waiting change, for example the restored list
            // submitted below, which has no entry in m_unsettled. It is reported as save 0, and
            // there is nothing to undo.
            ended.append({ 0, message });
            continue;
        }
        // Later changes were made on top of the failed ones: they go too, newest first, so
        // each undo finds the list as its change left it.
        const bool laterSubmitted = m_unsettled.back().save > outcome.upTo;
        QList<SaveOutcome> failed;
        while (!m_unsettled.empty()) {
            Unsettled change = std::move(m_unsettled.back());
            m_unsettled.pop_back();
            if (change.undo)
                change.undo();
            // Each entry holds the flags as they were before its change. Going from newest to
            // oldest, the values of the oldest undone change are the ones that remain.
            m_didLoadValidIndex = change.loadedValid;
            m_didFailToLoadIndex = change.failedToLoad;
            // The changes are undone in the order 6, 5, 4, but prepending reports them as 4, 5, 6,
            // the order in which they were made.
            failed.prepend({ change.save, message });
        }
        ended.append(failed);
        // A state holding them may still be written: the one put back follows it.
        if (laterSubmitted)
            m_writer->submit(encodedBooks());
    }
    return ended;
}

BookLibrary::LoadResult BookLibrary::loadBooksOrFail(const QString &indexURL,
    const QString &backupURL, const QString &corruptURL, FileSystem &fileSystem)
{
    // Whatever goes wrong ends as an index that could not be read.
    try {
        return loadBooks(indexURL, backupURL, corruptURL, fileSystem);
    } catch (const std::exception &) {
    }
    // Starts as true, so when even the existence check fails the result is a failed load, not a
    // new, empty library.
    bool indexExists = true;
    try {
        indexExists = fileSystem.exists(indexURL);
    } catch (const std::exception &) {
    }
    return LoadResult{ {}, false, false, indexExists, std::nullopt };
}

// Tries the index first, then the backup. With neither file present the result is an empty library
// that counts as neither valid nor failed; an index that exists but can't be used, with no usable
// backup, counts as failed.
BookLibrary::LoadResult BookLibrary::loadBooks(const QString &indexURL, const QString &backupURL,
    const QString &corruptURL, FileSystem &fileSystem)
{
    // Any failure, ours or not (memory, threads), counts as an unreadable file.
    std::optional<QByteArray> indexBytes;
    // Taken before the read and compared with a new stamp after decoding. Only if both are equal
    // does the stamp stand for the bytes that were decoded; if the file changed in between, the
    // books are still used but no stamp is passed on.
    const std::optional<FileSystem::Stamp> indexStamp = fileSystem.stamp(indexURL);
    try {
        indexBytes = fileSystem.readFile(indexURL);
    } catch (const std::exception &) {
    }
    if (indexBytes) {
        try {
            LoadResult result{ decodeBookList(*indexBytes), false, true, false, std::nullopt };
            if (indexStamp && fileSystem.stamp(indexURL) == indexStamp)
                result.trusted = indexStamp;
            // A save cut between its two moves leaves the backup a second name of the index:
            // a program writing into the index would write into the backup too. Made apart.
            const std::optional<FileSystem::Stamp> backupStamp = fileSystem.stamp(backupURL);
            if (indexStamp && backupStamp && backupStamp->device == indexStamp->device
                && backupStamp->inode == indexStamp->inode) {
                // Has its own try block, since a failure to separate the two files must not throw
                // away the books already decoded from the index.
                try {
                    fileSystem.writeFileAtomically(backupURL, *indexBytes);
                } catch (const std::exception &) {
                }
            }
            return result;
        } catch (const std::exception &) {
        }
    }

    const bool indexExists = fileSystem.exists(indexURL);
    QByteArray backupBytes;
    QList<Book> backupBooks;
    try {
        backupBytes = fileSystem.readFile(backupURL);
        backupBooks = decodeBookList(backupBytes);
    } catch (const std::exception &) {
        return LoadResult{ {}, false, false, indexExists, std::nullopt };
    }

    // The unreadable index is only written over once its bytes are kept.
    bool mayRepairIndex = true;
    if (indexExists) {
        try {
            // The first read may have failed while decoding was never reached, so the bytes are
            // fetched once more; if that fails too, the index stays untouched.
            if (!indexBytes)
                indexBytes = fileSystem.readFile(indexURL);
            fileSystem.writeFileAtomically(corruptURL, *indexBytes);
        } catch (const std::exception &) {
            mayRepairIndex = false;
        }
    }
    std::optional<FileSystem::Stamp> trusted;
    if (mayRepairIndex) {
        // The backup's bytes are written as they were read, without encoding the books again. If
        // this fails, the books from the backup are still returned, only without a stamp for the
        // index.
        try {
            fileSystem.writeFileAtomically(indexURL, backupBytes);
            trusted = fileSystem.stamp(indexURL);
        } catch (const std::exception &) {
        }
    }
    return LoadResult{ std::move(backupBooks), true, true, false, trusted };
}

void BookLibrary::ensureDirectories() const
{
    m_fileSystem->createDirectories(m_booksDirectory);
    m_fileSystem->createDirectories(QFileInfo(m_indexURL).absolutePath());
}

// Saves the lists as they now stand, so the caller must have made its change already. `undo` must
// restore exactly that change, and `afterSave` holds work that may only follow a successful save,
// such as removing files the old index still names.
void BookLibrary::persist(std::function<void()> undo, std::function<void()> afterSave)
{
    if (m_inBackground) {
        // The two flags are stored with the undo because they are overwritten at the end of this
        // method, before the background save is known to have worked. The number 0 holds the place
        // until submit returns the real one.
        m_unsettled.push_back({ 0, std::move(undo), m_didLoadValidIndex, m_didFailToLoadIndex });
        m_lastSave = m_writer->submit(encodedBooks(), std::move(afterSave));
        m_unsettled.back().save = m_lastSave;
    } else {
        try {
            m_writer->writeNow(encodedBooks());
        } catch (const Error &error) {
            // Undone before the exception leaves, so a caller that catches it finds the books as
            // they were before its change. The flags have not been touched at this point.
            if (undo)
                undo();
            throw BookLibraryError::persistenceFailed(error.localizedDescription());
        }
        // A save on the caller's thread is over here, so it only takes a number and never enters
        // m_unsettled.
        ++m_lastSave;
        if (afterSave)
            afterSave();
    }
    m_didLoadValidIndex = true;
    m_didFailToLoadIndex = false;
}

EncodedBooks BookLibrary::encodedBooks()
{
    // The same bytes as Book::encodeList once joined, reusing the form of every book left
    // unchanged since the last save: an edit of one book re-encodes only that book. Without
    // the writer thread the caller encodes here, so a book without a JSON form fails the save.
    if (!m_inBackground) {
        // persist calls this inside its try block, so an Error raised while encoding runs the undo
        // just as a failed write does.
        for (const auto &b : std::as_const(m_encodedBooks))
            b->bytes();
    }
    return m_encodedBooks;
}

// The new book must have the id of the one it replaces, because the position map is not marked as
// outdated here. A new EncodedBook is made instead of changing the old one, which a submitted save
// or a record given out may still hold.
void BookLibrary::replaceBook(qsizetype index, Book book)
{
    m_books[index] = std::move(book);
    m_encodedBooks[index] = std::make_shared<const EncodedBook>(m_books.at(index));
    // Once the whole list counts as changed, single ids add nothing, so they are no longer
    // collected.
    if (!m_changes.all)
        m_changes.books.append(m_books.at(index).id());
}

// Shifts every later row by one, so the position map is outdated and the change is noted as one of
// the whole list instead of by id.
void BookLibrary::insertBook(qsizetype index, Book book)
{
    m_books.insert(index, std::move(book));
    m_encodedBooks.insert(index, std::make_shared<const EncodedBook>(m_books.at(index)));
    m_positionsValid = false;
    m_changes = { true, {} };
}

Book BookLibrary::takeBook(qsizetype index)
{
    m_encodedBooks.removeAt(index);
    m_positionsValid = false;
    m_changes = { true, {} };
    return m_books.takeAt(index);
}

// Gives the first row with this id, or -1. Below 64 books a plain scan is used and no map is made;
// from 64 on, the map is built at the first search after rows have moved.
qsizetype BookLibrary::indexOf(const QUuid &bookID) const
{
    if (m_books.size() < 64) {
        for (qsizetype i = 0; i < m_books.size(); ++i) {
            if (m_books.at(i).id() == bookID)
                return i;
        }
        return -1;
    }
    // Made again after a book was added or removed; a replaced book keeps its place.
    if (!m_positionsValid) {
        m_positions.clear();
        m_positions.reserve(m_books.size());
        // Filled from the last row to the first: a later insert overwrites an earlier one, so if
        // two books shared an id, the lower row would win, as it does in the scan above.
        for (qsizetype i = m_books.size() - 1; i >= 0; --i)
            m_positions.insert(m_books.at(i).id(), i);
        m_positionsValid = true;
    }
    return m_positions.value(bookID, -1);
}

// Book and cover names can come from the index file, so they are joined to the folder only if
// isPlainFileName accepts them. Callers get no path otherwise, and removeQuietly then does
// nothing.
std::optional<QString> BookLibrary::pathInBooksDirectory(const QString &name) const
{
    if (!isPlainFileName(name))
        return std::nullopt;
    return joined(m_booksDirectory, name);
}

void BookLibrary::removeQuietly(const std::optional<QString> &path) const
{
    if (!path)
        return;
    try {
        m_fileSystem->removeFile(*path);
    } catch (const Error &) {
    }
}

void BookLibrary::update(const Book &book)
{
    const qsizetype index = indexOf(book.id());
    if (index < 0)
        return;
    Book previous = m_books.at(index);
    replaceBook(index, book);
    // The undo may hold a row number instead of an id because changes are undone newest first: any
    // later insertion or removal has been taken back before this one runs.
    persist([this, index, previous = std::move(previous)] { replaceBook(index, previous); });
}

// Works on a copy: `change` returns false when there is nothing to store, and then the list stays
// as it was and no save is made. An unknown id is ignored without an error.
void BookLibrary::edit(const QUuid &bookID, const std::function<bool(Book &)> &change)
{
    const qsizetype index = indexOf(bookID);
    if (index < 0)
        return;
    Book changed = m_books.at(index);
    if (change(changed))
        update(changed);
}

Book BookLibrary::importBook(
    const QString &sourcePath, bool allowDuplicates, std::optional<TextEncoding> textEncoding)
{
    QList<KnownContent> known = knownContents();
    const PreparedImport prepared = prepareImport(sourcePath, allowDuplicates, textEncoding, known);
    return addPrepared({ prepared }).constFirst();
}

// Lists what an import has to be compared with. A stored hash is enough by itself; only a book
// without one carries the path of its copy, so that prepareImport can hash it when needed.
QList<BookLibrary::KnownContent> BookLibrary::knownContents() const
{
    QList<KnownContent> known;
    known.reserve(m_books.size());
    for (const Book &stored : m_books) {
        known.append({ stored.title, stored.contentHash,
            stored.contentHash ? std::nullopt : pathInBooksDirectory(stored.fileName) });
    }
    return known;
}

// Does the file work of an import without touching the book lists: it checks, hashes and copies
// the source and adds it to `known`. The copy belongs to no book until addPrepared is called, so a
// caller that gives up must pass the result to discardPrepared.
BookLibrary::PreparedImport BookLibrary::prepareImport(const QString &sourcePath,
    bool allowDuplicates, std::optional<TextEncoding> textEncoding,
    QList<KnownContent> &known) const
{
    const QString extension = pathExtension(sourcePath);
    const std::optional<BookFormat> format = BookFormat::fromFileExtension(extension);
    if (!format)
        throw BookLibraryError::unsupportedFormat(extension);
    // Only a regular file: a FIFO or device under a book's name would block the read.
    if (!m_fileSystem->isRegularFile(sourcePath))
        throw BookLibraryError::sourceMissing();
    ensureDirectories();

    // Stays empty if the source can't be hashed. The import then goes on without a duplicate
    // check, and the copy below decides whether the file can be used.
    std::optional<QString> hash;
    try {
        const std::unique_ptr<QIODevice> device = m_fileSystem->openForReading(sourcePath);
        hash = ContentHasher::sha256(*device);
    } catch (const std::exception &) {
    }

    if (hash && !allowDuplicates) {
        for (KnownContent &stored : known) {
            if (!stored.contentHash) {
                if (!stored.copyPath)
                    continue;
                try {
                    const std::unique_ptr<QIODevice> device
                        = m_fileSystem->openForReading(*stored.copyPath);
                    // Kept in `known`, so a batch that passes the same list for each file hashes
                    // an older book's copy only once. The stored book itself does not get the
                    // hash.
                    stored.contentHash = ContentHasher::sha256(*device);
                } catch (const std::exception &) {
                    // Unreadable now is unreadable for the rest of the import: tried once.
                    stored.copyPath.reset();
                    continue;
                }
            }
            if (*stored.contentHash == *hash)
                throw BookLibraryError::duplicate(stored.title);
        }
    }

    const QUuid id = QUuid::createUuid();
    // The copy is named after the new id, so two sources with the same file name do not collide in
    // the books folder.
    const QString fileName = uuidText(id) + u'.' + format->fileExtension();
    const QString destination = joined(m_booksDirectory, fileName);
    try {
        m_fileSystem->copyFile(sourcePath, destination);
    } catch (const FileSystemError &error) {
        // The user knows the book by the file they chose, not by the copy's inner name.
        throw BookLibraryError::copyFailed(
            FileSystemError(FileSystemError::Operation::copy, sourcePath, error.reason())
                .localizedDescription());
    } catch (const Error &error) {
        throw BookLibraryError::copyFailed(error.localizedDescription());
    }

    QString title = deletingPathExtension(lastPathComponent(sourcePath)).trimmed();
    if (title.isEmpty())
        title = QCoreApplication::translate("BookLibrary", "未命名");
    // Makes the new file known to the next one in the batch: if the same content is prepared twice
    // with this list, the second is refused as a duplicate although no book was added yet.
    known.append({ title, hash, std::nullopt });
    return PreparedImport{ id, *format, fileName, std::move(title), hash,
        *format == BookFormat::txt ? textEncoding : std::nullopt };
}

// Appends the whole batch and saves once, so either all of its books stay or, if the save fails,
// all of them go together with their copies. An empty batch makes no save.
QList<Book> BookLibrary::addPrepared(const QList<PreparedImport> &prepared)
{
    QList<Book> added;
    added.reserve(prepared.size());
    for (const PreparedImport &p : prepared) {
        Book book(p.id, p.title, std::nullopt, p.format, p.fileName, m_clock(), std::nullopt, 0, 0,
            std::nullopt, std::nullopt, {}, {}, std::nullopt, p.contentHash, std::nullopt,
            p.textEncoding);
        insertBook(m_books.size(), book);
        added.append(std::move(book));
    }
    if (added.isEmpty())
        return added;
    persist([this, prepared] {
        for (const PreparedImport &p : prepared) {
            discardPrepared(p);
            // Found by id and walked from the end, because takeBook moves the rows behind the one
            // it removes.
            for (qsizetype i = m_books.size() - 1; i >= 0; --i) {
                if (m_books.at(i).id() == p.id)
                    takeBook(i);
            }
        }
    });
    return added;
}

void BookLibrary::discardPrepared(const PreparedImport &prepared)
{
    removeQuietly(joined(m_booksDirectory, prepared.fileName));
}

void BookLibrary::deleteBook(const QUuid &bookID)
{
    const qsizetype index = indexOf(bookID);
    if (index < 0)
        return;
    const Book removed = takeBook(index);
    QList<std::optional<QString>> files{ pathInBooksDirectory(removed.fileName) };
    if (removed.coverFileName)
        files.append(pathInBooksDirectory(*removed.coverFileName));
    // The files are removed only after an index without the book is saved. If the save fails, the
    // book returns to its old row and its files are still there.
    persist([this, index, removed] { insertBook(index, removed); },
        [this, files] {
            for (const auto &file : files)
                removeQuietly(file);
        });
}

void BookLibrary::markOpened(const QUuid &bookID, Date at)
{
    edit(bookID, [&](Book &book) {
        book.lastOpenedAt = at;
        return true;
    });
}

// An empty optional leaves the stored value alone, and a negative location or total becomes 0, so
// -5 is stored as 0. Each call for a known book makes a save, even if nothing differs.
void BookLibrary::updateProgress(const QUuid &bookID, double progress,
    std::optional<qint64> location, std::optional<qint64> totalLocations,
    const std::optional<QString> &epubLocator)
{
    edit(bookID, [&](Book &book) {
        book.progress = ReadingProgress::clamped(progress);
        if (location)
            book.location = std::max<qint64>(0, *location);
        if (totalLocations)
            book.totalLocations = std::max<qint64>(0, *totalLocations);
        if (epubLocator)
            book.epubLocator = epubLocator;
        return true;
    });
}

void BookLibrary::addBookmark(const Bookmark &bookmark, const QUuid &bookID)
{
    // A bookmark whose id is already stored is left as it is, and no save follows; the same holds
    // for addNote.
    edit(bookID, [&](Book &book) {
        const bool stored = std::any_of(book.bookmarks.cbegin(), book.bookmarks.cend(),
            [&](const Bookmark &b) { return b.id() == bookmark.id(); });
        if (stored)
            return false;
        book.bookmarks.append(bookmark);
        return true;
    });
}

void BookLibrary::removeBookmark(const QUuid &bookmarkID, const QUuid &bookID)
{
    edit(bookID, [&](Book &book) {
        return book.bookmarks.removeIf([&](const Bookmark &b) { return b.id() == bookmarkID; }) > 0;
    });
}

void BookLibrary::addNote(const ReadingNote &note, const QUuid &bookID)
{
    edit(bookID, [&](Book &book) {
        const bool stored = std::any_of(book.notes.cbegin(), book.notes.cend(),
            [&](const ReadingNote &n) { return n.id() == note.id(); });
        if (stored)
            return false;
        book.notes.append(note);
        return true;
    });
}

void BookLibrary::removeNote(const QUuid &noteID, const QUuid &bookID)
{
    edit(bookID, [&](Book &book) {
        return book.notes.removeIf([&](const ReadingNote &n) { return n.id() == noteID; }) > 0;
    });
}

void BookLibrary::updateNote(const ReadingNote &note, const QUuid &bookID)
{
    edit(bookID, [&](Book &book) {
        // Replaces the note in its place, so the order of the notes does not change. An id that
        // isn't found adds nothing and makes no save.
        for (ReadingNote &stored : book.notes) {
            if (stored.id() == note.id()) {
                stored = note;
                return true;
            }
        }
        return false;
    });
}

void BookLibrary::updateTitle(const QUuid &bookID, const QString &title)
{
    edit(bookID, [&](Book &book) {
        // " Emma " is stored as "Emma". A title of blanks only keeps the old one instead of
        // clearing it.
        const QString trimmed = title.trimmed();
        if (trimmed.isEmpty() || textEquals(trimmed, book.title))
            return false;
        book.title = trimmed;
        return true;
    });
}

void BookLibrary::updateTextEncoding(const QUuid &bookID, std::optional<TextEncoding> textEncoding)
{
    edit(bookID, [&](Book &book) {
        if (book.textEncoding == textEncoding)
            return false;
        book.textEncoding = textEncoding;
        return true;
    });
}

void BookLibrary::updateMetadata(const QUuid &bookID, const std::optional<QString> &title,
    const std::optional<QString> &author, const std::optional<QByteArray> &coverJPEGData,
    bool markScanned)
{
    std::exception_ptr coverFailure;
    // The batch version calls this function from inside its catch block, which is what lets
    // std::current_exception pick up the failure. With its only update skipped, the batch makes no
    // save, and the exception is thrown again here.
    updateMetadata({ MetadataUpdate{ bookID, title, author, coverJPEGData, markScanned } },
        [&](const QUuid &, const Error &) { coverFailure = std::current_exception(); });
    if (coverFailure)
        std::rethrow_exception(coverFailure);
}

// Applies many updates with one save and returns the ids of the books that were changed. The two
// empty cases differ: a title that trims to nothing keeps the old title, while an author that
// trims to nothing removes the author.
QList<QUuid> BookLibrary::updateMetadata(
    const QList<MetadataUpdate> &updates, const CoverFailure &coverFailed)
{
    struct Applied
    {
        qsizetype index;
        Book previous;
        std::optional<QString> newCover;
    };
    QList<Applied> applied;
    QList<QUuid> stored;
    for (const MetadataUpdate &u : updates) {
        const qsizetype index = indexOf(u.bookID);
        if (index < 0) {
            // The book may have been deleted after prepareCover wrote its image, which no book
            // would name now.
            if (u.coverPrepared)
                discardPreparedCover(u.bookID);
            continue;
        }
        Book changed = m_books.at(index);
        if (u.title) {
            const QString trimmed = u.title->trimmed();
            if (!trimmed.isEmpty())
                changed.title = trimmed;
        }
        if (u.author) {
            const QString trimmed = u.author->trimmed();
            changed.author = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        }
        std::optional<QString> newCover;
        if (u.coverJPEGData || u.coverPrepared) {
            try {
                const QString name = coverFileName(u.bookID);
                // A prepared cover is already on disk under the same name, so only the name has to
                // be taken over.
                if (!u.coverPrepared) {
                    ensureDirectories();
                    try {
                        m_fileSystem->writeFileAtomically(
                            joined(m_booksDirectory, name), *u.coverJPEGData);
                    } catch (const Error &error) {
                        throw BookLibraryError::copyFailed(error.localizedDescription());
                    }
                }
                changed.coverFileName = name;
                newCover = name;
            } catch (const Error &error) {
                if (coverFailed)
                    coverFailed(u.bookID, error);
                // Skips the whole update, its title and author included, so the book keeps its
                // former state.
                continue;
            }
        }
        if (u.markScanned)
            changed.metadataUpdatedAt = m_clock();
        // Holds the book as it was just before this update. If one id occurs twice in a batch, the
        // second entry holds the result of the first, which is why the undo below walks from last
        // to first.
        applied.append({ index, m_books.at(index), newCover });
        replaceBook(index, std::move(changed));
        stored.append(u.bookID);
    }
    if (applied.isEmpty())
        return stored;

    // Covers replaced under another name go once no saved index names them.
    QList<std::optional<QString>> replacedCovers;
    for (const Applied &a : std::as_const(applied)) {
        // A new cover for the same book normally has the same name and has already overwritten the
        // old file; removing it then would delete the new image.
        if (a.newCover && a.previous.coverFileName && *a.previous.coverFileName != *a.newCover)
            replacedCovers.append(pathInBooksDirectory(*a.previous.coverFileName));
    }
    persist(
        [this, applied] {
            for (qsizetype i = applied.size() - 1; i >= 0; --i) {
                const Applied &a = applied.at(i);
                // The new file goes only if the book had no cover before. Otherwise the restored
                // book may name this very file.
                if (a.newCover && !a.previous.coverFileName)
                    removeQuietly(joined(m_booksDirectory, *a.newCover));
                replaceBook(a.index, a.previous);
            }
        },
        [this, replacedCovers] {
            for (const auto &file : replacedCovers)
                removeQuietly(file);
        });
    return stored;
}

QString BookLibrary::coverFileName(const QUuid &bookID)
{
    return uuidText(bookID) + QStringLiteral("-cover.jpg");
}

// Writes the image ahead of its update and reports success as a bool. The book does not name it
// until updateMetadata runs with coverPrepared set; discardPreparedCover removes it if that never
// happens.
bool BookLibrary::prepareCover(const QUuid &bookID, const QByteArray &jpegData) const
{
    try {
        ensureDirectories();
        m_fileSystem->writeFileAtomically(
            joined(m_booksDirectory, coverFileName(bookID)), jpegData);
        return true;
    } catch (const Error &) {
        return false;
    }
}

void BookLibrary::discardPreparedCover(const QUuid &bookID) const
{
    const QString name = coverFileName(bookID);
    const qsizetype index = indexOf(bookID);
    // The name depends only on the book's id, so the file may already be the cover of the stored
    // book, and then it has to stay.
    if (index >= 0 && m_books.at(index).coverFileName == name)
        return;
    removeQuietly(joined(m_booksDirectory, name));
}

// Each record is the book its index form was made from, so the lists on screen share the
// library's copy instead of holding one of their own.
BookRecords BookLibrary::records() const
{
    BookRecords records;
    records.reserve(m_encodedBooks.size());
    for (qsizetype i = 0; i < m_encodedBooks.size(); ++i)
        records.append(recordAt(i));
    return records;
}

BookRecord BookLibrary::record(const QUuid &bookID) const
{
    const qsizetype index = indexOf(bookID);
    return index < 0 ? nullptr : recordAt(index);
}

// The record shares ownership of the encoded form and points at the book inside it. It therefore
// stays valid, with its old content, after replaceBook or takeBook drops that form from the list.
BookRecord BookLibrary::recordAt(qsizetype index) const
{
    const auto &encoded = m_encodedBooks.at(index);
    return BookRecord(encoded, &encoded->book());
}

std::optional<Book> BookLibrary::book(const QUuid &bookID) const
{
    const qsizetype index = indexOf(bookID);
    if (index < 0)
        return std::nullopt;
    return m_books.at(index);
}

std::optional<QString> BookLibrary::fileURL(const Book &book) const
{
    return pathInBooksDirectory(book.fileName);
}

std::optional<QString> BookLibrary::coverURL(const Book &book) const
{
    if (!book.coverFileName)
        return std::nullopt;
    return pathInBooksDirectory(*book.coverFileName);
}

QStringList BookLibrary::removeStrayTemporaryFiles()
{
    const QFileInfo index(m_indexURL);
    const QString folder = index.absolutePath();
    const QString ours[] = { index.fileName(), QFileInfo(backupIndexURL()).fileName(),
        QFileInfo(corruptIndexURL()).fileName() };
    const auto isTemporaryName = [&](const QString &name) {
        for (const QString &target : ours) {
            // The 7 is a dot and six characters. For an index named index.json,
            // "index.json.a1B2c3" is taken as temporary, while "index.json.backup" has the right
            // length but only small letters and is kept.
            if (name.size() != target.size() + 7 || !name.startsWith(target)
                || name.at(target.size()) != u'.')
                continue;
            const QStringView tail = QStringView(name).sliced(target.size() + 1);
            const bool letters = std::all_of(tail.begin(), tail.end(),
                [](QChar c) { return c.unicode() < 128 && (c.isLetterOrNumber()); });
            // A word such as "backup" is more likely someone's file than a random name.
            const bool word = std::all_of(
                tail.begin(), tail.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
            if (letters && !word)
                return true;
        }
        return false;
    };
    return removeMatchingFiles(*m_fileSystem, folder, isTemporaryName);
}

QStringList BookLibrary::cleanupOrphanedFiles()
{
    // Without a valid index the book list may be empty or out of date, and files of real books
    // would look unreferenced. A new library therefore cleans nothing until its first save sets
    // the flag.
    if (!m_didLoadValidIndex || m_didRecoverFromBackup)
        return {};
    // A kept unreadable index may name copies no loaded book does: leave them all.
    if (m_fileSystem->exists(corruptIndexURL()))
        return {};

    // Compared in composed form, so a name that equals a referenced one as text is kept.
    QSet<QString> referenced;
    for (const Book &book : std::as_const(m_books)) {
        referenced.insert(book.fileName.normalized(QString::NormalizationForm_C));
        if (book.coverFileName)
            referenced.insert(book.coverFileName->normalized(QString::NormalizationForm_C));
    }

    return removeMatchingFiles(*m_fileSystem, m_booksDirectory, [&](const QString &name) {
        // Hidden names and names that isPlainFileName rejects are never removed, whether a book
        // refers to them or not.
        return !name.startsWith(u'.') && isPlainFileName(name)
            && !referenced.contains(name.normalized(QString::NormalizationForm_C));
    });
}

} // namespace quillmere
