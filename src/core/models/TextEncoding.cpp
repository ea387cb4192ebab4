/*
 * Ties each supported encoding to its raw name, its converter name and its byte-order mark. Lookup
 * by raw name walks allCases, so an encoding missing from that list could not be read back.
 */
#include "TextEncoding.h"

namespace quillmere {

QList<TextEncoding> TextEncoding::allCases()
{
    return { utf8, utf16LE, utf16BE, gb18030, big5 };
}

std::optional<TextEncoding> TextEncoding::fromRawValue(const QString &rawValue)
{
    for (TextEncoding e : allCases()) {
        // The match is exact and case-sensitive: "utf-8" gives no encoding, while "UTF-8" does.
        if (e.rawValue() == rawValue)
            return e;
    }
    return std::nullopt;
}

QString TextEncoding::rawValue() const
{
    switch (m_value) {
    case utf8:
        return QStringLiteral("UTF-8");
    case utf16LE:
        return QStringLiteral("UTF-16 LE");
    case utf16BE:
        return QStringLiteral("UTF-16 BE");
    case gb18030:
        return QStringLiteral("GB18030");
    case big5:
        return QStringLiteral("Big5");
    }
    return {};
}

// Kept apart from rawValue because the spellings differ: the raw "UTF-16 LE" has a space that the
// converter name lacks.
const char *TextEncoding::converterName() const
{
    switch (m_value) {
    case utf8:
        return "UTF-8";
    case utf16LE:
        return "UTF-16LE";
    case utf16BE:
        return "UTF-16BE";
    case gb18030:
        return "gb18030";
    case big5:
        return "windows-950-2000";
    }
    return "UTF-8";
}

QByteArray TextEncoding::byteOrderMark() const
{
    switch (m_value) {
    case utf8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case utf16LE:
        return QByteArray("\xFF\xFE", 2);
    case utf16BE:
        return QByteArray("\xFE\xFF", 2);
    default:
        return {};
    }
}

} // namespace quillmere
