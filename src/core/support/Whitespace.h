#pragma once

#include <QString>

namespace quillmere {

// Foundation's CharacterSet.whitespaces: tab and the space separators, plus U+200B.
bool isHorizontalWhitespace(char32_t c);

// CharacterSet.whitespacesAndNewlines is exactly QString::trimmed()'s set.
inline QString trimmedWhitespaceAndNewlines(const QString &s)
{
    return s.trimmed();
}

} // namespace quillmere
