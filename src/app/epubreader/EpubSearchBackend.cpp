/*
 * Runs a full-text search on a pool thread and turns each hit into a result row with an HTML
 * snippet. The source must be set first: start copies the path and section titles into a task,
 * which opens the book itself and hands over hits page by page through the shared run. The run
 * also carries the query and the cancel flag, and is told at the end whether an error stopped the
 * search.
 */
#include "EpubSearchBackend.h"

#include "Error.h"
#include "Publication.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>
#include <QThreadPool>

namespace quillmere {

namespace {

// The last (or first) `count` user-perceived characters.
QString graphemes(const QString &text, int count, bool fromEnd)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Walks by whole characters, so an accent or emoji made of several code units is not cut in
    // half. Two from the end of "abc" moves the position 3, 2, 1 and returns "bc"; a text shorter
    // than the count comes back whole.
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
    // The snippet is shown as styled text, so characters of the book that look like markup must be
    // escaped; line breaks become spaces.
    QString flat = text;
    flat.replace(u'\n', u' ');
    return flat.toHtmlEscaped();
}

} // namespace

void EpubSearchBackend::setSource(
    const QString &filePath, const QList<PublicationSearch::Sections> &sections, bool searchable)
{
    m_filePath = filePath;
    m_sections = sections;
    m_searchable = searchable;
    // Comes after the fields are set, so whoever then asks isSearchable gets the new answer.
    availabilityChanged();
}

SearchTexts EpubSearchBackend::texts() const
{
    return {
        .title = QCoreApplication::translate("EpubReader", "搜索"),
        .prompt = QCoreApplication::translate("EpubReader", "搜索 EPUB 内容"),
        .hint = QCoreApplication::translate("EpubReader", "输入关键词搜索 EPUB 全文。"),
        .searching = QCoreApplication::translate("EpubReader", "正在搜索…"),
        .unavailable = QCoreApplication::translate("EpubReader", "这个 EPUB 不支持全文搜索。"),
        .header = QCoreApplication::translate("EpubReader", "%1 个结果（最多显示 200 个）"),
        .notFound = QCoreApplication::translate("EpubReader", "没有找到「%1」相关的文字。"),
    };
}

bool EpubSearchBackend::start(const std::shared_ptr<SearchRun> &run)
{
    // Path and sections are captured by value, so a setSource during the run does not change what
    // the worker reads.
    QThreadPool::globalInstance()->start(
        [backend = this, run, path = m_filePath, sections = m_sections] {
            std::optional<QString> error;
            try {
                // Its own handle on the file, so the navigator's reads never wait for the search.
                std::shared_ptr<const Publication> publication = Publication::open(path);
                PublicationSearch search(publication, run->query(), sections);
                qsizetype collected = 0;
                // The cap is tested before a page is fetched, so the last page may overshoot it:
                // 190 hits and a page of 30 make 220.
                while (collected < maximumHits && !run->isCancelled()) {
                    auto page = search.nextPage(run->cancelFlag());
                    if (!page)
                        break;
                    collected += page->size();
                    run->deliver(keeping(backend, std::move(*page)));
                }
            } catch (const Error &failure) {
                error = QCoreApplication::translate("EpubReader", "搜索失败：%1")
                            .arg(failure.localizedDescription());
            }
            // Reached after a full search, a cancelled one and a caught Error alike.
            run->finish({}, error);
        });
    return true;
}

SearchResultRow EpubSearchBackend::rowOf(const Locator &hit, qsizetype row) const
{
    // The place of an EPUB hit is in its locator, so location and length stay zero.
    return { .id = row,
        .location = 0,
        .length = 0,
        .snippet = snippet(hit),
        .label = hit.title.value_or(QString()) };
}

QString EpubSearchBackend::snippet(const Locator &locator)
{
    QString out;
    // The context is cut before it is escaped; the other way round, a cut could split an escape
    // sequence.
    if (locator.textBefore && !locator.textBefore->isEmpty())
        out += shown(graphemes(*locator.textBefore, snippetContext, true));
    if (locator.textHighlight && !locator.textHighlight->isEmpty())
        out += QStringLiteral("<b>") + shown(*locator.textHighlight) + QStringLiteral("</b>");
    if (locator.textAfter && !locator.textAfter->isEmpty())
        out += shown(graphemes(*locator.textAfter, snippetContext, false));
    // Reached only if the text before, the match and the text after are all missing or empty.
    if (out.isEmpty())
        out = shown(locator.title && !locator.title->isEmpty()
                ? *locator.title
                : QCoreApplication::translate("EpubReader", "匹配"));
    return out;
}

} // namespace quillmere
