/*
 * Turns the typed query into a search and lets its pages into the hit list on the GUI thread.
 * setQuery() leads to search(), which cancels the previous run, publishes the new state and calls
 * start(), at once or after a pause. The backend answers through a SearchRun, whose deliver() and
 * finish() queue pages for take(). A generation number held by session and run decides there
 * whether a page still counts.
 */
#include "SearchSession.h"

#include <QCoreApplication>

namespace quillmere {

SearchRun::SearchRun(SearchSession *session, quint64 generation, QString query)
    : m_session(session)
    , m_generation(generation)
    , m_query(std::move(query))
{
}

void SearchRun::deliver(Keep page)
{
    post(std::move(page), false, std::nullopt);
}

void SearchRun::finish(Keep lastPage, std::optional<QString> error)
{
    post(std::move(lastPage), true, std::move(error));
}

void SearchRun::post(Keep page, bool last, std::optional<QString> error)
{
    QObject *gui = QCoreApplication::instance();
    if (!gui)
        return;
    // m_session is not read until the queued call runs on the application object's thread. The
    // captured shared_ptr keeps the run alive until then, even after the session has dropped it.
    QMetaObject::invokeMethod(
        gui,
        [self = shared_from_this(), page = std::move(page), last, error = std::move(error)] {
            if (SearchSession *session = self->m_session)
                session->take(*self, page, last, error);
        },
        Qt::QueuedConnection);
}

void SearchBackend::searchAgain()
{
    if (m_session)
        m_session->search();
}

void SearchBackend::availabilityChanged()
{
    if (m_session)
        emit m_session->stateChanged();
}

SearchSession::SearchSession(std::unique_ptr<SearchBackend> backend, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_texts(m_backend->texts())
    , m_results(new SearchResultsModel(this))
{
    m_backend->m_session = this;
    m_pause.setSingleShot(true);
    // A coarse timer may end the pause early.
    m_pause.setTimerType(Qt::PreciseTimer);
    connect(&m_pause, &QTimer::timeout, this, &SearchSession::start);
}

SearchSession::~SearchSession()
{
    cancelRunning();
    // The backend is destroyed after this body, so with the link cut, searchAgain() and
    // availabilityChanged() do nothing during its teardown.
    m_backend->m_session = nullptr;
}

void SearchSession::cancelRunning()
{
    // Pages already queued cannot be recalled; the new number makes take() drop them. If run 4 has
    // a page waiting and the session moves to 5, that page changes nothing.
    ++m_generation;
    m_pause.stop();
    if (m_run)
        m_run->m_cancelled.store(true);
    m_run.reset();
}

void SearchSession::clearHits()
{
    m_results->clear();
    m_backend->clearHits();
}

void SearchSession::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    // Every change of the raw text starts over, white space included.
    search();
}

void SearchSession::search()
{
    cancelRunning();
    m_errorMessage.reset();
    const QString trimmed = m_query.trimmed();
    m_searching = !trimmed.isEmpty() && m_backend->isSearchable();
    // When the backend keeps its hits, the old list and m_listedQuery stay until the first answer.
    // An empty or unsearchable query clears them at once either way.
    m_listIsOlder = m_searching && m_backend->keepsHitsWhileSearching();
    if (!m_listIsOlder) {
        clearHits();
        m_listedQuery = trimmed;
    }
    emit resultsChanged();
    emit stateChanged();
    if (!m_searching)
        return;
    // The optional itself is tested, so a pause of 0 still goes through the timer; only an absent
    // one starts the search within this call.
    if (const std::optional<int> pause = m_delay ? m_delay : m_backend->typingPause())
        m_pause.start(*pause);
    else
        start();
}

void SearchSession::start()
{
    m_run = std::shared_ptr<SearchRun>(new SearchRun(this, m_generation, m_query.trimmed()));
    // The local copy keeps the run valid while take() drops m_run. A refused search ends like one
    // without hits and is not counted in m_started.
    const std::shared_ptr<SearchRun> run = m_run;
    if (!m_backend->start(run)) {
        take(*run, {}, true, std::nullopt);
        return;
    }
    ++m_started;
}

void SearchSession::take(
    const SearchRun &run, const SearchRun::Keep &page, bool last, std::optional<QString> error)
{
    // A search whose query has been replaced since, or that has ended, changes nothing.
    if (run.m_generation != m_generation || !m_searching)
        return;
    // The first answer replaces the older list, even if it brings no page. Emptying comes before
    // the room is worked out: with 30 old rows, the new page is still offered maximumHits, not
    // maximumHits - 30.
    if (m_listIsOlder) {
        clearHits();
        m_listedQuery = run.query();
        m_listIsOlder = false;
    }
    if (page)
        m_results->append(page(SearchBackend::maximumHits - count()));
    if (last) {
        m_searching = false;
        m_run.reset();
        m_errorMessage = std::move(error);
    }
    emit resultsChanged();
    emit stateChanged();
}

void SearchSession::reset()
{
    cancelRunning();
    const bool hadQuery = !m_query.isEmpty();
    m_query.clear();
    clearHits();
    m_listedQuery.clear();
    m_listIsOlder = false;
    m_errorMessage.reset();
    m_searching = false;
    if (hadQuery)
        emit queryChanged();
    emit resultsChanged();
    emit stateChanged();
}

SearchSession::State SearchSession::state() const
{
    // The query as typed decides, not the one an older list belongs to: a newer search shows
    // the older hits or, where there were none, its own wait, never the hint or another
    // query's not-found.
    if (m_query.trimmed().isEmpty())
        return Prompt;
    if (count() > 0)
        return Results;
    if (m_searching)
        return Searching;
    return NotFound;
}

QString SearchSession::headerText() const
{
    return count() == 0 ? QString() : m_texts.header.arg(count());
}

QString SearchSession::notFoundText() const
{
    return state() == NotFound ? m_texts.notFound.arg(m_listedQuery) : QString();
}

QString SearchSession::notice() const
{
    if (!m_backend->isSearchable() && !m_texts.unavailable.isEmpty())
        return m_texts.unavailable;
    switch (state()) {
    case Prompt:
        return m_texts.hint;
    case Searching:
        return m_texts.searching;
    case Results:
    case NotFound:
        break;
    }
    // A search that failed without hits is also NotFound, so the reason must be looked at first.
    if (m_errorMessage)
        return *m_errorMessage;
    return notFoundText();
}

} // namespace quillmere
