/*
 * Offers the reader themes to QML as plain strings and colours. Each call turns the stored string
 * into a theme and asks that theme, so no state is kept here that could go out of date.
 */
#include "ReaderThemesObject.h"

#include "ReaderTheme.h"

namespace quillmere {

QStringList ReaderThemesObject::allCases() const
{
    QStringList rawValues;
    for (ReaderTheme theme : ReaderTheme::allCases())
        rawValues.append(theme.rawValue());
    return rawValues;
}

QString ReaderThemesObject::resolved(const QString &storedValue) const
{
    // "sepia" comes back unchanged while an unknown "blue" comes back as "paper", so the result is
    // always one of the entries of allCases().
    return ReaderTheme::fromStoredValue(storedValue).rawValue();
}

QString ReaderThemesObject::title(const QString &storedValue) const
{
    return ReaderTheme::fromStoredValue(storedValue).title();
}

QColor ReaderThemesObject::backgroundColor(const QString &storedValue) const
{
    return ReaderTheme::fromStoredValue(storedValue).backgroundColor();
}

QColor ReaderThemesObject::textColor(const QString &storedValue) const
{
    return ReaderTheme::fromStoredValue(storedValue).textColor();
}

} // namespace quillmere
