#pragma once

#include "BookLibrary.h"
#include "TextEncoding.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace quillmere {

// Hashes and copies imported files on one thread of its own, one import after the other in
// the order they were asked for, each file in its order; what it prepared is taken back on
// the library's thread, which alone adds books.
class ImportQueue
{
public:
    struct Job
    {
        QStringList paths;
        QHash<QString, TextEncoding> encodingOverrides;
        QList<BookLibrary::KnownContent> known; // the library as it was when asked
    };
    struct Outcome
    {
        quint64 job = 0;
        QString path;
        std::optional<BookLibrary::PreparedImport> prepared;
        QString failure; // the summary line's reason when nothing was prepared
        bool endsJob = false;
        quint64 preparedNumber = 0;
    };

    // `ready` is called on the worker thread whenever outcomes wait to be taken.
    ImportQueue(const BookLibrary &library, std::function<void()> ready);
    ImportQueue(const ImportQueue &) = delete;
    ImportQueue &operator=(const ImportQueue &) = delete;
    ~ImportQueue(); // stops

    // Returns the job's number. `job.known` must hold every outcome taken so far.
    quint64 enqueue(Job job);
    std::deque<Outcome> takeOutcomes();
    // Skips every file not yet begun and waits for the one being copied.
    void stop();

private:
    void run();

    const BookLibrary &m_library;
    std::function<void()> m_ready;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    struct Queued
    {
        quint64 number = 0;
        quint64 knownUpTo = 0; // prepared books up to this one are in job.known
        Job job;
    };
    std::deque<Queued> m_jobs;
    std::deque<Outcome> m_outcomes;
    // Books prepared but not yet taken when a later job's picture of the library was made,
    // numbered in the order prepared.
    std::deque<std::pair<quint64, BookLibrary::KnownContent>> m_prepared;
    quint64 m_preparedCount = 0;
    quint64 m_takenUpTo = 0;
    quint64 m_nextJob = 1;
    std::atomic_bool m_stopping = false;
    std::thread m_thread;
};

} // namespace quillmere
