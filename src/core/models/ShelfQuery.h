#pragma once

#include "Book.h"
#include "BookRecord.h"
#include "BookSortOrder.h"
#include "BookshelfFilter.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillmere {

// The shelf's displayed list, kept ready for a large library: what the search tests and the
// orders compare (folded title and author, status, dates, progress, the title's place in title
// order) is made once per book change, each order is sorted once per change of the books, and a
// filter walks that order. A query typed further only tests the books the shorter one found.
// The result is always sortedBooks(filteredBooks(books, filter), order).
class ShelfQuery
{
public:
    ShelfQuery();
    ~ShelfQuery();
    ShelfQuery(const ShelfQuery &) = delete;
    ShelfQuery &operator=(const ShelfQuery &) = delete;

    // The library in its published order; the keys of books whose title, author, format, dates
    // and progress are unchanged are kept. The list itself is not kept: holding a share of it
    // would make its owner copy every record at its next change.
    void setBooks(const BookRows &books);
    // These books of `books` changed in their rows of the list last given to setBooks, every
    // other book kept its row. A new title's sort key is made now; the orders are brought up to
    // date at the next query, once for a burst of changes.
    void booksChanged(const BookRows &books, const QList<QUuid> &ids);

    // `books`: the list last given to setBooks, unchanged since.
    QList<Book> displayed(
        const BookRows &books, const BookshelfFilter &filter, BookSortOrder order);
    // The same answer as rows of `books`, so a caller that holds the records copies none; valid
    // until the next call.
    const std::vector<qsizetype> &displayedRows(
        const BookRows &books, const BookshelfFilter &filter, BookSortOrder order);

    // The text the search compares: composed, then folded unit by unit as a case-insensitive
    // comparison folds it.
    static QString searchFolded(const QString &text);

private:
    struct Keys;
    struct UuidHash
    {
        size_t operator()(const QUuid &id) const noexcept { return qHash(id); }
    };

    struct Changes
    {
        bool dates = false;
        bool progress = false;
        std::vector<std::pair<Keys *, const Book *>> retitled;
    };
    static void noteChange(Keys *keys, const Book &book, Changes &changes);
    void applyChanges(const Changes &changes, std::vector<Keys *> removed,
        std::vector<Keys *> added, bool sameRows);
    bool applyPending(const BookRows &books);

    const std::vector<qsizetype> &order(BookSortOrder order);
    void updateTitleRanks(const std::vector<Keys *> &removed, const std::vector<Keys *> &added);

    std::vector<Keys *> m_keys; // by row of the books
    std::unordered_map<QUuid, std::unique_ptr<Keys>, UuidHash> m_byId;
    std::vector<Keys *> m_titleOrder; // every book's keys in title order
    std::array<std::optional<std::vector<qsizetype>>, 4> m_orders;
    std::vector<QUuid> m_pending;

    // The last answer, for a query typed further.
    struct Last
    {
        std::optional<BookFormat> format;
        std::optional<ReadingStatus> status;
        QString needle;
        BookSortOrder order = BookSortOrder::recent;
        std::vector<qsizetype> rows;
    };
    std::optional<Last> m_last;
};

} // namespace quillmere
