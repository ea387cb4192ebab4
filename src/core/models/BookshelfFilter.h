#pragma once

#include "BookFormat.h"
#include "ReadingStatus.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillmere {

class Book;

// What the shelf's controls ask for: a format, a status and a search text, each optional.
class BookshelfFilter
{
public:
    BookshelfFilter(
        std::optional<BookFormat> format, std::optional<ReadingStatus> status, QString query);

    std::optional<BookFormat> format;
    std::optional<ReadingStatus> status;
    // As typed; trimmed only when tested.
    QString query;

    bool isEmpty() const;
    // Format, then status, then the trimmed query as one piece of text in the title or the
    // author, ignoring letter case but neither accents nor character width.
    bool matches(const Book &book) const;

    friend bool operator==(const BookshelfFilter &a, const BookshelfFilter &b);
};

// The books that pass, in their input order.
QList<Book> filteredBooks(const QList<Book> &books, const BookshelfFilter &filter);

} // namespace quillmere
