/*
 * Saves the list of books as one JSON array, keeping the previous index as the backup. A submitted
 * state is written at once or, after startThread, left in a single waiting slot that the writer
 * thread empties. One mutex guards that queue and another the files, so handing over a state
 * doesn't wait for the disk.
 */
#include "BookLibraryWriter.h"

#include "Book.h"
#include "BookLibraryDecoder.h"
#include "Error.h"

#include <QFileInfo>

#include <utility>

namespace quillmere {

namespace {

bool decodesAsBookList(const QByteArray &bytes)
{
    try {
        decodeBookList(bytes);
        return true;
    } catch (const Error &) {
        return false;
    }
}

} // namespace

// call_once makes concurrent callers wait for one encoding; if encoding throws, the flag stays
// unset and the next call tries again.
const QByteArray &EncodedBook::bytes() const
{
    std::call_once(m_once, [this] { m_bytes = m_book.encoded(); });
    return m_bytes;
}

BookLibraryWriter::BookLibraryWriter(
    Paths paths, std::shared_ptr<FileSystem> fileSystem, LoadedIndex loaded)
    : m_paths(std::move(paths))
    , m_fileSystem(std::move(fileSystem))
    , m_loaded(loaded)
{
}

BookLibraryWriter::~BookLibraryWriter()
{
    if (!m_thread.joinable())
        return;
    {
        // Set under the lock so the thread can't miss it between its check and its wait. A waiting
        // state is still written before run ends.
        std::lock_guard lock(m_queueMutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

QByteArray BookLibraryWriter::joined(const EncodedBooks &books)
{
    // Two brackets plus one comma per book, one more than needed: books of 10, 20 and 30 bytes
    // reserve 65 and use 64.
    qsizetype size = 2 + books.size();
    for (const auto &b : books)
        size += b->bytes().size();
    QByteArray bytes;
    bytes.reserve(size);
    bytes.append('[');
    for (qsizetype i = 0; i < books.size(); ++i) {
        if (i > 0)
            bytes.append(',');
        bytes.append(books.at(i)->bytes());
    }
    bytes.append(']');
    return bytes;
}

void BookLibraryWriter::writeNow(const EncodedBooks &books)
{
    write(joined(books));
}

void BookLibraryWriter::write(const QByteArray &bytes)
{
    std::lock_guard lock(m_writeMutex);
    m_fileSystem->createDirectories(m_paths.booksDirectory);
    m_fileSystem->createDirectories(QFileInfo(m_paths.index).absolutePath());

    // After our own first successful write the index's bytes are in memory, so later saves don't
    // read the file back.
    std::optional<QByteArray> previous = m_written;
    bool previousDecodes = true;
    if (!previous && m_fileSystem->exists(m_paths.index)) {
        previous = m_fileSystem->readFile(m_paths.index);
        // An index that could not be read at start-up is the only trace of the old library:
        // keep it before the first save replaces it.
        if (m_firstSave && m_loaded == LoadedIndex::unreadable)
            m_fileSystem->writeFileAtomically(m_paths.corrupt, *previous);
        if (m_firstSave && m_loaded != LoadedIndex::valid)
            previousDecodes = decodesAsBookList(*previous);
    }
    if (previous) {
        // Bytes that are no book list never replace a backup that is one: after a recovery
        // whose unreadable index could not be kept, the backup already holds the recovered
        // list and stays.
        bool keepBackup = false;
        // An Error while reading or decoding the backup means there is no list in it to protect.
        if (!previousDecodes) {
            try {
                keepBackup = decodesAsBookList(m_fileSystem->readFile(m_paths.backup));
            } catch (const Error &) {
            }
        }
        if (!keepBackup)
            m_fileSystem->writeFileAtomically(m_paths.backup, *previous);
    }
    // The index comes last: if this write fails, the old index and its backup remain, and the two
    // fields below stay unchanged for the next attempt.
    m_fileSystem->writeFileAtomically(m_paths.index, bytes);
    m_written = bytes;
    m_firstSave = false;
}

void BookLibraryWriter::startThread(Failure failed)
{
    if (m_thread.joinable())
        return;
    // Set before the thread starts, since run reads it without a lock.
    m_failed = std::move(failed);
    m_thread = std::thread([this] { run(); });
}

void BookLibraryWriter::submit(EncodedBooks books, std::function<void()> afterWrite)
{
    if (!m_thread.joinable()) {
        writeNow(books);
        if (afterWrite)
            afterWrite();
        return;
    }
    {
        std::lock_guard lock(m_queueMutex);
        // Only the newest state waits, but the actions add up: if A waits with action a when B
        // arrives with b, only B is written, then a and b run.
        m_pending = std::move(books);
        if (afterWrite)
            m_afterWrite.append(std::move(afterWrite));
    }
    m_wake.notify_one();
}

void BookLibraryWriter::flush()
{
    std::unique_lock lock(m_queueMutex);
    // Must not be called from an action or the failure handler: m_busy is still true there, so the
    // writer thread would wait for itself.
    m_idle.wait(lock, [this] { return !m_pending && !m_busy; });
}

void BookLibraryWriter::run()
{
    for (;;) {
        EncodedBooks books;
        QList<std::function<void()>> afterWrite;
        {
            std::unique_lock lock(m_queueMutex);
            m_wake.wait(lock, [this] { return m_pending || m_stopping; });
            if (!m_pending)
                break;
            books = std::move(*m_pending);
            m_pending.reset();
            afterWrite = std::exchange(m_afterWrite, {});
            // Set under the same lock that empties the slot, so flush never finds both clear while
            // a state is in hand.
            m_busy = true;
        }
        try {
            write(joined(books));
            for (const auto &action : std::as_const(afterWrite))
                action();
        } catch (...) {
            {
                std::lock_guard lock(m_queueMutex);
                // The older actions go back in front of those queued meanwhile, keeping their
                // order for the next write.
                m_afterWrite = afterWrite + m_afterWrite;
            }
            if (m_failed)
                m_failed(std::current_exception());
        }
        {
            std::lock_guard lock(m_queueMutex);
            m_busy = false;
        }
        m_idle.notify_all();
    }
    m_idle.notify_all();
}

} // namespace quillmere
