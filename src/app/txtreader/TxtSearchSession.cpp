/*
 * Keeps the search sheet's query and hits, and searches the book text on a pool thread. A new
 * query or text leads to search(), which cancels the previous worker and starts another on copies
 * of both. The worker posts its hits to the application object's thread, where apply() stores them
 * and notifies the view. A generation number ties each result to the search that asked for it.
 */
#include "TxtSearchSession.h"

#include "TextSearch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QVariantMap>

namespace quillmere {

TxtSearchSession::TxtSearchSession(QObject *parent)
    : QObject(parent)
{
}

TxtSearchSession::~TxtSearchSession()
{
    cancelRunning();
}

void TxtSearchSession::cancelRunning()
{
    // The worker holds its own reference to the flag, so it still sees the cancellation after the
    // pointer here is dropped.
    if (m_cancel)
        m_cancel->store(true);
    m_cancel.reset();
}

void TxtSearchSession::setText(const QString &text)
{
    // Same data: a republished copy of the same book text needs no new search.
    if (text.isSharedWith(m_text) || text == m_text)
        return;
    m_text = text;
    search();
}

void TxtSearchSession::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    // The query is compared and stored untrimmed, so a change in spaces alone also searches again.
    m_query = query;
    emit queryChanged();
    search();
}

void TxtSearchSession::search()
{
    // Raised first, so hits already queued by an earlier search are refused even though cancelling
    // comes too late for them: if search 4 has posted its hits and typing starts search 5, apply()
    // drops those of 4.
    const quint64 generation = ++m_generation;
    cancelRunning();
    const QString query = m_query.trimmed();
    // Nothing to search: the empty result is applied at once, which clears the old hits and the
    // searching state without a worker.
    if (query.isEmpty() || m_text.isEmpty()) {
        apply(generation, query, {});
        return;
    }
    // Notifies only when searching begins; further typing during a search keeps the state as it
    // is.
    if (!m_isSearching) {
        m_isSearching = true;
        emit resultsChanged();
    }
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    const QPointer<TxtSearchSession> guard(this);
    const QString text = m_text;
    QThreadPool::globalInstance()->start([guard, generation, cancel, query, text] {
        QList<TextSearchResult> results = TextSearch::find(
            query, text, maxResults, contextLength, [cancel] { return cancel->load(); });
        // The hits are posted through the application object because the session may be gone by
        // now; the guard is tested only when the call is delivered.
        QObject *gui = QCoreApplication::instance();
        if (!gui || cancel->load())
            return;
        QMetaObject::invokeMethod(
            gui,
            [guard, generation, query, results = std::move(results)]() mutable {
                if (guard)
                    guard->apply(generation, query, std::move(results));
            },
            Qt::QueuedConnection);
    });
}

void TxtSearchSession::apply(quint64 generation, QString query, QList<TextSearchResult> results)
{
    if (generation != m_generation)
        return;
    m_cancel.reset();
    m_isSearching = false;
    m_trimmedQuery = std::move(query);
    m_results = std::move(results);
    emit resultsChanged();
}

TxtSearchSession::State TxtSearchSession::state() const
{
    // Tests the query of the applied hits, not the typed one, so the state changes together with
    // the list. While a first search runs, the hint stays.
    if (m_trimmedQuery.isEmpty())
        return Hint;
    return m_results.isEmpty() ? NotFound : Results;
}

QVariantList TxtSearchSession::resultList() const
{
    QVariantList list;
    list.reserve(m_results.size());
    for (const TextSearchResult &r : m_results) {
        list << QVariantMap{ { QStringLiteral("id"), qlonglong(r.id) },
            { QStringLiteral("location"), qlonglong(r.range.location) },
            { QStringLiteral("length"), qlonglong(r.range.length) },
            { QStringLiteral("snippet"), r.snippet } };
    }
    return list;
}

const TextSearchResult *TxtSearchSession::result(qsizetype id) const
{
    for (const TextSearchResult &r : m_results) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

QString TxtSearchSession::headerText() const
{
    if (m_results.isEmpty())
        return QString();
    return QCoreApplication::translate("TxtReader", "%1 个结果（最多显示 200 个）")
        .arg(m_results.size());
}

QString TxtSearchSession::notFoundText() const
{
    if (state() != NotFound)
        return QString();
    return QCoreApplication::translate("TxtReader", "没有找到「%1」相关的文字。")
        .arg(m_trimmedQuery);
}

QString TxtSearchSession::hintText()
{
    return QCoreApplication::translate("TxtReader", "输入关键词搜索全书内容。");
}

QString TxtSearchSession::prompt()
{
    return QCoreApplication::translate("TxtReader", "搜索本书内容");
}

QString TxtSearchSession::title()
{
    return QCoreApplication::translate("TxtReader", "搜索");
}

} // namespace quillmere
