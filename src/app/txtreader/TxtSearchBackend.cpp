/*
 * Searches a book's text on the global thread pool and shapes the hits into rows for the search
 * sheet. A changed text is stored and the current query run again; start() hands the run and the
 * text to a worker, which finishes the run with the hits unless it was cancelled meanwhile.
 */
#include "TxtSearchBackend.h"

#include "TextSearch.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace quillmere {

void TxtSearchBackend::setText(const QString &text)
{
    // Same data: a republished copy of the same book text needs no new search.
    if (text.isSharedWith(m_text) || text == m_text)
        return;
    m_text = text;
    searchAgain();
}

const TextSearchResult *TxtSearchBackend::result(qsizetype id) const
{
    for (const TextSearchResult &r : hits()) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

SearchTexts TxtSearchBackend::texts() const
{
    return {
        .title = QCoreApplication::translate("TxtReader", "搜索"),
        .prompt = QCoreApplication::translate("TxtReader", "搜索本书内容"),
        .hint = QCoreApplication::translate("TxtReader", "输入关键词搜索全书内容。"),
        .searching = {},
        .unavailable = {},
        .header = QCoreApplication::translate("TxtReader", "%1 个结果（最多显示 200 个）"),
        .notFound = QCoreApplication::translate("TxtReader", "没有找到「%1」相关的文字。"),
    };
}

bool TxtSearchBackend::start(const std::shared_ptr<SearchRun> &run)
{
    // With no text, no worker is started and the run is left unfinished.
    if (m_text.isEmpty())
        return false;
    // The worker gets its own implicitly shared copy of the text, so a later setText() does not
    // change what it reads.
    QThreadPool::globalInstance()->start([backend = this, run, text = m_text] {
        QList<TextSearchResult> results = TextSearch::find(
            run->query(), text, maximumHits, contextLength, [&run] { return run->isCancelled(); });
        // The run may be cancelled during the search, so the flag is tested again before its hits
        // are delivered.
        if (!run->isCancelled())
            run->finish(keeping(backend, std::move(results)));
    });
    return true;
}

SearchResultRow TxtSearchBackend::rowOf(const TextSearchResult &hit, qsizetype) const
{
    return { .id = hit.id,
        .location = hit.range.location,
        .length = hit.range.length,
        .snippet = hit.snippet,
        .label = {} };
}

} // namespace quillmere
