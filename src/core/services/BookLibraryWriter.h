#pragma once

#include "Book.h"
#include "FileSystem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quillmere {

// One book's JSON form, made once by whoever needs it first: the writer thread, mostly, so a
// save costs the caller nothing but handing the list over.
class EncodedBook
{
public:
    explicit EncodedBook(Book book)
        : m_book(std::move(book))
    {
    }
    // Throws JsonError when the book has no JSON form (then tries again next time).
    const QByteArray &bytes() const;
    const Book &book() const { return m_book; }

private:
    Book m_book;
    mutable std::once_flag m_once;
    mutable QByteArray m_bytes;
};
using EncodedBooks = QList<std::shared_ptr<const EncodedBook>>;

// Writes the index: the previous index kept as the backup (a second name for its file, so its
// bytes are not written again), then the index itself, atomically. Only bytes that decode as a
// book list become the backup; others are kept as the corrupt copy and the backup stays. Either
// now, on the caller's thread, or on one writer thread of its own, where states are written in
// the order given and a state still waiting when a newer one comes is dropped for it.
class BookLibraryWriter
{
public:
    struct Paths
    {
        QString booksDirectory;
        QString index;
        QString backup;
        QString corrupt;
    };
    // How one submitted state ended: written (with every state before it), or failed together
    // with every state submitted before the failure was known that was not yet written.
    struct Outcome
    {
        quint64 upTo = 0;
        std::exception_ptr failure;
    };

    // `trusted`: the index file as the load found it decodable, if it did.
    BookLibraryWriter(Paths paths, std::shared_ptr<FileSystem> fileSystem,
        std::optional<FileSystem::Stamp> trusted);
    BookLibraryWriter(const BookLibraryWriter &) = delete;
    BookLibraryWriter &operator=(const BookLibraryWriter &) = delete;
    // Waits for the last state.
    ~BookLibraryWriter();

    // The encoded books, joined into the array. Throws the file system's failure.
    void writeNow(const EncodedBooks &books);
    // From now on `submit` writes on the writer thread; `settled` runs there whenever an
    // outcome is ready for takeOutcomes(). Throws std::system_error when no thread starts.
    void startThread(std::function<void()> settled);
    bool inBackground() const { return m_thread.joinable(); }
    // Returns the state's number (from 1, rising). `afterWrite` runs on the writer thread once
    // a state holding this one is on disk; never when it failed.
    quint64 submit(EncodedBooks books, std::function<void()> afterWrite = {});
    std::vector<Outcome> takeOutcomes();
    // Returns once every state submitted so far is written or has failed.
    void flush();

    static QByteArray joined(const EncodedBooks &books);

private:
    void write(const EncodedBooks &books);
    // Keeps the index about to be replaced: as the backup when it decodes (returning how that
    // file stood when checked), else as the corrupt copy. Throws when neither the index nor
    // the backup would then hold a book list.
    std::optional<FileSystem::Stamp> keepPreviousIndex();
    bool backupDecodes();
    void run();

    const Paths m_paths;
    const std::shared_ptr<FileSystem> m_fileSystem;

    // Only touched by the one writing (under m_writeMutex).
    std::mutex m_writeMutex;
    std::optional<FileSystem::Stamp> m_trusted; // the index as we last knew it to decode

    std::mutex m_queueMutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<EncodedBooks> m_pending;
    quint64 m_submitted = 0;
    quint64 m_pendingUpTo = 0;
    QList<std::function<void()>> m_afterWrite;
    std::vector<Outcome> m_outcomes;
    bool m_busy = false;
    bool m_stopping = false;
    std::function<void()> m_settled;
    std::thread m_thread;
};

} // namespace quillmere
