/*
 * Holds the query, results and status of a full-text search whose work is done on a pool thread. A
 * new query clears the old state and starts a pause timer; its timeout calls start, which gives
 * the worker copies of what it needs. The worker posts each page and then the end back to the
 * application's thread, where applyPage and finish change the session. Each run carries the
 * generation number it began with, and cancelRunning raises that number, so whatever an older run
 * still posts is dropped.
 */
#include "EpubSearchSession.h"

#include "Error.h"
#include "Publication.h"
#include "PublicationSearch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QThreadPool>

namespace quillmere {

namespace {

// The last (or first) `count` user-perceived characters.
QString graphemes(const QString &text, int count, bool fromEnd)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Steps over whole characters rather than code units. The first two of "abc" move the position
    // 0, 1, 2 and give "ab"; a shorter text is returned whole.
    if (fromEnd) {
        finder.toEnd();
        for (int i = 0; i < count && finder.position() > 0; ++i)
            finder.toPreviousBoundary();
        return text.mid(finder.position());
    }
    finder.toStart();
    for (int i = 0; i < count && finder.position() < text.size(); ++i)
        finder.toNextBoundary();
    return text.left(finder.position());
}

QString shown(const QString &text)
{
    // Flattens the text to one line and escapes it, since the snippet around it contains real bold
    // tags.
    QString flat = text;
    flat.replace(u'\n', u' ');
    return flat.toHtmlEscaped();
}

} // namespace

EpubSearchSession::EpubSearchSession(QObject *parent)
    : QObject(parent)
{
    // Each change of query stops and restarts this timer, so a search begins only when typing has
    // rested for the whole interval.
    m_pause.setSingleShot(true);
    m_pause.setInterval(pauseMilliseconds);
    connect(&m_pause, &QTimer::timeout, this, &EpubSearchSession::start);
}

EpubSearchSession::~EpubSearchSession()
{
    // The worker is not waited for: the flag asks it to stop, and calls it has already posted find
    // their guard empty.
    cancelRunning();
}

void EpubSearchSession::setSource(
    const QString &filePath, const QList<PublicationSearch::Sections> &sections, bool searchable)
{
    m_filePath = filePath;
    m_sections = sections;
    m_searchable = searchable;
    emit stateChanged();
}

void EpubSearchSession::cancelRunning()
{
    // This number is what makes old results harmless: a run begun at 4 finds 5 here and its pages
    // are ignored. The flag merely spares the worker further reading, and stopping the timer drops
    // a search that has not begun yet.
    ++m_generation;
    m_pause.stop();
    if (m_cancel)
        m_cancel->store(true);
    m_cancel.reset();
}

void EpubSearchSession::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    cancelRunning();
    m_results.clear();
    m_errorMessage.reset();
    // Set before the pause, not when the worker starts, so the notice says a search is on from the
    // first keystroke. A blank query or an unsearchable book never starts the timer.
    m_isSearching = m_searchable && !query.trimmed().isEmpty();
    emit resultsChanged();
    emit stateChanged();
    if (m_isSearching)
        m_pause.start();
}

void EpubSearchSession::reset()
{
    cancelRunning();
    const bool hadQuery = !m_query.isEmpty();
    m_query.clear();
    m_results.clear();
    m_errorMessage.reset();
    m_isSearching = false;
    // Unlike the query signal, the two below go out even if nothing was there to clear.
    if (hadQuery)
        emit queryChanged();
    emit resultsChanged();
    emit stateChanged();
}

