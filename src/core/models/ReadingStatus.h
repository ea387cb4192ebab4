#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillmere {

class Book;

// Where the reader stands in a book, worked out from its progress and opening date.
class ReadingStatus
{
public:
    enum Value : quint8 { unstarted, reading, finished };

    constexpr ReadingStatus(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    // The status the shelf shows and filters by: finished from 99.5 %, reading once moved
    // or opened.
    static ReadingStatus of(const Book &book);

    static std::optional<ReadingStatus> fromRawValue(const QString &rawValue);
    static QList<ReadingStatus> allCases() { return { unstarted, reading, finished }; }

    QString rawValue() const;
    QString id() const { return rawValue(); }
    // The Chinese title, looked up as its own translation key.
    QString title() const;

private:
    Value m_value;
};

inline size_t qHash(ReadingStatus status, size_t seed = 0) noexcept
{
    return ::qHash(int(ReadingStatus::Value(status)), seed);
}

} // namespace quillmere
