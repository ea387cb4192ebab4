/*
 * Converts between lists of book values and lists of shared records; each direction copies every
 * book and keeps the order of the list.
 */
#include "BookRecord.h"

namespace quillmere {

BookRecords makeRecords(const QList<Book> &books)
{
    BookRecords records;
    records.reserve(books.size());
    for (const Book &b : books)
        records.append(std::make_shared<const Book>(b));
    return records;
}

QList<Book> bookValues(const BookRecords &records)
{
    QList<Book> books;
    books.reserve(records.size());
    for (const BookRecord &r : records)
        books.append(*r);
    return books;
}

} // namespace quillmere
