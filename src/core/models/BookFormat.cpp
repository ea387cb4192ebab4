/*
 * Maps book formats to and from their text names; both lookups go through rawValue(), whose switch
 * is the single list of names.
 */
#include "BookFormat.h"

namespace quillmere {

std::optional<BookFormat> BookFormat::fromRawValue(const QString &rawValue)
{
    for (BookFormat f : allCases()) {
        if (f.rawValue() == rawValue)
            return f;
    }
    return std::nullopt;
}

std::optional<BookFormat> BookFormat::fromFileExtension(const QString &fileExtension)
{
    return fromRawValue(fileExtension.toLower());
}

QString BookFormat::rawValue() const
{
    switch (m_value) {
    case txt:
        return QStringLiteral("txt");
    case pdf:
        return QStringLiteral("pdf");
    case epub:
        return QStringLiteral("epub");
    }
    // Reached only if m_value holds none of the enumerators.
    return {};
}

} // namespace quillmere