void EpubSearchSession::start()
{
    const quint64 generation = m_generation;
    // A fresh flag for each run: an earlier worker keeps its own, already set, and cannot be
    // revived by this one.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_cancel = cancel;
    const QString path = m_filePath;
    const QString query = m_query.trimmed();
    const QList<PublicationSearch::Sections> sections = m_sections;
    const QPointer<EpubSearchSession> guard(this);
    ++m_started;

    QThreadPool::globalInstance()->start([guard, generation, cancel, path, query, sections] {
        // With the application object gone there is no event loop left to post to.
        QObject *gui = QCoreApplication::instance();
        if (!gui)
            return;
        // Queued calls run on the application's thread in the order posted, so the pages arrive
        // before the end. The guard is tested there and not on the worker, because the session may
        // be destroyed while a call waits.
        auto post = [gui, guard](auto &&call) {
            QMetaObject::invokeMethod(
                gui,
                [guard, call] {
                    if (guard)
                        call(guard.data());
                },
                Qt::QueuedConnection);
        };
        std::optional<QString> error;
        try {
            // Its own handle on the file, so the navigator's reads never wait for the search.
            std::shared_ptr<const Publication> publication = Publication::open(path);
            PublicationSearch search(publication, query, sections);
            int collected = 0;
            // Whole pages are counted, so the total may pass the cap; applyPage trims the list.
            // With a cap of 200, 190 hits and a page of 30 make 220, of which 200 are kept.
            while (collected < maximumResults && !cancel->load()) {
                auto page = search.nextPage(cancel.get());
                if (!page)
                    break;
                collected += int(page->size());
                post([generation, page = std::move(*page)](
                         EpubSearchSession *session) { session->applyPage(generation, page); });
            }
        } catch (const Error &failure) {
            error = failure.localizedDescription();
        }
        // Posted for cancelled runs too; finish recognises those by their number.
        post([generation, error](
                 EpubSearchSession *session) { session->finish(generation, error); });
    });
}

void EpubSearchSession::applyPage(quint64 generation, QList<Locator> page)
{
    if (generation != m_generation || m_errorMessage)
        return;
    m_results << page;
    if (m_results.size() > maximumResults)
        m_results.resize(maximumResults);
    emit resultsChanged();
}

void EpubSearchSession::finish(quint64 generation, std::optional<QString> error)
{
    // Without this test, the late end of a cancelled run would clear the searching state and the
    // cancel flag of the run that replaced it.
    if (generation != m_generation)
        return;
    if (error)
        m_errorMessage = QCoreApplication::translate("EpubReader", "搜索失败：%1").arg(*error);
    m_isSearching = false;
    m_cancel.reset();
    emit stateChanged();
}

QVariantList EpubSearchSession::resultList() const
{
    QVariantList list;
    // Rows keep the order of the results, so a row number is also the index of its locator.
    for (const Locator &locator : m_results) {
        list << QVariantMap{ { QStringLiteral("title"), locator.title.value_or(QString()) },
            { QStringLiteral("snippet"), snippet(locator) } };
    }
    return list;
}

QString EpubSearchSession::notice() const
{
    if (!m_searchable)
        return QCoreApplication::translate("EpubReader", "这个 EPUB 不支持全文搜索。");
    const QString trimmed = m_query.trimmed();
    if (trimmed.isEmpty())
        return QCoreApplication::translate("EpubReader", "输入关键词搜索 EPUB 全文。");
    // The order of these tests matters. Once the first hits are in, a running search gives no
    // notice, and an error comes before the results, so a failure after some pages is still told.
    if (m_isSearching && m_results.isEmpty())
        return QCoreApplication::translate("EpubReader", "正在搜索…");
    if (m_errorMessage)
        return *m_errorMessage;
    if (!m_results.isEmpty())
        return {};
    return QCoreApplication::translate("EpubReader", "没有找到「%1」相关的文字。").arg(trimmed);
}

QString EpubSearchSession::header() const
{
    return QCoreApplication::translate("EpubReader", "%1 个结果（最多显示 200 个）")
        .arg(m_results.size());
}

QString EpubSearchSession::snippet(const Locator &locator)
{
    QString out;
    // Missing parts add nothing: a hit with no text before it opens with the match in bold.
    // Cutting comes before escaping, so no escape sequence is split.
    if (locator.textBefore && !locator.textBefore->isEmpty())
        out += shown(graphemes(*locator.textBefore, snippetContext, true));
    if (locator.textHighlight && !locator.textHighlight->isEmpty())
        out += QStringLiteral("<b>") + shown(*locator.textHighlight) + QStringLiteral("</b>");
    if (locator.textAfter && !locator.textAfter->isEmpty())
        out += shown(graphemes(*locator.textAfter, snippetContext, false));
    // With no context at all the row still needs something to show: the title, or a fixed word if
    // that is empty too.
    if (out.isEmpty())
        out = shown(locator.title && !locator.title->isEmpty()
                ? *locator.title
                : QCoreApplication::translate("EpubReader", "匹配"));
    return out;
}

} // namespace quillmere
