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

private:
    Book m_book;
    mutable std::once_flag m_once;
    mutable QByteArray m_bytes;
};
using EncodedBooks = QList<std::shared_ptr<const EncodedBook>>;

// Writes the index: the backup from the previous index, then the index itself, each
// atomically. Either now, on the caller's thread, or on one writer thread of its own, where
// states are written in the order given and a state still waiting when a newer one comes is
// dropped for it. The backup is always the index as it was before the state that replaced it.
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
    // How the load left the index file, which the first save reads for the backup.
    enum class LoadedIndex {
        valid, // decoded as it lies on disk
        recovered, // unreadable, replaced by the backup's bytes when the copy was kept
        unreadable, // unreadable with no usable backup: kept under ".corrupt" first
    };
    using Failure = std::function<void(const std::exception_ptr &failure)>;

    BookLibraryWriter(Paths paths, std::shared_ptr<FileSystem> fileSystem, LoadedIndex loaded);
    BookLibraryWriter(const BookLibraryWriter &) = delete;
    BookLibraryWriter &operator=(const BookLibraryWriter &) = delete;
    // Waits for the last state.
    ~BookLibraryWriter();

    // The encoded books, joined into the array. Throws the file system's failure.
    void writeNow(const EncodedBooks &books);
    // From now on `submit` writes on the writer thread; failures go to `failed` there.
    void startThread(Failure failed);
    // `afterWrite` runs on the writer thread once a state holding this one is on disk (after
    // a failed write, with the next one that succeeds).
    void submit(EncodedBooks books, std::function<void()> afterWrite = {});
    // Returns once every state submitted so far is written or has failed.
    void flush();

    static QByteArray joined(const EncodedBooks &books);

private:
    void write(const QByteArray &bytes);
    void run();

    const Paths m_paths;
    const std::shared_ptr<FileSystem> m_fileSystem;

    // Only touched by the one writing (under m_writeMutex).
    std::mutex m_writeMutex;
    LoadedIndex m_loaded;
    bool m_firstSave = true;
    std::optional<QByteArray> m_written; // what the index holds after our last write

    std::mutex m_queueMutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<EncodedBooks> m_pending;
    QList<std::function<void()>> m_afterWrite;
    bool m_busy = false;
    bool m_stopping = false;
    Failure m_failed;
    std::thread m_thread;
};

} // namespace quillmere
