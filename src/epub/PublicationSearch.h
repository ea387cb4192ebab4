#pragma once

#include "Locator.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace quillmere {

class Publication;

// Full-text search of a publication, one resource at a time in reading order. Matching ignores
// case, accents and width (ICU's primary strength). Meant for a worker thread with a publication
// of its own; cancellable between resources.
class PublicationSearch
{
public:
    static constexpr qsizetype contextLength = 200;

    // `titles` names the section of each resource of the reading order (may be shorter).
    PublicationSearch(
        std::shared_ptr<const Publication> publication, QString query, QStringList titles = {});
    ~PublicationSearch();
    PublicationSearch(const PublicationSearch &) = delete;
    PublicationSearch &operator=(const PublicationSearch &) = delete;

    // The hits of the next resource that has any; nothing at the end or once cancelled.
    // A resource that cannot be read is skipped.
    std::optional<QList<Locator>> nextPage(const std::atomic_bool *cancelled = nullptr);

    // The text of a content document as a reader sees it: block boundaries are line breaks.
    static QString extractText(const QByteArray &document, bool xhtml);
    // Every match of `query` in `text` as (offset, length) in UTF-16 units.
    static QList<std::pair<qsizetype, qsizetype>> find(const QString &query, const QString &text);

private:
    struct Matcher;

    std::shared_ptr<const Publication> m_publication;
    QString m_query;
    QStringList m_titles;
    qsizetype m_next = 0;
    // Opening a collator costs more than searching a chapter: one for the whole search.
    std::unique_ptr<Matcher> m_matcher;
};

} // namespace quillmere
