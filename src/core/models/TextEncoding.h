#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillmere {

// The five encodings a TXT book can be read with; stored as the display name.
class TextEncoding
{
public:
    enum Value : quint8 { utf8, utf16LE, utf16BE, gb18030, big5 };

    constexpr TextEncoding(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static std::optional<TextEncoding> fromRawValue(const QString &rawValue);
    static QList<TextEncoding> allCases();

    QString rawValue() const;
    QString displayName() const { return rawValue(); }
    bool isUTF16() const { return m_value == utf16LE || m_value == utf16BE; }
    // The ICU converter that decodes it strictly (code page 950 for Big5).
    const char *converterName() const;
    // The byte-order mark of the Unicode encodings; empty for the other two.
    QByteArray byteOrderMark() const;

private:
    Value m_value;
};

inline size_t qHash(TextEncoding encoding, size_t seed = 0) noexcept
{
    return ::qHash(int(TextEncoding::Value(encoding)), seed);
}

} // namespace quillmere
