/*
 * Turns typed text into a list of hits without blocking the window. Each change of the query
 * clears the old hits, cancels the running scan and restarts a timer; when it fires, a pool thread
 * scans the file and queues its hits back to the GUI thread. A generation number, raised on every
 * change and on reset, decides whether arriving hits still belong to the current query. The file
 * path is read when the timer fires, so it must be set by then.
 */
#include "PdfSearchSession.h"

#include "PdfTextSearch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QVariantMap>

namespace quillmere {

PdfSearchSession::PdfSearchSession(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(defaultDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &PdfSearchSession::start);
}

PdfSearchSession::~PdfSearchSession()
{
    cancelRunning();
}

// The worker holds its own reference to the flag, so dropping ours here is fine: it still sees the
// stop request.
void PdfSearchSession::cancelRunning()
{
    if (m_cancel)
        m_cancel->store(true);
    m_cancel.reset();
}

void PdfSearchSession::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    // Every change of the raw text starts over, white space included.
    ++m_generation;
    cancelRunning();
    m_timer.stop();
    m_hits.clear();
    // Set already during the typing pause, so the sheet shows Searching rather than NotFound
    // before the scan begins. A query of only spaces starts nothing and shows Prompt.
    m_isSearching = !trimmedQuery().isEmpty();
    if (m_isSearching)
        m_timer.start();
    emit resultsChanged();
}

void PdfSearchSession::reset()
{
    // Cancelling alone is not enough: a scan may have finished with its hits already queued. The
    // new generation makes apply() drop them.
    ++m_generation;
    cancelRunning();
    m_timer.stop();
    const bool changed = !m_query.isEmpty();
    m_query.clear();
    m_hits.clear();
    m_isSearching = false;
    if (changed)
        emit queryChanged();
    emit resultsChanged();
}

void PdfSearchSession::start()
{
    const QString q = trimmedQuery();
    if (q.isEmpty())
        return;
    if (m_filePath.isEmpty()) {
        // Without a file the search ends at once with no hits, which state() reports as NotFound.
        apply(m_generation, {});
        return;
    }
    ++m_started;
    const quint64 generation = m_generation;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    const QString path = m_filePath;
    // The session may be destroyed while the worker runs. The worker only carries this guard
    // along; it is tested on the GUI thread, where the session lives.
    const QPointer<PdfSearchSession> guard(this);
    QThreadPool::globalInstance()->start([guard, generation, cancel, path, q] {
        PdfTextSearch::Outcome outcome = PdfTextSearch::findInFile(
            path, q, PdfTextSearch::maximumHits, [cancel] { return cancel->load(); });
        QObject *gui = QCoreApplication::instance();
        if (!gui || outcome.cancelled)
            return;
        QMetaObject::invokeMethod(
            gui,
            [guard, generation, hits = std::move(outcome.hits)]() mutable {
                if (guard)
                    guard->apply(generation, std::move(hits));
            },
            Qt::QueuedConnection);
    });
}

// Example: a scan started at generation 3 that reports after another keystroke made it 4 is
// ignored, and the flag of the newer scan stays in place.
void PdfSearchSession::apply(quint64 generation, QList<PdfSearchHit> hits)
{
    // A search whose query has been replaced since leaves the newer one's results alone.
    if (generation != m_generation)
        return;
    m_cancel.reset();
    m_hits = std::move(hits);
    m_isSearching = false;
    emit resultsChanged();
}

// The order matters: an empty query wins over everything, and NotFound is left only for a finished
// search without hits.
PdfSearchSession::State PdfSearchSession::state() const
{
    if (trimmedQuery().isEmpty())
        return Prompt;
    if (m_isSearching && m_hits.isEmpty())
        return Searching;
    if (!m_hits.isEmpty())
        return Results;
    return NotFound;
}

const PdfSearchHit *PdfSearchSession::hit(int index) const
{
    // An index from the view may be out of range; callers must handle the null. The pointer is
    // valid only until the hits next change.
    if (index < 0 || index >= m_hits.size())
        return nullptr;
    return &m_hits.at(index);
}

QVariantList PdfSearchSession::resultList() const
{
    QVariantList list;
    list.reserve(m_hits.size());
    for (const PdfSearchHit &hit : m_hits) {
        list << QVariantMap{
            { QStringLiteral("pageText"),
                QCoreApplication::translate("PdfReader", "第 %1 页").arg(hit.page + 1) },
            { QStringLiteral("text"), hit.text },
        };
    }
    return list;
}

QString PdfSearchSession::headerText() const
{
    return QCoreApplication::translate("PdfReader", "%1 个结果（最多显示 200 个）").arg(count());
}

QString PdfSearchSession::notFoundText() const
{
    return QCoreApplication::translate("PdfReader", "没有找到「%1」相关的文字。")
        .arg(trimmedQuery());
}

} // namespace quillmere
