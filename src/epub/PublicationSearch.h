#pragma once

#include "Locator.h"

#include <QByteArray>
#include <QHash>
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
    // The key under "locations" of a hit's ordinal among the exact occurrences of its text in
    // its resource, white space ignored; the page counts them the same way.
    static constexpr const char *occurrenceKey = "occurrence";

    // The contents entries that title the parts of one resource.
    struct Sections
    {
        QString atStart; // before any of the fragments below
        QList<std::pair<QString, QString>> fragments; // decoded element id, title
    };

    // `sections` titles each resource of the reading order (may be shorter).
    PublicationSearch(
        std::shared_ptr<const Publication> publication, QString query, QList<Sections> sections);
    PublicationSearch(
        std::shared_ptr<const Publication> publication, QString query, QStringList titles = {});
    ~PublicationSearch();
    PublicationSearch(const PublicationSearch &) = delete;
    PublicationSearch &operator=(const PublicationSearch &) = delete;

    // The hits of the next resource that has any; nothing at the end or once cancelled.
    // Throws PublicationError when a resource of the reading order cannot be read.
    std::optional<QList<Locator>> nextPage(const std::atomic_bool *cancelled = nullptr);

    // The text of a content document as a reader sees it: block boundaries are line breaks.
    // `ids`, when given, receives the text offset of each element id (the first of each).
    static QString extractText(
        const QByteArray &document, bool xhtml, QHash<QString, qsizetype> *ids = nullptr);
    // White space as the page script's text match sees it (ECMAScript's \s).
    static bool isMatchSpace(QChar c);
    // Every match of `query` in `text` as (offset, length) in UTF-16 units.
    static QList<std::pair<qsizetype, qsizetype>> find(const QString &query, const QString &text);

private:
    struct Matcher;

    std::shared_ptr<const Publication> m_publication;
    QString m_query;
    QList<Sections> m_sections;
    qsizetype m_next = 0;
    // Opening a collator costs more than searching a chapter: one for the whole search.
    std::unique_ptr<Matcher> m_matcher;
};

} // namespace quillmere
