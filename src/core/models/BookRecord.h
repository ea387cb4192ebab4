#pragma once

#include "Book.h"

#include <QList>

#include <memory>

namespace quillmere {

// A book as the lists that show it hold it: shared and never changed once made, so a list of
// tens of thousands is copied, reordered and filtered a pointer a row.
using BookRecord = std::shared_ptr<const Book>;
using BookRecords = QList<BookRecord>;

BookRecords makeRecords(const QList<Book> &books);
QList<Book> bookValues(const BookRecords &records);

// Rows of books, held as values or as records; a view of the caller's list, never kept.
class BookRows
{
public:
    BookRows() = default;
    // Implicit, so a list of either kind is passed as it is.
    BookRows(const QList<Book> &books)
        : m_books(&books)
    {
    }
    BookRows(const BookRecords &records)
        : m_records(&records)
    {
    }

    qsizetype size() const { return m_records ? m_records->size() : m_books ? m_books->size() : 0; }
    bool isEmpty() const { return size() == 0; }
    const Book &at(qsizetype row) const
    {
        return m_records ? *m_records->at(row) : m_books->at(row);
    }

private:
    const QList<Book> *m_books = nullptr;
    const BookRecords *m_records = nullptr;
};

} // namespace quillmere
