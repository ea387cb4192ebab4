#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillmere {

class BookFormat
{
public:
    enum Value : quint8 { txt, pdf, epub };

    constexpr BookFormat(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    // Lower-cased, then matched exactly: no trimming, no leading dot.
    static std::optional<BookFormat> fromFileExtension(const QString &fileExtension);
    // Exact, case-sensitive: the match used when reading JSON.
    static std::optional<BookFormat> fromRawValue(const QString &rawValue);
    static QList<BookFormat> allCases() { return { txt, pdf, epub }; }

    QString rawValue() const;
    QString fileExtension() const { return rawValue(); }
    QString displayName() const { return rawValue().toUpper(); }

private:
    Value m_value;
};

inline size_t qHash(BookFormat format, size_t seed = 0) noexcept
{
    return ::qHash(int(BookFormat::Value(format)), seed);
}

} // namespace quillmere
