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
    Paths paths, std::shared_ptr<FileSystem> fileSystem, std::optional<FileSystem::Stamp> trusted)
    : m_paths(std::move(paths))
    , m_fileSystem(std::move(fileSystem))
    , m_trusted(trusted)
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
    write(books);
}

void BookLibraryWriter::write(const EncodedBooks &books)
{
    std::lock_guard lock(m_writeMutex);
    m_fileSystem->createDirectories(m_paths.booksDirectory);
    m_fileSystem->createDirectories(QFileInfo(m_paths.index).absolutePath());
    // Written out first: a full disk or a failing write then leaves index and backup alone.
    // The array is written from the books' own forms, never gathered into one copy.
    QList<QByteArrayView> parts;
    parts.reserve(2 * books.size() + 2);
    parts.append("[");
    for (qsizetype i = 0; i < books.size(); ++i) {
        if (i > 0)
            parts.append(",");
        parts.append(books.at(i)->bytes());
    }
    parts.append("]");
    const QString fresh = m_fileSystem->writeAside(m_paths.index, parts);
    std::optional<FileSystem::Stamp> backup;
    try {
        if (m_fileSystem->exists(m_paths.index))
            backup = keepPreviousIndex();
        m_fileSystem->rename(fresh, m_paths.index);
    } catch (...) {
        try {
            m_fileSystem->removeFile(fresh);
        } catch (const Error &) {
        }
        throw;
    }
    m_trusted = m_fileSystem->stamp(m_paths.index);
    // Until the rename the backup was also the index's file: a program writing into the index
    // just then wrote into the backup. Then the list just saved, which decodes, is the backup.
    if (backup && m_fileSystem->stamp(m_paths.backup) != backup) {
        try {
            m_fileSystem->writeFileAtomically(m_paths.backup, joined(books));
        } catch (const Error &) {
        }
    }
}

std::optional<FileSystem::Stamp> BookLibraryWriter::keepPreviousIndex()
{
    // The bytes are checked under a name of our own, so a program replacing the index now
    // can't slip other bytes in between the check and the rename.
    const QString aside = m_fileSystem->linkAside(m_paths.index, m_paths.backup);
    bool moved = false;
    try {
        // What we wrote or loaded ourselves decodes; anything else is read and decoded.
        bool decodes = m_trusted
            && (m_fileSystem->stamp(aside) == m_trusted
                || m_fileSystem->stamp(m_paths.index) == m_trusted);
        if (!decodes)
            decodes = decodesAsBookList(m_fileSystem->readFile(aside));
        if (decodes) {
            const std::optional<FileSystem::Stamp> kept = m_fileSystem->stamp(aside);
            m_fileSystem->rename(aside, m_paths.backup);
            moved = true;
            return kept;
        }
        // Damaged bytes never replace the backup. They are the only trace of the library an
        // unreadable load left, so the save goes on without their copy only when the backup
        // holds a book list.
        try {
            m_fileSystem->rename(aside, m_paths.corrupt);
            moved = true;
        } catch (const Error &) {
            if (!backupDecodes())
                throw;
        }
    } catch (...) {
        if (!moved) {
            try {
                m_fileSystem->removeFile(aside);
            } catch (const Error &) {
            }
        }
        throw;
    }
    if (!moved) {
        try {
            m_fileSystem->removeFile(aside);
        } catch (const Error &) {
        }
    }
    return std::nullopt;
}

bool BookLibraryWriter::backupDecodes()
{
    try {
        return decodesAsBookList(m_fileSystem->readFile(m_paths.backup));
    } catch (const Error &) {
        return false;
    }
}

void BookLibraryWriter::startThread(std::function<void()> settled)
{
    if (m_thread.joinable())
        return;
    m_settled = std::move(settled);
    m_thread = std::thread([this] { run(); });
}

quint64 BookLibraryWriter::submit(EncodedBooks books, std::function<void()> afterWrite)
{
    if (!m_thread.joinable()) {
        writeNow(books);
        if (afterWrite)
            afterWrite();
        std::lock_guard lock(m_queueMutex);
        return ++m_submitted;
    }
    quint64 number = 0;
    {
        std::lock_guard lock(m_queueMutex);
        number = ++m_submitted;
        m_pending = std::move(books);
        m_pendingUpTo = number;
        if (afterWrite)
            m_afterWrite.append(std::move(afterWrite));
    }
    m_wake.notify_one();
    return number;
}

std::vector<BookLibraryWriter::Outcome> BookLibraryWriter::takeOutcomes()
{
    std::lock_guard lock(m_queueMutex);
    return std::exchange(m_outcomes, {});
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
        quint64 upTo = 0;
        {
            std::unique_lock lock(m_queueMutex);
            m_wake.wait(lock, [this] { return m_pending || m_stopping; });
            if (!m_pending)
                break;
            books = std::move(*m_pending);
            m_pending.reset();
            upTo = m_pendingUpTo;
            afterWrite = std::exchange(m_afterWrite, {});
            m_busy = true;
        }
        Outcome outcome{ upTo, nullptr };
        try {
            write(books);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        if (!outcome.failure) {
            for (const auto &action : std::as_const(afterWrite))
                action();
        }
        {
            std::lock_guard lock(m_queueMutex);
            if (outcome.failure && m_pending) {
                // What waits was built on the failed state, which its owner now takes back.
                outcome.upTo = m_pendingUpTo;
                m_pending.reset();
                m_afterWrite.clear();
            }
            m_outcomes.push_back(std::move(outcome));
        }
        // Still busy while the owner is told, so a flush returns only after that.
        if (m_settled)
            m_settled();
        {
            std::lock_guard lock(m_queueMutex);
            m_busy = false;
        }
        m_idle.notify_all();
    }
    m_idle.notify_all();
}

} // namespace quillmere
