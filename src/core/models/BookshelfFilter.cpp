/*
 * Tests books against a format, a status and a search text, and collects those that pass all
 * three. An unset format or status and a blank query let every book through, so a filter whose
 * isEmpty() is true returns the full list.
 */
#include "BookshelfFilter.h"

#include "Book.h"
#include "RecordEquality.h"

namespace quillmere {

BookshelfFilter::BookshelfFilter(
    std::optional<BookFormat> format, std::optional<ReadingStatus> status, QString query)
    : format(format)
    , status(status)
    , query(std::move(query))
{
}

bool BookshelfFilter::isEmpty() const
{
    return !format && !status && query.trimmed().isEmpty();
}

namespace {

// Composed forms on both sides, so a decomposed accent typed in the field still finds the
// precomposed one in a title.
bool containsText(const QString &text, const QString &composedQuery)
{
    return text.normalized(QString::NormalizationForm_C)
        .contains(composedQuery, Qt::CaseInsensitive);
}

} // namespace

// The format and status tests come first, so text is normalised only for books that pass them.
bool BookshelfFilter::matches(const Book &book) const
{
    if (format && book.format != *format)
        return false;
    if (status && ReadingStatus::of(book) != *status)
        return false;
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return true;
    const QString needle = trimmed.normalized(QString::NormalizationForm_C);
    if (containsText(book.title, needle))
        return true;
    // A book without an author can match by its title alone.
    return book.author && containsText(*book.author, needle);
}

// The query is compared as typed, without the trimming that matches() applies.
bool operator==(const BookshelfFilter &a, const BookshelfFilter &b)
{
    return a.format == b.format && a.status == b.status && textEquals(a.query, b.query);
}

QList<Book> filteredBooks(const QList<Book> &books, const BookshelfFilter &filter)
{
    QList<Book> result;
    for (const Book &book : books) {
        if (filter.matches(book))
            result.append(book);
    }
    return result;
}

} // namespace quillmere
