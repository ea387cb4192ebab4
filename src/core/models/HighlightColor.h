/*
 * Wraps the highlight colour enum in a small value type that adds names, titles and hashing.
 */
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillmere {

class HighlightColor
{
public:
    enum Value : quint8 { yellow, red, blue, green };

    // Implicit, like the conversion back to Value, so HighlightColor::yellow can be passed where
    // the class is expected and an object can be used in a switch.
    constexpr HighlightColor(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static std::optional<HighlightColor> fromRawValue(const QString &rawValue);
    static QList<HighlightColor> allCases() { return { yellow, red, blue, green }; }

    QString rawValue() const;
    // The Chinese title, looked up as its own translation key.
    QString title() const;

private:
    Value m_value;
};

inline size_t qHash(HighlightColor color, size_t seed = 0) noexcept
{
    return ::qHash(int(HighlightColor::Value(color)), seed);
}

} // namespace quillmere
