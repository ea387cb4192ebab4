#pragma once

#include "SearchResultsModel.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

class SearchSession;

// One search as its backend sees it: the query, whether it was called off, and the way back to
// its session. Pages and the end may be reported from any thread; they reach the session on its
// own thread, and only while this is still its latest search.
class SearchRun : public std::enable_shared_from_this<SearchRun>
{
public:
    // Runs on the session's thread: keeps the backend's own hits of one page, at most `room` of
    // them, and gives the rows shown for those it kept.
    using Keep = std::function<QList<SearchResultRow>(qsizetype room)>;

    const QString &query() const { return m_query; }
    bool isCancelled() const { return m_cancelled.load(); }
    const std::atomic_bool *cancelFlag() const { return &m_cancelled; }

    // A page of hits; more may follow.
    void deliver(Keep page);
    // The search is over: its last page, if any, and why it stopped early.
    void finish(Keep lastPage = {}, std::optional<QString> error = std::nullopt);

private:
    friend class SearchSession;
    SearchRun(SearchSession *session, quint64 generation, QString query);
    void post(Keep page, bool last, std::optional<QString> error);

    // Read only on the session's thread.
    QPointer<SearchSession> m_session;
    const quint64 m_generation;
    const QString m_query;
    std::atomic_bool m_cancelled = false;
};

// What the search sheet says, in the words of its format.
struct SearchTexts
{
    QString title;
    // The field's placeholder.
    QString prompt;
    // Shown before anything is typed.
    QString hint;
    // While the first hits are awaited; empty where the list keeps the older hits instead.
    QString searching;
    // The book has nothing to search; empty where that never happens.
    QString unavailable;
    // %1: the number of hits.
    QString header;
    // %1: the trimmed query.
    QString notFound;
};

// A format's half of the search sheet: what it says, how long typing pauses, and the search
// itself, which runs off the GUI thread and reports through its SearchRun. A SearchSession owns
// its backend and calls it only on its own thread.
class SearchBackend
{
public:
    // The most hits a sheet lists, as its header says.
    static constexpr qsizetype maximumHits = 200;

    virtual ~SearchBackend() = default;

    virtual SearchTexts texts() const = 0;
    // How long typing must pause before a search starts; none: at once.
    virtual std::optional<int> typingPause() const = 0;
    // The older hits stay listed until the newer search has its own.
    virtual bool keepsHitsWhileSearching() const { return false; }
    virtual bool isSearchable() const { return true; }
    // Snippets are styled text (escaped book text with <b> around the match), not plain text.
    virtual bool styledSnippets() const { return false; }
    // A row's label (its section's title) is set semibold rather than regular.
    virtual bool semiboldLabels() const { return false; }

    // Starts searching `run->query()` (trimmed, never empty); false when there is nothing to
    // search, which the session takes as a search without hits.
    virtual bool start(const std::shared_ptr<SearchRun> &run) = 0;
    // The session no longer lists any hit.
    virtual void clearHits() = 0;

protected:
    // The searched text changed: the session searches its query again.
    void searchAgain();
    // isSearchable() may say otherwise now.
    void availabilityChanged();

private:
    friend class SearchSession;
    SearchSession *m_session = nullptr;
};

// A backend that keeps its own hits, row for row with the session's list, for the reader to
// act on the one chosen.
template <typename Hit> class HitListBackend : public SearchBackend
{
public:
    const QList<Hit> &hits() const { return m_hits; }
    const Hit *hit(qsizetype row) const
    {
        return row >= 0 && row < m_hits.size() ? &m_hits.at(row) : nullptr;
    }

    void clearHits() override { m_hits.clear(); }

protected:
    // The row shown for `hit`, the `row`th of the list.
    virtual SearchResultRow rowOf(const Hit &hit, qsizetype row) const = 0;

    // A worker's page as its session takes it. The closure holds the backend's address but runs
    // only on the session's thread while the session, and so its backend, still lives; the
    // worker never touches the backend itself.
    static SearchRun::Keep keeping(HitListBackend *backend, QList<Hit> page)
    {
        return [backend, page = std::move(page)](qsizetype room) mutable {
            if (page.size() > room)
                page.remove(room, page.size() - room);
            QList<SearchResultRow> rows;
            rows.reserve(page.size());
            for (Hit &found : page) {
                rows << backend->rowOf(found, backend->m_hits.size());
                backend->m_hits << std::move(found);
            }
            return rows;
        };
    }

private:
    QList<Hit> m_hits;
};

} // namespace quillmere
