/*
 * Prepares book files for import one at a time on a single worker thread. Jobs enter through
 * enqueue, run turns each path into an outcome holding either the prepared import or an error
 * text, and the owner fetches these with takeOutcomes after the ready callback. The mutex guards
 * the queues and counters both sides use. Content prepared but not yet taken by the owner is
 * carried over to later jobs, whose own list of known content cannot include it.
 */
#include "ImportQueue.h"

#include "Error.h"

#include <algorithm>

namespace quillmere {

ImportQueue::ImportQueue(const BookLibrary &library, std::function<void()> ready)
    : m_library(library)
    , m_ready(std::move(ready))
{
}

ImportQueue::~ImportQueue()
{
    stop();
}

quint64 ImportQueue::enqueue(Job job)
{
    quint64 number = 0;
    {
        std::lock_guard lock(m_mutex);
        number = m_nextJob++;
        // Stores how far outcomes had been taken at this moment; run uses it to tell which
        // prepared files the job's own list may lack.
        m_jobs.push_back(Queued{ number, m_takenUpTo, std::move(job) });
        if (!m_thread.joinable() && !m_stopping)
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
    return number;
}

std::deque<ImportQueue::Outcome> ImportQueue::takeOutcomes()
{
    std::lock_guard lock(m_mutex);
    for (const Outcome &o : m_outcomes)
        m_takenUpTo = std::max(m_takenUpTo, o.preparedNumber);
    // Leaves the queue empty, which makes the next outcome call ready again.
    return std::exchange(m_outcomes, {});
}

void ImportQueue::stop()
{
    m_stopping = true;
    m_wake.notify_all();
    // Waits for the file in hand to be finished; jobs still queued are dropped. A second call
    // finds nothing to join.
    if (m_thread.joinable())
        m_thread.join();
}

void ImportQueue::run()
{
    for (;;) {
        Queued next;
        QList<BookLibrary::KnownContent> known;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
            if (m_stopping)
                return;
            next = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Later jobs were asked later still: what this one knows, they know.
            while (!m_prepared.empty() && m_prepared.front().first <= next.knownUpTo)
                m_prepared.pop_front();
            // If files 1 to 3 were prepared and the owner had taken 2 when the job was queued, 1
            // and 2 are dropped above and only 3 is added here.
            known = next.job.known;
            for (const auto &entry : m_prepared)
                known.append(entry.second);
        }
        const quint64 number = next.number;
        const Job &job = next.job;
        for (qsizetype i = 0; i < job.paths.size(); ++i) {
            Outcome outcome;
            outcome.job = number;
            outcome.path = job.paths.at(i);
            // Set on the last path even when it fails, so the owner can tell that the job is over.
            outcome.endsJob = i == job.paths.size() - 1;
            // Files not begun when the window closes are neither imported nor reported.
            if (m_stopping)
                return;
            {
                const auto it = job.encodingOverrides.constFind(outcome.path);
                const std::optional<TextEncoding> encoding
                    = it == job.encodingOverrides.constEnd() ? std::nullopt : std::optional(*it);
                // A failure becomes the text of this outcome, and the next file still gets its
                // turn.
                try {
                    outcome.prepared
                        = m_library.prepareImport(outcome.path, false, encoding, known);
                } catch (const Error &error) {
                    outcome.failure = error.localizedDescription();
                } catch (const std::exception &error) {
                    outcome.failure = QString::fromLocal8Bit(error.what());
                }
            }
            bool wasEmpty = false;
            {
                std::lock_guard lock(m_mutex);
                if (outcome.prepared) {
                    outcome.preparedNumber = ++m_preparedCount;
                    m_prepared.emplace_back(outcome.preparedNumber, known.constLast());
                }
                wasEmpty = m_outcomes.empty();
                m_outcomes.push_back(std::move(outcome));
            }
            // Called on the worker thread and outside the lock, so the callback may itself take
            // the outcomes. It fires only when the queue was empty, so one call can stand for
            // several outcomes.
            if (wasEmpty && m_ready)
                m_ready();
        }
    }
}

} // namespace quillmere
