#pragma once

#include <QCollator>
#include <QList>
#include <QString>

#include <optional>

namespace quillmere {

class Book;

// The shelf's four sort orders, in the order of its sort menu.
class BookSortOrder
{
public:
    enum Value : quint8 { recent, added, title, progress };

    constexpr BookSortOrder(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static std::optional<BookSortOrder> fromRawValue(const QString &rawValue);
    static QList<BookSortOrder> allCases() { return { recent, added, title, progress }; }

    QString rawValue() const;
    QString id() const { return rawValue(); }
    // The Chinese title, looked up as its own translation key (not title(): that name is
    // taken by the case).
    QString localizedTitle() const;

private:
    Value m_value;
};

inline size_t qHash(BookSortOrder order, size_t seed = 0) noexcept
{
    return ::qHash(int(BookSortOrder::Value(order)), seed);
}

// The title order's comparison: the current locale's (zh_CN in the C locale), case-insensitive,
// digit runs by value.
QCollator titleCollator();

// A stable sort: books the order treats as equal keep their input order. Titles compare like
// file names for display under the current locale (case-insensitive, digit runs by value).
QList<Book> sortedBooks(const QList<Book> &books, BookSortOrder order);

} // namespace quillmere
