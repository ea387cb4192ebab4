/*
 * Converts highlight colours to and from the names used in note JSON and supplies their translated
 * titles.
 */
#include "HighlightColor.h"

#include <QCoreApplication>

namespace quillmere {

// Searches allCases(), so a new colour must be listed there too, or its name will not be
// recognised.
std::optional<HighlightColor> HighlightColor::fromRawValue(const QString &rawValue)
{
    for (HighlightColor c : allCases()) {
        if (c.rawValue() == rawValue)
            return c;
    }
    return std::nullopt;
}

// Changing one of these names makes ReadingNote::fromJson() reject notes saved with the old one.
QString HighlightColor::rawValue() const
{
    switch (m_value) {
    case yellow:
        return QStringLiteral("yellow");
    case red:
        return QStringLiteral("red");
    case blue:
        return QStringLiteral("blue");
    case green:
        return QStringLiteral("green");
    }
    return {};
}

QString HighlightColor::title() const
{
    switch (m_value) {
    case yellow:
        return QCoreApplication::translate("HighlightColor", "黄色");
    case red:
        return QCoreApplication::translate("HighlightColor", "红色");
    case blue:
        return QCoreApplication::translate("HighlightColor", "蓝色");
    case green:
        return QCoreApplication::translate("HighlightColor", "绿色");
    }
    return {};
}

} // namespace quillmere
