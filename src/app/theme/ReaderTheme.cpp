/*
 * Maps each theme to its stored name, its translated title and its two colours, with one switch
 * per property. Lookup by name runs the other way by comparing against each theme's own
 * rawValue(), so the names are spelled in one place only.
 */
#include "ReaderTheme.h"

#include <QCoreApplication>

namespace quillmere {

std::optional<ReaderTheme> ReaderTheme::fromRawValue(const QString &rawValue)
{
    for (ReaderTheme theme : allCases()) {
        if (theme.rawValue() == rawValue)
            return theme;
    }
    return std::nullopt;
}

ReaderTheme ReaderTheme::fromStoredValue(const QString &storedValue)
{
    // A name that differs only in case, such as "Night", already counts as unknown here and gives
    // paper.
    return fromRawValue(storedValue).value_or(paper);
}

QString ReaderTheme::rawValue() const
{
    // There is no default label, so a compiler can point out an enumerator added without a case.
    // Renaming a string here turns choices stored under the old name into paper.
    switch (m_value) {
    case paper:
        return QStringLiteral("paper");
    case sepia:
        return QStringLiteral("sepia");
    case green:
        return QStringLiteral("green");
    case night:
        return QStringLiteral("night");
    }
    return {};
}

QString ReaderTheme::title() const
{
    switch (m_value) {
    case paper:
        return QCoreApplication::translate("ReaderTheme", "纸白");
    case sepia:
        return QCoreApplication::translate("ReaderTheme", "米黄");
    case green:
        return QCoreApplication::translate("ReaderTheme", "护眼绿");
    case night:
        return QCoreApplication::translate("ReaderTheme", "夜间");
    }
    return {};
}

QColor ReaderTheme::backgroundColor() const
{
    // Components are fractions of 1: paper's red of 0.992 is about 253 on the 0 to 255 scale, and
    // night's 0.063 about 16.
    switch (m_value) {
    case paper:
        return QColor::fromRgbF(0.992f, 0.984f, 0.965f);
    case sepia:
        return QColor::fromRgbF(0.945f, 0.906f, 0.816f);
    case green:
        return QColor::fromRgbF(0.894f, 0.933f, 0.878f);
    case night:
        return QColor::fromRgbF(0.063f, 0.063f, 0.063f);
    }
    return {};
}

QColor ReaderTheme::textColor() const
{
    switch (m_value) {
    case paper:
        return QColor::fromRgbF(0.11f, 0.11f, 0.12f);
    case sepia:
        return QColor::fromRgbF(0.23f, 0.18f, 0.12f);
    case green:
        return QColor::fromRgbF(0.13f, 0.19f, 0.13f);
    case night:
        return QColor::fromRgbF(0.84f, 0.82f, 0.78f);
    }
    return {};
}

} // namespace quillmere
